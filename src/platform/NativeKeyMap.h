#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tavo::NativeKeyMap {

// Stored shortcuts keep their key codes (61 is the right Alt key, 2 the D key...); the X
// server, and Qt's key events as their native key, speak keysyms. These translate between the
// two for the keys of a US layout, the modifier keys, the function, navigation and keypad keys. A
// table of numbers only (the keysym names come from a header): it links no system library, so
// the Settings page's shortcut recorder and the X11 key monitor share it.

// The stored key code for a keysym (as the key's first level reports it); nothing for keys
// that a shortcut cannot name.
std::optional<std::uint16_t> keyCode(unsigned long keysym);
// The keysym for a stored key code; nothing for codes without an X key.
std::optional<unsigned long> keysym(std::uint16_t keyCode);
// Every keysym the map knows, in its order.
std::vector<unsigned long> knownKeysyms();

} // namespace tavo::NativeKeyMap
