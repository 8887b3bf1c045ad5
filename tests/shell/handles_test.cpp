// Owning handles free once, whoever ends up holding them; guards undo exactly what they did.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shell/handles.h"
#include "tests/support/files.h"
#include "tests/support/hidden_window.h"

namespace zub {
namespace {

std::vector<int> closed;
void RecordClose(int handle) { closed.push_back(handle); }
using Owned = UniqueHandle<int, RecordClose, -1>;

TEST(UniqueHandle, FreesEachHandleOnceWhereverItIsMoved) {
    closed.clear();
    {
        Owned first(1);
        Owned second(std::move(first));
        EXPECT_FALSE(first);
        Owned third(3);
        third = std::move(second);  // 3 goes now, 1 lives on in `third`
        EXPECT_EQ(closed, std::vector<int>{3});
        Owned released(4);
        EXPECT_EQ(released.release(), 4);
        Owned zero(0);  // 0 is a handle here: only -1 is none
        zero.reset(5);
    }
    EXPECT_EQ(closed, (std::vector<int>{3, 0, 5, 1}));
}

TEST(UniqueFile, FailedOpenIsNoHandleAndTheFileIsFreeOnceItsLastOwnerGoes) {
    const support::TempFolder folder;
    const std::string path = folder.File("held");
    const auto open_alone = [&](DWORD creation) {
        return UniqueFile(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, creation, 0, nullptr));
    };
    EXPECT_FALSE(open_alone(OPEN_EXISTING)) << "INVALID_HANDLE_VALUE must read as no handle";
    UniqueFile moved;
    {
        UniqueFile first = open_alone(CREATE_NEW);
        ASSERT_TRUE(first);
        moved = std::move(first);
    }
    EXPECT_FALSE(open_alone(OPEN_EXISTING)) << "the moved-from handle closed the file";
    moved.reset();
    EXPECT_TRUE(open_alone(OPEN_EXISTING));
}

TEST(SelectedObject, SelectsBackWhatItReplaced) {
    const UniqueDC dc(::CreateCompatibleDC(nullptr));
    const UniqueFont font(::CreateFontA(-20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    const HGDIOBJ before = ::GetCurrentObject(dc.get(), OBJ_FONT);
    {
        const SelectedObject selected(dc.get(), font.get());
        EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), before);
}

TEST(LockedGlobal, UnlocksWhatItLocked) {
    const UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, 16));
    {
        const LockedGlobal locked(block.get());
        ASSERT_NE(locked.data(), nullptr);
        EXPECT_EQ(::GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(::GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 0u);
}

TEST(OpenedClipboard, HoldsTheClipboardForItsScopeOnly) {
    const auto opens_elsewhere = [] {
        bool opened = false;
        std::thread([&] {
            opened = ::OpenClipboard(nullptr) != FALSE;
            if (opened) ::CloseClipboard();
        }).join();
        return opened;
    };
    // Wine tells holders apart by their window, Windows by their thread: this one differs in both.
    const support::UniqueWindow owner = support::HiddenWindow();
    {
        const OpenedClipboard clipboard(owner.get());
        ASSERT_TRUE(clipboard);
        EXPECT_FALSE(opens_elsewhere());
    }
    EXPECT_TRUE(opens_elsewhere());
}

}  // namespace
}  // namespace zub
