// Benchmarks of the watch logic on the host: loading a watch list, and the 100 ms tick.
// Run with no arguments for every figure; Google Benchmark's flags (--benchmark_filter,
// --benchmark_repetitions, ...) work as usual. After the table, a summary gives the load
// speed against a bare memchr scan of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "core/ansi_text.h"
#include "core/stopwatch.h"
#include "core/watch_list.h"
#include "tests/core/fakes.h"

namespace zub::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Platform services held in memory. None of them allocates once set up, so whatever a
// tick allocates is the watch logic's own doing.
class MemoryPlatform final : public Platform {
public:
    std::string executable_path = "C:\\Tools\\Timer.exe";
    std::string list_file;   // the bytes of the watch list beside the executable
    bool window_open = false;
    std::string open_title;  // the one open window, while window_open
    std::int64_t clock_ms = 10 * 3'600'000;  // moves on one poll period at each reading of either clock
    std::int64_t sounds = 0;

    std::string ExecutablePath() override { return executable_path; }
    bool IsLeadByte(unsigned char byte) override { return IsCp932LeadByte(byte); }
    std::optional<std::string> ReadExistingFile(const std::string&) override { return list_file; }
    WriteOutcome CreateNewFile(const std::string&, std::string_view) override { return WriteOutcome::NotCreated; }
    void RemoveFile(const std::string&) override {}
    bool TopLevelWindowExists(const std::string& title) override { return window_open && title == open_title; }
    TimeOfDay LocalTime() override {
        const std::int64_t ms = (clock_ms += kPollPeriodMs) % kMillisecondsPerDay;
        return {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
                static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
    }
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(clock_ms += kPollPeriodMs); }
    void PlaySoundFile(const std::string&) override { ++sounds; }
};


// `size` bytes of short lines: 8-byte titles ("T0000000", "T0000001", ...) each ending in CR LF.
std::string ShortLines(std::size_t size) {
    std::string bytes;
    bytes.reserve(size + 10);
    char line[11];
    for (unsigned n = 0; bytes.size() < size; ++n) {
        std::snprintf(line, sizeof line, "T%07u\r\n", n % 10'000'000);
        bytes.append(line, 10);
    }
    bytes.resize(size);
    return bytes;
}

// `count` window titles of a usual length, one per CR LF line.
std::string WatchListOf(std::size_t count) {
    std::string bytes;
    char line[48];
    for (std::size_t n = 0; n < count; ++n) {
        std::snprintf(line, sizeof line, "Converting file %05zu...\r\n", n);
        bytes += line;
    }
    return bytes;
}

void SetAllocationCounters(benchmark::State& state, const AllocationCount& before, const char* per) {
    const AllocationCount after = Allocations();
    const auto runs = static_cast<double>(state.iterations());
    state.counters[std::string("allocs/") + per] = static_cast<double>(after.calls - before.calls) / runs;
    state.counters[std::string("alloc_bytes/") + per] = static_cast<double>(after.bytes - before.bytes) / runs;
}

void LoadWatchList(benchmark::State& state, std::size_t size) {
    MemoryPlatform platform;
    platform.list_file = ShortLines(size);
    std::size_t titles = 0;
    const AllocationCount before = Allocations();
    for (auto _ : state) {
        auto list = std::make_unique<WatchList>();
        list->Load(platform, "C:\\Tools\\Timer.zub");
        titles = list->titles().size();
        benchmark::DoNotOptimize(titles);
        state.PauseTiming();  // freeing millions of titles is no part of loading them
        list.reset();
        state.ResumeTiming();
    }
    SetAllocationCounters(state, before, "load");
    state.counters["titles"] = static_cast<double>(titles);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The floor for any line splitter: find every LF of the same bytes with memchr.
void MemchrLineEnds(benchmark::State& state, std::size_t size) {
    const std::string bytes = ShortLines(size);
    std::size_t line_ends = 0;
    for (auto _ : state) {
        line_ends = 0;
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
            ++line_ends;
            ++at;
        }
        benchmark::DoNotOptimize(line_ends);
    }
    state.counters["line_ends"] = static_cast<double>(line_ends);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

enum class Windows { NoneOpen, FirstOpen, OpenAndClosedInTurn };

void Tick(benchmark::State& state, std::size_t titles, Windows windows) {
    MemoryPlatform platform;
    platform.list_file = WatchListOf(titles);
    testing::FakePanel panel;  // keeps its caption in a std::string, as the program's panel does
    Stopwatch stopwatch(platform, panel);
    stopwatch.MarkStart();
    stopwatch.LoadWatchList();
    if (stopwatch.watch_list().titles().size() != titles) {
        state.SkipWithError("the watch list did not load");
        return;
    }
    platform.open_title = stopwatch.watch_list().titles().front();
    platform.window_open = windows == Windows::FirstOpen;
    for (int i = 0; i < 20; ++i) stopwatch.Tick();  // running: the caption has its buffer

    const AllocationCount before = Allocations();
    for (auto _ : state) {
        if (windows == Windows::OpenAndClosedInTurn) platform.window_open = !platform.window_open;
        stopwatch.Tick();
    }
    SetAllocationCounters(state, before, "tick");

    // The ticks did what the case says, or its figures mean nothing.
    const bool shown_open = panel.background == clWindow;
    const bool as_expected = windows == Windows::FirstOpen ? shown_open && platform.sounds == 0
                             : windows == Windows::NoneOpen ? !shown_open && platform.sounds == 0
                                                            : platform.sounds >= state.iterations() / 2;
    if (!as_expected) state.SkipWithError("the ticks did not follow the windows");
}

// Wraps the display reporter chosen by --benchmark_format and keeps the CPU time per
// iteration of each benchmark for the summary.
class SummaryReporter final : public benchmark::BenchmarkReporter {
public:
    SummaryReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto& time = seconds_[run.run_name.function_name];
            time.sum += run.cpu_accumulated_time / static_cast<double>(run.iterations);
            ++time.runs;
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

    // Mean CPU seconds per iteration, or 0 when the benchmark did not run.
    double Seconds(const std::string& name) const {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? 0.0 : found->second.sum / found->second.runs;
    }

private:
    struct Mean {
        double sum = 0.0;
        int runs = 0;
    };
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, Mean> seconds_;
};

const struct {
    const char* name;
    std::size_t bytes;
} kListSizes[] = {{"1MiB", kMiB}, {"64MiB", 64 * kMiB}};

void RegisterAll() {
    for (const auto& size : kListSizes) {
        benchmark::RegisterBenchmark((std::string("WatchListLoad/") + size.name).c_str(), LoadWatchList, size.bytes)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("MemchrLineEnds/") + size.name).c_str(), MemchrLineEnds,
                                     size.bytes)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Tick/NoneOpen/titles:2", Tick, 2, Windows::NoneOpen);
    benchmark::RegisterBenchmark("Tick/FirstOpen/titles:2", Tick, 2, Windows::FirstOpen);
    benchmark::RegisterBenchmark("Tick/OpenAndClosedInTurn/titles:2", Tick, 2, Windows::OpenAndClosedInTurn);
    for (const std::size_t titles : {1, 100, 10'000}) {
        benchmark::RegisterBenchmark(("Tick/NoneOpen/titles:" + std::to_string(titles)).c_str(), Tick, titles,
                                     Windows::NoneOpen);
    }
}

void PrintLoadSummary(const SummaryReporter& reporter) {
    for (const auto& size : kListSizes) {
        const double load = reporter.Seconds(std::string("WatchListLoad/") + size.name);
        const double scan = reporter.Seconds(std::string("MemchrLineEnds/") + size.name);
        if (load <= 0.0 || scan <= 0.0) continue;
        const double mib = static_cast<double>(size.bytes) / static_cast<double>(kMiB);
        std::printf("load/memchr %-6s  speed ratio %.4f, time ratio %.1f  (load %.1f MiB/s, memchr %.1f MiB/s)\n",
                    size.name, scan / load, load / scan, mib / load, mib / scan);
    }
}

}  // namespace
}  // namespace zub::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zub::bench::RegisterAll();
    zub::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    zub::bench::PrintLoadSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
