// Keys and shortcuts. A shortcut is a virtual key in the low byte with modifier flags above it.
#pragma once

#include <windows.h>

#include <string>

namespace zub {

inline constexpr WORD kShortCutShift = 0x2000, kShortCutCtrl = 0x4000, kShortCutAlt = 0x8000;

// The modifiers held at the key press being handled, as shortcut flags.
WORD ModifiersHeld();
// "Shift+", "Ctrl+" and "Alt+", in that order, before the key's name: 0x4043 is "Ctrl+C".
std::string ShortCutText(WORD shortcut);

}  // namespace zub
