// The program's entry: the application, the one form, and the message loop.
#include <windows.h>

#include "core/texts.h"
#include "shell/Main.h"
#include "shell/system_dlls.h"
#include "shell/win32_platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show_command) {
    zub::RestrictDllSearchToSystemFolder();  // before anything can load a DLL by name
    zub::Application application(zub::texts::kAppTitleUtf16);
    zub::Win32Platform platform;
    zub::TZUBWMain form(application, platform);
    zub::ZUBWMain = &form;
    application.set_main_form(form.handle());
    // The form outlives the message loop: its reading lets COM go only once the loop has ended.
    const int exit_code = application.Run(show_command);
    zub::ZUBWMain = nullptr;
    return exit_code;
}
