#include "core/watch_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

// SSE2 where the target has it; the shipped 32-bit build (and ZUB_PORTABLE_SCAN, which tests
// that path on any machine) compares eight bytes at a time in a plain 64-bit word.
#if defined(__SSE2__) && !defined(ZUB_PORTABLE_SCAN)
#define ZUB_SCAN_SSE2 1
#include <emmintrin.h>
#endif

#include "core/texts.h"

namespace zub {
namespace {

// The line ends are found 64 bytes at a time, one bit a byte: a long list loads at
// nearly the speed of a plain scan of its bytes.
constexpr std::size_t kBlock = 64;

#if !defined(ZUB_SCAN_SSE2)
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// Eight bytes, the first in the lowest bits.
std::uint64_t Load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The top bit of every byte of `word` equal to `byte`, and no other bit.
std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLow7) + kLow7) | x) & kHigh;
}
#endif

// Per byte of the 64 at `at`, bit k set where byte k is CR, and where it is LF; `high` is
// nonzero when any of them is 0x80 or more. Each 16 (or 8) bytes are loaded once for all three.
struct BlockBytes {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t high = 0;
};
BlockBytes ClassifyBlock(const char* at) {
    BlockBytes found;
#if defined(ZUB_SCAN_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        const auto bits = [](__m128i top_bits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(top_bits)));
        };
        found.cr |= bits(_mm_cmpeq_epi8(bytes, cr)) << (16 * part);
        found.lf |= bits(_mm_cmpeq_epi8(bytes, lf)) << (16 * part);
        found.high |= bits(bytes);
    }
#else
    const auto gather = [](std::uint64_t top_bits) {  // one bit a byte, from each byte's top bit
        return ((top_bits >> 7) * 0x0102040810204080u) >> 56;
    };
    for (int part = 0; part < 8; ++part) {
        const std::uint64_t word = Load8(at + 8 * part);
        found.cr |= gather(BytesEqual(word, '\r')) << (8 * part);
        found.lf |= gather(BytesEqual(word, '\n')) << (8 * part);
        found.high |= word & kHigh;
    }
#endif
    return found;
}

// The line ends among the 64 bytes at `at`: every CR, and every LF that does not follow a
// CR; and the CRs of CR LF pairs, whose next title starts one byte later; and `high` as
// above. `at[64]` must be readable; `cr_carry` carries a CR in the last byte from one call
// to the next.
struct LineEnds {
    std::uint64_t ends;
    std::uint64_t cr_lf;
    std::uint64_t high;
};
LineEnds FindLineEnds(const char* at, std::uint64_t& cr_carry) {
    const BlockBytes found = ClassifyBlock(at);
    const std::uint64_t lf_after = (found.lf >> 1) | (static_cast<std::uint64_t>(at[kBlock] == '\n') << 63);
    const std::uint64_t cr_before = (found.cr << 1) | cr_carry;
    cr_carry = found.cr >> 63;
    return {found.cr | (found.lf & ~cr_before), found.cr & lf_after, found.high};
}

// The rules one unit at a time, for the bytes after the last whole block and for the code
// units of a decoded list.
template <typename Unit>
std::size_t CountLineEnds(const Unit* units, std::size_t from, std::size_t end) {
    std::size_t count = 0;
    for (std::size_t i = from; i < end; ++i)
        count += units[i] == '\r' || (units[i] == '\n' && (i == 0 || units[i - 1] != '\r'));
    return count;
}

// Ends the line at `at`: its CR or LF becomes the title's NUL, and the next title starts
// after it, or after the LF of a CR LF.
template <typename Unit>
void EndLine(Unit* units, std::size_t at, bool cr_lf, std::vector<std::uint32_t>& starts) {
    units[at] = Unit{0};
    starts.push_back(static_cast<std::uint32_t>(at + 1 + cr_lf));
}

// `after_cr`: the unit before `from` was a CR (which may already be a NUL). Returns whether
// the last unit was one.
template <typename Unit>
bool EndLines(Unit* units, std::size_t from, std::size_t end, bool after_cr, std::vector<std::uint32_t>& starts) {
    for (std::size_t i = from; i < end; ++i) {
        const Unit c = units[i];
        if (c == '\r') {
            EndLine(units, i, units[i + 1] == '\n', starts);
        } else if (c == '\n' && !after_cr) {
            EndLine(units, i, false, starts);
        }
        after_cr = c == '\r';
    }
    return after_cr;
}

void DropEmptyLastTitle(std::vector<std::uint32_t>& starts, std::size_t end) {
    if (starts.back() == end) starts.pop_back();  // a final line end adds no empty title
}

void CheckListSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("watch list over 4 GiB");
}

// The first pass over an ANSI list: where its text ends (its first NUL, which is put after
// the data when there is none), how many titles it has at most, and whether any byte of
// its text is 0x80 or more, which makes it worth asking whether the text is UTF-8. The
// count can stop after the first block holding such a byte and go on from there.
struct LineCount {
    std::size_t end = 0;
    std::size_t titles = 0;
    bool has_high_byte = false;
    std::size_t counted = 0;  // the bytes counted so far
    std::uint64_t cr_carry = 0;
};
LineCount FindTextEnd(char* bytes, std::size_t size) {
    CheckListSize(size);
    const void* nul = std::memchr(bytes, '\0', size);
    LineCount lines;
    lines.end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;
    bytes[lines.end] = '\0';
    lines.titles = lines.end != 0;
    return lines;
}
void CountLines(const char* bytes, LineCount& lines, bool stop_at_high_byte) {
    // Whole blocks while the byte after them is in reach (bytes[end] is), the rest one by one.
    const std::size_t blocks_end = lines.end / kBlock * kBlock;
    while (lines.counted < blocks_end) {
        const LineEnds found = FindLineEnds(bytes + lines.counted, lines.cr_carry);
        lines.titles += static_cast<std::size_t>(__builtin_popcountll(found.ends));
        lines.counted += kBlock;
        if (found.high) {
            lines.has_high_byte = true;
            if (stop_at_high_byte) return;
        }
    }
    if (lines.counted == lines.end) return;
    lines.titles += CountLineEnds(bytes, blocks_end, lines.end);
    for (std::size_t i = blocks_end; i < lines.end; ++i)
        lines.has_high_byte |= static_cast<unsigned char>(bytes[i]) >= 0x80;
    lines.counted = lines.end;
}

// The second pass: ends each title in place and returns where each begins, laid out once.
std::vector<std::uint32_t> LayOutTitles(char* bytes, const LineCount& lines) {
    std::vector<std::uint32_t> starts;
    if (lines.end == 0) return starts;
    starts.reserve(lines.titles);
    starts.push_back(0);
    const std::size_t blocks_end = lines.end / kBlock * kBlock;
    std::uint64_t cr_carry = 0;
    for (std::size_t i = 0; i < blocks_end; i += kBlock) {
        const LineEnds found = FindLineEnds(bytes + i, cr_carry);
        for (std::uint64_t ends = found.ends; ends; ends &= ends - 1) {
            const int bit = __builtin_ctzll(ends);
            EndLine(bytes, i + static_cast<std::size_t>(bit), (found.cr_lf >> bit) & 1, starts);
        }
    }
    EndLines(bytes, blocks_end, lines.end, cr_carry != 0, starts);
    DropEmptyLastTitle(starts, lines.end);
    return starts;
}

}  // namespace

std::vector<std::uint32_t> EndTitlesInPlace(char* bytes, std::size_t size) {
    LineCount lines = FindTextEnd(bytes, size);
    CountLines(bytes, lines, false);
    return LayOutTitles(bytes, lines);
}

namespace {

// False when each of the four units at `at` is 000E or more, so that none is a line end or
// a NUL: most units of a decoded list are passed over four at a time.
bool MayHoldLineEnd(const char16_t* at) {
    std::uint64_t units;
    std::memcpy(&units, at, sizeof units);
    return ((units - 0x000E000E000E000Eu) & ~units & 0x8000800080008000u) != 0;
}

}  // namespace

std::vector<std::uint32_t> EndTitlesInPlace(char16_t* units, std::size_t size) {
    CheckListSize(size);
    // One pass finds the first NUL and counts the line ends before it.
    std::size_t end = 0, count = 1;
    while (end < size) {
        if (size - end >= 4 && !MayHoldLineEnd(units + end)) {
            end += 4;
            continue;
        }
        const std::size_t stop = std::min(end + 4, size);
        const auto nul = static_cast<std::size_t>(std::find(units + end, units + stop, u'\0') - units);
        count += CountLineEnds(units, end, nul);
        end = nul;
        if (end < stop) break;
    }
    units[end] = u'\0';
    std::vector<std::uint32_t> starts;
    if (end == 0) return starts;
    starts.reserve(count);
    starts.push_back(0);
    bool after_cr = false;
    for (std::size_t i = 0; i < end;) {
        if (end - i >= 4 && !MayHoldLineEnd(units + i)) {
            i += 4;
            after_cr = false;
            continue;
        }
        const std::size_t stop = std::min(i + 4, end);
        after_cr = EndLines(units, i, stop, after_cr, starts);
        i = stop;
    }
    DropEmptyLastTitle(starts, end);
    return starts;
}

void WatchList::Load(Platform& platform) {
    Clear();
    try {
        FileBytes bytes;
        if (platform.ReadExistingFile(SiblingFile::WatchList, bytes)) {
            if (!bytes.data()) bytes.Allocate(0);
            TakeFile(std::move(bytes));
            return;
        }
    } catch (...) {
        // Whatever failed once the file was open (in practice, no memory for a large list
        // or its decoded text), the list is taken as one that cannot be opened; its bytes
        // are let go by now.
        Clear();
    }
    const std::string file = BuiltInWatchListFile();
    TakeBuiltInTitles(file);
    switch (platform.CreateNewFile(SiblingFile::WatchList, file)) {
    case WriteOutcome::Written:
        return;
    case WriteOutcome::NotCreated:
        throw FileError(CannotCreateMessage(platform.FileName(SiblingFile::WatchList)),
                        CannotCreateMessage(platform.UnicodeFileName(SiblingFile::WatchList)));
    case WriteOutcome::ShortWrite:
        // A cut-short file would be read as the user's list next time: leave none behind.
        platform.RemoveFile(SiblingFile::WatchList);
        throw FileError(std::string(texts::kStreamWriteError), std::u16string(texts::kStreamWriteErrorUtf16));
    }
}

// The encoding is decided here, once: a byte-order mark names it; without one, text that is
// valid UTF-8 and not plain ASCII is UTF-8; anything else is the ANSI code page, as before.
void WatchList::TakeFile(FileBytes file) {
    const std::string_view bytes(file.data(), file.size());
    const ByteOrderMark mark = FindByteOrderMark(bytes);
    if (mark.encoding == TextEncoding::Utf8) {
        // A NUL byte of UTF-8 is U+0000, which ends the list: nothing after it is decoded.
        std::string_view text = bytes.substr(mark.size);
        text = text.substr(0, text.find('\0'));
        TakeUnicodeText(std::move(file), text, mark.encoding, Utf16Length(text));
        return;
    }
    if (mark.encoding != TextEncoding::Ansi) {
        const std::string_view text = bytes.substr(mark.size);
        TakeUnicodeText(std::move(file), text, mark.encoding, text.size() / 2);
        return;
    }
    LineCount lines = FindTextEnd(file.data(), file.size());
    CountLines(file.data(), lines, true);
    // Shift-JIS fails the check at its first double-byte character (its lead bytes 81-9F
    // are UTF-8 continuation bytes), so an ANSI list pays little for it.
    if (lines.has_high_byte && TakeUtf8Text(file, bytes.substr(0, lines.end))) return;
    CountLines(file.data(), lines, false);
    starts_ = LayOutTitles(file.data(), lines);
    bytes_ = std::move(file);
}

// `text`, in `file`, decoded into a block of exactly its `size` code units (and the one
// after), the file's bytes let go before the titles' positions are laid out.
void WatchList::TakeUnicodeText(FileBytes file, std::string_view text, TextEncoding encoding, std::size_t size) {
    if (size >= static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(char16_t)) throw std::bad_alloc();
    std::unique_ptr<char16_t[]> units(new char16_t[size + 1]);  // left uninitialised: decoding fills it
    if (encoding == TextEncoding::Utf8) {
        DecodeUtf8(text, units.get());
    } else {
        DecodeUtf16(text, encoding, units.get());
    }
    file = FileBytes();
    starts_ = EndTitlesInPlace(units.get(), size);
    units_ = std::move(units);
    units_size_ = size;
    encoding_ = encoding;
}

// `text`, in `file`, checked and decoded in one pass into a block with room for as many units
// as it has bytes: the pages it does not fill are never touched, so cost no memory. False,
// the block let go, when it is not UTF-8.
bool WatchList::TakeUtf8Text(FileBytes& file, std::string_view text) {
    CheckListSize(text.size());
    std::unique_ptr<char16_t[]> units(new char16_t[text.size() + 1]);  // left uninitialised: decoding fills it
    std::vector<std::uint32_t> starts{0};
    const std::optional<std::size_t> size = DecodeUtf8Lines(text, units.get(), starts);
    if (!size) return false;
    file = FileBytes();
    units[*size] = u'\0';
    DropEmptyLastTitle(starts, *size);
    starts_ = std::move(starts);
    units_ = std::move(units);
    units_size_ = *size;
    encoding_ = TextEncoding::Utf8;
    return true;
}

void WatchList::TakeBuiltInTitles(std::string_view file_bytes) {
    std::memcpy(bytes_.Allocate(file_bytes.size()), file_bytes.data(), file_bytes.size());
    starts_ = EndTitlesInPlace(bytes_.data(), bytes_.size());
}

bool WatchList::IsWatchedWindowOpen(Platform& platform) const {
    if (encoding_ == TextEncoding::Ansi) {
        for (const std::uint32_t start : starts_)
            if (platform.TopLevelWindowExists(bytes_.data() + start)) return true;
    } else {
        for (const std::uint32_t start : starts_)
            if (platform.TopLevelWindowExists(units_.get() + start)) return true;
    }
    return false;
}

void WatchList::Clear() {
    starts_ = std::vector<std::uint32_t>();
    bytes_ = FileBytes();
    units_.reset();
    units_size_ = 0;
    encoding_ = TextEncoding::Ansi;
}

std::vector<std::string_view> WatchList::titles() const {
    std::vector<std::string_view> titles;
    if (encoding_ != TextEncoding::Ansi) return titles;
    titles.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i) titles.emplace_back(title(i));
    return titles;
}

std::vector<std::u16string_view> WatchList::unicode_titles() const {
    std::vector<std::u16string_view> titles;
    if (encoding_ == TextEncoding::Ansi) return titles;
    titles.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i) titles.emplace_back(unicode_title(i));
    return titles;
}

}  // namespace zub
