// ZUBWFloor: the least a Win32 program can do to show the reading, for comparing ZUBW.exe
// against. Every poll period (100 ms) it makes the calls one tick of the watch needs and nothing more:
// one FindWindowA per built-in title, GetLocalTime, and one caption update of its panel
// (a STATIC of 136x29 in a tool window at 0,0, in the reading's font) when the text changes.
// While a title is found it shows the whole seconds since start-up and the half-second
// marker; otherwise it keeps the last reading. No watch list, menu, hint or sound.
#include <windows.h>

#include <cstring>

#include "core/stopwatch.h"
#include "core/texts.h"

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr int kClientWidth = 136, kClientHeight = 29;
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
constexpr long kMillisecondsPerDay = 86'400'000;

const char* const kTitles[] = {zub::texts::kBuiltInTitle1.data(), zub::texts::kBuiltInTitle2.data()};

HWND panel = nullptr;
long start_ms = 0;
char shown[24] = "0.";

long MillisecondsOfDay() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return ((now.wHour * 60L + now.wMinute) * 60L + now.wSecond) * 1000L + now.wMilliseconds;
}

void Tick() {
    bool found = false;
    for (const char* title : kTitles) found = (::FindWindowA(nullptr, title) != nullptr) || found;
    const long now = MillisecondsOfDay();
    if (!found) {
        start_ms = now;
        return;
    }
    long elapsed = now - start_ms;
    if (elapsed < 0) elapsed += kMillisecondsPerDay;

    // Whole seconds, then ' ' or '.' for the half second.
    char digits[16];
    int count = 0;
    long seconds = elapsed / 1000;
    do {
        digits[count++] = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds);
    char text[24];
    int length = 0;
    while (count) text[length++] = digits[--count];
    text[length++] = elapsed % 1000 >= 500 ? '.' : ' ';
    text[length] = '\0';

    if (std::strcmp(text, shown) == 0) return;
    std::memcpy(shown, text, static_cast<std::size_t>(length) + 1);
    ::SetWindowTextA(panel, shown);
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER: Tick(); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    }
    return ::DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = FloorProc;
    window_class.hInstance = instance;
    window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = "ZUBWFloor";
    ::RegisterClassA(&window_class);

    RECT frame{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const HWND form = ::CreateWindowExA(kExStyle, "ZUBWFloor", "ZUB Watch floor", kStyle, 0, 0,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                        instance, nullptr);
    panel = ::CreateWindowExA(0, "STATIC", shown, WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE,
                              0, 0, kClientWidth, kClientHeight, form, nullptr, instance, nullptr);
    LOGFONTA font{};
    font.lfHeight = -kClientHeight;
    font.lfCharSet = SHIFTJIS_CHARSET;
    zub::texts::kReadingFontName.copy(font.lfFaceName, sizeof font.lfFaceName - 1);
    const HFONT reading_font = ::CreateFontIndirectA(&font);
    ::SendMessageA(panel, WM_SETFONT, reinterpret_cast<WPARAM>(reading_font), FALSE);

    start_ms = MillisecondsOfDay();
    ::SetTimer(form, kTimer, zub::kPollPeriodMs, nullptr);
    ::ShowWindow(form, show_command);

    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    ::DeleteObject(reading_font);
    return 0;
}
