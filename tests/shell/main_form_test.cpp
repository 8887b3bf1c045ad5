// The main form inside the test process: its window, its reading panel, its error reports.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/texts.h"
#include "core/watch_list.h"
#include "form_fixture.h"
#include "shell/handles.h"
#include "tests/support/hidden_window.h"
#include "tests/support/process_counters.h"
#include "tests/support/system_colors.h"
#include "zubw_version.h"

namespace zub::test {
namespace {

using std::chrono::milliseconds;

RECT ClientRect(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

void SetClientSize(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE)));
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER);
}


HBITMAP ScreenBitmap(int width, int height) {
    const ScreenDC screen;
    return ::CreateCompatibleBitmap(screen.get(), width, height);
}

// A bitmap of the screen's format selected into a memory device context: drawn into, then read.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width),
          height_(height),
          dc_(::CreateCompatibleDC(nullptr)),
          bitmap_(ScreenBitmap(width, height)),
          selected_(dc_.get(), bitmap_.get()) {}
    HDC dc() const { return dc_.get(); }
    COLORREF at(int x, int y) const { return ::GetPixel(dc_.get(), x, y); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool HasColorIn(COLORREF color, int left, int right) const {
        for (int x = left; x < right; ++x)
            for (int y = 1; y < height_ - 1; ++y)
                if (at(x, y) == color) return true;
        return false;
    }

private:
    int width_, height_;
    UniqueDC dc_;
    UniqueBitmap bitmap_;
    SelectedObject selected_;
};

// The panel drawn into memory, as its paint function draws it.
class Rendering : public Canvas {
public:
    explicit Rendering(HWND panel) : Canvas(ClientRect(panel).right, ClientRect(panel).bottom) {
        ::SendMessageA(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc()), PRF_CLIENT);
    }
};

TEST_F(FormTest, OpensAtTheTopLeftCornerWithTheReadingFillingIt) {
    CreateForm("nothing open\r\n");
    RECT window{};
    ::GetWindowRect(form->handle(), &window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    const RECT client = ClientRect(form->handle());
    EXPECT_EQ(client.right, 136);
    EXPECT_EQ(client.bottom, 29);
    EXPECT_EQ(ClientRect(form->Panel1().handle()).bottom, 29);

    char caption[32] = {};
    ::SendMessageA(form->Panel1().handle(), WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption));
    EXPECT_STREQ(caption, "0.");
    ::GetWindowTextA(form->handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "ZUB Watch");
    EXPECT_EQ(::GetWindow(form->handle(), GW_OWNER), application->handle());
    EXPECT_TRUE(::GetWindowLongPtrA(form->handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST_F(FormTest, ShowsTheTwoLineHintOverTheWholeWindow) {
    CreateForm();
    const HWND tooltip = ShownTooltip(form->handle());  // the hint is made on first use
    ASSERT_NE(tooltip, nullptr);
    char text[128] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    ASSERT_TRUE(::SendMessageA(tooltip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.hwnd, form->handle());
    const std::string first_line = "ZUB Watch " ZUBW_VERSION_DISPLAY "\r\n";
    EXPECT_EQ(std::string(text).rfind(first_line, 0), 0u) << text;
    EXPECT_GT(std::string(text).size(), first_line.size());
}

TEST_F(FormTest, MinimisingTheProgramHidesTheFormAndRestoringShowsIt) {
    CreateForm();
    ::ShowWindow(application->handle(), SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(form->handle()); }));
    ::ShowWindow(application->handle(), SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->handle()) != FALSE; }));
}

// The taskbar button, Alt+Tab and a task manager's "switch to" activate the application
// window, which takes the focus: the keys typed next must reach the form.
TEST_F(FormTest, ActivatingTheApplicationWindowHandsTheFocusToTheForm) {
    CreateForm();
    const HWND app = application->handle();
    const struct {
        const char* how;
        void (*before)(HWND application_window);
    } cases[] = {
        {"activated while another window is in front", [](HWND) {}},
        {"minimised, then restored", [](HWND application_window) {
             ::ShowWindow(application_window, SW_MINIMIZE);
             ::ShowWindow(application_window, SW_RESTORE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const support::UniqueWindow other(::CreateWindowExW(0, L"STATIC", L"in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                                                   300, 200, 100, nullptr, nullptr, nullptr, nullptr));
        ::SetForegroundWindow(other.get());
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == other.get(); }));
        c.before(app);
        ::SetForegroundWindow(app);
        EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == form->handle(); }))
            << "the focus is on " << (::GetFocus() == app ? "the application window" : "another window");
        EXPECT_TRUE(::IsWindowVisible(form->handle()));
    }
}

TEST_F(FormTest, TheReadingFontFollowsThePanelHeightOnly) {
    CreateForm();
    EXPECT_EQ(form->Panel1().font_height(), -29);  // never the designed -27
    SetClientSize(form->handle(), 136, 89);
    EXPECT_TRUE(PumpUntil([&] { return form->Panel1().font_height() == -89; })) << form->Panel1().font_height();
    SetClientSize(form->handle(), 400, 89);
    EXPECT_TRUE(PumpUntil([&] { return ClientRect(form->Panel1().handle()).right == 400; }));
    EXPECT_EQ(form->Panel1().font_height(), -89);
}

TEST_F(FormTest, ResizingThousandsOfTimesLeavesNoGdiObjectBehind) {
    CreateForm();
    // The panel alone is resized: the same font work as a resized window, without the
    // window system's round trips for the frame.
    const HWND panel = form->Panel1().handle();
    const auto resize_and_count = [&](int times) {
        for (int i = 0; i < times; ++i) {
            ::SetWindowPos(panel, nullptr, 0, 0, 136 + i % 7, 29 + i % 60, SWP_NOZORDER | SWP_NOACTIVATE);
            ::UpdateWindow(panel);
        }
        PumpFor(milliseconds(20));
        return support::GdiObjectCount(::GetCurrentProcess());
    };
    const int warmed_up = resize_and_count(100);
    ASSERT_GT(warmed_up, 0) << "the GDI table could not be read";
    EXPECT_EQ(resize_and_count(5000), warmed_up);
}

TEST_F(FormTest, ThePanelShowsItsStateColourAndAFlushRightReading) {
    CreateForm();
    Panel& panel = form->Panel1();
    {
        const Rendering idle(panel.handle());
        EXPECT_EQ(idle.at(idle.width() / 4, idle.height() / 2), ::GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(idle.at(0, 0), ::GetSysColor(COLOR_BTNSHADOW));  // the lowered bevel
        EXPECT_EQ(idle.at(idle.width() - 1, idle.height() - 1), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        // The text sits at the right: ink in the right quarter, none in the left half.
        EXPECT_TRUE(idle.HasColorIn(::GetSysColor(COLOR_WINDOWTEXT), idle.width() * 3 / 4, idle.width() - 1));
        EXPECT_FALSE(idle.HasColorIn(::GetSysColor(COLOR_WINDOWTEXT), 1, idle.width() / 2));
    }
    panel.set_color(clWindow);
    const Rendering watching(panel.handle());
    EXPECT_EQ(watching.at(watching.width() / 4, watching.height() / 2), ::GetSysColor(COLOR_WINDOW));
}

// The smallest rectangle inside the bevel holding every pixel unlike the background.
RECT InkInside(int width, int height, const std::function<COLORREF(int, int)>& pixel, COLORREF background) {
    RECT ink{width, height, 0, 0};
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            if (pixel(x, y) != background) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    return ink;
}

// Contrast themes draw the window and the button face alike, and so may a user's own colours,
// which need not pair the window's text with the button face. Idle, the frozen reading included,
// and watching are each drawn in one of the system's pairs: each is seen, and watching never
// looks idle.
TEST_F(FormTest, WatchingLooksUnlikeIdleWhereTheSystemDrawsBothAlike) {
    CreateForm();
    const struct {
        const char* desk;
        support::SessionColors (*colors)();
    } cases[] = {
        {"a contrast theme", support::SessionColors::Contrast},
        {"window text like the button face, button text unlike it", []() -> support::SessionColors {
             return {{COLOR_WINDOW, support::kContrastBlack}, {COLOR_BTNFACE, support::kContrastBlack},
                     {COLOR_WINDOWTEXT, support::kContrastBlack}, {COLOR_BTNTEXT, RGB(255, 255, 0)}};
         }},
    };
    Panel& panel = form->Panel1();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desk);
        const support::SessionColors colors = c.colors();
        const auto reading_seen = [](const Rendering& drawn) {
            const COLORREF background = drawn.at(drawn.width() / 4, drawn.height() / 2);
            const RECT ink =
                InkInside(drawn.width(), drawn.height(), [&](int x, int y) { return drawn.at(x, y); }, background);
            EXPECT_LT(ink.left, ink.right) << "no reading to be seen on " << std::hex << background;
        };
        panel.set_color(clBtnFace);
        COLORREF idle_background = 0;
        for (const char* reading : {"0.", "8 "}) {  // at the start, and frozen after a measurement
            SCOPED_TRACE(reading);
            panel.set_caption(reading);
            const Rendering idle(panel.handle());
            idle_background = idle.at(idle.width() / 4, idle.height() / 2);
            EXPECT_EQ(idle_background, support::kContrastBlack);
            reading_seen(idle);
        }
        panel.set_color(clWindow);
        const Rendering watching(panel.handle());
        EXPECT_NE(watching.at(watching.width() / 4, watching.height() / 2), idle_background) << "watching looks idle";
        reading_seen(watching);
        EXPECT_EQ(panel.color(), clWindow);  // drawing only: the state is held as before
    }
}

// Windows says a theme has changed; the panel shows its new colours without waiting for a
// change of the reading.
TEST_F(FormTest, AChangeOfTheSystemsColoursOrSettingsRedrawsThePanel) {
    CreateForm();
    const HWND panel = form->Panel1().handle();
    for (const UINT message : {WM_SYSCOLORCHANGE, WM_SETTINGCHANGE}) {
        SCOPED_TRACE(message);
        ::ValidateRect(panel, nullptr);
        ::SendMessageW(form->handle(), message, message == WM_SETTINGCHANGE ? SPI_SETHIGHCONTRAST : 0, 0);
        EXPECT_TRUE(::GetUpdateRect(panel, nullptr, FALSE));
    }
}

TEST_F(FormTest, TheReadingIsDrawnInItsFontFlushRightAndCentredOnTheHeightOfW) {
    CreateForm();
    Panel& panel = form->Panel1();
    for (const int height : {29, 89}) {
        SCOPED_TRACE(::testing::Message() << "panel " << height << " px high");
        SetClientSize(form->handle(), 136, height);
        PumpFor(milliseconds(50));
        LOGFONTA font{};
        ASSERT_EQ(::GetObjectA(panel.font(), sizeof font, &font), static_cast<int>(sizeof font));
        EXPECT_EQ(std::string(font.lfFaceName), texts::kReadingFontName);
        EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(font.lfHeight, -height);

        panel.set_caption("12.");
        const Rendering drawn(panel.handle());
        ASSERT_EQ(drawn.height(), height);
        // The same text drawn by hand where it belongs: flush right inside the one-pixel
        // bevel, its top half the spare height below the bevel, measured with the letter W.
        const Canvas reference(drawn.width(), height);
        const HDC dc = reference.dc();
        const SelectedObject font_selected(dc, panel.font());
        SIZE w{}, text{};
        ::GetTextExtentPoint32A(dc, "W", 1, &w);
        ::GetTextExtentPoint32A(dc, "12.", 3, &text);
        const RECT inner{1, 1, drawn.width() - 1, height - 1};
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        ::ExtTextOutA(dc, inner.right - text.cx, inner.top + (inner.bottom - inner.top - w.cy) / 2,
                      ETO_OPAQUE | ETO_CLIPPED, &inner, "12.", 3, nullptr);
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        const RECT expected = InkInside(drawn.width(), height, [&](int x, int y) { return reference.at(x, y); }, face);
        const RECT actual = InkInside(drawn.width(), height, [&](int x, int y) { return drawn.at(x, y); }, face);
        ASSERT_LT(expected.left, expected.right) << "no ink in the reference";
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.bottom, expected.bottom);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.right, expected.right);
    }
}

// On a system without the Japanese font the mapper picks another one; a bitmap font could not
// be drawn as high as the panel. The tests of the reading's font and fit run again with fonts
// that hold no Japanese one (CTest's form_tests_without_japanese_fonts). Wine's mapper takes an
// outline font there whatever it is asked; Windows' may not, so the font asks for outlines only.
TEST_F(FormTest, TheReadingIsDrawnInAnOutlineFontAsHighAsThePanel) {
    CreateForm();
    Panel& panel = form->Panel1();
    LOGFONTW asked{};
    ASSERT_TRUE(::GetObjectW(panel.font(), sizeof asked, &asked));
    EXPECT_EQ(asked.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    for (const int height : {29, 44, 58}) {
        SCOPED_TRACE(::testing::Message() << "panel " << height << " px high");
        SetClientSize(form->handle(), 136, height);
        ASSERT_TRUE(PumpUntil([&] { return panel.font_height() == -height; }));
        const UniqueDC dc(::CreateCompatibleDC(nullptr));
        const SelectedObject font(dc.get(), panel.font());
        TEXTMETRICW metrics{};
        wchar_t face[LF_FACESIZE] = {};
        ASSERT_TRUE(::GetTextMetricsW(dc.get(), &metrics));
        ::GetTextFaceW(dc.get(), LF_FACESIZE, face);
        char face_utf8[4 * LF_FACESIZE] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, face, -1, face_utf8, sizeof face_utf8, nullptr, nullptr);
        const std::string chosen = std::string(face_utf8) + ", character set " + std::to_string(metrics.tmCharSet);
        EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_TRUETYPE) << "a bitmap font: " << chosen;
        // Outlines are scaled to the height asked for, give or take the rounding of a pixel.
        EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, height, 1) << chosen;
    }
}

// A measurement of over eleven days shows seven digits: at the designed size they still fit
// inside the bevel, none of them cut off at the left.
TEST_F(FormTest, ASevenDigitReadingFitsTheDesignedWidth) {
    CreateForm();
    SetClientSize(form->handle(), 136, 29);
    PumpFor(milliseconds(50));
    Panel& panel = form->Panel1();
    panel.set_caption("1234567.");
    const Rendering drawn(panel.handle());
    ASSERT_EQ(drawn.width(), 136);
    const RECT ink = InkInside(drawn.width(), drawn.height(), [&](int x, int y) { return drawn.at(x, y); },
                               ::GetSysColor(COLOR_BTNFACE));
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    EXPECT_GT(ink.left, 1) << "the reading reaches the bevel: its first digit is cut off";
}

TEST_F(FormTest, ThePanelRepaintsOnlyWhenSomethingShownChanges) {
    CreateForm();
    Panel& panel = form->Panel1();
    const auto invalidated = [&] { return ::GetUpdateRect(panel.handle(), nullptr, FALSE) != FALSE; };
    ::ValidateRect(panel.handle(), nullptr);
    panel.set_caption("0.");
    panel.set_color(clBtnFace);
    panel.set_font_color(clWindowText);
    panel.set_font_height(panel.font_height());
    EXPECT_FALSE(invalidated());
    panel.set_caption("1 ");
    EXPECT_TRUE(invalidated());
    ::ValidateRect(panel.handle(), nullptr);
    panel.set_color(clWindow);
    EXPECT_TRUE(invalidated());
}

TEST_F(FormTest, AMissingWatchListIsWrittenAndItsTitlesWatched) {
    CreateForm(nullptr);
    EXPECT_EQ(ReadFileBytes(watch_list_file()), BuiltInWatchListFile());
    EXPECT_EQ(form->watch_list().titles().size(), 2u);
}

TEST_F(FormTest, AFailedFallbackWriteIsReportedAndTheProgramRunsOn) {
    WriteFileBytes(watch_list_file(), "Mine\r\n");
    const UniqueFile holder(::CreateFileA(watch_list_file().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
    ASSERT_TRUE(holder);
    ErrorBoxWatcher boxes;
    CreateForm(nullptr);
    EXPECT_EQ(boxes.text(), CannotCreateMessage(watch_list_file()) + ".");
    EXPECT_EQ(form->watch_list().titles().size(), 2u);
    EXPECT_TRUE(::IsWindowVisible(form->handle()));
    EXPECT_NE(form->StartTime(), 0.0);
}

// Whatever leaves FormCreate, a standard exception or any other, is shown in the box and
// the program goes on with its ticks.
TEST_F(FormTest, AnErrorOfAnyKindLeavingFormCreateIsReportedAndTheFormGoesOn) {
    const struct {
        const char* kind;
        std::function<void()> fail;
        const char* box;
    } cases[] = {
        {"a standard exception", [] { throw std::runtime_error("Disk gone"); }, "Disk gone."},
        {"not a standard exception", [] { throw 42; }, "Unknown error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        platform.before_create = c.fail;
        {
            ErrorBoxWatcher boxes;
            CreateForm(nullptr);
            EXPECT_EQ(boxes.text(), c.box);
        }
        EXPECT_TRUE(::IsWindowVisible(form->handle()));
        const double start = form->StartTime();
        EXPECT_TRUE(PumpUntil([&] { return form->StartTime() != start; })) << "the ticks stopped";
        CloseForm();
    }
}

TEST_F(FormTest, AnErrorInATickIsReportedOnceAndTheTicksGoOn) {
    int searches = 0;
    platform.before_search = [&] {
        if (++searches == 2) throw std::runtime_error("Search failed");
    };
    ErrorBoxWatcher boxes;
    CreateForm("Some title\r\n");
    ASSERT_TRUE(PumpUntil([&] { return searches >= 6; }));
    EXPECT_EQ(boxes.text(), "Search failed.");
    EXPECT_EQ(boxes.boxes(), 1);
}

TEST_F(FormTest, ClosingTheFormRunsFormDestroyAndLeavesTheWatchListFileAlone) {
    CreateForm("A\r\nB\r\n");
    ::SendMessageA(form->handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(form->handle()));
    EXPECT_TRUE(form->watch_list().titles().empty());
    EXPECT_EQ(ReadFileBytes(watch_list_file()), "A\r\nB\r\n");
}

TEST_F(FormTest, DestroyingTheFormObjectGoesThroughTheFormsOwnDestroyHandling) {
    CreateForm("A\r\n");
    const HWND window = form->handle();
    form.reset();
    EXPECT_FALSE(::IsWindow(window));
    MSG quit;
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "WM_DESTROY missed the form";
}

}  // namespace
}  // namespace zub::test
