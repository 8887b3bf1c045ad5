// The main form created inside a test, on the real Win32 services but with the executable
// path moved into a temporary folder, and a message pump the test drives.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/Main.h"
#include "shell/win32_platform.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace zub::test {

using support::ReadFileBytes;
using support::TempFolder;
using support::WriteFileBytes;

class TestPlatform : public Win32Platform {
public:
    std::string executable_path;           // in the ANSI code page, or
    std::wstring unicode_executable_path;  // where set, a path the code page may not name
    std::function<void()> before_search;   // may throw, to fail a tick
    std::function<void()> before_create;   // may throw, to fail the fallback write
    std::function<DWORD()> read_error;     // the error a read of the list fails with; 0 to read it
    int reads = 0;                         // the reads of an open file, counted

    ExecutablePaths ExecutablePath() override {
        if (!unicode_executable_path.empty())
            return {support::ToAnsi(unicode_executable_path), unicode_executable_path};
        return {executable_path, support::ToUnicode(executable_path)};
    }
    WriteOutcome CreateNewFile(SiblingFile file, std::string_view bytes) override {
        if (before_create) before_create();
        return Win32Platform::CreateNewFile(file, bytes);
    }
    bool ReadOpenFile(HANDLE file, char* block, DWORD size, DWORD& read) override {
        ++reads;
        if (const DWORD error = read_error ? read_error() : 0) {
            ::SetLastError(error);
            return false;
        }
        return Win32Platform::ReadOpenFile(file, block, size, read);
    }
    bool TopLevelWindowExists(const char* title) override {
        if (before_search) before_search();
        return Win32Platform::TopLevelWindowExists(title);
    }
    bool TopLevelWindowExists(const char16_t* title) override {
        if (before_search) before_search();
        return Win32Platform::TopLevelWindowExists(title);
    }
    int sounds_started = 0;
    void PlaySoundFile(SiblingFile file) override {
        ++sounds_started;
        Win32Platform::PlaySoundFile(file);
    }
    int error_beeps = 0;  // counted, not sounded
    void SoundErrorBeep() override { ++error_beeps; }
    std::vector<HWND> flashed;  // the windows whose caption was flashed, in order
    void FlashCaption(WindowHandle window) override {
        flashed.push_back(static_cast<HWND>(window));
        Win32Platform::FlashCaption(window);
    }
};

// A fake of a call newer than Windows 2000, as a test's lookup hands it out.
template <typename Function>
FARPROC AsFarProc(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

// WaitUntil that handles this thread's messages while it waits, as the form's windows need;
// a quit message from a closed form is dropped.
bool PumpUntil(const std::function<bool()>& done, support::Duration limit = support::kDeadline);
void PumpFor(support::Duration duration);

// Presses a key on the form with exactly these modifiers held (shortcut flags), as a message
// with the thread's keyboard state set to them.
void PressKey(HWND form, WORD key, WORD modifiers);

// A top-level window of this thread with this class name; null when there is none.
HWND ThreadWindow(const char* class_name);

// The tooltip of the form's hint, made by the first move of the mouse over the form.
HWND ShownTooltip(HWND form);

// A message box captioned "ZUB Watch": its text, read and dismissed from another thread
// while this one sits in the box's modal loop.
class ErrorBoxWatcher {
public:
    ErrorBoxWatcher();
    ~ErrorBoxWatcher();
    std::string text() const;
    // The text as the Unicode API reads it, on a system of any code page.
    std::wstring unicode_text() const;
    int boxes() const { return boxes_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> boxes_{0};
    std::string text_;
    std::wstring unicode_text_;
    mutable std::atomic<bool> text_ready_{false};
    std::thread thread_;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates and shows the form; the watch list file holds `watch_list` unless it is null.
    void CreateForm(const char* watch_list = "");
    // Creates the form and shows it as the program does when its launcher asks for this show
    // command (STARTUPINFO's wShowWindow); the watch list is empty.
    void CreateFormStartedAs(int show_command);
    // Destroys the form and the application, as the program's end does.
    void CloseForm();
    // The application and the form, created but not yet shown.
    void MakeForm(const char* watch_list);
    std::string watch_list_file() const { return folder.File("Timer.zub"); }

    TempFolder folder;
    TestPlatform platform;
    FunctionLookup lookup = LookUpSystemFunction;  // how the form finds calls newer than Windows 2000
    std::function<void()> after_show;  // runs once the form's first show has returned, before the pump
    std::unique_ptr<Application> application;
    std::unique_ptr<TZUBWMain> form;
};

}  // namespace zub::test
