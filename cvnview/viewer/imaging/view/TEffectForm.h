#pragma once

// The effects dialog: pick one of the kit's filters or effects and its
// amount, watch it on a reduced copy of the picture, and with OK get it
// applied to the whole picture. Cancel leaves the picture as it was.

#include "cvnview/viewer/imaging/view/EffectPreviewer.h"
#include "cvnview/viewer/imaging/view/ImageTransition.h"

#include <QDialog>
#include <QImage>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QSlider;
class QSpinBox;

namespace corvina {

class TPMultiImage;

class TEffectForm : public QDialog {
    Q_OBJECT
public:
    // Largest size of the copy the preview is computed on.
    static constexpr QSize kPreviewSize{360, 270};

    explicit TEffectForm(const QImage &picture, QWidget *parent = nullptr);

    // The view's transition settings; the preview changes with them when
    // another effect is chosen.
    void setTransition(FXMethod method, int delayMs, int thickness);

    // Index into ImageOps::imageEffects().
    int effect() const;
    void setEffect(int index);
    int amount() const;
    void setAmount(int amount);

    // After OK: the whole picture with the effect; otherwise the picture given.
    const QImage &processedPicture() const { return m_result; }
    const EffectPreviewer &previewer() const { return m_previewer; }
    TPMultiImage *previewView() const { return m_after; }

public slots:
    void accept() override;

private:
    void effectChosen(int row);
    void amountChanged(int amount);
    void showPreview(const QImage &preview);

    QImage m_original;
    QImage m_result;
    EffectPreviewer m_previewer;
    bool m_animateNext = false;
    QListWidget *m_list = nullptr;
    TPMultiImage *m_before = nullptr;
    TPMultiImage *m_after = nullptr;
    QLabel *m_amountLabel = nullptr;
    QSlider *m_slider = nullptr;
    QSpinBox *m_spin = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace corvina
