#include "shell/Main.h"

#include <windowsx.h>

#include <algorithm>

#include "core/texts.h"
#include "shell/clipboard.h"
#include "shell/taskbar.h"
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
// Designed at (814, 613) and moved to the top-left corner before it is shown (WorkAreaCorner).
// It is made at that corner instead: laid out for the DPI of the monitor it will be on, which
// need not be the one at the designed position. FormCreate still moves it to the corner.
// The panel fills the client area and starts at "0.".
constexpr const char* kPanel1Caption = "0.";
// The panel's designed font; Panel1Resize replaces it with one as high as the panel before
// anything is drawn.
constexpr int kPanel1FontHeight = -27;
constexpr UINT kTimer1Interval = kPollPeriodMs;
constexpr WORD kCopy1ShortCut = kShortCutCtrl | 'C';  // 16451
constexpr const wchar_t* kHint = L"ZUB Watch " ZUBW_VERSION_DISPLAY L"\r\n(C) 2026 The ZUB Watch developers";

// Posted to the form when it comes into sight, and handled once that show has returned; and
// when the frame is drawn anew, handled once the system is through with the change.
constexpr UINT kAfterTheShow = WM_APP, kAfterTheNewFrame = WM_APP + 1;

// The corner the form stands at: the top-left of the primary monitor's work area, the screen
// less the taskbar and the desktop toolbars, which stay on top of other windows and would
// hide the caption and the reading. With none at the top or the left, the screen's corner, 0,0.
POINT WorkAreaCorner() {
    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return {0, 0};
    return {work.left, work.top};
}

}  // namespace

TZUBWMain::TZUBWMain(Application& application, Platform& platform, FunctionLookup lookup)
    : Window(static_cast<ErrorReporter&>(application)),
      application_(application),
      scale_(lookup),
      taskbar_created_(::RegisterWindowMessageW(L"TaskbarCreated")),
      panel1_(application, kPanel1Caption, lookup),
      timer1_(application, kTimer1Interval),
      popup_menu1_(application),
      clipboard_(application, application.handle(),
                 [this, &platform] { platform.SoundErrorBeep(); platform.FlashCaption(handle()); }),
      watch_(platform, panel1_) {
    LoadForm();
    // Elevated, the program would not hear Explorer's word, sent at a lower integrity level.
    if (taskbar_created_) LetInFromLowerIntegrity(handle(), taskbar_created_, lookup);
    application_.set_preview(panel1_.handle());
    ReportingErrors(application_, [this] { FormCreate(); });
}

void TZUBWMain::LoadForm() {
    // Designed at 96 DPI; laid out at the DPI of the screen it is created on.
    const POINT corner = WorkAreaCorner();
    Create(L"TZUBWMain", kExStyle, kStyle, Wide(texts::kAppTitleUtf16).data(), {corner.x, corner.y, corner.x, corner.y},
           application_.handle());
    dpi_ = scale_.ForWindow(handle());
    SetClientSize({ScaledToDpi(kClientWidth, dpi_), ScaledToDpi(kClientHeight, dpi_)});
    placed_ = TopLeft();
    hint_.set_font(scale_.StatusFont(dpi_));
    // The panel fills the client area Windows gave, whatever was asked for.
    RECT client{};
    ::GetClientRect(handle(), &client);
    panel1_.CreateIn(handle(), client, kPanel1FontHeight);
    panel1_.on_resize = [this] { Panel1Resize(); };
    // The taskbar's thumbnail of the program shows the reading of the moment, minimised too.
    panel1_.on_change = [this] { application_.PreviewChanged(); };
    timer1_.Start([this] { Timer1Timer(); });
    popup_menu1_.CreateWindowOfItsOwn();
    popup_menu1_.Add({std::wstring(Wide(texts::kCopyCaptionUtf16)), kCopy1ShortCut, [this] { Copy1Click(); }});
    Panel1Resize();  // from the first display on, the font follows the panel
}

LRESULT TZUBWMain::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    // Explorer started again, or after the program: the taskbar it makes may reserve its space
    // with no word of the work area.
    if (message == taskbar_created_ && message != 0) {
        KeepAtTheCorner();
        return 0;
    }
    switch (message) {
    case WM_SIZE: OnSize(); return 0;
    // A contrast theme switched on or off: the panel is drawn in the colours it now calls for.
    case WM_SYSCOLORCHANGE: panel1_.Invalidate(); break;
    // The form begins to close (a close asked for, or the window destroyed): from here on no
    // client gets the reading's objects.
    case WM_CLOSE: panel1_.DisconnectObjects(); break;
    case WM_DESTROY: panel1_.DisconnectObjects(); FormDestroy(); ::PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyDown(static_cast<WORD>(wparam)); break;  // then the default handling
    case WM_RBUTTONUP: OnRightButtonUp(lparam); return 0;
    case WM_MOUSEMOVE: hint_.OnMouseMove(handle(), wparam, lparam); return 0;
    // The form keeps the focus, so its client is the reading's object too.
    case WM_GETOBJECT:
        if (const LRESULT object = panel1_.AnswerGetObject(handle(), wparam, lparam)) return object;
        break;
    case kWmGetDpiScaledSize: return OnGetDpiScaledSize(static_cast<UINT>(wparam), *reinterpret_cast<SIZE*>(lparam));
    case kWmDpiChanged: OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam)); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wparam)); break;
    case WM_DISPLAYCHANGE: KeepAtTheCorner(); break;  // the work area may have changed with it
    // The frame is drawn anew, its invisible borders with it.
    case WM_THEMECHANGED:
    case kWmDwmCompositionChanged: OnNewFrame(); break;
    case kAfterTheShow: KeepAtTheCorner(); return 0;
    case kAfterTheNewFrame: FitTheNewFrame(); return 0;
    case WM_WINDOWPOSCHANGED: {  // after the default handling has told the window its new place
        const LRESULT result = Window::HandleMessage(message, wparam, lparam);
        OnWindowPosChanged();
        return result;
    }
    }
    return Window::HandleMessage(message, wparam, lparam);
}

void TZUBWMain::FormCreate() {
    watch_.MarkStart();
    KeepAtTheCorner();
    hint_.set_text(kHint);
    watch_.LoadWatchList();
}

void TZUBWMain::Timer1Timer() { watch_.Tick(); }

void TZUBWMain::Panel1Resize() { panel1_.set_font_height(-panel1_.height()); }

void TZUBWMain::FormDestroy() { watch_.ReleaseWatchList(); }

// The reading of this moment, however long the clipboard keeps it waiting.
void TZUBWMain::Copy1Click() { clipboard_.Put(CopiedReading(panel1_.caption())); }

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

// Where the form stands, one rule for the start, every show and every change of what the
// corner depends on (the work area, the display, the taskbar, the scale, the frame): at the
// corner, as long as it stands where the program last put it. One the user has moved stays
// where the user put it; a maximised or minimised one is left alone until it is restored.
void TZUBWMain::KeepAtTheCorner() {
    if (StandsWhereItWasPut()) MoveToTheCorner();
}

// The window's own top-left corner against the one the program's last move left: a move the
// program did not make changes it, however it came (the caption dragged, the keyboard's move,
// another program's SetWindowPos), with no message to watch for. A size given by the right or
// bottom edge keeps the corner, and the form still follows it.
bool TZUBWMain::StandsWhereItWasPut() const {
    if (::IsZoomed(handle()) || ::IsIconic(handle())) return false;
    const POINT now = TopLeft();
    return now.x == placed_.x && now.y == placed_.y;
}

// The window's outer top-left corner, in screen coordinates.
POINT TZUBWMain::TopLeft() const {
    RECT outer{};
    ::GetWindowRect(handle(), &outer);
    return {outer.left, outer.top};
}

void TZUBWMain::MoveToTheCorner() {
    // The corner of what the user sees: on Windows 10 and 11 the window's rectangle holds
    // invisible resize borders, which stand off the work area's edge. Elsewhere the whole
    // rectangle is seen.
    const POINT work_area = WorkAreaCorner();
    POINT corner = work_area;
    const POINT outer = TopLeft();
    RECT visible{};
    if (scale_.VisibleFrame(handle(), visible))
        corner = {work_area.x - (visible.left - outer.x), work_area.y - (visible.top - outer.y)};
    // Already there, as at every show on a desk that did not change: the window is left as it is.
    if (outer.x != corner.x || outer.y != corner.y)
        ::SetWindowPos(handle(), nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Aware of each monitor's scale, a form moved onto a monitor of another scale is scaled
    // where Windows suggests (OnDpiChanged), which need not be the corner: back to it.
    const POINT moved = TopLeft();
    if (moved.x != corner.x || moved.y != corner.y)
        ::SetWindowPos(handle(), nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = TopLeft();
}

// The desktop window manager tells the visible frame of a window only while it is shown
// (hidden, its plain rectangle), and may tell it only after the show has returned. The form
// stands flush with the corner again whenever it comes into sight: its first show, the show
// that follows the program's restore (the form hides while the program is minimised), and its
// own restore from minimised or maximised; and once more after that show. The second try is
// made whatever the first found: a frame not yet told reads as a plain rectangle, as a frame
// with no invisible borders does. Set before the move, which comes back here.
void TZUBWMain::OnWindowPosChanged() {
    NoteTheClient();
    const bool was_in_sight = in_sight_;
    in_sight_ = ::IsWindowVisible(handle()) && !::IsZoomed(handle()) && !::IsIconic(handle());
    if (!in_sight_ || was_in_sight) return;
    // A new frame drawn while maximised or minimised: Windows restores the rectangle the form
    // had, and the client there is the old frame's remainder.
    if (frame_to_fit_) {
        frame_to_fit_ = false;
        CorrectTheFrameFor(kept_client_);
    }
    KeepAtTheCorner();
    ::PostMessageW(handle(), kAfterTheShow, 0, 0);
}

// A taskbar or a desktop toolbar docked, moved, sized or hidden changes the work area; a new
// border width or caption height, the frame.
void TZUBWMain::OnSettingChange(UINT action) {
    if (action == SPI_SETWORKAREA) KeepAtTheCorner();
    if (action == SPI_SETNONCLIENTMETRICS) OnNewFrame();
    // Contrast themes come and go with a change of settings as well as of colours.
    panel1_.Invalidate();
}

// The client the form keeps through a new frame: the one it has after each change of its outer
// size, the program's or the user's, while neither minimised nor maximised. A new frame alone
// changes the client within the same outer size, and leaves it as it was.
void TZUBWMain::NoteTheClient() {
    if (::IsZoomed(handle()) || ::IsIconic(handle())) return;
    RECT outer{}, client{};
    ::GetWindowRect(handle(), &outer);
    ::GetClientRect(handle(), &client);
    const SIZE size{outer.right - outer.left, outer.bottom - outer.top};
    if (size.cx == outer_size_.cx && size.cy == outer_size_.cy) return;
    outer_size_ = size;
    kept_client_ = {client.right, client.bottom};
}

// A theme, the desktop window manager switched on or off, another border width, caption font or
// text size: Windows keeps the outer rectangle, and the client shrinks or grows with the frame.
// The form takes back the client it had, measured and corrected once as at start, and stands
// flush with the corner again; once more when the change is over, as the system may draw the
// frame only after its word. The hint takes the font of the new settings.
void TZUBWMain::OnNewFrame() {
    FitTheNewFrame();
    hint_.set_font(scale_.StatusFont(dpi_));
    ::PostMessageW(handle(), kAfterTheNewFrame, 0, 0);
}

// Maximised or minimised, Windows gives the form its size: the client it keeps is taken back at
// the restore (OnWindowPosChanged).
void TZUBWMain::FitTheNewFrame() {
    if (::IsZoomed(handle()) || ::IsIconic(handle())) frame_to_fit_ = true;
    else CorrectTheFrameFor(kept_client_);
    KeepAtTheCorner();
}

void TZUBWMain::SetOuterSize(SIZE size) {
    ::SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame Windows draws need not be the one AdjustWindowRectEx(ForDpi) tells: the caption
// font, the border width, the theme and the legacy metrics Vista on gives an exe of subsystem
// 5.0 all change it. The client Windows gave is measured, and the outer size corrected once
// by the difference.
void TZUBWMain::SetClientSize(SIZE client) {
    SetOuterSize(scale_.WindowSizeForClient(client, kStyle, kExStyle, dpi_));
    CorrectTheFrameFor(client);
}

void TZUBWMain::CorrectTheFrameFor(SIZE client) {
    RECT given{}, outer{};
    ::GetClientRect(handle(), &given);
    if (given.right == client.cx && given.bottom == client.cy) return;
    ::GetWindowRect(handle(), &outer);
    SetOuterSize({outer.right - outer.left + client.cx - given.right,
                  outer.bottom - outer.top + client.cy - given.bottom});
}

// The frame as Windows draws it now, at the form's DPI: the window's rectangle less its client.
SIZE TZUBWMain::FrameSize() const {
    RECT outer{}, client{};
    ::GetWindowRect(handle(), &outer);
    ::GetClientRect(handle(), &client);
    return {outer.right - outer.left - client.right, outer.bottom - outer.top - client.bottom};
}

// Windows 10 1703 on, aware of each monitor: before the form moves to a monitor of another
// scale, the size it will take there. `size` holds the size it is about to have, which the user
// may be changing: its client, that size less the frame at the current DPI, scales with the
// DPI, as at start-up; the frame is the one Windows draws at the new DPI. The font follows the
// panel as always.
LRESULT TZUBWMain::OnGetDpiScaledSize(UINT dpi, SIZE& size) const {
    const SIZE frame = FrameSize();
    const SIZE client{std::max(0L, size.cx - frame.cx), std::max(0L, size.cy - frame.cy)};
    size = scale_.WindowSizeForClient({Rescaled(client.cx, dpi_, dpi), Rescaled(client.cy, dpi_, dpi)}, kStyle,
                                      kExStyle, dpi);
    return TRUE;
}

// The form has moved to a monitor of another scale, or its monitor's scale has changed: it
// takes the rectangle Windows suggests, its client measured and the frame corrected once, as at
// start, and the hint the font of that scale. One that stood where the program put it stands
// flush with the corner again, its invisible borders now those of the new scale, wherever on
// the primary monitor Windows suggests: Windows promises only a suggested size and position.
// One the user moved, or one Windows suggests on another monitor (dragged there, sent by
// Win+Shift+Arrow or by another program), stays where Windows suggests.
void TZUBWMain::OnDpiChanged(UINT dpi, const RECT& suggested) {
    const bool where_put = StandsWhereItWasPut() && scale_.OnThePrimaryMonitor(suggested);
    dpi_ = dpi;
    const SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
    ::SetWindowPos(handle(), nullptr, suggested.left, suggested.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Measured once Windows draws the frame at the new scale: from 10 1703 on the window's DPI is
    // then the one announced; Wine never changes a window's DPI, and draws the frame of the start.
    if (!::IsZoomed(handle()) && !::IsIconic(handle()) && scale_.ForWindow(handle()) == dpi_) {
        // The client the suggested size holds inside the frame Windows says it draws.
        const SIZE frame = scale_.WindowSizeForClient({0, 0}, kStyle, kExStyle, dpi_);
        CorrectTheFrameFor({std::max(0L, size.cx - frame.cx), std::max(0L, size.cy - frame.cy)});
    }
    if (where_put) MoveToTheCorner();
    hint_.set_font(scale_.StatusFont(dpi_));
}

// Windows' smallest size for a sizeable window (SM_CXMINTRACK) grows with the caption font and
// buttons, and can be wider than the form as designed: it would hold the form wider. The
// form may be as small as its frame around no client. That frame is the one Windows says it
// draws, not the one measured: it is the same in any state of the window, minimised too, and
// a few pixels off at most, far less than the designed client.
void TZUBWMain::OnGetMinMaxInfo(MINMAXINFO& limits) const {
    const SIZE frame = scale_.WindowSizeForClient({0, 0}, kStyle, kExStyle, dpi_);
    limits.ptMinTrackSize = {frame.cx, frame.cy};
}

void TZUBWMain::OnSize() {
    // The panel fills the client area.
    RECT client{};
    ::GetClientRect(handle(), &client);
    ::SetWindowPos(panel1_.handle(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zub
