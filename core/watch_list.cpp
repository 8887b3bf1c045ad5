#include "core/watch_list.h"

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

// Bit k set for each byte k of the 64 at `at` that equals `byte`.
std::uint64_t Mask64(const char* at, char byte) {
    std::uint64_t mask = 0;
#if defined(ZUB_SCAN_SSE2)
    const __m128i wanted = _mm_set1_epi8(byte);
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        mask |= static_cast<std::uint64_t>(bits) << (16 * part);
    }
#else
    for (int part = 0; part < 8; ++part) {
        const std::uint64_t ones = BytesEqual(Load8(at + 8 * part), static_cast<unsigned char>(byte)) >> 7;
        mask |= ((ones * 0x0102040810204080u) >> 56) << (8 * part);  // gathers one bit a byte
    }
#endif
    return mask;
}

// The line ends among the 64 bytes at `at`: every CR, and every LF that does not follow a
// CR; and the CRs of CR LF pairs, whose next title starts one byte later. `at[64]` must be
// readable; `cr_carry` carries a CR in the last byte from one call to the next.
struct LineEnds {
    std::uint64_t ends;
    std::uint64_t cr_lf;
};
LineEnds FindLineEnds(const char* at, std::uint64_t& cr_carry) {
    const std::uint64_t cr = Mask64(at, '\r');
    const std::uint64_t lf = Mask64(at, '\n');
    const std::uint64_t lf_after = (lf >> 1) | (static_cast<std::uint64_t>(at[kBlock] == '\n') << 63);
    const std::uint64_t cr_before = (cr << 1) | cr_carry;
    cr_carry = cr >> 63;
    return {cr | (lf & ~cr_before), cr & lf_after};
}

}  // namespace

std::vector<std::uint32_t> EndTitlesInPlace(char* bytes, std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("watch list over 4 GiB");
    const void* nul = std::memchr(bytes, '\0', size);
    const std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;
    bytes[end] = '\0';
    std::vector<std::uint32_t> starts;
    if (end == 0) return starts;
    // Whole blocks while the byte after them is in reach (bytes[end] is), the rest one by one.
    const std::size_t blocks_end = end / kBlock * kBlock;
    std::uint64_t cr_carry = 0;
    std::size_t count = 1;
    for (std::size_t i = 0; i < blocks_end; i += kBlock)
        count += static_cast<std::size_t>(__builtin_popcountll(FindLineEnds(bytes + i, cr_carry).ends));
    for (std::size_t i = blocks_end; i < end; ++i)
        count += bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'));
    starts.reserve(count);  // laid out once

    starts.push_back(0);
    const auto end_line = [&](std::size_t at, bool cr_lf) {
        bytes[at] = '\0';
        starts.push_back(static_cast<std::uint32_t>(at + 1 + cr_lf));
    };
    cr_carry = 0;
    for (std::size_t i = 0; i < blocks_end; i += kBlock) {
        const LineEnds found = FindLineEnds(bytes + i, cr_carry);
        for (std::uint64_t ends = found.ends; ends; ends &= ends - 1) {
            const int bit = __builtin_ctzll(ends);
            end_line(i + static_cast<std::size_t>(bit), (found.cr_lf >> bit) & 1);
        }
    }
    bool after_cr = cr_carry != 0;
    for (std::size_t i = blocks_end; i < end; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            end_line(i, bytes[i + 1] == '\n');
        } else if (c == '\n' && !after_cr) {
            end_line(i, false);
        }
        after_cr = c == '\r';
    }
    if (starts.back() == end) starts.pop_back();  // a final line end adds no empty title
    return starts;
}

void WatchList::Load(Platform& platform) {
    Clear();
    try {
        FileBytes bytes;
        if (platform.ReadExistingFile(SiblingFile::WatchList, bytes)) {
            if (!bytes.data()) bytes.Allocate(0);
            starts_ = EndTitlesInPlace(bytes.data(), bytes.size());
            bytes_ = std::move(bytes);
            return;
        }
    } catch (...) {
        // Whatever failed once the file was open (in practice, no memory for a large list),
        // the list is taken as one that cannot be opened; its bytes are let go by now.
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

void WatchList::TakeBuiltInTitles(std::string_view file_bytes) {
    std::memcpy(bytes_.Allocate(file_bytes.size()), file_bytes.data(), file_bytes.size());
    starts_ = EndTitlesInPlace(bytes_.data(), bytes_.size());
}

bool WatchList::IsWatchedWindowOpen(Platform& platform) const {
    for (const std::uint32_t start : starts_)
        if (platform.TopLevelWindowExists(bytes_.data() + start)) return true;
    return false;
}

void WatchList::Clear() {
    starts_ = std::vector<std::uint32_t>();
    bytes_ = FileBytes();
}

std::vector<std::string_view> WatchList::titles() const {
    std::vector<std::string_view> titles;
    titles.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i) titles.emplace_back(title(i));
    return titles;
}

}  // namespace zub
