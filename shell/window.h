// Our small window layer: a window object bound to its HWND, whose one message handler
// reads like a table of messages, and the application that owns the program's windows.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "shell/system_dlls.h"
#include "shell/taskbar.h"

namespace zub {

// Where an exception that leaves a message handler is reported.
class ErrorReporter {
public:
    virtual void ReportException(const std::exception* error) noexcept = 0;

protected:
    ~ErrorReporter() = default;
};

// Runs `handler` and reports to `errors` whatever escapes it. The program's two error
// boundaries, the window procedure and the form's creation, both go through here: no
// exception may unwind through the system's frames, and every one reaches the user.
template <typename Handler>
void ReportingErrors(ErrorReporter& errors, Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        errors.ReportException(&error);
    } catch (...) {
        errors.ReportException(nullptr);
    }
}

// A window object and its HWND, bound at WM_NCCREATE and parted at WM_NCDESTROY.
//
// Lifetime: each final class destroys its window in its own destructor, through Destroy().
// The window's last messages (WM_DESTROY among them) then still reach the whole object;
// from a base destructor they would reach a half-destroyed one and miss the class's own
// handling. The base destructor only checks that the window is gone.
class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND handle() const { return handle_; }

protected:
    explicit Window(ErrorReporter& errors) : errors_(errors) {}
    virtual ~Window();
    // Destroys the window, if there is one: the first call of every final class's destructor.
    void Destroy();

    // Registers the class when needed and creates the window bound to this object. The
    // windows are Unicode ones: their texts show in any script on a system of any code page.
    void Create(const wchar_t* class_name, DWORD ex_style, DWORD style, const wchar_t* title, RECT bounds,
                HWND parent, UINT class_style = 0, int background = COLOR_BTNFACE);
    // The window's messages; the default handling for the rest.
    virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    ErrorReporter& errors() const { return errors_; }
    // A hidden, unowned top-level window with an empty title, for a component's own
    // messages. An empty line of the watch list finds the program by these windows.
    void CreateHidden(const wchar_t* class_name);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    ErrorReporter& errors_;
    HWND handle_ = nullptr;
};

// The program's application window: of zero size and never seen, it carries the title,
// gives the taskbar button and its thumbnail, owns the form, the clipboard and the error boxes,
// and hides the form while it is minimised.
class Application final : public ErrorReporter, public Window {
public:
    // Calls of Windows newer than 2000 are found through `lookup`.
    explicit Application(std::u16string_view title, FunctionLookup lookup = LookUpSystemFunction);
    ~Application() override { Destroy(); }

    // The standard error box: the message with its closing '.', the title, the error icon.
    // File errors show their UTF-16 message, any other the ANSI one.
    void ShowError(std::u16string_view message) noexcept;
    void ReportException(const std::exception* error) noexcept override;

    // The form whose closing ends the program, and which hides while the program is minimised.
    void set_main_form(HWND form) { main_form_ = form; }
    // The window whose picture the taskbar shows for the program's button.
    void set_preview(HWND picture) { preview_picture_ = picture; }
    // That window's picture has changed: its whole seconds or its colours.
    void PreviewChanged() { preview_.Invalidate(handle()); }
    // Shows the main form as the launcher asked. Only SW_SHOWMAXIMIZED and SW_SHOWMINNOACTIVE
    // are honoured.
    void ShowMainForm(int show_command);
    // Shows the main form so, then runs the message loop until the form is gone.
    int Run(int show_command);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void ShowTaskbarButton();
    void HideTaskbarButton();
    void ShowBox(const wchar_t* text, UINT flags) const noexcept;
    void OnSize(WPARAM kind);
    static void KeepZeroSize(MINMAXINFO& limits);
    void KeepUnseen(WINDOWPOS& position) const;
    void KeepTheButton();
    void FocusTheForm() const;

    std::wstring title_;
    HWND main_form_ = nullptr;
    // Windows 2000's, looked up all the same: a test reads the box's flags.
    int(WINAPI* message_box_)(HWND, LPCWSTR, LPCWSTR, UINT);
    TaskbarPreview preview_;
    HWND preview_picture_ = nullptr;
};

}  // namespace zub
