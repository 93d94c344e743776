// The display of the selected logo and the settings controls kept in step with its record.
#include "MainForm.h"

#include <exception>
#include <new>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "ColorButton.h"
#include "CommandState.h"
#include "FlagGuard.h"
#include "ImageControl.h"
#include "LongWork.h"
#include "LogoTreeModel.h"
#include "OptionsForm.h"
#include "UploadAddresses.h"

namespace vantorel {

namespace {

// From this size on the picture pane shows the document's view in place, without a copy.
constexpr std::uint64_t kViewShownInPlaceBytes = std::uint64_t(8) << 20;
// How soon a picture read aside during another display is taken again.
constexpr int kLoadedRetryMs = 50;

// The settings that the logo template follows.
void CopySettings(const TLogoDirObject &from, TLogoDirObject &to)
{
    to.PhoneMakeId = from.PhoneMakeId;
    to.PhoneModelId = from.PhoneModelId;
    to.LogoWidth = from.LogoWidth;
    to.LogoHeight = from.LogoHeight;
    to.FitKind = from.FitKind;
    to.KeepProportions = from.KeepProportions;
}

} // namespace

TLogoNode *TMainAppForm::SelectedNode() const { return FLogoTree.Selected(); }

TRenderOptions TMainAppForm::RenderOptions() const
{
    TRenderOptions options;
    if (FOptionsForm) {
        options.FillEmptyArea = FOptionsForm->Options().fillemptyarea;
        options.EmptyAreaColor = FOptionsForm->Options().emptyareacolor;
    }
    return options;
}

void TMainAppForm::PlaceImage(QScrollArea *box, TImageControl *image)
{
    // A picture smaller than the pane is centred; a larger one starts at the top left corner.
    const QSize client = box->viewport()->size();
    const int left = client.width() > image->width() ? (client.width() - image->width()) / 2 : 0;
    const int top = client.height() > image->height() ? (client.height() - image->height()) / 2 : 0;
    box->widget()->resize(std::max(client.width(), image->width()), std::max(client.height(), image->height()));
    image->move(left, top);
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
}

void TMainAppForm::ClearImage(QScrollArea *box, TImageControl *image)
{
    image->SetPicture({});
    image->move(0, 0);
    box->widget()->resize(box->viewport()->size());
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
}

void TMainAppForm::RenderToTarget()
{
    if (!FSourceImage)
        return;
    FSourceImage->RenderLogo(TargetImage->Picture(), 0, 0, RenderOptions());
    TargetImage->Changed();
}

void TMainAppForm::ShowSelectedLogo()
{
    if (FShowingLogo)
        return;
    TFlagGuard guard(FShowingLogo);

    TLogoNode *node = SelectedNode();
    // The document shown so far lends its view and logo where the new one would make the same.
    const std::unique_ptr<TSourceImage> previous = std::move(FSourceImage);
    FCurrentLogo = nullptr;
    if (node) {
        FCurrentLogo = node->Data();
        if (FCurrentLogo->Kind != nkLogo) {
            FFailedNode = nullptr;
            ClearImage(SourceImageScrollBox, SourceImage);
            ClearImage(TargetBkgndScrollBox, TargetImage);
        } else if (node == FLoadingNode) {
            // Its picture is being read aside; the panes wait for it empty. They keep their
            // scrolling size, which a photo after a photo keeps too: scroll bars that came and
            // went would resize the pane and show the picture twice.
            SourceImage->SetPicture({});
            TargetImage->SetPicture({});
        } else {
            std::string fileName;
            try {
                fileName = FLogoTree.GetLogoFileName(node);
                FSourceImage = OpenDocument(fileName);
                TSourceImage *sameFile = previous && previous->FileName == fileName ? previous.get() : nullptr;
                FSourceImage->BuildView(sameFile);
                if (FCurrentLogo->FrameLeft == -1) {
                    InitSelectionFrame(*FCurrentLogo, FSourceImage->Metrics());
                    FLogoTree.Changed();
                }
                // A photo-sized view is shown in place rather than from a copy. DrawView covers the
                // whole picture, so a copy of the right size is drawn over.
                const TViewPicture &view = FSourceImage->View;
                const std::uint64_t viewBytes = (static_cast<std::uint64_t>(view.Width()) * 3 + 3) / 4 * 4;
                if (viewBytes * static_cast<std::uint64_t>(view.Height()) >= kViewShownInPlaceBytes)
                    SourceImage->ShowView(&view);
                else
                    SourceImage->SetPictureSize(FSourceImage->ViewWidth, FSourceImage->ViewHeight);
                PlaceImage(SourceImageScrollBox, SourceImage);
                SourceImage->DrawOnShown([this](auto &canvas) { FSourceImage->DrawView(canvas, 0, 0); });
                SourceImage->Changed();
                // The target still shows what the previous document rendered; a logo of the same
                // inputs keeps it.
                const TBitmap &shown = TargetImage->Picture();
                const bool keepTarget = sameFile && shown.Width() == FCurrentLogo->LogoWidth &&
                                        shown.Height() == FCurrentLogo->LogoHeight &&
                                        FSourceImage->TakeLogoFrom(*sameFile, RenderOptions());
                if (!keepTarget)
                    TargetImage->SetPicture(TBitmap(FCurrentLogo->LogoWidth, FCurrentLogo->LogoHeight));
                PlaceImage(TargetBkgndScrollBox, TargetImage);
                if (!keepTarget)
                    RenderToTarget();
                FFailedNode = nullptr;
            } catch (const std::exception &e) {
                FSourceImage.reset();
                ClearImage(SourceImageScrollBox, SourceImage);
                ClearImage(TargetBkgndScrollBox, TargetImage);
                // Resizing the pane redisplays the same logo over and over; its failure is
                // reported once. The pane's own bitmaps can run out of memory too, which the
                // document's message does not cover.
                if (node != FFailedNode)
                    FPrompts->ShowError(dynamic_cast<const std::bad_alloc *>(&e) ? NoMemoryToShowMessage(fileName)
                                                                                 : std::string(e.what()));
                FFailedNode = node;
            }
        }
    }
    // A pane that shows a view in place never outlives the view: with no document to show, it
    // keeps a copy of what it shows, a photo-sized one. Without the memory for it, the pane is
    // emptied and the user told, as when a picture cannot be shown.
    if (SourceImage->ShowsView() && (!FSourceImage || SourceImage->Canvas().View() != &FSourceImage->View)) {
        try {
            SourceImage->SetPicture(SourceImage->Canvas().Composite());
        } catch (const std::bad_alloc &) {
            ClearImage(SourceImageScrollBox, SourceImage);
            FPrompts->ShowError(NoMemoryToShowMessage(previous ? previous->FileName : std::string()));
        }
    }
    UpdateImageStatusBar();
    // The commands that work on the picture follow whether it could be shown, also when a
    // redisplay of the same logo finds it gone or back.
    if (!previous != !FSourceImage)
        UpdateControls();
}

std::unique_ptr<TSourceImage> TMainAppForm::OpenDocument(const std::string &fileName)
{
    const QSize pane = SourceImageScrollBox->viewport()->size();
    const TPoint paneSize{pane.width(), pane.height()};
    if (FLoadedPicture && FLoadedPicture->FileName == fileName) {
        // Read aside: its failure is raised here as the reader raised it.
        TPictureLoader::TResult loaded = std::move(*FLoadedPicture);
        FLoadedPicture.reset();
        if (loaded.Error)
            std::rethrow_exception(loaded.Error);
        return std::make_unique<TSourceImage>(paneSize, fileName, std::move(loaded.Picture), FCurrentLogo,
                                              Fitimageintopane->isChecked());
    }
    return std::make_unique<TSourceImage>(paneSize, fileName, FCurrentLogo, Fitimageintopane->isChecked());
}

void TMainAppForm::LoadSelectedLogoAside()
{
    // A selection that moves on gives up the picture of the logo it left.
    FPictureLoader->Abandon();
    SetLoadingLogo(nullptr);
    const TLogoNode *node = SelectedNode();
    if (!node || node->Kind() != nkLogo)
        return;
    std::string fileName;
    try {
        fileName = FLogoTree.GetLogoFileName(node);
    } catch (const std::exception &) {
        return; // the display tells
    }
    if (!TPictureLoader::WorthLoadingAside(fileName))
        return;
    FLoadTicket = FPictureLoader->Start(fileName);
    SetLoadingLogo(node);
}

void TMainAppForm::SetLoadingLogo(const TLogoNode *node)
{
    // The busy cursor shows while a picture is read aside; the window answers all the same.
    if (node && !FLoadingNode)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!node && FLoadingNode)
        QApplication::restoreOverrideCursor();
    FLoadingNode = node;
}

void TMainAppForm::LogoPictureLoaded()
{
    // A display under way (one that shows a box runs the event loop) takes it when it has ended:
    // otherwise the picture would wait, under the busy cursor, for the next command.
    if (FLoadingNode && FShowingLogo) {
        QTimer::singleShot(kLoadedRetryMs, this, [this] { LogoPictureLoaded(); });
        return;
    }
    // A result that a newer selection overtook is no longer there to take.
    if (FLoadingNode)
        if (std::optional<TPictureLoader::TResult> result = FPictureLoader->Take(FLoadTicket))
            ShowLoadedLogo(std::move(*result));
}

void TMainAppForm::SettleSelectedLogo()
{
    if (FLoadingNode && !FShowingLogo)
        ShowLoadedLogo(FPictureLoader->Wait(FLoadTicket));
}

void TMainAppForm::ShowLoadedLogo(TPictureLoader::TResult result)
{
    SetLoadingLogo(nullptr);
    FLoadedPicture = std::move(result);
    ShowSelectedLogo();
    FLoadedPicture.reset();
    UpdateControls();
}

void TMainAppForm::LogoTreeViewChange()
{
    TLogoNode *node = TLogoTreeModel::NodeOf(LogoTreeView->currentIndex());
    FLogoTree.Select(node);
    FFailedNode = nullptr; // a new selection reports its own failure
    LoadSelectedLogoAside();
    ShowSelectedLogo();
    {
        TFlagGuard guard(FApplyingSettings);
        LogoToControls();
    }
    UpdateControls();
}

void TMainAppForm::ControlsToLogo()
{
    if (!FCurrentLogo || FFillingControls)
        return;
    TLogoDirObject &logo = *FCurrentLogo;
    logo.PhoneMakeId = PhoneMake->currentIndex();
    logo.PhoneModelId = PhoneModel->currentIndex();
    logo.LogoWidth = LogoWidthUpDown->value();
    logo.LogoHeight = LogoHeightUpDown->value();
    if (const int fit = FitInto->checkedId(); fit >= 0 && fit <= 3)
        logo.FitKind = static_cast<TFitKind>(fit);
    logo.KeepProportions = KeepProportions->isChecked();
    if (logo.Kind == nkLogo)
        CopySettings(logo, *FLogoTemplate);
    FLogoTree.Changed();
}

void TMainAppForm::ShowAddress(QLineEdit *box, const std::string &address)
{
    box->setText(QString::fromStdString(address));
    box->setCursorPosition(0);
}

void TMainAppForm::ShowUploadAddresses(const std::string &uploadURL)
{
    std::string login, password;
    if (FOptionsForm) {
        login = FOptionsForm->Options().login;
        password = FOptionsForm->Options().password;
    }
    const TUploadAddresses addresses = DeriveUploadAddresses(uploadURL, login, password);
    ImageWapURL->setPlainText(QString::fromStdString(addresses.FullURL));
    ShowAddress(ImageWapShortURL, addresses.ShortURL);
    ShowAddress(ImageID, addresses.ImageID);
}

void TMainAppForm::LogoToControls()
{
    ImageWapURL->clear();
    ImageWapShortURL->clear();
    ImageID->clear();
    if (!FCurrentLogo || FFillingControls)
        return;
    TFlagGuard guard(FFillingControls);
    TLogoDirObject &logo = *FCurrentLogo;

    PhoneMake->setCurrentIndex(logo.PhoneMakeId);
    PhoneModel->clear();
    if (logo.PhoneMakeId >= 0 && logo.PhoneMakeId < static_cast<int>(FPhoneMakes.size()))
        for (const TPhoneModel &model : FPhoneMakes[static_cast<std::size_t>(logo.PhoneMakeId)].Models)
            PhoneModel->addItem(QString::fromStdString(model.Name));
    PhoneModel->setCurrentIndex(logo.PhoneModelId);
    LogoWidthUpDown->setValue(logo.LogoWidth);
    LogoHeightUpDown->setValue(logo.LogoHeight);
    if (QAbstractButton *fit = FitInto->button(logo.FitKind))
        fit->setChecked(true);
    KeepProportions->setChecked(logo.KeepProportions);

    ShowUploadAddresses(logo.UploadURL);

    const QString upload = QString::fromStdString(UploadCaption(logo, Uploading()));
    UploadMenuItem->setText(upload);
    UploadToolButton->setToolTip(upload);
    UploadButton->setText(upload);

    if (logo.Kind == nkLogo)
        CopySettings(logo, *FLogoTemplate);
}

void TMainAppForm::ApplyLogoSettings()
{
    if (FApplyingSettings)
        return;
    TFlagGuard guard(FApplyingSettings);
    ControlsToLogo();
    if (FCurrentLogo && (FSourceImage || FLoadingNode)) {
        FCurrentLogo->FrameLeft = FCurrentLogo->FrameTop = -1;
        FCurrentLogo->FrameWidth = FCurrentLogo->FrameHeight = -1;
        ShowSelectedLogo();
    }
}

void TMainAppForm::FitimageintopaneClick()
{
    // Checkable items tick themselves before they report the click; the state kept here
    // decides, and every control that shows it follows.
    FFitToPane = !FFitToPane;
    Fitimageintopane->setChecked(FFitToPane);
    FitToPaneToolButton->setChecked(FFitToPane);
    const TLongWork work(*this);
    ShowSelectedLogo();
}

void TMainAppForm::Options1Click()
{
    if (FOptionsForm && FOptionsForm->exec() == QDialog::Accepted) {
        const TLongWork work(*this);
        ShowSelectedLogo();
    }
}

void TMainAppForm::PhoneMakeChange()
{
    const int make = PhoneMake->currentIndex();
    if (make < 0 || make >= static_cast<int>(FPhoneMakes.size()))
        return;
    PhoneModel->clear();
    for (const TPhoneModel &model : FPhoneMakes[static_cast<std::size_t>(make)].Models)
        PhoneModel->addItem(QString::fromStdString(model.Name));
    PhoneModel->setCurrentIndex(-1);
}

void TMainAppForm::PhoneModelChange()
{
    const int make = PhoneMake->currentIndex();
    const int model = PhoneModel->currentIndex();
    if (make < 0 || model < 0 || make >= static_cast<int>(FPhoneMakes.size()))
        return;
    const auto &models = FPhoneMakes[static_cast<std::size_t>(make)].Models;
    if (model >= static_cast<int>(models.size()))
        return;
    {
        TFlagGuard guard(FApplyingSettings);
        LogoWidthUpDown->setValue(models[static_cast<std::size_t>(model)].Attributes.ScreenWidth);
        LogoHeightUpDown->setValue(models[static_cast<std::size_t>(model)].Attributes.ScreenHeight);
    }
    const TLongWork work(*this); // the list that dropped down goes first
    ApplyLogoSettings();
}

} // namespace vantorel
