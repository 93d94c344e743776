// The Upload command: the checks and prompts before an upload, its start, and its completion.
#include "MainForm.h"

#include <exception>
#include <memory>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "AccessURLHint.h"
#include "CredentialPrompts.h"
#include "FileOps.h"
#include "GIFProps.h"
#include "Icons.h"
#include "JPEGProps.h"
#include "LogoWriter.h"
#include "OptionsForm.h"
#include "ProxySetup.h"
#include "ServiceNames.h"
#include "ServiceReply.h"
#include "StatusPanels.h"
#include "TextRules.h"
#include "UploadAddresses.h"
#include "UploadThread.h"

namespace vantorel {

namespace {

// The failure texts shown in boxes; this one is the main text for a failed render, and the
// render's own reason goes beside it as the detail.
const char *const kUploadRenderFailed =
    "Error uploading logo. Check if your hard disk is not full and you have write permission.";
const char *const kWrongLoginText = "Login or password incorrect! In order to enter login and password open menu "
                                    "\"Edit->Options\" and set parameters in \"System Authorization\" groupbox.";
const char *const kNotConfirmedText = "Your account registration is not confirmed. In order to confirm it follow the "
                                      "link in EMail which was sent to you after registration.";
// Shown only after a usFailed exchange, at the very end of UploadThreadTerminate, once the
// controls and the status bar are back to idle.
const char *const kConnectionFailedText = "Connection to server failed. Please check your proxy settings in menu "
                                          "\"Edit->Options\" and try again.";

QString Q(const std::string &text) { return QString::fromStdString(text); }

} // namespace

// Keeps the menu item, the tool button's tooltip and the push button's text in step; stopGlyph
// only picks the tool button's icon, so callers set the push button's icon themselves.
void TMainAppForm::SetUploadCaptions(const QString &caption, bool stopGlyph)
{
    UploadMenuItem->setText(caption);
    UploadToolButton->setToolTip(caption);
    UploadButton->setText(caption);
    UploadToolButton->setIcon(IconFor(stopGlyph ? TIconId::StopUpload : TIconId::Upload));
}

// One command both starts and stops: while FUploadThread is set, a click only asks the exchange to
// stop, and its end still comes through UploadThreadTerminate.
void TMainAppForm::UploadButtonClick()
{
    if (FUploadThread) {
        FUploadThread->Stop();
        return;
    }
    SettleSelectedLogo();
    TLogoNode *node = FLogoTree.Selected();
    // Only a logo node with a loaded source image can be uploaded; folders, the root or no
    // selection return without a message.
    if (!node || node->Kind() != nkLogo || !FSourceImage || !FOptionsForm)
        return;
    if (!FramedPartIsWritable(kNothingToUpload))
        return;
    // Each prompt returns false when the user declines, which cancels the whole upload; a prompt
    // whose form is absent is skipped.
    if (FSysAuthForm && !AskSystemAuthorization(*FOptionsForm, *FSysAuthForm))
        return;
    if (FProxyAuthForm && !AskProxyAuthentication(*FOptionsForm, *FProxyAuthForm))
        return;

    // The prompts ran the event loop: the selection may have changed behind them.
    if (node != FLogoTree.Selected() || !FSourceImage)
        return;
    // The extension is compared in upper case, so "logo.jpeg" gives ".JPEG" and opens the JPEG
    // dialog; any other extension, such as ".PNG", opens no dialog.
    const std::string ext = AsciiUpper(ExtractExtension(node->Text()));
    const TOptionValues &options = FOptionsForm->Options();
    QDialog *properties = nullptr;
    if ((ext == ".JPG" || ext == ".JPEG") && options.showjpegdialog && FJPEGPropsForm) {
        FJPEGPropsForm->SetLogo(FSourceImage->Logo, node->Text());
        FJPEGPropsForm->SizeToLogo(LogoWidthUpDown->value(), LogoHeightUpDown->value());
        properties = FJPEGPropsForm;
    } else if (ext == ".GIF" && options.showgifdialog && FGIFPropsForm) {
        FGIFPropsForm->SetLogo(FSourceImage->Logo, node->Text());
        FGIFPropsForm->SizeToLogo(LogoWidthUpDown->value(), LogoHeightUpDown->value());
        properties = FGIFPropsForm;
    }
    // Rejecting the properties dialog cancels the upload; the dialog was given the logo and the
    // sizes from the width and height spin boxes first.
    if (properties && properties->exec() == QDialog::Rejected)
        return;
    // exec ran the event loop again, so the selection is checked once more just before the start.
    if (node != FLogoTree.Selected() || !FSourceImage)
        return;

    try {
        StartUpload();
    } catch (const std::exception &e) {
        // A proxy port that is no number, or no memory: reported like any failed command.
        FPrompts->ShowError(e.what());
    }
}

// Renders the selected logo into a file in a temporary work folder, then hands the file, the
// folder and the credentials to an upload thread; the callers have checked that the selection is a
// logo with a source image.
void TMainAppForm::StartUpload()
{
    TLogoNode *node = FLogoTree.Selected();
    // The exchange works on a copy: options changed while it runs do not reach it.
    const TOptionValues options = FOptionsForm->Options();
    ApplyProxyOptions(HTTPConnection, options);

    std::unique_ptr<TTempWorkFolder> work;
    std::string file;
    std::string reason;
    try {
        // A system_error from creating the folder or from rendering ends the same way as an empty
        // file name.
        work = std::make_unique<TTempWorkFolder>(FProgramFolder);
        file = RenderLogoToTempFile(*work, node->Text(), FSourceImage->Logo, options.jpegquality, options.gifbitdepth,
                                    &reason);
    } catch (const std::system_error &e) {
        file.clear();
        reason = e.what();
    }
    if (file.empty()) {
        // No thread exists yet to clear the proxy parameters through its callback, so this path
        // clears the ones applied above itself.
        ClearUploadProxyParams();
        // The message blames the disk; the detail names the real cause.
        FPrompts->ShowError(kUploadRenderFailed, reason);
        return;
    }

    // The thread takes the work folder, so the temporary folder lives as long as the upload; the
    // lambda lets the thread clear the proxy parameters.
    auto upload = std::make_unique<TUploadThread>(
        options.login, options.password, file, node, HTTPConnection, FParameters, FMemberValues,
        [this] { ClearUploadProxyParams(); }, std::move(work));
    // Start takes ownership and returns the thread kept in FUploadThread; the completion callback
    // gets it back as a TExchangeThread and casts it to the TUploadThread started here.
    FUploadThread =
        static_cast<TUploadThread *>(TExchangeThread::Start(std::move(upload), [this](TExchangeThread &done) {
            UploadThreadTerminate(static_cast<TUploadThread &>(done));
        }));
    UpdateControls();
    SetUploadCaptions(QStringLiteral("Stop upload"), true);
    UploadButton->setIcon(StopUploadGlyph());
    StatusBar->SetText(0, QStringLiteral("Uploading image to server..."));
    // Phase 0 with the timer running marks the upload as in progress; UploadThreadTerminate sets
    // -1 and stops the timer.
    FUploadAnimPhase = 0;
    UploadProgressTimer.start();
}

void TMainAppForm::UploadThreadTerminate(TUploadThread &thread)
{
    const TUploadStatus status = thread.Status();
    const std::string &message = thread.Message();
    TLogoNode *node = thread.Node();
    // Options are read again here, not taken from the copy used at the start; with no options form
    // the defaults are used.
    const TOptionValues options = FOptionsForm ? FOptionsForm->Options() : TOptionValues{};

    SetUploadCaptions(QStringLiteral("Upload"), false);
    UploadButton->setIcon(UploadGlyph());
    FUploadAnimPhase = -1;
    UploadProgressTimer.stop();
    StatusBar->update();

    switch (status) {
    case usSuccess: {
        // On success the message is the logo's address, stored on the uploaded node even when
        // another logo is selected by now.
        node->Data()->UploadURL = message;
        // Written before the hint below, which may stay open as long as the user likes.
        FLogoTree.Changed();
        // The addresses show only while their logo does: another logo's boxes keep their own.
        if (node == FLogoTree.Selected()) {
            ShowUploadAddresses(message);
            SetUploadCaptions(QStringLiteral("Upload again"), false);
        }
        // The hint names the account's page, which the login decides.
        const std::string link =
            AsciiLower(options.login) == "guest"
                ? std::string("http://") + kGuestWapHost + "/"
                : std::string("http://") + kWapHost + "/?login=" + options.login + "&password=" + options.password;
        if (FAccessURLHintForm) {
            FAccessURLHintForm->MobileURL->setPlainText(Q(link));
            if (options.enableaccesshint)
                FAccessURLHintForm->exec();
        }
        break;
    }
    // A message other than these two shows no box.
    case usMessage:
        if (message == kWrongLoginOrPassword)
            FPrompts->ShowError(kWrongLoginText);
        else if (message == kUserIsNotConfirmed)
            FPrompts->ShowError(kNotConfirmedText);
        break;
    case usError:
        FPrompts->ShowError(message);
        break;
    case usStopped:
    case usFailed:
        break;
    }

    // A copy that ClearListedUploadURLs may shorten: a smaller size after the call means nodes
    // were cleared.
    std::vector<std::string> listed = thread.ResultLines();
    const std::size_t listedCount = listed.size();
    ClearListedUploadURLs(FLogoTree, listed);
    if (listed.size() != listedCount)
        FLogoTree.Changed(); // the addresses the service no longer keeps were cleared
    StatusBar->SetText(0, status == usStopped ? QStringLiteral("Upload broken by user.") : QStringLiteral("Done."));
    DeleteFileA(thread.FileName());
    // Cleared before UpdateControls, so the controls see no upload running and the Upload command
    // starts a new one.
    FUploadThread = nullptr;
    StatusBar->update();
    UpdateControls();
    if (status == usFailed)
        FPrompts->ShowError(kConnectionFailedText);
}

} // namespace vantorel
