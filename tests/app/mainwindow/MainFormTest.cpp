/*
 * Tests the main form's start-up, first activation, second-start handling and shutdown against a
 * temporary data folder. The fixture points XDG_RUNTIME_DIR at a fresh directory per test and
 * writes three files: a phone catalogue with one make, a picture, and an index with a folder Pets
 * that holds cat.jpg. It restores the variable afterwards. Each test builds TMainAppForm itself
 * with a scripted prompt service, then checks the tree view's model, the prompts shown and the
 * files left on disk.
 */
#include "MainForm.h"

#include <filesystem>

#include <QLocalSocket>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "InstanceChannel.h"
#include "LogoTreeModel.h"
#include "OptionsForm.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

using test::Exists;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can put the caller's value back; while a test runs, the variable names
        // FRun, a directory of its own.
        FSavedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(FRun.Path()));
        WriteFile(
            FFolder / "phoneslist.xml",
            R"(<phoneslist><make name="Nokia"><model name="3310" screenwidth="84" screenheight="48"/></make></phoneslist>)");
        // The picture must exist under Logo Directory at the path the index names, so the tree's
        // logo has a file behind it.
        WriteFile(FFolder / "Logo Directory/Pets/cat.jpg", "x");
        WriteFile(FFolder / "logodirectory.xml", R"(<logodirectory>
            <logodirnode nodekind="folder" nodename="Pets"><logodirnode nodekind="logo" nodename="cat.jpg"/></logodirnode>
            </logodirectory>)");
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", FSavedRuntimeDir); }

    TTempDir FFolder;
    TTempDir FRun;
    QByteArray FSavedRuntimeDir;
    TScriptedPromptService FPrompts;
};

// No options file is written, so the upload script value comes from the form's own parameters, and
// start-up may raise no prompt at all.
TEST_F(MainFormTest, StartUpReadsTheDataFilesAndShowsTheTree)
{
    TMainAppForm form(FFolder.Path(), &FPrompts);
    EXPECT_EQ(form.windowTitle(), "Vantorel");
    EXPECT_FALSE(form.QuitRequested());
    EXPECT_TRUE(FPrompts.Prompts().empty());
    ASSERT_EQ(form.PhoneMakes().size(), 1u);
    EXPECT_EQ(form.Parameters().Value("uploadscript"), "/upload.php");

    QAbstractItemModel *model = form.LogoTreeView->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex root = model->index(0, 0);
    EXPECT_EQ(root.data().toString(), "Logo Directory");
    // Only the root is expanded at start; Pets stays collapsed while its child is already in the
    // model.
    EXPECT_TRUE(form.LogoTreeView->isExpanded(root));
    const QModelIndex pets = model->index(0, 0, root);
    EXPECT_EQ(pets.data().toString(), "Pets");
    EXPECT_FALSE(form.LogoTreeView->isExpanded(pets));
    EXPECT_EQ(model->index(0, 0, pets).data().toString(), "cat.jpg");
}

TEST_F(MainFormTest, StartUpRemovesTheLeftoversOfInterruptedSavesAndRegistryWrites)
{
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration folder into FRun, so the registry file and its leftover lie inside
    // the test's own directory.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FRun / "config"));
    // Each leftover is a real target name followed by .tmp and a suffix; the registry file written
    // below has no suffix and must survive.
    const std::string leftovers[] = {FFolder / "options.xml.tmpAb3xZ9", FRun / "config/vantorel/registry.tmpQ1w2E3"};
    for (const std::string &path : leftovers)
        WriteFile(path, "partial");
    WriteFile(FRun / "config/vantorel/registry", "[Software/Vantorel/Vantorel]\n");
    {
        TMainAppForm form(FFolder.Path(), &FPrompts);
    }
    // A null value means the variable was unset before the test, so it is unset again rather than
    // set to an empty string.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
    for (const std::string &path : leftovers)
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_TRUE(Exists(FRun / "config/vantorel/registry"));
}

TEST_F(MainFormTest, FirstActivationRestoresTheSelectionOnce)
{
    // The state file names the node by its path of names below the root.
    WriteFile(FFolder / "appstate.xml", R"(<appstate><activenodepath value="Pets/cat.jpg"/></appstate>)");
    TMainAppForm form(FFolder.Path(), &FPrompts);
    // The first activation finds Pets/cat.jpg, selects it, makes it the view's current index and
    // expands its parent.
    form.FormActivate();
    const TLogoNode *selected = form.LogoTree().Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text(), "cat.jpg");
    EXPECT_EQ(TLogoTreeModel::NodeOf(form.LogoTreeView->currentIndex()), selected);
    EXPECT_TRUE(form.LogoTreeView->isExpanded(form.LogoTreeView->currentIndex().parent()));

    // Later activations leave the user's selection alone.
    form.LogoTree().Select(form.LogoTree().Root());
    form.FormActivate();
    EXPECT_EQ(form.LogoTree().Selected(), form.LogoTree().Root());
}

TEST_F(MainFormTest, ChoosingANodeInTheViewSelectsItInTheTree)
{
    TMainAppForm form(FFolder.Path(), &FPrompts);
    const QModelIndex pets = form.LogoTreeView->model()->index(0, 0, form.LogoTreeView->model()->index(0, 0));
    form.LogoTreeView->setCurrentIndex(pets);
    ASSERT_NE(form.LogoTree().Selected(), nullptr);
    EXPECT_EQ(form.LogoTree().Selected()->Text(), "Pets");
}

// The form answers on the instance channel while it is still being built; the reply arrives while
// the window stays hidden.
TEST_F(MainFormTest, ASecondStartDuringStartUpLeavesTheWindowForStartUpToShowAndPlace)
{
    TMainAppForm form(FFolder.Path(), &FPrompts);
    QLocalSocket secondStart;
    secondStart.connectToServer(TInstanceChannel::SocketPath(QStringLiteral("Vantorel")));
    secondStart.write("FOREGROUND\n");
    // qWaitFor turns the event loop, which lets the form's server accept the connection and write
    // its answer.
    ASSERT_TRUE(QTest::qWaitFor([&secondStart] { return secondStart.canReadLine(); }, 5000));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, MissingPhoneCatalogueEndsTheProgramWithoutWritingFiles)
{
    // Without the catalogue, start-up fails with one general box and asks to quit.
    std::filesystem::remove(FFolder / "phoneslist.xml");
    TMainAppForm form(FFolder.Path(), &FPrompts);
    EXPECT_EQ(FPrompts.Texts(),
              std::vector<std::string>{"Unexpected error occurred during application initialization."});
    EXPECT_TRUE(form.QuitRequested());
    // Closing after a failed start writes neither the state file nor the options file.
    form.close();
    EXPECT_FALSE(Exists(FFolder / "appstate.xml"));
    EXPECT_FALSE(Exists(FFolder / "options.xml"));
}

TEST_F(MainFormTest, ShutdownWritesTheOtherFilesWhenOneFails)
{
    // A directory with contents at the state file's path makes that one write fail, while the
    // options file and the index can still be written.
    std::filesystem::create_directories(FFolder / "appstate.xml/occupied");
    TMainAppForm form(FFolder.Path(), &FPrompts);
    TOptionsForm options(FFolder.Path(), form.XMLSource(), form.Prompts());
    form.SetOptionsForm(&options);
    form.FormActivate(); // the selection is written once restored
    form.close();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Unable to save current application state"});
    EXPECT_TRUE(Exists(FFolder / "options.xml"));
    EXPECT_NE(ReadFile(FFolder / "logodirectory.xml").find("cat.jpg"), std::string::npos);

    // Exit after the close runs nothing twice.
    FPrompts.Clear();
    // After close has run, Exit must raise no prompt, which shows the shutdown work is not run a
    // second time.
    form.Exit1Click();
    EXPECT_TRUE(FPrompts.Prompts().empty());
}

// The index cannot be written while the program runs: one box with the reason, however many
// changes and retries follow, and none of them held back until Exit.
TEST_F(MainFormTest, AFailedIndexWriteIsToldOnceWhileItIsRetried)
{
    TMainAppForm form(FFolder.Path(), &FPrompts);
    // Replacing the index file with a non-empty directory makes every write of the index fail.
    std::filesystem::remove(FFolder / "logodirectory.xml");
    std::filesystem::create_directories(FFolder / "logodirectory.xml/in the way");
    TLogoNode *pets = form.LogoTree().Root()->Item(0);
    for (int i = 0; i < 4; ++i) {
        form.LogoTree().SetNodeName(pets, "Pets"); // an entry's change, written at once
        // Each round waits twice the first retry delay, so the saver retries between changes;
        // still only one box is allowed.
        QTest::qWait(TLogoIndexSaver::kFirstRetryDelayMs * 2);
    }
    ASSERT_EQ(FPrompts.Texts().size(), 1u);
    // rfind with position 0 checks that the text starts with this prefix; the cause after it is
    // not compared.
    EXPECT_EQ(FPrompts.Texts()[0].rfind("Unable to save mobile directory (cannot write ", 0), 0u);
}

} // namespace
} // namespace vantorel
