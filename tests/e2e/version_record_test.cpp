// The version record of ZUBW.exe, read as Windows reads it for the file's properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

class VersionRecord : public testing::Test {
protected:
    void SetUp() override {
        const std::string path = ProgramPath();
        DWORD ignored = 0;
        record_.resize(::GetFileVersionInfoSizeA(path.c_str(), &ignored));
        ASSERT_FALSE(record_.empty()) << "no version record in " << path;
        ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(record_.size()), record_.data()));
    }

    // The string of the Japanese, code page 932 table; nothing when the entry is missing.
    std::optional<std::string> String(const std::string& name) {
        void* value = nullptr;
        UINT length = 0;
        const std::string key = "\\StringFileInfo\\041103A4\\" + name;
        if (!::VerQueryValueA(record_.data(), key.c_str(), &value, &length)) return std::nullopt;
        return length ? std::string(static_cast<const char*>(value)) : std::string();
    }

    std::vector<char> record_;
};

TEST_F(VersionRecord, TheFixedPartNamesVersionOneOfAnApplicationFor32BitWindows) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(record_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
}

TEST_F(VersionRecord, TheJapaneseTableHoldsEveryEntryTheEmptyOnesIncluded) {
    const struct {
        const char* name;
        std::optional<std::string> value;  // nothing: any wording, but not empty
    } entries[] = {
        {"ProductName", "ZUB Watch"},
        {"FileDescription", "ZUB Watch Application"},
        {"FileVersion", "1.0.0.0"},
        {"ProductVersion", "1.0.0.0"},
        {"InternalName", "ZUBW"},
        {"OriginalFilename", "ZUBW.exe"},
        {"LegalTrademarks", ""},
        {"Comments", ""},
        {"CompanyName", std::nullopt},
        {"LegalCopyright", std::nullopt},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        const auto value = String(entry.name);
        ASSERT_TRUE(value) << "missing";
        if (entry.value) {
            EXPECT_EQ(*value, *entry.value);
        } else {
            EXPECT_FALSE(value->empty());
        }
    }
    EXPECT_FALSE(String("PrivateBuild")) << "an entry that is not there is told apart";

    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(record_.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 932);
}

}  // namespace
}  // namespace zub::e2e
