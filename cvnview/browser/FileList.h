#pragma once
// The file list: one folder's entries in one of four view styles, with
// mask filtering, sorting and multi-selection. Reading a folder is
// synchronous; the selection is kept as row ranges so that select all and
// invert stay fast on 100,000 entries.

#include "cvnview/browser/FileListTypes.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QFontMetrics;
class QItemSelectionModel;
class QListView;
class QMimeData;
class QStackedWidget;
class QTreeView;

namespace corvina {

class FileListThumbnails;
class FileMask;
class FolderModel;
class RowSelectionModel;
class TPathComboBox;

class TFileList : public QWidget {
    Q_OBJECT
public:
    explicit TFileList(QWidget *parent = nullptr);
    ~TFileList() override;

    // The folder shown, ending with '/'; empty when the last folder set
    // could not be read.
    QString directory() const { return m_directory; }
    // Reads the folder (also when it is the current one) and makes it the
    // process's working folder. Selection and focus are cleared.
    void setDirectory(const QString &folder);
    // Re-reads the folder (the path combo box's path when one is attached),
    // keeping the focused position but not the selection.
    void refresh();

    ViewStyle viewStyle() const { return m_viewStyle; }
    void setViewStyle(ViewStyle style);
    // Pictures show as thumbnails in the large-icon view (larger cells);
    // the other views keep their type icons.
    bool showThumbnails() const { return m_showThumbnails; }
    void setShowThumbnails(bool on);
    FileListThumbnails *thumbnails() const { return m_thumbnails; }
    SortOrder sortOrder() const { return m_sortOrder; }
    // Re-sorts in memory, keeping selection and focus on the same entries.
    void setSortOrder(SortOrder order);
    QString mask() const { return m_maskText; }
    void setMask(const QString &mask); // re-reads the folder
    bool displayDirs() const { return m_displayDirs; }
    void setDisplayDirs(bool on); // re-reads when changed
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool on); // re-reads when changed

    int count() const;
    QString name(int row) const;
    QString path(int row) const; // directory() + name
    // The path as the file system knows it: the name's own bytes, which
    // path() may have lost when the name is not valid UTF-8.
    QByteArray nativePath(int row) const;
    bool isDir(int row) const;
    qint64 size(int row) const;
    QString typeName(int row) const; // the "Type" column
    QString typeNameOfPath(const QString &path) const;

    int selectedCount() const;
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    QStringList selectedPaths() const; // display order
    QStringList allFilePaths() const; // every listed file (no folders)
    qint64 selectedTotalSize() const; // 64-bit

    int focusedIndex() const; // -1: no focused item
    void setFocusedIndex(int row); // focus only, selection untouched
    QString focusedPath() const;
    bool focusedIsDir() const;
    bool isEditing() const;
    void scrollToFocused();

    // Takes the flagged rows out of the list without reading the folder;
    // the other rows keep their selection, and the focus stays on its entry
    // (or the row that takes its place).
    void removeRows(const std::vector<char> &remove);

    void selectAll();
    // With nothing selected the same as selectAll.
    void invertSelection();
    // The select dialog's marking: the mask text is completed (see
    // FileMask::completeSelectPatterns) and every entry whose upper-cased
    // name matches gets the selected state `select`; others keep theirs.
    void selectByMask(const QString &mask, bool select);
    // Selects, focuses and scrolls to the entry with exactly this name.
    bool focusFile(const QString &name);

    // Folder entering (Enter, double click) and Backspace go through the
    // combo box when one is attached, so the folder changes in one place.
    void setPathComboBox(TPathComboBox *combo);
    void enterFolder(const QString &folder);
    void upOneLevel();

    // What a drag of the selection carries: the files as text/uri-list, by
    // their own bytes.
    QMimeData *createDragData() const;
    // Takes drops of text/uri-list, except from its own drag, always as a
    // copy. The handler gets the data and the folder item under the drop
    // point (its path bytes; empty: none) and says whether it took the
    // drop. Work it puts in `later` runs after the drop event has returned.
    using DropHandler =
        std::function<bool(const QMimeData *data, const QByteArray &folderItem, std::function<void()> &later)>;
    void setDropHandler(DropHandler handler);

    QAbstractItemView *currentView() const;
    FolderModel *model() const { return m_model; }

    using RowRanges = std::vector<std::pair<int, int>>; // inclusive, sorted, disjoint
    RowRanges selectedRanges() const;

signals:
    void clicked();
    void focusChanged();
    void selectionChanged();
    // Emitted for a focused file only; folders are entered by the list.
    void doubleClicked();
    void returnPressed();
    // Final releases of keys pressed in the list (auto-repeat releases and
    // releases whose press went to another window are skipped).
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(QPoint globalPos, bool hasSelection);
    void directoryChanged(const QString &directory);
    // The sort order changed, by setSortOrder or by a click on a column
    // header of the details view.
    void sortOrderChanged(SortOrder order);
    // Insert (ctrl false) or Ctrl+Insert with at least one item selected.
    // After a Ctrl+Insert the focused item is selected as well.
    void insertPressed(bool ctrl);
    void dragStarting();
    void dragFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readFolder(const QString &folder);
    void applyRanges(const RowRanges &ranges);
    RowRanges rangesFromFlags(const std::vector<char> &flags) const;
    std::vector<char> selectedFlags() const;
    void applyViewStyle();
    void showView(QAbstractItemView *view);
    void attachModel(QAbstractItemView *view);
    void setDetailColumnWidths();
    // Icon and list views: every item gets the cell that the names need.
    void updateItemSize();
    int widestNameWidth(const QFontMetrics &fm) const;
    void onHeaderClicked(int column);
    void showSortIndicator();
    void startDrag();
    bool handleDragEvent(QAbstractItemView *view, QEvent *event);
    bool handleKeyPress(QKeyEvent *event);
    void onItemClicked();
    void onItemDoubleClicked();
    void onContextMenu(QAbstractItemView *view, const QPoint &pos);

    FolderModel *m_model;
    RowSelectionModel *m_selection = nullptr;
    QStackedWidget *m_stack;
    QListView *m_listView;
    QTreeView *m_treeView;
    class ItemDelegate;
    ItemDelegate *m_itemDelegate;
    TPathComboBox *m_combo = nullptr;
    FileListThumbnails *m_thumbnails = nullptr;
    bool m_showThumbnails = false;

    QString m_directory;
    QString m_requested;
    QString m_maskText = QStringLiteral("*");
    ViewStyle m_viewStyle = ViewStyle::Details;
    SortOrder m_sortOrder = SortOrder::Name;
    bool m_displayDirs = true;
    bool m_showHidden = false;

    QPoint m_pressPos;
    bool m_pressOnItem = false;
    bool m_dragging = false; // a drag of our own is under way
    DropHandler m_dropHandler;
    // Keys pressed while the list had the focus: a release whose press went
    // elsewhere (Enter closing a dialog) is not the list's own.
    QList<int> m_keysDown;
};

} // namespace corvina
