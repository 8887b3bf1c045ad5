#include "form_fixture.h"

#include <commctrl.h>

#include "core/texts.h"
#include "shell/handles.h"
#include "shell/keys.h"

namespace zub::test {
namespace {

// Handles this thread's messages, then waits up to 10 ms for the next one.
void PumpMessages() {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, support::Duration limit) {
    return support::WaitUntil(done, limit, PumpMessages);
}

void PumpFor(support::Duration duration) {
    PumpUntil([] { return false; }, duration);
}

HWND ShownTooltip(HWND form) {
    ::SendMessageA(form, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    HWND tooltip = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM found) CALLBACK -> BOOL {
            char name[64] = {};
            ::GetClassNameA(window, name, sizeof name);
            if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tooltip));
    return tooltip;
}

ErrorBoxWatcher::ErrorBoxWatcher()
    : thread_([this] {
          while (!stop_) {
              const HWND box = ::FindWindowA("#32770", texts::kAppTitle.data());
              if (box) {
                  char text[1024] = {};
                  wchar_t unicode_text[1024] = {};
                  ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                  ::GetDlgItemTextW(box, 0xFFFF, unicode_text, 1024);
                  if (!text_ready_) {
                      text_ = text;
                      unicode_text_ = unicode_text;
                      text_ready_ = true;
                  }
                  ++boxes_;
                  ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  support::WaitUntil([&] { return !::IsWindow(box) || stop_; });
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
      }) {}

ErrorBoxWatcher::~ErrorBoxWatcher() {
    stop_ = true;
    thread_.join();
}

void PressKey(HWND form, WORD key, WORD modifiers) {
    BYTE state[256] = {};
    if (modifiers & kShortCutShift) state[VK_SHIFT] = 0x80;
    if (modifiers & kShortCutCtrl) state[VK_CONTROL] = 0x80;
    if (modifiers & kShortCutAlt) state[VK_MENU] = 0x80;
    ::SetKeyboardState(state);
    const UINT message = (modifiers & kShortCutAlt) || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    ::SendMessageA(form, message, key, 1);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
}

std::string ErrorBoxWatcher::text() const { return text_ready_ ? text_ : std::string("(no box)"); }
std::wstring ErrorBoxWatcher::unicode_text() const { return text_ready_ ? unicode_text_ : std::wstring(L"(no box)"); }

void FormTest::SetUp() { platform.executable_path = folder.File("Timer.exe"); }

void FormTest::TearDown() { CloseForm(); }

void FormTest::CloseForm() {
    form.reset();
    application.reset();
    // A closed form posts a quit message, which would end the next test's modal loops early.
    MSG quit;
    while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void FormTest::MakeForm(const char* watch_list) {
    if (watch_list) WriteFileBytes(watch_list_file(), watch_list);
    application = std::make_unique<Application>(texts::kAppTitleUtf16, lookup);
    form = std::make_unique<TZUBWMain>(*application, platform, lookup);
    application->set_main_form(form->handle());
}

void FormTest::CreateFormStartedAs(int show_command) {
    MakeForm("");
    application->ShowMainForm(show_command);
    if (after_show) after_show();
    PumpFor(std::chrono::milliseconds(50));
}

void FormTest::CreateForm(const char* watch_list) {
    MakeForm(watch_list);
    ::ShowWindow(application->handle(), SW_SHOWNORMAL);
    ::ShowWindow(form->handle(), SW_SHOWNORMAL);
    if (after_show) after_show();
    PumpFor(std::chrono::milliseconds(50));
}

}  // namespace zub::test
