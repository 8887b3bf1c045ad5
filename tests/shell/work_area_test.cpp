// The form on a desk with a taskbar or a desktop toolbar docked at the top or the left of the
// screen: at the corner of the work area, the part no bar covers, and at its new corner when a
// bar moves, until the user puts the form elsewhere. The work area is set in this process, the
// form's, and put back after each case. Wine draws no invisible borders: the window's corner is
// the one the user sees.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "form_fixture.h"
#include "shell/screen_scale.h"
#include "tests/support/work_area.h"

namespace zub::test {
namespace {

// A bar at the top, then one at the left.
constexpr SIZE kTopBar{0, 40}, kLeftBar{62, 0};

RECT Outer(HWND window) {
    RECT outer{};
    ::GetWindowRect(window, &outer);
    return outer;
}

TEST_F(FormTest, FollowsTheCornerOfTheWorkAreaUntilTheUserMovesIt) {
    enum class Before { kNothing, kMovedByTheUser, kMaximised };
    // Windows tells every top-level window of a new work area (WM_SETTINGCHANGE with
    // SPI_SETWORKAREA), and of a new display mode (WM_DISPLAYCHANGE), with which the work area
    // may have changed too. Explorer, started again, tells each that its taskbar was created,
    // and need not tell of the work area its taskbar reserves.
    enum class Told { kSettingChange, kDisplayChange, kTaskbarCreated };
    const struct {
        const char* form;
        Before before;
        Told told;
        bool follows;
    } cases[] = {
        {"where the program put it, told of the work area", Before::kNothing, Told::kSettingChange, true},
        {"where the program put it, told of the display", Before::kNothing, Told::kDisplayChange, true},
        {"where the program put it, told only that the taskbar was created", Before::kNothing,
         Told::kTaskbarCreated, true},
        {"moved by the user", Before::kMovedByTheUser, Told::kSettingChange, false},
        {"moved by the user, told only that the taskbar was created", Before::kMovedByTheUser,
         Told::kTaskbarCreated, false},
        {"maximised", Before::kMaximised, Told::kSettingChange, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        support::WorkArea desk(support::WorkAreaBelowAndRightOf(kTopBar));
        ASSERT_TRUE(desk.set());
        CreateForm();
        const HWND window = form->handle();
        EXPECT_EQ(Outer(window).left, kTopBar.cx);
        EXPECT_EQ(Outer(window).top, kTopBar.cy);
        // A move the program did not make: the user's, or another program's.
        if (c.before == Before::kMovedByTheUser)
            ::SetWindowPos(window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.before == Before::kMaximised) ::ShowWindow(window, SW_MAXIMIZE);
        const RECT before = Outer(window);

        ASSERT_TRUE(desk.Change(support::WorkAreaBelowAndRightOf(kLeftBar), c.told == Told::kSettingChange));
        if (c.told == Told::kDisplayChange)
            ::SendMessageW(window, WM_DISPLAYCHANGE, 32,
                           MAKELPARAM(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
        if (c.told == Told::kTaskbarCreated)
            ::SendMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        PumpFor(std::chrono::milliseconds(50));

        const RECT after = Outer(window);
        if (c.follows) {
            EXPECT_EQ(after.left, kLeftBar.cx);
            EXPECT_EQ(after.top, kLeftBar.cy);
        } else {
            EXPECT_TRUE(::EqualRect(&after, &before))
                << "moved from (" << before.left << ", " << before.top << ") to (" << after.left << ", "
                << after.top << ")";
        }
        EXPECT_EQ(::IsZoomed(window) != FALSE, c.before == Before::kMaximised);
        CloseForm();
    }
}

// The moves a window is asked to make (WM_WINDOWPOSCHANGING without SWP_NOMOVE), counted by a
// hook on this thread while it lives.
class MoveCounter {
public:
    explicit MoveCounter(HWND window) {
        window_ = window;
        moves_ = 0;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, Count, nullptr, ::GetCurrentThreadId());
    }
    ~MoveCounter() { ::UnhookWindowsHookEx(hook_); }
    bool hooked() const { return hook_ != nullptr; }
    int moves() const { return moves_; }

private:
    static LRESULT CALLBACK Count(int code, WPARAM wparam, LPARAM lparam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (code == HC_ACTION && message->hwnd == window_ && message->message == WM_WINDOWPOSCHANGING &&
            !(reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_NOMOVE))
            ++moves_;
        return ::CallNextHookEx(nullptr, code, wparam, lparam);
    }
    static inline HWND window_ = nullptr;
    static inline int moves_ = 0;
    HHOOK hook_ = nullptr;
};

// At its corner on a desk that did not change, a show, a restore or a word of the desk sends
// the form no move: under Wine, a move after a restore raced the activation that follows.
TEST_F(FormTest, AtItsCornerOnAnUnchangedDeskTheFormIsSentNoMove) {
    const struct {
        const char* what;
        std::function<void(HWND form, HWND program)> happens;
    } cases[] = {
        {"hidden and shown again", [](HWND window, HWND) {
             ::ShowWindow(window, SW_HIDE);
             ::ShowWindow(window, SW_SHOW);
         }},
        {"the program minimised and restored", [](HWND, HWND program) {
             ::ShowWindow(program, SW_MINIMIZE);
             PumpFor(std::chrono::milliseconds(50));
             ::ShowWindow(program, SW_RESTORE);
         }},
        {"told of the work area",
         [](HWND window, HWND) { ::SendMessageW(window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0); }},
        {"told that the taskbar was created",
         [](HWND window, HWND) { ::SendMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); }},
        {"told of a new theme", [](HWND window, HWND) { ::SendMessageW(window, WM_THEMECHANGED, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::WorkArea desk(support::WorkAreaBelowAndRightOf(kTopBar));
        ASSERT_TRUE(desk.set());
        CreateForm();
        const HWND window = form->handle();
        ASSERT_EQ(Outer(window).top, kTopBar.cy);
        {
            const MoveCounter counter(window);
            ASSERT_TRUE(counter.hooked());
            c.happens(window, application->handle());
            PumpFor(std::chrono::milliseconds(100));  // the second try after a show
            EXPECT_EQ(counter.moves(), 0);
        }
        EXPECT_TRUE(::IsWindowVisible(window));
        EXPECT_EQ(Outer(window).top, kTopBar.cy);
        CloseForm();
    }
}

// Windows telling the form a new scale as a move takes it onto a monitor of that scale: once the
// form's move has ended at `at`, it is sent the new DPI with a rectangle this far off it, as
// Windows suggests one of its own. Once, by a hook on this thread while it lives.
class ScaleChangeOnTheMove {
public:
    ScaleChangeOnTheMove(HWND window, POINT at, SIZE off, UINT dpi) {
        window_ = window;
        at_ = at;
        off_ = off;
        dpi_ = dpi;
        told_ = false;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROCRET, Tell, nullptr, ::GetCurrentThreadId());
    }
    ~ScaleChangeOnTheMove() { ::UnhookWindowsHookEx(hook_); }
    bool hooked() const { return hook_ != nullptr; }
    bool told() const { return told_; }

private:
    static LRESULT CALLBACK Tell(int code, WPARAM wparam, LPARAM lparam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
        if (code == HC_ACTION && !told_ && message->hwnd == window_ && message->message == WM_WINDOWPOSCHANGED) {
            const RECT outer = Outer(window_);
            if (outer.left == at_.x && outer.top == at_.y) {
                told_ = true;
                SIZE size{outer.right - outer.left, outer.bottom - outer.top};
                ::SendMessageW(window_, kWmGetDpiScaledSize, dpi_, reinterpret_cast<LPARAM>(&size));
                const RECT suggested{at_.x + off_.cx, at_.y + off_.cy, at_.x + off_.cx + size.cx,
                                     at_.y + off_.cy + size.cy};
                ::SendMessageW(window_, kWmDpiChanged, MAKEWPARAM(dpi_, dpi_), reinterpret_cast<LPARAM>(&suggested));
            }
        }
        return ::CallNextHookEx(nullptr, code, wparam, lparam);
    }
    static inline HWND window_ = nullptr;
    static inline POINT at_{};
    static inline SIZE off_{};
    static inline UINT dpi_ = 0;
    static inline bool told_ = false;
    HHOOK hook_ = nullptr;
};

// The form follows the work area's corner onto a monitor of another scale (the display changed
// under it, say), and Windows, telling the new scale on the way, puts it where it suggests, off
// the corner in one direction only: the form goes back to the corner.
TEST_F(FormTest, BackAtTheCornerWhenTheMoveThereChangesTheScale) {
    const struct {
        const char* suggested;
        SIZE off;
    } cases[] = {
        {"right of the corner only", {5, 0}},
        {"below the corner only", {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        support::WorkArea desk(support::WorkAreaBelowAndRightOf(kTopBar));
        ASSERT_TRUE(desk.set());
        CreateForm();
        const HWND window = form->handle();
        ASSERT_EQ(Outer(window).top, kTopBar.cy);
        const UINT to = form->dpi() * 2;
        {
            const ScaleChangeOnTheMove windows(window, {kLeftBar.cx, kLeftBar.cy}, c.off, to);
            ASSERT_TRUE(windows.hooked());
            ASSERT_TRUE(desk.Change(support::WorkAreaBelowAndRightOf(kLeftBar)));
            PumpFor(std::chrono::milliseconds(50));
            ASSERT_TRUE(windows.told()) << "the form never reached the corner";
        }
        EXPECT_EQ(form->dpi(), to);
        EXPECT_EQ(Outer(window).left, kLeftBar.cx);
        EXPECT_EQ(Outer(window).top, kLeftBar.cy);
        CloseForm();
    }
}

}  // namespace
}  // namespace zub::test
