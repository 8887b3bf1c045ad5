// The screen's scale. The form is designed at 96 pixels per inch and laid out at the DPI of
// the screen it is on: the system's on every Windows, each monitor's own where Windows 10
// 1703 on tells it per window (1607 has the calls, but the manifest's list makes the program
// aware of the system's DPI only). The calls that tell it are looked up, so the program still
// loads on Windows 2000, where it takes the system's DPI once, as programs of that time did.
#pragma once

#include <windows.h>

#include "shell/handles.h"
#include "shell/system_dlls.h"

namespace zub {

constexpr UINT kDesignDpi = 96;

// Windows 10's messages of a change of scale, not in headers that stop at Windows 2000.
constexpr UINT kWmDpiChanged = 0x02E0, kWmGetDpiScaledSize = 0x02E4;
// Vista's word that the desktop window manager, which draws the visible frame, was switched
// on or off; not in those headers either.
constexpr UINT kWmDwmCompositionChanged = 0x031E;

// A length in pixels at `from_dpi` as long at `to_dpi`, rounded as Windows rounds (MulDiv:
// halves away from zero).
int Rescaled(int pixels, UINT from_dpi, UINT to_dpi);

// A length of the design in pixels at `dpi`: 29 is 36 at 120, 44 at 144 and 58 at 192.
inline int ScaledToDpi(int design_pixels, UINT dpi) { return Rescaled(design_pixels, kDesignDpi, dpi); }

class ScreenScale {
public:
    explicit ScreenScale(FunctionLookup lookup = LookUpSystemFunction);

    // The DPI of the whole desktop, as the program's awareness sees it.
    static UINT SystemDpi();
    // The DPI the window is drawn at: its monitor's, where Windows tells it per window.
    UINT ForWindow(HWND window) const;
    // The outer size of a window with this client size, style and DPI.
    SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi) const;
    // The part of the window the user sees, in screen coordinates, where Windows tells it
    // (Vista on, through the desktop window manager): on 10 and 11 it leaves out the invisible
    // resize borders. False where Windows does not tell it.
    bool VisibleFrame(HWND window, RECT& visible);
    // Whether the monitor nearest the rectangle is the primary one, where the work area's
    // corner is. True where Windows cannot tell.
    bool OnThePrimaryMonitor(const RECT& rect) const;
    // The font of tooltips and status bars at `dpi`, where Windows 10 1607 on can tell it;
    // null elsewhere.
    UniqueFont StatusFont(UINT dpi) const;

private:
    FunctionLookup lookup_;
    UINT(WINAPI* get_dpi_for_window_)(HWND) = nullptr;
    BOOL(WINAPI* adjust_window_rect_ex_for_dpi_)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* system_parameters_info_for_dpi_)(UINT, UINT, void*, UINT, UINT) = nullptr;
    // Windows 2000's, looked up all the same: a test answers for a monitor Wine does not have.
    HMONITOR(WINAPI* monitor_from_rect_)(const RECT*, DWORD) = nullptr;
    BOOL(WINAPI* get_monitor_info_)(HMONITOR, MONITORINFO*) = nullptr;
    // Loaded on the first question about the visible frame.
    bool desktop_window_manager_loaded_ = false;
    UniqueModule desktop_window_manager_;
    HRESULT(WINAPI* get_window_attribute_)(HWND, DWORD, void*, DWORD) = nullptr;
};

}  // namespace zub
