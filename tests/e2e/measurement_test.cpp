// A measurement as a user sees it: a listed window opens, the reading counts whole
// seconds with the half-second marker, and when the window has gone the reading stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

using Readings = std::vector<std::string>;

TEST(Measurement, CountsWhileAListedWindowIsOpenAndFreezesWhenItCloses) {
    const std::string title = UniqueTitle("ZUB Watch e2e measured");
    ProgramUnderTest program;
    // The watched title is the second line: every line of the list counts.
    ASSERT_TRUE(program.WriteWatchList(UniqueTitle("ZUB Watch e2e never opened") + "\r\n" + title + "\r\n"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE), watching = ::GetSysColor(COLOR_WINDOW);

    ReadingLog first(program);
    {
        TitledWindow watched(title);
        ASSERT_TRUE(watched.handle());
        EXPECT_TRUE(first.RecordUntil("2 ")) << Describe(first.readings());
        EXPECT_TRUE(WaitUntil([&] { return program.PanelBackground() == watching; }))
            << "the panel is not in the window colour while watching";
        first.RecordFor(Duration(300));  // the window stays open about 2.3 s in all
    }
    EXPECT_TRUE(first.RecordUntil("2.")) << Describe(first.readings());
    first.RecordFor(Duration(1000));  // frozen: nothing changes any more
    EXPECT_EQ(first.readings(), (Readings{"0.", "0 ", "0.", "1 ", "1.", "2 ", "2."}))
        << Describe(first.readings());
    EXPECT_TRUE(WaitUntil([&] { return program.PanelBackground() == idle; }))
        << "the panel is not back in the button face colour";

    // A second, shorter one starts again from zero.
    ReadingLog second(program);
    {
        TitledWindow watched(title);
        EXPECT_TRUE(second.RecordUntil("1 ")) << Describe(second.readings());
    }
    EXPECT_TRUE(second.RecordUntil("1.")) << Describe(second.readings());
    second.RecordFor(Duration(500));
    EXPECT_EQ(second.readings(), (Readings{"2.", "0 ", "0.", "1 ", "1."})) << Describe(second.readings());

    EXPECT_EQ(program.Close(), 0u);
}

TEST(Measurement, TextSetOnThePanelFromOutsideIsRefusedAndTheReadingCountsOn) {
    const std::string title = UniqueTitle("ZUB Watch e2e text set from outside");
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList(title + "\r\n"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    // WM_SETTEXT from this process; what the panel answers (FALSE: refused), or nothing.
    const auto set_text = [&](const char* text) -> std::optional<LRESULT> {
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutA(program.Panel(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                                   5000, &result))
            return std::nullopt;
        return static_cast<LRESULT>(result);
    };

    EXPECT_EQ(set_text("86399."), FALSE);
    EXPECT_EQ(program.Reading(), "0.");
    ReadingLog log(program);
    {
        TitledWindow watched(title);
        EXPECT_TRUE(log.RecordUntil("1 ")) << Describe(log.readings());
        EXPECT_EQ(set_text("12345 "), FALSE);
        const auto reading = program.Reading();
        EXPECT_TRUE(reading == "1 " || reading == "1.") << reading.value_or("(none)");
        EXPECT_TRUE(log.RecordUntil("2 ")) << Describe(log.readings());
    }
    EXPECT_EQ(log.readings(), (Readings{"0.", "0 ", "0.", "1 ", "1.", "2 "})) << Describe(log.readings());
    EXPECT_EQ(program.Close(), 0u);
}

// The hidden, unowned top-level windows with an empty title that a process has.
std::vector<HWND> HiddenWindowsWithoutTitle(DWORD process_id) {
    struct Search {
        DWORD process_id;
        std::vector<HWND> found;
    } search{process_id, {}};
    ::EnumWindows(
        [](HWND window, LPARAM lparam) CALLBACK -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lparam);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s.process_id && !::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER) &&
                WindowText(window) == "")
                s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Measurement, AnEmptyLineOrTheProgramsOwnTitleIsWatchedFromTheFirstTickOn) {
    const struct {
        const char* name;
        const char* list;
    } cases[] = {
        {"a list ending in a blank line", "A\r\n\r\n"},
        {"the title in small letters", "zub watch\r\n"},
        {"the title in mixed letters", "zUB wATCH\r\n"},
    };
    const Readings counting{"0.", "0 ", "0.", "1 ", "1.", "2 "};
    const COLORREF watching = ::GetSysColor(COLOR_WINDOW);
    ProgramUnderTest program;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(program.WriteWatchList(c.list));
        ASSERT_TRUE(program.Start());
        ReadingLog log(program);
        ASSERT_TRUE(program.WaitUntilRunning());
        // The program's own hidden windows are there from the start, whoever else has some.
        EXPECT_GE(HiddenWindowsWithoutTitle(program.process_id()).size(), 2u);
        // Counting from start-up with no end between: each reading comes later in the count than
        // the one before. A machine under load may sample too seldom to see every reading.
        EXPECT_TRUE(log.RecordUntil("2 ")) << Describe(log.readings());
        auto next = counting.begin();
        for (const std::string& reading : log.readings()) next = std::find(next, counting.end(), reading);
        EXPECT_NE(next, counting.end()) << Describe(log.readings());
        EXPECT_TRUE(HoldsFor([&] { return program.PanelBackground().value_or(watching) == watching; },
                             Duration(500)))
            << "the measurement ended";
        EXPECT_EQ(program.Close(), 0u);
    }
}

}  // namespace
}  // namespace zub::e2e
