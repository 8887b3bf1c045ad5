#include "shell/Main.h"

#include <windowsx.h>

#include "core/texts.h"
#include "shell/clipboard.h"
#include "shell/wide_text.h"
#include "zubw_version.h"

namespace zub {

TZUBWMain* ZUBWMain = nullptr;

namespace {

// The form as designed. Everything else about it follows from these values.
// A sizeable tool window: a small caption with a close box only.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
// At 96 DPI; the form scales them to the screen's (screen_scale.h).
constexpr int kClientWidth = 136, kClientHeight = 29;
// As designed; FormCreate moves the window to the screen's top-left corner before it is shown.
constexpr POINT kDesignedPosition = {814, 613};
// The panel fills the client area and starts at "0.".
constexpr const char* kPanel1Caption = "0.";
// The panel's designed font; Panel1Resize replaces it with one as high as the panel before
// anything is drawn.
constexpr int kPanel1FontHeight = -27;
constexpr UINT kTimer1Interval = kPollPeriodMs;
constexpr WORD kCopy1ShortCut = kShortCutCtrl | 'C';  // 16451
constexpr const wchar_t* kHint = L"ZUB Watch " ZUBW_VERSION_DISPLAY L"\r\n(C) 2026 The ZUB Watch developers";

}  // namespace

TZUBWMain::TZUBWMain(Application& application, Platform& platform, FunctionLookup lookup)
    : Window(static_cast<ErrorReporter&>(application)),
      application_(application),
      scale_(lookup),
      panel1_(application, kPanel1Caption),
      timer1_(application, kTimer1Interval),
      popup_menu1_(application),
      watch_(platform, panel1_) {
    LoadForm();
    ReportingErrors(application_, [this] { FormCreate(); });
}

void TZUBWMain::LoadForm() {
    // Designed at 96 DPI; laid out at the DPI of the screen it is created on.
    Create(L"TZUBWMain", kExStyle, kStyle, Wide(texts::kAppTitleUtf16).data(),
           {kDesignedPosition.x, kDesignedPosition.y, kDesignedPosition.x, kDesignedPosition.y}, application_.handle());
    dpi_ = scale_.ForWindow(handle());
    const SIZE client{ScaledToDpi(kClientWidth, dpi_), ScaledToDpi(kClientHeight, dpi_)};
    SetOuterSize(scale_.WindowSizeForClient(client, kStyle, kExStyle, dpi_));
    panel1_.CreateIn(handle(), {0, 0, client.cx, client.cy}, kPanel1FontHeight);
    panel1_.on_resize = [this] { Panel1Resize(); };
    timer1_.Start([this] { Timer1Timer(); });
    popup_menu1_.CreateWindowOfItsOwn();
    popup_menu1_.Add({std::wstring(Wide(texts::kCopyCaptionUtf16)), kCopy1ShortCut, [this] { Copy1Click(); }});
    Panel1Resize();  // from the first display on, the font follows the panel
}

LRESULT TZUBWMain::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE: OnSize(); return 0;
    case WM_DESTROY: FormDestroy(); ::PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyDown(static_cast<WORD>(wparam)); break;  // then the default handling
    case WM_RBUTTONUP: OnRightButtonUp(lparam); return 0;
    case WM_MOUSEMOVE: hint_.OnMouseMove(handle(), wparam, lparam); return 0;
    case kWmGetDpiScaledSize: return OnGetDpiScaledSize(static_cast<UINT>(wparam), *reinterpret_cast<SIZE*>(lparam));
    case kWmDpiChanged: OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam)); return 0;
    }
    return Window::HandleMessage(message, wparam, lparam);
}

void TZUBWMain::FormCreate() {
    watch_.MarkStart();
    MoveToScreenCorner();
    hint_.set_text(kHint);
    watch_.LoadWatchList();
}

void TZUBWMain::Timer1Timer() { watch_.Tick(); }

void TZUBWMain::Panel1Resize() { panel1_.set_font_height(-panel1_.height()); }

void TZUBWMain::FormDestroy() { watch_.ReleaseWatchList(); }

void TZUBWMain::Copy1Click() { PutTextOnClipboard(application_.handle(), CopiedReading(panel1_.caption())); }

void TZUBWMain::FormKeyDown(WORD key, WORD shift) {
    if (shift == kShortCutShift && key == VK_F10) PopupAtClientOrigin();
    if (shift == kShortCutCtrl && key == VK_INSERT) Copy1Click();
}

// The ways to the menu and its command. A key press (system keys such as F10 included) is
// tried, in this order, by:
// 1. the menu's shortcut table: Ctrl+C runs Copy1Click, and a key it takes goes no further;
// 2. FormKeyDown, the form's own keys: Shift+F10 opens the menu, Ctrl+Insert copies;
// 3. the context-menu key, with no modifier, opens the menu. It is the platform's key, not
//    the form's: any window with a context menu opens it on that key, so it belongs with the
//    menu's handling here, not among the form's own keys;
// 4. the default handling. The context-menu request it may send (WM_CONTEXTMENU) is left to
//    the default handling too, which opens the window menu over the caption and never ours:
//    each input opens our menu once.
// Releasing the right button opens the menu at the pointer (OnRightButtonUp).
void TZUBWMain::OnKeyDown(WORD key) {
    const WORD shift = ModifiersHeld();
    if (popup_menu1_.RunShortCut(key, shift)) return;
    FormKeyDown(key, shift);
    if (key == VK_APPS && shift == 0) PopupAtClientOrigin();
}

void TZUBWMain::OnRightButtonUp(LPARAM client_point) {
    POINT point{GET_X_LPARAM(client_point), GET_Y_LPARAM(client_point)};
    ::ClientToScreen(handle(), &point);
    popup_menu1_.Popup(point);
}

void TZUBWMain::PopupAtClientOrigin() {
    POINT origin{0, 0};
    ::ClientToScreen(handle(), &origin);
    popup_menu1_.Popup(origin);
}

void TZUBWMain::MoveToScreenCorner() {
    ::SetWindowPos(handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Aware of each monitor's scale, a form moved onto a monitor of another scale is scaled
    // where Windows suggests (OnDpiChanged), which need not be the corner: back to it.
    RECT outer{};
    ::GetWindowRect(handle(), &outer);
    if (outer.left != 0 || outer.top != 0)
        ::SetWindowPos(handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TZUBWMain::SetOuterSize(SIZE size) {
    ::SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Windows 10 1703 on, aware of each monitor: before the form moves to a monitor of another
// scale, the size it will take there. Its client scales with the DPI, as at start-up; the
// frame is the one Windows draws at the new DPI. The font follows the panel as always.
LRESULT TZUBWMain::OnGetDpiScaledSize(UINT dpi, SIZE& size) const {
    RECT client{};
    ::GetClientRect(handle(), &client);
    const SIZE scaled{Rescaled(client.right, dpi_, dpi), Rescaled(client.bottom, dpi_, dpi)};
    size = scale_.WindowSizeForClient(scaled, kStyle, kExStyle, dpi);
    return TRUE;
}

// The form has moved to a monitor of another scale: it takes the rectangle Windows suggests.
void TZUBWMain::OnDpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    ::SetWindowPos(handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TZUBWMain::OnSize() {
    // The panel fills the client area.
    RECT client{};
    ::GetClientRect(handle(), &client);
    ::SetWindowPos(panel1_.handle(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zub
