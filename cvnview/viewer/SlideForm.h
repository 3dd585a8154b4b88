#pragma once
// The slide show window: black, borderless, over the whole screen of the
// main window, modal for one show. The order and rules come from
// SlideSequence and slideMenuRules; the slides due next are decoded ahead
// by SlidePrefetcher so a step only has to paint.

#include "cvnview/viewer/SlideShow.h"
#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QEventLoop;
class QLabel;
class QMenu;

namespace corvina {

class CommandHost;
class SlideShowHost;
class TGIFImage;
class TPMultiImage;

// A slide read and decoded off the UI thread.
struct PreparedSlide {
    QString path;
    ImageInfo info;
    int frames = 1; // GIF frames as played; more than one: animated
    QImage image; // fitted into the target size when one was given
    QString error; // the reader's text when nothing could be decoded
    bool bitmapFallback = false; // the kit failed, the platform's reader read it
    bool reduced = false;
    qint64 size = -1;
    QDateTime modified;
};

class SlidePrefetcher {
public:
    SlidePrefetcher();
    ~SlidePrefetcher();
    // Invalid: decode at full size.
    void setTarget(QSize target);
    QSize target() const { return m_target; }
    // Keeps (and starts, in this order) the jobs of these paths only.
    void want(const QStringList &paths);
    bool has(const QString &path) const { return m_jobs.contains(path); }
    bool isReady(const QString &path) const
    {
        auto it = m_jobs.constFind(path);
        return it != m_jobs.constEnd() && it->isFinished();
    }
    // The slide, waiting for its job or decoding it now; decoded again when
    // the file changed since (or always when fresh).
    PreparedSlide take(const QString &path, bool fresh = false);

    static PreparedSlide prepare(const QString &path, QSize target);

private:
    QThreadPool m_pool;
    QHash<QString, QFuture<PreparedSlide>> m_jobs;
    QSize m_target;
};

class TSlideForm : public QWidget {
    Q_OBJECT
public:
    TSlideForm(CommandHost &host, SlideShowHost &slides, const QStringList &slideList, bool overFileList,
               QWidget *mainWindow);
    ~TSlideForm() override;

    // Shows the window on the main window's screen and returns when the
    // show has ended; the hook runs once the window is up.
    void exec(const std::function<void(TSlideForm &)> &shown = {});

    void Timer1Timer();
    void Timer2Timer();
    void GoToSlide(SlideStep step);
    void ShowSlide(const QString &path, bool fresh = false);
    void ApplySlideDisplay();
    void ImagePopupPopup();
    void Addtolistbox1Click();
    void EndSlideShow1Click();
    void Help1Click();
    void Reload1Click();
    void zoom(double factor);
    // True when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    QAction *action(const QString &name) const;
    QMenu *imagePopup() const { return m_popup; }
    TPMultiImage *image() const { return m_image; }
    TGIFImage *gif() const { return m_gif; }
    QLabel *status() const { return m_status; }
    QString statusText() const { return m_statusText; }
    QTimer &timer1() { return m_timer1; }
    QTimer &timer2() { return m_timer2; }
    SlideSequence &sequence() { return m_sequence; }
    SlidePrefetcher &prefetcher() { return m_prefetch; }
    int slideKind() const { return m_slideKind; }
    bool running() const { return m_running; }
    int beeps() const { return m_beeps; }
    // The shown picture came decoded ahead, fitted to the screen.
    bool shownPrepared() const { return m_shownPrepared; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addItem(const char *name, const QString &caption, bool checkable, void (TSlideForm::*handler)());
    void toggled(QAction *item);
    void SmartImage1IlibError(const QString &message);
    void loadFailed(const QString &message);
    // Every box of the show goes through here: the advance timer waits
    // while one is open, so boxes never pile up.
    void showMessage(int kind, const QString &text);
    void beep();
    void prefetchAround();
    void placeStatus();
    void setStatus(const QString &text);
    bool automatic() const;
    bool checked(const char *name) const;

    CommandHost &m_host;
    SlideShowHost &m_slides;
    QPointer<QWidget> m_mainWindow;
    bool m_overFileList;
    SlideSequence m_sequence;
    SlidePrefetcher m_prefetch;

    TPMultiImage *m_image = nullptr;
    TGIFImage *m_gif = nullptr;
    QLabel *m_status = nullptr;
    QString m_statusText;
    QMenu *m_popup = nullptr;
    QHash<QString, QAction *> m_items;
    QAction *m_addSeparator = nullptr;
    QTimer m_timer1;
    QTimer m_timer2;
    QEventLoop *m_loop = nullptr;

    int m_slideKind = kSlideFailed;
    bool m_running = false;
    bool m_shownPrepared = false;
    int m_boxesOpen = 0;
    int m_beeps = 0;
};

} // namespace corvina
