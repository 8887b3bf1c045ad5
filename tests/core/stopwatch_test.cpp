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
        // Longer than a day: the true seconds, not those of a clock read modulo a day.
        {86'400'000, "86400 "}, {90'000'000, "90000 "}, {1'234'567'500, "1234567."},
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

TEST(WholeSecondsOf, DropsTheMarkerAlone) {
    const struct {
        const char* reading;
        const char* seconds;
    } cases[] = {{"0 ", "0"}, {"37.", "37"}, {"12", "12"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(WholeSecondsOf(c.reading), c.seconds) << c.reading;
}

TEST(ElapsedMilliseconds, IsTheTickCountsDifferenceAcrossItsWrap) {
    const struct {
        std::uint32_t start, now;
        std::int64_t ms;
    } cases[] = {
        {1000, 1000, 0},
        {1000, 62'877, 61'877},
        {0xFFFF'FF00u, 0x0000'0100u, 512},
        {0xFFFF'FFFFu, 0, 1},
        {0, 0xFFFF'FFFFu, 4'294'967'295},
    };
    for (const auto& c : cases) EXPECT_EQ(ElapsedMilliseconds(c.start, c.now), c.ms) << c.start << " " << c.now;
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

    // Moves the wall clock alone by `ms` (back when negative), as a user or a time
    // service setting it would.
    void StepClock(std::int64_t ms) {
        const std::int64_t day = 86'400'000;
        auto whole = (static_cast<std::int64_t>(EncodeTimeOfDay(platform.now) * day + 0.5) + ms) % day;
        if (whole < 0) whole += day;
        platform.now = {static_cast<int>(whole / 3'600'000), static_cast<int>(whole / 60'000 % 60),
                        static_cast<int>(whole / 1000 % 60), static_cast<int>(whole % 1000)};
    }

    // Lets `ms` pass (on the wall clock and the tick count) and ticks with these windows open.
    void TickAfter(int ms, std::set<std::string> open_windows) {
        StepClock(ms);
        platform.tick += static_cast<std::uint32_t>(ms);
        platform.open_windows = std::move(open_windows);
        stopwatch.Tick();
    }

    test::FakePlatform platform;
    test::FakePanel panel;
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
    test::CallLog log;
    platform.log = &log;
    panel.log = &log;
    TickAfter(100, {});
    TickAfter(100, {"Copy"});
    TickAfter(100, {});
    EXPECT_EQ(log, (test::CallLog{
                       // idle: the next measurement starts here, on both clocks
                       "search Copy", "search Convert", "colour clBtnFace", "clock", "tick count",
                       // watching: the colour, then the clock for the reading, the font colour, the caption
                       "search Copy", "colour clWindow", "tick count", "font clWindowText", "caption \"0 \"",
                       // the end: the sound starts before the reading is frozen; the start moves last
                       "search Copy", "search Convert", "colour clBtnFace", "sound", "caption \"0.\"", "clock",
                       "tick count"}));
    EXPECT_EQ(stopwatch.StartTime(), EncodeTimeOfDay(platform.now));
}

TEST_F(StopwatchTicks, AMeasurementLongerThanADayShowsItsTrueSecondsAndFreezesThem) {
    TickAfter(100, {});
    for (int hour = 0; hour < 25; ++hour) TickAfter(3'600'000, {"Copy"});
    EXPECT_EQ(panel.text, "90000 ");
    TickAfter(100, {});
    EXPECT_EQ(panel.text, "90000.");
    EXPECT_EQ(platform.played.size(), 1u);
}

TEST_F(StopwatchTicks, AMeasurementAcrossMidnightShowsTheTrueTime) {
    platform.now = {23, 59, 50, 0};
    TickAfter(0, {});
    TickAfter(10'000, {"Copy"});
    EXPECT_EQ(platform.now.hour, 0);
    TickAfter(5'000, {"Copy"});
    EXPECT_EQ(panel.text, "15 ");
    EXPECT_EQ(panel.font, clWindowText);
    TickAfter(100, {});
    EXPECT_EQ(panel.text, "15.");
    EXPECT_EQ(stopwatch.StartTime(), EncodeTimeOfDay({0, 0, 5, 100}));  // the local time of day
}

TEST_F(StopwatchTicks, TheWallClockSetBackOrForwardDoesNotMoveTheReading) {
    TickAfter(100, {});
    TickAfter(2000, {"Copy"});
    EXPECT_EQ(panel.text, "2 ");
    StepClock(-5000);
    TickAfter(500, {"Copy"});
    EXPECT_EQ(panel.text, "2.");
    StepClock(3'600'000);
    TickAfter(500, {"Copy"});
    EXPECT_EQ(panel.text, "3 ");
    StepClock(-5000);  // closed straight after a step back: the true time is frozen
    TickAfter(100, {});
    EXPECT_EQ(panel.text, "3.");
    EXPECT_EQ(stopwatch.StartTime(), EncodeTimeOfDay(platform.now));  // the stepped local time
    TickAfter(100, {"Copy"});
    TickAfter(1500, {"Copy"});
    EXPECT_EQ(panel.text, "1.");
}

TEST_F(StopwatchTicks, ReadingsCountOnWhileTheTickCountWraps) {
    platform.tick = 0xFFFF'FFFFu - 1500;
    TickAfter(0, {});
    std::vector<std::string> readings;
    for (int i = 0; i < 8; ++i) {
        TickAfter(500, {"Copy"});
        readings.push_back(panel.text);
    }
    EXPECT_EQ(readings, (std::vector<std::string>{"0.", "1 ", "1.", "2 ", "2.", "3 ", "3.", "4 "}));
}

}  // namespace
}  // namespace zub
