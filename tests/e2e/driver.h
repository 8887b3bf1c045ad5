// Drives ZUBW.exe from another process, as a user and the programs around it would:
// a copy of the program in a folder of its own, started with a chosen show command,
// its windows found by class and process, its reading read with WM_GETTEXT, watched
// windows opened and closed, and the screen looked at.
//
// Everything here waits for conditions with generous deadlines and never judges a time.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/handles.h"
#include "tests/support/clipboard.h"
#include "tests/support/files.h"
#include "tests/support/reading.h"
#include "tests/support/wait.h"

namespace zub::e2e {

// The waits, files, clipboard and readings are shared with the in-process tests.
using support::ClipboardChanges;
using support::ClipboardText;
using support::Duration;
using support::HeldClipboard;
using support::HeldFile;
using support::IsFrozenReading;
using support::IsReading;
using support::kDeadline;
using support::LastWriteTime;
using support::ReadFileBytes;
using support::ReadingSeconds;
using support::SetClipboardText;
using support::TempFolder;
using support::WaitUntil;
using support::WriteFileBytes;

// --- Windows of other processes -----------------------------------------------------------

// A window's text through WM_GETTEXT, which also reaches controls of other processes;
// nothing when the window does not answer in time.
std::optional<std::string> WindowText(HWND window);
std::string ClassName(HWND window);
// The top-level windows (hidden ones too) of one process with this class name.
std::vector<HWND> TopLevelWindows(DWORD process_id, const char* class_name);
// Client rectangle in screen coordinates.
RECT ClientRectOnScreen(HWND window);

// A copy of part of the screen.
class ScreenGrab {
public:
    explicit ScreenGrab(const RECT& area);
    int width() const { return width_; }
    int height() const { return height_; }
    // The colour at (x, y) relative to the grabbed area's top-left corner.
    COLORREF At(int x, int y) const;
    // The smallest rectangle holding every pixel for which `ink` holds; empty when none.
    RECT Bounds(const std::function<bool(COLORREF)>& ink) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<COLORREF> pixels_;
};

// True for colours much darker than the window colours: text drawn in black.
bool IsDark(COLORREF color);

// The screen's DPI for the programs this process starts: Wine takes it from the prefix's
// registry (LogPixels under HKCU\Control Panel\Desktop) whenever a process starts, while
// the session runs. This process keeps the DPI it started with. The value as it was, or its
// absence, is put back when this goes. (Windows reads it only at logon.)
class ScreenDpi : ScopeGuard {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();

    // False when the value could not be written.
    bool set() const { return set_; }

private:
    UniqueKey key_;
    bool set_ = false;
    bool existed_ = false;
    DWORD previous_type_ = 0;
    std::vector<BYTE> previous_;
};

// Makes this process DPI-aware, so that the rectangles it gets of other programs' windows are
// in the screen's pixels, as its screen grabs are: Windows would scale them for an unaware
// process. Wine 8 makes every process per-monitor aware already (unless the prefix sets
// DpiScalingVer), and this changes nothing there. Call it before any window is made.
void MeasureInScreenPixels();

// A hidden top-level window with the given title, such as a watched program shows, on a
// thread of its own with its own message pump. It is open once the constructor returns.
// A Unicode window: its title may be in any script, or in the ANSI code page's bytes.
class TitledWindow {
public:
    explicit TitledWindow(std::wstring title);
    explicit TitledWindow(std::string_view ansi_title) : TitledWindow(support::ToUnicode(ansi_title)) {}
    ~TitledWindow() { Close(); }
    TitledWindow(const TitledWindow&) = delete;
    TitledWindow& operator=(const TitledWindow&) = delete;

    HWND handle() const { return window_; }
    // Destroys the window; it is gone once this returns.
    void Close();

private:

    HWND window_ = nullptr;
    std::thread thread_;
};

// A title no other window has: the prefix, this process and a counter.
std::string UniqueTitle(std::string_view prefix);

// --- Input, as a user gives it -----------------------------------------------------------
//
// Keys and mouse buttons go through SendInput: they reach whichever window is in front (or
// under the pointer) exactly as a user's would, with the default handling that follows.

// Brings a window (of any process) to the front: activates `activated` (the window itself by
// default; a program's application window hands the front on to its form) until `window`
// is the foreground window and has stayed so for a moment, so that keys sent next reach it
// whole. Activated again whenever another window takes the front back meanwhile.
bool BringToFront(HWND window, HWND activated = nullptr, Duration deadline = kDeadline);
// Presses the keys in the order given and releases them in the opposite order, in one
// SendInput: {VK_CONTROL, 'C'} is Ctrl+C. False when the system did not take every event.
bool PressKeys(const std::vector<WORD>& keys);
// Presses the keys in the order given and keeps them down; releases them in the order given.
bool HoldKeys(const std::vector<WORD>& keys);
bool ReleaseKeys(const std::vector<WORD>& keys);
// Puts the pointer on a screen point and presses or releases the right button there.
bool PressRight(POINT screen_point);
bool ReleaseRight(POINT screen_point);
// Presses and releases the right button on a screen point.
bool ClickRight(POINT screen_point);

// The popup menus (top-level windows of class "#32768") that a process has open on the screen.
std::vector<HWND> OpenMenus(DWORD process_id);

// True when `condition` held at every look for the whole of `duration`: for showing that
// something does not happen, such as a second menu opening.
bool HoldsFor(const std::function<bool()>& condition, Duration duration);

// --- The program --------------------------------------------------------------------------

// ZUBW.exe beside the running test executable.
std::string ProgramPath();

// A copy of ZUBW.exe in a fresh folder, started (and started again) by this object and
// ended by it. The folder goes with the object.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(std::string_view folder_hint = "");
    // The copy in a folder of this name made inside the fresh one: a name the ANSI code page
    // may not be able to show, so the copy is reached by its Unicode path.
    ProgramUnderTest(std::string_view folder_hint, std::wstring_view unicode_folder);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    const std::string& folder() const { return folder_.path(); }
    const std::string& exe_path() const { return exe_path_; }
    // ZUBW.zub beside the copy.
    std::string watch_list_path() const { return folder_.File("ZUBW.zub"); }
    // A file beside the copy, by its Unicode path.
    std::wstring UnicodeFile(std::wstring_view name) const { return program_folder_ + L"\\" + std::wstring(name); }
    bool WriteWatchList(std::string_view bytes) const { return WriteFileBytes(watch_list_path(), bytes); }

    // Starts the copy with this show command (STARTUPINFO.wShowWindow); false when it did not start.
    bool Start(WORD show_command = SW_SHOWNORMAL);
    DWORD process_id() const { return process_id_; }
    HANDLE process() const { return process_; }
    bool IsRunning() const;

    // Waits until the program has loaded and is running its message loop: its
    // application window is shown. False when that did not happen by the deadline.
    bool WaitUntilRunning(Duration deadline = kDeadline) const;
    // Waits until the form is shown.
    bool WaitUntilFormShown(Duration deadline = kDeadline) const;

    // The program's windows, once they exist; null when they do not (yet).
    HWND Application() const;
    HWND Form() const;
    HWND Panel() const;
    // A top-level window of the program of this class, waited for.
    HWND WaitForWindow(const char* class_name, Duration deadline = kDeadline) const;

    // The reading: the panel's text.
    std::optional<std::string> Reading() const;
    bool WaitForReading(std::string_view expected, Duration deadline = kDeadline) const;
    // The panel's background colour on the screen, left of the reading.
    std::optional<COLORREF> PanelBackground() const;

    // Ends the program: WM_CLOSE to `window` (the form when null) and a wait for the
    // process to end; TerminateProcess when it has not ended by the deadline. The exit
    // code, or nothing when the program had to be terminated (or was not running).
    std::optional<DWORD> Close(HWND window = nullptr, Duration deadline = kDeadline);

private:
    void Release();

    TempFolder folder_;
    std::string exe_path_;
    std::wstring program_folder_;  // the folder holding the copy, and the copy, in Unicode
    std::wstring unicode_exe_path_;
    HANDLE process_ = nullptr;
    DWORD process_id_ = 0;
};

// Every reading of a program in turn, as a user watching it would see them: each
// change is recorded once. The first entry is the reading when recording starts.
class ReadingLog {
public:
    explicit ReadingLog(const ProgramUnderTest& program);

    // Records until `expected` shows; false when it did not by the deadline.
    bool RecordUntil(std::string_view expected, Duration deadline = kDeadline);
    // Records until `done` answers true; false when it did not by the deadline.
    bool RecordUntil(const std::function<bool()>& done, Duration deadline = kDeadline);
    // Records for this long, whatever shows.
    void RecordFor(Duration duration);
    const std::vector<std::string>& readings() const { return readings_; }

private:
    void Sample();

    const ProgramUnderTest& program_;
    std::vector<std::string> readings_;
};

// The readings in a form fit for a failure message: "0." -> "0 " -> ...
std::string Describe(const std::vector<std::string>& readings);

}  // namespace zub::e2e
