#include "XMLEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <iconv.h>

namespace vantorel {

namespace {

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string AsciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char &c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// The encoding the XML declaration at the start of an 8-bit text names; empty when there is no
// declaration or it names none. A text with a byte order mark, or in 16 or 32 bits, is the
// parser's to recognise.
std::string DeclaredEncoding(std::string_view text)
{
    // The parser takes a declaration after white space too (a hand-edited file, a generated one
    // that begins with a line break), and so its encoding counts there as well.
    while (!text.empty() && IsXMLSpace(text.front()))
        text.remove_prefix(1);
    if (!text.starts_with("<?xml") || text.size() < 6 || !IsXMLSpace(text[5]))
        return {};
    const std::size_t close = text.find("?>");
    if (close == std::string_view::npos)
        return {}; // no declaration, but text cut short or no XML at all
    const std::string_view declaration = text.substr(0, close);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < declaration.size() && IsXMLSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && IsXMLSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const std::size_t end = declaration.find(declaration[at], at + 1);
    return end == std::string_view::npos ? std::string() : std::string(declaration.substr(at + 1, end - at - 1));
}

// Whether the parser reads text of this declared encoding itself: UTF-8, and the 16 and 32 bit
// names, which on 8-bit text are a writer's slip the parser reads as UTF-8.
bool ParserReadsEncoding(const std::string &encoding)
{
    const std::string name = AsciiLowered(encoding);
    return name.empty() || name == "utf-8" || name == "utf8" || name.starts_with("utf-16") ||
           name.starts_with("utf-32") || name.starts_with("ucs-") || name.starts_with("iso-10646-ucs-");
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// A converter to UTF-8, kNoConverter for an unknown encoding.
iconv_t OpenDecoder(const std::string &encoding)
{
    // An encoding name as XML allows it; no iconv suffix such as //TRANSLIT or //IGNORE may pass.
    bool valid = !encoding.empty() && std::isalpha(static_cast<unsigned char>(encoding[0]));
    for (const char c : encoding)
        valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
    return valid ? ::iconv_open("UTF-8", encoding.c_str()) : kNoConverter;
}

} // namespace

std::string EncodingToDecode(std::string_view text)
{
    std::string encoding = DeclaredEncoding(text);
    if (ParserReadsEncoding(encoding))
        return {};
    // The declaration was read as ASCII: an encoding in which it reads otherwise (UTF16, UCS2,
    // ISO-10646-UCS-2, an EBCDIC code page) did not write this text, and is the same slip as a
    // 16-bit name above.
    const std::string_view declaration = text.substr(0, text.find("?>") + 2);
    try {
        if (DecodeToUTF8(declaration, encoding) != declaration)
            return {};
    } catch (const std::runtime_error &) {
        // An unknown name is told when the whole text is decoded.
        const iconv_t converter = OpenDecoder(encoding);
        if (converter == kNoConverter)
            return encoding;
        ::iconv_close(converter);
        return {};
    }
    return encoding;
}

std::string DecodeToUTF8(std::string_view text, const std::string &encoding)
{
    const iconv_t converter = OpenDecoder(encoding);
    if (converter == kNoConverter)
        throw std::runtime_error("unknown encoding \"" + encoding + "\"");
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, ::iconv_close);
    // An 8-bit character takes at most three bytes of UTF-8 and a multi-byte one no more than
    // four per byte; a few encodings (TSCII) give whole syllables for one byte, up to twelve.
    // Such text would cost memory far beyond the size limit the file was read under.
    const std::size_t maxOut = text.size() * 4 + 16;
    std::string out;
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    std::size_t written = 0;
    std::size_t result = 0;
    do {
        if (out.size() >= maxOut)
            throw std::runtime_error("text in " + encoding + " decodes to more than four times its size");
        // Grown while the output runs out of room; most characters take one to three bytes.
        out.resize(std::min(maxOut, out.size() + inLeft * 2 + 16));
        char *next = out.data() + written;
        std::size_t outLeft = out.size() - written;
        result = ::iconv(converter, &in, &inLeft, &next, &outLeft);
        if (result != static_cast<std::size_t>(-1))
            result = ::iconv(converter, nullptr, nullptr, &next, &outLeft); // the end of a shifted state
        written = out.size() - outLeft;
    } while (result == static_cast<std::size_t>(-1) && errno == E2BIG);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        throw std::runtime_error("byte " + std::to_string(text.size() - inLeft) + " is no " + encoding + " character");
    out.resize(written);
    return out;
}

} // namespace vantorel
