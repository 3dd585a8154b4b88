/*
 * Builds the three dialogs of the launch commands in code: an open-with chooser, a
 * network-location connect form and a disconnect list. Each lays out its fields on the left and a
 * column of OK and Cancel buttons on the right. OK is enabled only while the input is enough to
 * act on. The commands read the choice afterwards through programIndex, commandLine, request and
 * chosenIndex, and the dialogs start nothing themselves.
 */
#include "cvnview/browser/LaunchForms.h"

#include "cvnview/browser/DesktopEntries.h"
#include "cvnview/browser/NetworkDrives.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Title bar and close button only, with no help or size buttons.
constexpr Qt::WindowFlags dialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QPushButton *button(QDialog *dialog, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, dialog);
    b->setObjectName(name);
    // The accessible name drops the '&' mnemonic markers, so '&Connect' is read as 'Connect'.
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return b;
}

QVBoxLayout *buttonColumn(QPushButton *ok, QPushButton *cancel)
{
    auto *column = new QVBoxLayout;
    column->addWidget(ok);
    column->addWidget(cancel);
    // The stretch keeps both buttons at the top of the column.
    column->addStretch();
    return column;
}

QIcon programIcon(const QString &icon)
{
    // An icon given as an absolute path is loaded from that file; any other value is looked up in
    // the icon theme.
    return icon.startsWith(QLatin1Char('/')) ? QIcon(icon) : QIcon::fromTheme(icon);
}

} // namespace

TOpenWithForm::TOpenWithForm(const QString &fileName, const QString &typeName, const QList<DesktopEntry> &programs,
                             QWidget *parent)
    : QDialog(parent, dialogFlags)
{
    setObjectName(QStringLiteral("OpenWithForm"));
    setWindowTitle(tr("Open With"));

    // With no programs the label says so, and only the command line is left to use.
    Label1 = new QLabel(programs.isEmpty() ? tr("No program is registered for \"%1\" (%2).").arg(fileName, typeName)
                                           : tr("Choose the &program to open \"%1\" (%2):").arg(fileName, typeName),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Programs = new QListWidget(this);
    Programs->setObjectName(QStringLiteral("Programs"));
    Programs->setAccessibleName(tr("Programs"));
    Programs->setMinimumSize(320, 180);
    // The buddy lets the label's '&p' shortcut move focus to the list.
    Label1->setBuddy(Programs);
    // Rows follow the order of programs, so a row number indexes the same list the command holds.
    // Only row 0 is marked as the default.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const DesktopEntry &entry = programs.at(i);
        auto *item = new QListWidgetItem(programIcon(entry.icon),
                                         i == 0 ? tr("%1 (default)").arg(entry.name) : entry.name, Programs);
        // The tooltip shows the entry's exec line, the command it would run.
        item->setToolTip(entry.exec);
    }
    Label2 = new QLabel(tr("Or type a &command; the file is added at its end:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    CommandLine = new QLineEdit(this);
    CommandLine->setObjectName(QStringLiteral("CommandLine"));
    CommandLine->setAccessibleName(tr("Command"));
    Label2->setBuddy(CommandLine);

    BitBtn1 = button(this, QStringLiteral("BitBtn1"), tr("OK"));
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), tr("Cancel"));

    auto *left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(Programs);
    left->addWidget(Label2);
    left->addWidget(CommandLine);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttonColumn(BitBtn1, BitBtn2));

    // One choice at a time: a typed command wins over the list and back.
    connect(Programs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            CommandLine->clear();
        updateOk();
    });
    // textEdited fires only when the user types, so the list handler's clear() does not in turn
    // drop the list selection. textChanged also catches that clear, so updateOk stays right.
    connect(CommandLine, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            Programs->setCurrentRow(-1);
    });
    connect(CommandLine, &QLineEdit::textChanged, this, &TOpenWithForm::updateOk);
    // Double-clicking a program or pressing Enter on it accepts at once.
    connect(Programs, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // With no programs the command line is the only choice, so it takes focus; otherwise the
    // default program is preselected.
    if (programs.isEmpty()) {
        CommandLine->setFocus();
    } else {
        Programs->setCurrentRow(0);
        Programs->setFocus();
    }
    // Needed when the list is empty, because then no row change fires to set the state of OK.
    updateOk();
}

int TOpenWithForm::programIndex() const
{
    // A non-blank command line wins over any selected row. Whitespace alone counts as no command.
    return CommandLine->text().trimmed().isEmpty() ? Programs->currentRow() : -1;
}

QString TOpenWithForm::commandLine() const
{
    return CommandLine->text().trimmed();
}

void TOpenWithForm::updateOk()
{
    // OK is enabled while there is a program row or a non-blank command.
    BitBtn1->setEnabled(Programs->currentRow() >= 0 || !CommandLine->text().trimmed().isEmpty());
}

TMapDriveForm::TMapDriveForm(QWidget *parent)
    : QDialog(parent, dialogFlags)
{
    setObjectName(QStringLiteral("MapDriveForm"));
    setWindowTitle(tr("Map Network Drive"));
    // Each edit gets an object name, an accessible name and a minimum width.
    auto field = [this](const QString &name, const QString &accessible) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        edit->setMinimumWidth(260);
        return edit;
    };
    Location = field(QStringLiteral("Location"), tr("Location"));
    // The placeholder is only a hint; an empty field still reads as an empty location.
    Location->setPlaceholderText(QStringLiteral("smb://server/share"));
    UserName = field(QStringLiteral("UserName"), tr("User name"));
    Domain = field(QStringLiteral("Domain"), tr("Domain"));
    Password = field(QStringLiteral("Password"), tr("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Anonymous = new QCheckBox(tr("Connect &anonymously"), this);
    Anonymous->setObjectName(QStringLiteral("Anonymous"));
    Anonymous->setAccessibleName(tr("Connect anonymously"));
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), tr("&Connect"));
    BitBtn1->setDefault(true);
    // Off at start because Location is empty; its textChanged handler enables Connect once it
    // holds more than spaces.
    BitBtn1->setEnabled(false);
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), tr("Cancel"));

    auto *form = new QFormLayout;
    form->addRow(tr("&Location:"), Location);
    form->addRow(tr("&User name:"), UserName);
    form->addRow(tr("&Domain:"), Domain);
    form->addRow(tr("&Password:"), Password);
    form->addRow(QString(), Anonymous);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonColumn(BitBtn1, BitBtn2));

    connect(Location, &QLineEdit::textChanged, this,
            [this](const QString &text) { BitBtn1->setEnabled(!text.trimmed().isEmpty()); });
    // Anonymous login needs no credentials, so those fields are disabled, but their text still
    // goes into request().
    connect(Anonymous, &QCheckBox::toggled, this, [this](bool on) {
        UserName->setEnabled(!on);
        Domain->setEnabled(!on);
        Password->setEnabled(!on);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Location->setFocus();
}

MountRequest TMapDriveForm::request() const
{
    // Only the location is trimmed; user name, domain and password keep any spaces as typed.
    return {Location->text().trimmed(), UserName->text(), Domain->text(), Password->text(), Anonymous->isChecked()};
}

TDisconnectDriveForm::TDisconnectDriveForm(const QList<NetworkMount> &mounts, QWidget *parent)
    : QDialog(parent, dialogFlags)
{
    setObjectName(QStringLiteral("DisconnectDriveForm"));
    setWindowTitle(tr("Disconnect Network Drive"));
    auto *label = new QLabel(tr("&Network locations:"), this);
    Drives = new QListWidget(this);
    Drives->setObjectName(QStringLiteral("Drives"));
    Drives->setAccessibleName(tr("Network locations"));
    Drives->setMinimumSize(320, 140);
    label->setBuddy(Drives);
    // Rows are created in the order of mounts, so chosenIndex indexes the same list.
    for (const NetworkMount &mount : mounts)
        new QListWidgetItem(tr("%1 (%2)").arg(mount.name, mount.uri), Drives);
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), tr("&Disconnect"));
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), tr("Cancel"));

    auto *left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(Drives);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttonColumn(BitBtn1, BitBtn2));

    connect(Drives, &QListWidget::currentRowChanged, this, [this](int row) { BitBtn1->setEnabled(row >= 0); });
    connect(Drives, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The first mount is preselected; with none, Disconnect stays off.
    Drives->setCurrentRow(mounts.isEmpty() ? -1 : 0);
    BitBtn1->setEnabled(!mounts.isEmpty());
    Drives->setFocus();
}

int TDisconnectDriveForm::chosenIndex() const
{
    // -1 when no row is selected.
    return Drives->currentRow();
}

} // namespace corvina
