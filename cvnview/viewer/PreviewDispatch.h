#pragma once
// The preview of the current file: the file list's reactions, OpenFile,
// ShowImage and ClosePreview, the display options of the two image views,
// the cursor preview, the player hand-over and stepping through files of
// given kinds. It owns what the preview area shows and reaches the window
// only through PreviewHost.

#include "common/AppState.h"

#include <QList>
#include <QString>

#include <functional>

class QProgressBar;
class QWidget;

namespace corvina {

class CursorPreview;
class TextViewCommand;
class TGIFImage;
class TPlayer;
class TPMultiImage;
struct LoadResult;

// The image menu's check marks, which are the current display state.
enum class DisplayMode { Stretch, Tile, Center, AnimatedGif, ImageToolbar };

class PreviewHost {
public:
    virtual ~PreviewHost() = default;

    virtual AppState &appState() = 0;
    virtual bool option(const char *name) const = 0;
    virtual bool displayMode(DisplayMode mode) const = 0;
    // The status bar with the header labels, or the labels alone.
    virtual void updateStatus() = 0;
    virtual void updateFileLabels() = 0;
    virtual void setFileLabels(const QString &name, const QString &type) = 0;
    virtual void focusFileList() = 0;
    virtual QWidget *dialogParent() = 0;

    // The file list as the preview walks it.
    virtual int listCount() const = 0;
    virtual int focusedRow() const = 0;
    virtual QString listPath(int row) const = 0;
    virtual bool listIsFolder(int row) const = 0;
    virtual int selectedCount() const = 0;
    // Clears the selection, selects and focuses the row, and scrolls to it
    // when asked.
    virtual void selectOnly(int row, bool scroll) = 0;
    virtual void enterFolder(const QString &path) = 0;
    // A name readers can open for a listed path whose own bytes are not
    // UTF-8 (the shown path would reach another file, or none).
    virtual QString openablePath(const QString &path) const { return path; }
};

// The widgets of the preview area; the window builds them.
struct PreviewWidgets {
    QWidget *area = nullptr; // holds every view of the preview
    TPMultiImage *image = nullptr; // still images, and the video's surface
    TGIFImage *gif = nullptr; // animated GIF images
    QWidget *imageToolbar = nullptr;
    QProgressBar *progress = nullptr;
};

class PreviewDispatch {
public:
    PreviewDispatch(PreviewHost &host, const PreviewWidgets &widgets, TextViewCommand &textView);
    ~PreviewDispatch();
    PreviewDispatch(const PreviewDispatch &) = delete;
    PreviewDispatch &operator=(const PreviewDispatch &) = delete;

    void setPlayer(TPlayer *player) { m_player = player; }
    // The archive listing lives in a library above this one; the window
    // hands over how to close it.
    void setZipListingCloser(std::function<void()> close) { m_closeZipListing = std::move(close); }

    // Reactions to the file list.
    void FileListClick();
    void FileListKeyUp();
    void FileListDblClick();
    void FileListRightClick();
    void FolderChanged();

    void OpenFile(const QString &path);
    // A failed load comes back as the result, for the caller to report.
    LoadResult ShowImage(const QString &path);
    // The beep or the error box, by the BeepOnError option.
    void ReportLoadFailure(FileKind kind, const LoadResult &result);
    // The image view's error event.
    void ImageError(const QString &message);
    void ApplyDisplayOptions();
    void ResetImageDisplay();
    void ClosePreview();
    void CloseSpecialView();
    void ClosePlayer();
    // Ends a cursor preview and any busy pointer.
    void restoreDefaultPointer();
    bool StepToFile(int direction, const QList<FileKind> &kinds);
    void Reload();
    // The first dropped file is previewed, the others are ignored.
    void Drop(const QStringList &paths);

    // The kind of a path; a folder is of none.
    FileKind kindOf(const QString &path);

private:
    void openCursor(const QString &path);

    PreviewHost &m_host;
    AppState &m_state;
    PreviewWidgets m_widgets;
    TextViewCommand &m_textView;
    TPlayer *m_player = nullptr;
    std::function<void()> m_closeZipListing;
    CursorPreview *m_cursor = nullptr;
    // While a load runs, the image view's error event only records its text.
    bool m_collectingLoadError = false;
    QString m_loadError;
};

} // namespace corvina
