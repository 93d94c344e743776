#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The XML parser reads UTF-8, UTF-16, UTF-32 and Latin-1 only, and would take the bytes of any
// other 8-bit encoding (windows-1252, the usual one of files written on Windows) for UTF-8.

// The encoding that the XML declaration at the start of text names, when it is one the parser
// does not read itself; empty when there is none to decode, also when the declaration would not
// read as itself in that encoding (a 16-bit name on 8-bit text: a slip the parser reads as UTF-8).
std::string EncodingToDecode(std::string_view text);
// Decodes text of the encoding into UTF-8 with glibc's iconv. An encoding it does not know, or a
// byte that is no character of it, raises std::runtime_error: a character is never replaced or
// dropped unseen. So does text that decodes to more than four times its size.
std::string DecodeToUTF8(std::string_view text, const std::string &encoding);

} // namespace vantorel
