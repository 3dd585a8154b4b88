#pragma once
// What a slide show decides without widgets: which files are slides, the
// order they come in, the context menu's rules, the status line and the
// help text. The slide window only shows what this says.

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QString>
#include <QStringList>

#include <random>

namespace corvina {

struct ListedFile;

enum class SlideStep { Next, Previous, First, Last };

// Kind codes of a slide: 0 still image, 1 bitmap, 2 animated GIF, 7 after a
// load error or for a non-image.
inline constexpr int kSlideStill = 0;
inline constexpr int kSlideBitmap = 1;
inline constexpr int kSlideAnimated = 2;
inline constexpr int kSlideFailed = 7;

// By extension only (any GIF is a still until it is shown); a folder is
// never a slide, whatever its name.
int slideKindOf(const QString &path, bool isFolder);
// Folder items are known from the list; list box entries are asked of the
// file system.
QStringList slidesOfFileList(const QList<ListedFile> &items);
QStringList slidesOfEntries(const QStringList &entries);

// The order of slides. In random mode the next and previous indexes are
// drawn when a slide is shown, so the slide due next can be decoded ahead.
class SlideSequence {
public:
    explicit SlideSequence(QStringList slides = {}, unsigned seed = std::random_device{}());

    const QStringList &slides() const { return m_slides; }
    int count() const { return int(m_slides.size()); }
    int index() const { return m_index; }
    QString current() const { return m_slides.value(m_index); }
    bool random() const { return m_random; }
    void setRandom(bool on);

    // The first slide: random in random mode, else 0.
    void start();
    // The index a step leads to, without moving.
    int peek(SlideStep step) const;
    // Moves and returns the new index.
    int step(SlideStep step);

private:
    int draw();
    void drawAhead();

    QStringList m_slides;
    int m_index = 0;
    bool m_random = false;
    int m_nextRandom = 0;
    int m_prevRandom = 0;
    std::mt19937 m_rng;
};

// Which items of the context menu are usable.
struct SlideMenuRules {
    bool navigate = false; // Next, Previous, First, Last, Reload
    bool zoom = false;
    bool addToListBox = false; // visible, with the separator above it
};
SlideMenuRules slideMenuRules(bool automatic, int slideKind, bool overFileList);

// "Slide 3 of 10 - name.jpg" and, for an image whose header was read, the
// header facts in brackets.
QString slideStatusText(int index, int count, const QString &path, int slideKind, const ImageInfo &info);
QString slideHelpText();

} // namespace corvina
