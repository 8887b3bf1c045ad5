// Sets ZUBW.exe in its idle and then its watching state, one after the other, for the
// screenshots in docs/ (scripts/screenshots takes them). The two sides meet through files
// in a folder: for each state this writes STATE.ready, holding the form's outer rectangle
// as "left top width height", and goes on once STATE.taken appears.
//
// Usage: zubw_stage.exe FOLDER
#include <cstdio>
#include <string>

#include "tests/e2e/driver.h"

namespace {

using namespace zub::e2e;

constexpr Duration kShotDeadline{120'000};

bool Fail(const char* what) {
    std::fprintf(stderr, "zubw_stage: %s\n", what);
    return false;
}

bool Offer(const ProgramUnderTest& program, const std::string& folder, const char* state) {
    RECT outer{};
    ::GetWindowRect(program.Form(), &outer);
    const std::string rect = std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
                             std::to_string(outer.right - outer.left) + " " + std::to_string(outer.bottom - outer.top);
    if (!WriteFileBytes(folder + "\\" + state + ".ready", rect + "\n")) return Fail("cannot write to the folder");
    if (!WaitUntil([&] { return ReadFileBytes(folder + "\\" + state + ".taken").has_value(); }, kShotDeadline))
        return Fail("no screenshot was taken");
    return true;
}

bool Stage(const std::string& folder) {
    const std::string title = "ZUB Watch demo";
    ProgramUnderTest program;
    if (!program.WriteWatchList(title + "\r\n") || !program.Start() || !program.WaitUntilFormShown())
        return Fail("the program did not start");
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE), watching = ::GetSysColor(COLOR_WINDOW);
    if (!WaitUntil([&] { return program.PanelBackground() == idle; })) return Fail("the panel is not drawn");
    if (!Offer(program, folder, "idle")) return false;

    TitledWindow watched(title);
    if (!program.WaitForReading("2 ") || !WaitUntil([&] { return program.PanelBackground() == watching; }))
        return Fail("the program did not start watching");
    if (!Offer(program, folder, "watching")) return false;
    watched.Close();
    return program.Close() == 0u || Fail("the program did not end by itself");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zubw_stage.exe FOLDER\n");
        return 2;
    }
    return Stage(argv[1]) ? 0 : 1;
}
