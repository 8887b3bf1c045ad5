// Sets ZUBW.exe in its idle and watching states and with its context menu open, one after
// the other, then another copy started at 200 % screen scaling (192 DPI) watching, for the
// screenshots in docs/ (scripts/screenshots takes them). The two sides meet through files in
// a folder: for each state this writes STATE.ready, holding the rectangle to take as
// "left top width height" (the form's outer rectangle, with the menu when one is open), and
// goes on once STATE.taken appears.
//
// Usage: zubw_stage.exe FOLDER [STATE...]
//   (states: idle watching menu scaled-200; all when none given)
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace {

using namespace zub::e2e;

constexpr Duration kShotDeadline{120'000};

bool Fail(const char* what) {
    std::fprintf(stderr, "zubw_stage: %s\n", what);
    return false;
}

bool Offer(const ProgramUnderTest& program, const std::string& folder, const char* state, HWND menu = nullptr) {
    RECT outer{};
    ::GetWindowRect(program.Form(), &outer);
    if (menu) {
        RECT menu_rect{};
        ::GetWindowRect(menu, &menu_rect);
        ::UnionRect(&outer, &outer, &menu_rect);
    }
    const std::string rect = std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
                             std::to_string(outer.right - outer.left) + " " + std::to_string(outer.bottom - outer.top);
    if (!WriteFileBytes(folder + "\\" + state + ".ready", rect + "\n")) return Fail("cannot write to the folder");
    if (!WaitUntil([&] { return ReadFileBytes(folder + "\\" + state + ".taken").has_value(); }, kShotDeadline))
        return Fail("no screenshot was taken");
    return true;
}

const std::string kTitle = "ZUB Watch demo";

bool StartShown(ProgramUnderTest& program) {
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    if (!program.WriteWatchList(kTitle + "\r\n") || !program.Start() || !program.WaitUntilFormShown())
        return Fail("the program did not start");
    return WaitUntil([&] { return program.PanelBackground() == idle; }) || Fail("the panel is not drawn");
}

// The program counting "2 " while a window of the watched title is open.
bool OfferWatching(const ProgramUnderTest& program, const std::string& folder, const char* state) {
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE), watching = ::GetSysColor(COLOR_WINDOW);
    TitledWindow watched(kTitle);
    if (!program.WaitForReading("2 ") || !WaitUntil([&] { return program.PanelBackground() == watching; }))
        return Fail("the program did not start watching");
    if (!Offer(program, folder, state)) return false;
    watched.Close();
    return WaitUntil([&] { return program.PanelBackground() == idle; }) || Fail("the measurement did not end");
}

bool StageAtTheSessionsDpi(const std::string& folder, const std::function<bool(const char*)>& wanted) {
    ProgramUnderTest program;
    if (!StartShown(program)) return false;
    if (wanted("idle") && !Offer(program, folder, "idle")) return false;
    if (wanted("watching") && !OfferWatching(program, folder, "watching")) return false;

    if (wanted("menu")) {
        // Opened with the right button at the panel's lower left corner, so the reading stays in view.
        const RECT client = ClientRectOnScreen(program.Form());
        const POINT pointer{client.left + 6, client.bottom - 2};
        if (!BringToFront(program.Form()) || !ClickRight(pointer)) return Fail("the right button was not taken");
        HWND menu = nullptr;
        if (!WaitUntil([&] {
                const auto menus = OpenMenus(program.process_id());
                menu = menus.empty() ? nullptr : menus.front();
                return menu != nullptr;
            }))
            return Fail("the menu did not open");
        ::Sleep(500);  // drawn in full
        if (!Offer(program, folder, "menu", menu)) return false;
        PressKeys({VK_ESCAPE});
        if (!WaitUntil([&] { return OpenMenus(program.process_id()).empty(); })) return Fail("the menu stayed open");
    }
    return program.Close() == 0u || Fail("the program did not end by itself");
}

// A copy started while the screen is at 192 DPI, alone on the screen: the other has ended.
bool StageScaled200(const std::string& folder) {
    const ScreenDpi screen(192);
    if (!screen.set()) return Fail("cannot set the screen's DPI");
    // The menu's click left the pointer where this larger form stands: its hint would cover
    // the reading.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ProgramUnderTest program;
    if (!StartShown(program) || !OfferWatching(program, folder, "scaled-200")) return false;
    return program.Close() == 0u || Fail("the program did not end by itself");
}

bool Stage(const std::string& folder, const std::vector<std::string>& states) {
    const auto wanted = [&](const char* state) {
        return states.empty() || std::find(states.begin(), states.end(), state) != states.end();
    };
    if ((wanted("idle") || wanted("watching") || wanted("menu")) && !StageAtTheSessionsDpi(folder, wanted))
        return false;
    return !wanted("scaled-200") || StageScaled200(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zubw_stage.exe FOLDER [STATE...]   (states: idle watching menu scaled-200)\n");
        return 2;
    }
    MeasureInScreenPixels();  // the rectangles offered are cut from the screen's picture
    return Stage(argv[1], std::vector<std::string>(argv + 2, argv + argc)) ? 0 : 1;
}
