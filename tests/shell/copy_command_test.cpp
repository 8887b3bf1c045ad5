// The copy command, the context menu and the keys that reach them, inside the test process.
// Keys are sent as messages with the thread's keyboard state set to the modifiers held.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/texts.h"
#include "form_fixture.h"
#include "shell/handles.h"
#include "shell/keys.h"
#include "tests/support/clipboard.h"
#include "tests/support/hidden_window.h"

namespace zub::test {
namespace {

using std::chrono::milliseconds;
using support::ClipboardText;
using support::HeldClipboard;
using support::SetClipboardText;
using support::WaitUntil;

// Watches, from another thread, for the context menus the form opens; each one is handed
// to `while_open` and then closed with Escape (or by what `while_open` did).
class MenuWatcher {
public:
    explicit MenuWatcher(HWND form, std::function<void(HWND menu)> while_open = {})
        : form_(form), while_open_(std::move(while_open)), thread_([this] { Watch(); }) {}
    ~MenuWatcher() {
        stop_ = true;
        thread_.join();
    }
    int menus() const { return menus_; }
    POINT last_corner() const { return {corner_x_, corner_y_}; }

private:
    static HWND OpenMenu() {
        const HWND menu = ::FindWindowA("#32768", nullptr);
        return menu && ::IsWindowVisible(menu) ? menu : nullptr;
    }
    void Watch() {
        while (!stop_) {
            if (const HWND menu = OpenMenu()) {
                RECT rect{};
                ::GetWindowRect(menu, &rect);
                corner_x_ = rect.left;
                corner_y_ = rect.top;
                ++menus_;
                if (while_open_) while_open_(menu);
                if (OpenMenu() == menu) ::PostMessageA(form_, WM_KEYDOWN, VK_ESCAPE, 0);
                WaitUntil([&] { return OpenMenu() != menu; });
            }
            support::Pause();
        }
    }

    HWND form_;
    std::function<void(HWND)> while_open_;
    std::atomic<bool> stop_{false};
    std::atomic<int> menus_{0};
    std::atomic<LONG> corner_x_{-1}, corner_y_{-1};
    std::thread thread_;
};

// The clipboard held open by another thread of the test, as another program holds it (Windows
// tells holders apart by their thread), from construction until Release().
class ClipboardHolder {
public:
    ClipboardHolder()
        : thread_([this] {
              const HeldClipboard held;
              state_ = held.held() ? kHeld : kRefused;
              WaitUntil([&] { return release_.load(); });
          }) {
        WaitUntil([&] { return state_ != kOpening; });
    }
    ~ClipboardHolder() { Release(); }
    bool held() const { return state_ == kHeld; }
    void Release() {
        release_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    enum { kOpening, kHeld, kRefused };
    std::atomic<int> state_{kOpening};
    std::atomic<bool> release_{false};
    std::thread thread_;
};

// Reads the reading from another thread every 100 ms, as another program would, until stopped:
// the readings seen, and how often the form did not answer within a second.
class ReadingReader {
public:
    explicit ReadingReader(HWND panel)
        : thread_([this, panel] {
              while (!stop_) {
                  char text[16] = {};
                  DWORD_PTR result = 0;
                  if (!::SendMessageTimeoutA(panel, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                             SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, &result))
                      ++unanswered_;
                  else if (readings_.empty() || readings_.back() != text)
                      readings_.push_back(text);
                  std::this_thread::sleep_for(milliseconds(100));
              }
              done_ = true;
          }) {}
    ~ReadingReader() { Stop(); }
    // The form's thread answers while it waits for the last read.
    std::vector<std::string> Stop() {
        stop_ = true;
        PumpUntil([&] { return done_.load(); });
        if (thread_.joinable()) thread_.join();
        return readings_;
    }
    int unanswered() const { return unanswered_; }

private:
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<int> unanswered_{0};
    std::vector<std::string> readings_;  // the thread's own until it is done
    std::thread thread_;
};

POINT ClientToScreenPoint(HWND window, POINT point) {
    ::ClientToScreen(window, &point);
    return point;
}

TEST(ShortCutText, NamesTheModifiersInOrderBeforeTheKey) {
    EXPECT_EQ(ShortCutText(16451), "Ctrl+C");
    EXPECT_EQ(ShortCutText(kShortCutShift | kShortCutCtrl | kShortCutAlt | 'C'), "Shift+Ctrl+Alt+C");
    EXPECT_EQ(ShortCutText(kShortCutAlt | '7'), "Alt+7");
}

class CopyCommand : public FormTest {};

TEST_F(CopyCommand, CopiesTheReadingWithoutItsFirstPeriod) {
    CreateForm();
    const struct {
        const char* reading;
        const char* copied;
    } cases[] = {{"0.", "0"}, {"37.", "37"}, {"12.", "12"}, {"12 ", "12 "}};
    for (const auto& c : cases) {
        form->Panel1().set_caption(c.reading);
        ASSERT_TRUE(SetClipboardText("before"));
        PressKey(form->handle(), 'C', kShortCutCtrl);
        EXPECT_EQ(ClipboardText(), c.copied) << "Ctrl+C on " << c.reading;
        ASSERT_TRUE(SetClipboardText("before"));
        PressKey(form->handle(), VK_INSERT, kShortCutCtrl);
        EXPECT_EQ(ClipboardText(), c.copied) << "Ctrl+Insert on " << c.reading;
    }
}

TEST_F(CopyCommand, HandsOverAMovableBlockOfTheTextAndItsNulOwnedByTheApplicationWindow) {
    CreateForm();
    form->Panel1().set_caption("37.");
    ASSERT_TRUE(SetClipboardText("before"));
    PressKey(form->handle(), 'C', kShortCutCtrl);
    const OpenedClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(::GetClipboardOwner(), application->handle());
    const HANDLE block = ::GetClipboardData(CF_TEXT);
    ASSERT_TRUE(block);
    EXPECT_EQ(::GlobalSize(block), 3u);
    const LockedGlobal bytes(block);
    EXPECT_NE(bytes.data(), block) << "a fixed block: its handle is its address";
    EXPECT_EQ(std::string(static_cast<const char*>(bytes.data()), 3), std::string("37\0", 3));
}

TEST_F(CopyCommand, OtherModifiersDoNotCopy) {
    CreateForm();
    const struct {
        WORD key, modifiers;
    } keys[] = {
        {'C', kShortCutCtrl | kShortCutShift}, {'C', 0},
        {VK_INSERT, kShortCutCtrl | kShortCutShift}, {VK_INSERT, kShortCutShift}, {VK_INSERT, kShortCutAlt},
    };
    for (const auto& k : keys) {
        ASSERT_TRUE(SetClipboardText("before"));
        PressKey(form->handle(), k.key, k.modifiers);
        EXPECT_EQ(ClipboardText(), "before") << k.key << " with " << k.modifiers;
    }
}

TEST_F(CopyCommand, AClipboardHeldElsewhereStaysAsItWas) {
    CreateForm();
    ASSERT_TRUE(SetClipboardText("held"));
    // Held by another thread: Windows tells holders apart by their thread.
    enum { kOpening, kHeld, kRefused };
    std::atomic<int> holding{kOpening};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        const HeldClipboard held;
        holding = held.held() ? kHeld : kRefused;
        WaitUntil([&] { return release.load(); });
    });
    WaitUntil([&] { return holding != kOpening; });
    if (holding == kHeld) PressKey(form->handle(), 'C', kShortCutCtrl);
    release = true;
    holder.join();
    ASSERT_EQ(holding.load(), kHeld) << "the clipboard could not be held";
    EXPECT_EQ(ClipboardText(), "held");
    EXPECT_TRUE(::IsWindow(form->handle()));
}

// A clipboard history, a remote desktop's redirection or a clipboard manager holds the clipboard
// for a moment. The copy waits for it while the form goes on, and brings the reading of the
// command, not a later one.
TEST_F(CopyCommand, AClipboardHeldForAMomentTakesTheReadingOfTheCommandOnceFree) {
    CreateForm();
    for (const int hold_ms : {150, 400}) {
        SCOPED_TRACE(hold_ms);
        ASSERT_TRUE(SetClipboardText("before"));
        form->Panel1().set_caption("37.");
        ClipboardHolder holder;
        ASSERT_TRUE(holder.held());
        PressKey(form->handle(), 'C', kShortCutCtrl);
        form->Panel1().set_caption("38.");
        PumpFor(milliseconds(hold_ms));
        holder.Release();
        EXPECT_TRUE(PumpUntil([] { return ClipboardText() == "37"; }))
            << "the clipboard holds \"" << ClipboardText().value_or("(no text)") << "\"";
        EXPECT_EQ(::GetClipboardOwner(), application->handle());
        EXPECT_EQ(platform.error_beeps, 0);
    }
}

// A copy that gives up says so twice over: the error beep, which the user may have switched off
// or cannot hear, and a flash of the form's caption. Neither holds the form up: it answers and
// the reading goes on while the copy waits, and the next copy works.
TEST_F(CopyCommand, AClipboardHeldLongerThanASecondKeepsWhatItHeldAndOneBeepAndOneFlashSaySo) {
    const std::string title = "Watched while a copy waits " + std::to_string(::GetCurrentProcessId());
    CreateForm((title + "\r\n").c_str());
    const support::UniqueWindow watched = support::HiddenWindow(title);
    ASSERT_TRUE(watched);
    ASSERT_TRUE(PumpUntil([&] { return form->IsWatchedWindowOpen(); }));
    ASSERT_TRUE(SetClipboardText("held"));
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    ReadingReader reader(form->Panel1().handle());
    PressKey(form->handle(), 'C', kShortCutCtrl);
    PumpFor(milliseconds(3000));
    EXPECT_EQ(platform.error_beeps, 1) << "while the clipboard was held";
    EXPECT_EQ(platform.flashed, std::vector<HWND>{form->handle()}) << "while the clipboard was held";
    const std::vector<std::string> readings = reader.Stop();
    EXPECT_EQ(reader.unanswered(), 0) << "the form did not answer within a second";
    EXPECT_GE(readings.size(), 4u) << "the reading stood still";
    holder.Release();
    PumpFor(milliseconds(300));  // a copy still waiting would arrive here
    EXPECT_EQ(ClipboardText(), "held");
    EXPECT_EQ(platform.error_beeps, 1);
    EXPECT_EQ(platform.flashed.size(), 1u);
    PressKey(form->handle(), 'C', kShortCutCtrl);
    EXPECT_EQ(ClipboardText(), CopiedReading(form->Panel1().caption()));
}

TEST_F(CopyCommand, ANewCopyReplacesTheWaitingOneAndClosingTheFormDropsIt) {
    CreateForm();
    ASSERT_TRUE(SetClipboardText("before"));
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.held());
        form->Panel1().set_caption("37.");
        PressKey(form->handle(), 'C', kShortCutCtrl);
        form->Panel1().set_caption("38.");
        PressKey(form->handle(), VK_INSERT, kShortCutCtrl);
        PumpFor(milliseconds(400));
    }
    EXPECT_TRUE(PumpUntil([] { return ClipboardText() == "38"; }))
        << "the clipboard holds \"" << ClipboardText().value_or("(no text)") << "\"";
    PumpFor(milliseconds(1200));  // past the first command's second
    EXPECT_EQ(ClipboardText(), "38");
    EXPECT_EQ(platform.error_beeps, 0);

    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    PressKey(form->handle(), 'C', kShortCutCtrl);
    CloseForm();
    holder.Release();
    PumpFor(milliseconds(1200));  // past the wait: nothing of the closed form's copy runs
    EXPECT_EQ(ClipboardText(), "38");
    EXPECT_EQ(platform.error_beeps, 0);
}

// KillTimer leaves a tick already posted in the queue. Once the copy is over, such a tick
// writes nothing: not the text of a copy that got through over what another program put on
// the clipboard since, nor that of a copy that gave up.
TEST_F(CopyCommand, ATickPostedAfterTheCopyIsOverWritesNothing) {
    CreateForm();
    const HWND writer = ThreadWindow("ZUBWClipboard");  // the writer's hidden window
    ASSERT_TRUE(writer);
    for (const bool gives_up : {false, true}) {
        SCOPED_TRACE(gives_up ? "the copy gave up" : "the copy got through");
        ASSERT_TRUE(SetClipboardText("before"));
        form->Panel1().set_caption("37.");
        ClipboardHolder holder;
        ASSERT_TRUE(holder.held());
        PressKey(form->handle(), 'C', kShortCutCtrl);
        if (gives_up) {
            ASSERT_TRUE(PumpUntil([&] { return platform.error_beeps == 1; }));
        }
        holder.Release();
        if (!gives_up) {
            ASSERT_TRUE(PumpUntil([] { return ClipboardText() == "37"; }));
            ASSERT_TRUE(SetClipboardText("another program's"));
        }
        const std::string held = *ClipboardText();
        ::PostMessageW(writer, WM_TIMER, 1, 0);  // the retry timer's tick
        PumpFor(milliseconds(100));
        EXPECT_EQ(ClipboardText(), held);
        platform.error_beeps = 0;
    }
}

class ContextMenu : public FormTest {};

TEST_F(ContextMenu, HoldsTheCopyItemWithItsShortCut) {
    CreateForm();
    bool checked = false;
    MenuWatcher watcher(form->handle(), [&](HWND menu) {
        const HMENU items = reinterpret_cast<HMENU>(::SendMessageA(menu, 0x01E1 /* MN_GETHMENU */, 0, 0));
        char text[64] = {};
        ::GetMenuStringA(items, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(std::string(text), std::string(texts::kCopyCaption) + "\tCtrl+C");
        EXPECT_EQ(::GetMenuItemCount(items), 1);
        checked = true;
    });
    PressKey(form->handle(), VK_F10, kShortCutShift);
    EXPECT_TRUE(checked);
}

TEST_F(ContextMenu, OpensOnceForEachWayToIt) {
    CreateForm();
    const POINT origin = ClientToScreenPoint(form->handle(), {0, 0});
    const POINT pointer = ClientToScreenPoint(form->handle(), {30, 12});
    const struct {
        const char* input;
        std::function<void()> press;
        int menus;
        POINT corner;
    } cases[] = {
        {"Shift+F10", [&] { PressKey(form->handle(), VK_F10, kShortCutShift); }, 1, origin},
        {"context-menu key", [&] { PressKey(form->handle(), VK_APPS, 0); }, 1, origin},
        {"right button", [&] { ::SendMessageA(form->handle(), WM_RBUTTONUP, 0, MAKELPARAM(30, 12)); }, 1, pointer},
        {"Ctrl+Shift+F10", [&] { PressKey(form->handle(), VK_F10, kShortCutCtrl | kShortCutShift); }, 0, {}},
        {"Alt+Shift+F10", [&] { PressKey(form->handle(), VK_F10, kShortCutAlt | kShortCutShift); }, 0, {}},
        {"Shift+context-menu key", [&] { PressKey(form->handle(), VK_APPS, kShortCutShift); }, 0, {}},
    };
    for (const auto& c : cases) {
        MenuWatcher watcher(form->handle());
        c.press();
        PumpFor(milliseconds(300));  // a second menu, from a context-menu request, would open here
        EXPECT_EQ(watcher.menus(), c.menus) << c.input;
        if (c.menus) {
            EXPECT_EQ(watcher.last_corner().x, c.corner.x) << c.input;
            EXPECT_EQ(watcher.last_corner().y, c.corner.y) << c.input;
        }
    }
}

TEST_F(ContextMenu, TheReadingCountsWhileTheMenuIsOpenAndCIsTheCopyKey) {
    const std::string title = "Watched while the menu is open " + std::to_string(::GetCurrentProcessId());
    CreateForm((title + "\r\n").c_str());
    const support::UniqueWindow watched = support::HiddenWindow(title);
    ASSERT_TRUE(watched);
    ASSERT_TRUE(form->IsWatchedWindowOpen());
    std::vector<std::string> readings;
    MenuWatcher watcher(form->handle(), [&](HWND) {
        for (int i = 0; i < 12; ++i) {
            char text[16] = {};
            ::SendMessageTimeoutA(form->Panel1().handle(), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                  SMTO_BLOCK, 1000, nullptr);
            if (readings.empty() || readings.back() != text) readings.push_back(text);
            std::this_thread::sleep_for(milliseconds(100));
        }
        ::PostMessageA(form->handle(), WM_KEYDOWN, 'C', 0);
        ::PostMessageA(form->handle(), WM_CHAR, 'c', 0);
    });
    ASSERT_TRUE(SetClipboardText("before"));
    PressKey(form->handle(), VK_F10, kShortCutShift);
    EXPECT_GE(readings.size(), 2u) << "the reading stood still while the menu was open";
    const std::string copied = ClipboardText().value_or("(no text)");
    EXPECT_NE(copied, "before");
    EXPECT_EQ(copied, CopiedReading(form->Panel1().caption()));
}

}  // namespace
}  // namespace zub::test
