/*
 * Builds the common login dialog that concrete login forms derive from. It holds two labelled line
 * edits in a grid, the second masked, above OK and Cancel. Object names and texts come from a
 * TCredentialNames table, read as Latin-1. MaskPassword is shared with other dialogs' password
 * fields.
 */
#include "CredentialForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogFrame.h"
#include "DialogPlacement.h"

namespace vantorel {

void MaskPassword(QLineEdit &edit)
{
    edit.setEchoMode(QLineEdit::Password);
    // The style sheet sets the mask character itself, so the mask does not change with the active
    // style.
    edit.setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

TCredentialForm::TCredentialForm(const TCredentialNames &names, QWidget *parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(names.formName));
    setWindowTitle(QString::fromLatin1(names.caption));

    FName = new QLineEdit(this);
    FName->setObjectName(QString::fromLatin1(names.nameField));
    FSecret = new QLineEdit(this);
    FSecret->setObjectName(QString::fromLatin1(names.secretField));
    MaskPassword(*FSecret);

    auto *nameLabel = new QLabel(QString::fromLatin1(names.nameLabel), this);
    // Each label is tied to its field, so the label's mnemonic, when its text has one, moves focus
    // to the field.
    nameLabel->setBuddy(FName);
    auto *secretLabel = new QLabel(QString::fromLatin1(names.secretLabel), this);
    secretLabel->setBuddy(FSecret);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(FName, 0, 1);
    fields->addWidget(secretLabel, 1, 0);
    fields->addWidget(FSecret, 1, 1);
    // Keeps the fields at least 180 pixels wide; the fixed-size layout would otherwise give them
    // only their size hint.
    fields->setColumnMinimumWidth(1, 180);

    // Stored, unlike the field grid, so a derived dialog can reach the row after construction.
    FButtonRow = new QHBoxLayout;
    FButtonRow->addStretch();
    FButtonRow->addWidget(OKButton);
    FButtonRow->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(FButtonRow);
    // A fixed dialog: the layout's size is the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitCaption(*this);
}

void TCredentialForm::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on the window that owns the dialog.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace vantorel
