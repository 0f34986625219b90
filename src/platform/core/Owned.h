// An owner of a C library's handle: a unique pointer that gives the handle back with the library's own
// function (Owned<BIGNUM, BN_clear_free>, Owned<UConverter, ucnv_close>).
#pragma once

#include <memory>

namespace zepla {

template <auto release> struct Releaser {
    template <typename T> void operator()(T* pointer) const { release(pointer); }
};

template <typename T, auto release> using Owned = std::unique_ptr<T, Releaser<release>>;

} // namespace zepla
