#pragma once
// The target folder dialog of copy and move (and of anything else that asks
// for a folder): the folder text with its history of typed folders, a folder
// picker, and the bookmarks to pick from. One dialog serves the whole run, so
// its text and history carry over from one use to the next.

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvina {

class TTargetForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 105;
    static constexpr int MaxHistory = 25;

    // Reads the target history from the store.
    explicit TTargetForm(QWidget *parent = nullptr);

    // The program's one dialog: made on first use, owned by `parent` (the
    // main window), so it lives until that closes.
    static TTargetForm *shared(QWidget *parent);
    // Shows the shared dialog with this caption; returns the accepted folder
    // (ending with '/'), or nothing when it was not accepted. A relative
    // text lies in `currentFolder`. A borrower (Run Explorer) may give its
    // own label and starting text: both are put back afterwards, so the
    // next copy or move finds the dialog as it left it.
    static std::optional<QString> chooseFolder(const QString &caption, const QString &currentFolder,
                                               const QStringList &bookmarks, QWidget *parent,
                                               const QString &label = QString(),
                                               const std::optional<QString> &text = std::nullopt);

    // Before each show: relative texts are taken in this folder, and the
    // bookmark list (first to last) refills the pick list unless empty.
    void prepare(const QString &currentFolder, const QStringList &bookmarks);
    // The folder the text names, absolute and ending with '/'; empty when
    // the text is blank.
    QString targetFolder() const;

    QLabel *Label1;
    QComboBox *TargetDir;
    QToolButton *Button3;
    QLabel *Label2;
    QComboBox *DirCombo;
    QPushButton *Button1;
    QPushButton *Button2;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Button1Click();
    void Button3Click();
    void DirComboChange(int index);
    void storeHistory();

    QString m_base;
};

// The history of typed target folders, newest first.
QStringList loadTargetHistory();
// Replaces the stored history with the first 25 entries, in one write.
void saveTargetHistory(const QStringList &history);

} // namespace corvina
