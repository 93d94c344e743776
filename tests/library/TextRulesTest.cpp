/*
 * Checks the text helpers from TextRules.h against fixed examples: case changes and comparison
 * that touch only ASCII letters, the whole-number parser with signs, hexadecimal prefixes and
 * 32-bit limits, the fallback wrapper around it, splitting a name into extension and base, the
 * file name after the last slash, and whether a string is one valid path component. The parser and
 * name-splitting checks are value-parameterized. Each case struct is expanded by
 * INSTANTIATE_TEST_SUITE_P into its own test, and the shared TEST_P body compares the function's
 * result with that case's expected fields.
 */
#include "TextRules.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(TextRulesTest, CaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(AsciiUpper("abc XYZ 09_-z"), "ABC XYZ 09_-Z");
    EXPECT_EQ(AsciiLower("ABC xyz 09_-Z"), "abc xyz 09_-z");
    // "é" and "É" in UTF-8, and a Latin-1 byte: none of them is touched.
    EXPECT_EQ(AsciiUpper("caf\xC3\xA9 \xE9"), "CAF\xC3\xA9 \xE9");
    EXPECT_EQ(AsciiLower("CAF\xC3\x89 \xC9"), "caf\xC3\x89 \xC9");
    // The string is built with an explicit length of 3, so the zero byte is inside it, and the
    // case change must walk the whole length rather than stop at the zero.
    EXPECT_EQ(AsciiUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextRulesTest, SameTextIgnoresOnlyAsciiCase)
{
    EXPECT_TRUE(SameTextAscii("Photo.JPG", "photo.jpg"));
    EXPECT_TRUE(SameTextAscii("", ""));
    EXPECT_FALSE(SameTextAscii("photo", "photo2"));
    EXPECT_FALSE(SameTextAscii("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89")); // été / ÉTÉ
    // 0x5B and 0x7B differ by the same 0x20 bit that separates upper and lower case letters, so
    // folding case by that bit alone would wrongly call them equal.
    EXPECT_FALSE(SameTextAscii("[", "{"));                                 // not letters: 0x5B vs 0x7B
}

// One parser example: the input text and the value expected, where nullopt means the text must be
// refused.
struct TNumberCase {
    const char *Text;
    std::optional<std::int32_t> Expected;
};
// Without it the test's name is printed from the case's bytes, unset ones included.
void PrintTo(const TNumberCase &c, std::ostream *os) { *os << '"' << c.Text << '"'; }

class ParseWholeNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(ParseWholeNumberTest, ReadsAsTheProgramDoes)
{
    const TNumberCase &c = GetParam();
    // On failure the quoted input is printed as well, so a trailing or leading space in the text
    // stays visible.
    EXPECT_EQ(ParseWholeNumber(c.Text), c.Expected) << "text: \"" << c.Text << "\"";
}

// Hexadecimal accepts $, x, X, 0x and 0X and is read as 32 bits, then taken as signed, so
// $FFFFFFFF gives -1 and $80000000 gives INT32_MIN. $100000000 needs 33 bits and is refused.
// Leading spaces are skipped, but a trailing space, a fraction, a lone sign or a second sign makes
// the whole text fail.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseWholeNumberTest,
    ::testing::Values(TNumberCase{"0", 0}, TNumberCase{"42", 42}, TNumberCase{"   42", 42}, TNumberCase{"+7", 7},
                      TNumberCase{"-7", -7}, TNumberCase{"  -128", -128}, TNumberCase{"007", 7},
                      TNumberCase{"2147483647", 2147483647}, TNumberCase{"-2147483648", INT32_MIN},
                      TNumberCase{"2147483648", std::nullopt}, TNumberCase{"-2147483649", std::nullopt},
                      TNumberCase{"99999999999999999999", std::nullopt}, TNumberCase{"$1F", 31}, TNumberCase{"x1f", 31},
                      TNumberCase{"X1F", 31}, TNumberCase{"0x1F", 31}, TNumberCase{"0X1f", 31},
                      TNumberCase{"-$10", -16}, TNumberCase{"$FFFFFFFF", -1}, TNumberCase{"$80000000", INT32_MIN},
                      TNumberCase{"$100000000", std::nullopt}, TNumberCase{"$", std::nullopt},
                      TNumberCase{"0x", std::nullopt}, TNumberCase{"$G", std::nullopt},
                      TNumberCase{"12a", std::nullopt}, TNumberCase{"12 ", std::nullopt},
                      TNumberCase{"1.5", std::nullopt}, TNumberCase{"", std::nullopt}, TNumberCase{"   ", std::nullopt},
                      TNumberCase{"-", std::nullopt}, TNumberCase{"+-1", std::nullopt},
                      TNumberCase{"abc", std::nullopt}));

TEST(TextRulesTest, ParseWholeNumberOrFallsBackOnlyForNonNumbers)
{
    // The fallback is used only when parsing fails, so a valid -1 comes back as itself even when
    // it equals what another caller might use as a fallback.
    EXPECT_EQ(ParseWholeNumberOr("12", -1), 12);
    EXPECT_EQ(ParseWholeNumberOr("-1", 5), -1);
    EXPECT_EQ(ParseWholeNumberOr("twelve", -1), -1);
    EXPECT_EQ(ParseWholeNumberOr("", 128), 128);
}

// The expected extension keeps its leading dot, and a name without a dot expects an empty
// extension with the whole name as the base.
struct TNameCase {
    const char *Name;
    const char *Extension;
    const char *Base;
};

class NamePartsTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NamePartsTest, SplitsAtTheLastDotOfTheLastComponent)
{
    const TNameCase &c = GetParam();
    EXPECT_EQ(ExtractExtension(c.Name), c.Extension) << c.Name;
    EXPECT_EQ(BaseName(c.Name), c.Base) << c.Name;
}

// Only the part after the last slash is searched for a dot, so dir.d/file has no extension. A
// colon does not end a component, so c:name.bmp gives .bmp and v1.2:final gives .2:final. A
// leading dot counts as an extension, which leaves .jpg with an empty base.
INSTANTIATE_TEST_SUITE_P(
    Examples, NamePartsTest,
    ::testing::Values(TNameCase{"photo.jpg", ".jpg", "photo"}, TNameCase{"Photo.JPG", ".JPG", "Photo"},
                      TNameCase{"My.Pics", ".Pics", "My"}, TNameCase{"a.b", ".b", "a"},
                      TNameCase{"archive", "", "archive"}, TNameCase{".jpg", ".jpg", ""},
                      TNameCase{"a.png.jpg", ".jpg", "a.png"}, TNameCase{"dot.", ".", "dot"}, TNameCase{"", "", ""},
                      TNameCase{"dir.d/file", "", "dir.d/file"}, TNameCase{"c:x.y/file", "", "c:x.y/file"},
                      TNameCase{"dir/file.gif", ".gif", "dir/file"}, TNameCase{"c:name.bmp", ".bmp", "c:name"},
                      TNameCase{"v1.2:final", ".2:final", "v1"}));

TEST(TextRulesTest, FileNamePartFollowsTheLastSlash)
{
    // Only a slash separates components: colons stay in the name, and a trailing slash yields an
    // empty name.
    EXPECT_EQ(ExtractFileNamePart("/tmp/down/Photo.JPG"), "Photo.JPG");
    EXPECT_EQ(ExtractFileNamePart("/tmp/12:30.png"), "12:30.png");
    EXPECT_EQ(ExtractFileNamePart("a:b/c:d"), "c:d");
    EXPECT_EQ(ExtractFileNamePart("plain.png"), "plain.png");
    EXPECT_EQ(ExtractFileNamePart("/tmp/dir/"), "");
}

TEST(TextRulesTest, NodeNameIsOnePathComponent)
{
    // Names made only of dots are allowed except . and .., and backslash, colon and a lone space
    // are ordinary names. Any slash, or an empty string, is refused.
    for (const char *good : {"cat.jpg", "New Folder", ".jpg", "..jpg", "...", "a.b", " ", "a\\b", "c:d"})
        EXPECT_TRUE(IsValidNodeName(good)) << good;
    for (const char *bad : {"", ".", "..", "a/b", "/", "cat/", "/cat", "../x"})
        EXPECT_FALSE(IsValidNodeName(bad)) << bad;
    // The length-3 string carries the zero byte into the check, which must look past it and refuse
    // the name.
    EXPECT_FALSE(IsValidNodeName(std::string("a\0b", 3)));
}

} // namespace
} // namespace vantorel
