#include "core/stopwatch.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace zub {
namespace {

TEST(FormatReading, ShowsWholeSecondsAndTheHalfSecondMarker) {
    const struct {
        std::int64_t ms;
        const char* reading;
    } cases[] = {
        {0, "0 "}, {499, "0 "}, {500, "0."}, {999, "0."}, {1000, "1 "}, {61'500, "61."}, {86'399'999, "86399."},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatReading(c.ms).view(), c.reading) << c.ms;
}

TEST(CopiedReading, DropsOnlyTheFirstPeriod) {
    const struct {
        const char* reading;
        const char* copied;
    } cases[] = {{"0.", "0"}, {"37.", "37"}, {"12 ", "12 "}, {"1.2.", "12."}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(CopiedReading(c.reading), c.copied) << c.reading;
}

TEST(ElapsedMilliseconds, IsExactForClockReadingsOfOneDay) {
    const TimeOfDay start{13, 59, 58, 123};
    const struct {
        TimeOfDay now;
        std::int64_t ms;
    } cases[] = {
        {{13, 59, 58, 123}, 0},
        {{13, 59, 58, 622}, 499},
        {{13, 59, 58, 623}, 500},
        {{14, 1, 0, 0}, 61'877},
        {{23, 59, 59, 999}, 36'001'876},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedMilliseconds(EncodeTimeOfDay(start), EncodeTimeOfDay(c.now)), c.ms) << c.ms;
}

TEST(ElapsedMilliseconds, CountsOnAcrossMidnight) {
    EXPECT_EQ(ElapsedMilliseconds(EncodeTimeOfDay({23, 59, 50, 0}), EncodeTimeOfDay({0, 0, 5, 0})), 15'000);
    EXPECT_EQ(ElapsedMilliseconds(EncodeTimeOfDay({0, 0, 0, 1}), EncodeTimeOfDay({0, 0, 0, 0})), 86'399'999);
}

// A stopwatch on fake services, with the watch list "Copy" and a clock that the test moves.
class StopwatchTicks : public ::testing::Test {
protected:
    void SetUp() override {
        platform.files["C:\\Tools\\Timer.zub"] = "Copy\r\nConvert";
        platform.now = {10, 0, 0, 0};
        stopwatch.MarkStart();
        stopwatch.LoadWatchList();
    }

    // Moves the clock on by `ms` and ticks with these windows open.
    void TickAfter(int ms, std::set<std::string> open_windows) {
        auto total = EncodeTimeOfDay(platform.now) * 86'400'000 + ms;
        auto whole = static_cast<std::int64_t>(total + 0.5);
        platform.now = {static_cast<int>(whole / 3'600'000 % 24), static_cast<int>(whole / 60'000 % 60),
                        static_cast<int>(whole / 1000 % 60), static_cast<int>(whole % 1000)};
        platform.open_windows = std::move(open_windows);
        stopwatch.Tick();
    }

    testing::FakePlatform platform;
    testing::FakePanel panel;
    Stopwatch stopwatch{platform, panel};
};

TEST_F(StopwatchTicks, IdleTicksLeaveTheReadingAndMakeNoSound) {
    for (int i = 0; i < 5; ++i) TickAfter(100, {});
    EXPECT_EQ(panel.text, "0.");
    EXPECT_EQ(panel.background, clBtnFace);
    EXPECT_TRUE(platform.played.empty());
    EXPECT_EQ(stopwatch.StartTime(), EncodeTimeOfDay(platform.now));
}

TEST_F(StopwatchTicks, AWindowOpenAtStartUpCountsFromStartUp) {
    TickAfter(100, {"Copy"});
    EXPECT_EQ(panel.text, "0 ");
    EXPECT_EQ(panel.background, clWindow);
    TickAfter(400, {"Copy"});
    EXPECT_EQ(panel.text, "0.");
    TickAfter(500, {"Copy"});
    EXPECT_EQ(panel.text, "1 ");
}

TEST_F(StopwatchTicks, AMeasurementEndsWithOneSoundAndAFrozenReading) {
    TickAfter(100, {});  // the measurement starts here
    TickAfter(100, {"Copy"});
    TickAfter(61'400, {"Copy"});
    EXPECT_EQ(panel.text, "61.");
    TickAfter(500, {"Copy"});
    EXPECT_EQ(panel.text, "62 ");

    TickAfter(100, {});
    EXPECT_EQ(platform.played, std::vector<std::string>{"C:\\Tools\\Timer.wav"});
    EXPECT_EQ(panel.text, "62.");
    EXPECT_EQ(panel.background, clBtnFace);

    TickAfter(100, {});
    TickAfter(5000, {});
    EXPECT_EQ(platform.played.size(), 1u);  // no second sound
    EXPECT_EQ(panel.text, "62.");
}

TEST_F(StopwatchTicks, AWindowOpenForOneTickGivesAZeroReading) {
    TickAfter(100, {});
    TickAfter(100, {"Copy"});
    EXPECT_EQ(panel.text, "0 ");
    TickAfter(100, {});
    EXPECT_EQ(panel.text, "0.");
    EXPECT_EQ(platform.played.size(), 1u);
}

TEST_F(StopwatchTicks, AnotherListedWindowWithNoIdleTickBetweenContinuesTheMeasurement) {
    TickAfter(100, {});
    TickAfter(1000, {"Copy"});
    TickAfter(1000, {"Convert"});
    EXPECT_EQ(panel.text, "2 ");
    EXPECT_TRUE(platform.played.empty());
}

TEST_F(StopwatchTicks, OneIdleTickBetweenTwoWindowsEndsTheFirstAndStartsTheNext) {
    TickAfter(100, {});
    TickAfter(2000, {"Copy"});
    EXPECT_EQ(panel.text, "2 ");
    TickAfter(100, {});  // the gap: sound, frozen reading, and the next start
    EXPECT_EQ(panel.text, "2.");
    TickAfter(100, {"Copy"});
    EXPECT_EQ(panel.text, "0 ");
    EXPECT_EQ(platform.played.size(), 1u);
}

TEST_F(StopwatchTicks, EachTickMakesItsCallsInOrder) {
    testing::CallLog log;
    platform.log = &log;
    panel.log = &log;
    TickAfter(100, {});
    TickAfter(100, {"Copy"});
    TickAfter(100, {});
    EXPECT_EQ(log, (testing::CallLog{
                       // idle: the next measurement starts here
                       "search Copy", "search Convert", "colour clBtnFace", "clock",
                       // watching: the colour, then the clock for the reading, the font colour, the caption
                       "search Copy", "colour clWindow", "clock", "font clWindowText", "caption \"0 \"",
                       // the end: the sound starts before the reading is frozen; the start moves last
                       "search Copy", "search Convert", "colour clBtnFace", "sound", "caption \"0.\"", "clock"}));
    EXPECT_EQ(stopwatch.StartTime(), EncodeTimeOfDay(platform.now));
}

TEST_F(StopwatchTicks, AMeasurementAcrossMidnightShowsTheTrueTime) {
    platform.now = {23, 59, 50, 0};
    TickAfter(0, {});
    TickAfter(10'000, {"Copy"});
    EXPECT_EQ(platform.now.hour, 0);
    TickAfter(5'000, {"Copy"});
    EXPECT_EQ(panel.text, "15 ");
    EXPECT_EQ(panel.font, clWindowText);
}

}  // namespace
}  // namespace zub
