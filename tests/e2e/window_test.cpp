// The program's window as a user sees it: where it opens, its size, the show command a
// launcher asks for, and how closing ends the program.
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The form as it stands when shown normally: top-left corner of the screen, a 136 x 29
// client area filled by the reading panel, the titles, and the reading "0.".
void ExpectTheNormalForm(const ProgramUnderTest& program) {
    const HWND form = program.Form();
    ASSERT_TRUE(form);
    RECT outer{}, client{}, panel{};
    ::GetWindowRect(form, &outer);
    ::GetClientRect(form, &client);
    ::GetClientRect(program.Panel(), &panel);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(Width(client), 136);
    EXPECT_EQ(Height(client), 29);
    EXPECT_EQ(Width(panel), 136);
    EXPECT_EQ(Height(panel), 29);
    EXPECT_EQ(WindowText(form), "ZUB Watch");
    EXPECT_EQ(WindowText(program.Application()), "ZUB Watch");
    EXPECT_EQ(program.Reading(), "0.");
}

// The application window gives the taskbar button and is never seen: shown, of zero size,
// or, while minimised, out of sight as the system keeps minimised windows.
void ExpectShownAndUnseen(HWND application) {
    RECT rect{}, on_screen{};
    ASSERT_TRUE(::GetWindowRect(application, &rect));
    EXPECT_TRUE(::IsWindowVisible(application));
    const RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (::IsIconic(application)) {
        EXPECT_FALSE(::IntersectRect(&on_screen, &rect, &screen))
            << "minimised at (" << rect.left << ", " << rect.top << "), " << Width(rect) << " x " << Height(rect);
    } else {
        EXPECT_EQ(Width(rect), 0);
        EXPECT_EQ(Height(rect), 0);
    }
}

bool Minimises(int show_command) {
    return show_command == SW_SHOWMINIMIZED || show_command == SW_MINIMIZE || show_command == SW_SHOWMINNOACTIVE ||
           show_command == SW_FORCEMINIMIZE;
}

TEST(Window, OpensAtTheTopLeftCornerWithItsDesignedSize) {
    ProgramUnderTest program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    ExpectTheNormalForm(program);
    EXPECT_TRUE(::GetWindowLongA(program.Form(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(WaitUntil([&] { return program.PanelBackground() == idle; }))
        << "the idle panel is not in the button face colour";
    EXPECT_EQ(program.Close(), 0u);
}

TEST(Window, ClosingEndsTheProgramWithExitCodeZero) {
    struct Target {
        const char* name;
        HWND (ProgramUnderTest::*window)() const;
    };
    for (const Target& target : {Target{"the form", &ProgramUnderTest::Form},
                                 Target{"the application window", &ProgramUnderTest::Application}}) {
        SCOPED_TRACE(std::string("WM_CLOSE to ") + target.name);
        ProgramUnderTest program;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitUntilFormShown());
        const HWND window = (program.*target.window)();
        ASSERT_TRUE(window);
        EXPECT_EQ(program.Close(window), 0u) << "the program did not end by itself";
    }
}

TEST(ShowCommands, OnlyMaximisedAndMinimisedWithoutActivationReachTheForm) {
    ProgramUnderTest program;
    for (WORD command = SW_HIDE; command <= SW_FORCEMINIMIZE; ++command) {
        SCOPED_TRACE(testing::Message() << "started with show command " << command);
        ASSERT_TRUE(program.Start(command));
        ASSERT_TRUE(program.WaitUntilRunning());
        const HWND application = program.Application(), form = program.Form();
        if (command == SW_SHOWMINNOACTIVE) {
            // The application window is shown before it is minimised: wait for the state to settle.
            EXPECT_TRUE(WaitUntil([&] { return ::IsIconic(application) && !::IsWindowVisible(form); }))
                << "minimised: " << (::IsIconic(application) != FALSE)
                << ", form shown: " << (::IsWindowVisible(form) != FALSE);
        } else {
            ASSERT_TRUE(program.WaitUntilFormShown());
            EXPECT_FALSE(::IsIconic(application));
            EXPECT_EQ(::IsZoomed(form) != FALSE, command == SW_SHOWMAXIMIZED);
            EXPECT_FALSE(::IsIconic(form));
        }
        ExpectShownAndUnseen(application);
        EXPECT_EQ(program.Close(), 0u);
    }
}

TEST(ShowCommands, AnyShowCommandLeavesTheApplicationWindowShownAndUnseen) {
    ProgramUnderTest program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    const HWND application = program.Application(), form = program.Form();
    for (int command = SW_HIDE; command <= SW_FORCEMINIMIZE; ++command) {
        SCOPED_TRACE(testing::Message() << "show command " << command << " to the application window");
        ::ShowWindow(application, command);
        // Minimising the program hides the form; anything else leaves it shown. Either way the
        // taskbar button stays.
        EXPECT_TRUE(WaitUntil([&] {
            return ::IsWindowVisible(application) && (::IsIconic(application) != FALSE) == Minimises(command) &&
                   (::IsWindowVisible(form) != FALSE) == !Minimises(command);
        })) << "shown: " << (::IsWindowVisible(application) != FALSE) << ", minimised: "
            << (::IsIconic(application) != FALSE) << ", form shown: " << (::IsWindowVisible(form) != FALSE);
        ExpectShownAndUnseen(application);

        ::ShowWindow(application, SW_RESTORE);
        EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(application) && ::IsWindowVisible(form); }))
            << "restoring did not bring the form back";
        ExpectShownAndUnseen(application);
        ExpectTheNormalForm(program);
    }
    EXPECT_EQ(program.Close(), 0u);
}

TEST(ShowCommands, MaximizedFillsTheWorkAreaAndTheReadingGrowsWithIt) {
    ProgramUnderTest program;
    ASSERT_TRUE(program.Start(SW_SHOWMAXIMIZED));
    ASSERT_TRUE(program.WaitUntilFormShown());
    const HWND form = program.Form();
    EXPECT_TRUE(::IsZoomed(form));

    RECT work{}, outer{}, panel_size{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(WaitUntil([&] {
        ::GetWindowRect(form, &outer);
        return outer.left <= work.left && outer.top <= work.top && outer.right >= work.right &&
               outer.bottom >= work.bottom;
    })) << "the form (" << outer.left << ", " << outer.top << ") - (" << outer.right << ", " << outer.bottom
        << ") does not cover the work area (" << work.left << ", " << work.top << ") - (" << work.right << ", "
        << work.bottom << ")";
    // Only the frame and the caption lie between the client area and the work area's edges.
    const RECT client = ClientRectOnScreen(form);
    EXPECT_GE(Width(client), Width(work) * 9 / 10);
    EXPECT_GE(Height(client), Height(work) * 8 / 10);
    // The panel fills the client area.
    EXPECT_TRUE(WaitUntil([&] {
        ::GetClientRect(program.Panel(), &panel_size);
        return Width(panel_size) == Width(client) && Height(panel_size) == Height(client);
    })) << "the panel is " << Width(panel_size) << " x " << Height(panel_size) << " in a client area of "
        << Width(client) << " x " << Height(client);

    // The reading's font follows the panel's height: the digits are drawn large. Measured
    // once the panel is painted all over, its corners in the idle colour.
    const RECT panel = ClientRectOnScreen(program.Panel());
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    RECT ink{};
    const bool large = WaitUntil([&] {
        const ScreenGrab grab(panel);
        const int right = grab.width() - 3, bottom = grab.height() - 3;
        if (grab.At(2, 2) != idle || grab.At(right, 2) != idle || grab.At(2, bottom) != idle ||
            grab.At(right, bottom) != idle)
            return false;
        ink = grab.Bounds(IsDark);
        return Height(ink) >= Height(panel) / 3;
    });
    EXPECT_TRUE(large) << "the reading is " << Height(ink) << " px high on a panel " << Height(panel)
                       << " px high";
    EXPECT_EQ(program.Reading(), "0.");
    EXPECT_EQ(program.Close(), 0u);
}

TEST(ShowCommands, MinimizedWithoutActivationShowsTheFormOnlyOnceRestored) {
    struct Restore {
        const char* name;
        std::function<void(HWND application)> apply;
    };
    const Restore restores[] = {
        {"ShowWindow SW_RESTORE", [](HWND application) { ::ShowWindow(application, SW_RESTORE); }},
        {"WM_SYSCOMMAND SC_RESTORE",
         [](HWND application) { ::PostMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    for (const Restore& restore : restores) {
        SCOPED_TRACE(restore.name);
        ProgramUnderTest program;
        ASSERT_TRUE(program.Start(SW_SHOWMINNOACTIVE));
        ASSERT_TRUE(program.WaitUntilRunning());
        const HWND application = program.Application();
        const HWND form = program.Form();
        ASSERT_TRUE(form);
        EXPECT_TRUE(::IsIconic(application));
        EXPECT_FALSE(::IsWindowVisible(form)) << "the form shows while the program is minimised";

        restore.apply(application);
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(form) != FALSE; }))
            << "restoring the program did not show its form";
        EXPECT_FALSE(::IsIconic(application));
        ExpectTheNormalForm(program);
        EXPECT_EQ(program.Close(), 0u);
    }
}

}  // namespace
}  // namespace zub::e2e
