/*
 * Checks the image commands that convert, mirror or rotate the picture of the selected logo node,
 * run against a real logo tree whose one folder, Phones, maps to a folder in a temporary
 * directory. The fixture builds that tree, adds logo nodes with placeholder files, and scripts the
 * answers of a prompt service. Each test runs a command, then compares the folder's child names,
 * the logo records, the files on disk, the selection notifications and the prompts recorded. The
 * commands receive the picture as an argument, so the placeholder contents matter only as a sign
 * of whether a file was rewritten. Letter bitmaps and per-pixel patterns make any misplaced pixel
 * visible.
 */
#include "ImageCommands.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ImageCodecs.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Exact message texts the tests expect from the prompt service; the prompt comparisons below match
// them character for character.
const std::string kKeepAfterConvert = "Do you want to keep source file after image conversion?";
const std::string kKeepAfterMirror = "Do you want to keep source file after mirrorring image?";
const std::string kKeepAfterRotate = "Do you want to keep source file after rotating image?";
const std::string kNameTaken = "Node with the specified name already exists. Please enter another name.";
const std::string kCannotDeleteSource = "Could not delete logo source file. Check if you have permissions to write "
                                        "to folder where the application is installed.";
// Placeholder content of every source file; finding it after a command shows the file was neither
// rewritten nor deleted.
const std::string kSourceContent = "the source file";

using TNames = std::vector<std::string>;
using TFiles = std::set<std::string>;

// Classifies a file by its first bytes against the signatures it names. BMP needs only a two-byte
// prefix, and an empty file gives "other".
std::string FileKind(const std::string &path)
{
    const std::string head = ReadFile(path).substr(0, 3);
    if (head.rfind("BM", 0) == 0)
        return "BMP";
    return head == "GIF" ? "GIF" : head == "\x89PN" ? "PNG" : head == "\xFF\xD8\xFF" ? "JPEG" : "other";
}

// Small pictures written as rows of letters, each letter its own colour.
TColor LetterColour(char c) { return RGBColor(static_cast<std::uint8_t>(c), 40, 200); }

// Width comes from the first row and height from the row count, so rows must be non-empty and
// equally long; e.g. {"abc", "def"} gives a 3 by 2 bitmap whose pixel (2, 1) is coloured by 'f'.
TBitmap Letters(const TNames &rows)
{
    TBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, LetterColour(rows[y][x]));
    return b;
}

// Inverse of the builder above: reads each pixel's red channel back as a character, so a
// transformed letter bitmap compares as strings.
TNames Letters(const TBitmap &b)
{
    TNames rows(b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            rows[y] += static_cast<char>(RedOf(b.Pixel(x, y)));
    return rows;
}

// Every pixel its own colour, so that a misplaced one shows.
TBitmap Pattern(int width, int height)
{
    // Red takes the low byte of x, green takes y, and blue the high byte of x; e.g. x 299 gives
    // red 43 and blue 1. Colours stay distinct for heights up to 256.
    TBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                      static_cast<std::uint8_t>(x >> 8)));
    return b;
}

struct TFormatRow {
    const char *Name;
    TImageFileFormat Format;
    const char *Extension;
};

// The extension is matched without regard to case and after the last dot, jpeg folds into jpg, and
// an unknown or missing extension (tif, or a bare "jpg" with no dot) falls back to BMP.
TEST(ImageFormats, TheLogoNameGivesTheFormatAndTheFormatItsExtension)
{
    const TFormatRow rows[] = {{"a.bmp", iffBMP, ".bmp"}, {"a.JPG", iffJPG, ".jpg"},  {"a.JpEg", iffJPG, ".jpg"},
                               {"a.gif", iffGIF, ".gif"}, {"a.b.PNG", iffPNG, ".png"}, {"a.tif", iffBMP, ".bmp"},
                               {"jpg", iffBMP, ".bmp"}};
    for (const TFormatRow &row : rows) {
        EXPECT_EQ(FormatOfLogoName(row.Name), row.Format) << row.Name;
        EXPECT_STREQ(FormatExtension(FormatOfLogoName(row.Name)), row.Extension) << row.Name;
    }
}

struct TTransformRow {
    const char *Operation;
    std::function<TBitmap(const TBitmap &)> Apply;
    TNames Expected;
};

TEST(ImageTransforms, MoveEveryPixelAsTheWorldTransformsDo)
{
    const TBitmap source = Letters({"abc", "def"});
    // At 90 degrees the top row "abc" becomes the right column read top to bottom; at 270 it
    // becomes the left column read bottom to top.
    const TTransformRow rows[] = {
        {"mirror horizontally", [](const TBitmap &b) { return MirroredBitmap(b, 0); }, {"cba", "fed"}},
        {"mirror vertically", [](const TBitmap &b) { return MirroredBitmap(b, 1); }, {"def", "abc"}},
        {"rotate 90", [](const TBitmap &b) { return RotatedBitmap(b, 90); }, {"da", "eb", "fc"}},
        {"rotate 180", [](const TBitmap &b) { return RotatedBitmap(b, 180); }, {"fed", "cba"}},
        {"rotate 270", [](const TBitmap &b) { return RotatedBitmap(b, 270); }, {"cf", "be", "ad"}},
    };
    for (const TTransformRow &row : rows)
        EXPECT_EQ(Letters(row.Apply(source)), row.Expected) << row.Operation;
}

// Records every selection change in order, including changes to null, so a clear-then-reselect can
// be seen.
class TSelectionLog : public TLogoTreeObserver {
public:
    void SelectionChanged(TLogoNode *node) override { Selections.push_back(node); }
    std::vector<TLogoNode *> Selections;
};

class ImageCommandsTest : public ::testing::Test {
protected:
    // Builds the root, the Phones folder node and its disk folder; every logo added later is a
    // child of that folder.
    ImageCommandsTest()
    {
        FTree.CreateRootNode();
        FFolder = FTree.AddChild(FTree.Root(), std::make_unique<TLogoDirObject>(nkFolder, "Phones"));
        std::filesystem::create_directories(Disk(""));
    }

    // Disk path of a file in the Phones folder; an empty name gives the folder itself.
    std::string Disk(const std::string &name) const { return FDir.Path() + "Logo Directory/Phones/" + name; }

    // A logo node with a file on disk (its content plays no part: the commands get the picture).
    TLogoNode *Logo(const std::string &name, bool withFile = true)
    {
        TLogoNode *node = FTree.AddChild(FFolder, std::make_unique<TLogoDirObject>(nkLogo, name));
        if (withFile)
            WriteFile(Disk(name), kSourceContent);
        return node;
    }

    // The observer is attached only after selecting, so the log holds only the changes made by the
    // command under test.
    TLogoNode *SelectedLogo(const std::string &name)
    {
        TLogoNode *node = Logo(name);
        FTree.Select(node);
        FTree.SetObserver(&FLog);
        return node;
    }

    // Child names in tree order, which shows where a kept copy was inserted.
    TNames Names() const
    {
        TNames names;
        for (int i = 0; i < FFolder->Count(); ++i)
            names.push_back(FFolder->Item(i)->Text());
        return names;
    }

    // Names actually present in the disk folder, as a set so their order does not matter.
    TFiles Files() const
    {
        TFiles files;
        for (const auto &entry : std::filesystem::directory_iterator(Disk("")))
            files.insert(entry.path().filename().string());
        return files;
    }

    // The second value turns on the target-name question, as the tests passing true show.
    static TImageCommandOptions Options(int retain, bool ask = false) { return {retain, ask}; }

    // Members initialise in declaration order: the tree needs the temporary directory's path, and
    // the commands need the tree and the prompt service already built.
    TTempDir FDir;
    TLogoTree FTree{FDir.Path()};
    TScriptedPromptService FPrompts;
    TImageCommands FCommands{FTree, FPrompts};
    TSelectionLog FLog;
    TLogoNode *FFolder = nullptr;
};

// Every field is set away from its default, so a copy that drops one shows. Converted records are
// expected with the frame fields at -1 and the rest copied.
TLogoDirObject SunsetRecord(const std::string &name = "sunset.jpg", std::int32_t frame = 5)
{
    TLogoDirObject r(nkLogo, name);
    r.FrameLeft = r.FrameTop = r.FrameWidth = r.FrameHeight = frame;
    r.PhoneMakeId = 7;
    r.PhoneModelId = 12;
    r.LogoWidth = 72;
    r.FitKind = fkWidth;
    r.KeepProportions = false;
    r.UploadURL = "http://logos.example/1";
    return r;
}

TEST_F(ImageCommandsTest, KeepingAddsACopyOfTheRecordRightAfterTheSourceAndSelectsIt)
{
    TLogoNode *sunset = SelectedLogo("sunset.jpg");
    *sunset->Data() = SunsetRecord();
    Logo("zeta.png");
    const TBitmap source = Pattern(6, 4);

    // Keeping inserts a new node right after the source, named with the next free number and the
    // new extension. The record is copied with the frame reset and the new node is selected. PNG
    // is lossless, so the written file reads back equal to the picture.
    FCommands.ConvertNode(iffPNG, source, Options(srRetain));
    EXPECT_EQ(Names(), (TNames{"sunset.jpg", "sunset2.png", "zeta.png"}));
    EXPECT_EQ(*FFolder->Item(1)->Data(), SunsetRecord("sunset2.png", -1));
    EXPECT_EQ(*sunset->Data(), SunsetRecord()); // the kept source is untouched
    EXPECT_EQ(FTree.Selected(), FFolder->Item(1));
    EXPECT_EQ(ReadFile(Disk("sunset.jpg")), kSourceContent);
    EXPECT_EQ(ReadPicture(Disk("sunset2.png")), source);
    EXPECT_TRUE(FPrompts.Prompts().empty());

    // Again from the source: the next free name, still right after it; the last child appends.
    FTree.Select(sunset);
    // sunset2 is taken, so this keep gives sunset3, again placed right after the source and so
    // ahead of sunset2.
    FCommands.ConvertNode(iffBMP, source, Options(srRetain));
    // Item 3 is now zeta.png, the last child; its copy zeta2.gif is appended at the end.
    FTree.Select(FFolder->Item(3));
    FCommands.ConvertNode(iffGIF, source, Options(srRetain));
    EXPECT_EQ(Names(), (TNames{"sunset.jpg", "sunset3.bmp", "sunset2.png", "zeta.png", "zeta2.gif"}));
}

TEST_F(ImageCommandsTest, ReplacingRenamesTheSourceRecordAndDeletesTheOldFile)
{
    TLogoNode *sunset = SelectedLogo("sunset.jpg");
    *sunset->Data() = SunsetRecord();

    // Replacing keeps the same node: its name takes the new extension, its frame resets, and the
    // old file is deleted.
    FCommands.ConvertNode(iffPNG, Pattern(6, 4), Options(srDelete));
    EXPECT_EQ(Names(), (TNames{"sunset.png"}));
    EXPECT_EQ(*sunset->Data(), SunsetRecord("sunset.png", -1));
    EXPECT_EQ(Files(), (TFiles{"sunset.png"}));
    // Cleared and set again, so that the window shows the new file.
    EXPECT_EQ(FLog.Selections, (std::vector<TLogoNode *>{nullptr, sunset}));
}

struct TQuestionRow {
    const char *Command;
    TPromptResult Answer;
    TNames Names;
};

// Lets gtest print a row in failure messages; the answer shows as its number.
void PrintTo(const TQuestionRow &row, std::ostream *os) { *os << row.Command << " " << static_cast<int>(row.Answer); }

class KeepQuestion : public ImageCommandsTest, public ::testing::WithParamInterface<TQuestionRow> {};

TEST_P(KeepQuestion, YesKeepsNoReplacesCancelChangesNothing)
{
    const TQuestionRow &row = GetParam();
    SelectedLogo("photo.png");
    FPrompts.Answer(row.Answer);
    const std::string command = row.Command;
    const TBitmap source = Pattern(5, 3);
    std::string question;
    // Each command asks its own question when told to ask about keeping the source. Yes keeps a
    // copy, and No replaces in place (rotating a PNG keeps the name photo.png). Cancel must leave
    // the file, its content and the selection alone.
    if (command == "convert") {
        FCommands.ConvertNode(iffBMP, source, Options(srAsk));
        question = kKeepAfterConvert;
    } else if (command == "mirror") {
        FCommands.MirrorNode(0, source, Options(srAsk));
        question = kKeepAfterMirror;
    } else {
        FCommands.RotateNode(90, source, Options(srAsk));
        question = kKeepAfterRotate;
    }
    ASSERT_EQ(FPrompts.Prompts().size(), 1u);
    EXPECT_EQ(FPrompts.Prompts()[0].Caption, "Confirm");
    EXPECT_EQ(FPrompts.Prompts()[0].Text, question);
    EXPECT_EQ(FPrompts.Prompts()[0].Buttons, TPromptButtons::YesNoCancel);
    EXPECT_EQ(Names(), row.Names);
    if (row.Answer == TPromptResult::Cancel) {
        EXPECT_EQ(Files(), TFiles{"photo.png"});
        EXPECT_EQ(ReadFile(Disk("photo.png")), kSourceContent);
        EXPECT_TRUE(FLog.Selections.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeepQuestion,
                         ::testing::Values(TQuestionRow{"convert", TPromptResult::Yes, {"photo.png", "photo2.bmp"}},
                                           TQuestionRow{"convert", TPromptResult::Cancel, {"photo.png"}},
                                           TQuestionRow{"mirror", TPromptResult::Cancel, {"photo.png"}},
                                           TQuestionRow{"rotate", TPromptResult::No, {"photo.png"}}));

struct TReplaceRow {
    const char *Name;
    int Angle; // 0 mirrors horizontally
    const char *NewName;
    const char *Kind;
};

void PrintTo(const TReplaceRow &row, std::ostream *os) { *os << row.Name << " " << row.Angle; }

class ReplaceInOwnFormat : public ImageCommandsTest, public ::testing::WithParamInterface<TReplaceRow> {};

// Whatever the name becomes, exactly one file stays: a name differing in letter case alone is
// another file on this file system.
TEST_P(ReplaceInOwnFormat, LeavesExactlyTheNewFile)
{
    const TReplaceRow &row = GetParam();
    TLogoNode *node = SelectedLogo(row.Name);
    node->Data()->FrameLeft = 3;
    // Mirror and rotate write in the format that the source name gives. The extension is rewritten
    // to its canonical lowercase form: jpeg to jpg, and tif or TIFF to bmp.
    if (row.Angle == 0)
        FCommands.MirrorNode(0, Pattern(8, 6), Options(srDelete));
    else
        FCommands.RotateNode(row.Angle, Pattern(8, 6), Options(srDelete));
    EXPECT_EQ(Names(), TNames{row.NewName});
    EXPECT_EQ(node->Data()->FrameLeft, -1);
    EXPECT_EQ(Files(), TFiles{row.NewName});
    // The bytes are checked, not just the name, so the file must really be in the named format.
    EXPECT_EQ(FileKind(Disk(row.NewName)), row.Kind);
    EXPECT_TRUE(FPrompts.Prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceInOwnFormat,
                         ::testing::Values(TReplaceRow{"flower.gif", 0, "flower.gif", "GIF"},
                                           TReplaceRow{"flower.GIF", 0, "flower.gif", "GIF"},
                                           TReplaceRow{"flower.jpeg", 0, "flower.jpg", "JPEG"},
                                           TReplaceRow{"flower.tif", 0, "flower.bmp", "BMP"},
                                           TReplaceRow{"scan.TIFF", 270, "scan.bmp", "BMP"},
                                           TReplaceRow{"scan.png", 180, "scan.png", "PNG"}));

TEST_F(ImageCommandsTest, RotatingBy90And270GivesBackTheSourcePixelsOfLosslessLogos)
{
    // Both logos share the folder; each pass selects its own logo before rotating.
    for (const std::string name : {"wide.bmp", "tall.png"}) {
        SelectedLogo(name);
        const TBitmap source = Pattern(300, 200);
        // A 300 by 200 pattern turns into 200 by 300, and source pixel (x, 0) lands at (199, x).
        // Stepping x by 37 samples nine columns, some past 255 where blue is 1.
        FCommands.RotateNode(90, source, Options(srDelete));
        const TBitmap turned = ReadPicture(Disk(name));
        ASSERT_EQ(turned.Width(), 200);
        ASSERT_EQ(turned.Height(), 300);
        for (int x = 0; x < 300; x += 37)
            EXPECT_EQ(turned.Pixel(199, x), source.Pixel(x, 0)) << name; // the top row is the right column

        // Rotating the read-back result by 270 must restore the source exactly, which these
        // lossless formats allow.
        FCommands.RotateNode(270, turned, Options(srDelete));
        EXPECT_EQ(ReadPicture(Disk(name)), source) << name;
    }
}

TEST_F(ImageCommandsTest, TheNameQuestionAsksAgainUntilTheNameIsFreeAndValid)
{
    SelectedLogo("photo.png");
    Logo("Beach.JPG");
    // Refused names: the sibling's base in any letter case, an empty name, the dot names, a name
    // with a slash, and the source's own base, which a kept copy cannot reuse.
    const TNames refused = {"beach", "BEACH", "", ".", "..", "a/b", "photo"};
    for (const std::string &name : refused)
        FPrompts.AnswerInput(name);
    FPrompts.AnswerInput("beach2");

    // Each refusal shows a warning and reopens the input holding the typed name. The first
    // question plus two prompts for each of seven refusals gives 1 + 2 * 7 = 15 prompts. The first
    // question offers photo2, the next free numbered name.
    FCommands.ConvertNode(iffPNG, Pattern(4, 4), Options(srRetain, true));
    EXPECT_EQ(Names(), (TNames{"photo.png", "beach2.png", "Beach.JPG"}));
    EXPECT_EQ(Files(), (TFiles{"photo.png", "beach2.png", "Beach.JPG"}));

    const auto &prompts = FPrompts.Prompts();
    ASSERT_EQ(prompts.size(), 2 * refused.size() + 1);
    EXPECT_EQ(prompts[0].Kind, TRecordedPrompt::Input);
    EXPECT_EQ(prompts[0].Caption, "Target File Name");
    EXPECT_EQ(prompts[0].Text, "Please enter target file name: ");
    EXPECT_EQ(prompts[0].InitialValue, "photo2");
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(prompts[2 * i + 1].Caption, "Warning");
        EXPECT_EQ(prompts[2 * i + 1].Text, kNameTaken);
        EXPECT_EQ(prompts[2 * i + 2].InitialValue, refused[i]); // the box comes back with the typed name
    }
}

TEST_F(ImageCommandsTest, ReplacingAcceptsTheSourcesOwnBaseOrANewNameAndCancelEnds)
{
    TLogoNode *photo = SelectedLogo("photo.png");
    Logo("beach.jpg");
    FPrompts.CancelInput();
    // Cancelling the name question ends the command with no file written and no selection change.
    FCommands.MirrorNode(1, Pattern(4, 4), Options(srDelete, true));
    EXPECT_EQ(Files(), (TFiles{"photo.png", "beach.jpg"}));
    EXPECT_TRUE(FLog.Selections.empty());

    // When replacing, the source's own base is accepted even in another case; the node and its
    // file become PHOTO.gif, and photo.png is removed.
    FPrompts.AnswerInput("PHOTO");
    FCommands.ConvertNode(iffGIF, Pattern(4, 4), Options(srDelete, true));
    EXPECT_EQ(photo->Text(), "PHOTO.gif");
    EXPECT_EQ(Files(), (TFiles{"PHOTO.gif", "beach.jpg"}));

    // A sibling's base is refused once, then holiday is used. The rotation keeps the gif format
    // taken from the current name, and only one warning text is expected.
    FPrompts.AnswerInput("beach"); // a sibling's: refused
    FPrompts.AnswerInput("holiday");
    FCommands.RotateNode(180, Pattern(4, 4), Options(srDelete, true));
    EXPECT_EQ(Names(), (TNames{"holiday.gif", "beach.jpg"}));
    EXPECT_EQ(Files(), (TFiles{"holiday.gif", "beach.jpg"}));
    EXPECT_EQ(FPrompts.Texts(), TNames{kNameTaken});
}

TEST_F(ImageCommandsTest, ASourceFileThatCannotBeDeletedLeavesTheTreeAndTheNewFile)
{
    // With no source file, the delete fails after the new file is written. An Error message shows
    // and the new file stays, while the node keeps its name, frame and selection.
    TLogoNode *photo = Logo("photo.png", false); // its file is gone already
    photo->Data()->FrameLeft = 3;
    FTree.Select(photo);
    FTree.SetObserver(&FLog);

    FCommands.ConvertNode(iffBMP, Pattern(4, 4), Options(srDelete));
    EXPECT_EQ(FPrompts.Texts(), TNames{kCannotDeleteSource});
    EXPECT_EQ(FPrompts.Prompts()[0].Caption, "Error");
    EXPECT_EQ(photo->Text(), "photo.png");
    EXPECT_EQ(photo->Data()->FrameLeft, 3);
    EXPECT_EQ(Files(), TFiles{"photo.bmp"});
    EXPECT_TRUE(FLog.Selections.empty());
}

TEST_F(ImageCommandsTest, AWriteErrorRaisesBeforeTheTreeChanges)
{
    TLogoNode *photo = SelectedLogo("photo.png");
    // A plain file takes the place of the disk folder, so writing any result fails.
    std::filesystem::remove_all(Disk(""));
    WriteFile(FDir.Path() + "Logo Directory/Phones", "a file where the folder should be");

    // Both keeping and replacing throw EImageError before touching the tree, the selection or the
    // prompts.
    EXPECT_THROW(FCommands.ConvertNode(iffJPG, Pattern(4, 4), Options(srRetain)), EImageError);
    EXPECT_THROW(FCommands.MirrorNode(0, Pattern(4, 4), Options(srDelete)), EImageError);
    EXPECT_EQ(Names(), TNames{"photo.png"});
    EXPECT_EQ(FTree.Selected(), photo);
    EXPECT_TRUE(FLog.Selections.empty());
    EXPECT_TRUE(FPrompts.Prompts().empty());
}

// Without the name question a file in the way of the result is named and kept; a file that a
// failed delete of the source left behind is the program's own, and a retry writes over it.
TEST_F(ImageCommandsTest, AFileInTheWayIsNamedUnlessAFailedDeleteLeftIt)
{
    TLogoNode *photo = Logo("photo.jpeg", false);
    // A folder under the source name cannot be deleted as a file, so each replace below fails at
    // the delete step.
    std::filesystem::create_directory(Disk("photo.jpeg")); // a folder: no file to delete
    FTree.Select(photo);
    WriteFile(Disk("PHOTO.GIF"), "someone's file");
    // The target photo.gif clashes with PHOTO.GIF, a file with no logo of its own. The command
    // names that file in a message and writes nothing.
    FCommands.ConvertNode(iffGIF, Pattern(4, 4), Options(srDelete));
    // Mirroring writes photo.jpg, then cannot delete the source. The second run writes over the
    // photo.jpg the first one left, and reports the delete failure again instead of naming that
    // file as in the way.
    for (int retry = 0; retry < 2; ++retry)
        FCommands.MirrorNode(0, Pattern(4, 4), Options(srDelete)); // photo.jpg; the source stays
    EXPECT_THAT(FPrompts.Texts(), ElementsAre(HasSubstr("\"PHOTO.GIF\" already exists in the folder " + Disk("")),
                                              kCannotDeleteSource, kCannotDeleteSource));
    std::filesystem::remove(Disk("photo.jpeg"));
    WriteFile(Disk("photo.jpeg"), kSourceContent);
    // With the source now a real file, the replace completes: photo.jpg is rewritten, photo.jpeg
    // is deleted and the node is renamed.
    FCommands.RotateNode(180, Pattern(5, 5), Options(srDelete));
    EXPECT_EQ(Files(), (TFiles{"PHOTO.GIF", "photo.jpg"}));
    EXPECT_EQ(photo->Text(), "photo.jpg");
}

// A damaged index can hold two logos of one base name; replacing one must not write over the
// other's file.
TEST_F(ImageCommandsTest, ReplacingNeverWritesOverAnotherLogosFile)
{
    SelectedLogo("sunset.jpg");
    Logo("sunset.png");
    // Replacing sunset.jpg as PNG would overwrite the sibling logo's sunset.png, so the command
    // reports it and leaves both nodes and both files alone.
    FCommands.ConvertNode(iffPNG, Pattern(4, 4), Options(srDelete));
    EXPECT_THAT(FPrompts.Texts(), ElementsAre(HasSubstr("\"sunset.png\" already exists")));
    EXPECT_EQ(Names(), (TNames{"sunset.jpg", "sunset.png"}));
    EXPECT_EQ(ReadFile(Disk("sunset.png")), kSourceContent);
    EXPECT_EQ(ReadFile(Disk("sunset.jpg")), kSourceContent);
}

// Nor delete the file that a twin of the same name (kept by a damaged index) stands for too.
TEST_F(ImageCommandsTest, ReplacingOneOfTwinLogosKeepsTheFileForTheOther)
{
    SelectedLogo("sunset.jpg");
    Logo("sunset.jpg", false);
    // The selected twin becomes sunset.png, but sunset.jpg stays on disk because the other node
    // still names it.
    FCommands.ConvertNode(iffPNG, Pattern(4, 4), Options(srDelete));
    EXPECT_EQ(Names(), (TNames{"sunset.png", "sunset.jpg"}));
    EXPECT_EQ(ReadFile(Disk("sunset.jpg")), kSourceContent);
}

TEST_F(ImageCommandsTest, NothingHappensWithoutASelectedLogoOrAPicture)
{
    Logo("photo.png");
    // Each call lacks something: no selection, a folder selected, an empty picture, or an angle of
    // 45. None of them asks anything or writes a file.
    FCommands.ConvertNode(iffBMP, Pattern(4, 4), Options(srAsk)); // nothing selected
    FTree.Select(FFolder);
    FCommands.MirrorNode(0, Pattern(4, 4), Options(srAsk));
    FTree.Select(FFolder->Item(0));
    FCommands.RotateNode(90, TBitmap(), Options(srAsk));
    FCommands.RotateNode(45, Pattern(4, 4), Options(srAsk));
    EXPECT_TRUE(FPrompts.Prompts().empty());
    EXPECT_EQ(Files(), TFiles{"photo.png"});
}

} // namespace
} // namespace vantorel
