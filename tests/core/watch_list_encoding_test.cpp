// Watch lists as editors save them: the encoding each is read in, its titles, and the
// search each kind of list makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texts.h"
#include "core/watch_list.h"
#include "fakes.h"
#include "iconv_convert.h"

namespace zub {
namespace {

using namespace std::string_literals;

const std::string kFile = "C:\\Tools\\Timer.zub";  // beside the fake's C:\Tools\Timer.exe

std::string Utf16Bytes(std::u16string_view units, TextEncoding byte_order) {
    std::string bytes;
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += byte_order == TextEncoding::Utf16Be ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}
std::string Utf16Le(std::u16string_view units) { return Utf16Bytes(units, TextEncoding::Utf16Le); }
std::string Utf16Be(std::u16string_view units) { return Utf16Bytes(units, TextEncoding::Utf16Be); }

// A title for messages: UTF-8 where iconv can make it, else its code units.
std::string Readable(std::u16string_view title) {
    const std::string le = Utf16Le(title);
    return test::IconvConverted(le, "UTF-16LE", "UTF-8").value_or("(units of " + std::to_string(title.size()) + ")");
}
std::vector<std::string> Readable(const std::vector<std::u16string_view>& titles) {
    std::vector<std::string> readable;
    for (const auto title : titles) readable.push_back(Readable(title));
    return readable;
}

struct Loaded {
    TextEncoding encoding;
    std::vector<std::string> ansi_titles;
    std::vector<std::string> unicode_titles;  // as UTF-8, to read in a failure
};

Loaded Load(const std::string& bytes) {
    test::FakePlatform platform;
    platform.files[kFile] = bytes;
    WatchList list;
    list.Load(platform);
    EXPECT_EQ(platform.files, (std::map<std::string, std::string>{{kFile, bytes}})) << "a read list is never written";
    const auto ansi = list.titles();
    return {list.encoding(), {ansi.begin(), ansi.end()}, Readable(list.unicode_titles())};
}

const std::string kMemo = "メモ帳";  // these literals are UTF-8
const std::string kResume = "Résumé – 진행 중";

TEST(WatchListEncoding, IsDecidedByTheMarkElseByValidNonAsciiUtf8ElseItIsAnsi) {
    const std::u16string resume = u"Résumé – 진행 중";
    const struct {
        const char* file;
        std::string bytes;
        TextEncoding encoding;
        std::vector<std::string> titles;  // UTF-8 for a Unicode list, the bytes for an ANSI one
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + kResume + "\r\n" + kMemo + "\r\n", TextEncoding::Utf8,
         {kResume, kMemo}},
        {"UTF-8 without a mark, CR LF", kResume + "\r\n" + kMemo + "\r\n", TextEncoding::Utf8, {kResume, kMemo}},
        {"UTF-8 without a mark, LF", kResume + "\n\n" + kMemo + "\n", TextEncoding::Utf8, {kResume, "", kMemo}},
        {"UTF-16 LE as Notepad writes it", "\xFF\xFE" + Utf16Le(resume + u"\r\nメモ帳"), TextEncoding::Utf16Le,
         {kResume, kMemo}},
        {"UTF-16 BE", "\xFE\xFF" + Utf16Be(resume + u"\r\nメモ帳\r\n"), TextEncoding::Utf16Be, {kResume, kMemo}},
        {"UTF-16: LF CR ends two lines, a lone CR one, U+0000 the list",
         "\xFF\xFE" + Utf16Le(u"A\n\rB\rC\r\n"s + u'\0' + u"D"), TextEncoding::Utf16Le, {"A", "", "B", "C"}},
        {"UTF-16 with an odd last byte", "\xFE\xFF" + Utf16Be(u"A\r\nB") + "\x43", TextEncoding::Utf16Be,
         {"A", "B"}},
        {"a UTF-8 mark alone", "\xEF\xBB\xBF", TextEncoding::Utf8, {}},
        {"a UTF-16 LE mark alone", "\xFF\xFE", TextEncoding::Utf16Le, {}},
        {"a UTF-16 BE mark alone", "\xFE\xFF", TextEncoding::Utf16Be, {}},
        {"a marked UTF-8 list with an ill-formed sequence", "\xEF\xBB\xBFGood\r\nBa\xE3\x81" "d\r\n" + kMemo,
         TextEncoding::Utf8, {"Good", "Ba\uFFFDd", kMemo}},
        {"a marked UTF-8 list with a NUL", "\xEF\xBB\xBF" + kMemo + "\r\n\0\xE3\x81"s, TextEncoding::Utf8, {kMemo}},
        {"valid UTF-8 up to a NUL, not after it", kMemo + "\r\n\0\xFF\xFE\x82\xA0"s, TextEncoding::Utf8, {kMemo}},
        {"a character beyond U+FFFF", "\xF0\x9F\x98\x80 ok", TextEncoding::Utf8, {"\xF0\x9F\x98\x80 ok"}},
        // The scan notes a byte of 0x80 or more in its 64-byte blocks and in the bytes after them.
        {"one non-ASCII byte in the first block", "\xC3\xA9" + std::string(200, 'a'), TextEncoding::Utf8,
         {"\xC3\xA9" + std::string(200, 'a')}},
        {"one non-ASCII byte after the last block", std::string(130, 'a') + "\xC3\xA9", TextEncoding::Utf8,
         {std::string(130, 'a') + "\xC3\xA9"}},
        // ANSI: every byte is the title's, as before.
        {"ASCII", "Notepad\r\nCalc", TextEncoding::Ansi, {"Notepad", "Calc"}},
        {"an overlong form without a mark", "\xC0\xAF\r\nA", TextEncoding::Ansi, {"\xC0\xAF", "A"}},
        {"a surrogate without a mark", "\xED\xA0\x80\r\n", TextEncoding::Ansi, {"\xED\xA0\x80"}},
        {"a sequence cut short by the end", kMemo + "\xE3\x81", TextEncoding::Ansi, {kMemo + "\xE3\x81"}},
        {"half a mark", "\xEF\xBB", TextEncoding::Ansi, {"\xEF\xBB"}},
        {"non-ASCII only after a NUL", "A\r\n\0\xC3\xA9"s, TextEncoding::Ansi, {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Loaded loaded = Load(c.bytes);
        EXPECT_EQ(loaded.encoding, c.encoding);
        if (c.encoding == TextEncoding::Ansi) {
            EXPECT_EQ(loaded.ansi_titles, c.titles);
            EXPECT_TRUE(loaded.unicode_titles.empty());
        } else {
            EXPECT_EQ(loaded.unicode_titles, c.titles);
            EXPECT_TRUE(loaded.ansi_titles.empty());
        }
    }
}

// An unmarked UTF-8 list is checked, decoded and split in one pass: every text of up to 5
// pieces drawn from line ends, a run of ASCII taken a word at a time, and characters of two,
// three and four bytes must give the block (units, and NULs where titles end) and the titles
// that decoding it whole and splitting the units give.
TEST(WatchListEncoding, UnmarkedUtf8IsSplitAsItsDecodedUnitsAre) {
    const std::string pieces[] = {"\r", "\n", "a", "abcdefgh", "\xC3\xA9", "\xE3\x83\xA1", "\xF0\x9F\x98\x80"};
    constexpr int kPieces = sizeof pieces / sizeof pieces[0];
    std::vector<int> digits;
    for (std::size_t length = 1; length <= 5; ++length) {
        digits.assign(length, 0);
        for (;;) {
            std::string bytes = "\xC3\xA9";  // non-ASCII, so the list is UTF-8
            for (const int digit : digits) bytes += pieces[digit];
            std::u16string expected(Utf16Length(bytes) + 1, u'\0');
            const std::size_t size = DecodeUtf8(bytes, expected.data());
            std::vector<std::u16string_view> expected_titles;
            for (const std::uint32_t start : EndTitlesInPlace(expected.data(), size))
                expected_titles.emplace_back(expected.data() + start);
            expected.resize(size);

            test::FakePlatform platform;
            platform.files[kFile] = bytes;
            WatchList list;
            list.Load(platform);
            ASSERT_EQ(list.encoding(), TextEncoding::Utf8) << ::testing::PrintToString(bytes);
            ASSERT_EQ(list.unicode_block(), expected) << ::testing::PrintToString(bytes);
            ASSERT_EQ(list.unicode_titles(), expected_titles) << ::testing::PrintToString(bytes);
            std::size_t at = 0;  // the next text in counting order
            while (at < length && ++digits[at] == kPieces) digits[at++] = 0;
            if (at == length) break;
        }
    }
}

// Shift-JIS text must never pass for UTF-8: the built-in titles, the messages, and window
// titles a user of a Japanese system watches, each a list of its own and all in one.
TEST(WatchListEncoding, ShiftJisTextStaysAnsi) {
    std::vector<std::string> titles = {
        std::string(texts::kBuiltInTitle1), std::string(texts::kBuiltInTitle2),
        std::string(texts::kCannotCreateBefore) + "C:\\Tools\\ZUBW.zub" + std::string(texts::kCannotCreateAfter),
        std::string(texts::kStreamWriteError), std::string(texts::kCopyCaption), std::string(texts::kReadingFontName)};
    const char* const readable[] = {
        "ﾌｧｲﾙ C:\\ツール\\時計.zub を作成できません",
        "無題 - メモ帳", "名前を付けて保存", "ファイルを開く", "印刷", "ページ設定", "フォルダーの参照",
        "コントロール パネル", "マイ コンピュータ", "ごみ箱", "エクスプローラー", "タスク マネージャー",
        "デバイス マネージャー", "画面のプロパティ", "日付と時刻のプロパティ", "システムのプロパティ",
        "インターネット オプション", "ネットワーク接続", "プリンタと FAX", "電卓", "ペイント", "ワードパッド",
        "コマンド プロンプト", "ファイル名を指定して実行", "検索結果", "同期中...", "接続しています...",
        "ダウンロードしています", "インストールしています...", "セットアップ", "警告", "エラー", "確認",
        "ヘルプとサポート センター", "ディスク クリーンアップ", "ｺﾋﾟｰ中...", "ﾌｧｲﾙを変換しています",
        "変換の進行状況", "モバイル デバイス", "バックアップと復元", "ＨＰＣ へのｺﾋﾟｰ", "漢字ｶﾅ混じりのﾀｲﾄﾙ",
        "ようこそ", "ｱｸﾃｨﾌﾞ ｼﾝｸ", "新しいパートナーシップ", "ハンドヘルド PC の探索"};
    for (const char* const text : readable) {
        const auto cp932 = test::IconvConverted(text, "UTF-8", "CP932");
        ASSERT_TRUE(cp932.has_value()) << text;
        titles.push_back(*cp932);
    }
    std::string all;
    for (const auto& title : titles) {
        const Loaded loaded = Load(title + "\r\n");
        EXPECT_EQ(loaded.encoding, TextEncoding::Ansi) << test::IconvConverted(title, "CP932", "UTF-8").value_or("?");
        EXPECT_EQ(loaded.ansi_titles, std::vector<std::string>{title});
        all += title + "\r\n";
    }
    const Loaded loaded = Load(all);
    EXPECT_EQ(loaded.encoding, TextEncoding::Ansi);
    EXPECT_EQ(loaded.ansi_titles, titles);
}

// A decoded list is split four units at a time where none can be a line end or a NUL:
// every text of up to 7 units drawn from CR, LF, NUL and the units just past that check
// (U+000E, and U+FFFF with its top bit set) must end its titles where its ANSI bytes would.
TEST(EndTitlesInPlace, EndsUnicodeTitlesWhereTheSameAnsiBytesEnd) {
    const char16_t units[] = {u'\r', u'\n', u'\0', u'\x0E', u'\xFFFF'};
    const char bytes[] = {'\r', '\n', '\0', 'e', 'f'};
    std::vector<int> digits;
    for (std::size_t length = 0; length <= 7; ++length) {
        digits.assign(length, 0);
        for (;;) {
            std::u16string text;
            std::string ansi;
            for (const int digit : digits) {
                text += units[digit];
                ansi += bytes[digit];
            }
            text += u'\x7F';  // the unit after the text
            ansi += '\x7F';
            const auto starts = EndTitlesInPlace(text.data(), length);
            ASSERT_EQ(starts, EndTitlesInPlace(ansi.data(), length)) << ::testing::PrintToString(ansi);
            for (std::size_t i = 0; i <= length; ++i)
                ASSERT_EQ(text[i] == 0, ansi[i] == 0) << "unit " << i << " of " << ::testing::PrintToString(ansi);
            std::size_t at = 0;  // the next text in counting order
            while (at < length && ++digits[at] == 5) digits[at++] = 0;
            if (at == length) break;
        }
    }
}

TEST(WatchListEncoding, AUnicodeListIsSearchedAsUnicodeInListOrderStoppingAtTheFirstHit) {
    test::FakePlatform platform;
    platform.files[kFile] = "Résumé\r\n\r\nZUB Watch\r\n" + kMemo;
    WatchList list;
    list.Load(platform);
    using Searched = std::vector<std::u16string>;

    EXPECT_FALSE(list.IsWatchedWindowOpen(platform));
    EXPECT_TRUE(platform.searched_unicode == (Searched{u"Résumé", u"", u"ZUB Watch", u"メモ帳"}));
    EXPECT_TRUE(platform.searched.empty());  // never the ANSI search

    platform.searched_unicode.clear();
    platform.open_unicode_windows = {u"", u"メモ帳"};  // the empty title is searched as an empty string
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform));
    EXPECT_TRUE(platform.searched_unicode == (Searched{u"Résumé", u""}));
}

TEST(WatchListEncoding, LoadingAgainTakesTheNewFilesEncoding) {
    test::FakePlatform platform;
    WatchList list;
    platform.files[kFile] = "\xFF\xFE" + Utf16Le(u"メモ帳");
    list.Load(platform);
    platform.files[kFile] = "Calc";
    list.Load(platform);
    EXPECT_EQ(list.encoding(), TextEncoding::Ansi);
    EXPECT_EQ(list.titles(), std::vector<std::string_view>{"Calc"});
    EXPECT_TRUE(list.unicode_titles().empty());
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform) == false && platform.searched_unicode.empty());
}

}  // namespace
}  // namespace zub
