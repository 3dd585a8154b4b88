#pragma once
// The bookmark dialog. It lives from start-up to the end of the run and owns
// the bookmark list (oldest first) as the model of its list box; the work of
// its buttons and keys is BookmarkCommand's.

#include <QDialog>

class QListView;
class QPushButton;
class QStringListModel;
class QToolButton;

namespace corvina {

class BookmarkCommand;

class TBookmarkForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 140;

    explicit TBookmarkForm(BookmarkCommand &command, QWidget *parent = nullptr);

    QStringList bookmarks() const;
    void setBookmarks(const QStringList &folders);
    QStringListModel *list() const { return m_list; }
    // Rows selected in the list box, ascending.
    QList<int> selectedRows() const;
    // The focused row; -1 when none.
    int focusedRow() const;

    // The entry chosen by the last run; empty when it was closed without one.
    QString chosen() const { return m_chosen; }
    void clearChoice() { m_chosen.clear(); }
    // Hands an entry back and closes the dialog.
    void choose(const QString &folder);

    void SpeedButton8Click();
    void SpeedButton7Click();
    void Button1Click();
    void BitBtn1Click();
    void BookmarkDblClick();

    QListView *Bookmark;
    QToolButton *SpeedButton8;
    QToolButton *SpeedButton7;
    QPushButton *Button1;
    QPushButton *BitBtn1;

protected:
    // The dialog sees key presses before its controls.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool inList);

    BookmarkCommand &m_command;
    QStringListModel *m_list;
    QString m_chosen;
};

} // namespace corvina
