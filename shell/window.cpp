#include "shell/window.h"

#include <cassert>

#include "core/ansi_text.h"
#include "core/platform.h"
#include "shell/resource.h"
#include "shell/screen_scale.h"
#include "shell/wide_text.h"

namespace zub {

Window::~Window() { assert(!handle_ && "the final class's destructor destroys the window"); }

void Window::Destroy() {
    if (handle_) ::DestroyWindow(handle_);
}

void Window::Create(const wchar_t* class_name, DWORD ex_style, DWORD style, const wchar_t* title, RECT bounds,
                    HWND parent, UINT class_style, int background) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    if (!::GetClassInfoExW(instance, class_name, &window_class)) {
        window_class = {};
        window_class.cbSize = sizeof window_class;
        window_class.style = class_style;
        window_class.lpfnWndProc = Procedure;
        window_class.hInstance = instance;
        window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_ZUBW));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
        window_class.lpszClassName = class_name;
        ::RegisterClassExW(&window_class);
    }
    ::CreateWindowExW(ex_style, class_name, title, style, bounds.left, bounds.top, bounds.right - bounds.left,
                      bounds.bottom - bounds.top, parent, nullptr, instance, this);
}

void Window::CreateHidden(const wchar_t* class_name) {
    Create(class_name, 0, WS_POPUP, L"", {0, 0, 0, 0}, nullptr);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(handle_, message, wparam, lparam);
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    LRESULT result = 0;  // a handler that failed has answered nothing
    ReportingErrors(self->errors_, [&] { result = self->HandleMessage(message, wparam, lparam); });
    return result;
}

Application::Application(std::u16string_view title, FunctionLookup lookup)
    : Window(static_cast<ErrorReporter&>(*this)),
      title_(Wide(title)),
      message_box_(LookUp<decltype(message_box_)>(lookup, "user32.dll", "MessageBoxW")),
      preview_(lookup) {
    if (!message_box_) message_box_ = ::MessageBoxW;
    // Zero size in the middle of the screen, as it is never meant to be seen.
    const LONG x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    Create(L"ZUBWApplication", 0, WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
           title_.c_str(), {x, y, x, y}, nullptr);
    // Its own picture is empty: the taskbar's thumbnail would show nothing.
    preview_.Supply(handle());
}

void Application::ShowError(std::u16string_view message) noexcept {
    // A box of the start, before anything of the program shows, is all there is of it: it comes
    // to the front, and the taskbar button shows while it is open, so that it can be found
    // from the taskbar and Alt+Tab (an owned window has no button of its own). Later boxes
    // are left as they always were.
    const bool starting = !::IsWindowVisible(handle());
    const UINT flags = MB_OK | MB_ICONERROR | (starting ? MB_SETFOREGROUND : 0);
    if (starting) ShowTaskbarButton();
    try {
        const std::u16string text = ErrorBoxText(message);
        ShowBox(Wide(text.c_str()), flags);
    } catch (...) {
        ShowBox(L"Out of memory.", flags);
    }
    if (starting) HideTaskbarButton();
}

void Application::ShowBox(const wchar_t* text, UINT flags) const noexcept {
    message_box_(handle(), text, title_.c_str(), flags);
}

void Application::ReportException(const std::exception* error) noexcept {
    try {
        if (const auto* file_error = dynamic_cast<const FileError*>(error)) {
            ShowError(file_error->unicode_message());
        } else {
            const std::wstring message = WideFromAnsi(error ? error->what() : "Unknown error");
            ShowError(Utf16(message));
        }
    } catch (...) {
        ShowError(u"Out of memory");
    }
}

void Application::ShowMainForm(int show_command) {
    if (show_command == SW_SHOWMINNOACTIVE) {
        // Only the taskbar button: the form shows when the program is restored.
        ::ShowWindow(handle(), SW_SHOWMINNOACTIVE);
    } else {
        ::ShowWindow(main_form_, show_command == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        ShowTaskbarButton();
    }
}

int Application::Run(int show_command) {
    ShowMainForm(show_command);
    MSG message;
    while (::IsWindow(main_form_) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

namespace {

constexpr UINT kKeepTheButton = WM_APP;
constexpr UINT kFocusTheForm = WM_APP + 1;

}  // namespace

void Application::ShowTaskbarButton() {
    // Windows gives the first SW_SHOW or SW_SHOWNORMAL of an unowned captioned window the
    // launcher's STARTUPINFO show state instead; SetWindowPos takes no show state.
    ::SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Application::HideTaskbarButton() {
    ::SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Application::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO: KeepZeroSize(*reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
    case WM_WINDOWPOSCHANGING: KeepUnseen(*reinterpret_cast<WINDOWPOS*>(lparam)); break;
    // A hide from outside is undone once it is over: Wine hides some windows without a
    // position change, so both ways are watched.
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGED: ::PostMessageW(handle(), kKeepTheButton, 0, 0); break;
    case kKeepTheButton: KeepTheButton(); return 0;
    // Activated by its taskbar button, Alt+Tab or a task manager, this window takes the focus
    // (the default handling of WM_ACTIVATE): handed on to the form once that is over, so the
    // keys typed next reach the form's shortcuts.
    case WM_SETFOCUS: ::PostMessageW(handle(), kFocusTheForm, 0, 0); break;
    case kFocusTheForm: FocusTheForm(); return 0;
    case WM_SIZE: OnSize(wparam); break;
    case WM_CLOSE: if (main_form_) ::PostMessageW(main_form_, WM_CLOSE, 0, 0); return 0;
    case kWmDwmSendIconicThumbnail: preview_.SendThumbnail(handle(), preview_picture_, lparam); return 0;
    // Vista and 7 refuse the window manager's attributes while composition is off
    // (DwmSetWindowAttribute: DWM_E_COMPOSITIONDISABLED): a program started then would never
    // have its thumbnail.
    case kWmDwmCompositionChanged: preview_.Supply(handle()); return 0;
    }
    return Window::HandleMessage(message, wparam, lparam);
}

void Application::OnSize(WPARAM kind) {
    if (!main_form_) return;
    // Restored or maximised alike, the program is no longer minimised.
    if (kind == SIZE_MINIMIZED) ::ShowWindow(main_form_, SW_HIDE);
    else if (!::IsWindowVisible(main_form_)) ::ShowWindow(main_form_, SW_SHOW);
}

void Application::FocusTheForm() const {
    // Minimised, the form is hidden and the focus stays here; restoring shows and activates it.
    if (::GetFocus() == handle() && !::IsIconic(handle()) && main_form_ && ::IsWindowVisible(main_form_) &&
        ::IsWindowEnabled(main_form_))
        ::SetFocus(main_form_);
}

void Application::KeepZeroSize(MINMAXINFO& limits) {
    limits.ptMaxSize = limits.ptMinTrackSize = limits.ptMaxTrackSize = {0, 0};
}

void Application::KeepTheButton() {
    // Hidden from outside while the form shows, the program would lose its taskbar button.
    if (!::IsWindowVisible(handle()) && main_form_ && ::IsWindowVisible(main_form_)) ShowTaskbarButton();
}

void Application::KeepUnseen(WINDOWPOS& position) const {
    // Whatever show command reaches it (maximise, minimise, restore), this window never
    // takes a size that could be seen.
    position.cx = position.cy = 0;
    // The system gives a minimised window a size of its own: Windows keeps it out of sight at
    // -32000, -32000, which Wine without a window manager does not.
    if (::IsIconic(handle())) position.x = position.y = -32000;
}

}  // namespace zub
