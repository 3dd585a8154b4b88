/*
 * Gives the command objects a narrow view of TMainForm. Each member either reads the window's file
 * list, list box model, options form or AppState, or forwards a request to one of the window's
 * public methods. Files are addressed by row index into TFileList and handed out as ListedFile
 * values. Most members are one-line forwards; pruneMissingFiles and openablePath carry the file's
 * own logic.
 */
#include "cvnview/shell/MainFormHost.h"

#include "common/AppState.h"
#include "common/NativePath.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/FittedLabels.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QLabel>
#include <QStatusBar>

#include <sys/stat.h>

namespace corvina {

namespace {

// Folders get size 0. nativePath stays empty unless the list's raw bytes differ from
// QFile::encodeName of the decoded path, so it is filled only for names that did not decode
// cleanly.
ListedFile listed(const TFileList &list, int row)
{
    const bool folder = list.isDir(row);
    ListedFile file{list.path(row), folder ? 0 : list.size(row), folder, {}};
    const QByteArray native = list.nativePath(row);
    if (native != QFile::encodeName(file.path))
        file.nativePath = native;
    return file;
}

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool existsOnDisk(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

AppState &MainFormHost::appState()
{
    return m_main->state();
}

QString MainFormHost::currentFolder() const
{
    return m_main->fileList()->directory();
}

// Returns rows in list order, either all of them or only the selected ones.
QList<ListedFile> MainFormHost::listedFiles(bool selectedOnly) const
{
    const TFileList &list = *m_main->fileList();
    QList<ListedFile> files;
    for (int row = 0; row < list.count(); ++row) {
        if (selectedOnly && !list.isSelected(row))
            continue;
        files.append(listed(list, row));
    }
    return files;
}

// Returns no value when nothing is focused or the focus index lies outside the list.
std::optional<ListedFile> MainFormHost::focusedFile() const
{
    const TFileList &list = *m_main->fileList();
    const int row = list.focusedIndex();
    if (row < 0 || row >= list.count())
        return std::nullopt;
    return listed(list, row);
}

QStringList MainFormHost::bookmarks() const
{
    return m_main->bookmarkCommand().bookmarks();
}

// AppState's operationSource picks the source. ListBoxEntries yields the list box paths; otherwise
// the selected files of the file list are used, with folders skipped and exactPath taken.
QStringList MainFormHost::operationFiles() const
{
    if (m_main->state().operationSource() == OperationSource::ListBoxEntries)
        return m_main->listBoxModel()->paths();
    QStringList files;
    for (const ListedFile &file : listedFiles(true))
        if (!file.folder)
            files << file.exactPath();
    return files;
}

void MainFormHost::refreshFileList()
{
    m_main->RefreshDirectory1Click();
}
// Builds one removal mask over the rows in two passes and removes all marked rows in a single
// removeRows call, so row indices stay valid while marking.
void MainFormHost::pruneMissingFiles()
{
    TFileList &list = *m_main->fileList();
    std::vector<char> remove(size_t(list.count()), 0);
    bool any = false;
    // First pass: selected rows whose native path no longer exists on disk.
    for (int row = list.count() - 1; row >= 0; --row) {
        if (!list.isSelected(row) || existsOnDisk(list.nativePath(row)))
            continue;
        // If the vanished file is the one being previewed, its preview is closed before its row
        // goes.
        if (row == list.focusedIndex())
            m_main->ClosePreview();
        remove[size_t(row)] = 1;
        any = true;
    }
    // List box entries that vanished also leave the file list when they lay
    // in its folder.
    const QString folder = list.directory();
    // The model drops its own missing entries and returns their paths. Only paths lying directly
    // in the shown folder are matched: with folder "/pics/", "/pics/a.jpg" gives left(6) "/pics/"
    // and matches, while "/pics/sub/b.jpg" gives "/pics/sub/" and is skipped.
    for (const QString &path : m_main->listBoxModel()->pruneMissingFiles()) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        if (folder.isEmpty() || path.left(slash + 1) != folder)
            continue;
        const QByteArray native = nativeFromPath(path);
        // Matches by native bytes, skips rows already marked, and stops at the first hit.
        for (int row = 0; row < list.count(); ++row)
            if (!remove[size_t(row)] && list.nativePath(row) == native) {
                if (row == list.focusedIndex())
                    m_main->ClosePreview();
                remove[size_t(row)] = 1;
                any = true;
                break;
            }
    }
    if (any)
        list.removeRows(remove);
    // Keeps the remaining focused row in view and brings the status panes up to date after the
    // removal.
    if (list.focusedIndex() >= 0)
        list.scrollToFocused();
    m_main->UpdateStatusBar();
}

void MainFormHost::closeSpecialView()
{
    m_main->CloseSpecialView();
}

void MainFormHost::updateStatus()
{
    m_main->UpdateStatusBar();
}
void MainFormHost::closePreview()
{
    m_main->ClosePreview();
}
QWidget *MainFormHost::previewArea()
{
    return m_main->imageView()->parentWidget();
}
void MainFormHost::focusFileList()
{
    m_main->fileList()->setFocus();
}

void MainFormHost::removeSelectedListBoxEntries()
{
    m_main->SpeedButton8Click();
    m_main->UpdateStatusBar();
}

// Shows a three-second status message and also emits commandUnavailable with the handler's name.
void MainFormHost::reportUnavailable(const QString &handler)
{
    m_main->statusBarWidget()->showMessage(TMainForm::tr("This command is not available in this version."), 3000);
    emit m_main->commandUnavailable(handler);
}

bool MainFormHost::option(const char *name) const
{
    return m_main->option(name);
}
QWidget *MainFormHost::dialogParent()
{
    return m_main;
}

void MainFormHost::playerNotOnTop()
{
    if (m_main->player())
        m_main->player()->PlayerNotOnTop();
}

void MainFormHost::playerOnTop()
{
    if (m_main->player())
        m_main->player()->PlayerOnTop();
}

// Indexes items by the DisplayMode value, so this array's order must follow the enum's order. A
// missing action counts as unchecked.
bool MainFormHost::displayMode(DisplayMode mode) const
{
    static const char *const items[] = {"StretchImage1", "TileImage1", "CenterImage1", "AnimatedGIF1",
                                        "ShowImageToolbar"};
    const QAction *item = m_main->action(QLatin1String(items[static_cast<int>(mode)]));
    return item && item->isChecked();
}

void MainFormHost::updateFileLabels()
{
    m_main->UpdateFileLabels();
}

void MainFormHost::setFileLabels(const QString &name, const QString &type)
{
    if (auto *label = qobject_cast<ElidedLabel *>(m_main->component(QStringLiteral("LabelFilename"))))
        label->setFullText(name);
    if (auto *label = qobject_cast<ElidedLabel *>(m_main->component(QStringLiteral("LabelFileType"))))
        label->setFullText(type);
}

int MainFormHost::listCount() const
{
    return m_main->fileList()->count();
}
int MainFormHost::focusedRow() const
{
    return m_main->fileList()->focusedIndex();
}
QString MainFormHost::listPath(int row) const
{
    return m_main->fileList()->path(row);
}
// A path without replacement marks is returned as is. Otherwise the matching row is sought,
// focused row first and then by linear search, and its native bytes are turned into an openable
// path. The original path comes back when no row matches or the conversion yields an empty string.
QString MainFormHost::openablePath(const QString &path) const
{
    // Only a name decoded with replacement marks can stand for other bytes.
    if (!path.contains(QChar::ReplacementCharacter))
        return path;
    const TFileList &list = *m_main->fileList();
    int row = list.focusedIndex();
    if (list.path(row) != path) {
        row = -1;
        for (int i = 0; i < list.count() && row < 0; ++i)
            if (list.path(i) == path)
                row = i;
    }
    if (row < 0)
        return path;
    const QString openable = corvina::openablePath(list.nativePath(row));
    return openable.isEmpty() ? path : openable;
}

bool MainFormHost::listIsFolder(int row) const
{
    return m_main->fileList()->isDir(row);
}
int MainFormHost::selectedCount() const
{
    return m_main->fileList()->selectedCount();
}

// Clears every selection, selects and focuses only the given row, and scrolls to it only on
// request.
void MainFormHost::selectOnly(int row, bool scroll)
{
    TFileList &list = *m_main->fileList();
    for (int i = 0; i < list.count(); ++i)
        list.setSelected(i, false);
    list.setSelected(row, true);
    list.setFocusedIndex(row);
    if (scroll)
        list.scrollToFocused();
}

void MainFormHost::enterFolder(const QString &path)
{
    m_main->fileList()->enterFolder(path);
}

TPMultiImage &MainFormHost::imageView()
{
    return *m_main->imageView();
}
TGIFImage &MainFormHost::gifView()
{
    return *m_main->gifView();
}
QAction *MainFormHost::imageMenuItem(const char *name)
{
    return m_main->action(QLatin1String(name));
}
void MainFormHost::applyDisplayOptions()
{
    m_main->ApplyDisplayOptions();
}
bool MainFormHost::stepToFile(int direction, const QList<FileKind> &kinds)
{
    return m_main->StepToFile(direction, kinds);
}
void MainFormHost::popupImageMenu(QPoint globalPos)
{
    m_main->popup(QStringLiteral("ImagePopup"))->popup(globalPos);
}

// Falls back to 5 when no options form has been set.
int MainFormHost::delayTime() const
{
    return m_main->optForm() ? m_main->optForm()->delayTime() : 5;
}

void MainFormHost::setOptionBox(const char *name, bool on)
{
    if (m_main->optForm())
        m_main->optForm()->setChecked(name, on);
}

QStringList MainFormHost::listBoxEntries() const
{
    return m_main->listBoxModel()->paths();
}

bool MainFormHost::listBoxContains(const QString &path) const
{
    return m_main->listBoxModel()->contains(path);
}

void MainFormHost::addListBoxEntry(const QString &path, qint64 size)
{
    m_main->listBoxModel()->AddListBoxEntry(path, size);
}

void MainFormHost::openFile(const QString &path)
{
    m_main->OpenFile(path);
}

void MainFormHost::fileListClick()
{
    m_main->FileList1Click();
}

void MainFormHost::editImage()
{
    m_main->MoreEffects1Click();
}

void MainFormHost::printImage()
{
    m_main->PrintImage1Click();
}

// Restores the window from minimized before raising and activating it, so it comes to the front.
void MainFormHost::bringToFront()
{
    if (m_main->isMinimized())
        m_main->showNormal();
    m_main->raise();
    m_main->activateWindow();
}

} // namespace corvina
