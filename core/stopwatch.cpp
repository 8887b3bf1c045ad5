#include "core/stopwatch.h"

#include <charconv>

namespace zub {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

}  // namespace

double EncodeTimeOfDay(const TimeOfDay& time) {
    const std::int64_t ms = time.hour * 3'600'000LL + time.minute * 60'000LL +
                            time.second * 1'000LL + time.millisecond;
    return static_cast<double>(ms) / kMillisecondsPerDay;
}

std::int64_t ElapsedMilliseconds(std::uint32_t start, std::uint32_t now) {
    return static_cast<std::uint32_t>(now - start);  // unsigned arithmetic: modulo 2^32
}

ReadingText FormatReading(std::int64_t elapsed_ms) {
    ReadingText text{};
    const auto [end, error] = std::to_chars(text.bytes, text.bytes + sizeof text.bytes - 1,
                                            elapsed_ms / 1000);
    (void)error;  // the buffer holds any 64-bit number
    *end = elapsed_ms % 1000 >= 500 ? '.' : ' ';
    text.size = static_cast<std::size_t>(end - text.bytes) + 1;
    return text;
}

std::string CopiedReading(std::string_view reading) {
    std::string text(reading);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.erase(dot, 1);
    return text;
}

std::string_view WholeSecondsOf(std::string_view reading) {
    if (!reading.empty() && (reading.back() == '.' || reading.back() == ' ')) reading.remove_suffix(1);
    return reading;
}

void Stopwatch::MarkStart() {
    start_time_ = Now();
    start_tick_ = platform_.TickCount();
}

void Stopwatch::LoadWatchList() { watch_list_.Load(platform_); }

void Stopwatch::Tick() {
    // The panel's colour is the watch state (watching or idle), kept nowhere else: what the
    // user sees and what the next tick goes by cannot disagree.
    const Color before = panel_.color();
    if (IsWatchedWindowOpen()) {
        panel_.set_color(clWindow);
        const std::int64_t elapsed = ElapsedMilliseconds(start_tick_, platform_.TickCount());
        panel_.set_font_color(clWindowText);
        panel_.set_caption(FormatReading(elapsed).view());
        return;
    }
    panel_.set_color(clBtnFace);
    if (before != clBtnFace) {
        // The measurement has just ended: sound first, then freeze the reading.
        platform_.PlaySoundFile(SiblingFile::EndSound);
        std::string frozen(panel_.caption());  // a few bytes: no allocation
        if (!frozen.empty()) {
            frozen.back() = '.';
            panel_.set_caption(frozen);
        }
    }
    MarkStart();
}

}  // namespace zub
