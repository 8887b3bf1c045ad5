// A watch list file the program can neither read nor create: the error box, and the
// program going on with its built-in titles.
#include <gtest/gtest.h>

#include "core/texts.h"
#include "core/watch_list.h"
#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

TEST(ErrorBox, AHeldWatchListIsReportedAndTheBuiltInTitlesAreWatched) {
    // "表示": the path in the message is Shift-JIS too.
    ProgramUnderTest program("\x95\x5C\x8E\xA6");
    const std::string file = program.watch_list_path();
    ASSERT_TRUE(program.WriteWatchList("Mine\r\n"));
    HeldFile held(file);
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(program.Start());

    const HWND box = program.WaitForWindow("#32770");
    ASSERT_TRUE(box) << "no message box";
    const HWND program_window = ::GetWindow(box, GW_OWNER);
    EXPECT_EQ(ClassName(program_window), "ZUBWApplication");
    // The taskbar button while the box is open, by the taskbar's rule: a visible window, owned
    // by none, and no tool window. The box itself, an owned window, has none.
    EXPECT_TRUE(::IsWindowVisible(program_window)) << "no taskbar button while the box is open";
    EXPECT_EQ(::GetWindow(program_window, GW_OWNER), nullptr);
    EXPECT_EQ(::GetWindowLongPtrA(program_window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(WindowText(box), "ZUB Watch");
    // "ﾌｧｲﾙ <path> を作成できません."
    EXPECT_EQ(WindowText(::GetDlgItem(box, 0xFFFF)), CannotCreateMessage(file) + ".");
    EXPECT_EQ(held.Read(), "Mine\r\n");

    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    ASSERT_TRUE(program.WaitUntilFormShown()) << "the program did not go on after the box";
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_EQ(held.Read(), "Mine\r\n");

    // Each built-in title starts a measurement.
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    for (std::string_view title : {texts::kBuiltInTitle1, texts::kBuiltInTitle2}) {
        SCOPED_TRACE(testing::Message() << "built-in title " << (title == texts::kBuiltInTitle1 ? 1 : 2));
        ReadingLog log(program);
        {
            TitledWindow watched{std::string(title)};
            EXPECT_TRUE(log.RecordUntil("0 ")) << Describe(log.readings());
        }
        // Ended before the next one opens.
        EXPECT_TRUE(WaitUntil([&] { return program.PanelBackground() == idle; }));
    }
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(held.Read(), "Mine\r\n");
}

TEST(ErrorBox, TicksGoOnWhileTheBoxIsOpen) {
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList("Mine\r\n"));
    HeldFile held(program.watch_list_path());
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(program.Start());
    const HWND box = program.WaitForWindow("#32770");
    ASSERT_TRUE(box) << "no message box";

    // A window of the built-in list, opened while the box waits for the user, is counted.
    ReadingLog log(program);
    {
        TitledWindow watched{std::string(texts::kBuiltInTitle1)};
        EXPECT_TRUE(log.RecordUntil("1 ")) << Describe(log.readings());
    }
    EXPECT_TRUE(::IsWindow(box)) << "the box closed by itself";
    EXPECT_FALSE(::IsWindowVisible(program.Form()));
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    ASSERT_TRUE(program.WaitUntilFormShown());
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
}  // namespace zub::e2e
