/*
 * The bookmark dialog: a list view over a string model, two glyph tool buttons, a clear button and
 * a close button, laid out at a fixed size. Close only rejects; the other buttons, a double click
 * and the keys Insert, Delete and Enter pass to BookmarkCommand, which reads the dialog back
 * through bookmarks(), selectedRows() and focusedRow(). Key presses reach the dialog's event
 * filter before the focused control, so one key table serves every control. choose() stores the
 * picked folder before accepting, so it can still be read once the dialog has closed.
 */
#include "cvnview/browser/BookmarkForm.h"

#include "common/Application.h"
#include "cvnview/browser/BookmarkCommand.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

// The only decorations asked for are a title and a close button; the fixed-size hint matches the
// setFixedSize call at the end.
TBookmarkForm::TBookmarkForm(BookmarkCommand &command, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_command(command)
    , m_list(new QStringListModel(this))
{
    setObjectName(QStringLiteral("BookmarkForm"));
    setWindowTitle(tr("Bookmarks"));
    setAccessibleName(tr("Bookmarks"));
    setProperty("helpContext", HelpContext);

    Bookmark = new QListView(this);
    Bookmark->setObjectName(QStringLiteral("Bookmark"));
    Bookmark->setAccessibleName(tr("Bookmarks"));
    Bookmark->setModel(m_list);
    // Extended selection lets Delete remove several rows at once; selectedRows() gives them in
    // ascending order.
    Bookmark->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries are folder paths that change only through the buttons, never by editing in place.
    Bookmark->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Bookmark->setMinimumSize(240, 120);

    // Builds an icon-only 25×25 button; without the accessible name it would have no name, because
    // it has no text.
    auto glyphButton = [this](const char *name, const QString &tip, const QString &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip); // glyph only: the tooltip names it
        b->setAutoRaise(true);
        b->setFixedSize(25, 25);
        return b;
    };
    SpeedButton8 = glyphButton("SpeedButton8", tr("Add bookmark"), QStringLiteral("list-add"));
    SpeedButton7 = glyphButton("SpeedButton7", tr("Delete bookmark"), QStringLiteral("list-remove"));

    Button1 = new QPushButton(tr("C&lear All Bookmarks"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(tr("Clear all bookmarks"));
    Button1->setAccessibleName(tr("Clear All Bookmarks"));
    Button1->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    // No button becomes the default, so Enter never presses one; FormKeyDown gives Enter its
    // meaning.
    Button1->setAutoDefault(false);
    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), tr("&Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAccessibleName(tr("Close"));
    BitBtn1->setAutoDefault(false);

    auto *tools = new QHBoxLayout;
    tools->addWidget(SpeedButton8);
    tools->addWidget(SpeedButton7);
    tools->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    // The list takes what the buttons leave, so nothing overlaps at the
    // designed size; a larger font grows the dialog instead.
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(tools);
    layout->addWidget(Bookmark, 1);
    layout->addLayout(buttons);
    // Takes 386×278 unless the layout needs more: a layout minimum of 300×320 gives 386×320.
    setFixedSize(QSize(386, 278).expandedTo(layout->minimumSize()));

    connectGuarded(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connectGuarded(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(Bookmark, &QListView::doubleClicked, this, [this] { BookmarkDblClick(); });
    // The filter is installed on each control, because key presses go to the focused child and
    // would otherwise never reach the dialog.
    for (QWidget *w :
         {static_cast<QWidget *>(Bookmark), static_cast<QWidget *>(SpeedButton8), static_cast<QWidget *>(SpeedButton7),
          static_cast<QWidget *>(Button1), static_cast<QWidget *>(BitBtn1)})
        w->installEventFilter(this);
    // Starts in the list, so Enter and Delete act on its entries straight away.
    Bookmark->setFocus();
}

QStringList TBookmarkForm::bookmarks() const
{
    return m_list->stringList();
}

void TBookmarkForm::setBookmarks(const QStringList &folders)
{
    m_list->setStringList(folders);
}

QList<int> TBookmarkForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : Bookmark->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model lists rows in the order of its selection ranges, not by row number.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TBookmarkForm::focusedRow() const
{
    const QModelIndex index = Bookmark->currentIndex();
    // No current index, for example in an empty list, gives -1.
    return index.isValid() ? index.row() : -1;
}

void TBookmarkForm::choose(const QString &folder)
{
    m_chosen = folder;
    accept();
}

void TBookmarkForm::SpeedButton8Click()
{
    m_command.SpeedButton8Click();
}

void TBookmarkForm::SpeedButton7Click()
{
    m_command.SpeedButton7Click();
}

void TBookmarkForm::Button1Click()
{
    m_command.Button1Click();
}

void TBookmarkForm::BitBtn1Click()
{
    reject();
}

void TBookmarkForm::BookmarkDblClick()
{
    m_command.BookmarkDblClick();
}

bool TBookmarkForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool inList)
{
    // Ctrl, Alt or Shift leave the key to the control. The keypad modifier is not in the mask, so
    // the keypad Enter still counts.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (key) {
    case Qt::Key_Escape: BitBtn1Click(); return true;
    case Qt::Key_Insert: SpeedButton8Click(); return true;
    case Qt::Key_Delete: SpeedButton7Click(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter chooses only in the list, and never reaches a button there.
        if (!inList)
            return false;
        BookmarkDblClick();
        return true;
    default: return false;
    }
}

void TBookmarkForm::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on the main window.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

bool TBookmarkForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        bool handled = false;
        // handled starts false, so only keys that FormKeyDown accepts are consumed; watched ==
        // Bookmark tells it whether the list had focus.
        runGuarded([&] { handled = FormKeyDown(key->key(), key->modifiers(), watched == Bookmark); });
        if (handled)
            return true;
    }
    // Other events and unhandled keys go on to the normal handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace corvina
