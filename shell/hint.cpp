#include "shell/hint.h"

#include <commctrl.h>

#include <climits>
#include <utility>

#include "shell/system_dlls.h"

namespace zub {

Hint::~Hint() {
    // Never after the library that runs it.
    if (::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
}

void Hint::OnMouseMove(HWND window, WPARAM wparam, LPARAM lparam) {
    if (tooltip_ || text_.empty()) return;  // once made, the tooltip follows the mouse by itself
    if (!CreateTooltip(window)) return;
    ApplyFont();
    MSG first_move{window, WM_MOUSEMOVE, wparam, lparam, static_cast<DWORD>(::GetMessageTime()), {}};
    ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&first_move));
}

void Hint::set_font(UniqueFont font) {
    if (!font) return;
    // The font replaced is freed on return, once the tooltip has the new one.
    std::swap(font_, font);
    ApplyFont();
}

void Hint::ApplyFont() const {
    if (tooltip_ && font_) ::SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

bool Hint::CreateTooltip(HWND window) {
    common_controls_ = LoadSystemLibrary("comctl32.dll");
    const auto init = LookUpIn<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(common_controls_.get(),
                                                                          "InitCommonControlsEx");
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    if (!init || !init(&controls)) return false;

    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0,
                                 window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return false;
    TOOLINFOW tool{};
    // The size comctl32 5 knows (Windows 2000 on, and every later Windows without a manifest
    // naming version 6); it refuses the tool when the size counts the later lpReserved.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = text_.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Any width makes the tip honour its line break; this one never wraps it, at any scale.
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, SHRT_MAX);
    return true;
}

}  // namespace zub
