// The effects dialog: live preview on a reduced copy, OK applies to the
// whole picture, Cancel keeps it; driven through its slots, never exec'd
// by hand.

#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TEffectForm.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace corvina;

namespace {

// Tests pick effects by index, so this looks the effect up by its function pointer in
// ImageOps::imageEffects(); it gives -1 when the pointer is not in that list.
int effectIndex(QImage (*fn)(const QImage &, int))
{
    const auto &effects = ImageOps::imageEffects();
    for (int i = 0; i < effects.size(); ++i)
        if (effects[i].apply == fn)
            return i;
    return -1;
}

// A gradient with a white block over the middle half, so each effect visibly changes pixels; for
// 1200 x 900 the block covers x 300 to 899 and y 225 to 674.
QImage sample(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(200, 40, 10));
    g.setColorAt(1, QColor(10, 90, 220));
    p.fillRect(image.rect(), g);
    p.fillRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2, Qt::white);
    return image;
}

// Runs `act` on the effects dialog once it is up, from inside its exec().
void whenDialogOpens(std::function<void(TEffectForm *)> act)
{
    // A zero-delay shot runs on the next event-loop pass, which is the dialog's own exec() loop,
    // so the dialog is already the active modal widget; a failing QVERIFY only leaves this lambda,
    // and the dialog then stays open.
    QTimer::singleShot(0, qApp, [act] {
        auto *form = qobject_cast<TEffectForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        act(form);
    });
}

} // namespace

class TestEffectForm : public QObject {
    Q_OBJECT

private slots:
    void previewUsesReducedCopy();
    void previewFollowsLatestRequest();
    void previewScalesPixelAmounts();
    void okAppliesToWholePicture();
    void viewReplacesPictureOnOk();
    void viewKeepsPictureOnCancel();
};

void TestEffectForm::previewUsesReducedCopy()
{
    const QImage picture = sample({1200, 900});
    TEffectForm form(picture);
    const int invert = effectIndex(&ImageOps::invert);
    QVERIFY(invert >= 0);
    form.setEffect(invert);
    form.setAmount(100);
    // The preview is built in the background, so this polls until the work is done and a preview
    // exists.
    QTRY_VERIFY(!form.previewer().isBusy() && !form.previewer().preview().isNull());
    const QImage &source = form.previewer().source();
    // The reduced copy fits within kPreviewSize, whatever the size of the picture.
    QVERIFY(source.width() <= TEffectForm::kPreviewSize.width());
    QVERIFY(source.height() <= TEffectForm::kPreviewSize.height());
    QCOMPARE(form.previewer().preview(), ImageOps::invert(source, 100));
    QCOMPARE(form.previewView()->displayedPicture(), form.previewer().preview());
    // Only accept() touches the full picture; until then the processed picture equals the
    // original.
    QCOMPARE(form.processedPicture(), picture); // nothing applied before OK
}

void TestEffectForm::previewFollowsLatestRequest()
{
    EffectPreviewer previewer;
    previewer.setSource(sample({800, 600}), {400, 300});
    const int blur = effectIndex(&ImageOps::blur);
    const int posterize = effectIndex(&ImageOps::posterize);
    QSignalSpy ready(&previewer, &EffectPreviewer::previewReady);
    // A burst like a dragged slider: stale work is dropped, the last wins.
    for (int radius = 1; radius <= 20; ++radius)
        previewer.request(blur, radius);
    // The last request uses another effect, so the check below shows whether the final request is
    // the one that won rather than any blur.
    previewer.request(posterize, 3);
    QTRY_VERIFY(!previewer.isBusy());
    // Twenty-one requests with fewer than 21 signals means at least one was dropped unfinished.
    QVERIFY(ready.count() < 21);
    QCOMPARE(previewer.preview(), ImageOps::posterize(previewer.source(), 3));
}

void TestEffectForm::previewScalesPixelAmounts()
{
    const QImage small = sample({100, 80});
    const int mosaic = effectIndex(&ImageOps::mosaic);
    const int solarize = effectIndex(&ImageOps::solarize);
    // A 40-pixel mosaic on a picture shown at a quarter is 10 pixels there.
    QCOMPARE(EffectPreviewer::apply(small, mosaic, 40, 0.25), ImageOps::mosaic(small, 10));
    QCOMPARE(EffectPreviewer::apply(small, solarize, 100, 0.25), ImageOps::solarize(small, 100));
}

void TestEffectForm::okAppliesToWholePicture()
{
    const QImage picture = sample({640, 480});
    TEffectForm form(picture);
    const int sepia = effectIndex(&ImageOps::sepia);
    form.setEffect(sepia);
    form.setAmount(70);
    // accept() applies the effect at once, so the result is compared without waiting.
    form.accept();
    QCOMPARE(form.processedPicture(), ImageOps::sepia(picture, 70));
    QCOMPARE(form.processedPicture().size(), picture.size());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestEffectForm::viewReplacesPictureOnOk()
{
    TPMultiImage view;
    const QImage picture = sample({300, 200});
    view.setPicture(picture);
    view.setFXMethod(FXMethod::WipeDown);
    const int invert = effectIndex(&ImageOps::invert);
    whenDialogOpens([invert](TEffectForm *form) {
        form->setEffect(invert);
        form->setAmount(100);
        form->accept();
    });
    // Blocks in the dialog's exec() until the scheduled lambda accepts it; true means accepted,
    // and the view's picture is replaced even with a wipe transition set.
    QVERIFY(view.showEffectsDialog());
    QCOMPARE(view.picture(), ImageOps::invert(picture, 100));
}

void TestEffectForm::viewKeepsPictureOnCancel()
{
    TPMultiImage view;
    const QImage picture = sample({300, 200});
    view.setPicture(picture);
    const int emboss = effectIndex(&ImageOps::emboss);
    whenDialogOpens([emboss](TEffectForm *form) {
        form->setEffect(emboss);
        form->setAmount(5);
        form->reject();
    });
    QVERIFY(!view.showEffectsDialog());
    // Equal cache keys mean the view kept the same image data, not just equal pixels.
    QCOMPARE(view.picture().cacheKey(), picture.cacheKey());
}

QTEST_MAIN(TestEffectForm)
#include "tst_effectform.moc"
