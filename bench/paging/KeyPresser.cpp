#include "KeyPresser.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstring>
#include <map>

namespace {

// XTEST's FakeInput, laid out as the extension's protocol describes it: 36 bytes, the first four (opcodes
// and length) filled in by xcb.
struct FakeInput {
    std::uint8_t major = 0, minor = 0;
    std::uint16_t length = 0;
    std::uint8_t type = 0, detail = 0;
    std::uint8_t pad0[2]{};
    std::uint32_t time = 0; // now
    std::uint32_t root = 0; // the pointer's screen (keys ignore it)
    std::uint8_t pad1[8]{};
    std::int16_t rootX = 0, rootY = 0;
    std::uint8_t pad2[7]{};
    std::uint8_t deviceId = 0;
};
static_assert(sizeof(FakeInput) == 36);

xcb_extension_t xtest{"XTEST", 0};
constexpr std::uint8_t fakeInputOpcode = 2;

const std::map<QString, std::uint32_t> keysyms{
    {"ctrl", 0xffe3}, {"alt", 0xffe9}, {"shift", 0xffe1}, {"Next", 0xff56}, {"Prior", 0xff55},
    {"Down", 0xff54}, {"Up", 0xff52},  {"F9", 0xffc6},    {"Home", 0xff50}, {"End", 0xff57},
};

} // namespace

struct KeyPresser::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    std::map<std::uint32_t, std::uint8_t> keycodes; // the first key code that types each keysym
};

KeyPresser::KeyPresser() {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        m_error = QStringLiteral("no X display to connect to");
        return;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xtest);
    if (!extension || !extension->present) {
        xcb_disconnect(xcb);
        m_error = QStringLiteral("the X server has no XTEST extension");
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    m_connection = new Connection{xcb, xcb_setup_roots_iterator(setup).data->root, {}};
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        xcb, xcb_get_keyboard_mapping(xcb, setup->min_keycode, std::uint8_t(count)), nullptr);
    if (!mapping) {
        m_error = QStringLiteral("the X server gave no keyboard mapping");
        return;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < mapping->keysyms_per_keycode; ++column)
            m_connection->keycodes.emplace(syms[code * mapping->keysyms_per_keycode + column],
                                           std::uint8_t(setup->min_keycode + code));
    }
    std::free(mapping);
}

KeyPresser::~KeyPresser() {
    if (m_connection) {
        xcb_disconnect(m_connection->xcb);
        delete m_connection;
    }
}

std::uint8_t KeyPresser::keycode(std::uint32_t keysym) const {
    if (!m_connection)
        return 0;
    const auto found = m_connection->keycodes.find(keysym);
    return found == m_connection->keycodes.end() ? 0 : found->second;
}

std::vector<std::uint8_t> KeyPresser::chord(const QString& keys) const {
    std::vector<std::uint8_t> codes;
    for (const QString& key : keys.split(QLatin1Char('+'))) {
        const auto named = keysyms.find(key);
        // A single Latin-1 letter is its own keysym.
        const std::uint32_t keysym = named != keysyms.end() ? named->second
                                     : key.size() == 1      ? key.at(0).unicode()
                                                            : 0;
        const std::uint8_t code = keycode(keysym);
        if (code == 0)
            return {};
        codes.push_back(code);
    }
    return codes;
}

void KeyPresser::fakeInput(std::uint8_t type, std::uint8_t detail) {
    FakeInput request;
    request.type = type;
    request.detail = detail;
    request.root = m_connection->root;
    // xcb uses the two parts before the request for its own header.
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t protocol{1, &xtest, fakeInputOpcode, 1};
    xcb_send_request(m_connection->xcb, 0, parts + 2, &protocol);
}

void KeyPresser::press(const std::vector<std::uint8_t>& chord) {
    if (!m_connection)
        return;
    for (const std::uint8_t code : chord)
        fakeInput(XCB_KEY_PRESS, code);
    for (auto code = chord.rbegin(); code != chord.rend(); ++code)
        fakeInput(XCB_KEY_RELEASE, *code);
    xcb_flush(m_connection->xcb);
}
