// Drives the real main window on the offscreen platform: the display of the selected node, the
// settings controls, frame editing with the mouse, the commands and their enabled states, the
// options dialog, and the layout, looks and cursors the user sees.
#include "MainForm.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "ColorButton.h"
#include "FrameGeometry.h"
#include "Icons.h"
#include "ImageCodecs.h"
#include "ImageCommands.h"
#include "ImageControl.h"
#include "LogoTreeModel.h"
#include "OptionsForm.h"
#include "PictureCache.h"
#include "PictureLoader.h"
#include "ServiceNames.h"
#include "StatusPanels.h"
#include "TestSupport.h"

namespace vantorel {

// Frames print as (left,top widthxheight) in failure messages.
static void PrintTo(const TFrameBox &b, std::ostream *os)
{
    *os << "(" << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height << ")";
}

namespace {

using test::Exists;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// The colour HasGreyBorder expects on every edge pixel of a rendered logo.
constexpr TColor kBorderGrey = 0x808080;

// A picture whose every pixel differs from its neighbours, so that a moved frame renders
// differently and a mirrored or rotated file can be compared pixel by pixel.
TBitmap Gradient(int width, int height)
{
    // Red rises with x and green with y, blue stays 90; on the 200 x 100 cat, pixel (100, 50) gets
    // red 100 * 255 / 200 = 127 and green 50 * 255 / 100 = 127.
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y,
                            RGBColor(static_cast<std::uint8_t>(x * 255 / width),
                                     static_cast<std::uint8_t>(y * 255 / height), static_cast<std::uint8_t>(90)));
    return bitmap;
}

// Gathers the four frame fields into one TFrameBox, so a frame compares and prints, through
// PrintTo, as one value.
TFrameBox FrameOf(const TLogoDirObject &logo)
{
    return {logo.FrameLeft, logo.FrameTop, logo.FrameWidth, logo.FrameHeight};
}

// Checks the top and bottom rows first, then the left and right columns; the first pixel that
// differs from kBorderGrey ends the check with false.
bool HasGreyBorder(const TBitmap &b)
{
    for (int x = 0; x < b.Width(); ++x)
        if (b.Pixel(x, 0) != kBorderGrey || b.Pixel(x, b.Height() - 1) != kBorderGrey)
            return false;
    for (int y = 0; y < b.Height(); ++y)
        if (b.Pixel(0, y) != kBorderGrey || b.Pixel(b.Width() - 1, y) != kBorderGrey)
            return false;
    return true;
}

// The library used by every test: a folder Pets with three logos of three formats, the cat with
// a placed frame on a 200 x 100 picture in a 128 x 128 logo (work area 200 x 200, the picture
// at rows 50..149), the dog uploaded before.
class MainWindowTest : public ::testing::Test {
protected:
    // The order matters: the runtime directory is set, all data files and PrepareFolder's files
    // are written, and only then is the form built, because the form reads them while it starts.
    void SetUp() override
    {
        FSavedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(FRun.Path()));
        // The index refers to makes and models by position here: cat's make 0 and model 1 is the
        // 128 x 128 model of the first make, dog's make 1 and model 0 is the 101 x 64 model of the
        // second.
        WriteFile(FFolder / "phoneslist.xml", R"(<phoneslist>
            <make name="Nokia"><model name="3310" screenwidth="84" screenheight="48"/>
                               <model name="6610" screenwidth="128" screenheight="128"/></make>
            <make name="Siemens"><model name="C55" screenwidth="101" screenheight="64"/></make>
            </phoneslist>)");
        // Kept as members so that later tests can compare written and turned files pixel by pixel
        // against the originals.
        FCat = Gradient(200, 100);
        FBird = Gradient(40, 30);
        std::filesystem::create_directories(FFolder / "Logo Directory/Pets");
        WritePNG(FCat, FFolder / "Logo Directory/Pets/cat.png");
        // The dog is lossy JPEG, so tests compare only its size and format, never its pixels.
        WriteJPEG(Gradient(64, 64), FFolder / "Logo Directory/Pets/dog.jpeg", 90);
        WriteBMP(FBird, FFolder / "Logo Directory/Pets/bird.bmp");
        // The folder record carries settings of its own, 50 x 40 and fit by height, which the
        // folder test expects in the controls; the bird's make and model of -1 leave both combo
        // boxes without a current item.
        WriteFile(FFolder / "logodirectory.xml", R"(<logodirectory>
            <logodirnode nodekind="folder" nodename="Pets" frameleft="-1" frametop="-1" framewidth="-1"
                frameheight="-1" phonemakeid="1" phonemodelid="0" logowidth="50" logoheight="40"
                fitkind="height" keepproportions="no" uploadurl="">
              <logodirnode nodekind="logo" nodename="cat.png" frameleft="40" frametop="60" framewidth="80"
                  frameheight="80" phonemakeid="0" phonemodelid="1" logowidth="128" logoheight="128"
                  fitkind="bigger" keepproportions="yes" uploadurl=""/>
              <logodirnode nodekind="logo" nodename="dog.jpeg" frameleft="-1" frametop="-1" framewidth="-1"
                  frameheight="-1" phonemakeid="1" phonemodelid="0" logowidth="101" logoheight="64"
                  fitkind="smaller" keepproportions="no" uploadurl="http://wap.vantorel.example/get.php?id=42"/>
              <logodirnode nodekind="logo" nodename="bird.bmp" frameleft="-1" frametop="-1" framewidth="-1"
                  frameheight="-1" phonemakeid="-1" phonemodelid="-1" logowidth="64" logoheight="64"
                  fitkind="width" keepproportions="yes" uploadurl=""/>
            </logodirnode>
            </logodirectory>)");
        // Virtual hook: derived fixtures add files here, before the form reads the folder.
        PrepareFolder();

        // Prompts() is virtual so derived fixtures can pass a service that acts while a dialog is
        // open; the form is given its address.
        FForm = std::make_unique<TMainAppForm>(FFolder.Path(), &Prompts());
        FOptions = std::make_unique<TOptionsForm>(FFolder.Path(), FForm->XMLSource(), FForm->Prompts());
        FForm->SetOptionsForm(FOptions.get());
        // A fixed size keeps pane sizes the same on every run; the display test asserts that the
        // pane is larger than a 200 x 200 view.
        FForm->resize(803, 610);
        FForm->show();
        // Waits until the window is exposed, so widgets have their final geometry before
        // processEvents settles the pending layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The options form goes first, as the main form was given a pointer to it; the form itself
        // goes before any member of the fixture. Derived fixtures' prompt services are members of
        // the derived class and are destroyed before the base class's members.
        FOptions.reset();
        FForm.reset();
        // The cache and its settle time are static, shared by every test in the process, so both
        // are put back here.
        PictureCache().Clear(); // no photo's picture stays for the next test
        TPictureCache::SetSettleTime(TPictureCache::kSettleNanoseconds);
        qputenv("XDG_RUNTIME_DIR", FSavedRuntimeDir);
    }

    // Files a test wants in place before the window starts.
    virtual void PrepareFolder() {}
    virtual TScriptedPromptService &Prompts() { return FPrompts; }

    TMainAppForm &Form() { return *FForm; }
    TSourceImage *Doc() { return FForm->SourceImageDocument(); }
    // The static_cast relies on the view's model being the form's TLogoTreeModel.
    TLogoTreeModel *Model() { return static_cast<TLogoTreeModel *>(FForm->LogoTreeView->model()); }

    // A node by its path of names below the root; "" is the root.
    TLogoNode *Node(const std::string &path)
    {
        // Splits the path on '/' and looks up each name among the children; with equal names the
        // last child wins, and a missing name gives nullptr, which ends the loop. For
        // "Pets/cat.png" the slash at 4 yields "Pets", start becomes 5, then "cat.png" is taken to
        // the end.
        TLogoNode *node = FForm->LogoTree().Root();
        std::size_t start = 0;
        while (node && start < path.size()) {
            const std::size_t slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            TLogoNode *found = nullptr;
            for (int i = 0; i < node->Count(); ++i)
                if (node->Item(i)->Text() == name)
                    found = node->Item(i);
            node = found;
            start = slash == std::string::npos ? path.size() : slash + 1;
        }
        return node;
    }
    // Dereferences without a check, so it is only for paths that exist.
    TLogoDirObject &Record(const std::string &path) { return *Node(path)->Data(); }

    // Chooses a node in the view, as a click on it does.
    void Select(const std::string &path)
    {
        TLogoNode *node = Node(path);
        ASSERT_NE(node, nullptr) << path;
        // Sets the current index as a click would, then processEvents runs any queued handling
        // before the tree's selection is compared.
        FForm->LogoTreeView->setCurrentIndex(Model()->IndexOf(node));
        QApplication::processEvents();
        // An ASSERT here only returns from the helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(FForm->LogoTree().Selected(), node);
    }

    std::string PetsPath(const std::string &name) { return FFolder / ("Logo Directory/Pets/" + name); }

    // Adds the picture to Pets through Open.
    void OpenIntoPets(const std::string &picture)
    {
        // Pets is selected first so Open adds the picture to that folder; the queued answer stands
        // in for the file dialog.
        Select("Pets");
        FPrompts.AnswerFile(picture);
        FForm->Open1Click();
    }

    // The logo as a fresh rendering of the shown document gives it, border included.
    TBitmap FreshRendering()
    {
        // A new bitmap of the logo's size rendered at 0, 0 with no extra options; the target
        // pane's picture must equal it, border included.
        TBitmap expected(Doc()->Node->LogoWidth, Doc()->Node->LogoHeight);
        Doc()->RenderLogo(expected, 0, 0, {});
        return expected;
    }

    TTempDir FFolder;
    TTempDir FRun;
    TTempDir FOut;
    QByteArray FSavedRuntimeDir;
    TScriptedPromptService FPrompts;
    TBitmap FCat;
    TBitmap FBird;
    std::unique_ptr<TMainAppForm> FForm;
    std::unique_ptr<TOptionsForm> FOptions;
};

// ---------------------------------------------------------------------------------------------
// Display of the selected node and the settings controls

using MainWindowDisplayTest = MainWindowTest;

TEST_F(MainWindowDisplayTest, SelectingALogoBuildsBothPanesAndFillsTheControls)
{
    // One row per logo, checked against the records and catalogue written in SetUp.
    struct Row {
        const char *path;
        QSize view; // the work area at 100 %
        QSize logo; // LogoWidth x LogoHeight
        int make;   // PhoneMake index
        QStringList models;
        int model;
        int fit;
        bool keep;
        bool placedFrame; // the index holds a frame; the others get the default of their rule
    } rows[] = {
        {"Pets/cat.png", {200, 200}, {128, 128}, 0, {"3310", "6610"}, 1, fkBigger, true, true},
        {"Pets/dog.jpeg", {101, 64}, {101, 64}, 1, {"C55"}, 0, fkSmaller, false, false},
        {"Pets/bird.bmp", {40, 40}, {64, 64}, -1, {}, -1, fkWidth, true, false},
    };
    // SCOPED_TRACE labels every failure with the row's path.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        Select(row.path);
        ASSERT_NE(Doc(), nullptr);
        const TLogoDirObject &logo = Record(row.path);
        EXPECT_EQ(Form().CurrentLogo(), &logo);

        // The source pane holds the view, centred in the pane when smaller.
        EXPECT_EQ(QSize(Doc()->ViewWidth, Doc()->ViewHeight), row.view);
        EXPECT_EQ(Form().SourceImage->Picture().Width(), Doc()->ViewWidth);
        EXPECT_EQ(Form().SourceImage->Picture().Height(), Doc()->ViewHeight);
        EXPECT_EQ(Form().SourceImage->size(), row.view);
        const QSize pane = Form().SourceImageScrollBox->viewport()->size();
        // The pane must be larger than the view, or the centring check below would test nothing;
        // with a 500-wide pane and a 200-wide view the picture sits at x 150.
        ASSERT_GT(pane.width(), row.view.width());
        ASSERT_GT(pane.height(), row.view.height());
        EXPECT_EQ(Form().SourceImage->pos(),
                  QPoint((pane.width() - row.view.width()) / 2, (pane.height() - row.view.height()) / 2));

        // The target pane holds the logo at its size with the grey border on its edge.
        const TBitmap &target = Form().TargetImage->Picture();
        EXPECT_EQ(QSize(target.Width(), target.Height()), row.logo);
        EXPECT_EQ(Form().TargetImage->size(), row.logo);
        EXPECT_TRUE(HasGreyBorder(target));
        // The shown logo is exactly what a fresh RenderLogo of the document gives.
        EXPECT_EQ(target, FreshRendering());

        // Cat keeps the frame stored in the index; dog and bird had -1 frames, replaced when shown
        // by CalcFrameRect for their fit rule.
        if (row.placedFrame)
            EXPECT_EQ(FrameOf(logo), (TFrameBox{40, 60, 80, 80}));
        else
            EXPECT_EQ(FrameRectOf(logo), CalcFrameRect(logo.FitKind, Doc()->Metrics()));

        EXPECT_EQ(Form().PhoneMake->currentIndex(), row.make);
        QStringList models;
        for (int i = 0; i < Form().PhoneModel->count(); ++i)
            models << Form().PhoneModel->itemText(i);
        EXPECT_EQ(models, row.models);
        EXPECT_EQ(Form().PhoneModel->currentIndex(), row.model);
        EXPECT_EQ(Form().LogoWidthUpDown->value(), row.logo.width());
        EXPECT_EQ(Form().LogoHeightUpDown->value(), row.logo.height());
        EXPECT_EQ(Form().FitInto->checkedId(), row.fit);
        EXPECT_EQ(Form().KeepProportions->isChecked(), row.keep);
        EXPECT_TRUE(Form().LogoWidthUpDown->isEnabled());

        // The template follows the shown logo.
        const TLogoDirObject &t = Form().LogoTemplate();
        EXPECT_EQ(t.PhoneMakeId, logo.PhoneMakeId);
        EXPECT_EQ(t.PhoneModelId, logo.PhoneModelId);
        EXPECT_EQ(t.LogoWidth, row.logo.width());
        EXPECT_EQ(t.LogoHeight, row.logo.height());
        EXPECT_EQ(t.FitKind, row.fit);
        EXPECT_EQ(t.KeepProportions, row.keep);
    }
}

TEST_F(MainWindowDisplayTest, SelectingAFolderAfterALogoEmptiesBothPanes)
{
    Select("Pets/dog.jpeg");
    // The dog has an upload address, so the text fields start filled and the folder must empty
    // them.
    ASSERT_FALSE(Form().ImageWapURL->toPlainText().isEmpty());
    Select("Pets");
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(Form().CurrentLogo(), &Record("Pets"));
    EXPECT_TRUE(Form().SourceImage->Picture().Empty());
    EXPECT_TRUE(Form().TargetImage->Picture().Empty());
    // With nothing shown, both picture widgets shrink to 10 x 10 at the origin.
    EXPECT_EQ(Form().SourceImage->geometry(), QRect(0, 0, 10, 10));
    EXPECT_EQ(Form().TargetImage->geometry(), QRect(0, 0, 10, 10));

    // The controls show the folder's own record and cannot be used.
    EXPECT_EQ(Form().PhoneMake->currentIndex(), 1);
    EXPECT_EQ(Form().PhoneModel->count(), 1);
    EXPECT_EQ(Form().LogoWidthUpDown->value(), 50);
    EXPECT_EQ(Form().LogoHeightUpDown->value(), 40);
    EXPECT_EQ(Form().FitInto->checkedId(), fkHeight);
    EXPECT_FALSE(Form().KeepProportions->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{Form().PhoneMake, Form().PhoneModel, Form().LogoWidthUpDown,
                                                       Form().LogoHeightUpDown, Form().KeepProportions})
        EXPECT_FALSE(w->isEnabled());
    for (QAbstractButton *b : Form().FitInto->buttons())
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(Form().ImageWapURL->toPlainText().isEmpty());
    EXPECT_TRUE(Form().ImageWapShortURL->text().isEmpty());
    EXPECT_TRUE(Form().ImageID->text().isEmpty());

    // The template still holds the dog's settings, not the folder's.
    EXPECT_EQ(Form().LogoTemplate().LogoWidth, 101);
    EXPECT_EQ(Form().LogoTemplate().FitKind, fkSmaller);
}

// Keys pressed faster than the pictures load (every picture read aside here): a logo passed over
// is never shown (a shown logo gets its default frame) and its failure never told; the logo the
// selection settles on is shown, or its failure told.
TEST_F(MainWindowDisplayTest, AQuickSelectionShowsOnlyTheLogoItSettlesOn)
{
    // The last path of each row is where the selection settles; boxes counts the error prompts
    // expected.
    struct Row {
        const char *description;
        bool damageDog;
        std::vector<std::string> path; // the last one is where the selection settles
        int boxes;
    } rows[] = {
        {"over the dog and the bird to the cat", false, {"Pets/dog.jpeg", "Pets/bird.bmp", "Pets/cat.png"}, 0},
        {"over an unreadable dog to the bird", true, {"Pets/dog.jpeg", "Pets/bird.bmp"}, 0},
        {"over the bird to an unreadable dog", true, {"Pets/bird.bmp", "Pets/dog.jpeg"}, 1},
    };
    // With 0, every picture is read aside; the guard restores the default even when an assertion
    // leaves the test early.
    TPictureLoader::SetAsideFromBytes(0);
    const auto restore = qScopeGuard([] { TPictureLoader::SetAsideFromBytes(TPictureLoader::kAsideFromBytes); });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.description);
        Select("Pets");
        FPrompts.Clear();
        for (const char *logo : {"Pets/dog.jpeg", "Pets/bird.bmp"})
            Record(logo).FrameLeft = Record(logo).FrameTop = Record(logo).FrameWidth = Record(logo).FrameHeight = -1;
        // Overwrites the dog with bytes that are no picture; later rows find it still damaged.
        if (row.damageDog)
            WriteFile(PetsPath("dog.jpeg"), "not a picture");
        // The indices are set back to back without turning the event loop, so the selection moves
        // on faster than the pictures load.
        for (const std::string &path : row.path)
            Form().LogoTreeView->setCurrentIndex(Model()->IndexOf(Node(path)));
        // Waits, turning the event loop, until no logo is still loading; the busy cursor must be
        // gone by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form().LoadingLogo(); }, 10000));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // Every logo passed over still has its -1 frame, so none of them was shown.
        for (std::size_t i = 0; i + 1 < row.path.size(); ++i)
            EXPECT_EQ(Record(row.path[i]).FrameLeft, -1) << row.path[i];
        EXPECT_EQ(FPrompts.Prompts().size(), std::size_t(row.boxes));
        // When the settled logo fails, its one box names it and no document remains.
        if (row.boxes) {
            EXPECT_EQ(Doc(), nullptr);
            EXPECT_NE(FPrompts.Texts().front().find("dog.jpeg"), std::string::npos);
            continue;
        }
        ASSERT_NE(Doc(), nullptr);
        // substr(5) drops "Pets/" to get the file name under the folder.
        EXPECT_EQ(Doc()->FileName, PetsPath(row.path.back().substr(5)));
        EXPECT_NE(Record(row.path.back()).FrameLeft, -1);
        EXPECT_EQ(Form().TargetImage->Picture(), FreshRendering());
    }
}

TEST_F(MainWindowDisplayTest, ChangingAFolderRecordLeavesTheTemplateAlone)
{
    Select("Pets/cat.png");
    Select("Pets");
    // The folder is shown, so the width box changes the folder's record and neither the template
    // nor the cat.
    Form().LogoWidthUpDown->setValue(77);
    EXPECT_EQ(Record("Pets").LogoWidth, 77);
    EXPECT_EQ(Form().LogoTemplate().LogoWidth, 128);
    EXPECT_EQ(Record("Pets/cat.png").LogoWidth, 128);
}

TEST_F(MainWindowDisplayTest, EverySettingsChangeDiscardsThePlacedFrame)
{
    // Each row changes one setting and checks it in the record; every row must also replace the
    // placed frame with the rule's default.
    struct Row {
        const char *what;
        std::function<void(TMainAppForm &)> change;
        std::function<void(const TLogoDirObject &)> check;
    } rows[] = {
        {"width 100", [](TMainAppForm &f) { f.LogoWidthUpDown->setValue(100); },
         [](const TLogoDirObject &l) { EXPECT_EQ(l.LogoWidth, 100); }},
        {"height 64", [](TMainAppForm &f) { f.LogoHeightUpDown->setValue(64); },
         [](const TLogoDirObject &l) { EXPECT_EQ(l.LogoHeight, 64); }},
        {"fit smaller", [](TMainAppForm &f) { f.FitInto->button(fkSmaller)->click(); },
         [](const TLogoDirObject &l) { EXPECT_EQ(l.FitKind, fkSmaller); }},
        {"keep off", [](TMainAppForm &f) { f.KeepProportions->click(); },
         [](const TLogoDirObject &l) { EXPECT_FALSE(l.KeepProportions); }},
        {"model 3310",
         [](TMainAppForm &f) {
             // The index is set and then the handler is called directly.
             f.PhoneModel->setCurrentIndex(0);
             f.PhoneModelChange();
         },
         [](const TLogoDirObject &l) {
             EXPECT_EQ(l.PhoneModelId, 0);
             // Choosing the 3310 model sets the logo to that model's 84 x 48 screen.
             EXPECT_EQ(l.LogoWidth, 84);
             EXPECT_EQ(l.LogoHeight, 48);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The cat is reset to its placed frame and 6610 settings each row, then Pets and back, so
        // the display rebuilds from the record.
        TLogoDirObject &cat = Record("Pets/cat.png");
        cat.FrameLeft = 40;
        cat.FrameTop = 60;
        cat.FrameWidth = 80;
        cat.FrameHeight = 80;
        cat.LogoWidth = cat.LogoHeight = 128;
        cat.PhoneModelId = 1;
        cat.FitKind = fkBigger;
        cat.KeepProportions = true;
        Select("Pets");
        Select("Pets/cat.png");

        row.change(Form());
        row.check(cat);
        ASSERT_NE(Doc(), nullptr);
        // The placed 40, 60, 80 x 80 frame is gone, replaced by the default of the current fit
        // rule.
        EXPECT_EQ(FrameRectOf(cat), CalcFrameRect(cat.FitKind, Doc()->Metrics()));
        EXPECT_EQ(Form().TargetImage->Picture().Width(), cat.LogoWidth);
        EXPECT_EQ(Form().TargetImage->Picture().Height(), cat.LogoHeight);
        EXPECT_EQ(Form().LogoTemplate().LogoWidth, cat.LogoWidth);
        EXPECT_EQ(Form().LogoTemplate().LogoHeight, cat.LogoHeight);
        EXPECT_EQ(Form().LogoTemplate().FitKind, cat.FitKind);
        EXPECT_EQ(Form().LogoTemplate().KeepProportions, cat.KeepProportions);
    }
}

TEST_F(MainWindowDisplayTest, ChoosingAMakeOnlyRefillsTheModels)
{
    Select("Pets/cat.png");
    const TFrameBox frame = FrameOf(Record("Pets/cat.png"));
    // Choosing the second make refills the models with its one model and none current; the frame
    // and logo size stay as they were.
    Form().PhoneMake->setCurrentIndex(1);
    Form().PhoneMakeChange();
    EXPECT_EQ(Form().PhoneModel->count(), 1);
    EXPECT_EQ(Form().PhoneModel->currentIndex(), -1);
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), frame);
    EXPECT_EQ(Record("Pets/cat.png").LogoWidth, 128);
}

TEST_F(MainWindowDisplayTest, TheImageStatusBarDescribesTheShownLogo)
{
    Select("Pets/cat.png");
    EXPECT_EQ(Form().ImageStatusBar->Text(0), "Source Image: 200x100");
    // The selection is shown in picture coordinates: the picture starts at row 50 of the work
    // area, so the frame top 60 shows as 10.
    EXPECT_EQ(Form().ImageStatusBar->Text(1), "Source Selection: (40,10):(80x80)");
    EXPECT_EQ(Form().ImageStatusBar->Text(2), "Logo Screen: 128x128");
    EXPECT_EQ(Form().ImageStatusBar->Text(3), "Logo Image: 128x128");

    // A frame over the empty band above the picture renders nothing.
    TLogoDirObject &cat = Record("Pets/cat.png");
    // A 40 x 40 frame at the origin covers rows 0 to 39, all above the picture's first row 50.
    cat.FrameLeft = 0;
    cat.FrameTop = 0;
    cat.FrameWidth = 40;
    cat.FrameHeight = 40;
    Form().ShowSelectedLogo();
    // Top 0 minus 50 gives -50, and the logo image has no pixels.
    EXPECT_EQ(Form().ImageStatusBar->Text(1), "Source Selection: (0,-50):(40x40)");
    EXPECT_EQ(Form().ImageStatusBar->Text(3), "Logo Image: 0x0");

    // The first panel of the main status bar takes half the bar's width.
    EXPECT_EQ(Form().StatusBar->PanelWidth(0), Form().StatusBar->width() / 2);

    Select("Pets");
    // With a folder shown each panel keeps only its label.
    const char *blank[4] = {"Source Image: ", "Source Selection: ", "Logo Screen: ", "Logo Image: "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Form().ImageStatusBar->Text(i), blank[i]);
}

TEST_F(MainWindowDisplayTest, AnUploadedLogoShowsItsAddressesAndUploadAgain)
{
    Select("Pets/dog.jpeg");
    // The short address is the full one without its query, and the ID is the query's value.
    EXPECT_EQ(Form().ImageWapURL->toPlainText(), "http://wap.vantorel.example/get.php?id=42");
    EXPECT_EQ(Form().ImageWapShortURL->text(), "http://wap.vantorel.example/get.php");
    // Cursor at 0 means a long address shows from its beginning.
    EXPECT_EQ(Form().ImageWapShortURL->cursorPosition(), 0); // shown from its start
    EXPECT_EQ(Form().ImageID->text(), "42");
    EXPECT_EQ(Form().UploadButton->text(), "Upload again");
    EXPECT_EQ(Form().UploadMenuItem->text(), "Upload again");
    EXPECT_EQ(Form().UploadToolButton->toolTip(), "Upload again");

    Select("Pets/cat.png");
    EXPECT_TRUE(Form().ImageWapURL->toPlainText().isEmpty());
    EXPECT_EQ(Form().UploadButton->text(), "Upload");
}

TEST_F(MainWindowDisplayTest, APictureThatCannotBeReadIsReportedAndShowsNoDocument)
{
    // With the picture deleted, showing the cat raises one Error box, and the record stays current
    // without a document.
    std::filesystem::remove(PetsPath("cat.png"));
    Select("Pets/cat.png");
    EXPECT_EQ(Doc(), nullptr);
    ASSERT_EQ(FPrompts.Texts().size(), 1u);
    EXPECT_EQ(FPrompts.Prompts()[0].Caption, "Error");
    EXPECT_EQ(Form().CurrentLogo(), &Record("Pets/cat.png"));
    EXPECT_EQ(Form().ImageStatusBar->Text(0), "Source Image: ");

    // Mouse work and the timer find no document and leave the record alone.
    const TFrameBox frame = FrameOf(Record("Pets/cat.png"));
    Form().SourceImageMouseDown(Qt::LeftButton, 80, 100);
    Form().SourceImageMouseMove(90, 100);
    Form().SourceImageMouseUp(Qt::LeftButton, 90, 100);
    // Mouse handlers and the frame timer are called directly; with no document they must leave the
    // record's frame as it was.
    Form().SelFrameTimerTimer();
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), frame);

    // The commands that work on the picture are off until a redisplay finds it again.
    TMainAppForm &f = Form();
    EXPECT_FALSE(f.SaveMenuItem->isEnabled() || f.UploadButton->isEnabled() || f.MMConverttoformat->isEnabled());
    // Writing the picture back and calling the fit handler redisplays the logo, which turns the
    // picture commands on again.
    WritePNG(FCat, PetsPath("cat.png"));
    f.FitimageintopaneClick();
    EXPECT_TRUE(f.SaveToolButton->isEnabled() && f.UploadMenuItem->isEnabled() && f.MirrorToolButton->isEnabled());
}

TEST_F(MainWindowDisplayTest, TheFitToPaneMenuItemTogglesTheView)
{
    Select("Pets/cat.png");
    // Triggering the item toggles its check, and the tool button and the document follow it.
    Form().Fitimageintopane->trigger();
    EXPECT_TRUE(Form().Fitimageintopane->isChecked());
    EXPECT_TRUE(Form().FitToPaneToolButton->isChecked());
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->FitToPane);
}

TEST_F(MainWindowDisplayTest, AnAddedPhotoIsShownFromThePictureItsCheckDecoded)
{
    // A settle time of 0 lets the cache keep a picture of a file written a moment ago, as the copy
    // added by Open is.
    TPictureCache::SetSettleTime(0); // the photo was written just now
    const std::string photo = FOut / "photo.jpg";
    WriteJPEG(Gradient(300, 200), photo, 90);
    // The source is backdated by an hour, so only the copy in the library is new.
    std::filesystem::last_write_time(photo, std::filesystem::last_write_time(photo) - std::chrono::hours(1));
    OpenIntoPets(photo);
    ASSERT_EQ(Form().LogoTree().Selected(), Node("Pets/photo.jpg"));
    ASSERT_NE(Doc(), nullptr);
    // The copy was written just now: a picture of it decoded since would not have been kept.
    EXPECT_EQ(PictureCache().Read(FFolder / "Logo Directory/Pets/photo.jpg"), Doc()->SourcePicture);
    EXPECT_TRUE(*Doc()->SourcePicture == ReadPicture(photo));
}

// A photo-sized view is shown in place, not copied: the pane paints what a copy of the view drawn
// on painted, through a drag of the frame and a step of its dashes.
TEST_F(MainWindowDisplayTest, APhotoSizedViewPaintsAsACopyDrawnOnDid)
{
    // Stopping the timer keeps the dashes from stepping between the copy's drawing and the grab.
    Form().SelFrameTimer.stop(); // the steps of the dashes are taken one by one below
    const std::string photo = FOut / "photo.png";
    WritePNG(Gradient(1800, 1600), photo);
    OpenIntoPets(photo);
    TLogoDirObject &logo = Record("Pets/photo.png");
    // Proportions are off so the drag only moves the frame; the frame is placed at 400, 500 with a
    // 400 x 400 size.
    logo.KeepProportions = false;
    logo.FrameLeft = 400;
    logo.FrameTop = 500;
    logo.FrameWidth = logo.FrameHeight = 400;
    Form().ShowSelectedLogo();
    QApplication::processEvents();
    ASSERT_NE(Doc(), nullptr);
    // ShowsView means the pane paints the document's view directly rather than a bitmap copied
    // from it.
    ASSERT_TRUE(Form().SourceImage->ShowsView());
    TBitmap copy(Doc()->ViewWidth, Doc()->ViewHeight);
    Doc()->DrawView(copy, 0, 0);
    const auto paintedAsCopy = [&] {
        // The grab is converted to RGB888 so each row compares byte by byte with the copy, at
        // three bytes per pixel.
        const QImage painted = Form().SourceImage->grab().toImage().convertToFormat(QImage::Format_RGB888);
        if (painted.width() != copy.Width() || painted.height() != copy.Height())
            return false;
        for (int y = 0; y < copy.Height(); ++y)
            if (std::memcmp(painted.constScanLine(y), copy.Scanline(y), static_cast<std::size_t>(copy.Width()) * 3))
                return false;
        return true;
    };
    EXPECT_TRUE(paintedAsCopy());

    // The press lands at the centre of the frame in view coordinates, so the drag moves the frame.
    const TRect frame = Doc()->FrameInView();
    const QPoint press((frame.Left + frame.Right) / 2, (frame.Top + frame.Bottom) / 2);
    // The copy gets the same steps the pane should have taken: the frame erased, the drag, then
    // the frame drawn twice, before one timer step.
    Doc()->EraseFrame(copy);
    Form().SourceImageMouseDown(Qt::LeftButton, press.x(), press.y());
    Form().SourceImageMouseMove(press.x() - 30, press.y() + 20);
    Form().SourceImageMouseUp(Qt::LeftButton, press.x() - 30, press.y() + 20);
    // At 100 % a move of 30 pixels to the left takes 30 off FrameLeft: 400 becomes 370.
    ASSERT_EQ(logo.FrameLeft, 400 - 30);
    Doc()->DrawFrame(copy);
    Doc()->DrawFrame(copy);
    Form().SelFrameTimerTimer();
    EXPECT_TRUE(paintedAsCopy());
}

// With no logo selected the pane keeps a copy of the photo-sized view it showed; without the
// memory for it, the pane is emptied and the user told, and nothing escapes the display.
TEST_F(MainWindowDisplayTest, WithoutMemoryForACopyOfAViewShownInPlaceThePaneIsEmptied)
{
#ifdef VANTOREL_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator ends the program when the address space runs out";
#endif
    const std::string photo = FOut / "photo.png";
    WritePNG(Gradient(1800, 1600), photo);
    OpenIntoPets(photo);
    ASSERT_TRUE(Form().SourceImage->ShowsView());
    // Clears the prompts so the only text left is the memory message.
    FPrompts.Clear();
    {
        // The limit lasts for this block only; the copy of the view needs more than it allows, and
        // the selection change must not throw.
        const test::TAddressSpaceLimit limit(8 << 20); // the copy of the view needs more
        EXPECT_NO_THROW(Form().LogoTree().Select(nullptr));
    }
    // The pane stops showing the view and holds no picture, and one box names the photo.
    EXPECT_FALSE(Form().SourceImage->ShowsView());
    EXPECT_TRUE(Form().SourceImage->Picture().Empty());
    EXPECT_EQ(FPrompts.Texts(),
              std::vector<std::string>{PetsPath("photo.png") + ": there is not enough memory to show the picture"});
}

TEST_F(MainWindowDisplayTest, FittingALargePictureIntoThePaneScalesTheView)
{
    const std::string big = FOut / "big.png";
    WritePNG(Gradient(1600, 800), big);
    OpenIntoPets(big);
    ASSERT_EQ(Form().LogoTree().Selected(), Node("Pets/big.png"));
    ASSERT_NE(Doc(), nullptr);
    // Unfitted, the view is at 100 %, as wide as the 1600-pixel picture.
    EXPECT_EQ(Doc()->ViewWidth, 1600);

    Form().FitToPaneToolButton->click();
    EXPECT_TRUE(Form().Fitimageintopane->isChecked());
    EXPECT_TRUE(Form().FitToPaneToolButton->isChecked());
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->FitToPane);
    const QSize pane = Form().SourceImageScrollBox->viewport()->size();
    EXPECT_LE(Doc()->ViewWidth, pane.width());
    EXPECT_LE(Doc()->ViewHeight, pane.height());
    // The fitted view is no larger than the pane and touches it on at least one side.
    EXPECT_TRUE(Doc()->ViewWidth == pane.width() || Doc()->ViewHeight == pane.height());
    EXPECT_EQ(Form().SourceImage->size(), QSize(Doc()->ViewWidth, Doc()->ViewHeight));

    // The source pop-up's item carries the same check mark.
    Form().SourceImagePopupMenuPopup();
    EXPECT_TRUE(Form().FitToPaneSrcImgMenuItem->isChecked());
    // A second click turns fitting off and brings the view back to 100 %.
    Form().FitToPaneToolButton->click();
    EXPECT_FALSE(Form().Fitimageintopane->isChecked());
    EXPECT_EQ(Doc()->ViewWidth, 1600);
}

// ---------------------------------------------------------------------------------------------
// Frame editing with the mouse

class MainWindowFrameTest : public MainWindowTest {
protected:
    // The cat with its frame at (40, 60) 80 x 80 of a 200 x 200 work area shown at 100 %.
    void PlaceFrame(bool keep)
    {
        // Places the frame so its edges lie at x 40 and 120 and y 60 and 140 of the work area,
        // then redisplays.
        TLogoDirObject &cat = Record("Pets/cat.png");
        cat.FrameLeft = 40;
        cat.FrameTop = 60;
        cat.FrameWidth = 80;
        cat.FrameHeight = 80;
        cat.KeepProportions = keep;
        Form().ShowSelectedLogo();
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Every frame test starts with the cat shown.
        Select("Pets/cat.png");
    }
};

TEST_F(MainWindowFrameTest, DraggingMovesAndSizesTheFrameByTheFrameRules)
{
    // With edges at x 40 and 120 and y 60 and 140: a move by +10, -5 gives 50, 55; a move to 0,
    // 300 stops at left 0 and top 200 - 80 = 120; the top edge dragged down stops at 140 - 16 =
    // 124, height 16.
    struct Row {
        const char *what;
        bool keep;
        QPoint press;
        TFrameHit mode;
        QPoint release;
        TFrameBox expected;
    } rows[] = {
        {"move inside", false, {80, 100}, fhInside, {90, 95}, {50, 55, 80, 80}},
        {"move stops at the bounds", true, {80, 100}, fhInside, {0, 300}, {0, 120, 80, 80}},
        {"left edge", false, {40, 100}, fhLeft, {20, 100}, {20, 60, 100, 80}},
        {"left edge keeping proportions", true, {40, 100}, fhLeft, {20, 100}, {20, 40, 100, 100}},
        {"top edge stops 16 above the bottom", false, {80, 60}, fhTop, {80, 200}, {40, 124, 80, 16}},
        {"bottom-right corner", false, {120, 140}, fhBottomRight, {150, 150}, {40, 60, 110, 90}},
        {"bottom-right corner keeping proportions", true, {120, 140}, fhBottomRight, {150, 150}, {40, 60, 110, 110}},
        {"top-left corner past the bounds", false, {40, 60}, fhTopLeft, {-50, -50}, {0, 0, 120, 140}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PlaceFrame(row.keep);
        TLogoDirObject &cat = Record("Pets/cat.png");
        const TFrameMetrics m = Doc()->Metrics();
        // The press must hit the expected part of the frame, or the row tests a different drag.
        ASSERT_EQ(TSourceImage::HitTest(row.press.x(), row.press.y(), FrameInViewCoordinates(cat, m, false)), row.mode);
        const TDragStart start{FrameRectOf(cat), {row.press.x(), row.press.y()}};
        // DragFrame computes the reference from the start frame and press; the window must agree
        // after the middle move and again at the release.
        const TFrameBox computed =
            DragFrame(row.mode, row.release.x(), row.release.y(), start, CalcFrameRect(cat.FitKind, m), m, row.keep);

        QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, row.press);
        // A move halfway first, so that a frame built up move by move would differ from one
        // computed from the start.
        QTest::mouseMove(Form().SourceImage, (row.press + row.release) / 2);
        QTest::mouseMove(Form().SourceImage, row.release);
        EXPECT_EQ(FrameOf(cat), computed);
        QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, row.release);
        EXPECT_EQ(FrameOf(cat), computed);
        EXPECT_EQ(FrameOf(cat), row.expected);
        // The status bar shows the frame with the picture's first row, 50, taken off its top.
        EXPECT_EQ(Form().ImageStatusBar->Text(1), QStringLiteral("Source Selection: (%1,%2):(%3x%4)")
                                                      .arg(cat.FrameLeft)
                                                      .arg(cat.FrameTop - 50)
                                                      .arg(cat.FrameWidth)
                                                      .arg(cat.FrameHeight));
    }
}

TEST_F(MainWindowFrameTest, MovingBackToTheStartGivesTheStartFrame)
{
    PlaceFrame(true);
    const TFrameBox before = FrameOf(Record("Pets/cat.png"));
    // The corner is pulled out by 50, 50 and back to the press point; the frame must be the start
    // frame exactly.
    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, {120, 140});
    QTest::mouseMove(Form().SourceImage, {170, 190});
    QTest::mouseMove(Form().SourceImage, {120, 140});
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, {120, 140});
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), before);
}

TEST_F(MainWindowFrameTest, APressOutsideTheFrameStartsNoDrag)
{
    PlaceFrame(false);
    const TFrameBox before = FrameOf(Record("Pets/cat.png"));
    // A press at 10, 10 is outside the frame at 40..120, so the moves that follow change nothing.
    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(Form().SourceImage, {100, 100});
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, {100, 100});
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), before);
}

TEST_F(MainWindowFrameTest, TheHoverCursorFollowsTheFramePart)
{
    PlaceFrame(false);
    // The hand closes while it moves the frame, and opens again at the release.
    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, {80, 100});
    // Bitmap cursors are compared by their pixmaps: the grabbing hand while the button is down,
    // the flat hand after the release.
    EXPECT_EQ(Form().SourceImage->cursor().pixmap().toImage(), HandGrabCursor().pixmap().toImage());
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, {80, 100});
    EXPECT_EQ(Form().SourceImage->cursor().pixmap().toImage(), HandFlatCursor().pixmap().toImage());
    struct Row {
        QPoint at;
        Qt::CursorShape shape;
    } rows[] = {
        {{80, 100}, Qt::BitmapCursor},    // the open hand inside
        {{40, 100}, Qt::SizeHorCursor},   // left edge
        {{80, 140}, Qt::SizeVerCursor},   // bottom edge
        {{40, 60}, Qt::SizeFDiagCursor},  // top-left corner
        {{120, 60}, Qt::SizeBDiagCursor}, // top-right corner
        {{10, 10}, Qt::ArrowCursor},      // outside
    };
    for (const Row &row : rows) {
        // Moves without a button only hover, setting the cursor for the part under the point.
        Form().SourceImageMouseMove(row.at.x(), row.at.y());
        EXPECT_EQ(Form().SourceImage->cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
    }

    // Over a folder the pane changes neither cursor nor frame.
    Select("Pets");
    // Over a folder the point on the old left edge keeps the arrow.
    Form().SourceImageMouseMove(40, 100);
    EXPECT_EQ(Form().SourceImage->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindowFrameTest, WithoutLiveRenderingTheLogoIsRenderedOnceAtTheRelease)
{
    // With live rendering off, moves do not render the logo.
    FOptions->Options().showlogochange = false;
    PlaceFrame(true);
    // A scribble on the target shows whether a rendering happened since.
    TBitmap &target = Form().TargetImage->Picture();
    // The black fill stands in for a scribble that only a new rendering would replace.
    target.FillRect({0, 0, target.Width(), target.Height()}, clBlack);
    const TBitmap scribbled = target;

    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, {80, 100});
    QTest::mouseMove(Form().SourceImage, {100, 110});
    EXPECT_EQ(Form().TargetImage->Picture(), scribbled);
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, {100, 110});
    // The press at 80, 100 moved by +20, +10 takes the frame from 40, 60 to 60, 70.
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), (TFrameBox{60, 70, 80, 80}));
    EXPECT_EQ(Form().TargetImage->Picture(), FreshRendering());

    // A click without a move renders once too.
    target.FillRect({0, 0, target.Width(), target.Height()}, clBlack);
    // A click at the same point moves nothing, yet the logo is rendered again.
    QTest::mouseClick(Form().SourceImage, Qt::LeftButton, {}, {100, 110});
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), (TFrameBox{60, 70, 80, 80}));
    EXPECT_EQ(Form().TargetImage->Picture(), FreshRendering());
}

TEST_F(MainWindowFrameTest, WithLiveRenderingEveryMoveRendersTheLogo)
{
    FOptions->Options().showlogochange = true;
    PlaceFrame(true);
    const TBitmap before = Form().TargetImage->Picture();
    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, {80, 100});
    QTest::mouseMove(Form().SourceImage, {100, 110});
    // The move alone changed the rendered logo, and it matches a fresh rendering.
    EXPECT_NE(Form().TargetImage->Picture(), before);
    EXPECT_EQ(Form().TargetImage->Picture(), FreshRendering());
    EXPECT_TRUE(HasGreyBorder(Form().TargetImage->Picture()));

    // The release does not render again.
    TBitmap &target = Form().TargetImage->Picture();
    target.FillRect({0, 0, target.Width(), target.Height()}, clBlack);
    const TBitmap scribbled = target;
    // A scribble placed after the move survives the release, so the release does not render again.
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, {100, 110});
    EXPECT_EQ(Form().TargetImage->Picture(), scribbled);
}

TEST_F(MainWindowFrameTest, ARightClickPopupLeavesNoDragBehind)
{
    PlaceFrame(false);
    const TFrameBox before = FrameOf(Record("Pets/cat.png"));
    // The press goes through the window, as the platform delivers it: here the pop-up opens on
    // the press and takes the release, which the picture never sees.
    bool popupShown = false;
    // A zero timer fires inside the pop-up's own event loop, notes that a pop-up was open and
    // closes it.
    QTimer::singleShot(0, [&popupShown] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popupShown = true;
            popup->close();
        }
    });
    // The press goes to the window handle, so the point is mapped into the window's coordinates.
    const QPoint press = Form().SourceImage->mapTo(&Form(), QPoint(80, 100));
    QTest::mousePress(Form().windowHandle(), Qt::RightButton, {}, press);
    ASSERT_TRUE(popupShown);

    // Later moves without a button only hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 100), Form().SourceImage->mapToGlobal(QPointF(120, 100)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Form().SourceImage, &move);
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), before);
    // Releases the button pressed above, so no press stays open for later tests.
    QTest::mouseRelease(Form().windowHandle(), Qt::RightButton, {}, press);
}

TEST_F(MainWindowFrameTest, WithTheViewFittedIntoThePaneOffsetsAreScaled)
{
    const std::string big = FOut / "big.png";
    WritePNG(Gradient(1600, 800), big);
    FPrompts.AnswerFile(big);
    Form().Open1Click();
    ASSERT_EQ(Form().LogoTree().Selected(), Node("Pets/big.png"));
    Form().FitToPaneToolButton->click();
    ASSERT_NE(Doc(), nullptr);
    // The fitted view is narrower than the work area, so view offsets are scaled.
    ASSERT_LT(Doc()->ViewWidth, Doc()->ExtentWidth);

    TLogoDirObject &logo = Record("Pets/big.png");
    // A 400 x 400 frame at 400, 500 with proportions off, so the drag only moves it.
    logo.KeepProportions = false;
    logo.FrameLeft = 400;
    logo.FrameTop = 500;
    logo.FrameWidth = 400;
    logo.FrameHeight = 400;
    Form().ShowSelectedLogo();
    const TFrameMetrics m = Doc()->Metrics();
    const TRect inView = FrameInViewCoordinates(logo, m, true);
    const QPoint press((inView.Left + inView.Right) / 2, (inView.Top + inView.Bottom) / 2);
    const QPoint release = press + QPoint(-30, 20);
    const TFrameBox computed =
        DragFrame(fhInside, release.x(), release.y(), {FrameRectOf(logo), {press.x(), press.y()}},
                  CalcFrameRect(logo.FitKind, m), m, false);
    // Guards the test: if the computed left were 370, an unscaled offset would pass too.
    ASSERT_NE(computed.Left, 400 - 30); // the offset is scaled to work-area pixels

    QTest::mousePress(Form().SourceImage, Qt::LeftButton, {}, press);
    QTest::mouseMove(Form().SourceImage, release);
    QTest::mouseRelease(Form().SourceImage, Qt::LeftButton, {}, release);
    EXPECT_EQ(FrameOf(logo), computed);
}

// ---------------------------------------------------------------------------------------------
// Enabled states, visibility and captions of the commands

using MainWindowControlsTest = MainWindowTest;

TEST_F(MainWindowControlsTest, UpdateControlsFollowsTheSelectedNode)
{
    struct Row {
        const char *path;
        bool logo;
        bool root;
        // Each logo's own format is the convert item hidden; folders and the root check no items.
        int hiddenFormat; // the convert item hidden in all four menus, -1 none checked
    } rows[] = {
        {"", false, true, -1},
        {"Pets", false, false, -1},
        {"Pets/cat.png", true, false, iffPNG},
        {"Pets/dog.jpeg", true, false, iffJPG},
        {"Pets/bird.bmp", true, false, iffBMP},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        Select(row.path);
        TMainAppForm &f = Form();
        // File and upload commands, and the picture commands, follow whether a logo is shown.
        EXPECT_EQ(f.SaveMenuItem->isEnabled(), row.logo);
        EXPECT_EQ(f.SaveToolButton->isEnabled(), row.logo);
        EXPECT_EQ(f.UploadMenuItem->isEnabled(), row.logo);
        EXPECT_EQ(f.UploadToolButton->isEnabled(), row.logo);
        EXPECT_EQ(f.UploadButton->isEnabled(), row.logo);
        EXPECT_EQ(f.UploadButton->icon().isNull(), !row.logo);
        // Rename and delete follow only whether the root is selected.
        EXPECT_EQ(f.RenameMenuItem->isEnabled(), !row.root);
        EXPECT_EQ(f.RenameToolButton->isEnabled(), !row.root);
        EXPECT_EQ(f.DeleteMenuItem->isEnabled(), !row.root);
        EXPECT_EQ(f.DeleteToolButton->isEnabled(), !row.root);
        for (QAction *a : {f.MMConverttoformat, f.TVConvertToFormat, f.SIConvertToFormat, f.MMMirrorImage,
                           f.TVMirrorImage, f.SIMirrorImage, f.MMRotateImage, f.TVRotateImage, f.SIRotateImage})
            EXPECT_EQ(a->isEnabled(), row.logo) << a->text().toStdString();
        for (QToolButton *b : {f.ConvertToolButton, f.MirrorToolButton, f.RotateToolButton, f.FitToPaneToolButton})
            EXPECT_EQ(b->isEnabled(), row.logo) << b->objectName().toStdString();
        EXPECT_EQ(f.Fitimageintopane->isEnabled(), row.logo);
        EXPECT_EQ(f.KeepProportions->isEnabled(), row.logo);
        // Never disabled by the selection.
        for (QAction *a :
             {f.Open1, f.Newfolder1, f.Options1, f.Exit1, f.GrabFromScreenMenuItem, f.SendToFriendMenuItem})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(f.GrabFromScreenToolButton->isEnabled());
        if (row.hiddenFormat < 0)
            continue;
        // ConvertItems is indexed by menu, of four, then format, of four; only the logo's own
        // format is hidden in every menu.
        for (int menu = 0; menu < 4; ++menu)
            for (int format = 0; format < 4; ++format)
                EXPECT_EQ(f.ConvertItems[menu][format]->isVisible(), format != row.hiddenFormat)
                    << "menu " << menu << " format " << format;
    }
}

TEST_F(MainWindowControlsTest, WithNothingSelectedTheRootDecides)
{
    Select("Pets/cat.png");
    // Clearing the tree's selection must leave no document; UpdateControls then decides as for the
    // root.
    Form().LogoTree().Select(nullptr);
    QApplication::processEvents();
    ASSERT_EQ(Form().LogoTree().Selected(), nullptr);
    EXPECT_EQ(Doc(), nullptr);
    Form().UpdateControls();
    EXPECT_FALSE(Form().RenameMenuItem->isEnabled());
    EXPECT_FALSE(Form().DeleteMenuItem->isEnabled());
    EXPECT_FALSE(Form().SaveMenuItem->isEnabled());
    EXPECT_TRUE(Form().Newfolder1->isEnabled());
    EXPECT_EQ(Form().ImageStatusBar->Text(0), "Source Image: ");
}

TEST_F(MainWindowControlsTest, ARightClickSelectsTheNodeUnderTheMouse)
{
    Select("Pets/dog.jpeg");
    const QRect cat = Form().LogoTreeView->visualRect(Model()->IndexOf(Node("Pets/cat.png")));
    ASSERT_FALSE(cat.isEmpty());
    // A right press on the cat selects it and shows its document, before any pop-up.
    QTest::mousePress(Form().LogoTreeView->viewport(), Qt::RightButton, {}, cat.center());
    QTest::mouseRelease(Form().LogoTreeView->viewport(), Qt::RightButton, {}, cat.center());
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/cat.png"));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->Node, &Record("Pets/cat.png"));

    // Empty space below the nodes keeps the selection, and a left click there its highlight too.
    const QPoint empty(5, Form().LogoTreeView->viewport()->height() - 5);
    ASSERT_FALSE(Form().LogoTreeView->indexAt(empty).isValid());
    QTest::mousePress(Form().LogoTreeView->viewport(), Qt::RightButton, {}, empty);
    QTest::mouseRelease(Form().LogoTreeView->viewport(), Qt::RightButton, {}, empty);
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/cat.png"));
    // A left click on empty space must not clear the cat's highlight either.
    QTest::mouseClick(Form().LogoTreeView->viewport(), Qt::LeftButton, {}, empty);
    QApplication::processEvents();
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/cat.png"));
    EXPECT_TRUE(Form().LogoTreeView->selectionModel()->isSelected(Model()->IndexOf(Node("Pets/cat.png"))));
}

TEST_F(MainWindowControlsTest, TheCursorGoesBackToDefaultOnceTheMouseLeavesThePicture)
{
    Select("Pets/cat.png");
    // The left edge gives the horizontal resize cursor and starts the cursor timer.
    Form().SourceImageMouseMove(40, 100); // on the frame's left edge
    ASSERT_EQ(Form().SourceImage->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(Form().ImageCursorTimer.isActive());
    // The pointer is put on the window's corner, outside the picture; one tick of the timer
    // restores the arrow and stops the timer.
    QCursor::setPos(Form().mapToGlobal(QPoint(2, 2)));
    Form().ImageCursorTimerTimer();
    EXPECT_EQ(Form().SourceImage->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(Form().ImageCursorTimer.isActive());
}

TEST_F(MainWindowControlsTest, PopupsCaptionTheUploadByTheLogosAddress)
{
    struct Row {
        const char *path;
        const char *caption;
        bool logo;
        bool root;
    } rows[] = {
        {"Pets/dog.jpeg", "Upload again", true, false},
        {"Pets/cat.png", "Upload", true, false},
        {"Pets", "Upload", false, false},
        {"", "Upload", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        Select(row.path);
        // Each pop-up handler sets its upload item's caption from the shown logo's address.
        Form().LogoTreePopupMenuPopup();
        Form().SourceImagePopupMenuPopup();
        Form().TargetImagePopupMenuPopup();
        EXPECT_EQ(Form().UploadPopupMenuItem->text(), row.caption);
        EXPECT_EQ(Form().UploadSrcImgMenuItem->text(), row.caption);
        EXPECT_EQ(Form().UploadTrgImgMenuItem->text(), row.caption);
        EXPECT_EQ(Form().UploadPopupMenuItem->isEnabled(), row.logo);
        EXPECT_EQ(Form().SavePopupMenuItem->isEnabled(), row.logo);
        EXPECT_EQ(Form().RenamePopupMenuItem->isEnabled(), !row.root);
        EXPECT_EQ(Form().DeletePopupMenuItem->isEnabled(), !row.root);
        EXPECT_EQ(Form().FitToPaneSrcImgMenuItem->isEnabled(), row.logo);
    }
}

// ---------------------------------------------------------------------------------------------
// Tree commands

using MainWindowTreeCommandTest = MainWindowTest;

TEST_F(MainWindowTreeCommandTest, NewFolderGoesBeforeTheFirstLogoAndIsSelected)
{
    Select("Pets/cat.png");
    FPrompts.AnswerInput("Birds");
    // Asks for a name starting from "New Folder", creates the directory, and inserts the folder
    // before Pets' first logo, at index 0.
    Form().Newfolder1Click();
    ASSERT_EQ(FPrompts.Prompts().size(), 1u);
    EXPECT_EQ(FPrompts.Prompts()[0].Caption, "New folder name");
    EXPECT_EQ(FPrompts.Prompts()[0].InitialValue, "New Folder");
    EXPECT_TRUE(std::filesystem::is_directory(PetsPath("Birds")));
    TLogoNode *birds = Node("Pets/Birds");
    ASSERT_NE(birds, nullptr);
    EXPECT_EQ(birds->Index(), 0);
    EXPECT_EQ(Form().LogoTree().Selected(), birds);
    EXPECT_EQ(TLogoTreeModel::NodeOf(Form().LogoTreeView->currentIndex()), birds);
    // The new folder becomes selected and current, and its record the current logo, with no
    // picture shown.
    EXPECT_EQ(Form().CurrentLogo(), birds->Data());
    EXPECT_TRUE(Form().SourceImage->Picture().Empty());
    EXPECT_FALSE(Form().SaveMenuItem->isEnabled());
}

TEST_F(MainWindowTreeCommandTest, RenameMovesTheFileAndKeepsTheExtension)
{
    Select("Pets/cat.png");
    FPrompts.AnswerInput("kitty");
    Form().RenameMenuItemClick();
    EXPECT_EQ(FPrompts.Prompts().at(0).Caption, "New Logo name");
    // The name is offered without its extension, and the extension is kept on the new name.
    EXPECT_EQ(FPrompts.Prompts().at(0).InitialValue, "cat");
    EXPECT_TRUE(Exists(PetsPath("kitty.png")));
    EXPECT_FALSE(Exists(PetsPath("cat.png")));
    TLogoNode *kitty = Node("Pets/kitty.png");
    ASSERT_NE(kitty, nullptr);
    EXPECT_EQ(Model()->IndexOf(kitty).data().toString(), "kitty.png");
    EXPECT_EQ(Form().LogoTree().Selected(), kitty);

    // The renamed folder still shows its logos from their new place.
    Select("Pets");
    FPrompts.AnswerInput("Animals");
    // The folder is renamed on disk, and its logos are then read from the new place.
    Form().RenameToolButton->click();
    EXPECT_TRUE(std::filesystem::is_directory(FFolder / "Logo Directory/Animals"));
    Select("Animals/kitty.png");
    ASSERT_NE(Doc(), nullptr);
    // A source width of 200 shows the cat's picture was read from the renamed folder.
    EXPECT_EQ(Doc()->SourceWidth, 200);
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{});
}

TEST_F(MainWindowTreeCommandTest, DeleteRemovesTheShownLogoAndShowsTheNextOne)
{
    Select("Pets/cat.png");
    // The dog's record address is kept, to compare with what the form shows after the cat is gone.
    TLogoDirObject *dog = &Record("Pets/dog.jpeg");
    FPrompts.Answer(TPromptResult::Yes);
    Form().DeleteMenuItemClick();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Are you sure you want to delete selected logo?"});
    EXPECT_FALSE(Exists(PetsPath("cat.png")));
    EXPECT_EQ(Node("Pets/cat.png"), nullptr);
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/dog.jpeg"));
    EXPECT_EQ(TLogoTreeModel::NodeOf(Form().LogoTreeView->currentIndex()), Node("Pets/dog.jpeg"));
    EXPECT_EQ(Form().CurrentLogo(), dog);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->Node, dog);
    EXPECT_EQ(Form().TargetImage->Picture().Width(), 101);
    // The frame timer draws on the shown document without touching the freed record.
    Form().SelFrameTimerTimer();
    QTest::qWait(60);

    // No in the question keeps everything.
    FPrompts.Clear();
    // No leaves both the file and the node.
    FPrompts.Answer(TPromptResult::No);
    Form().DeleteMenuItemClick();
    EXPECT_TRUE(Exists(PetsPath("dog.jpeg")));
    EXPECT_NE(Node("Pets/dog.jpeg"), nullptr);
}

TEST_F(MainWindowTreeCommandTest, DeletingShowsOnlyTheNodeThatBecomesSelected)
{
    // The view must not show another node on the way: the previous sibling's picture is gone
    // and would be reported.
    std::filesystem::remove(PetsPath("cat.png"));
    Select("Pets/dog.jpeg");
    FPrompts.Answer(TPromptResult::Yes);
    Form().DeleteMenuItemClick();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Are you sure you want to delete selected logo?"});
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/bird.bmp"));
}

TEST_F(MainWindowTreeCommandTest, DeletingAFolderTreeEmptiesThePanes)
{
    Select("Pets/cat.png");
    Select("Pets");
    FPrompts.Answer(TPromptResult::Yes);
    Form().DeleteToolButton->click();
    // A folder with logos gets its own question; Yes removes the directory and all its nodes.
    EXPECT_EQ(FPrompts.Texts(),
              std::vector<std::string>{"The selected folder is not empty! Are you sure you want to delete it?"});
    EXPECT_FALSE(Exists(FFolder / "Logo Directory/Pets"));
    EXPECT_EQ(Form().LogoTree().Root()->Count(), 0);
    // The root becomes selected, so rename is off.
    EXPECT_EQ(Form().LogoTree().Selected(), Form().LogoTree().Root());
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_TRUE(Form().SourceImage->Picture().Empty());
    EXPECT_FALSE(Form().RenameMenuItem->isEnabled());
}

TEST_F(MainWindowTreeCommandTest, TheDeleteKeyDeletesTheSelectedNodeButNotTheRoot)
{
    Select("Pets/bird.bmp");
    FPrompts.Answer(TPromptResult::Yes);
    // The Delete key on the view deletes the selected logo after the question.
    QTest::keyClick(Form().LogoTreeView, Qt::Key_Delete);
    EXPECT_FALSE(Exists(PetsPath("bird.bmp")));
    EXPECT_EQ(Node("Pets/bird.bmp"), nullptr);
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/dog.jpeg"));

    Select("");
    FPrompts.Clear();
    FPrompts.Answer(TPromptResult::Yes);
    QTest::keyClick(Form().LogoTreeView, Qt::Key_Delete);
    EXPECT_TRUE(FPrompts.Prompts().empty());
    // The root raises no question, so the queued Yes is still unused.
    EXPECT_EQ(FPrompts.PendingAnswers(), 1u);
    EXPECT_NE(Node("Pets"), nullptr);
    EXPECT_TRUE(Exists(FFolder / "Logo Directory/Pets"));
}

TEST_F(MainWindowTreeCommandTest, OpeningAPictureAddsALogoMadeFromTheTemplate)
{
    Select("Pets/dog.jpeg");
    const std::string picture = FOut / "fish.bmp";
    WriteBMP(Gradient(32, 48), picture);
    FPrompts.AnswerFile(picture);
    Form().OpenToolButton->click();
    // The open dialog offers six file type filters.
    EXPECT_EQ(FPrompts.Prompts().at(0).FileDialog.Filters.size(), 6u);
    TLogoNode *fish = Node("Pets/fish.bmp");
    ASSERT_NE(fish, nullptr);
    EXPECT_TRUE(Exists(PetsPath("fish.bmp")));
    EXPECT_EQ(Form().LogoTree().Selected(), fish);
    // The new logo takes the dog's width and fit from the template, has no upload address, and
    // gets the default frame of its fit.
    EXPECT_EQ(fish->Data()->LogoWidth, 101); // the dog's settings, held by the template
    EXPECT_EQ(fish->Data()->FitKind, fkSmaller);
    EXPECT_TRUE(fish->Data()->UploadURL.empty());
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(FrameRectOf(*fish->Data()), CalcFrameRect(fkSmaller, Doc()->Metrics()));

    // A picture under 16 pixels is refused.
    const std::string tiny = FOut / "tiny.bmp";
    // 10 x 10 is below the 16 x 16 least size, so Open refuses it with one box and adds no node.
    WriteBMP(Gradient(10, 10), tiny);
    FPrompts.Clear();
    FPrompts.AnswerFile(tiny);
    Form().Open1Click();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Image dimensions must be at least 16x16."});
    EXPECT_EQ(Node("Pets/tiny.bmp"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Save As

using MainWindowSaveTest = MainWindowTest;

TEST_F(MainWindowSaveTest, SaveWritesTheRenderedLogoAndRemembersItsFolder)
{
    Select("Pets/cat.png");
    const std::string first = FOut / "first.png";
    FPrompts.AnswerFile(first);
    Form().SaveMenuItem->trigger();
    ASSERT_EQ(FPrompts.Prompts().size(), 1u);
    const TFileDialogRequest &request = FPrompts.Prompts()[0].FileDialog;
    // The dialog offers the logo's file name and, for a name without extension, the logo's own
    // format.
    EXPECT_EQ(request.FileName, "cat.png");
    EXPECT_EQ(request.DefaultExtension, "png"); // the logo's own format for a name without extension
    EXPECT_EQ(request.InitialFolder, "");
    EXPECT_EQ(request.Filters.size(), 6u);
    ASSERT_TRUE(Exists(first));
    // The written file holds the document's rendered logo.
    EXPECT_EQ(ReadPicture(first), Doc()->Logo);

    // The next dialog starts in the folder of the last save. Chosen at once after the selection,
    // Save waits for the picture being read.
    TPictureLoader::SetAsideFromBytes(0);
    const auto restore = qScopeGuard([] { TPictureLoader::SetAsideFromBytes(TPictureLoader::kAsideFromBytes); });
    Form().LogoTreeView->setCurrentIndex(Model()->IndexOf(Node("Pets/dog.jpeg")));
    FPrompts.CancelFile();
    Form().SaveMenuItem->trigger();
    // Cancelled, the dialog still shows it would have started in the folder of the first save.
    EXPECT_EQ(FPrompts.Prompts().at(1).FileDialog.InitialFolder, FOut.Path());
}

TEST_F(MainWindowSaveTest, TheChosenNameOrElseTheDialogsFileTypeDecidesTheFormat)
{
    // A TIFF picture is read, so Open accepts it: a logo of a format no writer serves.
    const std::string scan = FFolder / "scan.tif";
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen); // a new QImage holds whatever the heap held
    ASSERT_TRUE(picture.save(QString::fromStdString(scan), "TIFF"));
    OpenIntoPets(scan);
    // The first bytes each file format starts with, used to tell which format was written.
    const std::string jpeg = "\xFF\xD8\xFF", png = "\x89PNG", gif = "GIF8", bmp = "BM";
    struct TCase {
        const char *Logo, *Chosen;
        std::size_t FileType; // 0 all, 1 .jpg, 2 .jpeg, 3 .bmp, 4 .gif, 5 .png
        const char *Written;
        std::string Magic;
    } cases[] = {
        {"Pets/bird.bmp", "a.png", 0, "a.png", png},    {"Pets/bird.bmp", "b.JPG", 4, "b.JPG", jpeg},
        {"Pets/cat.png", "d.gif", 5, "d.gif", gif},     {"Pets/dog.jpeg", "e.bmp", 0, "e.bmp", bmp},
        {"Pets/dog.jpeg", "f", 5, "f.png", png},        {"Pets/bird.bmp", "g", 0, "g.bmp", bmp},
        {"Pets/cat.png", "h", 0, "h.png", png},         {"Pets/dog.jpeg", "j", 0, "j.jpeg", jpeg},
        {"Pets/cat.png", "i.tif", 3, "i.tif.bmp", bmp}, {"Pets/scan.tif", "scan.tif", 0, "scan.tif.jpg", jpeg},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Logo) + " as " + c.Chosen);
        Select(c.Logo);
        FPrompts.Clear();
        FPrompts.AnswerFile(FOut / c.Chosen, c.FileType);
        Form().SaveLogoToFile();
        // No row may raise a box.
        EXPECT_TRUE(FPrompts.Texts().empty());
        EXPECT_EQ(ReadFile(FOut / c.Written).substr(0, c.Magic.size()), c.Magic);
        // The chosen path exists only where it was written unchanged; where an extension was
        // added, the bare name was never created.
        EXPECT_EQ(Exists(FOut / c.Chosen), std::string(c.Chosen) == c.Written);
    }
}

TEST_F(MainWindowSaveTest, OverwritingAsksAndNoLeavesTheOldFile)
{
    Select("Pets/cat.png");
    const std::string other = FOut / "sub/";
    std::filesystem::create_directories(other);
    const std::string path = other + "old.png";
    // A file that must stay unchanged when the answer is No.
    WriteFile(path, "old content");

    FPrompts.AnswerFile(path);
    FPrompts.Answer(TPromptResult::No);
    Form().SaveLogoToFile();
    EXPECT_EQ(FPrompts.Texts(),
              std::vector<std::string>{"The file " + path + " already exists. Do You want to overwrite it?"});
    EXPECT_EQ(ReadFile(path), "old content");

    // The last save folder stayed empty; Yes overwrites and remembers the folder.
    FPrompts.Clear();
    FPrompts.AnswerFile(path);
    FPrompts.Answer(TPromptResult::Yes);
    Form().SaveLogoToFile();
    // After No the remembered folder stayed empty, so this dialog still starts with no folder.
    EXPECT_EQ(FPrompts.Prompts().at(0).FileDialog.InitialFolder, "");
    EXPECT_EQ(ReadPicture(path), Doc()->Logo);
    FPrompts.Clear();
    FPrompts.CancelFile();
    Form().SaveLogoToFile();
    // After the Yes the folder of the overwritten file is remembered.
    EXPECT_EQ(FPrompts.Prompts().at(0).FileDialog.InitialFolder, other);
}

TEST_F(MainWindowSaveTest, AFrameOffThePictureIsRefused)
{
    Select("Pets/cat.png");
    TLogoDirObject &cat = Record("Pets/cat.png");
    // A 40 x 40 frame over the band above the picture: the logo holds no picture pixel, so Save
    // warns and opens no dialog.
    cat.FrameLeft = cat.FrameTop = 0;
    cat.FrameWidth = cat.FrameHeight = 40;
    Form().ShowSelectedLogo();
    Form().SaveLogoToFile();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{kNoPictureInFrame});
    EXPECT_EQ(FPrompts.Prompts().at(0).Caption, "Warning");
    EXPECT_EQ(FPrompts.Prompts().size(), 1u); // no file dialog

    // A frame 1077 wide over one column of the picture, in a 400 x 17 logo: no pixel of the logo.
    FPrompts.Clear();
    // The frame is widened to 1077 x 46 and the logo made 400 x 17; the test's own comment counts
    // one picture column under the frame and no logo pixel from it.
    std::tie(cat.FrameWidth, cat.FrameHeight, cat.LogoWidth, cat.LogoHeight) = std::make_tuple(1077, 46, 400, 17);
    Form().ShowSelectedLogo();
    Form().SaveLogoToFile();
    // Upload refuses the same logo with its own text.
    Form().UploadButtonClick(); // nor a file to upload, and no login asked
    EXPECT_EQ(FPrompts.Texts(), (std::vector<std::string>{kNothingToSave, kNothingToUpload}));
}

// ---------------------------------------------------------------------------------------------
// Web pages

using MainWindowBrowserTest = MainWindowTest;

TEST_F(MainWindowBrowserTest, ABrowserCommandEndingWithAnErrorShowsTheAddressToOpenByHand)
{
    // The command's name and body, and the reason the box gives (none: no box).
    const struct {
        // Each case names the command, the shell body it runs, and the reason the box must give,
        // or null for no box.
        const char *Name, *Body, *Reason;
    } cases[] = {{"browser.sh", "exit 0", nullptr},
                 {"browser.sh", "exit 3", "The command ended with exit status 3."},
                 {"xdg-open", "exit 3", "No program to open the address was found (exit status 3)."},
                 {"browser.sh", "sleep 0.3; exit 1", "The command ended with exit status 1."},
                 {"browser.sh", "kill -KILL $$", "The command was ended by a signal (Killed)."}};
    const std::string pidFile = FOut / "browser.pid";
    for (const auto &[name, body, reason] : cases) {
        const std::string script = FOut / name;
        ::setenv("BROWSER", script.c_str(), 1);
        // The script writes its process ID to a new file and renames it over the old one, so a
        // reader never sees a half-written ID.
        WriteFile(script, "#!/bin/sh\necho $$ >" + pidFile + ".new && mv " + pidFile + ".new " + pidFile + "\n" + body);
        // owner_all makes the script executable by its owner.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // Help > FAQ, and the start that "Yes" to a new version runs.
        for (const std::string &address : {ServicePageAddress(kFAQPage), std::string("http://x.example/setup")}) {
            SCOPED_TRACE(std::string(body) + " " + address);
            std::filesystem::remove(pidFile);
            FPrompts.Clear();
            std::string failure;
            // The setup address goes through the options form's start, the FAQ address through the
            // Help menu item.
            if (address.ends_with("/setup"))
                EXPECT_TRUE(FOptions->StartBrowser(address, failure));
            else
                Form().FAQMenuItem->trigger();
            // Its process entry goes once the command has been reaped; the report follows.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const std::string pid = ReadFile(pidFile);
                    // The ID ends in a newline, dropped by substr; once /proc holds no entry for
                    // it, the process has been reaped.
                    return !pid.empty() && !std::filesystem::exists("/proc/" + pid.substr(0, pid.size() - 1));
                },
                5000));
            // Delivers the report the finished command posted, so the prompts can be checked at
            // once.
            QApplication::sendPostedEvents();
            EXPECT_EQ(FPrompts.Texts(),
                      reason ? std::vector<std::string>{reason + (" " + script) +
                                                        "\n\nOpen this address in your web browser: " + address}
                             : std::vector<std::string>{});
        }
    }
    ::unsetenv("BROWSER");
}

// ---------------------------------------------------------------------------------------------
// Convert, mirror and rotate

using MainWindowImageCommandTest = MainWindowTest;

TEST_F(MainWindowImageCommandTest, ConvertKeepingTheSourceAddsTheNewLogoAfterIt)
{
    // Keeping the source, the converted picture goes into a new file, cat2.bmp, just after the
    // cat.
    FOptions->Options().convertretainsource = srRetain;
    Select("Pets/cat.png");
    Form().ConvertItems[0][iffBMP]->trigger();
    EXPECT_TRUE(FPrompts.Prompts().empty());
    EXPECT_TRUE(Exists(PetsPath("cat.png")));
    TLogoNode *converted = Node("Pets/cat2.bmp");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Index(), Node("Pets/cat.png")->Index() + 1);
    // The BMP holds exactly the cat's pixels.
    EXPECT_EQ(ReadPicture(PetsPath("cat2.bmp")), FCat);
    EXPECT_EQ(Form().LogoTree().Selected(), converted);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->Node, converted->Data());
    // The copy has the source's settings and a default frame; the new format's item is hidden.
    EXPECT_EQ(converted->Data()->PhoneModelId, 1);
    // The copy has the cat's model and a default frame for its fit, while the cat's placed frame
    // stays.
    EXPECT_EQ(FrameRectOf(*converted->Data()), CalcFrameRect(fkBigger, Doc()->Metrics()));
    EXPECT_EQ(FrameOf(Record("Pets/cat.png")), (TFrameBox{40, 60, 80, 80}));
    for (int menu = 0; menu < 4; ++menu) {
        EXPECT_FALSE(Form().ConvertItems[menu][iffBMP]->isVisible());
        EXPECT_TRUE(Form().ConvertItems[menu][iffPNG]->isVisible());
    }
}

TEST_F(MainWindowImageCommandTest, ConvertReplacingTheSourceRenamesTheRecord)
{
    // Replacing the source, the cat's record is kept and renamed to the new file.
    FOptions->Options().convertretainsource = srDelete;
    Select("Pets/cat.png");
    TLogoDirObject *cat = &Record("Pets/cat.png");
    // Menu index 2 is the tree pop-up's row of convert items.
    Form().ConvertItems[2][iffGIF]->trigger(); // the tree pop-up's item
    EXPECT_FALSE(Exists(PetsPath("cat.png")));
    EXPECT_TRUE(Exists(PetsPath("cat.gif")));
    ASSERT_EQ(Node("Pets/cat.gif"), Form().LogoTree().Selected());
    EXPECT_EQ(Node("Pets/cat.gif")->Data(), cat);
    EXPECT_EQ(Model()->IndexOf(Node("Pets/cat.gif")).data().toString(), "cat.gif");
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(FrameRectOf(*cat), CalcFrameRect(fkBigger, Doc()->Metrics()));
}

TEST_F(MainWindowImageCommandTest, CancelInTheKeepQuestionChangesNothing)
{
    // The keep question is asked; Cancel leaves no file of either name and no new node.
    FOptions->Options().convertretainsource = srAsk;
    Select("Pets/cat.png");
    FPrompts.Answer(TPromptResult::Cancel);
    Form().ConvertNode(iffJPG);
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Do you want to keep source file after image conversion?"});
    EXPECT_FALSE(Exists(PetsPath("cat.jpg")));
    EXPECT_FALSE(Exists(PetsPath("cat2.jpg")));
    EXPECT_EQ(Node("Pets")->Count(), 3);
    EXPECT_EQ(Form().LogoTree().Selected(), Node("Pets/cat.png"));
}

TEST_F(MainWindowImageCommandTest, MirrorAndRotateWriteTheWholeTurnedPicture)
{
    // Each row sets its command's keep option, runs one of its menu items, and names the file
    // expected and its exact pixels.
    struct Row {
        const char *what;
        std::function<void(TMainAppForm &, TOptionsForm &)> run;
        const char *result;
        TBitmap expected;
        bool keep;
    } rows[] = {
        {"mirror horizontally keeping",
         [](TMainAppForm &f, TOptionsForm &o) {
             o.Options().mirrorretainsource = srRetain;
             f.MirrorItems[1][0]->trigger();
         },
         "bird2.bmp", MirroredBitmap(FBird, 0), true},
        {"mirror vertically replacing",
         [](TMainAppForm &f, TOptionsForm &o) {
             o.Options().mirrorretainsource = srDelete;
             f.MirrorItems[3][1]->trigger();
         },
         "bird.bmp", MirroredBitmap(FBird, 1), false},
        {"rotate 90 replacing",
         [](TMainAppForm &f, TOptionsForm &o) {
             o.Options().rotateretainsource = srDelete;
             f.RotateItems[0][0]->trigger();
         },
         "bird.bmp", RotatedBitmap(FBird, 90), false},
        {"rotate 270 keeping",
         [](TMainAppForm &f, TOptionsForm &o) {
             o.Options().rotateretainsource = srRetain;
             f.RotateItems[2][2]->trigger();
         },
         "bird2.bmp", RotatedBitmap(FBird, 270), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The bird is rewritten every row, as a replacing row overwrote it with the turned
        // picture.
        WriteBMP(FBird, PetsPath("bird.bmp"));
        // A copy left by a keeping row is removed from disk and tree, so the next keeping row can
        // use the same name.
        if (TLogoNode *old = Node("Pets/bird2.bmp")) {
            std::filesystem::remove(PetsPath("bird2.bmp"));
            Form().LogoTree().RemoveNode(old);
        }
        // Showing the cat and then the bird rebuilds the bird's display from its current file.
        Select("Pets/cat.png");
        Select("Pets/bird.bmp");
        row.run(Form(), *FOptions);
        EXPECT_TRUE(FPrompts.Texts().empty());
        EXPECT_EQ(ReadPicture(PetsPath(row.result)), row.expected);
        // Keeping adds a fourth node; replacing leaves three.
        EXPECT_EQ(Node("Pets")->Count(), row.keep ? 4 : 3);
        TLogoNode *shown = Node(std::string("Pets/") + row.result);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Form().LogoTree().Selected(), shown);
        ASSERT_NE(Doc(), nullptr);
        // The shown document's width is the turned picture's, so a 90 or 270 degree turn shows the
        // swapped size.
        EXPECT_EQ(Doc()->SourceWidth, row.expected.Width());
        EXPECT_EQ(FrameRectOf(*shown->Data()), CalcFrameRect(shown->Data()->FitKind, Doc()->Metrics()));
    }
}

// A prompt service that lets the window's pane change size while the keep question is open, as
// a user resizing the main window behind the question does.
class TResizingPrompts : public TScriptedPromptService {
public:
    std::function<void()> WhileAsking;
    TPromptResult MessageBox(const TMessageBoxRequest &request) override
    {
        // Only the keep question, the one with Yes, No and Cancel, triggers the action.
        if (WhileAsking && request.Buttons == TPromptButtons::YesNoCancel)
            WhileAsking();
        return TScriptedPromptService::MessageBox(request);
    }
};

class MainWindowImageCommandResizeTest : public MainWindowTest {
protected:
    TScriptedPromptService &Prompts() override { return FResizing; }
    TResizingPrompts FResizing;
};

TEST_F(MainWindowImageCommandResizeTest, AResizeDuringTheKeepQuestionStillWritesTheSourcePicture)
{
    FOptions->Options().convertretainsource = srAsk;
    Select("Pets/cat.png");
    // Resizes and lays out while the question is open, as a user behind it would.
    FResizing.WhileAsking = [this] {
        Form().resize(900, 700);
        QApplication::processEvents();
    };
    FResizing.Answer(TPromptResult::Yes);
    Form().ConvertNode(iffBMP);
    // The kept copy still holds the cat's full pixels.
    EXPECT_EQ(ReadPicture(PetsPath("cat2.bmp")), FCat);
}

// A prompt service that takes the shown picture away and resizes the pane while the Save As
// dialog is open, so the document is rebuilt (and fails) behind the dialog.
class TVanishingPrompts : public TScriptedPromptService {
public:
    std::function<void()> WhileChoosing;
    bool SaveFileDialog(const TFileDialogRequest &request, std::string &fileName, std::size_t &filter) override
    {
        // Runs the action while the Save As dialog is open, before the scripted answer is taken.
        if (WhileChoosing)
            WhileChoosing();
        return TScriptedPromptService::SaveFileDialog(request, fileName, filter);
    }
};

class MainWindowSaveVanishTest : public MainWindowTest {
protected:
    TScriptedPromptService &Prompts() override { return FVanishing; }
    TVanishingPrompts FVanishing;
};

TEST_F(MainWindowSaveVanishTest, TheLogoShownWhenSaveBeganIsWrittenEvenIfThePictureGoesMeanwhile)
{
    Select("Pets/cat.png");
    // A copy of the logo shown when Save begins.
    const TBitmap logo = Doc()->Logo;
    FVanishing.WhileChoosing = [this] {
        // The picture file is deleted and the window resized, so the display is rebuilt without a
        // picture.
        std::filesystem::remove(PetsPath("cat.png"));
        Form().resize(900, 700);
        QApplication::processEvents();
    };
    FVanishing.AnswerFile(FOut / "saved.png");
    Form().SaveLogoToFile();
    EXPECT_EQ(Doc(), nullptr); // the rebuilt display could not read the picture
    // The file written is the logo from before the dialog.
    EXPECT_EQ(ReadPicture(FOut / "saved.png"), logo);
}

TEST_F(MainWindowDisplayTest, AFolderAfterAScrolledLogoStartsItsPanesAtTheTopLeft)
{
    WritePNG(Gradient(1500, 1200), PetsPath("big.png"));
    TLogoNode *pets = Node("Pets");
    auto record = std::make_unique<TLogoDirObject>(nkLogo, "big.png");
    // Added to the tree directly, without Open.
    Form().LogoTree().AddChild(pets, std::move(record));
    Select("Pets/big.png");
    // Scrolls the large picture 300 pixels to the right before the folder is shown.
    Form().SourceImageScrollBox->horizontalScrollBar()->setValue(300);
    Select("Pets");
    EXPECT_EQ(Form().SourceImageScrollBox->horizontalScrollBar()->value(), 0);
    // The folder's pane has no scroll range left and starts at the top left.
    EXPECT_EQ(Form().SourceImageScrollBox->widget()->size(), Form().SourceImageScrollBox->viewport()->size());
    EXPECT_EQ(Form().SourceImage->geometry(), QRect(0, 0, 10, 10));
}

TEST_F(MainWindowDisplayTest, ASizeTypedIntoTheBoxAppliesWithoutEnter)
{
    Select("Pets/cat.png");
    Form().LogoWidthUpDown->setFocus();
    Form().LogoWidthUpDown->selectAll();
    // Typed digits apply as they are typed, with no Enter and no focus change.
    QTest::keyClicks(Form().LogoWidthUpDown, "64");
    EXPECT_EQ(Record("Pets/cat.png").LogoWidth, 64);
    EXPECT_EQ(Form().TargetImage->Picture().Width(), 64);
}

// ---------------------------------------------------------------------------------------------
// The options dialog

class MainWindowOptionsTest : public MainWindowTest {
protected:
    void PrepareFolder() override
    {
        // Only the JPEG quality is set; the tests check it survives Cancel and OK.
        WriteFile(FFolder / "options.xml", R"(<options><jpegquality value="50"/></options>)");
    }

    // Runs the modal dialog and answers it from inside its own event loop.
    void RunOptionsDialog(const std::function<void(QDialog &)> &answer)
    {
        QDialog *seen = nullptr;
        // A zero timer fires inside the dialog's own event loop; the modal widget is then the
        // dialog, which answer closes. If no modal was open, seen stays null.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            seen = dialog;
            if (dialog)
                answer(*dialog);
        });
        Form().Options1Click();
        // The dialog that opened must be the options form given to the main form.
        EXPECT_EQ(seen, FOptions.get());
    }
};

TEST_F(MainWindowOptionsTest, CancelKeepsTheOptionsInForce)
{
    Select("Pets/cat.png");
    const std::string before = ReadFile(FFolder / "options.xml");
    TBitmap &target = Form().TargetImage->Picture();
    target.FillRect({0, 0, target.Width(), target.Height()}, clBlack);
    const TBitmap scribbled = target;
    RunOptionsDialog([this](QDialog &dialog) {
        // Moving the slider and then rejecting must put the slider and the value in force back to
        // 50.
        FOptions->JPEGQualityTrackBar->setValue(80);
        dialog.reject();
    });
    EXPECT_EQ(FOptions->JPEGQualityTrackBar->value(), 50);
    EXPECT_EQ(FOptions->Options().jpegquality, 50);
    EXPECT_EQ(ReadFile(FFolder / "options.xml"), before);
    // Cancel renders nothing, so the black fill stays.
    EXPECT_EQ(Form().TargetImage->Picture(), scribbled); // nothing shown anew
}

TEST_F(MainWindowOptionsTest, OkWritesTheOptionsAndRendersTheLogoAgain)
{
    Select("Pets/cat.png");
    TLogoDirObject &cat = Record("Pets/cat.png");
    // The whole work area: the picture fills rows 32..95 of the logo, white above and below.
    cat.FrameLeft = cat.FrameTop = 0;
    // The whole 200 x 200 work area maps into the 128-pixel logo: the picture's rows 50..149 give
    // rows 50 * 128 / 200 = 32 to 95, so row 10 is empty area.
    cat.FrameWidth = cat.FrameHeight = 200;
    Form().ShowSelectedLogo();
    ASSERT_EQ(Form().TargetImage->Picture().Pixel(64, 10), clWhite);

    RunOptionsDialog([this](QDialog &dialog) {
        // Turns on filling the empty area with green, then accepts.
        FOptions->FillInEmptyAreaCheckBox->setChecked(true);
        FOptions->FEmptyAreaColorButton->SetButtonColor(0x00FF00);
        dialog.accept();
    });
    const std::string written = ReadFile(FFolder / "options.xml");
    EXPECT_NE(written.find("fillemptyarea"), std::string::npos);
    TOptionValues values;
    TXMLSource xml;
    ASSERT_EQ(ReadOptionsFile(FFolder / "options.xml", xml, values), TOptionsReadResult::Read);
    EXPECT_TRUE(values.fillemptyarea);
    EXPECT_EQ(values.emptyareacolor, 0x00FF00);
    // Values not touched in the dialog, here the JPEG quality of 50, are written back unchanged.
    EXPECT_EQ(values.jpegquality, 50);
    // The empty row is now filled with the chosen colour, and the border is drawn over it.
    EXPECT_EQ(Form().TargetImage->Picture().Pixel(64, 10), 0x00FF00);
    EXPECT_TRUE(HasGreyBorder(Form().TargetImage->Picture()));
}

// ---------------------------------------------------------------------------------------------
// The layout at its limits and the size boxes

using MainWindowLayoutTest = MainWindowFrameTest;

TEST_F(MainWindowLayoutTest, TheSmallestWindowKeepsEveryControlOfTheLogoPanelWhole)
{
    TMainAppForm &f = Form();
    // The smallest size the window allows.
    f.resize(f.minimumSize());
    QApplication::processEvents();
    std::vector<QWidget *> controls = {f.PhoneMake,        f.PhoneModel,      f.LogoWidthUpDown,
                                       f.LogoHeightUpDown, f.KeepProportions, f.UploadButton,
                                       f.ImageWapShortURL, f.ImageWapURL,     f.ImageID};
    for (QAbstractButton *fit : f.FitInto->buttons())
        controls.push_back(fit);
    for (QWidget *control : controls) {
        // Not cut by any parent nor squeezed below what it needs.
        QRect visible = control->rect();
        for (const QWidget *w = control; w != &f; w = w->parentWidget())
            visible &= QRect(-control->mapTo(w->parentWidget(), QPoint(0, 0)), w->parentWidget()->size());
        EXPECT_EQ(visible, control->rect()) << control->metaObject()->className();
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->metaObject()->className();
    }
    // The target pane must still be at least 128 wide, the start logo's width.
    EXPECT_GE(f.TargetBkgndScrollBox->viewport()->width(), 128); // a logo of the start size
}

// The window never changes size under the user's hand: one least size, in which every image status
// text reads whole whatever logo is shown, a 108-megapixel photo's included, and the tree stays as
// wide as the user left it.
TEST_F(MainWindowLayoutTest, SelectionsKeepTheLeastSizeAndTheTreeWidth)
{
    TMainAppForm &f = Form();
    const std::string photo = FOut / "photo.jpg";
    // 12000 x 9000 is 108 megapixels, the largest status text a picture here gives.
    WriteJPEG(TBitmap(12000, 9000), photo, 50); // of one colour: quick to write, small on disk
    OpenIntoPets(photo);
    Select("");
    // Asking for 1 x 1 gives the window's least size.
    f.resize(1, 1); // the smallest the window allows
    QApplication::processEvents();
    const QSize least = f.size();
    const int tree = f.LogoTreeView->width();
    // With its frame and a desktop panel it fits a 1024 x 768 screen.
    EXPECT_LE(least.width(), 1024 - 16);
    EXPECT_LE(least.height(), 768 - 64);
    for (const char *path : {"Pets/cat.png", "Pets/photo.jpg", "Pets/bird.bmp", ""}) {
        Select(path);
        for (int level = 0; level < 8; ++level) // a layout request travels one level per turn
            QApplication::processEvents();
        // Neither the size nor the least size may change, nor the tree's width.
        EXPECT_EQ(f.size(), least) << path;
        EXPECT_EQ(f.minimumSize(), least) << path;
        EXPECT_EQ(f.LogoTreeView->width(), tree) << path;
        const TStatusPanels &bar = *f.ImageStatusBar;
        EXPECT_LE(bar.mapTo(&f, QPoint(bar.width(), 0)).x(), f.width());
        for (int i = 0; i < bar.Count(); ++i)
            EXPECT_GE(bar.PanelRect(i).width() - 6, bar.fontMetrics().horizontalAdvance(bar.Text(i)))
                << bar.Text(i).toStdString();
    }
}

TEST_F(MainWindowLayoutTest, ASizeTypedAboveTheRangeBecomesTheLargestSize)
{
    struct Row {
        const char *what;
        QSpinBox *box;
        const char *typed;
        int expected;
    } rows[] = {{"a third digit past the range", Form().LogoWidthUpDown, "500", 400},
                {"digits beyond any number", Form().LogoWidthUpDown, "99999999999999999999", 400},
                {"a size in the range", Form().LogoWidthUpDown, "64", 64},
                {"the height box", Form().LogoHeightUpDown, "401", 400}};
    for (const Row &row : rows) {
        // Each row starts from 128, with every digit of the box selected so the typing replaces
        // it.
        row.box->setValue(128);
        row.box->setFocus();
        row.box->selectAll();
        QTest::keyClicks(row.box, row.typed);
        EXPECT_EQ(row.box->text(), QString::number(row.expected)) << row.what;
        const TBitmap &logo = Form().TargetImage->Picture();
        // The logo's width or height follows the box's final value.
        EXPECT_EQ(row.box == Form().LogoWidthUpDown ? logo.Width() : logo.Height(), row.expected) << row.what;
    }
}

TEST_F(MainWindowLayoutTest, TheLogoStaysCentredWhenItsPaneChangesSize)
{
    // The splitter is the target pane's grandparent; the rows move it to give that pane more
    // height.
    auto *splitter = static_cast<QSplitter *>(Form().TargetBkgndScrollBox->parentWidget()->parentWidget());
    struct Row {
        const char *what;
        QSize window;
        int paneTaller; // moves the splitter above the logo panel
        int logoWidth;
    } rows[] = {{"a larger window", {1000, 760}, 0, 128},
                {"the splitter alone", {1000, 760}, 90, 128},
                {"a smaller window", {760, 600}, 0, 128},
                {"a logo wider than its pane", {760, 600}, 40, 400}};
    for (const Row &row : rows) {
        Form().LogoWidthUpDown->setValue(row.logoWidth);
        Form().resize(row.window);
        QApplication::processEvents();
        const QList<int> sizes = splitter->sizes();
        // Moves paneTaller pixels from the first part of the splitter to the second.
        splitter->setSizes({sizes[0] - row.paneTaller, sizes[1] + row.paneTaller});
        // Centred while smaller than the pane, else from its left edge.
        const QSize pane = Form().TargetBkgndScrollBox->viewport()->size();
        // Centred across while narrower than the pane, else at x 0; down, the logo's height stays
        // 128. A 300-wide pane and a 128-wide logo give x 86.
        const QPoint expected(std::max(pane.width() - row.logoWidth, 0) / 2, (pane.height() - 128) / 2);
        EXPECT_EQ(Form().TargetImage->mapTo(Form().TargetBkgndScrollBox->viewport(), QPoint(0, 0)), expected)
            << row.what;
    }
}

} // namespace
} // namespace vantorel
