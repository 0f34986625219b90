// An X atom by name, for the benchmarks that speak to the X server directly.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// 0 when the server does not answer.
inline xcb_atom_t xcbAtom(xcb_connection_t* xcb, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}
