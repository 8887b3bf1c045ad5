// Every Japanese text of the program as its Shift-JIS (code page 932) bytes, for the places
// that keep bytes (the watch list file, the search of an ANSI list), and those the user reads
// as UTF-16, shown through the Unicode API on a system of any code page.
// Split literals ("\x83" "b") keep a following letter from joining the hex escape.
#pragma once

#include <string_view>

namespace zub::texts {

inline constexpr std::string_view kAppTitle = "ZUB Watch";
inline constexpr std::u16string_view kAppTitleUtf16 = u"ZUB Watch";

// "H/PC へのｺﾋﾟｰと変換..." and "PC へのｺﾋﾟｰと変換...": the built-in watch list.
inline constexpr std::string_view kBuiltInTitle1 =
    "H/PC \x82\xD6\x82\xCC\xBA\xCB\xDF\xB0\x82\xC6\x95\xCF\x8A\xB7...";
inline constexpr std::string_view kBuiltInTitle2 =
    "PC \x82\xD6\x82\xCC\xBA\xCB\xDF\xB0\x82\xC6\x95\xCF\x8A\xB7...";

// "ﾌｧｲﾙ %s を作成できません": a file cannot be created; %s is its path.
inline constexpr std::string_view kCannotCreateBefore = "\xCC\xA7\xB2\xD9 ";
inline constexpr std::string_view kCannotCreateAfter =
    " \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
inline constexpr std::u16string_view kCannotCreateBeforeUtf16 = u"ﾌｧｲﾙ ";
inline constexpr std::u16string_view kCannotCreateAfterUtf16 = u" を作成できません";
// "ｽﾄﾘｰﾑへの書き込みｴﾗｰ": a file was created but not written in full.
inline constexpr std::string_view kStreamWriteError =
    "\xBD\xC4\xD8\xB0\xD1\x82\xD6\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\xB4\xD7\xB0";
inline constexpr std::u16string_view kStreamWriteErrorUtf16 = u"ｽﾄﾘｰﾑへの書き込みｴﾗｰ";

// "ｺﾋﾟｰ(&C)": the copy command of the context menu.
inline constexpr std::string_view kCopyCaption = "\xBA\xCB\xDF\xB0(&C)";
inline constexpr std::u16string_view kCopyCaptionUtf16 = u"ｺﾋﾟｰ(&C)";

// "ＭＳ ゴシック": the reading's font.
inline constexpr std::string_view kReadingFontName = "\x82l\x82r \x83S\x83V\x83" "b\x83N";
inline constexpr std::u16string_view kReadingFontNameUtf16 = u"ＭＳ ゴシック";

// What a screen reader says of the reading, shown through the Unicode API only: 「12 秒、計測中」
// its name while it counts, 「経過時間」 its description, 「計測終了、12 秒」 once at the end.
inline constexpr std::u16string_view kReadingDescriptionUtf16 = u"経過時間";
inline constexpr std::u16string_view kSecondsUtf16 = u" 秒";
inline constexpr std::u16string_view kWordSeparatorUtf16 = u"、";
inline constexpr std::u16string_view kWaitingUtf16 = u"待機中";
inline constexpr std::u16string_view kCountingUtf16 = u"計測中";
inline constexpr std::u16string_view kEndedUtf16 = u"計測終了";

}  // namespace zub::texts
