// The copy command and the context menu as a user reaches them: the form brought to the
// front, keys and the right button given with SendInput from this process, and the
// clipboard read back here. The system's own handling of these inputs runs as it would
// for a user, including the context-menu request it sends after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

// A second menu, opened for the context-menu request that follows the input, would show
// within this time of the first one opening or closing.
constexpr Duration kSecondMenuWait{300};
constexpr const char* kBefore = "before";
// The copy waits up to a second for a clipboard another program holds; a hold this long
// after the command outlasts the wait.
constexpr Duration kLongerThanTheCopyWaits{2000};

// The reading as the copy command puts it on the clipboard.
std::string WithoutFirstPeriod(std::string reading) {
    if (const auto dot = reading.find('.'); dot != std::string::npos) reading.erase(dot, 1);
    return reading;
}

class UserInput : public testing::Test {
protected:
    // Starts the program, with this watch list when one is given, and waits for its form.
    void Start(const std::string& watch_list = "") {
        if (!watch_list.empty()) {
            ASSERT_TRUE(program_.WriteWatchList(watch_list));
        }
        ASSERT_TRUE(program_.Start());
        ASSERT_TRUE(program_.WaitUntilFormShown());
        form_ = program_.Form();
        ASSERT_TRUE(program_.WaitForReading("0."));
    }

    void TearDown() override {
        // Nothing stays down for the next test, whatever this one left.
        ReleaseKeys({VK_SHIFT, VK_CONTROL, VK_APPS});
        if (!program_.IsRunning()) return;
        CloseAnyMenu();
        EXPECT_EQ(program_.Close(), 0u) << "the program did not end by itself";
    }

    // Keys given to the form in front.
    bool Press(const std::vector<WORD>& keys) { return BringToFront(form_) && PressKeys(keys); }

    std::vector<HWND> Menus() const { return OpenMenus(program_.process_id()); }
    // The one menu the program has open, once there is one.
    HWND WaitForMenu() const {
        std::vector<HWND> menus;
        WaitUntil([&] { return !(menus = Menus()).empty() || !program_.IsRunning(); });
        return menus.size() == 1 ? menus.front() : nullptr;
    }

    // Closes a menu left open by a failed check, so the next case starts without one.
    void CloseAnyMenu() {
        if (Menus().empty()) return;
        PressKeys({VK_ESCAPE});
        WaitUntil([&] { return Menus().empty(); });
    }

    // Waits until everything given so far has been handled: the program takes its input
    // in order, so a menu opened by a later key comes after it. A menu still open from
    // earlier input must close first (its command runs after it closes), or it would be
    // taken for the new one. The menu is closed again.
    bool AllInputHandled() {
        if (!WaitUntil([&] { return Menus().empty(); })) return false;
        if (!Press({VK_APPS}) || !WaitForMenu() || !PressKeys({VK_ESCAPE})) return false;
        return WaitUntil([&] { return Menus().empty(); });
    }

    // What the program puts on the clipboard, holding kBefore until then, for this input.
    std::string CopiedBy(const std::function<bool()>& input) {
        if (!SetClipboardText(kBefore)) return "(the clipboard could not be set)";
        const DWORD changes = ClipboardChanges();
        if (!input()) return "(the input was not taken)";
        if (!WaitUntil([&] { return ClipboardChanges() != changes; })) return "(nothing copied)";
        std::optional<std::string> text;
        WaitUntil([&] { return (text = ClipboardText()).has_value(); });
        return text.value_or("(no text)");
    }
    std::string CopiedBy(const std::vector<WORD>& keys) {
        return CopiedBy([&] { return Press(keys); });
    }

    // True when this input leaves the clipboard as it was, once the program has handled it.
    testing::AssertionResult CopiesNothing(const std::vector<WORD>& keys) {
        if (!SetClipboardText(kBefore)) return testing::AssertionFailure() << "the clipboard could not be set";
        const DWORD changes = ClipboardChanges();
        if (!Press(keys) || !AllInputHandled()) return testing::AssertionFailure() << "the input was not handled";
        if (ClipboardChanges() != changes)
            return testing::AssertionFailure() << "the clipboard changed to \"" << ClipboardText().value_or("(no text)")
                                               << "\"";
        return testing::AssertionSuccess();
    }

    ProgramUnderTest program_;
    HWND form_ = nullptr;
};

TEST_F(UserInput, CtrlCAndCtrlInsertCopyTheReadingAndOtherKeysDoNot) {
    Start();
    const struct {
        const char* name;
        std::vector<WORD> keys;
        bool copies;
    } cases[] = {
        {"Ctrl+C", {VK_CONTROL, 'C'}, true},
        {"Ctrl+Insert", {VK_CONTROL, VK_INSERT}, true},
        {"Ctrl+Shift+Insert", {VK_CONTROL, VK_SHIFT, VK_INSERT}, false},
        {"Ctrl+Shift+C", {VK_CONTROL, VK_SHIFT, 'C'}, false},
        {"C", {'C'}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.copies) {
            // Before the first measurement the reading is "0.".
            EXPECT_EQ(CopiedBy(c.keys), "0");
        } else {
            EXPECT_TRUE(CopiesNothing(c.keys));
        }
    }
    EXPECT_EQ(program_.Reading(), "0.");
}

// The window with the keyboard focus on the program's thread.
HWND FocusOf(HWND window) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread)) return nullptr;
    return thread.hwndFocus;
}

// The taskbar button, Alt+Tab and a task manager's "switch to" activate the program's
// application window, not its form: the keys typed next must still copy.
TEST_F(UserInput, CtrlCCopiesOnceTheTaskbarButtonHasActivatedTheProgram) {
    Start();
    const HWND application = program_.Application();
    // Another program's window, in front: on a thread that handles its messages, as the
    // activation that leaves it needs.
    TitledWindow other(UniqueTitle("ZUB Watch e2e in front"));
    ASSERT_TRUE(other.handle());
    ::ShowWindow(other.handle(), SW_SHOW);
    const struct {
        const char* how;
        bool minimise_first;
    } cases[] = {
        {"activated while another window is in front", false},
        {"minimised, restored, then activated", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.minimise_first) {
            ::PostMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(application) && !::IsWindowVisible(form_); }));
            ::PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
            ASSERT_TRUE(WaitUntil([&] { return !::IsIconic(application) && ::IsWindowVisible(form_); }));
        }
        ASSERT_TRUE(BringToFront(other.handle()));
        ASSERT_TRUE(BringToFront(form_, application))
            << "the focus is on " << (FocusOf(application) == application ? "the application window" : "no form");
        ASSERT_EQ(FocusOf(application), form_);
        EXPECT_EQ(CopiedBy([] { return PressKeys({VK_CONTROL, 'C'}); }), "0");
    }
}

TEST_F(UserInput, CopiesTheReadingWhileItCountsAndOnceItIsFrozen) {
    const std::string title = UniqueTitle("ZUB Watch e2e input");
    Start(title + "\r\n");
    std::string frozen;
    {
        TitledWindow watched(title);
        ASSERT_TRUE(watched.handle());
        ASSERT_TRUE(program_.WaitForReading("0 "));
        // A few copies about a third of a second apart, so both halves of a second come up;
        // each copy is one of the readings shown while its key was being handled.
        for (int i = 0; i < 4; ++i) {
            ReadingLog log(program_);
            const DWORD changes = ClipboardChanges();
            ASSERT_TRUE(Press({VK_CONTROL, static_cast<WORD>(i % 2 ? VK_INSERT : 'C')}));
            ASSERT_TRUE(log.RecordUntil([&] { return ClipboardChanges() != changes; })) << "nothing was copied";
            log.RecordFor(Duration(0));
            const auto copied = ClipboardText();
            ASSERT_TRUE(copied);
            EXPECT_TRUE(std::any_of(log.readings().begin(), log.readings().end(),
                                    [&](const std::string& reading) { return WithoutFirstPeriod(reading) == *copied; }))
                << "copied \"" << *copied << "\" while the readings were " << Describe(log.readings());
            EXPECT_EQ(copied->find('.'), std::string::npos) << *copied;
            log.RecordFor(Duration(330));
        }
        ASSERT_TRUE(WaitUntil([&] { return ReadingSeconds(program_.Reading().value_or("0")) >= 2; }));
    }
    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE);
    ASSERT_TRUE(WaitUntil([&] { return program_.PanelBackground() == idle; })) << "the measurement did not end";
    frozen = program_.Reading().value_or("");
    ASSERT_TRUE(IsFrozenReading(frozen)) << frozen;
    EXPECT_GE(ReadingSeconds(frozen), 2);
    EXPECT_EQ(CopiedBy({VK_CONTROL, 'C'}), frozen.substr(0, frozen.size() - 1));
    EXPECT_EQ(CopiedBy({VK_CONTROL, VK_INSERT}), frozen.substr(0, frozen.size() - 1));
    EXPECT_EQ(program_.Reading(), frozen) << "copying changed the reading";
}

TEST_F(UserInput, EachWayToTheMenuOpensItOnceAndItsKeysCopyOrCloseIt) {
    Start();
    const RECT client = ClientRectOnScreen(form_);
    const POINT origin{client.left, client.top};
    const POINT pointer{client.left + 30, client.top + 12};  // over the panel
    // Shift and the context-menu key stay down, repeating, until the menu has closed, as a
    // slow hand keeps them. The system then asks the form for a context menu once more,
    // after the first has closed: for Shift+F10 when its default handling finds Shift
    // still down, for the context-menu key as it goes up. The form opens no second menu.
    const struct {
        const char* name;
        std::function<bool()> open;
        std::vector<WORD> held;
        POINT corner;
    } openings[] = {
        {"Shift+F10", [&] { return BringToFront(form_) && HoldKeys({VK_SHIFT}) && PressKeys({VK_F10}); },
         {VK_SHIFT}, origin},
        {"the context-menu key", [&] { return BringToFront(form_) && HoldKeys({VK_APPS}); }, {VK_APPS}, origin},
        {"the right button",
         [&] {
             if (!BringToFront(form_) || !PressRight(pointer)) return false;
             EXPECT_TRUE(HoldsFor([&] { return Menus().empty(); }, kSecondMenuWait))
                 << "the menu opened as the button went down";
             return ReleaseRight(pointer);
         },
         {}, pointer},
    };
    const struct {
        const char* name;
        WORD key;
        bool copies;
    } closings[] = {{"Escape", VK_ESCAPE, false}, {"C", 'C', true}};

    for (const auto& opening : openings) {
        for (const auto& closing : closings) {
            SCOPED_TRACE(std::string(opening.name) + ", then " + closing.name);
            ASSERT_TRUE(SetClipboardText(kBefore));
            const DWORD changes = ClipboardChanges();
            ASSERT_TRUE(opening.open());
            const HWND menu = WaitForMenu();
            ASSERT_TRUE(menu) << Menus().size() << " menus";
            RECT rect{};
            ::GetWindowRect(menu, &rect);
            EXPECT_EQ(rect.left, opening.corner.x);
            EXPECT_EQ(rect.top, opening.corner.y);
            EXPECT_TRUE(HoldsFor([&] { return Menus() == std::vector<HWND>{menu}; }, kSecondMenuWait))
                << "a second menu opened";

            ASSERT_TRUE(HoldKeys(opening.held));  // held keys repeat
            ASSERT_TRUE(PressKeys({closing.key}));
            EXPECT_TRUE(WaitUntil([&] { return Menus().empty(); })) << "the menu stayed open";
            EXPECT_TRUE(HoldsFor([&] { return Menus().empty(); }, kSecondMenuWait))
                << "a second menu opened once the first had closed";
            CloseAnyMenu();
            ASSERT_TRUE(ReleaseKeys(opening.held));
            EXPECT_TRUE(HoldsFor([&] { return Menus().empty(); }, kSecondMenuWait))
                << "a menu opened as the keys went up";
            CloseAnyMenu();
            if (closing.copies) {
                EXPECT_TRUE(WaitUntil([&] { return ClipboardChanges() != changes; })) << "nothing was copied";
                EXPECT_EQ(ClipboardText().value_or("(no text)"), "0");
            } else {
                EXPECT_EQ(ClipboardChanges(), changes) << "copied \"" << ClipboardText().value_or("") << "\"";
            }
        }
    }
}

TEST_F(UserInput, TheRightButtonOnTheCaptionOpensTheWindowMenuOnce) {
    Start();
    // The size of each menu, opened from the keyboard: the window menu with Alt+Space, ours
    // with the context-menu key.
    const auto menu_size = [&](const std::vector<WORD>& keys) {
        SIZE size{};
        RECT rect{};
        if (Press(keys)) {
            if (const HWND menu = WaitForMenu(); menu && ::GetWindowRect(menu, &rect))
                size = {rect.right - rect.left, rect.bottom - rect.top};
        }
        PressKeys({VK_ESCAPE});
        WaitUntil([&] { return Menus().empty(); });
        PressKeys({VK_ESCAPE});  // out of the menu mode that Alt leaves behind
        return size;
    };
    const SIZE our_menu = menu_size({VK_APPS});
    const SIZE window_menu = menu_size({VK_MENU, VK_SPACE});
    ASSERT_GT(window_menu.cy, 0) << "Alt+Space opened no menu";
    ASSERT_GT(our_menu.cy, 0) << "the context-menu key opened no menu";
    ASSERT_NE(window_menu.cy, our_menu.cy) << "the two menus cannot be told apart";

    RECT outer{};
    ::GetWindowRect(form_, &outer);
    const RECT client = ClientRectOnScreen(form_);
    const POINT caption{client.left + 30, (outer.top + client.top) / 2};
    ASSERT_TRUE(BringToFront(form_) && ClickRight(caption));
    const HWND menu = WaitForMenu();
    ASSERT_TRUE(menu) << Menus().size() << " menus";
    RECT rect{};
    ::GetWindowRect(menu, &rect);
    EXPECT_EQ(rect.left, caption.x);
    EXPECT_EQ(rect.top, caption.y);
    EXPECT_EQ(rect.right - rect.left, window_menu.cx);
    EXPECT_EQ(rect.bottom - rect.top, window_menu.cy) << "not the window menu";
    EXPECT_TRUE(HoldsFor([&] { return Menus() == std::vector<HWND>{menu}; }, kSecondMenuWait))
        << "a second menu opened";
    ASSERT_TRUE(PressKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitUntil([&] { return Menus().empty(); }));
    EXPECT_TRUE(HoldsFor([&] { return Menus().empty(); }, kSecondMenuWait)) << "a menu opened once the first had closed";
}

TEST_F(UserInput, AClipboardHeldByAnotherProgramIsLeftAsItWas) {
    Start();
    ASSERT_TRUE(SetClipboardText(kBefore));
    {
        const HeldClipboard held;
        ASSERT_TRUE(held.held());
        const DWORD changes = ClipboardChanges();
        // The shortcut, and the command from the menu.
        ASSERT_TRUE(Press({VK_CONTROL, 'C'}));
        ASSERT_TRUE(Press({VK_APPS}));
        ASSERT_TRUE(WaitForMenu());
        ASSERT_TRUE(PressKeys({'C'}));
        ASSERT_TRUE(AllInputHandled());
        // The program gives up the copy while the clipboard is still held, and answers all the while.
        EXPECT_TRUE(HoldsFor([&] { return program_.Reading().has_value(); }, kLongerThanTheCopyWaits));
        EXPECT_TRUE(program_.IsRunning());
        EXPECT_EQ(ClipboardChanges(), changes);
    }
    EXPECT_EQ(ClipboardText().value_or("(no text)"), kBefore);
    EXPECT_TRUE(program_.IsRunning());
    // Once the clipboard is free again, copying works.
    EXPECT_EQ(CopiedBy({VK_CONTROL, 'C'}), "0");
}

// A clipboard history or a remote desktop's redirection holds the clipboard for a moment: the
// copy waits for it.
TEST_F(UserInput, AClipboardHeldForAMomentByAnotherProgramTakesTheCopyOnceFree) {
    Start();
    for (const Duration hold : {Duration(150), Duration(400)}) {
        SCOPED_TRACE(hold.count());
        EXPECT_EQ(CopiedBy([&] {
                      const HeldClipboard held;
                      if (!held.held() || !Press({VK_CONTROL, 'C'})) return false;
                      std::this_thread::sleep_for(hold);
                      return true;
                  }),
                  "0");
    }
}

TEST_F(UserInput, TheReadingCountsOnWhileACopyWaitsAndTheCopyIsAReadingOfTheCommand) {
    const std::string title = UniqueTitle("ZUB Watch e2e held clipboard");
    Start(title + "\r\n");
    TitledWindow watched(title);
    ASSERT_TRUE(watched.handle());
    ASSERT_TRUE(program_.WaitForReading("0 "));
    std::vector<std::string> while_held;
    const std::string copied = CopiedBy([&] {
        const HeldClipboard held;
        ReadingLog log(program_);
        if (!held.held() || !Press({VK_CONTROL, 'C'})) return false;
        // Held until the reading moves on (half a second at most), well within the copy's wait.
        const bool moved = log.RecordUntil([&] { return log.readings().size() >= 2; });
        while_held = log.readings();
        return moved;
    });
    EXPECT_GE(while_held.size(), 2u) << "the reading stood still while the copy waited";
    EXPECT_TRUE(std::any_of(while_held.begin(), while_held.end(),
                            [&](const std::string& reading) { return WithoutFirstPeriod(reading) == copied; }))
        << "copied \"" << copied << "\"; shown while it waited: " << Describe(while_held);
}

}  // namespace
}  // namespace zub::e2e
