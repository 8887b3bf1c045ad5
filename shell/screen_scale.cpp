#include "shell/screen_scale.h"

namespace zub {
namespace {

// Not in headers that stop at Windows 2000.
constexpr DWORD kDwmExtendedFrameBounds = 9;  // DWMWA_EXTENDED_FRAME_BOUNDS

}  // namespace

int Rescaled(int pixels, UINT from_dpi, UINT to_dpi) {
    return ::MulDiv(pixels, static_cast<int>(to_dpi), static_cast<int>(from_dpi));
}

ScreenScale::ScreenScale(FunctionLookup lookup)
    : lookup_(lookup),
      get_dpi_for_window_(LookUp<decltype(get_dpi_for_window_)>(lookup, "user32.dll", "GetDpiForWindow")),
      adjust_window_rect_ex_for_dpi_(
          LookUp<decltype(adjust_window_rect_ex_for_dpi_)>(lookup, "user32.dll", "AdjustWindowRectExForDpi")),
      system_parameters_info_for_dpi_(LookUp<decltype(system_parameters_info_for_dpi_)>(
          lookup, "user32.dll", "SystemParametersInfoForDpi")),
      monitor_from_rect_(LookUp<decltype(monitor_from_rect_)>(lookup, "user32.dll", "MonitorFromRect")),
      get_monitor_info_(LookUp<decltype(get_monitor_info_)>(lookup, "user32.dll", "GetMonitorInfoW")) {}

UINT ScreenScale::SystemDpi() {
    const ScreenDC screen;
    const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT ScreenScale::ForWindow(HWND window) const {
    const UINT dpi = get_dpi_for_window_ ? get_dpi_for_window_(window) : 0;
    return dpi ? dpi : SystemDpi();
}

SIZE ScreenScale::WindowSizeForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi) const {
    RECT frame{0, 0, client.cx, client.cy};
    // The frame at the window's own DPI where Windows can tell it; else at the system's, the
    // only one there is.
    if (!adjust_window_rect_ex_for_dpi_ || !adjust_window_rect_ex_for_dpi_(&frame, style, FALSE, ex_style, dpi))
        ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

bool ScreenScale::VisibleFrame(HWND window, RECT& visible) {
    if (!desktop_window_manager_loaded_) {
        // dwmapi is no known DLL: by its full path, or a file of its name beside the program
        // would be taken. Windows before Vista have none, and the lookup then finds nothing.
        desktop_window_manager_ = LoadSystemLibrary("dwmapi.dll");
        get_window_attribute_ = LookUp<decltype(get_window_attribute_)>(lookup_, "dwmapi.dll", "DwmGetWindowAttribute");
        desktop_window_manager_loaded_ = true;
    }
    RECT outer{}, reported{};
    // Only S_OK carries the rectangle. One that is not inside the window's own is in other
    // units (a window of a system-aware program on a monitor of another scale): not used.
    if (!get_window_attribute_ || !::GetWindowRect(window, &outer) ||
        get_window_attribute_(window, kDwmExtendedFrameBounds, &reported, sizeof reported) != S_OK ||
        reported.left < outer.left || reported.top < outer.top || reported.right > outer.right ||
        reported.bottom > outer.bottom)
        return false;
    visible = reported;
    return true;
}

bool ScreenScale::OnThePrimaryMonitor(const RECT& rect) const {
    if (!monitor_from_rect_ || !get_monitor_info_) return true;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR nearest = monitor_from_rect_(&rect, MONITOR_DEFAULTTONEAREST);
    return !nearest || !get_monitor_info_(nearest, &monitor) || (monitor.dwFlags & MONITORINFOF_PRIMARY);
}

UniqueFont ScreenScale::StatusFont(UINT dpi) const {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;  // with the padded border, as Windows 10 expects
    if (!system_parameters_info_for_dpi_ ||
        !system_parameters_info_for_dpi_(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return UniqueFont();
    return UniqueFont(::CreateFontIndirectW(&metrics.lfStatusFont));
}

}  // namespace zub
