// The form where Windows 10 and 11 report what Wine does not: a scale that differs between
// monitors or changes, a frame other than the one AdjustWindowRectEx tells, a minimum tracking
// size wider than the form, invisible resize borders that grow with the scale and may be told
// late, and the tooltip font of another scale. The form's lookup hands out fakes that report
// it; every other call is the real one.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "form_fixture.h"
#include "shell/handles.h"
#include "shell/screen_scale.h"
#include "tests/support/work_area.h"

namespace zub::test {
namespace {

// What the Windows under test reports. Zero or false: what Wine reports.
struct Reports {
    // GetDpiForWindow: the DPI of the monitor at the screen's corner, and of the one beside it
    // that holds the form's designed position (814, 613).
    UINT dpi_at_corner = 0, dpi_beside = 0;
    // AdjustWindowRectExForDpi tells a frame this much smaller than the one drawn.
    SIZE frame_shortfall{};
    // DwmGetWindowAttribute(DWMWA_EXTENDED_FRAME_BOUNDS): the window's rectangle less these
    // borders (at 96 DPI: they grow with the DPI reported above), and the result.
    bool has_visible_frame = false;
    RECT invisible_borders{};
    HRESULT visible_frame_result = S_OK;
    bool borders_once_shown = false;  // before the window is first shown, its plain rectangle
    // Not even then, but only once the first show has returned (show_returned, set by the
    // test): until then the plain rectangle with this result.
    bool borders_after_the_show = false;
    HRESULT result_before_the_borders = S_OK;
    bool show_returned = false;
    // SystemParametersInfoForDpi: a status font of this height at 96 DPI, scaled.
    int status_font_height = 0;
    // MonitorFromRect and GetMonitorInfoW: a second monitor right of the primary one, Wine's.
    bool second_monitor = false;
};
Reports reports;

constexpr LONG kBesideTheCorner = 400;  // a window left of this is on the corner's monitor

UINT WINAPI FakeGetDpiForWindow(HWND window) {
    RECT outer{};
    ::GetWindowRect(window, &outer);
    return outer.left < kBesideTheCorner ? reports.dpi_at_corner : reports.dpi_beside;
}

BOOL WINAPI FakeAdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD ex_style, UINT) {
    if (!::AdjustWindowRectEx(rect, style, menu, ex_style)) return FALSE;
    rect->right -= reports.frame_shortfall.cx;
    rect->bottom -= reports.frame_shortfall.cy;
    return TRUE;
}

HRESULT WINAPI FakeDwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size) {
    if (attribute != 9 || size != sizeof(RECT)) return E_INVALIDARG;  // DWMWA_EXTENDED_FRAME_BOUNDS
    RECT visible{};
    ::GetWindowRect(window, &visible);
    if (reports.borders_once_shown && !::IsWindowVisible(window)) {
        std::memcpy(value, &visible, sizeof visible);
        return S_OK;
    }
    if (reports.borders_after_the_show && !reports.show_returned) {
        std::memcpy(value, &visible, sizeof visible);
        return reports.result_before_the_borders;
    }
    const UINT dpi = reports.dpi_at_corner ? FakeGetDpiForWindow(window) : kDesignDpi;
    visible.left += ScaledToDpi(reports.invisible_borders.left, dpi);
    visible.top += ScaledToDpi(reports.invisible_borders.top, dpi);
    visible.right -= ScaledToDpi(reports.invisible_borders.right, dpi);
    visible.bottom -= ScaledToDpi(reports.invisible_borders.bottom, dpi);
    std::memcpy(value, &visible, sizeof visible);
    return reports.visible_frame_result;
}

BOOL WINAPI FakeSystemParametersInfoForDpi(UINT action, UINT size, void* value, UINT, UINT dpi) {
    auto* metrics = static_cast<NONCLIENTMETRICSW*>(value);
    if (action != SPI_GETNONCLIENTMETRICS || size != sizeof *metrics || metrics->cbSize != sizeof *metrics)
        return FALSE;
    *metrics = NONCLIENTMETRICSW{};
    metrics->cbSize = sizeof *metrics;
    metrics->lfStatusFont.lfHeight = -ScaledToDpi(reports.status_font_height, dpi);
    lstrcpyW(metrics->lfStatusFont.lfFaceName, L"Tahoma");
    return TRUE;
}

// The second monitor: whatever lies right of the primary screen, nearest to it.
const HMONITOR kSecondMonitor = reinterpret_cast<HMONITOR>(static_cast<INT_PTR>(0x5EC0));

HMONITOR WINAPI FakeMonitorFromRect(const RECT* rect, DWORD flags) {
    if (rect->left >= ::GetSystemMetrics(SM_CXSCREEN)) return kSecondMonitor;
    return ::MonitorFromRect(rect, flags);
}

BOOL WINAPI FakeGetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    if (monitor != kSecondMonitor) return ::GetMonitorInfoW(monitor, info);
    const LONG left = ::GetSystemMetrics(SM_CXSCREEN);
    info->rcMonitor = info->rcWork = {left, 0, left + 1024, 768};
    info->dwFlags = 0;
    return TRUE;
}

FARPROC LookUpReported(const char* module, const char* name) {
    const auto is = [&](const char* m, const char* n) { return !lstrcmpiA(module, m) && !std::strcmp(name, n); };
    if (reports.dpi_at_corner && is("user32.dll", "GetDpiForWindow")) return AsFarProc(FakeGetDpiForWindow);
    if ((reports.frame_shortfall.cx || reports.frame_shortfall.cy) && is("user32.dll", "AdjustWindowRectExForDpi"))
        return AsFarProc(FakeAdjustWindowRectExForDpi);
    if (reports.has_visible_frame && is("dwmapi.dll", "DwmGetWindowAttribute"))
        return AsFarProc(FakeDwmGetWindowAttribute);
    if (reports.second_monitor && is("user32.dll", "MonitorFromRect")) return AsFarProc(FakeMonitorFromRect);
    if (reports.second_monitor && is("user32.dll", "GetMonitorInfoW")) return AsFarProc(FakeGetMonitorInfoW);
    if (is("user32.dll", "SystemParametersInfoForDpi"))
        return reports.status_font_height ? AsFarProc(FakeSystemParametersInfoForDpi) : nullptr;
    return LookUpSystemFunction(module, name);
}

class ReportedFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        reports = {};
        lookup = LookUpReported;
    }
    RECT Outer() const {
        RECT rect{};
        ::GetWindowRect(form->handle(), &rect);
        return rect;
    }
    RECT Client(HWND window) const {
        RECT rect{};
        ::GetClientRect(window, &rect);
        return rect;
    }
    // The client and the panel are the design's at `dpi`.
    void ExpectDesignedClientAt(UINT dpi) const {
        const RECT client = Client(form->handle()), panel = Client(form->Panel1().handle());
        EXPECT_EQ(client.right, ScaledToDpi(136, dpi));
        EXPECT_EQ(client.bottom, ScaledToDpi(29, dpi));
        EXPECT_TRUE(::EqualRect(&panel, &client)) << "panel " << panel.right << " x " << panel.bottom;
    }
};

TEST_F(ReportedFormTest, IsLaidOutForTheMonitorAtTheCornerNotAtTheDesignedPosition) {
    reports.dpi_at_corner = 120;
    reports.dpi_beside = 144;
    CreateForm();
    EXPECT_EQ(form->dpi(), 120u);
    ExpectDesignedClientAt(120);
    EXPECT_EQ(Outer().left, 0);
    EXPECT_EQ(Outer().top, 0);
}

// The frame's metrics changed for this session only, and put back.
class SessionMetrics {
public:
    explicit SessionMetrics(void (*change)(NONCLIENTMETRICSW&)) {
        saved_.cbSize = sizeof saved_;
        if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0)) return;
        NONCLIENTMETRICSW changed = saved_;
        change(changed);
        set_ = ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof changed, &changed, 0) != FALSE;
    }
    ~SessionMetrics() {
        if (set_) ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
    }
    SessionMetrics(const SessionMetrics&) = delete;
    SessionMetrics& operator=(const SessionMetrics&) = delete;
    bool set() const { return set_; }

private:
    NONCLIENTMETRICSW saved_{};
    bool set_ = false;
};

// Caption buttons this wide make Windows' smallest width for a sizeable window (SM_CXMINTRACK)
// wider than the form, as a theme's or an accessibility setting's larger buttons do.
void WidenTheCaptionButtons(NONCLIENTMETRICSW& metrics) { metrics.iCaptionWidth = 150; }

TEST_F(ReportedFormTest, HasTheDesignedClientWhateverFrameWindowsDraws) {
    const struct {
        const char* windows;
        SIZE frame_shortfall;
        bool wide_minimum;
    } cases[] = {
        {"a frame 3 px wider and 2 px higher than AdjustWindowRectExForDpi tells", {3, 2}, false},
        {"a frame 2 px narrower and 4 px lower", {-2, -4}, false},
        {"a minimum tracking size wider than the form", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        reports.frame_shortfall = c.frame_shortfall;
        std::optional<SessionMetrics> wide_buttons;
        if (c.wide_minimum) {
            wide_buttons.emplace(WidenTheCaptionButtons);
            ASSERT_GT(::GetSystemMetrics(SM_CXMINTRACK), 2 * ScaledToDpi(136, ScreenScale::SystemDpi()))
                << "the caption buttons did not widen the minimum tracking size";
        }
        CreateForm();
        ExpectDesignedClientAt(form->dpi());
        CloseForm();
    }
}

TEST_F(ReportedFormTest, StandsFlushWithTheCornerAsTheUserSeesIt) {
    const struct {
        const char* windows;
        HRESULT result;
        RECT invisible_borders;
        bool borders_once_shown;
        POINT expected;
    } cases[] = {
        {"10 and 11: invisible borders left, right and below", S_OK, {7, 0, 7, 7}, false, {-7, 0}},
        {"the borders told only once the window shows", S_OK, {7, 0, 7, 7}, true, {-7, 0}},
        {"no desktop window manager, or Wine: the call fails", E_FAIL, {7, 0, 7, 7}, false, {0, 0}},
        {"a success other than S_OK", S_FALSE, {7, 0, 7, 7}, false, {0, 0}},
        {"a rectangle wider than the window, in other units", S_OK, {-3, 0, 0, 0}, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        reports.has_visible_frame = true;
        reports.visible_frame_result = c.result;
        reports.invisible_borders = c.invisible_borders;
        reports.borders_once_shown = c.borders_once_shown;
        CreateForm();
        EXPECT_EQ(Outer().left, c.expected.x);
        EXPECT_EQ(Outer().top, c.expected.y);
        ExpectDesignedClientAt(form->dpi());
        CloseForm();
    }
}

// The visible corner is at the work area's: a taskbar docked at the top or at the left of the
// screen covers the screen's corner. The work area is set for the session, and put back.
TEST_F(ReportedFormTest, StandsFlushWithTheCornerOfTheWorkArea) {
    for (const SIZE bar : {SIZE{0, 40}, SIZE{62, 0}}) {
        SCOPED_TRACE(testing::Message() << "a bar " << bar.cx << " px wide at the left, " << bar.cy
                                        << " px high at the top");
        const support::WorkArea desk(support::WorkAreaBelowAndRightOf(bar));
        ASSERT_TRUE(desk.set());
        reports.has_visible_frame = true;
        reports.invisible_borders = {7, 0, 7, 7};
        CreateForm();
        EXPECT_EQ(Outer().left, bar.cx - 7);
        EXPECT_EQ(Outer().top, bar.cy);
        CloseForm();
    }
}

// The window manager may tell the visible frame only after the first show has returned.
TEST_F(ReportedFormTest, StandsFlushWithTheCornerWhenTheFrameIsToldAfterTheFirstShow) {
    const struct {
        const char* windows;
        HRESULT result_before;
    } cases[] = {
        {"the plain rectangle until then", S_OK},
        {"no answer until then", E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        reports.has_visible_frame = true;
        reports.invisible_borders = {7, 0, 7, 7};
        reports.borders_after_the_show = true;
        reports.result_before_the_borders = c.result_before;
        reports.show_returned = false;
        after_show = [] { reports.show_returned = true; };
        CreateForm();
        EXPECT_EQ(Outer().left, -7);
        EXPECT_EQ(Outer().top, 0);
        ExpectDesignedClientAt(form->dpi());
        CloseForm();
    }
}

// The scale changes as Windows 10 1703 on tells it, the form staying on its monitor: the size
// the form asks for, then the rectangle Windows suggests, which keeps the form's top-left
// corner. The frame Windows draws is a few pixels off the one it tells, and the invisible
// borders grow with the scale.
TEST_F(ReportedFormTest, AfterAChangeOfScaleHasTheDesignedClientAndStandsFlushWhereItWasPut) {
    constexpr UINT kNewDpi = 144;
    const struct {
        const char* form;
        bool moved;
        POINT expected;
    } cases[] = {
        {"where the program put it: flush with the corner at the new scale", false,
         {-ScaledToDpi(7, kNewDpi), 0}},
        {"moved by the user: where Windows suggests", true, {200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        reports.dpi_at_corner = reports.dpi_beside = kDesignDpi;
        reports.frame_shortfall = {3, 2};
        reports.has_visible_frame = true;
        reports.invisible_borders = {7, 0, 7, 7};
        CreateForm();
        ASSERT_EQ(Outer().left, -7);
        ExpectDesignedClientAt(kDesignDpi);
        if (c.moved)
            ::SetWindowPos(form->handle(), nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

        reports.dpi_at_corner = reports.dpi_beside = kNewDpi;
        const RECT before = Outer();
        SIZE size{before.right - before.left, before.bottom - before.top};
        ASSERT_TRUE(::SendMessageW(form->handle(), kWmGetDpiScaledSize, kNewDpi, reinterpret_cast<LPARAM>(&size)));
        RECT suggested{before.left, before.top, before.left + size.cx, before.top + size.cy};
        ::SendMessageW(form->handle(), kWmDpiChanged, MAKEWPARAM(kNewDpi, kNewDpi),
                       reinterpret_cast<LPARAM>(&suggested));

        EXPECT_EQ(form->dpi(), kNewDpi);
        ExpectDesignedClientAt(kNewDpi);
        EXPECT_EQ(Outer().left, c.expected.x);
        EXPECT_EQ(Outer().top, c.expected.y);
        CloseForm();
    }
}

// Windows promises only "a suggested size and position" with a change of scale: a form that
// stood where the program put it stands flush with the corner whatever place on the primary
// monitor Windows suggests, and goes on following the work area. One Windows suggests on
// another monitor is being moved there, and stays.
TEST_F(ReportedFormTest, AfterAChangeOfScaleWhereverWindowsSuggestsStandsFlushAtTheCornerAndFollowsIt) {
    constexpr UINT kNewDpi = 144;
    constexpr SIZE kTopBar{0, 40};
    const LONG screen = ::GetSystemMetrics(SM_CXSCREEN);
    const struct {
        const char* suggested;
        POINT top_left;  // from the form's top-left, or on the screen where `absolute`
        bool absolute;
        bool kept;
    } cases[] = {
        {"where the form stands", {0, 0}, false, false},
        {"5 px right of and below it", {5, 5}, false, false},
        {"at the designed position", {814, 613}, true, false},
        {"on a second monitor", {screen + 100, 100}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        reports.dpi_at_corner = reports.dpi_beside = kDesignDpi;
        reports.has_visible_frame = true;
        reports.invisible_borders = {7, 0, 7, 7};
        reports.second_monitor = true;
        CreateForm();
        ASSERT_EQ(Outer().left, -7);

        reports.dpi_at_corner = reports.dpi_beside = kNewDpi;
        const RECT before = Outer();
        SIZE size{before.right - before.left, before.bottom - before.top};
        ASSERT_TRUE(::SendMessageW(form->handle(), kWmGetDpiScaledSize, kNewDpi, reinterpret_cast<LPARAM>(&size)));
        const POINT at = c.absolute ? c.top_left : POINT{before.left + c.top_left.x, before.top + c.top_left.y};
        RECT suggested{at.x, at.y, at.x + size.cx, at.y + size.cy};
        ::SendMessageW(form->handle(), kWmDpiChanged, MAKEWPARAM(kNewDpi, kNewDpi),
                       reinterpret_cast<LPARAM>(&suggested));
        ExpectDesignedClientAt(kNewDpi);
        const POINT flush{-ScaledToDpi(7, kNewDpi), 0};
        EXPECT_EQ(Outer().left, c.kept ? at.x : flush.x);
        EXPECT_EQ(Outer().top, c.kept ? at.y : flush.y);

        {
            const support::WorkArea desk(support::WorkAreaBelowAndRightOf(kTopBar));
            ASSERT_TRUE(desk.set());
            PumpFor(std::chrono::milliseconds(50));
            EXPECT_EQ(Outer().left, c.kept ? at.x : flush.x) << "after the work area moved";
            EXPECT_EQ(Outer().top, c.kept ? at.y : kTopBar.cy) << "after the work area moved";
        }
        CloseForm();
    }
}

// The visible frame's offset changes without a move: a theme, the desktop window manager
// switched on or off (Vista and 7), another border width or caption height. The form stands
// flush again, at the size the user gave it.
TEST_F(ReportedFormTest, StandsFlushAgainWhenTheFrameIsDrawnAnew) {
    const RECT kBorders{7, 0, 7, 7}, kWiderBorders{9, 0, 9, 9};
    const struct {
        const char* change;
        UINT message;
        WPARAM wparam;
        HRESULT result_before, result_after;
        RECT borders_after;
        bool moved_by_the_user;
        POINT expected;  // where not moved by the user
    } cases[] = {
        {"a theme with wider borders", WM_THEMECHANGED, 0, S_OK, S_OK, kWiderBorders, false, {-9, 0}},
        {"wider borders set", WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, S_OK, S_OK, kWiderBorders, false, {-9, 0}},
        {"the window manager switched off", kWmDwmCompositionChanged, 0, S_OK, E_FAIL, kBorders, false, {0, 0}},
        {"the window manager switched on", kWmDwmCompositionChanged, 0, E_FAIL, S_OK, kBorders, false, {-7, 0}},
        {"a theme with wider borders, the form moved by the user", WM_THEMECHANGED, 0, S_OK, S_OK, kWiderBorders,
         true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        reports.has_visible_frame = true;
        reports.invisible_borders = kBorders;
        reports.visible_frame_result = c.result_before;
        CreateForm();
        const HWND window = form->handle();
        // The user's size, given by the right and bottom edges: the corner stays where put.
        RECT outer = Outer();
        ::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + 40, outer.bottom - outer.top + 20,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.moved_by_the_user)
            ::SetWindowPos(window, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT before = Outer(), client_before = Client(window);

        reports.invisible_borders = c.borders_after;
        reports.visible_frame_result = c.result_after;
        ::SendMessageW(window, c.message, c.wparam, 0);
        PumpFor(std::chrono::milliseconds(50));

        const RECT after = Outer(), client_after = Client(window);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_TRUE(::EqualRect(&client_after, &client_before));
        EXPECT_EQ(after.left, c.moved_by_the_user ? before.left : c.expected.x);
        EXPECT_EQ(after.top, c.moved_by_the_user ? before.top : c.expected.y);
        CloseForm();
    }
}

// Hidden (the program minimised, or started so) or maximised, the form is placed by its plain
// rectangle: restored, it stands flush with the corner, the frame told only once it shows.
TEST_F(ReportedFormTest, StandsFlushAtTheCornerWhenShownAgainOrRestored) {
    constexpr SIZE kTopBar{0, 40};
    enum class Way { kStartedMinimised, kStartedMaximised, kProgramMinimised, kFormMinimised };
    const struct {
        const char* form;
        Way way;
        bool work_area_moves;  // while minimised
        bool moved_by_the_user;
        POINT expected;        // where not moved by the user
    } cases[] = {
        {"started minimised, then restored", Way::kStartedMinimised, false, false, {-7, 0}},
        {"started maximised, then restored", Way::kStartedMaximised, false, false, {-7, 0}},
        {"the program minimised, the work area moved, restored", Way::kProgramMinimised, true, false,
         {-7, kTopBar.cy}},
        {"the form minimised, the work area moved, restored", Way::kFormMinimised, true, false, {-7, kTopBar.cy}},
        {"moved by the user, the program minimised and restored", Way::kProgramMinimised, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        reports.has_visible_frame = true;
        reports.invisible_borders = {7, 0, 7, 7};
        reports.borders_once_shown = true;
        const RECT screen = support::CurrentWorkArea();
        support::WorkArea desk(screen);
        ASSERT_TRUE(desk.set());
        if (c.way == Way::kStartedMinimised) CreateFormStartedAs(SW_SHOWMINNOACTIVE);
        else if (c.way == Way::kStartedMaximised) CreateFormStartedAs(SW_SHOWMAXIMIZED);
        else CreateForm();
        const HWND window = form->handle(), program = application->handle();
        if (c.moved_by_the_user)
            ::SetWindowPos(window, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT before = Outer();
        if (c.way == Way::kProgramMinimised) ::ShowWindow(program, SW_MINIMIZE);
        if (c.way == Way::kFormMinimised) ::ShowWindow(window, SW_MINIMIZE);
        PumpFor(std::chrono::milliseconds(50));
        if (c.work_area_moves) {
            ASSERT_TRUE(desk.Change(support::WorkAreaBelowAndRightOf(kTopBar)));
        }
        PumpFor(std::chrono::milliseconds(50));

        if (c.way == Way::kStartedMaximised || c.way == Way::kFormMinimised) ::ShowWindow(window, SW_RESTORE);
        else ::ShowWindow(program, SW_RESTORE);
        PumpFor(std::chrono::milliseconds(50));

        ASSERT_TRUE(::IsWindowVisible(window));
        EXPECT_FALSE(::IsZoomed(window) || ::IsIconic(window));
        EXPECT_EQ(Outer().left, c.moved_by_the_user ? before.left : c.expected.x);
        EXPECT_EQ(Outer().top, c.moved_by_the_user ? before.top : c.expected.y);
        ExpectDesignedClientAt(form->dpi());
        CloseForm();
    }
}

LONG FontHeight(HWND window) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    if (!handle || !::GetObjectW(handle, sizeof font, &font)) return 0;
    return font.lfHeight;
}

TEST_F(ReportedFormTest, TheHintsFontFollowsTheFormsScale) {
    constexpr int kStatusFontHeight = 13;  // at 96 DPI: unlike any system's status font
    const UINT system = ScreenScale::SystemDpi(), twice = system * 2;
    const struct {
        const char* windows;
        bool reports_the_font;
        UINT form_dpi;
        UINT changed_to;       // 0: no change of scale once the hint is shown
        LONG expected_height;  // 0: any but the reported font's
    } cases[] = {
        {"10 1703 on, the form on a monitor of twice the system's scale", true, twice, 0,
         -ScaledToDpi(kStatusFontHeight, twice)},
        {"10 1607 on, a monitor of the system's scale", true, system, 0, -ScaledToDpi(kStatusFontHeight, system)},
        {"10 1703 on, the form moved to a monitor of twice the system's scale", true, system, twice,
         -ScaledToDpi(kStatusFontHeight, twice)},
        {"before 10 1607: the tooltip's own font", false, twice, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        reports.dpi_at_corner = reports.dpi_beside = c.form_dpi;
        reports.status_font_height = c.reports_the_font ? kStatusFontHeight : 0;
        CreateForm();
        ASSERT_EQ(form->dpi(), c.form_dpi);
        const HWND tooltip = ShownTooltip(form->handle());
        ASSERT_NE(tooltip, nullptr);
        if (c.changed_to) {
            reports.dpi_at_corner = reports.dpi_beside = c.changed_to;
            const RECT before = Outer();
            SIZE size{before.right - before.left, before.bottom - before.top};
            ::SendMessageW(form->handle(), kWmGetDpiScaledSize, c.changed_to, reinterpret_cast<LPARAM>(&size));
            RECT suggested{before.left, before.top, before.left + size.cx, before.top + size.cy};
            ::SendMessageW(form->handle(), kWmDpiChanged, MAKEWPARAM(c.changed_to, c.changed_to),
                           reinterpret_cast<LPARAM>(&suggested));
            ASSERT_EQ(form->dpi(), c.changed_to);
        }
        const UINT dpi = form->dpi();
        if (c.expected_height) EXPECT_EQ(FontHeight(tooltip), c.expected_height);
        else EXPECT_NE(FontHeight(tooltip), -ScaledToDpi(kStatusFontHeight, dpi));
        CloseForm();
    }
}

// Windows keeps the outer rectangle when the frame is drawn anew, and the client shrinks or grows:
// the form takes back the client it had, the designed one or the one the user gave it, and the
// hint the font of the new settings. The new frame here is a taller tool caption and wider
// borders, set for the session, which Wine draws once told that the frame changed; the word
// may come before Windows draws the new frame or after it.
void EnlargeTheFrame(NONCLIENTMETRICSW& metrics) {
    metrics.iSmCaptionHeight += 12;
    metrics.iBorderWidth += 3;
}

TEST_F(ReportedFormTest, KeepsItsClientAndTakesTheNewHintFontWhenTheFrameIsDrawnAnew) {
    const struct {
        const char* change;
        UINT message;
        WPARAM wparam;
        bool sized_by_the_user, word_first;
    } cases[] = {
        {"a theme", WM_THEMECHANGED, 0, false, false},
        {"the window manager switched on or off, its word first", kWmDwmCompositionChanged, 0, false, true},
        {"a caption font or text size, the form sized by the user", WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, true,
         false},
        {"a theme, its word first, the form sized by the user", WM_THEMECHANGED, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        reports.status_font_height = 13;
        CreateForm();
        const HWND window = form->handle();
        if (c.sized_by_the_user) {
            const RECT outer = Outer();
            ::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + 40, outer.bottom - outer.top + 20,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const RECT client_before = Client(window), outer_before = Outer();
        const HWND tooltip = ShownTooltip(window);
        ASSERT_NE(tooltip, nullptr);
        {
            const SessionMetrics larger(EnlargeTheFrame);
            ASSERT_TRUE(larger.set());
            reports.status_font_height = 17;
            const auto draw_the_new_frame = [&] {
                ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            };
            if (!c.word_first) {
                draw_the_new_frame();
                ASSERT_LT(Client(window).bottom, client_before.bottom) << "the frame did not grow";
                ASSERT_EQ(Outer().bottom - Outer().top, outer_before.bottom - outer_before.top);
            }
            ::SendMessageW(window, c.message, c.wparam, 0);
            if (c.word_first) draw_the_new_frame();
            PumpFor(std::chrono::milliseconds(50));

            const RECT client_after = Client(window), panel = Client(form->Panel1().handle());
            EXPECT_TRUE(::EqualRect(&client_after, &client_before))
                << "client " << client_after.right << " x " << client_after.bottom << ", was " << client_before.right
                << " x " << client_before.bottom;
            EXPECT_TRUE(::EqualRect(&panel, &client_after));
            EXPECT_EQ(Outer().left, 0);
            EXPECT_EQ(Outer().top, 0);
            EXPECT_EQ(FontHeight(tooltip), -ScaledToDpi(17, form->dpi()));
        }
        CloseForm();
    }
}

// A frame drawn anew while the form is maximised, as with a shortcut set to start it maximised,
// or minimised: Windows keeps the rectangle it is restored to, and the client there would be the
// old frame's remainder. Restored, the form has the designed client.
TEST_F(ReportedFormTest, HasTheDesignedClientWhenRestoredAfterTheFrameChangedWhileMaximisedOrMinimised) {
    enum class Before { kMaximised, kStartedMaximised, kMinimised };
    const struct {
        const char* change;
        UINT message;
        WPARAM wparam;
        Before before;
    } cases[] = {
        {"a theme, the form maximised by the user", WM_THEMECHANGED, 0, Before::kMaximised},
        {"the window manager switched on, the form started maximised", kWmDwmCompositionChanged, 0,
         Before::kStartedMaximised},
        {"a caption font or text size, the form started maximised", WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS,
         Before::kStartedMaximised},
        {"a theme, the form minimised", WM_THEMECHANGED, 0, Before::kMinimised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        if (c.before == Before::kStartedMaximised) CreateFormStartedAs(SW_SHOWMAXIMIZED);
        else CreateForm();
        const HWND window = form->handle();
        if (c.before == Before::kMaximised) ::ShowWindow(window, SW_MAXIMIZE);
        if (c.before == Before::kMinimised) ::ShowWindow(window, SW_MINIMIZE);
        PumpFor(std::chrono::milliseconds(50));
        ASSERT_TRUE(c.before == Before::kMinimised ? ::IsIconic(window) : ::IsZoomed(window));
        {
            const SessionMetrics larger(EnlargeTheFrame);
            ASSERT_TRUE(larger.set());
            ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                           SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::SendMessageW(window, c.message, c.wparam, 0);
            PumpFor(std::chrono::milliseconds(50));

            ::ShowWindow(window, SW_RESTORE);
            PumpFor(std::chrono::milliseconds(50));
            ASSERT_FALSE(::IsZoomed(window) || ::IsIconic(window));
            ExpectDesignedClientAt(form->dpi());
            EXPECT_EQ(Outer().left, 0);
            EXPECT_EQ(Outer().top, 0);
        }
        CloseForm();
    }
}

}  // namespace
}  // namespace zub::test
