/*
 * Implements the reset and the signalling setters of the shared state object. Each setter stores a
 * new value and emits its change signal only when the value differs, so setting the same value
 * again sends nothing.
 */
#include "common/AppState.h"

namespace corvina {

AppState::AppState(QObject *parent)
    : QObject(parent)
{
}

void AppState::reset()
{
    // Fields that have a change signal are reset through their setters, so observers hear only
    // about fields that were not already at their start values. The other fields are assigned
    // directly and send no signal.
    m_operationSource = OperationSource::FileListSelection;
    setListBoxTotalSize(0);
    setCurrentKind(FileKind::Other);
    setDisplayedKind(FileKind::NothingShown);
    setCurrentFile(QString());
    setSpecialView(SpecialView::None);
    m_lastSelectMask = QStringLiteral("*.*");
    setPlayerInUse(false);
    m_playerPlaying = false;
    m_dragFromListBox = false;
    m_deleteInProgress = false;
}

void AppState::setCurrentFile(const QString &path)
{
    if (path == m_currentFile)
        return;
    m_currentFile = path;
    emit currentFileChanged(path);
}

void AppState::setCurrentKind(FileKind kind)
{
    if (kind == m_currentKind)
        return;
    m_currentKind = kind;
    emit currentKindChanged(kind);
}

void AppState::setDisplayedKind(FileKind kind)
{
    if (kind == m_displayedKind)
        return;
    m_displayedKind = kind;
    emit displayedKindChanged(kind);
}

void AppState::setSpecialView(SpecialView view)
{
    if (view == m_specialView)
        return;
    m_specialView = view;
    emit specialViewChanged(view);
}

void AppState::setListBoxTotalSize(qint64 size)
{
    if (size == m_listBoxTotalSize)
        return;
    m_listBoxTotalSize = size;
    emit listBoxTotalSizeChanged(size);
}

void AppState::setPlayerInUse(bool on)
{
    if (on == m_playerInUse)
        return;
    m_playerInUse = on;
    emit playerInUseChanged(on);
}

} // namespace corvina
