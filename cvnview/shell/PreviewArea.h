#pragma once
// The client of the preview area: takes files dropped from the file list
// or from other programs.

#include <QStringList>
#include <QWidget>

class QMimeData;

namespace corvina {

class PreviewArea : public QWidget {
    Q_OBJECT
public:
    explicit PreviewArea(QWidget *parent = nullptr);
    // Local files of a drop; false when it carries none.
    bool takeDrop(const QMimeData *data);

signals:
    void filesDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace corvina
