/*
 * Tests how LoadLogoDirectory turns the index file beside the library folder into a TLogoTree, and
 * how SaveLogoDirectory writes the tree back. The fixture builds each tree over a fresh temporary
 * folder and creates its root before any load or save. Files and folders made under the library
 * folder decide which index entries survive a load. A TScriptedPromptService records every message
 * shown, and TXMLSource is checked afterwards to be closed. The reading tests cover which entries
 * become nodes, how each attribute is parsed, and how damaged, oversized or too deeply nested
 * files are reported. The writing tests cover attribute order, round trips, and failed saves that
 * must leave the previous index intact.
 */
#include "LogoIndexFile.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "TestSupport.h"

namespace vantorel {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// The tests compare Prompts.Texts() with these strings as they are, so they must match the
// loader's and saver's messages to the character.
const char *const kLoadError = "Error loading mobile logo directory.";
const char *const kCorrupt = "The file of mobile logo directory is corrupt.";
const char *const kSaveError = "Unable to save mobile directory";

// The tree below a node in one line: a logo by its name, a folder as "name/[children]"; frames add ":FrameLeft".
std::string Outline(const TLogoNode *node, bool frames = false)
{
    // Walks the children in their tree order through Item(i), recursing into folders, so a root
    // holding a.jpg and folder F with c.jpg gives "a.jpg F/[c.jpg]". With frames set and FrameLeft
    // values 5, 6 and 7 it gives "a.jpg:5 F:6/[c.jpg:7]".
    std::string text;
    for (int i = 0; i < node->Count(); ++i) {
        const TLogoNode *child = node->Item(i);
        // The separator goes only before the second and later children, so the text has no leading
        // or trailing space and an empty folder reads "E/[]".
        if (!text.empty())
            text += ' ';
        // The frame suffix comes before the folder's bracket, giving "F:6/[...]" rather than
        // "F/[...]:6".
        text += child->Text() + (frames ? ":" + std::to_string(child->Data()->FrameLeft) : "");
        if (child->Kind() == nkFolder)
            text += "/[" + Outline(child, frames) + "]";
    }
    return text;
}

std::string Describe(const TLogoDirObject &o)
{
    // Prints the fields in a fixed order with FitKind as its integer, so the cases compare numbers
    // such as "fit=3" instead of kind words.
    return "frame=" + std::to_string(o.FrameLeft) + "," + std::to_string(o.FrameTop) + "," +
           std::to_string(o.FrameWidth) + "x" + std::to_string(o.FrameHeight) +
           " phone=" + std::to_string(o.PhoneMakeId) + "/" + std::to_string(o.PhoneModelId) +
           " size=" + std::to_string(o.LogoWidth) + "x" + std::to_string(o.LogoHeight) +
           " fit=" + std::to_string(static_cast<int>(o.FitKind)) + " keep=" + (o.KeepProportions ? "yes" : "no") +
           " url=" + o.UploadURL;
}

// Each test gets its own temporary folder, tree, XML source and prompt recorder, and the
// constructor makes the root node so that Load and Save have a tree to fill or write.
class LogoIndexFileTest : public ::testing::Test {
protected:
    LogoIndexFileTest() { Tree.CreateRootNode(); }

    std::string Library(const std::string &relative = {}) const
    {
        // An empty relative path gives the library folder itself with a trailing slash, which
        // MakeFolderChain depends on when it appends "d/".
        return Dir / (std::string(kRootText) + "/" + relative);
    }
    void MakeFile(const std::string &relative) const { WriteFile(Library(relative), ""); }
    void MakeFolder(const std::string &relative) const { std::filesystem::create_directories(Library(relative)); }
    // The index lies beside the library folder, not inside it, so a directory listing of Dir shows
    // both as separate entries.
    std::string IndexPath() const { return Dir / kLogoIndexFileName; }
    void WriteIndex(const std::string &content) const { WriteFile(IndexPath(), content); }

    // These discard the boolean result; tests that need it call LoadLogoDirectory or
    // SaveLogoDirectory directly.
    void Load() { LoadLogoDirectory(Tree, Xml, Prompts); }
    void Save() { SaveLogoDirectory(Tree, Xml, Prompts); }

    // Adds a node and its disk entry, so that a reader keeps it.
    TLogoNode *AddFolder(TLogoNode *parent, const std::string &name)
    {
        // A load keeps only entries that match a disk entry of the same kind, so the folder is
        // created at the node's own path right after the node is added.
        TLogoNode *node = Tree.AddChild(parent, std::make_unique<TLogoDirObject>(nkFolder, name));
        std::filesystem::create_directories(Tree.GetNodePath(node));
        return node;
    }
    TLogoNode *AddLogo(TLogoNode *parent, TLogoDirObject record)
    {
        // The kind is forced to logo, so callers may pass a record built with any kind.
        record.Kind = nkLogo;
        TLogoNode *node = Tree.AddChild(parent, std::make_unique<TLogoDirObject>(record));
        // An empty file is enough: only its presence and kind at the node's path count for a later
        // load.
        WriteFile(Tree.GetNodePath(node), "");
        return node;
    }

    // Checks that the XML document was closed and its file name cleared, whichever way the load or
    // save ended.
    void ExpectDocumentClosed() const
    {
        EXPECT_FALSE(Xml.Active());
        EXPECT_TRUE(Xml.FileName().empty());
    }

    // Dir is declared before Tree because members are built in declaration order and Tree is built
    // from Dir.Path().
    TTempDir Dir;
    TLogoTree Tree{Dir.Path()};
    TXMLSource Xml;
    // Records both the texts and the captions of the prompts shown during a test; Clear() empties
    // it between steps.
    TScriptedPromptService Prompts;
};

// ---- Which entries become nodes ----

struct EntryCase {
    const char *Name;
    const char *Entries; // inside <logodirectory>
    // The expected Outline() of the root after the load, without frame values.
    const char *Outline;
};

// Runs the same disk layout against each EntryCase below, naming each run after the case's Name.
class LogoIndexEntryTest : public LogoIndexFileTest, public ::testing::WithParamInterface<EntryCase> {};

// Not every disk entry appears: with a whole file read, only entries the index names become nodes,
// so F and b.jpg can be absent from an outline.
TEST_P(LogoIndexEntryTest, KeepsOnlyEntriesThatStandForDiskEntries)
{
    // On disk: a.jpg, b.jpg, F/c.jpg, F/G/d.jpg and the empty folder E.
    MakeFile("a.jpg");
    MakeFile("b.jpg");
    MakeFile("F/c.jpg");
    MakeFile("F/G/d.jpg");
    MakeFolder("E");
    // Every case is wrapped in the same XML declaration and lower-case root element, so only the
    // entries differ.
    WriteIndex(std::string("<?xml version=\"1.0\"?>\n<logodirectory>") + GetParam().Entries + "</logodirectory>");
    Load();
    EXPECT_EQ(Outline(Tree.Root()), GetParam().Outline);
    // Dropped entries are dropped silently; no case here shows a prompt.
    EXPECT_TRUE(Prompts.Texts().empty());
    // A load that reads the whole file opens the root, even when no entry survives.
    EXPECT_TRUE(Tree.Root()->Expanded());
    ExpectDocumentClosed();
}

// Together the cases show that an entry needs a kind word, in any case, and a non-empty name that
// exactly matches a disk entry of that kind in its own folder. Attribute names must match exactly,
// while element names may be in any case. A folder that is missing takes all its nested entries
// with it, and children written inside a logo entry are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogoIndexEntryTest,
    ::testing::Values(
        EntryCase{"InIndexOrder",
                  R"(<logodirnode nodekind="logo" nodename="b.jpg"/><logodirnode nodekind="folder" nodename="E"/>
                     <logodirnode nodekind="logo" nodename="a.jpg"/>)",
                  "b.jpg E/[] a.jpg"},
        EntryCase{"NestedFolders",
                  R"(<logodirnode nodekind="folder" nodename="F">
                       <logodirnode nodekind="folder" nodename="G">
                         <logodirnode nodekind="logo" nodename="d.jpg"/>
                       </logodirnode>
                       <logodirnode nodekind="logo" nodename="c.jpg"/>
                     </logodirnode>)",
                  "F/[G/[d.jpg] c.jpg]"},
        EntryCase{"ElementNamesInAnyCase",
                  R"(<LogoDirNode nodekind="logo" nodename="a.jpg"/><LOGODIRNODE nodekind="logo" nodename="b.jpg"/>)",
                  "a.jpg b.jpg"},
        EntryCase{"KindWordInAnyCase",
                  R"(<logodirnode nodekind="Logo" nodename="a.jpg"/><logodirnode nodekind="FOLDER" nodename="E"/>)",
                  "a.jpg E/[]"},
        EntryCase{"AttributeNamesMatchExactly",
                  R"(<logodirnode nodekind="logo" NodeName="a.jpg"/><logodirnode NodeKind="logo" nodename="b.jpg"/>)",
                  ""},
        EntryCase{"KindOrNameMissingOrEmpty",
                  R"(<logodirnode nodename="a.jpg"/><logodirnode nodekind="logo"/>
                     <logodirnode nodekind="" nodename="a.jpg"/><logodirnode nodekind="folder" nodename=""/>)",
                  ""},
        EntryCase{
            "UnknownKindWord",
            R"(<logodirnode nodekind="picture" nodename="a.jpg"/><logodirnode nodekind=" logo" nodename="a.jpg"/>)",
            ""},
        EntryCase{
            "LogoWithoutItsFile",
            R"(<logodirnode nodekind="logo" nodename="gone.jpg"/><logodirnode nodekind="logo" nodename="b.jpg"/>)",
            "b.jpg"},
        EntryCase{"KindMustMatchTheDiskEntry",
                  R"(<logodirnode nodekind="logo" nodename="E"/><logodirnode nodekind="folder" nodename="a.jpg"/>)",
                  ""},
        EntryCase{"LogoLooksInItsOwnFolderOnly",
                  R"(<logodirnode nodekind="logo" nodename="c.jpg"/>
                     <logodirnode nodekind="folder" nodename="F">
                       <logodirnode nodekind="logo" nodename="a.jpg"/>
                     </logodirnode>)",
                  "F/[]"},
        EntryCase{"MissingFolderTakesItsEntriesWithIt",
                  R"(<logodirnode nodekind="folder" nodename="Gone">
                       <logodirnode nodekind="folder" nodename="F">
                         <logodirnode nodekind="logo" nodename="c.jpg"/>
                       </logodirnode>
                       <logodirnode nodekind="logo" nodename="a.jpg"/>
                     </logodirnode><logodirnode nodekind="logo" nodename="b.jpg"/>)",
                  "b.jpg"},
        EntryCase{"EntriesInsideALogoAreIgnored",
                  R"(<logodirnode nodekind="logo" nodename="a.jpg">
                       <logodirnode nodekind="logo" nodename="b.jpg"/><logodirnode nodekind="folder" nodename="E"/>
                     </logodirnode>)",
                  "a.jpg"},
        EntryCase{"DuplicatesGiveTwoNodes",
                  R"(<logodirnode nodekind="logo" nodename="a.jpg"/><logodirnode nodekind="logo" nodename="a.jpg"/>)",
                  "a.jpg a.jpg"},
        EntryCase{"OtherNodesAreSkippedWithWhatTheyHold",
                  R"(some text<!-- a comment --><?pi data?><other nodekind="logo" nodename="a.jpg">
                       <logodirnode nodekind="logo" nodename="b.jpg"/></other>
                     <logodirnode nodekind="folder" nodename="F">
                       text<![CDATA[x]]><logodirnode nodekind="logo" nodename="c.jpg"/>
                     </logodirnode>)",
                  "F/[c.jpg]"},
        // Names that are no single path component would reach outside their folder.
        EntryCase{"NamesThatAreNoPathComponent",
                  R"(<logodirnode nodekind="logo" nodename="F/c.jpg"/><logodirnode nodekind="folder" nodename="F/G"/>
                     <logodirnode nodekind="folder" nodename="."/><logodirnode nodekind="folder" nodename=".."/>
                     <logodirnode nodekind="logo" nodename="../Logo Directory/a.jpg"/>)",
                  ""},
        EntryCase{"NameIsTakenUnchanged",
                  R"(<logodirnode nodekind="logo" nodename=" a.jpg"/><logodirnode nodekind="logo" nodename="A.JPG"/>)",
                  ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- How the record is read ----

struct RecordCase {
    // Also names the generated test through the name generator at the end of the instantiation.
    const char *Name;
    const char *Attributes; // besides nodekind and nodename
    const char *Record;     // Describe() of the record read
};

class LogoIndexRecordTest : public LogoIndexFileTest, public ::testing::WithParamInterface<RecordCase> {};

// Each case's attribute string is put on both a logo entry and a folder entry, so both kinds are
// checked against one expected record.
TEST_P(LogoIndexRecordTest, ReadsEachAttributeByItself)
{
    MakeFile("a.jpg");
    MakeFolder("E");
    WriteIndex(std::string("<logodirectory><logodirnode nodekind=\"logo\" nodename=\"a.jpg\" ") +
               GetParam().Attributes + "/><logodirnode nodekind=\"folder\" nodename=\"E\" " + GetParam().Attributes +
               "/></logodirectory>");
    Load();
    // Asserted first, because Item(0) and Item(1) below would otherwise reach for children that
    // were not read.
    ASSERT_EQ(Outline(Tree.Root()), "a.jpg E/[]");
    // Folder entries carry and read the same attributes.
    EXPECT_EQ(Describe(*Tree.Root()->Item(0)->Data()), GetParam().Record);
    EXPECT_EQ(Describe(*Tree.Root()->Item(1)->Data()), GetParam().Record);
    EXPECT_FALSE(Tree.Root()->Item(1)->Expanded()); // only the root is opened
}

// When an attribute is missing or unreadable, the read default is frame 0,0,16x16, phone -1/-1,
// size 16x16, fit 3 and keep no. Each attribute falls back by itself: frameleft "abc" gives 0
// while frametop 9 and logoheight 99 are kept. A logo side in 16..400 is kept, and one outside
// that range gives 128. A side past the integer range counts as unreadable and gives 16, not 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogoIndexRecordTest,
    ::testing::Values(
        RecordCase{"AllSet",
                   R"(frameleft="5" frametop="-6" framewidth="70" frameheight="80" phonemakeid="3" phonemodelid="12"
                      logowidth="101" logoheight="64" fitkind="smaller" keepproportions="yes"
                      uploadurl="http://x/y?a=1&amp;b=2")",
                   "frame=5,-6,70x80 phone=3/12 size=101x64 fit=2 keep=yes url=http://x/y?a=1&b=2"},
        // The read defaults differ from the record's own defaults (-1 and 128).
        RecordCase{"NoneSet", "", "frame=0,0,16x16 phone=-1/-1 size=16x16 fit=3 keep=no url="},
        RecordCase{"UnreadableNumberFallsBackAlone", R"(frameleft="abc" frametop="9" logoheight="99")",
                   "frame=0,9,16x16 phone=-1/-1 size=16x99 fit=3 keep=no url="},
        RecordCase{"MissingLogoWidthAlone", R"(frameleft="1" frametop="2" framewidth="3" frameheight="4" phonemakeid="5"
                      phonemodelid="6" logoheight="80" fitkind="width" keepproportions="yes" uploadurl="u")",
                   "frame=1,2,3x4 phone=5/6 size=16x80 fit=0 keep=yes url=u"},
        RecordCase{"FitWordHeight", R"(fitkind="height")", "frame=0,0,16x16 phone=-1/-1 size=16x16 fit=1 keep=no url="},
        RecordCase{"FitWordKeepsItsCase", R"(fitkind="Width" keepproportions="Yes")",
                   "frame=0,0,16x16 phone=-1/-1 size=16x16 fit=3 keep=no url="},
        RecordCase{"KeepWordNo", R"(fitkind="unknown" keepproportions="no")",
                   "frame=0,0,16x16 phone=-1/-1 size=16x16 fit=3 keep=no url="},
        RecordCase{"AttributeNamesInOtherCaseAreMissing", R"(FrameLeft="5" FitKind="width" KeepProportions="yes")",
                   "frame=0,0,16x16 phone=-1/-1 size=16x16 fit=3 keep=no url="},
        // The display allocates a bitmap of the logo's size: sides the settings controls could not
        // have set give the record's own default, each side by itself.
        RecordCase{"LogoSidesAtTheControlsLimitsAreKept", R"(logowidth="16" logoheight="400")",
                   "frame=0,0,16x16 phone=-1/-1 size=16x400 fit=3 keep=no url="},
        RecordCase{"HugeLogoSidesGiveTheRecordsDefault", R"(logowidth="40000" logoheight="40000")",
                   "frame=0,0,16x16 phone=-1/-1 size=128x128 fit=3 keep=no url="},
        RecordCase{"LogoSidesJustOutsideTheLimits", R"(logowidth="15" logoheight="401")",
                   "frame=0,0,16x16 phone=-1/-1 size=128x128 fit=3 keep=no url="},
        RecordCase{"NegativeOrZeroLogoSide", R"(logowidth="-40" logoheight="0")",
                   "frame=0,0,16x16 phone=-1/-1 size=128x128 fit=3 keep=no url="},
        RecordCase{"LogoSidePastTheIntegerRangeIsUnreadable", R"(logowidth="4294967312" logoheight="96")",
                   "frame=0,0,16x16 phone=-1/-1 size=16x96 fit=3 keep=no url="}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- The file as a whole ----

TEST_F(LogoIndexFileTest, NoFileLeavesTheRootAlone)
{
    // Without an index file the load changes nothing: no children, root still closed, no prompt.
    Load();
    EXPECT_EQ(Tree.Root()->Count(), 0);
    EXPECT_FALSE(Tree.Root()->Expanded());
    EXPECT_TRUE(Prompts.Texts().empty());
    ExpectDocumentClosed();
}

TEST_F(LogoIndexFileTest, EmptyRootElementGivesTheRootAlone)
{
    // The mixed-case root element name is accepted, and an empty root counts as a whole read, so
    // the root is opened.
    WriteIndex("<LogoDirectory/>");
    Load();
    EXPECT_EQ(Tree.Root()->Count(), 0);
    EXPECT_TRUE(Tree.Root()->Expanded());
    EXPECT_TRUE(Prompts.Texts().empty());
}

TEST_F(LogoIndexFileTest, WrongRootIsReportedAsCorrupt)
{
    MakeFile("a.jpg");
    // A well-formed file whose root element is not logodirectory is reported as corrupt with the
    // caption "Error".
    WriteIndex(R"(<appstate><logodirnode nodekind="logo" nodename="a.jpg"/></appstate>)");
    Load();
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kCorrupt});
    ASSERT_EQ(Prompts.Prompts().size(), 1u);
    EXPECT_EQ(Prompts.Prompts()[0].Caption, "Error");
    // A FrameLeft of -1 is the value a new record holds, as the written folder attributes further
    // down show.
    EXPECT_EQ(Outline(Tree.Root(), true), "a.jpg:-1"); // back from the disk, not from the index
    EXPECT_FALSE(Tree.Root()->Expanded());
    ExpectDocumentClosed();
}

TEST_F(LogoIndexFileTest, AnIndexThatCannotBeReadWholeIsSetAsideBeforeItIsReplaced)
{
    MakeFile("a.jpg");
    const std::string damaged = R"(<logodirectory><logodirnode nodekind="logo" nodename="a.jpg"/><logodirnode nodek)";
    WriteIndex(damaged);
    // The false result tells the caller the index was not read whole, which is when the save below
    // is given true as its fourth argument.
    EXPECT_FALSE(LoadLogoDirectory(Tree, Xml, Prompts));
    EXPECT_TRUE(SaveLogoDirectory(Tree, Xml, Prompts, true));
    // That save first copies the damaged bytes to ".damaged" and then writes a fresh index in
    // place of the original.
    EXPECT_EQ(ReadFile(IndexPath() + ".damaged"), damaged);
    EXPECT_NE(ReadFile(IndexPath()), damaged);

    // An earlier copy is never replaced.
    WriteIndex(damaged + "2");
    EXPECT_TRUE(SaveLogoDirectory(Tree, Xml, Prompts, true));
    EXPECT_EQ(ReadFile(IndexPath() + ".damaged"), damaged);
    // When ".damaged" already exists, the next copy takes ".damaged-2", so each damaged version is
    // kept.
    EXPECT_EQ(ReadFile(IndexPath() + ".damaged-2"), damaged + "2");
}

TEST_F(LogoIndexFileTest, WithoutACopyTheDamagedIndexIsLeftInPlace)
{
    // The 4000 spaces make the file larger than the 1000-byte limit set below, so copying it must
    // fail.
    const std::string damaged = "<logodirectory>" + std::string(4000, ' ') + "<broken";
    WriteIndex(damaged);
    EXPECT_FALSE(LoadLogoDirectory(Tree, Xml, Prompts));
    // Cleared so that the check below sees only the save's message.
    Prompts.Clear();
    {
        test::TFileSizeLimit limit(1000); // the copy cannot be written
        EXPECT_FALSE(SaveLogoDirectory(Tree, Xml, Prompts, true));
    }
    // When the copy cannot be made, the save returns false, reports the error and leaves the
    // damaged index byte for byte.
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{"Unable to save mobile directory"});
    EXPECT_EQ(ReadFile(IndexPath()), damaged);
}

TEST_F(LogoIndexFileTest, AnIndexReadWholeIsReportedSo)
{
    // Both a missing file and a file read whole count as success.
    EXPECT_TRUE(LoadLogoDirectory(Tree, Xml, Prompts)); // no file
    WriteIndex("<logodirectory/>");
    EXPECT_TRUE(LoadLogoDirectory(Tree, Xml, Prompts));
}

struct HostileCase {
    const char *Name;
    // A std::string rather than a C string, so contents with NUL bytes keep their full length.
    std::string Content;
};
// Without it the test's name is printed from the case's bytes, unset ones included.
void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.Name; }

class LogoIndexHostileTest : public LogoIndexFileTest, public ::testing::WithParamInterface<HostileCase> {};

// Each case is unreadable as XML, so it gets the general load error rather than the corrupt
// message, and the tree is built from the disk alone.
TEST_P(LogoIndexHostileTest, UnreadableFileIsReportedAndLeavesTheRootClosed)
{
    MakeFile("a.jpg");
    WriteIndex(GetParam().Content);
    Load();
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kLoadError});
    EXPECT_EQ(Outline(Tree.Root(), true), "a.jpg:-1"); // back from the disk, not from the index
    EXPECT_FALSE(Tree.Root()->Expanded());
    ExpectDocumentClosed();
}

std::string Garbage()
{
    // Produces the same 4096 bytes on every run from a fixed seed; unsigned arithmetic wraps
    // modulo 2^32, and each byte is the top eight bits of the state.
    std::string bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// The NulBytes string is given its length of 20 explicitly: four NUL bytes plus the 16 characters
// of "<logodirectory/>", which would otherwise end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogoIndexHostileTest,
    ::testing::Values(
        HostileCase{"MismatchedTags", R"(<logodirectory><logodirnode></logodirectory></logodirnode>)"},
        HostileCase{"BinaryGarbage", Garbage()}, HostileCase{"NulBytes", std::string("\0\0\0\0<logodirectory/>", 20)},
        HostileCase{"Empty", ""}, HostileCase{"NoDocumentElement", "<?xml version=\"1.0\"?>\n<!-- nothing here -->\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(LogoIndexFileTest, AnIndexCutShortKeepsWhatWasReadAndTheDiskGivesBackTheRest)
{
    // The root element is never closed, so every cut below leaves a file that cannot be read
    // whole.
    const std::string whole = R"(<logodirectory><logodirnode nodekind="logo" nodename="a.jpg" frameleft="5"/>)"
                              R"(<logodirnode nodekind="folder" nodename="F" frameleft="6"><logodirnode nodekind=)"
                              R"("logo" nodename="c.jpg" frameleft="7"/><logodirnode nodekind="folder" nodename="G")"
                              R"( frameleft="8"/></logodirnode>)";
    // The file ends after the first such text; what the index no longer gives has the template's frame.
    const std::pair<const char *, const char *> cases[] = {
        {R"(nodename="c.jpg" frame)", "a.jpg:5 F:6/[G:-1/[d.gif:-1] c.jpg:-1] b.png:-1"}, // the cut entry goes
        {R"(nodename="F" frameleft="6">)", "a.jpg:5 F:6/[G:-1/[d.gif:-1] c.jpg:-1] b.png:-1"},
        {R"(frameleft="7"/>)", "a.jpg:5 F:6/[c.jpg:7 G:-1/[d.gif:-1]] b.png:-1"},
        {R"(frameleft="8"/></logodirn)", "a.jpg:5 F:6/[c.jpg:7 G:8/[d.gif:-1]] b.png:-1"},
    };
    for (const char *file : {"a.jpg", "b.png", "F/c.jpg", "F/G/d.gif", "F/notes.txt", "F/.hidden.jpg"})
        MakeFile(file); // the last two, and the link, are no pictures of the library
    // The link points at a real picture, yet the outlines show that no node is made from it.
    std::filesystem::create_symlink(Library("a.jpg"), Library("link.jpg"));
    for (const auto &[cutAfter, outline] : cases) {
        // A new root each pass, so nodes from the previous cut do not carry over.
        Tree.CreateRootNode();
        Prompts.Clear();
        // Keeps the text up to and including cutAfter. For the first case the c.jpg entry ends
        // mid-attribute and is dropped, while a.jpg (5) and F (6) read before it stay. The disk
        // then adds c.jpg, G, d.gif and b.png with frame -1.
        WriteIndex(whole.substr(0, whole.find(cutAfter) + std::string(cutAfter).size()));
        // A cut-short file returns false and shows the load error, yet the entries read before the
        // cut are kept.
        EXPECT_FALSE(LoadLogoDirectory(Tree, Xml, Prompts)) << cutAfter;
        EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kLoadError}) << cutAfter;
        EXPECT_EQ(Outline(Tree.Root(), true), outline) << cutAfter;
    }
}

TEST_F(LogoIndexFileTest, FileOverTheSizeLimitIsRefused)
{
    MakeFile("a.jpg");
    WriteIndex(R"(<logodirectory><logodirnode nodekind="logo" nodename="a.jpg"/></logodirectory>)");
    // The limit of 32 bytes is below this index's size, so the file is refused before its entries
    // are used.
    Xml.SetMaxFileSize(32);
    Load();
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kLoadError});
    EXPECT_EQ(Outline(Tree.Root(), true), "a.jpg:-1"); // back from the disk, not from the index
    ExpectDocumentClosed();
}

std::string NestedFolders(int levels, const std::string &name)
{
    // Each of the levels nests one folder entry with the same name, and the closing tags follow in
    // reverse, giving a well-formed chain.
    std::string xml = "<logodirectory>";
    // About 60 bytes per level, so the 100000-level files are built without repeated reallocation.
    xml.reserve(static_cast<std::size_t>(levels) * 60);
    for (int i = 0; i < levels; ++i)
        xml += "<logodirnode nodekind=\"folder\" nodename=\"" + name + "\">";
    for (int i = 0; i < levels; ++i)
        xml += "</logodirnode>";
    return xml + "</logodirectory>";
}

// A chain of folders "d" below the library folder, made one level at a time.
void MakeFolderChain(const std::string &libraryFolder, int levels)
{
    std::string path = libraryFolder;
    ::mkdir(path.c_str(), 0755);
    for (int i = 0; i < levels; ++i) {
        // The path grows by "d/" per level and each mkdir needs its parent, so the chain is made
        // top down; a failure throws with the level reached.
        path += "d/";
        if (::mkdir(path.c_str(), 0755) != 0)
            throw std::runtime_error("mkdir failed at level " + std::to_string(i + 1));
    }
}

int Depth(const TLogoNode *node)
{
    // Follows only the first child at each level and counts the levels below the node, matching
    // the single-child chains built above.
    int depth = 0;
    for (; node->HasChildren(); node = node->Item(0))
        ++depth;
    return depth;
}

TEST_F(LogoIndexFileTest, DeepNestingWithoutFoldersDropsTheWholeChain)
{
    // The top folder "nowhere" has no disk entry, so the whole chain is dropped. No prompt
    // appears, even though the nesting is far past kMaxLogoTreeDepth.
    WriteIndex(NestedFolders(100000, "nowhere"));
    Load();
    EXPECT_TRUE(Prompts.Texts().empty());
    EXPECT_EQ(Tree.Root()->Count(), 0);
    ExpectDocumentClosed();
}

TEST_F(LogoIndexFileTest, NestingUpToTheLimitIsRead)
{
    // Exactly as many disk levels as index levels, all at the limit.
    MakeFolderChain(Library(), kMaxLogoTreeDepth);
    WriteIndex(NestedFolders(kMaxLogoTreeDepth, "d"));
    Load();
    EXPECT_TRUE(Prompts.Texts().empty());
    // All kMaxLogoTreeDepth levels become nodes, and the read counts as whole, so the root is
    // opened.
    EXPECT_EQ(Depth(Tree.Root()), kMaxLogoTreeDepth);
    EXPECT_TRUE(Tree.Root()->Expanded());
}

TEST_F(LogoIndexFileTest, NestingBeyondTheLimitStopsWithAnErrorAndKeepsWhatWasRead)
{
    // The folders exist below the limit and further, as deep as a path can still name them.
    MakeFolderChain(Library(), kMaxLogoTreeDepth + 8);
    WriteIndex(NestedFolders(100000, "d"));
    Load();
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kLoadError});
    // The levels up to the limit are kept, the rest is dropped, and the root stays closed as after
    // any failed read.
    EXPECT_EQ(Depth(Tree.Root()), kMaxLogoTreeDepth);
    EXPECT_FALSE(Tree.Root()->Expanded());
    ExpectDocumentClosed();
}

// ---- Writing ----

TEST_F(LogoIndexFileTest, WritesEveryAttributeInOrder)
{
    TLogoNode *folder = AddFolder(Tree.Root(), "Pets");
    TLogoDirObject record(nkLogo, "cat.jpg");
    record.FrameLeft = -3;
    record.FrameTop = 4;
    record.FrameWidth = 50;
    record.FrameHeight = 60;
    record.PhoneMakeId = 2;
    record.PhoneModelId = 7;
    record.LogoWidth = 84;
    record.LogoHeight = 48;
    // The written attribute below shows that fkHeight is written as the word "height".
    record.FitKind = fkHeight;
    record.KeepProportions = false;
    AddLogo(folder, record);
    Save();
    EXPECT_TRUE(Prompts.Texts().empty());
    ExpectDocumentClosed();

    pugi::xml_document doc;
    // The saved file is parsed with pugixml, apart from the code under test, to check its exact
    // structure.
    ASSERT_TRUE(doc.load_file(IndexPath().c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "logodirectory");
    const pugi::xml_node pets = root.first_child();
    const pugi::xml_node cat = pets.first_child();
    EXPECT_STREQ(pets.name(), "logodirnode");
    EXPECT_STREQ(cat.name(), "logodirnode");
    EXPECT_FALSE(pets.next_sibling());
    EXPECT_FALSE(cat.next_sibling());
    EXPECT_FALSE(cat.first_child());

    // Joins the attributes in document order, so the comparison below checks their order as well
    // as their values.
    auto attributes = [](pugi::xml_node node) {
        std::string text;
        for (pugi::xml_attribute a : node.attributes())
            text += std::string(a.name()) + "=" + a.value() + ";";
        return text;
    };
    EXPECT_EQ(attributes(cat), "nodekind=logo;nodename=cat.jpg;frameleft=-3;frametop=4;framewidth=50;frameheight=60;"
                               "phonemakeid=2;phonemodelid=7;logowidth=84;logoheight=48;fitkind=height;"
                               "keepproportions=no;uploadurl=;");
    // A folder carries its record's values too: here those of a new record.
    EXPECT_EQ(attributes(pets), "nodekind=folder;nodename=Pets;frameleft=-1;frametop=-1;framewidth=-1;frameheight=-1;"
                                "phonemakeid=-1;phonemodelid=-1;logowidth=128;logoheight=128;fitkind=bigger;"
                                "keepproportions=yes;uploadurl=;");
}

TEST_F(LogoIndexFileTest, RootAloneIsWrittenAsAnEmptyElementAndReadBack)
{
    Save();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(IndexPath().c_str()));
    EXPECT_STREQ(doc.document_element().name(), "logodirectory");
    EXPECT_FALSE(doc.document_element().first_child());

    // A fresh tree over the same folder, so nothing read can come from the first tree's memory.
    TLogoTree again(Dir.Path());
    again.CreateRootNode();
    LoadLogoDirectory(again, Xml, Prompts);
    EXPECT_EQ(again.Root()->Count(), 0);
    EXPECT_TRUE(Prompts.Texts().empty());
}

TEST_F(LogoIndexFileTest, WritesNodesWhoseFilesAreGone)
{
    // No file is created for this node, yet the save still writes it; only loading checks the
    // disk.
    Tree.AddChild(Tree.Root(), std::make_unique<TLogoDirObject>(nkLogo, "gone.jpg"));
    Save();
    EXPECT_NE(ReadFile(IndexPath()).find("nodename=\"gone.jpg\""), std::string::npos);
}

TEST_F(LogoIndexFileTest, RoundTripKeepsNodesOrderAndRecords)
{
    TLogoNode *pets = AddFolder(Tree.Root(), "Haustiere äöü");
    TLogoNode *deep = AddFolder(pets, "猫");
    AddFolder(Tree.Root(), "Empty");
    // The URLs carry quotes, angle brackets, ampersands, line breaks, a tab and a literal "&amp;",
    // all of which must survive escaping on write and unescaping on read.
    const char *const urls[] = {"", "http://h/p?a=1&b=\"2\"&c='3'", "<line one>\nline two\r\n\ttabbed",
                                "&amp; is text"};
    for (int i = 0; i < 8; ++i) {
        TLogoDirObject record(nkLogo, "logo " + std::to_string(i) + (i % 2 ? ".png" : " ü.jpg"));
        // The first record uses the int32 extremes, so written numbers must not be clipped or
        // wrapped.
        record.FrameLeft = i == 0 ? INT32_MIN : -i;
        record.FrameTop = i == 0 ? INT32_MAX : i * 3;
        record.FrameWidth = 10 + i;
        record.FrameHeight = 20 + i;
        record.PhoneMakeId = i - 1;
        record.PhoneModelId = 100 - i;
        record.LogoWidth = 72 + i;
        record.LogoHeight = 40 + i;
        // i % 4 cycles the fit kinds 0 through 3, so every kind is written and read back.
        record.FitKind = static_cast<TFitKind>(i % 4);
        record.KeepProportions = i % 3 == 0;
        record.UploadURL = urls[i % 4];
        // Records 0 to 2 go under the root, 3 to 5 under the first folder, and 6 and 7 under the
        // nested one.
        AddLogo(i < 3 ? Tree.Root() : i < 6 ? pets : deep, record);
    }
    // Two nodes for one file are written and read as two nodes.
    AddLogo(deep, TLogoDirObject(nkLogo, "logo 7.png"));
    Save();
    ASSERT_TRUE(Prompts.Texts().empty());

    TLogoTree again(Dir.Path());
    again.CreateRootNode();
    LoadLogoDirectory(again, Xml, Prompts);
    EXPECT_TRUE(Prompts.Texts().empty());
    // The reread tree matches the saved one, and the literal below pins the order itself: folders
    // were added before logos, so they come first.
    EXPECT_EQ(Outline(again.Root()), Outline(Tree.Root()));
    EXPECT_EQ(Outline(again.Root()), "Haustiere äöü/[猫/[logo 6 ü.jpg logo 7.png logo 7.png] logo 3.png logo 4 ü.jpg "
                                     "logo 5.png] Empty/[] logo 0 ü.jpg logo 1.png logo 2 ü.jpg");

    // Every record, walked in the same order in both trees.
    std::vector<const TLogoNode *> before{Tree.Root()}, after{again.Root()};
    // Two stacks are walked in step; children are pushed in the same order, so each pop pairs
    // corresponding nodes.
    while (!before.empty() && !after.empty()) {
        const TLogoNode *a = before.back(), *b = after.back();
        before.pop_back();
        after.pop_back();
        EXPECT_EQ(*a->Data(), *b->Data()) << a->Text();
        // Asserted so that a count mismatch stops before Item(i) indexes past one tree's children.
        ASSERT_EQ(a->Count(), b->Count());
        for (int i = 0; i < a->Count(); ++i) {
            before.push_back(a->Item(i));
            after.push_back(b->Item(i));
        }
    }
}

TEST_F(LogoIndexFileTest, SaveIntoAMissingProgramFolderIsReported)
{
    // The tree's program folder does not exist, so its index cannot be written.
    TLogoTree elsewhere(Dir / "no such folder/");
    elsewhere.CreateRootNode();
    SaveLogoDirectory(elsewhere, Xml, Prompts);
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kSaveError});
    // The save reports the failure without creating the missing folder.
    EXPECT_FALSE(test::Exists(Dir / "no such folder"));
    ExpectDocumentClosed();
}

TEST_F(LogoIndexFileTest, SaveOverAFolderOfThatNameIsReportedAndTouchesNothing)
{
    // A directory now stands at the index's path, holding a file the save must not touch.
    WriteFile(IndexPath() + "/inside", "kept");
    AddFolder(Tree.Root(), "Pets");
    Save();
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kSaveError});
    EXPECT_EQ(ReadFile(IndexPath() + "/inside"), "kept");
    // Nothing half written is left behind.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(Dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the library folder and the directory named like the index remain.
    EXPECT_EQ(names, (std::vector<std::string>{kRootText, kLogoIndexFileName}));
    ExpectDocumentClosed();
}

// Lowers the file size limit of the process, so writes fail even for root.
TEST_F(LogoIndexFileTest, FailedSaveLeavesThePreviousFileWhole)
{
    // A first save writes a small index whose bytes are kept for the check below.
    AddFolder(Tree.Root(), "Pets");
    Save();
    ASSERT_TRUE(Prompts.Texts().empty());
    const std::string previous = ReadFile(IndexPath());

    for (int i = 0; i < 20; ++i)
        AddLogo(Tree.Root(), TLogoDirObject(nkLogo, "logo " + std::to_string(i) + ".jpg"));
    {
        // A limit just above the previous size, too small for the index with 20 more entries.
        test::TFileSizeLimit limit(previous.size() + 16);
        Save();
    }
    EXPECT_EQ(Prompts.Texts(), std::vector<std::string>{kSaveError});
    // The failed save reports the error and leaves the earlier index byte for byte.
    EXPECT_EQ(ReadFile(IndexPath()), previous);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(Dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // the library folder and the index, no temporary file
}

} // namespace
} // namespace vantorel
