/*
 * Decides which paths become slides and keeps the order of a show, and builds the slide window's
 * menu rules, status line and help text, all without widgets. slideKindOf classifies one path by
 * its extension, and slidesOfFileList and slidesOfEntries filter whole lists through it, keeping
 * their order. SlideSequence holds the slide list and the current index. Each call to start, step
 * or setRandom draws the next and previous random indexes again, so peek can report where a random
 * step leads before the show moves.
 */
#include "cvnview/viewer/SlideShow.h"

#include "common/CommandHost.h"
#include "common/NativePath.h"
#include "cvnview/viewer/FileKind.h"

#include <QFileInfo>

namespace corvina {

int slideKindOf(const QString &path, bool isFolder)
{
    // A folder is refused before its name is looked at, so a folder named "x.gif" is not a slide.
    if (isFolder)
        return kSlideFailed;
    // Whether a GIF is animated is decided when it is shown; reading every
    // GIF of a large folder up front would only slow the start.
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return kSlideStill;
    // Any other path takes its kind from FileKindOf, and the FileKind's own numeric value is
    // returned as the code when it is an image kind.
    const FileKind kind = FileKindOf(path);
    return isImageKind(kind) ? int(kind) : kSlideFailed;
}

// Keeps items whose nativePath is empty and whose kind is not kSlideFailed, in list order.
QStringList slidesOfFileList(const QList<ListedFile> &items)
{
    QStringList slides;
    // A name that is not UTF-8 cannot be opened by its text, which would
    // name another file: such files are left out.
    for (const ListedFile &item : items)
        if (item.nativePath.isEmpty() && slideKindOf(item.path, item.folder) != kSlideFailed)
            slides << item.path;
    return slides;
}

QStringList slidesOfEntries(const QStringList &entries)
{
    QStringList slides;
    // The isDir test comes last, so the file system is asked only about names that already passed
    // the raw-byte and extension tests.
    for (const QString &entry : entries)
        if (!hasRawBytes(entry) && slideKindOf(entry, false) != kSlideFailed && !QFileInfo(entry).isDir())
            slides << entry;
    return slides;
}

// A fixed seed makes the random draws repeatable. The index starts at 0 and random mode is off,
// and both pre-drawn indexes stay 0 until start, step or setRandom runs.
SlideSequence::SlideSequence(QStringList slides, unsigned seed)
    : m_slides(std::move(slides))
    , m_rng(seed)
{
}

void SlideSequence::setRandom(bool on)
{
    m_random = on;
    drawAhead();
}

void SlideSequence::start()
{
    m_index = 0;
    // A random start is uniform over all slides, including slide 0.
    if (m_random && count() > 0)
        m_index = std::uniform_int_distribution<int>(0, count() - 1)(m_rng);
    drawAhead();
}

// Uniform over the other slides: a random step always changes the picture
// when there is more than one.
int SlideSequence::draw()
{
    if (count() <= 1)
        return 0;
    // Draws among count-1 values and skips the current index. With count 5 and m_index 2, r is in
    // 0..3 and maps 0→0, 1→1, 2→3, 3→4, so each other slide has chance 1/4.
    int r = std::uniform_int_distribution<int>(0, count() - 2)(m_rng);
    return r >= m_index ? r + 1 : r;
}

void SlideSequence::drawAhead()
{
    // Next and previous are drawn independently and may be the same slide. The draw order is
    // fixed, so a given seed always gives the same sequence.
    m_nextRandom = draw();
    m_prevRandom = draw();
}

int SlideSequence::peek(SlideStep step) const
{
    const int n = count();
    if (n == 0)
        return 0;
    switch (step) {
    // In order mode this wraps forward: with n = 3 and index 2, Next gives 0.
    case SlideStep::Next: return m_random ? m_nextRandom : (m_index + 1 > n - 1 ? 0 : m_index + 1);
    // With index 0, Previous wraps to n-1.
    case SlideStep::Previous: return m_random ? m_prevRandom : (m_index - 1 < 0 ? n - 1 : m_index - 1);
    case SlideStep::First: return 0;
    case SlideStep::Last: return n - 1;
    }
    // Reached only for a SlideStep value outside the four listed cases.
    return m_index;
}

int SlideSequence::step(SlideStep step)
{
    // Moves first and draws afterwards, so the new random indexes are drawn away from the slide
    // now shown.
    m_index = peek(step);
    drawAhead();
    return m_index;
}

SlideMenuRules slideMenuRules(bool automatic, int slideKind, bool overFileList)
{
    SlideMenuRules rules;
    // An automatic show turns off manual navigation. Zoom is allowed only for still and bitmap
    // slides, so animated and failed slides are excluded.
    rules.navigate = !automatic;
    rules.zoom = slideKind == kSlideStill || slideKind == kSlideBitmap;
    rules.addToListBox = overFileList;
    return rules;
}

static QString colourText(int bits)
{
    switch (bits) {
    case 4: return QStringLiteral("16 color  ");
    case 8: return QStringLiteral("256 color  ");
    case 16: return QStringLiteral("High color  ");
    case 24: return QStringLiteral("True color  ");
    // Depths without a name print the number, e.g. 32 gives "32 bits/pixel  ". The trailing spaces
    // keep the compression text apart.
    default: return QString::number(bits) + QLatin1String(" bits/pixel  ");
    }
}

QString slideStatusText(int index, int count, const QString &path, int slideKind, const ImageInfo &info)
{
    // index is zero-based and shown one-based: index 2 of 10 reads "Slide 3 of 10 - name.jpg".
    QString text = QStringLiteral("Slide %1 of %2 - %3").arg(index + 1).arg(count).arg(QFileInfo(path).fileName());
    const bool image = slideKind == kSlideStill || slideKind == kSlideBitmap || slideKind == kSlideAnimated;
    // The bracket is added only for image kinds whose header was read and whose depth is positive,
    // and never for WMF or ICO. colourText and info.compression fill %5%6 back to back.
    if (image && info.ok && info.formatName != u"WMF" && info.formatName != u"ICO" && info.bitsPerPixel > 0)
        text += QStringLiteral(" (%1  %2x%3  %4 bit  %5%6)")
                    .arg(info.formatName)
                    .arg(info.width)
                    .arg(info.height)
                    .arg(info.bitsPerPixel)
                    .arg(colourText(info.bitsPerPixel), info.compression);
    return text;
}

QString slideHelpText()
{
    // Each line padded to the longest so the centred box reads as a table.
    const QStringList lines = {
        QStringLiteral("SHORTCUT TO CONTROL SLIDE SHOW"),
        QString(),
        QStringLiteral("Double Click/Enter/Down Arrow/Right Arrow"),
        QStringLiteral("show next slide"),
        QString(),
        QStringLiteral("Backspace/Up Arrow/Left Arrow"),
        QStringLiteral("show previous slide"),
        QString(),
        QStringLiteral("Home"),
        QStringLiteral("show first slide"),
        QString(),
        QStringLiteral("End"),
        QStringLiteral("show last slide"),
        QString(),
        QStringLiteral("+/-"),
        QStringLiteral("zoom in/out"),
        QString(),
        QStringLiteral("Ctrl+H/Ctrl+T"),
        QStringLiteral("stretch/tile image"),
        QString(),
        QStringLiteral("Space/Insert"),
        QStringLiteral("add file to list box"),
        QString(),
        QStringLiteral("Escape"),
        QStringLiteral("end slide show"),
    };
    // The width is the longest line. Empty lines stay empty, so the blank separators carry no
    // padding.
    qsizetype width = 0;
    for (const QString &line : lines)
        width = std::max(width, line.size());
    QStringList padded;
    for (const QString &line : lines)
        padded << (line.isEmpty() ? line : line.leftJustified(width));
    return padded.join(QLatin1Char('\n'));
}

} // namespace corvina
