/*
 * Runs a full-screen slide show and decodes the slides due next on one background thread.
 * TSlideForm steps a SlideSequence by timer, key, mouse or menu, takes each slide from
 * SlidePrefetcher (a finished job, or a decode done on the spot), shows it in the GIF view or the
 * image view, then asks the prefetcher for its neighbours again. The order of calls is: exec shows
 * the window, showEvent arms the single-shot timer1, Timer1Timer starts the sequence and timer2,
 * and timer2 then advances automatically. Closing the window quits the local event loop that exec
 * runs.
 */
#include "cvnview/viewer/SlideForm.h"

#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "common/Settings.h"
#include "cvnview/viewer/SlideShowCommand.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

namespace corvina {

// Upper-cased text after the last dot, so "a/b.tar.gz" gives "GZ" and a name without a dot gives
// an empty string, which matches none of the special formats.
static QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toUpper();
}

// ---- decoding ahead ----

SlidePrefetcher::SlidePrefetcher()
{
    // One worker: the slide due next comes first and the UI keeps a core.
    m_pool.setMaxThreadCount(1);
}

SlidePrefetcher::~SlidePrefetcher()
{
    // Queued jobs that have not started are dropped, and the one in progress is waited for, so no
    // job outlives the prefetcher.
    m_pool.clear();
    m_pool.waitForDone();
}

void SlidePrefetcher::setTarget(QSize target)
{
    // prefetchAround calls this on every step, so an unchanged target must keep the jobs already
    // started.
    if (target == m_target)
        return;
    m_target = target;
    // Results fitted to the old size no longer fit, so every job is forgotten; one that is already
    // running finishes, but its result is discarded.
    m_jobs.clear();
}

void SlidePrefetcher::want(const QStringList &paths)
{
    // Only the listed paths survive. A job already running for a path is reused, a duplicate path
    // is skipped, and a new job is queued in list order, so with one worker the first path decodes
    // first.
    QHash<QString, QFuture<PreparedSlide>> kept;
    for (const QString &path : paths) {
        if (kept.contains(path))
            continue;
        auto it = m_jobs.constFind(path);
        if (it != m_jobs.constEnd())
            kept.insert(path, *it);
        else
            kept.insert(path, QtConcurrent::run(&m_pool, &SlidePrefetcher::prepare, path, m_target));
    }
    m_jobs = std::move(kept);
}

PreparedSlide SlidePrefetcher::take(const QString &path, bool fresh)
{
    auto it = m_jobs.find(path);
    if (it != m_jobs.end() && !fresh) {
        // result() blocks until the job ends, so a step to a slide still decoding waits here on
        // the UI thread.
        PreparedSlide slide = it->result();
        // The job is removed whether or not its result is used, so a later take of the same path
        // decodes again.
        m_jobs.erase(it);
        const QFileInfo info(path);
        // Size and modification time taken when the job began must both still match; otherwise the
        // file changed meanwhile and is decoded anew below.
        if (info.size() == slide.size && info.lastModified() == slide.modified)
            return slide;
    }
    // Reached when there was no job, the file changed, or fresh was asked for; in the fresh case a
    // pending job is left in the map. The decode here runs on the caller's thread.
    return prepare(path, m_target);
}

PreparedSlide SlidePrefetcher::prepare(const QString &path, QSize target)
{
    PreparedSlide slide;
    slide.path = path;
    const QFileInfo file(path);
    // Recorded before decoding so that take can compare them with the file as it is later.
    slide.size = file.size();
    slide.modified = file.lastModified();
    slide.info = queryImageInfo(path);
    const QString suffix = suffixOf(path);
    if (suffix == u"GIF") {
        slide.frames = TGIFImage::gifFrameCount(path);
        // Only the frame count is kept for an animated GIF; the picture itself is left null.
        if (slide.frames > 1)
            return slide; // the GIF view plays it from the file
    }
    // Shown with their own display settings, straight from the file.
    if (suffix == u"WMF" || suffix == u"ICO")
        return slide;
    LoadOptions options;
    options.targetSize = target;
    LoadResult loaded = loadImage(path, options);
    // When the codec fails on a bitmap, the platform's reader gets a second try at full size;
    // bitmapFallback marks a picture that came this way.
    if (!loaded.ok() && suffix == u"BMP") {
        QImageReader reader(path);
        QImage image = reader.read();
        if (!image.isNull()) {
            loaded.image = image;
            slide.bitmapFallback = true;
        }
    }
    if (loaded.image.isNull()) {
        // An error is set only when no reader produced a picture; an empty codec text becomes a
        // generic one naming the path.
        slide.error = loaded.error.isEmpty() ? QStringLiteral("Cannot read %1").arg(path) : loaded.error;
        return slide;
    }
    slide.image = loaded.image;
    // Pictures are only shrunk, never enlarged. For example, 4000x3000 fitted into 1920x1080 with
    // the aspect kept gives 1440x1080 and sets reduced. An invalid target keeps the full size.
    if (target.isValid() && (slide.image.width() > target.width() || slide.image.height() > target.height())) {
        slide.image = slide.image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        slide.reduced = true;
    }
    return slide;
}

// ---- the window ----

TSlideForm::TSlideForm(CommandHost &host, SlideShowHost &slides, const QStringList &slideList, bool overFileList,
                       QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint)
    , m_host(host)
    , m_slides(slides)
    , m_mainWindow(mainWindow)
    , m_overFileList(overFileList)
    , m_sequence(slideList)
{
    setObjectName(QStringLiteral("SlideForm"));
    setWindowTitle(QStringLiteral("Slide Show"));
    setAccessibleName(QStringLiteral("Slide Show"));
    // The black palette fills the form, so areas the picture does not cover stay black.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Strong focus lets the form get the keys that FormKeyDown handles.
    setFocusPolicy(Qt::StrongFocus);

    m_gif = new TGIFImage(this);
    m_gif->setObjectName(QStringLiteral("GIFImage1"));
    m_gif->setAccessibleName(QStringLiteral("Animated slide"));
    m_gif->setLoop(true);
    m_gif->setCenter(true);
    // The GIF view stays hidden until an animated slide is shown.
    m_gif->hide();
    m_image = new TPMultiImage(this);
    m_image->setObjectName(QStringLiteral("SmartImage1"));
    m_image->setAccessibleName(QStringLiteral("Slide"));
    m_image->setFXDelay(2);
    m_image->setPalette(black);
    // Neither view takes focus, so keys reach the form. Context menus are blocked, and the filter
    // turns right presses and double clicks into the popup and stepping.
    for (QWidget *view : {static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_gif)}) {
        view->setFocusPolicy(Qt::NoFocus);
        view->setContextMenuPolicy(Qt::PreventContextMenu);
        view->installEventFilter(this);
    }
    connect(m_image, &TPMultiImage::OnIlibError, this, &TSlideForm::SmartImage1IlibError);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setAccessibleName(QStringLiteral("Slide status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setAttribute(Qt::WA_TranslucentBackground);
    m_status->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    m_status->setFont(font);
    // Shown until Timer1Timer puts up the first slide; with an empty list it stays.
    setStatus(QStringLiteral("Please wait while preparing slide show..."));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ImagePopup"));
    m_popup->setAccessibleName(QStringLiteral("Slide show menu"));
    // Each object name becomes the key in m_items that action(), checked() and toggled() look up.
    // A null handler means the item is wired below instead.
    addItem("Automatic1", QStringLiteral("&Automatic"), true, nullptr);
    addItem("Showstatus1", QStringLiteral("Sh&ow Status"), true, nullptr);
    addItem("RandomDisplay1", QStringLiteral("Rando&m Slides"), true, nullptr);
    m_popup->addSeparator();
    addItem("EndSlideShow1", QStringLiteral("En&d Slide Show"), false, &TSlideForm::EndSlideShow1Click);
    m_popup->addSeparator();
    addItem("Nextimage1", QStringLiteral("&Next Slide"), false, nullptr);
    addItem("PrevImage1", QStringLiteral("&Previous Slide"), false, nullptr);
    addItem("FirstImage1", QStringLiteral("&First Slide"), false, nullptr);
    addItem("LastImage1", QStringLiteral("&Last Slide"), false, nullptr);
    addItem("Reload1", QStringLiteral("&Reload"), false, &TSlideForm::Reload1Click);
    m_popup->addSeparator();
    addItem("StretchImage1", QStringLiteral("&Stretch Image"), true, nullptr);
    addItem("TileImage1", QStringLiteral("&Tile Image"), true, nullptr);
    addItem("ZoomIn1", QStringLiteral("&Zoom In"), false, nullptr);
    addItem("ZoomOut1", QStringLiteral("Zoom &Out"), false, nullptr);
    // Kept so that ImagePopupPopup can hide this separator together with the Add To List Box item.
    m_addSeparator = m_popup->addSeparator();
    addItem("Addtolistbox1", QStringLiteral("Add To List &Box"), false, &TSlideForm::Addtolistbox1Click);
    m_popup->addSeparator();
    addItem("Help1", QStringLiteral("&Help"), false, &TSlideForm::Help1Click);
    connect(action(QStringLiteral("Nextimage1")), &QAction::triggered, this, [this] { GoToSlide(SlideStep::Next); });
    connect(action(QStringLiteral("PrevImage1")), &QAction::triggered, this,
            [this] { GoToSlide(SlideStep::Previous); });
    connect(action(QStringLiteral("FirstImage1")), &QAction::triggered, this, [this] { GoToSlide(SlideStep::First); });
    connect(action(QStringLiteral("LastImage1")), &QAction::triggered, this, [this] { GoToSlide(SlideStep::Last); });
    // The checkable items and the two zoom items all go through toggled, which dispatches on the
    // object name.
    for (const char *name :
         {"Automatic1", "Showstatus1", "RandomDisplay1", "StretchImage1", "TileImage1", "ZoomIn1", "ZoomOut1"}) {
        QAction *item = action(QLatin1String(name));
        connect(item, &QAction::triggered, this, [this, item] { toggled(item); });
    }

    // FormCreate
    action(QStringLiteral("Automatic1"))->setChecked(!m_host.option("ManualSlideShow"));
    // Automatic (set just above) and random start from the host's options; Timer1Timer reads
    // Automatic again when the show starts.
    action(QStringLiteral("RandomDisplay1"))->setChecked(m_host.option("RandomSlides"));
    action(QStringLiteral("Showstatus1"))->setChecked(true);
    action(QStringLiteral("StretchImage1"))->setChecked(true);

    // Single-shot delay between showing the window and the first slide; timer2 repeats, and
    // Timer1Timer sets its interval.
    m_timer1.setInterval(500);
    m_timer1.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &TSlideForm::Timer1Timer);
    connect(&m_timer2, &QTimer::timeout, this, &TSlideForm::Timer2Timer);
}

TSlideForm::~TSlideForm() = default;

QAction *TSlideForm::addItem(const char *name, const QString &caption, bool checkable, void (TSlideForm::*handler)())
{
    auto *item = new QAction(caption, m_popup);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(checkable);
    m_popup->addAction(item);
    m_items.insert(QLatin1String(name), item);
    if (handler)
        connect(item, &QAction::triggered, this, handler);
    return item;
}

QAction *TSlideForm::action(const QString &name) const
{
    return m_items.value(name);
}

bool TSlideForm::checked(const char *name) const
{
    // The name must be one registered by addItem; for any other name value() gives a null pointer.
    return m_items.value(QLatin1String(name))->isChecked();
}

bool TSlideForm::automatic() const
{
    return checked("Automatic1");
}

void TSlideForm::exec(const std::function<void(TSlideForm &)> &shown)
{
    // Falls back to the primary screen when there is no main window or its screen is unknown.
    QWidget *anchor = m_mainWindow ? m_mainWindow->window() : nullptr;
    QScreen *screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    setWindowModality(Qt::ApplicationModal);
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    activateWindow();
    setFocus();
    QEventLoop loop;
    // closeEvent quits the loop through this pointer, which is cleared once the loop has returned.
    m_loop = &loop;
    if (shown)
        QTimer::singleShot(0, this, [this, shown] { shown(*this); });
    // If the window is already hidden, nothing would end the loop, so it is skipped.
    if (isVisible())
        loop.exec();
    m_loop = nullptr;
    // The timers stop even when the loop ended without closeEvent running.
    m_timer1.stop();
    m_timer2.stop();
    hide();
}

void TSlideForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing starts the show; showing it again during a show does not restart it.
    if (!m_running)
        m_timer1.start();
}

void TSlideForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_image->setGeometry(rect());
    m_gif->setGeometry(rect());
    // The status strip sits along the bottom and its text is elided again for the new width.
    placeStatus();
}

void TSlideForm::Timer1Timer()
{
    m_timer1.stop();
    // With an empty list the show never starts, and every step and menu command then does nothing.
    if (m_running || m_sequence.count() == 0)
        return;
    m_sequence.setRandom(checked("RandomDisplay1"));
    m_sequence.start();
    // m_running is set before ShowSlide, because prefetchAround does nothing until the show is
    // running.
    m_running = true;
    // The target is set before the first take, so the first slide is fitted when Stretch is on.
    m_prefetch.setTarget(checked("StretchImage1") ? size() : QSize());
    ShowSlide(m_sequence.current());
    action(QStringLiteral("Automatic1"))->setChecked(!m_host.option("ManualSlideShow"));
    // The host delay is in seconds and is clamped to 1..999: a delay of 0 gives 1000 ms, and a
    // delay of 5 gives 5000 ms.
    m_timer2.setInterval(std::clamp(m_slides.delayTime(), 1, 999) * 1000);
    if (!m_host.option("ManualSlideShow") && m_running)
        m_timer2.start();
}

void TSlideForm::Timer2Timer()
{
    GoToSlide(SlideStep::Next);
}

void TSlideForm::GoToSlide(SlideStep step)
{
    if (!m_running || m_sequence.count() == 0)
        return;
    m_sequence.step(step);
    const QString path = m_sequence.current();
    const QFileInfo file(path);
    // The sequence has already moved to the missing path. The old picture stays on screen, but the
    // prefetch list follows the new position.
    if (!file.exists() || file.isDir()) {
        if (m_host.option("BeepOnError"))
            beep();
        else
            showMessage(int(MsgKind::Warning), path + QLatin1String(" not found!"));
        prefetchAround();
        return;
    }
    ShowSlide(path);
}

void TSlideForm::ShowSlide(const QString &path, bool fresh)
{
    // This may wait for a job, or decode right here.
    const PreparedSlide slide = m_prefetch.take(path, fresh);
    m_slideKind = slideKindOf(path, false);
    // Reset for each slide; only the decoded-picture branch sets it again.
    m_shownPrepared = false;
    if (slide.frames > 1) {
        m_slideKind = kSlideAnimated;
        m_image->hide();
        m_gif->clear();
        const bool ok = m_gif->setFileName(path);
        ApplySlideDisplay();
        m_gif->show();
        // Lowered so that the status label stays above the animation.
        m_gif->lower();
        if (!ok)
            loadFailed(m_gif->errorString());
    } else {
        m_gif->clear();
        const QString suffix = suffixOf(path);
        // These formats are never decoded ahead: a WMF is stretched with its ratio kept, an ICO is
        // centred, and both are loaded from the file.
        if (suffix == u"WMF" || suffix == u"ICO") {
            const bool wmf = suffix == u"WMF";
            m_image->setStretchRatio(true);
            m_image->setAutoSize(wmf);
            if (wmf)
                m_image->setStretch(true);
            else
                m_image->setCenter(true);
            m_image->setTileWindow(false);
            m_image->setScrolling(false);
            m_image->setGeometry(rect());
            m_image->setImageName(path);
        } else if (!slide.error.isEmpty()) {
            m_image->clear();
            loadFailed(slide.error);
        } else if (slide.reduced && !qFuzzyCompare(m_image->zoom(), 1.0)) {
            // A zoom carries over to the next slide, which then needs its
            // whole picture rather than the copy fitted to the window.
            m_image->setImageName(path);
            ApplySlideDisplay();
        } else {
            m_image->setPicture(slide.image, true);
            // True only when the view holds a shrunk copy, which ApplySlideDisplay and zoom
            // replace by the full picture when needed.
            m_shownPrepared = slide.reduced;
            ApplySlideDisplay();
        }
        m_image->show();
        m_image->raise();
    }
    m_status->raise();
    m_status->setVisible(checked("Showstatus1"));
    // The status shows the position, the path, the kind and the image info gathered by prepare.
    setStatus(slideStatusText(m_sequence.index(), m_sequence.count(), path, m_slideKind, slide.info));
    m_status->repaint();
    prefetchAround();
}

void TSlideForm::prefetchAround()
{
    if (!m_running)
        return;
    // A copy fitted to the window serves only the stretched view.
    m_prefetch.setTarget(checked("StretchImage1") ? size() : QSize());
    // The next slide is always prefetched; the previous one only in manual mode, where stepping
    // back is possible.
    QStringList ahead{m_sequence.slides().value(m_sequence.peek(SlideStep::Next))};
    if (!automatic())
        ahead << m_sequence.slides().value(m_sequence.peek(SlideStep::Previous));
    m_prefetch.want(ahead);
}

void TSlideForm::ApplySlideDisplay()
{
    const bool stretch = checked("StretchImage1");
    const bool tile = checked("TileImage1");
    if (m_slideKind == kSlideStill || m_slideKind == kSlideBitmap) {
        // A copy fitted to the screen only serves the stretched view.
        if (m_shownPrepared && !stretch) {
            m_shownPrepared = false;
            m_image->setImageName(m_sequence.current());
        }
        m_image->setImageDither(m_host.option("DitherImage"));
        m_image->setAutoSize(false);
        m_image->setStretch(stretch);
        m_image->setStretchRatio(stretch);
        m_image->setTileWindow(tile);
        // Scrolling is on only in the plain view, where the picture can exceed the window.
        m_image->setScrolling(!tile && !stretch);
        m_image->setCenter(true);
        m_image->setGeometry(rect());
        m_image->setCursor(m_image->grabHandCursor());
    } else if (m_slideKind == kSlideAnimated) {
        m_gif->setStretchRatio(stretch);
        m_gif->setTile(tile);
        m_gif->setCenter(true);
        m_gif->setAnimate(true);
    }
}

void TSlideForm::ImagePopupPopup()
{
    // Menu states are worked out afresh before each popup from the mode, the slide kind and
    // whether the show runs over the file list.
    const SlideMenuRules rules = slideMenuRules(automatic(), m_slideKind, m_overFileList);
    for (const char *name : {"Nextimage1", "PrevImage1", "FirstImage1", "LastImage1", "Reload1"})
        action(QLatin1String(name))->setEnabled(rules.navigate);
    action(QStringLiteral("ZoomIn1"))->setEnabled(rules.zoom);
    action(QStringLiteral("ZoomOut1"))->setEnabled(rules.zoom);
    action(QStringLiteral("Addtolistbox1"))->setVisible(rules.addToListBox);
    m_addSeparator->setVisible(rules.addToListBox);
}

void TSlideForm::toggled(QAction *item)
{
    const QString name = item->objectName();
    const bool on = item->isChecked();
    if (name == u"StretchImage1") {
        // setChecked does not emit triggered, so unchecking Tile here does not reenter toggled.
        if (on)
            action(QStringLiteral("TileImage1"))->setChecked(false);
        ApplySlideDisplay();
        prefetchAround();
    } else if (name == u"TileImage1") {
        if (on)
            action(QStringLiteral("StretchImage1"))->setChecked(false);
        ApplySlideDisplay();
        prefetchAround();
    } else if (name == u"ZoomIn1") {
        zoom(1.2);
    } else if (name == u"ZoomOut1") {
        zoom(0.8);
    } else if (name == u"Automatic1") {
        // Timer2 restarts only during a running show; turning Automatic off always stops it.
        if (on && m_running)
            m_timer2.start();
        else
            m_timer2.stop();
        // The setting is stored inverted, as ManualSlideShow.
        WriteBoolSetting(QStringLiteral("\\Image"), QStringLiteral("ManualSlideShow"), !on);
        m_slides.setOptionBox("ManualSlideShow", !on);
        prefetchAround();
    } else if (name == u"Showstatus1") {
        m_status->setVisible(on);
    } else if (name == u"RandomDisplay1") {
        WriteBoolSetting(QStringLiteral("\\Image"), QStringLiteral("RandomSlides"), on);
        m_slides.setOptionBox("RandomSlides", on);
        m_sequence.setRandom(on);
        prefetchAround();
    }
}

void TSlideForm::zoom(double factor)
{
    // Zoom applies only to still and bitmap slides, and never while tiling.
    if (m_slideKind != kSlideStill && m_slideKind != kSlideBitmap)
        return;
    if (checked("TileImage1"))
        return;
    // Zooming needs the picture itself, not the screen-sized copy.
    if (m_shownPrepared) {
        m_shownPrepared = false;
        m_image->setImageName(m_sequence.current());
    }
    m_image->zoomBy(factor);
}

void TSlideForm::Reload1Click()
{
    // fresh skips any prepared result, so a file changed in place is read again.
    if (m_running)
        ShowSlide(m_sequence.current(), true);
}

void TSlideForm::Addtolistbox1Click()
{
    if (!m_running || !m_overFileList)
        return;
    const QString path = m_sequence.current();
    if (m_slides.listBoxContains(path))
        return;
    const QFileInfo file(path);
    // The entry's size is 0 for a directory and -1 for a path that no longer exists.
    m_slides.addListBoxEntry(path, file.exists() ? (file.isDir() ? 0 : file.size()) : -1);
}

void TSlideForm::EndSlideShow1Click()
{
    m_running = false;
    m_gif->setAnimate(false);
    m_timer1.stop();
    m_timer2.stop();
    // close() runs closeEvent, which quits the loop that exec runs.
    close();
}

void TSlideForm::closeEvent(QCloseEvent *event)
{
    m_running = false;
    m_gif->setAnimate(false);
    m_timer1.stop();
    m_timer2.stop();
    if (m_loop)
        m_loop->quit();
    event->accept();
}

void TSlideForm::Help1Click()
{
    showMessage(int(MsgKind::Information), slideHelpText());
}

// Bitmaps the kit cannot read were already given to the platform's reader
// while decoding ahead, so every error here is final.
void TSlideForm::SmartImage1IlibError(const QString &message)
{
    loadFailed(message);
}

void TSlideForm::loadFailed(const QString &message)
{
    m_slideKind = kSlideFailed;
    if (m_host.option("BeepOnError"))
        beep();
    else
        showMessage(int(MsgKind::Error), message);
}

void TSlideForm::showMessage(int kind, const QString &text)
{
    // The advance timer is held while the box is open; the counter lets nested boxes restart it
    // only once the last one closes.
    const bool advancing = m_timer2.isActive();
    m_timer2.stop();
    ++m_boxesOpen;
    MessageRequest request;
    request.kind = MsgKind(kind);
    request.text = text;
    request.buttons = MbOk;
    Dialogs::message(request, this);
    --m_boxesOpen;
    // The delay starts again once the box is gone.
    if (advancing && m_running && automatic() && m_boxesOpen == 0)
        m_timer2.start();
}

void TSlideForm::beep()
{
    // Counted so that beeps() reports how many errors were signalled by sound.
    ++m_beeps;
    QApplication::beep();
}

void TSlideForm::placeStatus()
{
    // A 16-pixel strip across the bottom; the stored full text is elided again for the new width.
    m_status->setGeometry(0, height() - 16, width(), 16);
    setStatus(m_statusText);
}

void TSlideForm::setStatus(const QString &text)
{
    m_statusText = text;
    // Middle elision keeps both the start and the file name at the end of a long path.
    m_status->setText(m_status->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(0, m_status->width())));
}

bool TSlideForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image || watched == m_gif) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click always ends here: it steps forward only in manual mode, and is
            // swallowed otherwise.
            if (!automatic())
                GoToSlide(SlideStep::Next);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // The menu states are refreshed before the popup opens at the pointer.
            ImagePopupPopup();
            m_popup->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSlideForm::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}

bool TSlideForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is dropped so that keypad plus and minus count like the main keys.
    const Qt::KeyboardModifiers plain = modifiers & ~Qt::KeypadModifier;
    // Navigation keys work only in manual mode; in automatic mode they fall through to the shared
    // keys below.
    if (!automatic()) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Up: GoToSlide(SlideStep::Previous); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Right:
        case Qt::Key_Down: GoToSlide(SlideStep::Next); return true;
        case Qt::Key_Home: GoToSlide(SlideStep::First); return true;
        case Qt::Key_End: GoToSlide(SlideStep::Last); return true;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Insert: Addtolistbox1Click(); return true;
    case Qt::Key_Escape: EndSlideShow1Click(); return true;
    case Qt::Key_Asterisk: Reload1Click(); return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Shift is allowed because plus is often typed with it; any other modifier leaves the key
        // unused.
        if (plain != Qt::NoModifier && plain != Qt::ShiftModifier)
            return false;
        zoom(key == Qt::Key_Plus ? 1.2 : 0.8);
        return true;
    case Qt::Key_H:
    case Qt::Key_T:
        if (plain != Qt::ControlModifier)
            return false;
        // Triggering the action runs toggled, so Ctrl+H and Ctrl+T keep Stretch and Tile
        // exclusive, just as the menu does.
        action(QLatin1String(key == Qt::Key_H ? "StretchImage1" : "TileImage1"))->trigger();
        return true;
    // Unused keys return false, so keyPressEvent passes them on to QWidget.
    default: return false;
    }
}

} // namespace corvina
