// ZUBWProbe: the Windows half of scripts/bench-windows.
//
//   ZUBWProbe first-paint <program.exe> [runs]
//       Starts the program (in its own folder) `runs` times, one after the other, and
//       prints for each the milliseconds from CreateProcess to the first reading on the
//       screen, then the median. The reading counts as painted when the screen pixels of
//       the program's panel (the child of its visible top-level window) are mostly the
//       button-face or the window colour with some window-text pixels in the right half:
//       what both programs draw for a reading, and never what is there before them.
//       Each started program is ended with TerminateProcess on its own handle.
//   ZUBWProbe hold-title <seconds>
//       Keeps a hidden top-level window titled with the second built-in title for that
//       long, so that the watched programs count and search both titles at every tick.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/texts.h"

namespace {

struct PanelSearch {
    DWORD process_id;
    HWND panel;
};

BOOL CALLBACK FindPanel(HWND top, LPARAM search_address) {
    auto* search = reinterpret_cast<PanelSearch*>(search_address);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(top, &owner);
    if (owner != search->process_id || !::IsWindowVisible(top)) return TRUE;
    const HWND child = ::GetWindow(top, GW_CHILD);
    if (!child || !::IsWindowVisible(child)) return TRUE;
    search->panel = child;
    return FALSE;
}

// 0x00RRGGBB, as a 32-bit DIB holds a pixel.
DWORD DibColor(COLORREF color) {
    return static_cast<DWORD>(GetRValue(color)) << 16 | static_cast<DWORD>(GetGValue(color)) << 8 | GetBValue(color);
}

bool ReadingOnScreen(HWND panel) {
    RECT rect{};
    if (!::GetWindowRect(panel, &rect)) return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width < 8 || height < 8) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();

    // Idle, the panel is the button face; counting, ZUBW.exe turns it to the window colour.
    const DWORD face = DibColor(::GetSysColor(COLOR_BTNFACE));
    const DWORD window = DibColor(::GetSysColor(COLOR_WINDOW));
    const DWORD ink = DibColor(::GetSysColor(COLOR_WINDOWTEXT));
    const auto* pixels = static_cast<const DWORD*>(bits);
    long face_pixels = 0, window_pixels = 0, ink_pixels = 0, inner = 0;
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const DWORD pixel = pixels[y * width + x] & 0xFFFFFF;
            ++inner;
            if (pixel == face) ++face_pixels;
            else if (pixel == window) ++window_pixels;
            else if (pixel == ink && x >= width / 2) ++ink_pixels;
        }
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return std::max(face_pixels, window_pixels) * 2 >= inner && ink_pixels >= 8;
}

// Milliseconds from CreateProcess to the reading on the screen; negative on failure.
double TimeFirstPaint(const std::string& program) {
    std::string folder = program.substr(0, program.find_last_of("\\/"));
    std::string command_line = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, started, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&started);
    if (!::CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), ::GetLastError());
        return -1;
    }
    double elapsed = -1;
    for (;;) {
        PanelSearch search{process.dwProcessId, nullptr};
        ::EnumWindows(FindPanel, reinterpret_cast<LPARAM>(&search));
        ::QueryPerformanceCounter(&now);
        const double ms = static_cast<double>(now.QuadPart - started.QuadPart) * 1000.0 /
                          static_cast<double>(frequency.QuadPart);
        if (search.panel && ReadingOnScreen(search.panel)) {
            elapsed = ms;
            break;
        }
        if (ms > 30'000 || ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "no reading of %s on the screen after %.0f ms\n", program.c_str(), ms);
            break;
        }
        ::Sleep(2);
    }
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 10'000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return elapsed;
}

int FirstPaint(const std::string& program, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double ms = TimeFirstPaint(program);
        if (ms < 0) return 1;
        std::printf("first_paint_ms %.1f\n", ms);
        std::fflush(stdout);
        times.push_back(ms);
        ::Sleep(200);  // the ended program's windows leave the screen
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    const double median = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("first_paint_median_ms %.1f\n", median);
    return 0;
}

int HoldTitle(int seconds) {
    const HWND window = ::CreateWindowExA(0, "STATIC", zub::texts::kBuiltInTitle2.data(), WS_POPUP, 0, 0, 10, 10,
                                          nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!window) return 1;
    const DWORD deadline = ::GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    while (static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    }
    ::DestroyWindow(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "first-paint" && argc >= 3) return FirstPaint(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
    if (command == "hold-title" && argc == 3) return HoldTitle(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: ZUBWProbe first-paint <program.exe> [runs] | hold-title <seconds>\n");
    return 2;
}
