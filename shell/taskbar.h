// What the program says to the taskbar and hears from it: Explorer's word that the taskbar is
// there again let in at any integrity level, and the picture of the program the taskbar shows
// for the application window's button. The calls are Vista's and 7's, looked up.
#pragma once

#include <windows.h>

#include "shell/handles.h"
#include "shell/system_dlls.h"

namespace zub {

// Windows 7's request for the iconic thumbnail, not in headers that stop at Windows 2000.
constexpr UINT kWmDwmSendIconicThumbnail = 0x0323;

// Lets `message` reach `window` from programs of a lower integrity level (Explorer's, when the
// program runs elevated): for that window on 7 on, for the whole process on Vista. Nothing
// before Vista, which has no such levels.
void LetInFromLowerIntegrity(HWND window, UINT message, FunctionLookup lookup);

// The taskbar's thumbnail of a window whose own picture is empty (the application window, of
// zero size): the picture of another window, drawn by that window's own painting (its
// WM_PRINTCLIENT), in its place. No peek: its picture may be no larger than the window's
// client, which is empty, and its request (WM_DWMSENDICONICLIVEPREVIEWBITMAP) is left to the
// default handling.
class TaskbarPreview {
public:
    explicit TaskbarPreview(FunctionLookup lookup) : lookup_(lookup) {}

    // Tells the desktop window manager that `window` supplies its thumbnail and has no peek
    // (Windows 7 on). Refused while composition is off (Vista and 7): told again when it is back.
    void Supply(HWND window);
    // The answer to the request; nothing where the picture or the call is missing.
    void SendThumbnail(HWND window, HWND picture, LPARAM largest);
    // The picture given is out of date: the window manager asks again when it shows it. Told
    // only where a picture was given since it was last told: DwmInvalidateIconicBitmaps "should
    // not be called frequently".
    void Invalidate(HWND window);

private:
    bool Load();

    FunctionLookup lookup_;
    // Loaded when first needed: dwmapi is no known DLL, and Windows before Vista have none.
    bool loaded_ = false;
    UniqueModule desktop_window_manager_;
    HRESULT(WINAPI* set_window_attribute_)(HWND, DWORD, const void*, DWORD) = nullptr;
    HRESULT(WINAPI* set_iconic_thumbnail_)(HWND, HBITMAP, DWORD) = nullptr;
    HRESULT(WINAPI* invalidate_iconic_bitmaps_)(HWND) = nullptr;
    // A picture given since the window manager was last told that its pictures are out of date.
    bool handed_out_ = false;
};

}  // namespace zub
