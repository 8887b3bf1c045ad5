// The form at the screen's scale: its design lengths scaled as Windows rounds, and a move to a
// monitor of another scale, as Windows 10 announces it to a program aware of each monitor.
#include <windows.h>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "shell/screen_scale.h"

namespace zub::test {
namespace {

TEST(ScaledToDpi, RoundsHalvesAwayFromZeroAsWindowsDoes) {
    const struct {
        int design;
        UINT dpi;
        int pixels;
    } cases[] = {
        {136, 96, 136}, {29, 96, 29},    // unchanged at the design's own DPI
        {136, 120, 170}, {29, 120, 36},  // 36.25
        {136, 144, 204}, {29, 144, 44},  // 43.5: a half goes up
        {136, 192, 272}, {29, 192, 58},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaledToDpi(c.design, c.dpi), c.pixels) << c.design << " at " << c.dpi;
}

RECT ClientOf(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

// The frame Windows draws around `client` at `dpi`.
SIZE FramedAt(SIZE client, HWND window, UINT dpi) {
    return ScreenScale().WindowSizeForClient(client, static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)),
                                             static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE)), dpi);
}

SIZE OuterSizeOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

TEST_F(FormTest, FollowsAMoveToAMonitorOfAnotherScale) {
    CreateForm();
    const HWND window = form->handle();
    // Dragged by the user: Windows tells the new scale once the form is mostly over the other
    // monitor, off the corner it stood at (Wine has one monitor, where a form at its corner
    // would go back to the corner).
    ::SetWindowPos(window, nullptr, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const UINT to = form->dpi() * 2;
    const RECT before = ClientOf(window);

    // First Windows asks for the size the form will have there, handing in the size it is
    // about to have, here the one it has: its client scaled with the DPI, in the frame drawn
    // at the new DPI.
    SIZE size = OuterSizeOf(window);
    ASSERT_TRUE(::SendMessageA(window, kWmGetDpiScaledSize, to, reinterpret_cast<LPARAM>(&size)));
    const SIZE expected = FramedAt({before.right * 2, before.bottom * 2}, window, to);
    EXPECT_EQ(size.cx, expected.cx);
    EXPECT_EQ(size.cy, expected.cy);

    // Then it tells the new DPI with the rectangle it suggests, which the form takes; the
    // panel fills the new client area and the reading's font follows the panel.
    const RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
    ::SendMessageA(window, kWmDpiChanged, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    RECT outer{};
    ::GetWindowRect(window, &outer);
    EXPECT_TRUE(::EqualRect(&outer, &suggested))
        << outer.left << "," << outer.top << " " << outer.right - outer.left << " x " << outer.bottom - outer.top;
    EXPECT_EQ(form->dpi(), to);
    const RECT client = ClientOf(window), panel = ClientOf(form->Panel1().handle());
    EXPECT_TRUE(::EqualRect(&panel, &client));
    EXPECT_EQ(form->Panel1().font_height(), -panel.bottom);
}

TEST_F(FormTest, AChangeOfScaleKeepsTheSizeTheUserIsGivingTheForm) {
    CreateForm();
    const HWND window = form->handle();
    const UINT from = form->dpi(), to = from * 2;
    // Dragged onto a monitor of twice the scale while being made larger: Windows hands in the
    // size it is about to have, a client of 200 x 40 in the frame of now, not the current one.
    SIZE pending = FramedAt({200, 40}, window, from);
    ASSERT_TRUE(::SendMessageA(window, kWmGetDpiScaledSize, to, reinterpret_cast<LPARAM>(&pending)));
    const SIZE expected = FramedAt({400, 80}, window, to);
    EXPECT_EQ(pending.cx, expected.cx);
    EXPECT_EQ(pending.cy, expected.cy);
}

}  // namespace
}  // namespace zub::test
