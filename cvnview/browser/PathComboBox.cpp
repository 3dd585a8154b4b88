#include "cvnview/browser/PathComboBox.h"

#include "common/Dialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace corvina {

TPathComboBox::TPathComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_volumes(&TPathComboBox::mountedVolumes)
{
    setObjectName(QStringLiteral("PathComboBox1"));
    // Editable so a folder can be typed; the list is the folder chain, so
    // nothing typed is added to it, and no completion from the list (it
    // would match without regard to case, and paths are case-sensitive).
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    connect(this, &QComboBox::activated, this, &TPathComboBox::onActivated);
}

void TPathComboBox::setVolumeSource(std::function<QStringList()> source)
{
    m_volumes = source ? std::move(source) : std::function<QStringList()>(&TPathComboBox::mountedVolumes);
    rebuildItems();
}

QStringList TPathComboBox::mountedVolumes()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // The kernel's own trees are no place to browse to.
        if (root.startsWith(u"/proc") || root.startsWith(u"/sys") || root.startsWith(u"/dev")
            || root.startsWith(u"/run") || root.startsWith(u"/snap/"))
            continue;
        roots.append(normalized(root));
    }
    return roots;
}

QString TPathComboBox::normalized(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString p = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

void TPathComboBox::setPath(const QString &path)
{
    const QString p = normalized(path);
    if (p.isEmpty() || p == m_path)
        return;
    m_path = p;
    rebuildItems();
    emit pathChanged(m_path);
}

void TPathComboBox::rebuildItems()
{
    const QSignalBlocker blocker(this);
    clear();
    QStringList chain;
    chain.append(QStringLiteral("/"));
    if (!m_path.isEmpty() && m_path != u"/") {
        qsizetype from = 1;
        for (;;) {
            const qsizetype slash = m_path.indexOf(u'/', from);
            if (slash < 0)
                break;
            chain.append(m_path.left(slash + 1));
            from = slash + 1;
        }
    }
    QStringList others;
    for (const QString &v : m_volumes()) {
        if (!chain.contains(v) && !others.contains(v))
            others.append(v);
    }
    others.sort();

    QFileIconProvider icons;
    const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
    const QIcon driveIcon = icons.icon(QFileIconProvider::Drive);
    // The chain stays contiguous so that each folder's parent is the item
    // right above it ("up one level" relies on that).
    for (const QString &c : chain)
        addItem(c == u"/" ? driveIcon : folderIcon, c);
    for (const QString &v : others)
        addItem(driveIcon, v);
    setCurrentIndex(m_path.isEmpty() ? -1 : int(chain.size()) - 1);
}

QString TPathComboBox::parentItemPath() const
{
    const int i = currentIndex();
    if (i <= 0 || m_path == u"/")
        return QString();
    return itemText(i - 1);
}

bool TPathComboBox::upOneLevel()
{
    const QString parent = parentItemPath();
    if (parent.isEmpty())
        return false;
    setPath(parent);
    return true;
}

bool TPathComboBox::browseForFolder(QWidget *parent)
{
    const QString start = !m_path.isEmpty() && QDir(m_path).exists() ? m_path : QString();
    const QString chosen = Dialogs::folder(tr("Select directory"), start, parent);
    if (chosen.isEmpty())
        return false;
    setPath(chosen);
    return true;
}

bool TPathComboBox::openTypedPath(const QString &text)
{
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return false;
    if (typed == u"~" || typed.startsWith(u"~/"))
        typed = QDir::homePath() + typed.mid(1);
    const QString target = normalized(typed);
    const QFileInfo info(QDir::cleanPath(target)); // a trailing '/' hides a file
    if (!info.exists()) {
        Dialogs::error(tr("The folder %1 does not exist.").arg(target), this);
        return false;
    }
    if (!info.isDir()) {
        Dialogs::error(tr("%1 is not a folder.").arg(QDir::cleanPath(target)), this);
        return false;
    }
    setPath(target);
    // The same folder typed again: show it as the path box writes it.
    setEditText(m_path);
    return true;
}

void TPathComboBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEditable() && !view()->isVisible()) {
            openTypedPath(currentText());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (isEditable() && currentText() != m_path) {
            setEditText(m_path);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QComboBox::keyPressEvent(event);
}

void TPathComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // A half-typed folder that was never opened does not stay as if it
    // were the current one.
    if (isEditable() && !view()->isVisible() && currentText() != m_path && !m_path.isEmpty())
        setEditText(m_path);
}

void TPathComboBox::onActivated(int index)
{
    if (index >= 0)
        setPath(itemText(index));
}

} // namespace corvina
