// The program on a system whose ANSI code page is not Japanese (Western, 1252): its menu and
// its error box read in Japanese all the same, its font is asked for by its Japanese name, and
// a list saved as UTF-8 matches a Japanese title. CTest runs this program with such a locale.
#include <gtest/gtest.h>

#include "core/texts.h"
#include "core/watch_list.h"
#include "form_fixture.h"
#include "tests/support/hidden_window.h"

namespace zub::test {
namespace {

class WesternSystem : public FormTest {
protected:
    void SetUp() override {
        ASSERT_EQ(::GetACP(), 1252u) << "not a Western system: run with LANG=en_US.UTF-8";
        FormTest::SetUp();
    }
};

TEST_F(WesternSystem, TheMenuItemReadsInJapanese) {
    CreateForm();
    wchar_t text[64] = {};
    ::GetMenuStringW(form->PopupMenu1().menu(), 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"ｺﾋﾟｰ(&C)\tCtrl+C");
}

TEST_F(WesternSystem, TheCannotCreateBoxReadsInJapaneseWithThePath) {
    WriteFileBytes(watch_list_file(), "Mine\r\n");
    const support::HeldFile held(watch_list_file());  // so it can be neither read nor created
    ASSERT_TRUE(held.held());
    ErrorBoxWatcher boxes;
    CreateForm(nullptr);
    EXPECT_TRUE(boxes.unicode_text() == L"ﾌｧｲﾙ " + support::ToUnicode(watch_list_file()) + L" を作成できません.");
}

TEST_F(WesternSystem, TheReadingsFontIsAskedForByItsJapaneseName) {
    CreateForm();
    LOGFONTW font{};
    ASSERT_TRUE(::GetObjectW(form->Panel1().font(), sizeof font, &font));
    EXPECT_EQ(std::wstring(font.lfFaceName), L"ＭＳ ゴシック");
}

TEST_F(WesternSystem, AUtf8ListMatchesAJapaneseTitle) {
    const std::wstring title = L"PC へのｺﾋﾟｰと変換...";
    WriteFileBytes(watch_list_file(), support::TextFileOf({title}, support::SavedAs::kUtf8));
    CreateForm(nullptr);
    const support::UniqueWindow watched = support::HiddenWindow(title);
    ASSERT_TRUE(watched);
    EXPECT_TRUE(PumpUntil([&] { return form->Panel1().color() == clWindow; }));
}

}  // namespace
}  // namespace zub::test
