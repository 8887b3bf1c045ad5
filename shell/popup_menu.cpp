#include "shell/popup_menu.h"

#include "shell/wide_text.h"

namespace zub {

void PopupMenu::CreateWindowOfItsOwn() { CreateHidden(L"ZUBWPopupMenu"); }

void PopupMenu::Add(Item item) {
    std::wstring text = item.caption;
    if (item.shortcut) text += L'\t' + WideFromAnsi(ShortCutText(item.shortcut));
    items_.push_back(std::move(item));
    // Command ids start at 1: TrackPopupMenu answers 0 for "nothing chosen".
    ::AppendMenuW(menu_.get(), MF_STRING, items_.size(), text.c_str());
}

bool PopupMenu::RunShortCut(WORD key, WORD modifiers) const {
    const WORD shortcut = static_cast<WORD>(modifiers | key);
    for (const Item& item : items_) {
        if (item.shortcut == shortcut) {
            item.on_click();
            return true;
        }
    }
    return false;
}

void PopupMenu::Popup(POINT screen_point) const {
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu_.get(),
                                                           TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON |
                                                               TPM_RETURNCMD | TPM_NONOTIFY,
                                                           screen_point.x, screen_point.y, 0, handle(), nullptr));
    if (chosen >= 1 && chosen <= items_.size()) items_[chosen - 1].on_click();
}

}  // namespace zub
