#include "shell/keys.h"

namespace zub {

WORD ModifiersHeld() {
    // GetKeyState, not GetAsyncKeyState: the state as of the message, not of this instant.
    WORD modifiers = 0;
    if (::GetKeyState(VK_SHIFT) < 0) modifiers |= kShortCutShift;
    if (::GetKeyState(VK_CONTROL) < 0) modifiers |= kShortCutCtrl;
    if (::GetKeyState(VK_MENU) < 0) modifiers |= kShortCutAlt;
    return modifiers;
}

std::string ShortCutText(WORD shortcut) {
    std::string text;
    if (shortcut & kShortCutShift) text += "Shift+";
    if (shortcut & kShortCutCtrl) text += "Ctrl+";
    if (shortcut & kShortCutAlt) text += "Alt+";
    const BYTE key = LOBYTE(shortcut);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        text += static_cast<char>(key);
    } else {
        char name[64] = {};
        const UINT scan_code = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
        ::GetKeyNameTextA(static_cast<LONG>(scan_code << 16), name, sizeof name);
        text += name;
    }
    return text;
}

}  // namespace zub
