// A long run of one ZUBW.exe: a listed window opens and closes again and again, for random
// times, and every measurement is checked as it ends. Past a warm-up the program's kernel
// handles, GDI objects, windows and private memory must stay where they were.
//
// Usage: soak.exe [--cycles N] [--seed S] [--open MIN MAX] [--gap MIN MAX] [--leak-from C]
//   --cycles     measurements (500)
//   --seed       seed of the random open times and gaps (taken from the clock when not given;
//                printed either way, so a run can be repeated)
//   --open       how long the window stays open, in ms (150 3000)
//   --gap        from a window closing to the next one opening, in ms (150 500); the next one
//                also waits for the frozen reading
//   --leak-from  the cycle whose counts the later cycles are held to (50; a fifth of the
//                cycles when there are fewer than 100)
// Exit code: 0 when every check held, 1 when one failed, 2 when the run could not be made.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "core/stopwatch.h"
#include "tests/e2e/driver.h"
#include "tests/support/process_counters.h"

namespace {

using namespace zub::e2e;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How far the true times may lie from what the readings show.
//
// The program looks for the window at every tick of a 100 ms timer. At each tick that does
// not find it, the measurement's start is set to that tick; at each tick that finds it,
// the reading becomes the time since the start. When the window has gone, the next tick
// freezes the last reading with '.'. So the measured time runs from the last tick before
// the window appeared (up to one tick interval early) to the last tick that still found
// it (up to one tick interval before it went): measured = open time + early - late, with
// early and late each under one interval, and the whole seconds S of the frozen reading
// put the open time within one interval of [1000 S, 1000 S + 1000) ms. In the same way,
// while the window is open, a reading of H half seconds ("1." is 3) puts the time since the
// window appeared within one interval of [500 H, 500 H + 500) ms. The program's clock has
// whole milliseconds. The error is how far the true time lies outside that range.
//
// The interval is 100 ms when the timer is on time. Under Wine, on two shared cores, the
// tick is a message that comes only once the program's queue is empty and its thread is
// scheduled, and it comes late: we allow 150 ms of lateness on top.
constexpr int kTickMs = static_cast<int>(zub::kPollPeriodMs);
constexpr int kTimerLatenessMs = 150;
constexpr int kToleranceMs = kTickMs + kTimerLatenessMs;

// A window open this long shows "0 " for a good part of a second: a program that took no
// notice of it cannot be mistaken for one whose reading we failed to sample.
constexpr int kSurelySeenMs = 600;

// Private memory may move by the allocator's noise (a few pages); a leak of 150
// bytes per measurement over 450 measurements goes past this.
constexpr long long kMemoryToleranceBytes = 16 * 4096;

struct Options {
    int cycles = 500;
    unsigned seed = 0;
    bool seeded = false;
    int open_min = 150, open_max = 3000;
    int gap_min = 150, gap_max = 500;
    int leak_from = -1;
};

bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < 0 || parsed > 1'000'000'000) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const int left = argc - i - 1;
        int seed = 0;
        if (name == "--cycles" && left >= 1 && ParseInt(argv[i + 1], options.cycles)) {
            i += 1;
        } else if (name == "--seed" && left >= 1 && ParseInt(argv[i + 1], seed)) {
            options.seed = static_cast<unsigned>(seed);
            options.seeded = true;
            i += 1;
        } else if (name == "--open" && left >= 2 && ParseInt(argv[i + 1], options.open_min) &&
                   ParseInt(argv[i + 2], options.open_max)) {
            i += 2;
        } else if (name == "--gap" && left >= 2 && ParseInt(argv[i + 1], options.gap_min) &&
                   ParseInt(argv[i + 2], options.gap_max)) {
            i += 2;
        } else if (name == "--leak-from" && left >= 1 && ParseInt(argv[i + 1], options.leak_from)) {
            i += 1;
        } else {
            return false;
        }
    }
    if (options.leak_from < 0) options.leak_from = options.cycles >= 100 ? 50 : std::max(1, options.cycles / 5);
    return options.cycles >= 1 && options.open_min <= options.open_max && options.gap_min <= options.gap_max &&
           options.gap_min >= 150 && options.leak_from < options.cycles;
}

// The private memory of a running program: PROCESS_MEMORY_COUNTERS_EX.PrivateUsage where
// the system answers it. Wine 8 answers 0 for other processes; then it comes from the Unix
// process Wine runs the program in, read through Wine's Z: drive: the process whose command
// line is the program's Windows path (Wine sets it so), its resident anonymous memory and
// swap from /proc/PID/status (RssAnon + VmSwap, which later Wine versions give as PrivateUsage).
class PrivateMemory {
public:
    explicit PrivateMemory(const ProgramUnderTest& program) : program_(program) {
        if (!FromSystem()) unix_pid_ = FindUnixProcess(program.exe_path());
    }
    const char* source() const {
        return unix_pid_.empty() ? (FromSystem() ? "PrivateUsage" : "(not answered)")
                                 : "RssAnon + VmSwap of the Unix process";
    }
    std::optional<long long> Bytes() const {
        if (const auto bytes = FromSystem()) return bytes;
        if (unix_pid_.empty()) return std::nullopt;
        const auto status = ReadFileBytes("Z:\\proc\\" + unix_pid_ + "\\status");
        if (!status) return std::nullopt;
        const auto kib = [&](const char* field) -> std::optional<long long> {
            const auto at = status->find(field);
            if (at == std::string::npos) return std::nullopt;
            return std::atoll(status->c_str() + at + std::strlen(field));
        };
        const auto anonymous = kib("\nRssAnon:"), swapped = kib("\nVmSwap:");
        if (!anonymous) return std::nullopt;
        return (*anonymous + swapped.value_or(0)) * 1024;
    }

private:
    std::optional<long long> FromSystem() const {
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        if (!::K32GetProcessMemoryInfo(program_.process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                       sizeof memory) ||
            memory.PrivateUsage == 0)
            return std::nullopt;
        return static_cast<long long>(memory.PrivateUsage);
    }

    static std::string FindUnixProcess(const std::string& windows_path) {
        WIN32_FIND_DATAA entry;
        const HANDLE find = ::FindFirstFileA("Z:\\proc\\*", &entry);
        if (find == INVALID_HANDLE_VALUE) return {};
        std::string found;
        do {
            const std::string name = entry.cFileName;
            if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const auto command_line = ReadFileBytes("Z:\\proc\\" + name + "\\cmdline");
            if (command_line && ::lstrcmpiA(command_line->c_str(), windows_path.c_str()) == 0) found = name;
        } while (found.empty() && ::FindNextFileA(find, &entry));
        ::FindClose(find);
        return found;
    }

    const ProgramUnderTest& program_;
    std::string unix_pid_;
};

// What the program holds at one moment.
struct Holdings {
    int handles = 0, gdi_objects = 0, windows = 0;
    std::optional<long long> private_bytes;
};

Holdings Count(const ProgramUnderTest& program, const PrivateMemory& memory) {
    Holdings counts;
    counts.handles = zub::support::KernelHandleCount(program.process_id());
    counts.gdi_objects = zub::support::GdiObjectCount(program.process());
    counts.windows = zub::support::WindowCount(program.process_id());
    counts.private_bytes = memory.Bytes();
    return counts;
}

std::string Kib(const std::optional<long long>& bytes) {
    return bytes ? std::to_string(*bytes / 1024) + " KiB" : std::string("(not answered)");
}

long long Ms(Clock::duration duration) { return std::chrono::duration_cast<milliseconds>(duration).count(); }

// How far a time known to lie in [shortest, longest] ms is from [low, high) ms.
long long Distance(long long shortest, long long longest, long long low, long long high) {
    if (longest < low) return low - longest;
    if (shortest >= high) return shortest - high + 1;
    return 0;
}

// What one cycle saw: the window was open at least from t1 to t2 and at most from t0 to t3.
struct Measurement {
    long long shortest = 0, longest = 0;  // t2 - t1 and t3 - t0, in ms
    Clock::time_point closed;             // t3
    bool ended = false;                   // a frozen reading and the idle colour came
    std::string frozen;                   // the last reading looked at once the window had gone
    bool seen = false;                    // the program counted ("0 ") while the window was open
    long long running_error = 0;          // the worst reading while open, in ms off
    std::string bad_running;              // a reading while open that no measurement shows
};

// Opens the window for `open_ms`, closes it and waits for the frozen reading; nothing when
// the window could not be opened.
std::optional<Measurement> Measure(const ProgramUnderTest& program, const std::string& title, int open_ms) {
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    Measurement m;
    // While the window is open, each reading once the program has seen it (its first tick
    // shows "0 ") is checked against the time since the window appeared.
    Clock::time_point t0, t1;
    const auto look = [&](bool open) {
        const auto asked = Clock::now();
        const auto reading = program.Reading();
        const auto answered = Clock::now();
        if (!reading) return std::string();
        if (!reading->empty() && reading->back() == ' ') m.seen = true;
        if (open && m.seen) {
            if (!IsReading(*reading)) {
                m.bad_running = *reading;
            } else {
                const long long half_seconds = 2 * ReadingSeconds(*reading) + (reading->back() == '.');
                m.running_error = std::max(m.running_error, Distance(Ms(asked - t1), Ms(answered - t0),
                                                                     500 * half_seconds, 500 * half_seconds + 500));
            }
        }
        return *reading;
    };
    t0 = Clock::now();
    TitledWindow watched(title);
    t1 = Clock::now();
    if (!watched.handle()) return std::nullopt;
    WaitUntil(
        [&] {
            look(true);
            return Clock::now() - t1 >= milliseconds(open_ms);
        },
        milliseconds(open_ms + 10'000));
    // Gone as soon as its handle is no longer a window; the thread ends after that.
    const auto t2 = Clock::now();
    ::PostMessageA(watched.handle(), WM_CLOSE, 0, 0);
    WaitUntil([&] { return !::IsWindow(watched.handle()); });
    m.closed = Clock::now();
    watched.Close();

    m.ended = WaitUntil([&] {
        m.frozen = look(false);
        return IsFrozenReading(m.frozen) && program.PanelBackground() == idle;
    });
    m.shortest = Ms(t2 - t1);
    m.longest = Ms(m.closed - t0);
    return m;
}

// A run on one program: its cycles, each checked as it ends, and the summary with the
// checks of what the program holds.
class Soak {
public:
    Soak(const Options& options, ProgramUnderTest& program, const std::string& title)
        : options_(options),
          program_(program),
          memory_(program),
          title_(title),
          random_(options.seed),
          open_times_(options.open_min, options.open_max),
          gaps_(options.gap_min, options.gap_max) {
        std::printf("soak: private memory: %s\n", memory_.source());
    }

    // One measurement, checked, and what the program holds after it; false when the run
    // cannot go on.
    bool Cycle(int cycle) {
        const int open_ms = open_times_(random_), gap_ms = gaps_(random_);
        const int failures_before = failures_;
        const std::string before = program_.Reading().value_or("(no reading)");
        if (before != last_frozen_) Fail(cycle, "the reading moved between measurements: \"" + last_frozen_ +
                                                    "\", then \"" + before + "\"");
        const std::optional<Measurement> measured = Measure(program_, title_, open_ms);
        if (!measured) {
            std::printf("soak: cycle %d: the window could not be opened\n", cycle);
            return false;
        }
        const Measurement& m = *measured;
        long long error = -1;
        if (!m.ended || !program_.IsRunning()) {
            Fail(cycle, "no frozen reading: \"" + m.frozen + "\"");
        } else {
            const long long seconds = ReadingSeconds(m.frozen);
            error = Distance(m.shortest, m.longest, 1000 * seconds, 1000 * seconds + 1000);
            if (error > worst_error_) worst_error_ = error, worst_cycle_ = cycle;
            if (error > kToleranceMs)
                Fail(cycle, "\"" + m.frozen + "\" for a window open " + std::to_string(m.shortest) + "-" +
                                std::to_string(m.longest) + " ms");
        }
        if (!m.bad_running.empty()) Fail(cycle, "the reading \"" + m.bad_running + "\" while the window was open");
        if (m.running_error > worst_running_error_)
            worst_running_error_ = m.running_error, worst_running_cycle_ = cycle;
        if (m.running_error > kToleranceMs)
            Fail(cycle, "a reading while the window was open was " + std::to_string(m.running_error) +
                            " ms off the time since it appeared");
        if (!m.seen) {
            if (m.shortest >= kSurelySeenMs) Fail(cycle, "the program took no notice of the window");
            ++unseen_;
        }
        last_frozen_ = m.frozen;
        measurement_failures_ += failures_ != failures_before;

        const auto next = m.closed + milliseconds(gap_ms);
        if (Clock::now() < next) ::Sleep(static_cast<DWORD>(Ms(next - Clock::now())));

        last_ = Count(program_, memory_);
        std::printf("cycle %d: open %lld-%lld ms, \"%s\", error %lld ms, while open %lld ms%s | handles %d, "
                    "GDI %d, windows %d, private %s\n",
                    cycle, m.shortest, m.longest, m.frozen.c_str(), error, m.running_error, m.seen ? "" : ", not seen",
                    last_.handles, last_.gdi_objects, last_.windows, Kib(last_.private_bytes).c_str());
        std::fflush(stdout);
        if (cycle == options_.leak_from) baseline_ = peak_ = last_;
        if (cycle > options_.leak_from) {
            peak_.handles = std::max(peak_.handles, last_.handles);
            peak_.gdi_objects = std::max(peak_.gdi_objects, last_.gdi_objects);
            peak_.windows = std::max(peak_.windows, last_.windows);
            if (last_.private_bytes && peak_.private_bytes)
                peak_.private_bytes = std::max(*peak_.private_bytes, *last_.private_bytes);
        }
        return true;
    }

    // The checks of what the program holds, its end, and the figures of the run; the exit code.
    int Summary() {
        const long long seconds = Ms(Clock::now() - started_) / 1000;

        // Flat: the counts at the end are the ones at the baseline cycle, and memory has not
        // grown past the allocator's noise.
        const auto check = [&](const char* what, int at_baseline, int at_end) {
            if (at_end != at_baseline)
                Fail(options_.cycles, std::string(what) + " went from " + std::to_string(at_baseline) + " at cycle " +
                                          std::to_string(options_.leak_from) + " to " + std::to_string(at_end));
        };
        check("kernel handles", baseline_.handles, last_.handles);
        check("GDI objects", baseline_.gdi_objects, last_.gdi_objects);
        check("windows", baseline_.windows, last_.windows);
        if (baseline_.private_bytes && last_.private_bytes &&
            *last_.private_bytes - *baseline_.private_bytes > kMemoryToleranceBytes)
            Fail(options_.cycles, "private memory grew from " + Kib(baseline_.private_bytes) + " to " +
                                      Kib(last_.private_bytes));

        if (program_.Close() != 0u) Fail(options_.cycles, "the program did not end by itself");

        std::printf("\n== soak: %d cycles in %lld s, seed %u\n", options_.cycles, seconds, options_.seed);
        std::printf("measurements: %d, of which %d failed a check (tolerance %d ms)\n", options_.cycles,
                    measurement_failures_, kToleranceMs);
        std::printf("worst error: frozen readings %lld ms (cycle %d), readings while open %lld ms (cycle %d); "
                    "%d short windows not seen while open\n",
                    worst_error_, worst_cycle_, worst_running_error_, worst_running_cycle_, unseen_);
        std::printf("%-16s %12s %12s %12s\n", "", ("cycle " + std::to_string(options_.leak_from)).c_str(),
                    "highest after", "end");
        std::printf("%-16s %12d %12d %12d\n", "kernel handles", baseline_.handles, peak_.handles, last_.handles);
        std::printf("%-16s %12d %12d %12d\n", "GDI objects", baseline_.gdi_objects, peak_.gdi_objects,
                    last_.gdi_objects);
        std::printf("%-16s %12d %12d %12d\n", "windows", baseline_.windows, peak_.windows, last_.windows);
        std::printf("%-16s %12s %12s %12s  (tolerance %lld KiB)\n", "private memory",
                    Kib(baseline_.private_bytes).c_str(), Kib(peak_.private_bytes).c_str(),
                    Kib(last_.private_bytes).c_str(), kMemoryToleranceBytes / 1024);
        std::printf("== soak: %s\n", failures_ ? "FAILED" : "passed");
        return failures_ ? 1 : 0;
    }

private:
    void Fail(int cycle, const std::string& what) {
        ++failures_;
        std::printf("FAIL cycle %d: %s\n", cycle, what.c_str());
    }

    const Options& options_;
    ProgramUnderTest& program_;
    const PrivateMemory memory_;
    const std::string title_;
    std::mt19937 random_;
    std::uniform_int_distribution<int> open_times_;
    std::uniform_int_distribution<int> gaps_;
    const Clock::time_point started_ = Clock::now();

    int failures_ = 0, measurement_failures_ = 0, unseen_ = 0;
    long long worst_error_ = 0, worst_running_error_ = 0;
    int worst_cycle_ = 0, worst_running_cycle_ = 0;
    std::string last_frozen_ = "0.";
    Holdings baseline_, peak_, last_;
};

int Run(const Options& options) {
    std::printf("soak: %d cycles, seed %u, open %d-%d ms, gaps %d-%d ms, leak checks from cycle %d\n",
                options.cycles, options.seed, options.open_min, options.open_max, options.gap_min,
                options.gap_max, options.leak_from);
    std::printf("soak: a reading may be %d ms off the true open time (one %d ms tick, %d ms of timer lateness)\n",
                kToleranceMs, kTickMs, kTimerLatenessMs);
    std::fflush(stdout);

    const std::string title = UniqueTitle("ZUB Watch soak");
    ProgramUnderTest program("soak");
    if (!program.WriteWatchList(title + "\r\n") || !program.Start() || !program.WaitUntilFormShown() ||
        !program.WaitForReading("0.")) {
        std::printf("soak: the program did not start\n");
        return 2;
    }
    Soak soak(options, program, title);
    for (int cycle = 1; cycle <= options.cycles; ++cycle)
        if (!soak.Cycle(cycle)) return 2;
    return soak.Summary();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: soak.exe [--cycles N] [--seed S] [--open MIN MAX] [--gap MIN MAX] [--leak-from C]\n"
                     "  (gaps of at least 150 ms; the leak baseline cycle before the last)\n");
        return 2;
    }
    if (!options.seeded) options.seed = static_cast<unsigned>(::GetTickCount64() ^ ::GetCurrentProcessId());
    return Run(options);
}
