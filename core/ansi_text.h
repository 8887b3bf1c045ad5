// Helpers for byte strings in a double-byte ANSI code page.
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
// single-byte character no greater than '.'.
std::string ErrorBoxText(std::string_view message, const LeadBytePredicate& is_lead_byte);
// The same for a UTF-16 message, where every character no greater than '.' is one code unit.
std::u16string ErrorBoxText(std::u16string_view message);

}  // namespace zub
