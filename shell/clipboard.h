// Putting text on the clipboard.
#pragma once

#include <windows.h>

#include <string_view>

namespace zub {

// Replaces the clipboard's contents with the text (ANSI bytes) as CF_TEXT, owned by
// `owner`. When the clipboard cannot be opened or refuses the text, it keeps what it
// held and the memory block is freed. Answers whether the text was put there.
bool PutTextOnClipboard(HWND owner, std::string_view text);

}  // namespace zub
