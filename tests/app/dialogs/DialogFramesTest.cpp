// Dialogs whose size is fixed once shown: a window manager then offers neither resizing nor
// maximizing, which the dialog's frame must not allow.
#include <filesystem>
#include <functional>
#include <memory>

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "AboutBox.h"
#include "AccessURLHint.h"
#include "DialogAnswers.h"
#include "DialogFrame.h"
#include "FileFormatChoice.h"
#include "NewAppVerDownloadRequest.h"
#include "OptionsForm.h"
#include "QtPromptService.h"
#include "SendToFriend.h"
#include "TestSupport.h"

namespace vantorel {
namespace {

// They open in the middle of the screen, not on an owner away from it; the options' passwords
// read "*", as in the login dialogs.
TEST(DialogFrames, ShownDialogsCannotBeResizedAndOpenInTheMiddleOfTheScreen)
{
    // The form built here has no owner; it is only the options source for the send-to-friend case
    // and the subject of the password check after the loop.
    test::TTempDir folder;
    TXMLSource xml;
    TScriptedPromptService prompts;
    TOptionsForm options(folder.Path(), xml, prompts);
    QWidget owner;
    // The owner sits at the screen's top-left corner and is 200 by 100, so a dialog centred on its
    // owner would land far from the screen's middle and fail the centring check.
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    // Each case pairs a name for SCOPED_TRACE with a factory; the lambdas capture folder, xml,
    // prompts, options and owner by reference, and each call builds a fresh dialog.
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"options", [&] { return std::make_unique<TOptionsForm>(folder.Path(), xml, prompts, &owner); }},
        {"send to friend", [&] { return std::make_unique<TSendToFriendForm>(options, prompts, &owner); }},
        {"format choice", [&] { return std::make_unique<TFileFormatChoiceForm>(&owner); }},
        {"access hint", [&] { return std::make_unique<TAccessURLHintForm>(&owner); }},
        {"new version", [&] { return std::make_unique<TNewAppVerDownloadRequestForm>(&owner); }},
        {"about", [&] { return std::make_unique<TAboutBox>(&owner); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr destroys each dialog at the end of its iteration, before the next case
        // builds its own.
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        // Equal minimum and maximum sizes are what a size fixed once shown means here.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        const QPoint middle = dialog->screen()->availableGeometry().center();
        // The tolerance is a Manhattan distance of 2: a frame centre off by (1, 1) passes, one off
        // by (2, 1) fails.
        EXPECT_LE((dialog->frameGeometry().center() - middle).manhattanLength(), 2);
    }
    for (QLineEdit *password : {options.Password, options.ProxyPassword}) {
        // The text has six characters, s 3 c r é t; the é is one QChar, so exactly six asterisks
        // are shown.
        password->setText(QStringLiteral("s3cr\u00e9t"));
        EXPECT_EQ(password->displayText(), "******");
    }
}

// The program keeps nothing outside its own folders: Qt's file dialog leaves no history behind.
TEST(DialogFrames, TheFileDialogWritesNoSettingsOfQts)
{
    test::TTempDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
    // It is called before the dialog opens, so whatever the dialog might record about itself has
    // nowhere to go inside the temporary configuration folder.
    KeepQtSettingsNowhere();
    test::TDialogAnswers answers; // Cancel
    std::string name;
    EXPECT_FALSE(TQtPromptService().OpenFileDialog({}, name));
    EXPECT_TRUE(std::filesystem::is_empty(config.Path()));
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(DialogFrames, ABoxTextIsCopiedAsWritten)
{
    test::TDialogAnswers answers;
    // The action is looked up by the box's class name; it selects all of Qt's message label text,
    // copies it with Ctrl+C and accepts, so ShowError returns.
    answers.Actions["QMessageBox"] = [](QDialog &box) {
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        label->setSelection(0, static_cast<int>(label->text().size()));
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        box.accept();
    };
    TQtPromptService().ShowError("In menu Edit->Options.");
    // The text holds "->", so a copy that had passed through markup escaping would not compare
    // equal.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "In menu Edit->Options.");
}

TEST(DialogFrames, NamePromptsAreWideEnoughForTheirCaptions)
{
    TQtPromptService prompts;
    for (const char *caption : {"New folder name", "New Logo name", "Imported image name", "Grabbed image name"}) {
        // A fresh TDialogAnswers for each caption keeps Sizes to the one prompt just shown, which
        // the ASSERT below relies on.
        test::TDialogAnswers answers; // Cancel
        std::string name;
        EXPECT_FALSE(prompts.InputQuery(caption, "Enter new name:", name));
        ASSERT_EQ(answers.Sizes.size(), 1u);
        EXPECT_GE(answers.Sizes[0].width(), CaptionWidth(QString::fromLatin1(caption))) << caption;
    }
}

} // namespace
} // namespace vantorel
