// Benchmarks of the watch logic on the host: loading a watch list, and the 100 ms tick.
// Run with no arguments for every figure; Google Benchmark's flags (--benchmark_filter,
// --benchmark_repetitions, ...) work as usual. After the table, a summary gives the load
// speed against a bare memchr scan of the same bytes.
//
// `zub_bench --largest-list [MiB]` instead finds the largest watch list that loads within a
// 2 GiB address space, as the 32-bit program has, and what a larger one gives; a smaller
// address space makes the same search quick.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "core/ansi_text.h"
#include "core/stopwatch.h"
#include "core/texts.h"
#include "core/watch_list.h"
#include "tests/core/fakes.h"

namespace zub::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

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

// A Japanese window title of 18 characters, each three bytes in UTF-8 and one UTF-16 unit.
constexpr const char* kJapaneseTitleUtf8 = "ＰＣへのファイルのコピーと変換中です";
constexpr std::u16string_view kJapaneseTitleUtf16 = u"ＰＣへのファイルのコピーと変換中です";

// `size` bytes of numbered Japanese titles in UTF-8 without a mark, as Notepad saves a list
// today: 64 bytes a line (the title, a blank, 7 digits, CR LF), so 1 MiB is a whole number
// of lines and a list cut there ends on a whole character.
std::string JapaneseLines(std::size_t size) {
    std::string bytes;
    bytes.reserve(size + 64);
    char number[16];
    for (unsigned n = 0; bytes.size() < size; ++n) {
        std::snprintf(number, sizeof number, " %07u\r\n", n % 10'000'000);
        bytes += kJapaneseTitleUtf8;
        bytes += number;
    }
    if (bytes.size() % 64 != 0) std::abort();  // the title is not the 54 bytes it should be
    bytes.resize(size);
    return bytes;
}

// `lines` of the same titles in UTF-16 LE: 28 units, 56 bytes a line.
std::string JapaneseLinesUtf16Le(std::size_t lines) {
    std::string bytes;
    char number[16];
    for (unsigned n = 0; n < lines; ++n) {
        std::snprintf(number, sizeof number, " %07u\r\n", n % 10'000'000);
        std::u16string line(kJapaneseTitleUtf16);
        line.append(number, number + std::strlen(number));
        for (const char16_t unit : line) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    return bytes;
}

// The lists loaded by the benchmarks.
enum class Shape {
    ShortAscii,    // ShortLines
    JapaneseUtf8,  // JapaneseLines
};
std::string ListBytes(Shape shape, std::size_t size) {
    return shape == Shape::JapaneseUtf8 ? JapaneseLines(size) : ShortLines(size);
}
TextEncoding EncodingOf(Shape shape) { return shape == Shape::JapaneseUtf8 ? TextEncoding::Utf8 : TextEncoding::Ansi; }

// Platform services of the bench. The watch list is read from a file on disk into the
// list's block as the program reads its own, or made up in the block (a list larger than
// this machine should write), or copied from memory (a few titles, for the ticks). None of
// them allocates once set up, so whatever a tick allocates is the watch logic's own doing.
class BenchPlatform final : public Platform {
public:
    std::string list_path;         // a file holding the watch list, or
    std::size_t made_up_size = 0;  // the bytes of a list made up in the block: this mark, these lines, or
    std::string made_up_mark;
    const std::string* made_up_lines = nullptr;
    std::string list_bytes;        // the bytes held here
    bool window_open = false;
    std::string open_title;  // the one open window, while window_open: by its ANSI title
    std::u16string open_unicode_title;  // and by its Unicode title
    std::int64_t clock_ms = 10 * 3'600'000;  // moves on one poll period at each reading of either clock
    std::int64_t sounds = 0;

    std::string FileName(SiblingFile) override { return "C:\\Tools\\Timer.zub"; }
    std::u16string UnicodeFileName(SiblingFile) override { return u"C:\\Tools\\Timer.zub"; }
    bool ReadExistingFile(SiblingFile, FileBytes& bytes) override {
        if (!list_path.empty()) return ReadFromDisk(bytes);
        if (made_up_size) {
            char* const block = bytes.Allocate(made_up_size);
            std::memcpy(block, made_up_mark.data(), made_up_mark.size());
            for (std::size_t at = made_up_mark.size(); at < made_up_size; at += made_up_lines->size())
                std::memcpy(block + at, made_up_lines->data(), std::min(made_up_lines->size(), made_up_size - at));
            return true;
        }
        std::memcpy(bytes.Allocate(list_bytes.size()), list_bytes.data(), list_bytes.size());
        return true;
    }
    // As if the list had been there all along: never written over.
    WriteOutcome CreateNewFile(SiblingFile, std::string_view) override { return WriteOutcome::NotCreated; }
    void RemoveFile(SiblingFile) override {}
    bool TopLevelWindowExists(const char* title) override { return window_open && title == open_title; }
    bool TopLevelWindowExists(const char16_t* title) override {
        return window_open && title == open_unicode_title;
    }
    TimeOfDay LocalTime() override {
        clock_ms = (clock_ms + kPollPeriodMs) % kMillisecondsPerDay;
        return {static_cast<int>(clock_ms / 3'600'000), static_cast<int>(clock_ms / 60'000 % 60),
                static_cast<int>(clock_ms / 1000 % 60), static_cast<int>(clock_ms % 1000)};
    }
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(clock_ms += kPollPeriodMs); }
    void PlaySoundFile(SiblingFile) override { ++sounds; }
    // The copy command is not measured here: the watch logic never beeps nor flashes.
    void SoundErrorBeep() override {}
    void FlashCaption(WindowHandle) override {}

private:
    bool ReadFromDisk(FileBytes& bytes) const {
        const int file = ::open(list_path.c_str(), O_RDONLY);
        if (file < 0) return false;
        struct stat status {};
        ::fstat(file, &status);
        char* const block = bytes.Allocate(static_cast<std::size_t>(status.st_size));
        std::size_t read = 0;
        for (ssize_t got; read < bytes.size() && (got = ::read(file, block + read, bytes.size() - read)) > 0;)
            read += static_cast<std::size_t>(got);
        bytes.Shrink(read);
        ::close(file);
        return true;
    }
};

// A watch list file on disk, written a piece at a time so that the bench never holds it,
// and removed with this object.
class ListFile {
public:
    ListFile(std::size_t size, Shape shape) {
        char name[] = "/tmp/zub-bench-list.XXXXXX";
        const int file = ::mkstemp(name);
        path_ = name;
        const std::string piece = ListBytes(shape, shape == Shape::JapaneseUtf8 ? kMiB : 10 << 16);  // whole lines
        for (std::size_t written = 0; written < size; written += piece.size()) {
            const std::size_t length = std::min(piece.size(), size - written);
            if (::write(file, piece.data(), length) != static_cast<ssize_t>(length)) std::abort();
        }
        ::close(file);
    }
    ~ListFile() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// `count` window titles of a usual length, one per CR LF line: in ASCII, or in Japanese as
// UTF-8 (a Unicode list).
std::string WatchListOf(std::size_t count, Shape shape) {
    std::string bytes;
    char line[64];
    for (std::size_t n = 0; n < count; ++n) {
        std::snprintf(line, sizeof line,
                      shape == Shape::JapaneseUtf8 ? "ファイルを変換しています %05zu...\r\n" : "Converting file %05zu...\r\n", n);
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

void LoadWatchList(benchmark::State& state, std::size_t size, Shape shape) {
    const ListFile file(size, shape);
    BenchPlatform platform;
    platform.list_path = file.path();
    std::size_t titles = 0;
    bool as_expected = true;
    const AllocationCount before = Allocations();
    for (auto _ : state) {
        auto list = std::make_unique<WatchList>();
        list->Load(platform);
        titles = list->size();
        as_expected &= list->encoding() == EncodingOf(shape);
        benchmark::DoNotOptimize(titles);
        state.PauseTiming();  // freeing millions of titles is no part of loading them
        list.reset();
        state.ResumeTiming();
    }
    if (!as_expected) state.SkipWithError("the list was not read in the encoding it was written in");
    SetAllocationCounters(state, before, "load");
    state.counters["titles"] = static_cast<double>(titles);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The floor for any line splitter: find every LF of the same bytes with memchr.
void MemchrLineEnds(benchmark::State& state, std::size_t size, Shape shape) {
    const std::string bytes = ListBytes(shape, size);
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

// What the kernel costs any load of the list: fresh pages for all the memory a load of it
// takes (below), each page touched once and let go.
void FreshPages(benchmark::State& state, std::size_t bytes) {
    for (auto _ : state) {
        std::unique_ptr<char[]> memory(new char[bytes]);
        for (std::size_t at = 0; at < bytes; at += 4096) memory[at] = 1;
        benchmark::DoNotOptimize(memory.get());
    }
    state.counters["fresh_MiB"] = static_cast<double>(bytes) / static_cast<double>(kMiB);
}

enum class Windows { NoneOpen, FirstOpen, OpenAndClosedInTurn };

void Tick(benchmark::State& state, std::size_t titles, Windows windows, Shape shape) {
    BenchPlatform platform;
    platform.list_bytes = WatchListOf(titles, shape);
    test::FakePanel panel;  // keeps its caption in a std::string, as the program's panel does
    Stopwatch stopwatch(platform, panel);
    stopwatch.MarkStart();
    stopwatch.LoadWatchList();
    const WatchList& list = stopwatch.watch_list();
    if (list.size() != titles || list.encoding() != EncodingOf(shape)) {
        state.SkipWithError("the watch list did not load");
        return;
    }
    if (list.encoding() == TextEncoding::Ansi) {
        platform.open_title = list.title(0);
    } else {
        platform.open_unicode_title = list.unicode_title(0);
    }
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

// The memory a load of each list takes: an ANSI list, its block (the file and one byte) and
// a 4-byte start per title (one per 10 bytes); a UTF-8 list, its bytes, their UTF-16 units
// and one more (28 units per 64-byte line) and the starts (one per 64 bytes).
constexpr std::size_t AnsiLoadBytes(std::size_t size) { return size + 1 + (size + 9) / 10 * 4; }
constexpr std::size_t JapaneseUtf8LoadBytes(std::size_t size) {
    return size + 1 + (size / 64 * 28 + 1) * 2 + size / 64 * 4;
}

const struct {
    const char* name;
    std::size_t bytes;
    Shape shape;
    std::size_t load_bytes;
} kLists[] = {{"1MiB", kMiB, Shape::ShortAscii, AnsiLoadBytes(kMiB)},
              {"64MiB", 64 * kMiB, Shape::ShortAscii, AnsiLoadBytes(64 * kMiB)},
              {"64MiB-utf8-ja", 64 * kMiB, Shape::JapaneseUtf8, JapaneseUtf8LoadBytes(64 * kMiB)}};

void RegisterAll() {
    for (const auto& list : kLists) {
        benchmark::RegisterBenchmark((std::string("WatchListLoad/") + list.name).c_str(), LoadWatchList, list.bytes,
                                     list.shape)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("MemchrLineEnds/") + list.name).c_str(), MemchrLineEnds,
                                     list.bytes, list.shape)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("FreshPages/") + list.name).c_str(), FreshPages, list.load_bytes)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Shape shape : {Shape::ShortAscii, Shape::JapaneseUtf8}) {
        const std::string kind = shape == Shape::JapaneseUtf8 ? "utf8/" : "";
        benchmark::RegisterBenchmark(("Tick/NoneOpen/" + kind + "titles:2").c_str(), Tick, 2, Windows::NoneOpen, shape);
        benchmark::RegisterBenchmark(("Tick/FirstOpen/" + kind + "titles:2").c_str(), Tick, 2, Windows::FirstOpen,
                                     shape);
        benchmark::RegisterBenchmark(("Tick/OpenAndClosedInTurn/" + kind + "titles:2").c_str(), Tick, 2,
                                     Windows::OpenAndClosedInTurn, shape);
    }
    for (const std::size_t titles : {1, 100, 10'000}) {
        benchmark::RegisterBenchmark(("Tick/NoneOpen/titles:" + std::to_string(titles)).c_str(), Tick, titles,
                                     Windows::NoneOpen, Shape::ShortAscii);
    }
    benchmark::RegisterBenchmark("Tick/NoneOpen/utf8/titles:100", Tick, 100, Windows::NoneOpen, Shape::JapaneseUtf8);
}

void PrintLoadSummary(const SummaryReporter& reporter) {
    for (const auto& size : kLists) {
        const double load = reporter.Seconds(std::string("WatchListLoad/") + size.name);
        const double scan = reporter.Seconds(std::string("MemchrLineEnds/") + size.name);
        if (load <= 0.0 || scan <= 0.0) continue;
        const double mib = static_cast<double>(size.bytes) / static_cast<double>(kMiB);
        std::printf("load/memchr %-13s  speed ratio %.4f, time ratio %.1f  (load %.1f MiB/s, memchr %.1f MiB/s)\n",
                    size.name, scan / load, load / scan, mib / load, mib / scan);
    }
}

// The largest watch list of each shape that loads when the whole address space is
// `address_space_mib` (2 GiB, the user space of the 32-bit program, unless a smaller one makes a
// quick run), found to within 1 MiB; and what a list 1 MiB larger gives: the built-in titles and
// the box, as for a list that cannot be opened.
int FindLargestLists(std::size_t address_space_mib) {
    const rlim_t address_space = rlim_t{address_space_mib} << 20;
    const rlimit limit{address_space, address_space};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        std::perror("setrlimit");
        return 1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) std::printf("address space limit %zu MiB; this process before loading: %s\n", address_space_mib,
                        line.c_str());

    const std::string box = std::string(texts::kCannotCreateBefore) + "C:\\Tools\\Timer.zub" +
                            std::string(texts::kCannotCreateAfter);
    const std::vector<std::string_view> built_in = {texts::kBuiltInTitle1, texts::kBuiltInTitle2};
    const struct {
        const char* name;
        TextEncoding encoding;
        std::string mark;
        std::string lines;      // a whole number of lines, repeated after the mark
        std::size_t line_size;  // bytes a line (a title)
        std::size_t unit_size;  // bytes of the smallest part of a title: a cut-off line with fewer gives none
    } shapes[] = {
        {"8-byte titles with CR LF (the load benchmark's list)", TextEncoding::Ansi, "", ShortLines(10 << 16), 10, 1},
        {"empty lines of a lone LF (the most titles a byte can give)", TextEncoding::Ansi, "",
         std::string(1 << 16, '\n'), 1, 1},
        {"Japanese titles in UTF-8 without a mark (the UTF-8 load benchmark's list)", TextEncoding::Utf8, "",
         JapaneseLines(kMiB), 64, 1},
        {"the same titles in UTF-16 LE with its mark", TextEncoding::Utf16Le, "\xFF\xFE",
         JapaneseLinesUtf16Le(1 << 14), 56, 2},
        {"a UTF-8 mark, then empty lines of a lone LF (the most titles a Unicode list can give)", TextEncoding::Utf8,
         "\xEF\xBB\xBF", std::string(1 << 16, '\n'), 1, 1},
    };
    for (const auto& shape : shapes) {
        // True when the list loads whole; false when the built-in titles and the box stand in.
        const auto loads = [&](std::size_t mib) {
            BenchPlatform platform;
            platform.made_up_size = mib * kMiB;
            platform.made_up_mark = shape.mark;
            platform.made_up_lines = &shape.lines;
            WatchList list;
            std::string message;
            try {
                list.Load(platform);
            } catch (const FileError& error) {
                message = error.what();
            }
            const std::size_t body = platform.made_up_size - shape.mark.size();
            const std::size_t titles = body / shape.line_size + (body % shape.line_size >= shape.unit_size);
            if (message.empty() && list.encoding() == shape.encoding && list.size() == titles) return true;
            if (message == box && list.titles() == built_in) return false;
            std::printf("%zu MiB: neither the list nor the built-in titles with the box\n", mib);
            std::exit(1);
        };
        std::size_t loaded = 0, failed = address_space_mib;
        while (failed - loaded > 1) {
            const std::size_t mib = (loaded + failed) / 2;
            (loads(mib) ? loaded : failed) = mib;
        }
        std::printf("%s:\n  largest list loaded: %zu MiB (%.2f GiB); at %zu MiB the built-in titles and the box\n",
                    shape.name, loaded, static_cast<double>(loaded) / 1024, failed);
    }
    return 0;
}

}  // namespace
}  // namespace zub::bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--largest-list") == 0) {
        const long mib = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 2048;
        if (argc > 3 || mib < 16 || mib > 2048) {
            std::fprintf(stderr, "usage: zub_bench --largest-list [address space in MiB, 16 to 2048]\n");
            return 2;
        }
        return zub::bench::FindLargestLists(static_cast<std::size_t>(mib));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zub::bench::RegisterAll();
    zub::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    zub::bench::PrintLoadSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
