#pragma once

#include <cstdint>
#include <optional>

namespace tavo::X11KeyMap {

// Stored shortcuts keep their key codes (61 is the right Alt key, 2 the D key...); the X
// server speaks keysyms. These translate between the two for the keys of a US layout, the
// modifier keys and the function and navigation keys.

// The stored key code for a keysym (as the key's first level reports it); nothing for keys
// that a shortcut cannot name.
std::optional<std::uint16_t> keyCode(unsigned long keysym);
// The keysym for a stored key code; nothing for codes without an X key.
std::optional<unsigned long> keysym(std::uint16_t keyCode);

} // namespace tavo::X11KeyMap
