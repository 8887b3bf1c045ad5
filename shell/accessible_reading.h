// The reading for a screen reader. The form keeps the keyboard focus, so its client is the
// object a screen reader speaks on focus; it and the panel's client answer WM_GETOBJECT with
// an object that tells the reading in words: a stable name (「経過時間」), the reading as its
// value (「12 秒、計測中」), static text's role. The name never changes, so the panel's caption,
// set twice a second, makes nothing speak; the end of a measurement is said once.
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
    // `value` gives the reading in words whenever a client asks. The calls of oleacc, ole32,
    // oleaut32, uiautomationcore and NotifyWinEvent are found through `lookup`, once the
    // first client asks or the first measurement ends.
    AccessibleReading(FunctionLookup lookup, std::function<std::wstring()> value);
    ~AccessibleReading();
    AccessibleReading(const AccessibleReading&) = delete;
    AccessibleReading& operator=(const AccessibleReading&) = delete;

    // The window whose client has the keyboard focus and hears the end: a polite live region.
    void set_announced_window(HWND window) { announced_ = window; }
    // WM_GETOBJECT sent to `window`: the reading's object for its client, or 0 for the
    // default handling (another object asked for, or no oleacc).
    LRESULT Answer(HWND window, WPARAM wparam, LPARAM lparam);
    // Says once that a measurement has ended, the best way this Windows has: a UI Automation
    // notification (10 1709 on), else the live region's change (8 on), else the value's.
    void AnnounceEnd(std::wstring_view words);
    // The windows are going: each object answers that it is gone, and COM is let go.
    void Disconnect();

private:
    friend class ReadingObject;
    struct Calls;

    bool Load();
    ReadingObject* ObjectFor(HWND window);
    void MakeLiveRegion(HWND window);
    void Notify(DWORD event, HWND window) const;
    bool RaiseNotification(ReadingObject* object, std::wstring_view words) const;

    template <typename Function>
    Function Find(const char* module, const char* name) const {
        return LookUp<Function>(lookup_, module, name);
    }

    FunctionLookup lookup_;
    std::function<std::wstring()> value_;
    std::unique_ptr<Calls> calls_;
    HWND announced_ = nullptr;
    bool loaded_ = false;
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
