// The commands of the main window, their enabled states and the two status bars.
#include "MainForm.h"

#include <new>

#include <QComboBox>
#include <QCheckBox>
#include <QButtonGroup>
#include <QMenu>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "AboutBox.h"
#include "BrowserLauncher.h"
#include "CommandState.h"
#include "FileOps.h"
#include "HelpViewer.h"
#include "Icons.h"
#include "ImageCodecs.h"
#include "ImageControl.h"
#include "ImageStatusTexts.h"
#include "Links.h"
#include "LongWork.h"
#include "LogCategories.h"
#include "LogoWriter.h"
#include "MultiTWAIN.h"
#include "OptionsForm.h"
#include "ProgramFolder.h"
#include "ServiceNames.h"
#include "StatusPanels.h"
#include "TextRules.h"

namespace vantorel {

namespace {

// The pairs are a filter's caption and its patterns. The open and save dialogs share the list; its
// first entry takes all five extensions at once.
const std::vector<std::pair<std::string, std::string>> kPictureFilters = {
    {"All (*.jpg;*.jpeg;*.bmp;*.gif;*.png)", "*.jpg;*.jpeg;*.bmp;*.gif;*.png"},
    {"JPEG Image File (*.jpg)", "*.jpg"},
    {"JPEG Image File (*.jpeg)", "*.jpeg"},
    {"Bitmaps (*.bmp)", "*.bmp"},
    {"GIF Image File (*.gif)", "*.gif"},
    {"PNG Image File (*.png)", "*.png"},
};

// The headline of the error box when writing a logo file fails, and when an image command runs out
// of memory.
const char *const kSaveFailed =
    "Error occurred while trying to save image. Check if you have enough space on you disk and write permission.";
// Built once, when the file's statics are set up, from the FAQ page's name.
const std::string kFAQAddress = ServicePageAddress(kFAQPage);

// Turns a std::string into a QString, read as UTF-8.
QString Q(const std::string &text) { return QString::fromStdString(text); }

} // namespace

// Falls back to the tree's root when nothing is selected, so the commands always have a record to
// judge. The root must exist: the node is dereferenced unchecked.
const TLogoDirObject &TMainAppForm::CommandNode() const
{
    const TLogoNode *node = FLogoTree.Selected() ? FLogoTree.Selected() : FLogoTree.Root();
    return *node->Data();
}

// One TCommandState decides every command. Each flag goes to every menu item, tool button and
// popup item of that command, so they never disagree.
void TMainAppForm::UpdateControls()
{
    // A nonzero TWAIN_IsAvailable means a scanner source can be opened.
    const TCommandState s = ComputeCommandState(CommandNode(), Uploading(), Sending(), TWAIN_IsAvailable() != 0,
                                                PictureAtHand());
    SaveMenuItem->setEnabled(s.Save);
    SaveToolButton->setEnabled(s.Save);
    ImportFromTWAINMenuItem->setEnabled(s.ImportFromTWAIN);
    ImportFromTWAINToolButton->setEnabled(s.ImportFromTWAIN);
    GrabFromScreenMenuItem->setEnabled(s.GrabFromScreen);
    GrabFromScreenToolButton->setEnabled(s.GrabFromScreen);
    UploadMenuItem->setEnabled(s.Upload);
    UploadToolButton->setEnabled(s.Upload);
    UploadButton->setEnabled(s.Upload);
    RenameMenuItem->setEnabled(s.Rename);
    RenameToolButton->setEnabled(s.Rename);
    DeleteMenuItem->setEnabled(s.Delete);
    DeleteToolButton->setEnabled(s.Delete);
    // Each picture command has three actions, one per menu, and all follow the same flag.
    for (QAction *a : {MMConverttoformat, TVConvertToFormat, SIConvertToFormat})
        a->setEnabled(s.Convert);
    ConvertToolButton->setEnabled(s.Convert);
    for (QAction *a : {MMMirrorImage, TVMirrorImage, SIMirrorImage})
        a->setEnabled(s.Mirror);
    MirrorToolButton->setEnabled(s.Mirror);
    for (QAction *a : {MMRotateImage, TVRotateImage, SIRotateImage})
        a->setEnabled(s.Rotate);
    RotateToolButton->setEnabled(s.Rotate);
    Fitimageintopane->setEnabled(s.FitToPane);
    FitToPaneToolButton->setEnabled(s.FitToPane);
    SendToFriendMenuItem->setEnabled(s.SendToFriend);
    SendToFriendToolButton->setEnabled(s.SendToFriend);
    // The list names QWidget because the controls are of different types, and a braced list could
    // not deduce one type for them.
    for (QWidget *w :
         std::initializer_list<QWidget *>{PhoneMake, PhoneModel, LogoWidthUpDown, LogoHeightUpDown, KeepProportions})
        w->setEnabled(s.Settings);
    // The fit buttons belong to a group, so they are enabled one by one with the other settings.
    for (QAbstractButton *b : FitInto->buttons())
        b->setEnabled(s.Settings);

    // While uploading, the same button shows the stop glyph and stops the upload. With uploading
    // not allowed it shows no icon at all.
    if (s.Upload)
        UploadButton->setIcon(Uploading() ? StopUploadGlyph() : UploadGlyph());
    else
        UploadButton->setIcon(QIcon());

    // Each entry of ConvertItems holds four format items in the order BMP, JPG, GIF, PNG, matching
    // shown. While Convert is off, they keep the visibility they were last given.
    if (s.Convert) {
        const bool shown[4] = {s.ShowBMP, s.ShowJPG, s.ShowGIF, s.ShowPNG};
        for (auto &menu : ConvertItems)
            for (int f = 0; f < 4; ++f)
                menu[f]->setVisible(shown[f]);
    }
}

// The popup has no scanner item, so false is passed for TWAIN. Only the flags read here matter.
void TMainAppForm::LogoTreePopupMenuPopup()
{
    // The upload item's caption also comes from the state, so it matches the current upload.
    const TCommandState s = ComputeCommandState(CommandNode(), Uploading(), Sending(), false, PictureAtHand());
    SavePopupMenuItem->setEnabled(s.Save);
    UploadPopupMenuItem->setEnabled(s.Upload);
    RenamePopupMenuItem->setEnabled(s.Rename);
    DeletePopupMenuItem->setEnabled(s.Delete);
    UploadPopupMenuItem->setText(Q(s.UploadPopupCaption));
}

void TMainAppForm::SourceImagePopupMenuPopup()
{
    const TCommandState s = ComputeCommandState(CommandNode(), Uploading(), Sending(), false, PictureAtHand());
    UploadSrcImgMenuItem->setEnabled(s.Upload);
    FitToPaneSrcImgMenuItem->setEnabled(s.FitToPane);
    // The popup's tick copies the main menu item's state rather than keeping its own.
    FitToPaneSrcImgMenuItem->setChecked(Fitimageintopane->isChecked());
    UploadSrcImgMenuItem->setText(Q(s.UploadPopupCaption));
}

void TMainAppForm::TargetImagePopupMenuPopup()
{
    const TCommandState s = ComputeCommandState(CommandNode(), Uploading(), Sending(), false, PictureAtHand());
    UploadTrgImgMenuItem->setEnabled(s.Upload);
    UploadTrgImgMenuItem->setText(Q(s.UploadPopupCaption));
}

// Without a shown logo the four panels keep only their labels.
void TMainAppForm::UpdateImageStatusBar()
{
    const TLogoNode *node = FLogoTree.Selected() ? FLogoTree.Selected() : FLogoTree.Root();
    if (!node || node->Kind() != nkLogo || !FSourceImage) {
        ImageStatusBar->SetText(0, QStringLiteral("Source Image: "));
        ImageStatusBar->SetText(1, QStringLiteral("Source Selection: "));
        ImageStatusBar->SetText(2, QStringLiteral("Logo Screen: "));
        ImageStatusBar->SetText(3, QStringLiteral("Logo Image: "));
        return;
    }
    const TSourceImage &d = *FSourceImage;
    const TLogoDirObject &logo = *node->Data();
    const TPoint offset = d.Offset();
    ImageStatusBar->SetText(0, SourceImageText(d.SourceWidth, d.SourceHeight));
    // The selection is given in source pixels: the frame's position minus the document's offset.
    // For example, FrameLeft 50 with offset X 10 shows a left of 40.
    ImageStatusBar->SetText(
        1, SourceSelectionText(logo.FrameLeft - offset.X, logo.FrameTop - offset.Y, logo.FrameWidth, logo.FrameHeight));
    ImageStatusBar->SetText(2, LogoScreenText(logo.LogoWidth, logo.LogoHeight));
    // A frame that misses the picture has no logo image, shown as 0 × 0.
    if (d.FrameHitsSource())
        ImageStatusBar->SetText(3, LogoImageText(d.Logo.Width(), d.Logo.Height()));
    else
        ImageStatusBar->SetText(3, LogoImageText(0, 0));
}

// The first panel always takes half of the bar, recomputed on every resize.
void TMainAppForm::StatusBarResize() { StatusBar->SetPanelWidth(0, StatusBar->width() / 2); }

// A negative FUploadAnimPhase means no upload is shown, and the panel is only filled.
void TMainAppForm::StatusBarDrawPanel(QPainter &painter, const QRect &p)
{
    painter.fillRect(p, palette().color(QPalette::Button));
    if (FUploadAnimPhase < 0)
        return;
    const int phase = FUploadAnimPhase;
    // The 20-pixel tiles start phase pixels from the left, with one more tile before it, so the
    // strip seems to slide right a pixel per tick. For example, phase 5 on a panel 100 wide draws
    // at -15, then i runs 0 to 95/20+1 = 5, giving 5, 25, … 105, which covers the right edge.
    painter.drawPixmap(p.left() + phase - 20, p.top(), FUploadBoxBitmap);
    for (int i = 0; i <= (p.width() - phase) / 20 + 1; ++i)
        painter.drawPixmap(p.left() + phase + 20 * i, p.top(), FUploadBoxBitmap);

    QFont font(QStringLiteral("Courier"));
    font.setPointSize(10);
    font.setBold(true);
    painter.setFont(font);
    const QString text = QStringLiteral("U P L O A D I N G . . .");
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int x0 = p.left() + (p.width() - w) / 2;
    // The baseline centres the line's height in the panel, one pixel higher.
    const int y0 = p.top() + (p.height() - h) / 2 - 1 + metrics.ascent();
    painter.setPen(QColor(255, 255, 255));
    // The text drawn in white at the eight neighbouring offsets gives a one-pixel outline, and the
    // red text is drawn over it.
    const int around[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (const auto &d : around)
        painter.drawText(x0 + d[0], y0 + d[1], text);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(x0, y0, text);
}

// Repaints first, then steps the phase through 0 to 19. Twenty steps match the tile width, so the
// wrap from 19 to 0 lines the tiles up again.
void TMainAppForm::UploadProgressTimerTimer()
{
    StatusBar->repaint();
    FUploadAnimPhase = FUploadAnimPhase + 1 >= 20 ? 0 : FUploadAnimPhase + 1;
}

void TMainAppForm::Open1Click()
{
    TFileDialogRequest request;
    request.Filters = kPictureFilters;
    std::string fileName;
    // A cancelled dialog ends the command.
    if (!FPrompts->OpenFileDialog(request, fileName))
        return;
    const TLongWork work(*this);
    TPictureCache::TDecoded picture;
    // The check decodes the file into picture. A file it rejects adds nothing.
    if (!TSourceImage::CheckImageFile(fileName, *FPrompts, &picture))
        return;
    // The new logo's display takes the picture the check decoded, rather than decoding it again;
    // the check lets go of it before the display, so a failed hand-over never holds two.
    FTreeEditor.AddImageToDirectory(fileName, *FLogoTemplate, [&picture](const std::string &copy) {
        // Called with the path of the logo's file copy: the decoded picture is kept in the cache
        // under that path, and the local one emptied.
        PictureCache().KeepCopy(picture, copy);
        picture = {};
    });
}

// nothingText is the caller's own warning for a frame whose part would hold no pixel. FSourceImage
// must be set, since it is used unchecked.
bool TMainAppForm::FramedPartIsWritable(const char *nothingText)
{
    if (!FSourceImage->FrameHitsSource()) {
        FPrompts->ShowWarning(kNoPictureInFrame);
        return false;
    }
    // Without the empty area filled, a part far narrower or lower than the frame may come to no
    // pixel of the logo: no file could hold it.
    if (FSourceImage->Logo.Empty() && !FSourceImage->FramedPartHasPixels()) {
        FPrompts->ShowWarning(nothingText);
        return false;
    }
    return true;
}

void TMainAppForm::SaveLogoToFile()
{
    // A picture still being read aside is waited for and shown, so the checks below see its
    // document.
    SettleSelectedLogo();
    TLogoNode *node = FLogoTree.Selected();
    // Without a selected logo, a document or the options form, the save does nothing.
    if (!node || node->Kind() != nkLogo || !FSourceImage || !FOptionsForm)
        return;
    if (!FramedPartIsWritable(kNothingToSave))
        return;
    // The logo as it is now: the document may be rebuilt (a resize of the pane) while the
    // dialogs are open.
    const TBitmap logo = FSourceImage->Logo;
    TFileDialogRequest request;
    request.Filters = kPictureFilters;
    request.FileName = node->Text();
    request.InitialFolder = FLastSaveFolder;
    // The default extension is derived from the node's name.
    request.DefaultExtension = SaveAsDefaultExtension(node->Text());
    std::string chosen;
    // The index of the filter the user picked, turned into an extension below.
    std::size_t fileType = 0;
    if (!FPrompts->SaveFileDialog(request, chosen, fileType))
        return;
    // The format is the one the file's name says, whatever the logo's own format.
    const std::string path = SaveAsTarget(chosen, request.FilterExtension(fileType));
    if (FileExists(path) && !FPrompts->Confirm("The file " + path + " already exists. Do You want to overwrite it?"))
        return;
    // The box names a failed write; its cause is in the details.
    const std::string failure =
        WriteLogoFileReason(logo, path, path, FOptionsForm->Options().jpegquality, FOptionsForm->Options().gifbitdepth);
    if (!failure.empty()) {
        FPrompts->ShowError(kSaveFailed, failure);
        return;
    }
    // Keeps the folder with its trailing slash for the next dialog. A path with no '/' gives npos
    // + 1 = 0 and so an empty folder.
    FLastSaveFolder = path.substr(0, path.find_last_of('/') + 1);
}

// Folder and node editing is left to the tree editor.
void TMainAppForm::Newfolder1Click() { FTreeEditor.Newfolder(); }

void TMainAppForm::RenameMenuItemClick() { FTreeEditor.RenameSelected(); }

void TMainAppForm::DeleteMenuItemClick() { FTreeEditor.DeleteSelected(); }

// UpdateControls runs in every case, also with no document or after a failure, since a command may
// have changed the tree.
template <typename Command> void TMainAppForm::RunImageCommand(Command command)
{
    // The commands write from the whole picture of the shown logo. A copy, since the document
    // may be rebuilt (a resize of the pane) while a question of the command is open.
    SettleSelectedLogo();
    const TLongWork work(*this);
    if (FSourceImage && FOptionsForm) {
        try {
            const TBitmap source = FSourceImage->Source;
            command(source);
        } catch (const std::bad_alloc &) {
            // The library's own word for it means nothing to the user.
            qCWarning(lcImage) << "an image command ran out of memory";
            FPrompts->ShowError(kSaveFailed, "There is not enough memory to make the new picture.");
        } catch (const std::exception &e) {
            FPrompts->ShowError(e.what());
        }
    }
    UpdateControls();
}

// Each picture command reads its own pair of options: keep the source, and ask for the target's
// name.
void TMainAppForm::ConvertNode(TImageFileFormat format)
{
    RunImageCommand([this, format](const TBitmap &source) {
        FImageCommands.ConvertNode(format, source,
                                   TImageCommandOptions{FOptionsForm->Options().convertretainsource,
                                                        FOptionsForm->Options().convertasktargetname});
    });
}

void TMainAppForm::MirrorNode(int direction)
{
    RunImageCommand([this, direction](const TBitmap &source) {
        FImageCommands.MirrorNode(direction, source,
                                  TImageCommandOptions{FOptionsForm->Options().mirrorretainsource,
                                                       FOptionsForm->Options().mirrorasktargetname});
    });
}

void TMainAppForm::RotateNode(int angle)
{
    RunImageCommand([this, angle](const TBitmap &source) {
        FImageCommands.RotateNode(angle, source,
                                  TImageCommandOptions{FOptionsForm->Options().rotateretainsource,
                                                       FOptionsForm->Options().rotateasktargetname});
    });
}

void TMainAppForm::ContentsToolButtonClick()
{
    // The viewer is made on first use, owned by the window, and reused after that. Its path is the
    // folder holding the shipped help file, joined with that file's name.
    if (!FHelpViewer)
        FHelpViewer = new THelpViewer(ShippedFileFolder(FProgramFolder, kHelpFileName) + kHelpFileName, this);
    FHelpViewer->ShowContents();
}

void TMainAppForm::LaunchBrowser(const std::string &address)
{
    std::string failure;
    // WindowBrowserStart yields a callable. A false result leaves the reason in failure, shown as
    // it stands.
    if (!WindowBrowserStart(*this, *FPrompts)(address, failure))
        FPrompts->ShowError(failure);
}

void TMainAppForm::FAQMenuItemClick() { LaunchBrowser(kFAQAddress); }

void TMainAppForm::OpenLink(int index)
{
    // The address travels in the item's hint.
    const QList<QAction *> items = LinksMenu->actions();
    // An index outside the menu's items is ignored.
    if (index >= 0 && index < items.size())
        LaunchBrowser(items[index]->toolTip().toStdString());
}

void TMainAppForm::AboutToolButtonClick()
{
    // The box is shown modally, and only if it was created.
    if (FAboutBox)
        FAboutBox->exec();
}

} // namespace vantorel
