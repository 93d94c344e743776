// The Upload command from the main window against the recording fake service: the prompts and
// dialogs before an upload, its captions while it runs, and what its completion shows and keeps.
#include "MainForm.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "AccessURLHint.h"
#include "DialogAnswers.h"
#include "DialogFrame.h"
#include "ExchangeThread.h"
#include "GIFProps.h"
#include "ImageCodecs.h"
#include "JPEGProps.h"
#include "LogoIndexSaver.h"
#include "LogoTreeModel.h"
#include "OptionsForm.h"
#include "ProxyAuthentication.h"
#include "StatusPanels.h"
#include "SystemAuthorization.h"
#include "TestSupport.h"
#include "ServiceWindowFixture.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::Reply;

// The box text expected when an upload reply cannot be used;
// BadRepliesReportTheConnectionAndKeepTheAddress expects exactly this one box for each of its
// replies.
constexpr const char *kConnectionFailed = "Connection to server failed. Please check your proxy settings in menu "
                                          "\"Edit->Options\" and try again.";

// Each test starts with four logos on disk and in the index, the window open with the hint, JPEG
// and GIF forms attached, both service paths answering success, and cat.png selected.
class UploadCommandTest : public test::TServiceWindowTest {
protected:
    void SetUp() override
    {
        WriteProgramFolder("uploadhost");
        std::filesystem::create_directories(FFolder / "Logo Directory");
        // A gradient of red from x and green from y * 2, both within 0..255 here, so each pixel
        // differs and a blank or cropped render would show.
        TBitmap picture(200, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                picture.SetPixel(x, y, RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), 90));
        WritePNG(picture, FFolder / "Logo Directory/cat.png");
        // The same picture in the three formats the upload handles differently: the JPEG and GIF
        // ones bring up their property dialogs before an upload.
        WriteJPEG(picture, FFolder / "Logo Directory/dog.jpeg", 90);
        WriteGIF(picture, FFolder / "Logo Directory/bird.gif", 8);
        WritePNG(picture, FFolder / "Logo Directory/bird2.png");
        std::string nodes;
        // Every logo is rendered at 120 x 160 with the same fit; only bird2.png starts with an
        // upload address, which later tests check is kept or cleared.
        for (const char *name : {"cat.png", "dog.jpeg", "bird.gif", "bird2.png"})
            nodes += std::string("<logodirnode nodekind=\"logo\" nodename=\"") + name +
                     "\" frameleft=\"-1\" frametop=\"-1\" framewidth=\"-1\" frameheight=\"-1\" phonemakeid=\"-1\" "
                     "phonemodelid=\"-1\" logowidth=\"120\" logoheight=\"160\" fitkind=\"bigger\" "
                     "keepproportions=\"yes\" uploadurl=\"" +
                     (std::string(name) == "bird2.png" ? "http://m.vantorel.example/p?id=1" : "") + "\"/>";
        test::WriteFile(FFolder / "logodirectory.xml", "<logodirectory>" + nodes + "</logodirectory>");

        OpenWindow();
        FHint = std::make_unique<TAccessURLHintForm>();
        FHint->SetOptionsForm(FOptions.get());
        FJPEG = std::make_unique<TJPEGPropsForm>(FFolder.Path(), *FOptions);
        FGIF = std::make_unique<TGIFPropsForm>(FFolder.Path(), *FOptions);
        // The forms are owned by the fixture and only lent to the window, so they must outlive
        // each upload it runs.
        FForm->SetUploadDialogs(FHint.get(), FJPEG.get(), FGIF.get());
        FForm->resize(803, 610);
        ShowWindow();
        // The member status reply passes; the upload reply's second line is the address whose id
        // 77 the tests expect in the boxes and in ImageID.
        FService.SetReply("/memberstatus.php", Reply("SUCCESS\n1\n2\n3"));
        FService.SetReply("/upload.php", Reply("SUCCESS\nhttp://m.vantorel.example/p?id=77"));
        // Upload acts on the selected logo, so cat.png is the default subject of every test.
        Select("cat.png");
    }

    // Searches only the root's direct children by text; a name not among them gives nullptr.
    TLogoNode *Node(const std::string &name)
    {
        TLogoNode *root = FForm->LogoTree().Root();
        for (int i = 0; i < root->Count(); ++i)
            if (root->Item(i)->Text() == name)
                return root->Item(i);
        return nullptr;
    }
    void Select(const std::string &name)
    {
        auto *model = static_cast<TLogoTreeModel *>(FForm->LogoTreeView->model());
        // IndexOf maps the logo node to its model index; processing events lets the selection
        // reach the logo tree before the check.
        FForm->LogoTreeView->setCurrentIndex(model->IndexOf(Node(name)));
        QApplication::processEvents();
        ASSERT_EQ(FForm->LogoTree().Selected(), Node(name));
    }
    // Presses Upload and waits until the upload has ended.
    void Upload()
    {
        FForm->UploadButton->click();
        // Polls for up to 5 seconds; on a timeout the assertion fails the test and returns from
        // this helper only.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !FForm->Uploading(); }, 5000));
    }
    // The service paths in the order the requests reached the fake service.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const auto &request : FService.Requests())
            paths.push_back(request.Path);
        return paths;
    }
    // Rendered files are written under Temp during an upload, so an absent folder counts as empty
    // too.
    bool TempIsEmpty() const { return !test::Exists(FFolder / "Temp") || std::filesystem::is_empty(FFolder / "Temp"); }

    std::unique_ptr<TAccessURLHintForm> FHint;
    std::unique_ptr<TJPEGPropsForm> FJPEG;
    std::unique_ptr<TGIFPropsForm> FGIF;
};

TEST_F(UploadCommandTest, AMemberUploadShowsTheAddressesAndTheHintAndKeepsTheAddress)
{
    // Runs when the hint dialog shows: it checks the mobile address built from the login and
    // password, then waits for the new address to reach the index on disk before rejecting.
    FDialogs.Actions["vantorel::TAccessURLHintForm"] = [this](QDialog &hint) {
        EXPECT_EQ(static_cast<TAccessURLHintForm &>(hint).MobileURL->toPlainText(),
                  "http://m.vantorel.example/?login=joe&password=pw");
        // The address is on the disk while the hint is still up.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return test::ReadFile(FFolder / "logodirectory.xml").find("p?id=77") != std::string::npos; },
            2000));
        hint.reject();
    };
    // Lets the saver's delayed write of the start finish, so finding p?id=77 later can only come
    // from the upload.
    QTest::qWait(2 * TLogoIndexSaver::kDelayMs); // the changes of the start written
    Upload();
    EXPECT_EQ(FDialogs.Shown, std::vector<std::string>{"vantorel::TAccessURLHintForm"});
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/memberstatus.php", "/upload.php"}));
    EXPECT_EQ(Node("cat.png")->Data()->UploadURL, "http://m.vantorel.example/p?id=77");
    EXPECT_EQ(FForm->ImageWapShortURL->text(), "http://m.vantorel.example/p?id=77");
    EXPECT_EQ(FForm->ImageWapShortURL->cursorPosition(), 0); // shown from its start
    // The long address is the short one with the login and password appended: p?id=77 becomes
    // p?id=77&login=joe&password=pw.
    EXPECT_EQ(FForm->ImageWapURL->toPlainText(), "http://m.vantorel.example/p?id=77&login=joe&password=pw");
    EXPECT_EQ(FForm->ImageID->text(), "77");
    EXPECT_EQ(FForm->UploadButton->text(), "Upload again");
    EXPECT_EQ(FForm->UploadToolButton->toolTip(), "Upload again");
    EXPECT_EQ(Status(), "Done.");
    EXPECT_TRUE(FPrompts.Texts().empty());
    EXPECT_TRUE(TempIsEmpty());
    // The uploaded file was the rendered logo under the logo's name.
    const auto parts = FService.Requests().back().Parts;
    // The file is the fourth part; the second carries the password, as the login test shows.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3].FileName, "cat.png");
    test::WriteFile(FFolder / "uploaded.png", parts[3].Content);
    // 120 comes from the index's logowidth, not from the 200-pixel source.
    EXPECT_EQ(ReadPicture(FFolder / "uploaded.png").Width(), 120);
}

TEST_F(UploadCommandTest, AGuestGetsTheGuestLinkNoHintWhenItIsOffAndTheBoxesTheLogoShowsWhenSelectedAgain)
{
    // A mixed-case login still counts as the guest, and with the hint off no dialog shows, yet the
    // hint's address is still set.
    FOptions->Options().login = "GuEsT";
    FOptions->Options().enableaccesshint = false;
    Upload();
    EXPECT_TRUE(FDialogs.Shown.empty());
    EXPECT_EQ(FHint->MobileURL->toPlainText(), "http://wap.vantorel.example/");
    // The address's host decides the boxes, not the login: one on the member host is shown whole.
    const QString shown = FForm->ImageWapShortURL->text() + " " + FForm->ImageWapURL->toPlainText();
    EXPECT_EQ(FForm->ImageWapShortURL->text(), "http://m.vantorel.example/p?id=77");
    Select("dog.jpeg");
    Select("cat.png");
    EXPECT_EQ(FForm->ImageWapShortURL->text() + " " + FForm->ImageWapURL->toPlainText(), shown);
}

TEST_F(UploadCommandTest, TheLoginLoopRunsFirstAndItsCancelEndsTheCommand)
{
    // With no password the login dialog comes first; with no action set for it the command ends
    // before any request.
    FOptions->Options().password.clear();
    Upload();
    EXPECT_EQ(FDialogs.Shown, std::vector<std::string>{"vantorel::TSysAuthForm"});
    EXPECT_EQ(FService.RequestCount(), 0u);

    // The typed password is sent as the second part of the first request and written to
    // options.xml.
    FDialogs.Actions["vantorel::TSysAuthForm"] = [](QDialog &dialog) {
        static_cast<TSysAuthForm &>(dialog).Password->setText(QStringLiteral("typed"));
        dialog.accept();
    };
    FDialogs.Actions["vantorel::TAccessURLHintForm"] = [](QDialog &hint) { hint.reject(); };
    Upload();
    EXPECT_EQ(FService.Requests().at(0).Parts.at(1).Content, "typed");
    EXPECT_NE(test::ReadFile(FFolder / "options.xml").find("\"typed\""), std::string::npos);
}

TEST_F(UploadCommandTest, TheJPEGDialogIsSizedFromTheLogoAndItsCancelEndsTheCommand)
{
    Select("dog.jpeg");
    Upload();
    ASSERT_EQ(FDialogs.Shown, std::vector<std::string>{"vantorel::TJPEGPropsForm"});
    // 120 + 16 is below the least width, which the caption may widen.
    EXPECT_EQ(FDialogs.Sizes.at(0), QSize(std::max(200, CaptionWidth("JPEG Picture Properties")), 340));
    EXPECT_EQ(FService.RequestCount(), 0u);

    // Turning off only the JPEG dialog: the GIF upload still shows its dialog, the JPEG one then
    // goes straight through, leaving two shown.
    FOptions->Options().showjpegdialog = false;
    FOptions->Options().enableaccesshint = false;
    Select("bird.gif");
    Upload();
    EXPECT_EQ(FDialogs.Shown.back(), "vantorel::TGIFPropsForm");
    Select("dog.jpeg");
    Upload();
    EXPECT_EQ(FDialogs.Shown.size(), 2u);
    EXPECT_EQ(FService.Requests().back().Parts.back().FileName, "dog.jpeg");
}

TEST_F(UploadCommandTest, WhileItRunsTheCommandReadsStopUploadAndAStopEndsItQuietly)
{
    // The last argument holds the reply, so the command stays running until ReleaseHeld.
    FService.SetReply("/memberstatus.php", Reply("SUCCESS\n1\n2\n3", 200, true));
    FForm->UploadButton->click();
    ASSERT_TRUE(FService.WaitForRequests(1, 5s));
    EXPECT_TRUE(FForm->Uploading());
    // The captions follow the running command, not the selection.
    Select("bird2.png"); // whatever is selected, also a logo uploaded before
    EXPECT_EQ(FForm->UploadButton->text(), "Stop upload");
    EXPECT_EQ(FForm->UploadMenuItem->text(), "Stop upload");
    EXPECT_EQ(FForm->UploadToolButton->toolTip(), "Stop upload");
    EXPECT_EQ(Status(), "Uploading image to server...");
    EXPECT_FALSE(TempIsEmpty());

    // Timed from the stop, which must end the command although the held request has not been
    // answered.
    const auto stop = std::chrono::steady_clock::now();
    FForm->UploadMenuItem->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FForm->Uploading(); }, 1000));
#ifdef VANTOREL_SANITIZED
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 600ms); // the sanitized code is slower
#else
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 200ms);
#endif
    EXPECT_EQ(Status(), "Upload broken by user.");
    EXPECT_TRUE(FPrompts.Texts().empty());
    EXPECT_EQ(FForm->UploadButton->text(), "Upload");
    EXPECT_EQ(Node("cat.png")->Data()->UploadURL, "");
    EXPECT_TRUE(TempIsEmpty());
    // Released only after the checks; the path list shows the upload request was never sent.
    FService.ReleaseHeld();
    EXPECT_EQ(Paths(), std::vector<std::string>{"/memberstatus.php"});
}

TEST_F(UploadCommandTest, BadRepliesReportTheConnectionAndKeepTheAddress)
{
    // An unknown first word, SUCCESS without an address, and a good body with status 500 must each
    // fail alike.
    const test::TScriptedReply replies[] = {Reply("HELLO\nhttp://evil.example/"), Reply("SUCCESS"),
                                            Reply("SUCCESS\nhttp://m/p?id=5", 500)};
    Select("bird2.png");
    for (const auto &reply : replies) {
        FService.SetReply("/upload.php", reply);
        // Cleared each round, so each reply must give exactly one box.
        FPrompts.Clear();
        Upload();
        EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{kConnectionFailed}) << reply.Body;
        EXPECT_EQ(Node("bird2.png")->Data()->UploadURL, "http://m.vantorel.example/p?id=1");
        EXPECT_EQ(Status(), "Done.");
    }
}

TEST_F(UploadCommandTest, CodeWordsAndErrorsShowTheirBoxesAndListedAddressesAreCleared)
{
    // The code word is shown as its own message and ends the command after the one request.
    FService.SetReply("/memberstatus.php", Reply("MESSAGE\nWRONG_LOGIN_OR_PASSWORD"));
    Upload();
    EXPECT_EQ(FPrompts.Texts(),
              std::vector<std::string>{"Login or password incorrect! In order to enter login and password open menu "
                                       "\"Edit->Options\" and set parameters in \"System Authorization\" groupbox."});
    EXPECT_EQ(FService.RequestCount(), 1u);

    FPrompts.Clear();
    FService.SetReply("/memberstatus.php", Reply("SUCCESS\n1\n2\n3"));
    // The error's second line is shown as sent, markup included; the third line lists bird2.png's
    // address, which is then cleared though cat.png was uploaded.
    FService.SetReply("/upload.php", Reply("ERROR\n<b>Full</b> disk\nhttp://m.vantorel.example/p?id=1"));
    Upload();
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"<b>Full</b> disk"});
    EXPECT_EQ(Node("bird2.png")->Data()->UploadURL, "");
    EXPECT_EQ(Node("cat.png")->Data()->UploadURL, "");
}

TEST_F(UploadCommandTest, ARenderThatCannotBeWrittenStartsNothing)
{
    // A file named Temp keeps the render folder from being made, so nothing starts and the box's
    // detail names Temp.
    test::WriteFile(FFolder / "Temp", "a file where the folder should be");
    FForm->UploadButton->click();
    EXPECT_FALSE(FForm->Uploading());
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"Error uploading logo. Check if your hard disk is not full "
                                                         "and you have write permission."});
    // The box blames the disk; its detail names what really failed.
    EXPECT_NE(FPrompts.Prompts().front().Detail.find("Temp"), std::string::npos) << FPrompts.Prompts().front().Detail;
    EXPECT_EQ(FForm->UploadButton->text(), "Upload");
}

TEST_F(UploadCommandTest, AProxyPortThatIsNoNumberIsReportedBeforeAnythingStarts)
{
    FOptions->Options().proxysource = psManual;
    FOptions->Options().proxyhost = "127.0.0.1";
    // The port is checked before any render or request, so Temp stays empty.
    FOptions->Options().proxyport = "80a";
    FForm->UploadButton->click();
    EXPECT_FALSE(FForm->Uploading());
    EXPECT_EQ(FPrompts.Texts(), std::vector<std::string>{"'80a' is not a valid integer value"});
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(UploadCommandTest, ShutDownDuringAnUploadEndsItAndLeavesNoFile)
{
    FService.SetReply("/memberstatus.php", Reply("SUCCESS\n1\n2\n3", 200, true));
    FForm->UploadButton->click();
    ASSERT_TRUE(FService.WaitForRequests(1, 5s));
    // Shutting down must end the running exchange thread at once; processing events then shows
    // that no completion runs afterwards.
    FForm->ShutdownApplication();
    EXPECT_EQ(TExchangeThread::RunningCount(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_TRUE(FPrompts.Texts().empty());
    // The status still reads as running, proving the completion was never called.
    EXPECT_EQ(Status(), "Uploading image to server..."); // no completion ran
}

} // namespace
} // namespace vantorel
