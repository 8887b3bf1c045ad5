#include "shell/taskbar.h"

#include <algorithm>

namespace zub {
namespace {

// Not in headers that stop at Windows 2000.
constexpr DWORD kMsgFltAllow = 1, kMsgFltAdd = 1;  // MSGFLT_ALLOW, MSGFLT_ADD
constexpr DWORD kDwmForceIconicRepresentation = 7, kDwmHasIconicBitmap = 10, kDwmDisallowPeek = 11;

// A 32-bit top-down DIB section, as the desktop window manager takes its pictures, and its
// pixels; null where it cannot be made.
struct Picture {
    UniqueBitmap bitmap;
    DWORD* pixels = nullptr;
    SIZE size{};
};

Picture MakePicture(SIZE size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    Picture picture;
    picture.bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (!picture.bitmap) return {};
    picture.pixels = static_cast<DWORD*>(pixels);
    picture.size = size;
    return picture;
}

// The largest size of `picture`'s shape inside `largest`.
SIZE Fitted(SIZE picture, SIZE largest) {
    if (static_cast<LONGLONG>(largest.cx) * picture.cy <= static_cast<LONGLONG>(largest.cy) * picture.cx)
        return {largest.cx, std::max(1, ::MulDiv(picture.cy, largest.cx, picture.cx))};
    return {std::max(1, ::MulDiv(picture.cx, largest.cy, picture.cy)), largest.cy};
}

// The window's client as its own painting draws it, at `size`; empty where it has no client.
Picture Drawn(HWND window, SIZE size) {
    RECT client{};
    if (!::IsWindow(window) || !::GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0 ||
        size.cx <= 0 || size.cy <= 0)
        return {};
    Picture drawn = MakePicture({client.right, client.bottom});
    const UniqueDC dc(::CreateCompatibleDC(nullptr));
    if (!drawn.bitmap || !dc) return {};
    {
        const SelectedObject bitmap(dc.get(), drawn.bitmap.get());
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    }
    if (size.cx != client.right || size.cy != client.bottom) {
        Picture scaled = MakePicture(size);
        const UniqueDC scaled_dc(::CreateCompatibleDC(nullptr));
        if (!scaled.bitmap || !scaled_dc) return {};
        {
            const SelectedObject from(dc.get(), drawn.bitmap.get()), to(scaled_dc.get(), scaled.bitmap.get());
            ::SetStretchBltMode(scaled_dc.get(), HALFTONE);
            ::SetBrushOrgEx(scaled_dc.get(), 0, 0, nullptr);
            ::StretchBlt(scaled_dc.get(), 0, 0, size.cx, size.cy, dc.get(), 0, 0, client.right, client.bottom,
                         SRCCOPY);
        }
        drawn = std::move(scaled);  // each bitmap deselected first, so that it can be freed
    }
    ::GdiFlush();
    // GDI leaves the alpha byte at 0, which the window manager would show as transparent.
    std::for_each(drawn.pixels, drawn.pixels + drawn.size.cx * drawn.size.cy,
                  [](DWORD& pixel) { pixel |= 0xFF000000u; });
    return drawn;
}

}  // namespace

void LetInFromLowerIntegrity(HWND window, UINT message, FunctionLookup lookup) {
    if (const auto for_window = LookUp<BOOL(WINAPI*)(HWND, UINT, DWORD, void*)>(lookup, "user32.dll",
                                                                               "ChangeWindowMessageFilterEx")) {
        for_window(window, message, kMsgFltAllow, nullptr);
    } else if (const auto for_process =
                   LookUp<BOOL(WINAPI*)(UINT, DWORD)>(lookup, "user32.dll", "ChangeWindowMessageFilter")) {
        for_process(message, kMsgFltAdd);
    }
}

bool TaskbarPreview::Load() {
    if (!loaded_) {
        // By its full path: dwmapi is no known DLL. Before Vista there is none to load.
        desktop_window_manager_ = LoadSystemLibrary("dwmapi.dll");
        set_window_attribute_ = LookUp<decltype(set_window_attribute_)>(lookup_, "dwmapi.dll", "DwmSetWindowAttribute");
        set_iconic_thumbnail_ = LookUp<decltype(set_iconic_thumbnail_)>(lookup_, "dwmapi.dll", "DwmSetIconicThumbnail");
        invalidate_iconic_bitmaps_ =
            LookUp<decltype(invalidate_iconic_bitmaps_)>(lookup_, "dwmapi.dll", "DwmInvalidateIconicBitmaps");
        loaded_ = true;
    }
    return set_window_attribute_ && set_iconic_thumbnail_;
}

void TaskbarPreview::Supply(HWND window) {
    // Both or neither: asked for pictures it cannot give, the window manager would show none.
    if (!Load()) return;
    const BOOL yes = TRUE;
    set_window_attribute_(window, kDwmForceIconicRepresentation, &yes, sizeof yes);
    set_window_attribute_(window, kDwmHasIconicBitmap, &yes, sizeof yes);
    // No peek: its picture may be no larger than the window's client (DwmSetIconicLivePreviewBitmap),
    // which is empty, and minimised the window stands at -32000. Windows would show its own
    // stand-in, or nothing.
    set_window_attribute_(window, kDwmDisallowPeek, &yes, sizeof yes);
}

void TaskbarPreview::SendThumbnail(HWND window, HWND picture, LPARAM largest) {
    RECT client{};
    if (!Load() || !::GetClientRect(picture, &client) || client.right <= 0 || client.bottom <= 0) return;
    // The largest width in the high word, the height in the low one.
    const SIZE size = Fitted({client.right, client.bottom}, {HIWORD(largest), LOWORD(largest)});
    const Picture drawn = Drawn(picture, size);
    if (drawn.bitmap && SUCCEEDED(set_iconic_thumbnail_(window, drawn.bitmap.get(), 0))) handed_out_ = true;
}

void TaskbarPreview::Invalidate(HWND window) {
    // Nothing given, nothing out of date: the window manager asks when it first needs a picture.
    if (!handed_out_) return;
    handed_out_ = false;
    if (invalidate_iconic_bitmaps_) invalidate_iconic_bitmaps_(window);
}

}  // namespace zub
