#pragma once
// The list box control (ListBox1): a multi-select list view over a
// ListBoxModel. It shows the status tool tip, takes dropped files, drags
// its selected entries out as text/uri-list and removes the selection on
// Delete. The main window owns it in place of a plain list widget.

#include <QListView>

#include <functional>

namespace corvina {

class AppState;
class ListBoxModel;

class ListBoxView : public QListView {
    Q_OBJECT
public:
    explicit ListBoxView(QWidget *parent = nullptr);

    // Attaches the model: the view's selection becomes the model's, and
    // while the model makes a bulk change the view shows the busy pointer
    // and holds its repainting.
    void setListBoxModel(ListBoxModel *model);
    ListBoxModel *listBoxModel() const { return m_model; }
    // Marks DragFromListBox while a drag from here is under way.
    void setAppState(AppState *state) { m_state = state; }
    // Live value of the option "Show list box status".
    void setShowStatusProvider(std::function<bool()> provider) { m_showStatus = std::move(provider); }

    // The tool tip the status rule gives now (the part before "|").
    QString statusToolTip() const;

signals:
    // After entries were added by a drop or removed by Delete.
    void entriesChangedByUser();
    void dragStarting();
    void dragFinished();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void updateItemWidth();
    void beginBulkChange();
    void endBulkChange();

    ListBoxModel *m_model = nullptr;
    AppState *m_state = nullptr;
    std::function<bool()> m_showStatus;
    bool m_dragging = false;
    bool m_repaintWasEnabled = true;
};

} // namespace corvina
