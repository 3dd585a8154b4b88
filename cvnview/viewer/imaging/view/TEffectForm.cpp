/*
 * Builds the modal effects dialog: a list of the ImageOps effects, the original and a preview side
 * by side, and an amount slider paired with a spin box. Choosing an effect or an amount asks the
 * EffectPreviewer for a result on the reduced copy. That result comes back through previewReady
 * and is shown in the after view. OK applies the chosen effect to the full picture in the thread
 * pool and keeps it as the result.
 */
#include "cvnview/viewer/imaging/view/TEffectForm.h"

#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace corvina {

namespace {
TPMultiImage *makePreviewView(QWidget *parent)
{
    auto *view = new TPMultiImage(parent);
    // Stretch together with StretchRatio is the Fit placement, so every preview fills its view,
    // keeps its proportions and is centred.
    view->setDisplayFlags({.stretch = true, .stretchRatio = true, .center = true});
    view->setMinimumSize(TEffectForm::kPreviewSize / 2);
    return view;
}
} // namespace

// The result starts as the given picture, so processedPicture returns it unchanged after Cancel.
TEffectForm::TEffectForm(const QImage &picture, QWidget *parent)
    : QDialog(parent)
    , m_original(picture)
    , m_result(picture)
{
    setWindowTitle(tr("Filters And Effects"));
    setModal(true);

    m_list = new QListWidget(this);
    // Rows follow the order of ImageOps::imageEffects(), so a row number is directly an effect
    // index.
    for (const ImageOps::ImageEffect &e : ImageOps::imageEffects())
        m_list->addItem(e.name);
    m_list->setMaximumWidth(180);

    m_before = makePreviewView(this);
    m_after = makePreviewView(this);
    m_amountLabel = new QLabel(tr("&Amount:"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_spin = new QSpinBox(this);
    m_amountLabel->setBuddy(m_slider);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *previews = new QGridLayout;
    previews->addWidget(new QLabel(tr("Original"), this), 0, 0);
    previews->addWidget(new QLabel(tr("Preview"), this), 0, 1);
    previews->addWidget(m_before, 1, 0);
    previews->addWidget(m_after, 1, 1);
    previews->setRowStretch(1, 1);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amountLabel);
    amountRow->addWidget(m_slider, 1);
    amountRow->addWidget(m_spin);
    auto *right = new QVBoxLayout;
    right->addLayout(previews, 1);
    right->addLayout(amountRow);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_buttons);

    // Both views start on the same reduced copy, so the preview compares like with like.
    m_previewer.setSource(m_original, kPreviewSize);
    m_before->setPicture(m_previewer.source(), false);
    m_after->setPicture(m_previewer.source(), false);

    connect(m_list, &QListWidget::currentRowChanged, this, &TEffectForm::effectChosen);
    // The slider and the spin box mirror each other. setValue emits only on a real change, so the
    // pair settles after one round. Only the slider feeds amountChanged, so a spin box edit
    // reaches it through the slider.
    connect(m_slider, &QSlider::valueChanged, m_spin, &QSpinBox::setValue);
    connect(m_spin, &QSpinBox::valueChanged, m_slider, &QSlider::setValue);
    connect(m_slider, &QSlider::valueChanged, this, &TEffectForm::amountChanged);
    connect(&m_previewer, &EffectPreviewer::previewReady, this, &TEffectForm::showPreview);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TEffectForm::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TEffectForm::reject);

    // Selecting the first row after the connections are made runs effectChosen, which requests the
    // first preview.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TEffectForm::setTransition(FXMethod method, int delayMs, int thickness)
{
    // Only the after view gets the transition, since the original never changes.
    m_after->setFXMethod(method);
    m_after->setFXDelay(delayMs);
    m_after->setFXColRowThick(thickness);
}

int TEffectForm::effect() const
{
    return m_list->currentRow();
}

void TEffectForm::setEffect(int index)
{
    m_list->setCurrentRow(index);
}

int TEffectForm::amount() const
{
    return m_slider->value();
}

void TEffectForm::setAmount(int amount)
{
    m_slider->setValue(amount);
}

void TEffectForm::effectChosen(int row)
{
    const auto &effects = ImageOps::imageEffects();
    if (row < 0 || row >= effects.size())
        return;
    const ImageOps::ImageEffect &e = effects.at(row);
    // Blocked signals keep the new range and the default value from each requesting a preview of
    // their own; the one request at the end covers them.
    const QSignalBlocker blockSlider(m_slider);
    const QSignalBlocker blockSpin(m_spin);
    m_slider->setRange(e.minAmount, e.maxAmount);
    m_spin->setRange(e.minAmount, e.maxAmount);
    m_slider->setValue(e.defaultAmount);
    m_spin->setValue(e.defaultAmount);
    // Only the first preview of a newly chosen effect plays the transition; later amount changes
    // replace it at once.
    m_animateNext = true;
    m_previewer.request(row, e.defaultAmount);
}

void TEffectForm::amountChanged(int amount)
{
    m_previewer.request(effect(), amount);
}

void TEffectForm::showPreview(const QImage &preview)
{
    m_after->setPicture(preview, m_animateNext);
    m_animateNext = false;
}

// The full picture can take a while: it is computed in the thread pool
// while the dialog keeps painting, its buttons disabled.
void TEffectForm::accept()
{
    const int index = effect();
    const int value = amount();
    // The worker gets copies of everything it needs and never touches the dialog.
    const QImage original = m_original;
    QFutureWatcher<QImage> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<QImage>::finished, &loop, &QEventLoop::quit);
    m_buttons->setEnabled(false);
    m_list->setEnabled(false);
    m_slider->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    watcher.setFuture(
        QtConcurrent::run([original, index, value] { return EffectPreviewer::apply(original, index, value); }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    m_buttons->setEnabled(true);
    m_list->setEnabled(true);
    m_slider->setEnabled(true);
    // The controls and the cursor are restored before the result is taken and the dialog closes.
    m_result = watcher.result();
    QDialog::accept();
}

} // namespace corvina
