// Our window layer's lifetime rule: each window class destroys its window with its object.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "shell/panel.h"
#include "shell/popup_menu.h"
#include "shell/timer.h"
#include "shell/window.h"

namespace zub {
namespace {

TEST(WindowLifetime, EachWindowGoesWithItsObject) {
    HWND application_window = nullptr;
    {
        Application application(u"Window lifetime");
        application_window = application.handle();
        std::vector<HWND> windows;
        {
            Panel panel(application, "0.");
            panel.CreateIn(application.handle(), {0, 0, 10, 10}, -10);
            Timer timer(application, kPollPeriodMs);
            timer.Start([] {});
            PopupMenu menu(application);
            menu.CreateWindowOfItsOwn();
            windows = {panel.handle(), timer.handle(), menu.handle()};
            for (const HWND window : windows) ASSERT_TRUE(::IsWindow(window));
        }
        for (const HWND window : windows) EXPECT_FALSE(::IsWindow(window));
        ASSERT_TRUE(::IsWindow(application_window));
    }
    EXPECT_FALSE(::IsWindow(application_window));
}

}  // namespace
}  // namespace zub
