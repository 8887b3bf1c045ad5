// The reading for a screen reader. The form keeps the keyboard focus, so its client is the
// object a screen reader speaks on focus; it and the panel's client answer WM_GETOBJECT with
// an object whose name is the reading in words (「12 秒、計測中」), static text's role, and
// 「経過時間」 as its description. The name changes as the reading does and raises nothing: a
// screen reader reads it when it asks. The end of a measurement is said once.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/system_dlls.h"

struct IAccPropServices;

namespace zub {

enum class ReadingState { kWaiting, kCounting, kEnded };

// The reading's caption ("12.", "12 ") in words: 「12 秒、計測中」.
std::wstring ReadingInWords(std::string_view caption, ReadingState state);
// What is said when a measurement ends: 「計測終了、12 秒」.
std::wstring EndInWords(std::string_view caption);

class ReadingObject;

class AccessibleReading {
public:
    // `words` gives the reading in words whenever a client asks. The calls of oleacc, ole32,
    // oleaut32 and uiautomationcore are found through `lookup` once a client first asks for an
    // object, or a measurement ends while Windows says a screen reader runs; until then
    // nothing of them is loaded. So are the user32 and kernel32 calls, as the tests see them.
    AccessibleReading(FunctionLookup lookup, std::function<std::wstring()> words);
    // COM is let go here, after the window is gone: from the form, once the message loop has
    // ended, as CoUninitialize must be.
    ~AccessibleReading();
    AccessibleReading(const AccessibleReading&) = delete;
    AccessibleReading& operator=(const AccessibleReading&) = delete;

    // The window whose client has the keyboard focus and hears the end: a polite live region.
    void set_announced_window(HWND window) { announced_ = window; }
    // WM_GETOBJECT sent to `window`: the reading's object for its client, or 0 for the
    // default handling (another object asked for, no oleacc, or the windows closing).
    LRESULT Answer(HWND window, WPARAM wparam, LPARAM lparam);
    // Says once that a measurement has ended, the best way this Windows and its screen reader
    // have: a UI Automation notification (10 1709 on), else the live region's change (8 on),
    // else the focused object's name change; the name already tells the end.
    void AnnounceEnd(std::wstring_view words);
    // The windows begin to close: each object answers that it is gone, and every WM_GETOBJECT
    // from now on gets the default handling.
    void Disconnect();

private:
    friend class ReadingObject;
    struct Calls;

    bool Load();
    ReadingObject* ObjectFor(HWND window);
    void MakeLiveRegion(HWND window);
    bool ScreenReaderRuns() const;
    bool NotificationsIgnored() const;
    void Notify(DWORD event, HWND window) const;
    bool RaiseNotification(ReadingObject* object, std::wstring_view words) const;

    template <typename Function>
    Function Find(const char* module, const char* name) const {
        return LookUp<Function>(lookup_, module, name);
    }

    FunctionLookup lookup_;
    std::function<std::wstring()> words_;
    std::unique_ptr<Calls> calls_;
    HWND announced_ = nullptr;
    bool loaded_ = false;
    bool closed_ = false;
    bool com_initialized_ = false;
    bool live_region_ = false;
    IAccPropServices* properties_ = nullptr;
    struct Served {
        HWND window;
        ReadingObject* object;
    };
    std::vector<Served> served_;  // one object for each window, each holding a reference
};

}  // namespace zub
