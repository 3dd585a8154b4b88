#pragma once
// The program-wide run-time state of cvnview, in one object whose change
// signals the panes observe.

#include <QObject>
#include <QString>

namespace corvina {

// Kinds of the current file; the numbers are the ones stored and compared.
enum class FileKind : int {
    StillImage = 0,
    Bitmap = 1,
    AnimatedGif = 2,
    Sound = 3,
    Video = 4,
    Cursor = 5,
    Other = 7,
    NothingShown = 8, // only for the displayed kind
};

// The still image kinds: still image, bitmap, animated GIF.
constexpr bool isImageKind(FileKind kind)
{
    return kind == FileKind::StillImage || kind == FileKind::Bitmap || kind == FileKind::AnimatedGif;
}

enum class OperationSource { FileListSelection, ListBoxEntries };

// The whole-area view that takes the preview's place, if any.
enum class SpecialView { None, FileViewer, ZipListing };

class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(QObject *parent = nullptr);

    // Back to the state of a freshly created main window.
    void reset();

    QString currentFile() const { return m_currentFile; }
    void setCurrentFile(const QString &path);
    FileKind currentKind() const { return m_currentKind; }
    void setCurrentKind(FileKind kind);
    FileKind displayedKind() const { return m_displayedKind; }
    void setDisplayedKind(FileKind kind);
    // The text or archive view replaces the preview.
    SpecialView specialView() const { return m_specialView; }
    void setSpecialView(SpecialView view);

    OperationSource operationSource() const { return m_operationSource; }
    void setOperationSource(OperationSource source) { m_operationSource = source; }
    qint64 listBoxTotalSize() const { return m_listBoxTotalSize; }
    void setListBoxTotalSize(qint64 size);

    QString lastSelectMask() const { return m_lastSelectMask; }
    void setLastSelectMask(const QString &mask) { m_lastSelectMask = mask; }

    // Player flags.
    bool playerInUse() const { return m_playerInUse; }
    void setPlayerInUse(bool on);
    bool playerPlaying() const { return m_playerPlaying; }
    void setPlayerPlaying(bool on) { m_playerPlaying = on; }

    // Transient command flags.
    bool dragFromListBox() const { return m_dragFromListBox; }
    void setDragFromListBox(bool on) { m_dragFromListBox = on; }
    bool deleteInProgress() const { return m_deleteInProgress; }
    void setDeleteInProgress(bool on) { m_deleteInProgress = on; }

    // From the command line.
    bool startedWithArgument = false;
    QString commandLineFolder;
    QString commandLineFile;
    int usageCounter = 1;

signals:
    void currentFileChanged(const QString &path);
    void currentKindChanged(corvina::FileKind kind);
    void displayedKindChanged(corvina::FileKind kind);
    void specialViewChanged(corvina::SpecialView view);
    void listBoxTotalSizeChanged(qint64 size);
    void playerInUseChanged(bool on);

private:
    QString m_currentFile;
    FileKind m_currentKind = FileKind::Other;
    FileKind m_displayedKind = FileKind::NothingShown;
    SpecialView m_specialView = SpecialView::None;
    OperationSource m_operationSource = OperationSource::FileListSelection;
    qint64 m_listBoxTotalSize = 0;
    QString m_lastSelectMask = QStringLiteral("*.*");
    bool m_playerInUse = false;
    bool m_playerPlaying = false;
    bool m_dragFromListBox = false;
    bool m_deleteInProgress = false;
};

// Switches the operation source for one command call and back.
class ScopedOperationSource {
public:
    ScopedOperationSource(AppState &state, OperationSource source)
        : m_state(state)
        , m_previous(state.operationSource())
    {
        state.setOperationSource(source);
    }
    ~ScopedOperationSource() { m_state.setOperationSource(m_previous); }

private:
    AppState &m_state;
    OperationSource m_previous;
};

} // namespace corvina
