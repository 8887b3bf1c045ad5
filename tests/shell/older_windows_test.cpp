// The program on a Windows without the calls newer than 2000, as Windows 2000 and XP are:
// the form's lookup finds none of them. It starts, measures, copies and plays the end sound
// as anywhere else, laid out at the system's DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "shell/keys.h"
#include "shell/screen_scale.h"
#include "tests/support/clipboard.h"
#include "tests/support/hidden_window.h"
#include "tests/support/reading.h"

namespace zub::test {
namespace {

std::vector<std::string> asked_for;

FARPROC FindsNothing(const char* module, const char* name) {
    asked_for.push_back(std::string(module) + "!" + name);
    return nullptr;
}

TEST_F(FormTest, WithoutTheNewerCallsTheProgramStartsMeasuresCopiesAndSounds) {
    asked_for.clear();
    lookup = FindsNothing;
    CreateForm("Watched on an old Windows\r\n");
    for (const char* call : {"user32.dll!GetDpiForWindow", "user32.dll!AdjustWindowRectExForDpi",
                             "user32.dll!SystemParametersInfoForDpi", "dwmapi.dll!DwmGetWindowAttribute"})
        EXPECT_NE(std::find(asked_for.begin(), asked_for.end(), call), asked_for.end()) << call << " was not looked up";

    RECT outer{}, client{};
    ::GetWindowRect(form->handle(), &outer);
    ::GetClientRect(form->handle(), &client);
    const UINT dpi = ScreenScale::SystemDpi();
    EXPECT_EQ(form->dpi(), dpi);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(client.right, ScaledToDpi(136, dpi));
    EXPECT_EQ(client.bottom, ScaledToDpi(29, dpi));

    {
        const support::UniqueWindow watched = support::HiddenWindow("Watched on an old Windows");
        ASSERT_TRUE(watched);
        EXPECT_TRUE(PumpUntil([&] { return form->Panel1().caption() == "1 "; })) << form->Panel1().caption();
    }
    EXPECT_TRUE(PumpUntil([&] { return form->Panel1().color() == clBtnFace; }));
    EXPECT_TRUE(support::IsFrozenReading(form->Panel1().caption())) << form->Panel1().caption();
    EXPECT_EQ(platform.sounds_started, 1);

    ASSERT_TRUE(support::SetClipboardText("before"));
    PressKey(form->handle(), VK_INSERT, kShortCutCtrl);
    EXPECT_EQ(support::ClipboardText(), form->Panel1().caption().substr(0, form->Panel1().caption().size() - 1));
}

}  // namespace
}  // namespace zub::test
