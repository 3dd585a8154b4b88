// Printing the shown picture: the scripted print dialog points the printer
// at a PDF file at 72 dpi with known margins, and pdftoppm renders the page
// back at the same resolution, so one printer pixel is one rendered pixel.

#include "ImageFakes.h"

#include "common/Dialogs.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "tests/support/TestSupport.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// With the printer at 72 dpi and pdftoppm rendering at 72 dpi, the printable area's top-left
// corner lands at pixel (20, 20) of the rendered page.
constexpr int kMargin = 20; // points, also pixels at 72 dpi

// Left half red, right half blue: a stretch or a lost half shows.
QImage halves(QSize size)
{
    // Fills the whole image blue, then paints columns 0 to width/2 - 1 red. For a width of 60 that
    // is columns 0 to 29; an odd width leaves the middle column blue.
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

bool near(QRgb a, QRgb b)
{
    // Each channel may be off by at most 39, so a rendered red such as (230, 12, 8) still matches
    // qRgb(255, 0, 0), while white, red and blue stay far apart.
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

// Qt Test calls init before each test function (and each data row) and cleanup after it, so every
// case starts with a fresh host, commands and scripted dialogs.
class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placedAtTopLeftOrFitted_data();
    void placedAtTopLeftOrFitted();
    void cancelledOrFailing();

private:
    void printTo(const QString &pdf);
    QImage render(const QString &pdf);

    // Everything is heap-allocated in init and deleted in cleanup. m_command holds a reference to
    // m_fullScreen, and both hold references to m_host, so these must be deleted in reverse order.
    QTemporaryDir *m_dir = nullptr;
    test::FakeImageHost *m_host = nullptr;
    FullScreenCommand *m_fullScreen = nullptr;
    ImageOperationsCommand *m_command = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestPrint::init()
{
    m_dir = new QTemporaryDir;
    m_host = new test::FakeImageHost;
    m_fullScreen = new FullScreenCommand(*m_host, *m_host);
    m_command = new ImageOperationsCommand(*m_host, *m_host, *m_fullScreen);
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestPrint::cleanup()
{
    // Deleted in reverse order of creation, so nothing is deleted while an object built later
    // still refers to it.
    delete m_scope;
    delete m_dialogs;
    delete m_command;
    delete m_fullScreen;
    delete m_host;
    delete m_dir;
}

void TestPrint::printTo(const QString &pdf)
{
    // The lambda runs later, when the command opens its dialog, so pdf is captured by value rather
    // than as the caller's reference. Any dialog other than a QPrintDialog is rejected.
    m_dialogs->dialogHandler = [pdf](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        QPrinter *printer = print->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // 72 dpi makes one device pixel one point, so an A4 page is 595 x 842 pixels and kMargin
        // points is kMargin pixels.
        printer->setResolution(72);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        return int(QDialog::Accepted);
    };
}

QImage TestPrint::render(const QString &pdf)
{
    // With -singlefile, pdftoppm renders only the first page and writes it to the prefix plus
    // ".png", with no page-number suffix.
    const QString prefix = m_dir->filePath(QStringLiteral("page"));
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", pdf, prefix});
    // A timeout (30 s) or a non-zero exit returns a null image, which then fails the page-size
    // comparison.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    // Converted to RGB32 so that pixel() returns opaque colours comparable with qRgb values.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

void TestPrint::placedAtTopLeftOrFitted_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("printed");

    // A4 is 595 x 842 points; the printable area 555 x 802.
    QTest::newRow("fits: one pixel each") << QSize(60, 30) << QSize(60, 30);
    // 1110 x 100 is wider than 555, so it is scaled by 555/1110 = 0.5 on both axes, giving 555 x
    // 50 with the proportions kept.
    QTest::newRow("too wide: fitted") << QSize(1110, 100) << QSize(555, 50);
    // 1604 is twice the printable height 802, so the scale is 0.5: 200 x 1604 prints as 100 x 802.
    QTest::newRow("too tall: fitted") << QSize(200, 1604) << QSize(100, 802);
}

void TestPrint::placedAtTopLeftOrFitted()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, printed);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");

    const QString file = m_dir->filePath(QStringLiteral("shown.png"));
    QVERIFY(halves(picture).save(file));
    m_host->show(file, FileKind::StillImage);
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    printTo(pdf);
    // The click opens the print dialog, and the handler set by printTo answers it.
    m_command->PrintImage1Click();

    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_dialogs->dialogsShown, QStringList{"PrintDialog1"});
    // The host records "off" and then "on" around the print.
    QCOMPARE(m_host->playerLog, QStringList({"off", "on"}));
    const QImage page = render(pdf);
    QCOMPARE(page.size(), QSize(595, 842));

    // r is where the picture should sit on the page. QRect's right() and bottom() are the last
    // pixels inside it: for 555 x 50, right() is 574 and bottom() is 69.
    const QRect r(QPoint(kMargin, kMargin), printed);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // Samples sit 3 pixels inside or outside r's edges, so the edge pixels themselves are never
    // judged. Red is checked near the left corners, blue near the right ones, and white just
    // beyond r's corners and edges.
    const int in = 3;
    const QList<std::pair<QPoint, QRgb>> samples = {
        {r.topLeft() + QPoint(in, in), red},           {QPoint(r.left() + in, r.bottom() - in), red},
        {r.topRight() + QPoint(-in, in), blue},        {r.bottomRight() - QPoint(in, in), blue},
        {r.topLeft() - QPoint(in, in), white},         {r.bottomRight() + QPoint(in, in), white},
        {QPoint(r.right() + in, r.top() + in), white}, {QPoint(r.left() + in, r.bottom() + in), white},
    };
    for (const auto &[point, colour] : samples) {
        // Points that would fall off the rendered page are skipped rather than read.
        if (!page.rect().contains(point))
            continue;
        const QRgb got = page.pixel(point);
        // On failure, the message shows the point and its colour as six hex digits, with the alpha
        // byte masked off.
        QVERIFY2(near(got, colour),
                 qPrintable(QStringLiteral("(%1, %2) is #%3")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))));
    }
}

void TestPrint::cancelledOrFailing()
{
    const QString file = m_dir->filePath(QStringLiteral("shown.png"));
    QVERIFY(halves(QSize(8, 8)).save(file));
    m_host->show(file, FileKind::StillImage);

    // Cancelled: nothing printed, no box.
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    // No handler was set by printTo here, so the dialog gets the provider's default answer. The
    // test expects no PDF and no message box.
    m_command->PrintImage1Click();
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(m_dialogs->messages.isEmpty());

    // A printer that cannot start gets an error box.
    const QString unreachable = m_dir->filePath(QStringLiteral("missing/out.pdf"));
    printTo(unreachable);
    m_command->PrintImage1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QVERIFY2(m_dialogs->messages[0].text.contains(unreachable), qPrintable(m_dialogs->messages[0].text));
    // The second attempt adds another "off"/"on" pair, even though printing failed.
    QCOMPARE(m_host->playerLog, QStringList({"off", "on", "off", "on"}));

    // Nothing shown: no dialog at all.
    m_dialogs->dialogsShown.clear();
    // With the host's image cleared, the command must return before opening any dialog.
    m_host->image->clear();
    m_command->PrintImage1Click();
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
