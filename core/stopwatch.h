// The stopwatch tick: times how long a watched window stays open and shows it on the
// reading panel as whole seconds with a half-second marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/watch_list.h"

namespace zub {

// Colours are kept symbolic (system colour indices with the high bit set), so watching and
// idle stay apart even where the system draws both alike.
using Color = std::uint32_t;
inline constexpr Color clWindow = 0x80000005;
inline constexpr Color clWindowText = 0x80000008;
inline constexpr Color clBtnFace = 0x8000000F;

// How often the form's timer ticks the stopwatch. A tick may come late, never early: the
// reading comes from the clock, and a measurement's ends are known to within one period.
inline constexpr unsigned kPollPeriodMs = 100;

// The panel the reading is shown on. Reading back gives the value last assigned.
class ReadingPanel {
public:
    virtual ~ReadingPanel() = default;
    virtual Color color() const = 0;
    virtual void set_color(Color color) = 0;
    virtual std::string_view caption() const = 0;
    virtual void set_caption(std::string_view caption) = 0;
    virtual void set_font_color(Color color) = 0;
};

// A local time of day as a fraction of a day (1.0 is 24 hours).
double EncodeTimeOfDay(const TimeOfDay& time);

// Milliseconds from `start` to `now`, two readings of the system's tick count: exact
// across the count's wrap, for spans shorter than 2^32 ms (about 49.7 days).
std::int64_t ElapsedMilliseconds(std::uint32_t start, std::uint32_t now);

// Whole seconds followed by the marker: '.' in the second half of a second, else a blank.
struct ReadingText {
    char bytes[24];
    std::size_t size;
    std::string_view view() const { return {bytes, size}; }
};
ReadingText FormatReading(std::int64_t elapsed_ms);

// The reading as it is copied: without its first '.'.
std::string CopiedReading(std::string_view reading);

// The reading's whole seconds: the reading without its marker.
std::string_view WholeSecondsOf(std::string_view reading);

class Stopwatch {
public:
    Stopwatch(Platform& platform, ReadingPanel& panel) : platform_(platform), panel_(panel) {}

    // StartTime := now (the local time of day), with the tick count read at the same moment.
    void MarkStart();
    // Reads the watch list file; throws FileError as WatchList::Load does.
    void LoadWatchList();
    void ReleaseWatchList() { watch_list_.Clear(); }
    // One timer tick.
    void Tick();

    bool IsWatchedWindowOpen() const { return watch_list_.IsWatchedWindowOpen(platform_); }
    double StartTime() const { return start_time_; }
    const WatchList& watch_list() const { return watch_list_; }

private:
    double Now() const { return EncodeTimeOfDay(platform_.LocalTime()); }

    Platform& platform_;
    ReadingPanel& panel_;
    WatchList watch_list_;
    double start_time_ = 0.0;
    // The reading counts from here: the wall clock can be stepped while a window is open.
    std::uint32_t start_tick_ = 0;
};

}  // namespace zub
