// Key presses as a keyboard makes them, through the X server's XTEST extension: the server delivers them to
// the focused window like any typed key, so the window reads them from its own event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class KeyPresser {
public:
    // Connects to the display of the environment; `error()` says why when it cannot.
    KeyPresser();
    ~KeyPresser();
    QString error() const { return m_error; }

    // A chord in xdotool's spelling ("n", "Next", "ctrl+Down", "ctrl+alt+s"), read once into key codes; empty
    // when a key of it is not on the keyboard.
    std::vector<std::uint8_t> chord(const QString& keys) const;
    // Presses the chord's keys in order and releases them in reverse, and sends the requests at once.
    void press(const std::vector<std::uint8_t>& chord);

private:
    std::uint8_t keycode(std::uint32_t keysym) const;
    void fakeInput(std::uint8_t type, std::uint8_t detail);

    struct Connection;
    Connection* m_connection = nullptr;
    QString m_error;
};
