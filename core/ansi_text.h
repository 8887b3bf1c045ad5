// Helpers for the program's texts: byte strings in a double-byte ANSI code page, and the text
// of the error box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zub {

using LeadBytePredicate = std::function<bool(unsigned char)>;

// The lead-byte rule of code page 932 (Shift-JIS): 81-9F and E0-FC.
bool IsCp932LeadByte(unsigned char byte);

// The executable's path with its extension replaced by `extension` (".zub", ".wav").
// The last '.', '\' or ':' is found by characters, so a trail byte 5C is never a '\';
// a name without an extension keeps all of it and gets the extension appended.
std::string SiblingFileName(std::string_view executable_path, std::string_view extension,
                            const LeadBytePredicate& is_lead_byte);

// The text of an error box: the message with a '.' added unless it already ends in a
// character no greater than '.' (in Shift-JIS, a single-byte one: double-byte characters and
// half-width katakana all get the '.').
std::u16string ErrorBoxText(std::u16string_view message);

}  // namespace zub
