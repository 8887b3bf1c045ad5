#include "core/ansi_text.h"

#include <gtest/gtest.h>

namespace zub {
namespace {

TEST(SiblingFileName, ReplacesOnlyTheExtensionOfTheFileName) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Tools\\Timer.exe", "C:\\Tools\\Timer.zub"},
        {"C:\\Tools\\Timer", "C:\\Tools\\Timer.zub"},            // no extension
        {"C:\\v1.2\\Timer", "C:\\v1.2\\Timer.zub"},              // '.' only in a folder
        {"C:\\v1.2\\Timer.tar.exe", "C:\\v1.2\\Timer.tar.zub"},  // the last '.' counts
        {"C:Timer", "C:Timer.zub"},                                  // drive-relative
        {"Timer.", "Timer.zub"},
        // 表 is 95 5C: its trail byte is no folder separator.
        {"C:\\a.b\\\x95\x5C.exe", "C:\\a.b\\\x95\x5C.zub"},
        // ソ is 83 5C: a name without an extension, in a folder with a '.'.
        {"C:\\a.b\\\x83\x5C", "C:\\a.b\\\x83\x5C.zub"},
        // Half-width katakana are single bytes.
        {"C:\\\xBA\xCB\xDF\xB0.exe", "C:\\\xBA\xCB\xDF\xB0.zub"},
    };
    for (const auto& c : cases) EXPECT_EQ(SiblingFileName(c.path, ".zub", IsCp932LeadByte), c.expected) << c.path;
}

TEST(SiblingFileName, WithoutTheLeadByteRuleATrailByteWouldCutTheName) {
    // The same path read byte by byte: the 5C counts as '\', so the '.' before it is
    // in a "folder" and the extension is appended. This is the fault the rule prevents.
    const auto no_lead_bytes = [](unsigned char) { return false; };
    EXPECT_EQ(SiblingFileName("C:\\x.\x83\x5C" "a", ".zub", IsCp932LeadByte), "C:\\x.zub");
    EXPECT_EQ(SiblingFileName("C:\\x.\x83\x5C" "a", ".zub", no_lead_bytes), "C:\\x.\x83\x5C" "a.zub");
}

TEST(Cp932LeadByte, CoversBothRanges) {
    for (int byte : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsCp932LeadByte(static_cast<unsigned char>(byte))) << byte;
    for (int byte : {0x00, 0x5C, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF})
        EXPECT_FALSE(IsCp932LeadByte(static_cast<unsigned char>(byte))) << byte;
}

TEST(ErrorBoxText, AddsAPeriodUnlessTheMessageEndsInACharacterNoGreaterThanAPeriod) {
    const struct {
        std::u16string_view message;
        std::u16string_view shown;
    } cases[] = {
        {u"Disk full", u"Disk full."},
        {u"Disk full.", u"Disk full."},
        {u"Disk full!", u"Disk full!"},  // '!' is below '.'
        {u"(x)/", u"(x)/."},             // '/' is just above '.'
        {u"", u"."},
        {u"エラー", u"エラー."},  // a double-byte character in Shift-JIS
        {u"ｴﾗｰ", u"ｴﾗｰ."},        // half-width katakana are above '.'
    };
    for (const auto& c : cases) EXPECT_TRUE(ErrorBoxText(c.message) == c.shown);
}

}  // namespace
}  // namespace zub
