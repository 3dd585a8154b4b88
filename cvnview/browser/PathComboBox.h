#pragma once
// The current folder's combo box: '/', the mounted volumes, and the current
// folder with its ancestors, each parent just above its child. Setting the
// path is the one way the current folder changes. A folder may also be
// typed into it: Enter opens it, Escape puts the current path back.

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace corvina {

class TPathComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPathComboBox(QWidget *parent = nullptr);

    // Always ends with '/'; empty before the first setPath.
    QString path() const { return m_path; }
    // A relative path is taken from the working folder; "." and ".." are
    // resolved; a '/' is appended. A path that differs (exactly) from the
    // current one emits pathChanged before this returns. The path is kept
    // even when the folder cannot be read.
    void setPath(const QString &path);
    // The item just above the current one, i.e. its parent; empty at '/'.
    QString parentItemPath() const;
    // Sets the parent as the path; nothing at '/'. Returns whether it did.
    bool upOneLevel();
    // "Change directory": the folder picker, starting at the current folder
    // when it exists; an accepted folder becomes the path. Returns whether
    // one was accepted.
    bool browseForFolder(QWidget *parent = nullptr);
    // The typed text as a folder: an existing folder becomes the path
    // (a leading "~" is the home folder); anything else gets an error box
    // and the text stays for mending. Returns whether the path was set.
    bool openTypedPath(const QString &text);

    // Mount points listed besides the current folder's chain; tests and
    // machines with unusual mounts may replace the lookup.
    void setVolumeSource(std::function<QStringList()> source);
    static QStringList mountedVolumes();
    static QString normalized(const QString &path);

signals:
    void pathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildItems();
    void onActivated(int index);

    QString m_path;
    std::function<QStringList()> m_volumes;
};

} // namespace corvina
