#pragma once
// The large-icon view's thumbnails: asks the loader for the files in sight
// (then the next screenful) whenever the view scrolls, resizes or reads a
// folder, and puts what comes back into the model in place of type icons.

#include "cvnview/browser/ThumbnailCache.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class QListView;

namespace corvina {

class FolderModel;
class ThumbnailLoader;

class FileListThumbnails : public QObject {
    Q_OBJECT
public:
    using NativePath = std::function<QByteArray(int row)>;
    FileListThumbnails(QListView *view, FolderModel *model, NativePath nativePath, QObject *parent = nullptr);
    ~FileListThumbnails() override;

    // Shown only while on; off drops all pending work.
    void setActive(bool on);
    bool isActive() const { return m_active; }
    // The entries changed (a folder read): nothing asked before is wanted.
    void reset();
    // Side of the shown thumbnails in device-independent pixels.
    static constexpr int kIconSide = 96;
    ThumbnailLoader *loader() const { return m_loader; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    void requestVisible();
    void onReady(const QByteArray &path, const QImage &image);

    QListView *m_view;
    FolderModel *m_model;
    NativePath m_nativePath;
    ThumbnailLoader *m_loader;
    QTimer m_timer;
    // Files asked for, by path, with the name they are listed under.
    QHash<QByteArray, QString> m_asked;
    bool m_active = false;
};

} // namespace corvina
