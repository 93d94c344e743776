/*
 * Tests TXMLSource reading files into a node tree, refusing malformed, oversized or undecodable
 * input, the read scope that always closes, and saving through a temporary file with permissions
 * kept. The fixture owns one temporary folder and one TXMLSource. Its Open writes the given text
 * to f.xml and opens it, and the loops close the source between cases. A document is built by
 * opening with an empty file name and creating the root element, and it is read back through
 * DocumentElement and ChildNodes.
 */
#include "XMLSource.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace vantorel {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

class XMLSourceTest : public ::testing::Test {
protected:
    void Open(const std::string &content)
    {
        // Each call overwrites the same f.xml, so only the latest content is read.
        WriteFile(FDir / "f.xml", content);
        FXml.SetFileName(FDir / "f.xml");
        FXml.Open();
    }

    TTempDir FDir;
    TXMLSource FXml;
};

TEST_F(XMLSourceTest, ReadsElementsAttributesAndSkippableNodes)
{
    Open(R"(<?xml version="1.0"?><root a="1"><!-- note --><child name="x &amp; y"/>text<other/></root>)");
    const TXMLNode root = FXml.DocumentElement();
    EXPECT_EQ(root.NodeName(), "root");
    EXPECT_EQ(root.GetAttribute("a"), "1");
    EXPECT_EQ(root.GetAttribute("A"), ""); // attribute names are exact
    EXPECT_EQ(root.GetAttribute("missing"), "");
    std::vector<std::string> names;
    // The comment node does not appear among the children, while the text between the elements
    // does, as a non-element child, giving child, (other), other.
    for (const TXMLNode &child : root.ChildNodes())
        names.push_back(child.IsElement() ? child.NodeName() : "(other)");
    EXPECT_EQ(names, (std::vector<std::string>{"child", "(other)", "other"}));
    // Entity references in attribute values come back decoded.
    EXPECT_EQ(root.ChildNodes()[0].GetAttribute("name"), "x & y");
}

TEST_F(XMLSourceTest, RefusesWhatIsNotOneWellFormedDocument)
{
    // Empty or blank text, an unclosed or mismatched tag, two roots, text outside the root, and
    // binary bytes are each not a single well-formed document, so each must throw EXMLError.
    const char *bad[] = {"",
                         "   ",
                         "<root>",
                         "<root></other>",
                         "<a/><b/>",
                         "text before<root/>",
                         "<root/>text after",
                         "\x89PNG\r\n\x1a\n\x00\x00binary"};
    for (const char *content : bad) {
        EXPECT_THROW(Open(content), EXMLError) << content;
        FXml.Close();
    }
}

TEST_F(XMLSourceTest, DecodesTheDeclaredEncodingOrRefusesTheFile)
{
    // Encoding, the bytes, what is read (none: the file is refused).
    const char *const cases[][3] = {
        {"windows-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
        {"windows-1252", "\x81", nullptr},
        {"x-no-such-encoding", "e", nullptr},
        {"UTF-8//IGNORE", "e", nullptr},
        {"UTF16", "\xC3\xA9", "\xC3\xA9"}, // cannot have written the declaration: UTF-8
        {"ISO-10646-UCS-2", "\xC3\xA9", "\xC3\xA9"},
        {"TSCII", "", nullptr}, // one byte gives twelve of UTF-8
    };
    for (const auto &[encoding, bytes, read] : cases) {
        // An empty byte field is replaced by 200 repetitions of one byte, and that value is placed
        // in attribute a.
        const std::string value = *bytes ? bytes : std::string(200, '\x82');
        const std::string text = std::string("<?xml version='1.0' encoding='") + encoding + "'?><r a='" + value + "'/>";
        // A null expected value means the file must be refused. Otherwise the comma expression
        // opens the file first, then reads attribute a.
        if (read)
            EXPECT_EQ((Open(text), FXml.DocumentElement().GetAttribute("a")), read) << encoding;
        else
            EXPECT_THROW(Open(text), EXMLError) << encoding;
        FXml.Close();
    }
    // Whitespace with CR LF before the declaration is still accepted, and the name latin2 is
    // recognized as an encoding.
    Open("\r\n <?xml version='1.0' encoding='latin2'?><r a='\xB1'/>");
    EXPECT_EQ(FXml.DocumentElement().GetAttribute("a"), "\xC4\x85");
}

TEST_F(XMLSourceTest, RefusesMissingFilesFoldersAndFilesOverTheLimit)
{
    FXml.SetFileName(FDir / "absent.xml");
    // A missing file and a folder each throw on Open instead of yielding an empty document.
    EXPECT_THROW(FXml.Open(), EXMLError);
    std::filesystem::create_directories(FDir / "folder.xml");
    FXml.SetFileName(FDir / "folder.xml");
    EXPECT_THROW(FXml.Open(), EXMLError);

    FXml.SetMaxFileSize(100);
    // The first file is 6 + 200 + 7 = 213 bytes, over the limit of 100, while <root/> fits.
    EXPECT_THROW(Open("<root>" + std::string(200, ' ') + "</root>"), EXMLError);
    EXPECT_NO_THROW(Open("<root/>"));
}

TEST_F(XMLSourceTest, DeepNestingParsesWithoutExhaustingTheStack)
{
    std::string deep;
    // The 100000 levels must neither throw nor crash, so parsing depth cannot be bounded by the
    // call stack.
    const int levels = 100000;
    for (int i = 0; i < levels; ++i)
        deep += "<n>";
    for (int i = 0; i < levels; ++i)
        deep += "</n>";
    EXPECT_NO_THROW(Open(deep));
    FXml.Close();
}

TEST_F(XMLSourceTest, ReadScopeClosesTheDocumentOnEveryWayOut)
{
    WriteFile(FDir / "bad.xml", "<root>");
    // Even when opening throws, the scope leaves the source inactive with its file name cleared.
    EXPECT_THROW(TXMLReadScope(FXml, FDir / "bad.xml"), EXMLError);
    EXPECT_FALSE(FXml.Active());
    EXPECT_EQ(FXml.FileName(), "");
    WriteFile(FDir / "good.xml", "<root/>");
    {
        // The scope opens in its constructor and closes in its destructor.
        TXMLReadScope scope(FXml, FDir / "good.xml");
        EXPECT_TRUE(FXml.Active());
    }
    EXPECT_FALSE(FXml.Active());
    EXPECT_EQ(FXml.FileName(), "");
}

TEST_F(XMLSourceTest, SavedTextsSurviveTheRoundTrip)
{
    // An empty file name opens an empty document to build from scratch.
    FXml.SetFileName("");
    FXml.Open();
    TXMLNode root = FXml.CreateDocumentElement("root");
    // Quotes, markup characters, tab, newline, carriage return and non-ASCII bytes must all be
    // escaped on save and restored exactly on read.
    const std::string awkward = "a\"b'<c>&d\te\nf\r g \xC3\xA9\xE6\x97\xA5";
    root.AddChild("item").SetAttribute("value", awkward);
    // -2147483647 - 1 spells INT32_MIN without a literal that overflows before negation, and it
    // must be written back as -2147483648.
    root.AddChild("item").SetAttribute("value", -2147483647 - 1);
    FXml.SaveToFile(FDir / "round.xml");
    FXml.Close();

    FXml.SetFileName(FDir / "round.xml");
    FXml.Open();
    const auto items = FXml.DocumentElement().ChildNodes();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].GetAttribute("value"), awkward);
    EXPECT_EQ(items[1].GetAttribute("value"), "-2147483648");
}

TEST_F(XMLSourceTest, FailedSaveLeavesThePreviousFileWholeAndNoLeftovers)
{
    WriteFile(FDir / "keep/state.xml", "<previous/>");
    FXml.SetFileName("");
    FXml.Open();
    FXml.CreateDocumentElement("new");
    // The save cannot replace a folder that holds something: the rename fails after the
    // temporary file was written.
    std::filesystem::create_directories(FDir / "keep/busy.xml/inside");
    EXPECT_THROW(FXml.SaveToFile(FDir / "keep/busy.xml"), EXMLError);
    // A missing parent folder also fails, so the save does not create folders.
    EXPECT_THROW(FXml.SaveToFile(FDir / "missing-folder/state.xml"), EXMLError);
    {
        // A full disk: the report names the reason of the failed write.
        test::TFileSizeLimit limit(4);
        try {
            FXml.SaveToFile(FDir / "keep/state.xml");
            ADD_FAILURE() << "saved";
        } catch (const EXMLError &e) {
            // The message joins the path with the system's text for the failed write.
            EXPECT_EQ(std::string(e.what()), "Cannot write " + (FDir / "keep/state.xml") + ": File too large");
        }
        // The limit stops the temporary file from being written in full, so the old file is never
        // replaced.
        EXPECT_EQ(ReadFile(FDir / "keep/state.xml"), "<previous/>");
    }
    // Once the limit's scope ends the same save succeeds, and an empty element is written with a
    // space before the slash.
    FXml.SaveToFile(FDir / "keep/state.xml");
    EXPECT_NE(ReadFile(FDir / "keep/state.xml").find("<new />"), std::string::npos);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(FDir / "keep"))
        ++entries;
    EXPECT_EQ(entries, 2u); // state.xml and busy.xml: no temporary file stays behind
}

TEST_F(XMLSourceTest, SaveKeepsTheFilePermissionsAndGivesNewFilesTheirOwn)
{
    FXml.SetFileName("");
    FXml.Open();
    FXml.CreateDocumentElement("new");
    // A mode passed in sets the permissions of a new file, so 0600 leaves only owner read and
    // write.
    FXml.SaveToFile(FDir / "private.xml", 0600);
    EXPECT_EQ(std::filesystem::status(FDir / "private.xml").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    WriteFile(FDir / "p.xml", "<old/>");
    std::filesystem::permissions(FDir / "p.xml", std::filesystem::perms(0640));
    // With no mode given, an existing file keeps its 0640 even though the save writes a new file
    // and renames it into place.
    FXml.SaveToFile(FDir / "p.xml");
    EXPECT_EQ(std::filesystem::status(FDir / "p.xml").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

} // namespace
} // namespace vantorel
