// A context menu of plain items, each with a caption, an optional shortcut and a command.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/handles.h"
#include "shell/keys.h"
#include "shell/window.h"

namespace zub {

// The open menu belongs to a hidden window of the menu's own.
class PopupMenu final : public Window {
public:
    explicit PopupMenu(ErrorReporter& errors) : Window(errors) {}
    ~PopupMenu() override { Destroy(); }
    void CreateWindowOfItsOwn();

    struct Item {
        std::wstring caption;
        WORD shortcut = 0;  // see keys.h
        std::function<void()> on_click;
    };

    void Add(Item item);
    // Runs the command whose shortcut is this key with exactly these modifiers.
    bool RunShortCut(WORD key, WORD modifiers) const;
    // Opens the menu with its top-left corner at a screen point and runs the chosen command.
    // Messages, timer ticks among them, go on being handled while it is open.
    void Popup(POINT screen_point) const;

    HMENU menu() const { return menu_.get(); }

private:
    UniqueMenu menu_{::CreatePopupMenu()};
    std::vector<Item> items_;
};

}  // namespace zub
