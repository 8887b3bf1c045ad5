// A watch list saved in UTF-16 is searched with the Unicode API, and the measurement ends as
// any other does: one end sound and the reading frozen with its '.'.
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "tests/support/hidden_window.h"

namespace zub::test {
namespace {

using namespace std::chrono_literals;

TEST_F(FormTest, AUnicodeListsMeasurementEndsWithOneSoundAndAFrozenReading) {
    const std::wstring title = L"Résumé – 진행 중";
    WriteFileBytes(watch_list_file(), support::TextFileOf({title}, support::SavedAs::kUtf16Le));
    CreateForm(nullptr);
    {
        const support::UniqueWindow watched = support::HiddenWindow(title);
        ASSERT_TRUE(watched);
        EXPECT_TRUE(PumpUntil([&] { return form->Panel1().caption() == "1 "; })) << form->Panel1().caption();
        EXPECT_EQ(platform.sounds_started, 0);
    }
    EXPECT_TRUE(PumpUntil([&] { return form->Panel1().color() == clBtnFace; }));
    EXPECT_EQ(form->Panel1().caption(), "1.");
    PumpFor(300ms);
    EXPECT_EQ(platform.sounds_started, 1);
    EXPECT_EQ(form->Panel1().caption(), "1.");
}

}  // namespace
}  // namespace zub::test
