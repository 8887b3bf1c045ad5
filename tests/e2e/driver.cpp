#include "tests/e2e/driver.h"

#include <algorithm>
#include <atomic>
#include <future>

namespace zub::e2e {
namespace {

constexpr UINT kMessageTimeoutMs = 5000;

std::string ModuleFolder() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The last '\' that is a character of its own, not the trail byte of a double-byte one.
    std::size_t separator = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (::IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (path[i] == '\\') separator = i;
    }
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

LRESULT CALLBACK TitledWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

// --- Windows of other processes -----------------------------------------------------------

std::optional<std::string> WindowText(HWND window) {
    char text[1024] = {};
    DWORD_PTR length = 0;
    // A program busy drawing on a slow machine counts as hung for a moment: ask again while
    // its window is there.
    bool answered = false;
    if (window)
        WaitUntil([&] {
            answered = ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                             SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length) != 0;
            return answered || !::IsWindow(window);
        });
    if (!answered) return std::nullopt;
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

std::string ClassName(HWND window) {
    char name[256] = {};
    const int length = ::GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::vector<HWND> TopLevelWindows(DWORD process_id, const char* class_name) {
    struct Search {
        DWORD process_id;
        const char* class_name;
        std::vector<HWND> found;
    } search{process_id, class_name, {}};
    ::EnumWindows(
        [](HWND window, LPARAM lparam) CALLBACK -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lparam);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s.process_id && ClassName(window) == s.class_name) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT ClientRectOnScreen(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

ScreenGrab::ScreenGrab(const RECT& area) {
    width_ = area.right > area.left ? area.right - area.left : 0;
    height_ = area.bottom > area.top ? area.bottom - area.top : 0;
    if (width_ == 0 || height_ == 0) return;
    const ScreenDC screen;
    const UniqueDC memory(::CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueBitmap bitmap(::CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap && bits) {
        const SelectedObject selected(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, width_, height_, screen.get(), area.left, area.top, SRCCOPY);
        ::GdiFlush();
        const auto* bgrx = static_cast<const BYTE*>(bits);
        pixels_.resize(static_cast<std::size_t>(width_) * height_);
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            pixels_[i] = RGB(bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]);
    }
    if (pixels_.empty()) width_ = height_ = 0;
}

COLORREF ScreenGrab::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

RECT ScreenGrab::Bounds(const std::function<bool(COLORREF)>& ink) const {
    RECT bounds{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (ink(At(x, y))) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    if (bounds.right <= bounds.left) return RECT{};
    return bounds;
}

bool IsDark(COLORREF color) {
    return color != CLR_INVALID && GetRValue(color) < 0x60 && GetGValue(color) < 0x60 && GetBValue(color) < 0x60;
}

ScreenDpi::ScreenDpi(DWORD dpi) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    key_.reset(key);
    DWORD size = 0;
    existed_ = ::RegQueryValueExA(key, "LogPixels", nullptr, &previous_type_, nullptr, &size) == ERROR_SUCCESS;
    previous_.resize(size);
    if (existed_ && size > 0 &&
        ::RegQueryValueExA(key, "LogPixels", nullptr, &previous_type_, previous_.data(), &size) != ERROR_SUCCESS)
        return;  // a value that cannot be read back is left alone
    set_ = ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
           ERROR_SUCCESS;
}

ScreenDpi::~ScreenDpi() {
    if (!set_) return;
    if (existed_)
        ::RegSetValueExA(key_.get(), "LogPixels", 0, previous_type_, previous_.data(),
                         static_cast<DWORD>(previous_.size()));
    else
        ::RegDeleteValueA(key_.get(), "LogPixels");
}

void MeasureInScreenPixels() {
    if (!::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) ::SetProcessDPIAware();
}

TitledWindow::TitledWindow(std::wstring title) {
    std::promise<HWND> opened;
    std::future<HWND> window = opened.get_future();
    thread_ = std::thread([this, title = std::move(title), &opened]() mutable {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = TitledWindowProc;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"ZubwE2eTitledWindow";
        ::RegisterClassW(&window_class);  // fails harmlessly once it is registered
        const HWND created = ::CreateWindowExW(0, window_class.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                               0, 0, 200, 100, nullptr, nullptr, window_class.hInstance, nullptr);
        opened.set_value(created);
        if (!created) return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    });
    window_ = window.get();
    if (!window_) thread_.join();
}

void TitledWindow::Close() {
    if (!thread_.joinable()) return;
    ::PostMessageA(window_, WM_CLOSE, 0, 0);
    thread_.join();
    window_ = nullptr;
}

std::string UniqueTitle(std::string_view prefix) {
    static std::atomic<int> counter{0};
    return std::string(prefix) + " " + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
}

// --- Input, as a user gives it -----------------------------------------------------------

namespace {

// Under Wine the X server's focus events follow an activation, some time after it, and may
// give the front back to the window that had it; with them Wine sets the key state to the X
// keyboard's, letting go of a modifier sent meanwhile. Keys wait until the front has held.
constexpr Duration kActivationSettles{500};

// Keys whose scan codes carry the E0 prefix: without the extended flag, Insert would
// arrive as the number pad's 0.
bool IsExtendedKey(WORD key) {
    switch (key) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_APPS: case VK_LWIN: case VK_RWIN:
    case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE: case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

INPUT KeyEvent(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

bool Send(std::vector<INPUT> inputs) {
    return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool PointerAt(POINT point) {
    if (!::SetCursorPos(point.x, point.y)) return false;
    return WaitUntil([&] {
        POINT now{};
        return ::GetCursorPos(&now) && now.x == point.x && now.y == point.y;
    });
}

bool RightButton(POINT point, bool up) {
    if (!PointerAt(point)) return false;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN;
    return Send({input});
}

}  // namespace

bool BringToFront(HWND window, HWND activated, Duration deadline) {
    if (::GetForegroundWindow() == window) return true;
    if (!activated) activated = window;
    const auto in_front = [&] { return ::GetForegroundWindow() == window; };
    return WaitUntil(
        [&] {
            if (const HWND front = ::GetForegroundWindow(); front != window) {
                if (front != activated) ::SetForegroundWindow(activated);
                return false;
            }
            return HoldsFor(in_front, kActivationSettles);
        },
        deadline);
}

bool PressKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) inputs.push_back(KeyEvent(key, false));
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(KeyEvent(*key, true));
    return Send(std::move(inputs));
}

bool HoldKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) inputs.push_back(KeyEvent(key, false));
    return Send(std::move(inputs));
}

bool ReleaseKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) inputs.push_back(KeyEvent(key, true));
    return Send(std::move(inputs));
}

bool PressRight(POINT screen_point) { return RightButton(screen_point, false); }
bool ReleaseRight(POINT screen_point) { return RightButton(screen_point, true); }
bool ClickRight(POINT screen_point) { return PressRight(screen_point) && ReleaseRight(screen_point); }

std::vector<HWND> OpenMenus(DWORD process_id) {
    std::vector<HWND> menus = TopLevelWindows(process_id, "#32768");
    menus.erase(std::remove_if(menus.begin(), menus.end(), [](HWND menu) { return !::IsWindowVisible(menu); }),
                menus.end());
    return menus;
}

bool HoldsFor(const std::function<bool()>& condition, Duration duration) {
    bool held = true;
    WaitUntil(
        [&] {
            held = condition();
            return !held;
        },
        duration);
    return held;
}

// --- The program --------------------------------------------------------------------------

std::string ProgramPath() { return ModuleFolder() + "\\ZUBW.exe"; }

ProgramUnderTest::ProgramUnderTest(std::string_view folder_hint) : ProgramUnderTest(folder_hint, L"") {}

ProgramUnderTest::ProgramUnderTest(std::string_view folder_hint, std::wstring_view unicode_folder)
    : folder_(folder_hint), program_folder_(support::ToUnicode(folder_.path())) {
    if (!unicode_folder.empty()) {
        program_folder_ += L"\\" + std::wstring(unicode_folder);
        ::CreateDirectoryW(program_folder_.c_str(), nullptr);
    }
    unicode_exe_path_ = UnicodeFile(L"ZUBW.exe");
    exe_path_ = support::ToAnsi(unicode_exe_path_);
    ::CopyFileW(support::ToUnicode(ProgramPath()).c_str(), unicode_exe_path_.c_str(), TRUE);
}

ProgramUnderTest::~ProgramUnderTest() { Close(); }

bool ProgramUnderTest::Start(WORD show_command) {
    Close();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show_command;
    PROCESS_INFORMATION info{};
    std::wstring command_line = L"\"" + unicode_exe_path_ + L"\"";
    if (!::CreateProcessW(unicode_exe_path_.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          program_folder_.c_str(), &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    process_id_ = info.dwProcessId;
    return true;
}

bool ProgramUnderTest::IsRunning() const {
    return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ProgramUnderTest::WaitUntilRunning(Duration deadline) const {
    return WaitUntil(
        [&] {
            const HWND application = Application();
            return !IsRunning() || (application && ::IsWindowVisible(application));
        },
        deadline) &&
           IsRunning();
}

bool ProgramUnderTest::WaitUntilFormShown(Duration deadline) const {
    return WaitUntil(
        [&] {
            const HWND form = Form();
            return !IsRunning() || (form && ::IsWindowVisible(form));
        },
        deadline) &&
           IsRunning();
}

HWND ProgramUnderTest::Application() const {
    const auto windows = TopLevelWindows(process_id_, "ZUBWApplication");
    return windows.empty() ? nullptr : windows.front();
}

HWND ProgramUnderTest::Form() const {
    const auto windows = TopLevelWindows(process_id_, "TZUBWMain");
    return windows.empty() ? nullptr : windows.front();
}

HWND ProgramUnderTest::Panel() const {
    const HWND form = Form();
    return form ? ::FindWindowExA(form, nullptr, "ZUBWPanel", nullptr) : nullptr;
}

HWND ProgramUnderTest::WaitForWindow(const char* class_name, Duration deadline) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const auto windows = TopLevelWindows(process_id_, class_name);
            found = windows.empty() ? nullptr : windows.front();
            return found || !IsRunning();
        },
        deadline);
    return found;
}

std::optional<std::string> ProgramUnderTest::Reading() const {
    const HWND panel = Panel();
    return panel ? WindowText(panel) : std::nullopt;
}

bool ProgramUnderTest::WaitForReading(std::string_view expected, Duration deadline) const {
    return WaitUntil([&] { return Reading() == expected; }, deadline);
}

std::optional<COLORREF> ProgramUnderTest::PanelBackground() const {
    const HWND panel = Panel();
    if (!panel || !::IsWindowVisible(panel)) return std::nullopt;
    const RECT area = ClientRectOnScreen(panel);
    // Inside the one-pixel bevel, at mid height: the reading is drawn flush right.
    const ScreenGrab grab({area.left + 3, area.top + (area.bottom - area.top) / 2, area.left + 4,
                           area.top + (area.bottom - area.top) / 2 + 1});
    if (grab.width() == 0) return std::nullopt;
    return grab.At(0, 0);
}

std::optional<DWORD> ProgramUnderTest::Close(HWND window, Duration deadline) {
    if (!process_) return std::nullopt;
    std::optional<DWORD> exit_code;
    if (IsRunning()) {
        if (!window) window = Form();
        if (window) ::PostMessageA(window, WM_CLOSE, 0, 0);
        if (!window || ::WaitForSingleObject(process_, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_, 0xDEAD);
            ::WaitForSingleObject(process_, 10'000);
            Release();
            return std::nullopt;
        }
    }
    DWORD code = 0;
    if (::GetExitCodeProcess(process_, &code)) exit_code = code;
    Release();
    return exit_code;
}

void ProgramUnderTest::Release() {
    ::CloseHandle(process_);
    process_ = nullptr;
    process_id_ = 0;
}

ReadingLog::ReadingLog(const ProgramUnderTest& program) : program_(program) { Sample(); }

void ReadingLog::Sample() {
    const auto reading = program_.Reading();
    if (reading && (readings_.empty() || readings_.back() != *reading)) readings_.push_back(*reading);
}

bool ReadingLog::RecordUntil(std::string_view expected, Duration deadline) {
    return WaitUntil(
        [&] {
            Sample();
            return !readings_.empty() && readings_.back() == expected;
        },
        deadline);
}

bool ReadingLog::RecordUntil(const std::function<bool()>& done, Duration deadline) {
    return WaitUntil(
        [&] {
            Sample();
            return done();
        },
        deadline);
}

void ReadingLog::RecordFor(Duration duration) {
    WaitUntil(
        [&] {
            Sample();
            return false;
        },
        duration);
}

std::string Describe(const std::vector<std::string>& readings) {
    std::string text;
    for (const auto& reading : readings) text += (text.empty() ? "\"" : " -> \"") + reading + "\"";
    return text.empty() ? "(none)" : text;
}

}  // namespace zub::e2e
