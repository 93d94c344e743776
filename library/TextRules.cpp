/*
 * ASCII-only text helpers for names and numbers. They map letter case and compare names without
 * regard to case, parse 32-bit whole numbers in decimal or hexadecimal, split names into base and
 * extension with '/' as the only separator, and decide whether a name can stand for a node. Case
 * rules touch only the letters a-z and A-Z; every other byte passes through unchanged.
 */
#include "TextRules.h"

#include <charconv>
#include <limits>

namespace vantorel {

namespace {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns -1 for anything that is not a hex digit, which ParseWholeNumber treats as a failed
// parse.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = UpperChar(c);
    return out;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = LowerChar(c);
    return out;
}

// Names of different byte lengths never match. Otherwise "Logo.PNG" matches "logo.png", but bytes
// outside ASCII must be identical.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

// Takes leading spaces, one sign, then an optional hex prefix ("$", "x" or "0x"), then digits up
// to the end. Trailing spaces, other characters, or no digits give nullopt.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;

    if (hex) {
        std::uint64_t value = 0;
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // The hex value is taken as raw 32 bits, so "$FFFFFFFF" gives -1, and "-$1" gives 0u - 1,
        // which is also -1.
        auto bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // One above the int32 maximum is let through so "-2147483648" parses; the check below then
        // rejects "2147483648" without a sign.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ParseWholeNumberOr(std::string_view text, std::int32_t fallback)
{
    return ParseWholeNumber(text).value_or(fallback);
}

std::string_view ExtractExtension(std::string_view name)
{
    // The dot must lie after the last '/': "a.b/c" gives an empty extension, and "x.png" gives
    // ".png".
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    const auto sep = name.find_last_of('/');
    if (sep != std::string_view::npos && sep > dot)
        return {};
    return name.substr(dot);
}

std::string_view ExtractFileNamePart(std::string_view path)
{
    const auto sep = path.find_last_of('/');
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Only the last extension is cut off: "x.tar.gz" gives "x.tar".
std::string_view BaseName(std::string_view name) { return name.substr(0, name.size() - ExtractExtension(name).size()); }

bool IsValidNodeName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Decimal only, with no spaces: "+5" gives 5, while "+-5", "++5" and " 5" give nullopt.
std::optional<std::int32_t> ParseDecimal(std::string_view text)
{
    // from_chars takes a "-" but no "+", and no sign after a "+".
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace vantorel
