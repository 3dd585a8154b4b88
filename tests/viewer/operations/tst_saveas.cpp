// Save As on the shown picture, driven through the command object with a
// fake window and scripted answers for the dialog and the boxes: what is
// written (edits, pastes, icons, a GIF's first frame, resizing), where, the
// overwrite prompt, and awkward targets that must leave the old file alone.

#include "ImageFakes.h"

#include "common/Dialogs.h"
#include "common/Settings.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <turbojpeg.h>

#include <random>
#include <sys/mount.h>

using namespace corvina;

namespace {

using test::fixture;
using test::kGifSuite;

QImage rgb(const QImage &image)
{
    // Normalises the format, so that a QCOMPARE between two images compares pixels in the same
    // format on both sides.
    return image.convertToFormat(QImage::Format_RGB32);
}

const QByteArray kCameraMake("Corvina Test Camera");
// The explicit length of 14 keeps the embedded NUL bytes, which a C-string constructor would stop
// at. The test later looks for this whole payload, byte for byte, in the saved file.
const QByteArray kColourProfile = QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(300, '\x5A');

// A camera's EXIF block, little-endian: the maker, the orientation, and a
// second directory as an embedded thumbnail's would be.
QByteArray cameraExif(int orientation)
{
    // A little-endian TIFF header whose last four bytes put the first directory at offset 8.
    QByteArray t("II*\0\x08\0\0\0", 8);
    // u16 appends the low byte first; u32 appends its low 16 bits and then its high 16 bits, so
    // 0x00010203 becomes 03 02 01 00.
    auto u16 = [&t](int v) { t.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The maker string follows the first directory: 8 header bytes, a 2-byte entry count, two
    // 12-byte entries and a 4-byte next-directory offset give 38. The second directory starts
    // after the string and its terminating NUL.
    const int make = 8 + 2 + 2 * 12 + 4;
    const int thumbnail = make + int(kCameraMake.size()) + 1;
    // The Make entry is type 2 (ASCII) and its count includes the NUL; its value is the offset of
    // the string.
    u16(2);
    u16(0x010F); // Make
    u16(2);
    u32(int(kCameraMake.size()) + 1);
    u32(make);
    u16(0x0112); // Orientation
    u16(3);
    u32(1);
    // A one-SHORT value sits inside the 4-byte value field, so the u16(0) after it pads the field.
    u16(orientation);
    u16(0);
    // The next-directory offset links a second directory, the place EXIF keeps a thumbnail's
    // entries.
    u32(thumbnail);
    t.append(kCameraMake).append('\0');
    // The second directory has one entry, and a next-offset of 0 ends the chain.
    u16(1);
    u16(0x0103); // Compression: JPEG, as for a thumbnail
    u16(3);
    u32(1);
    u16(6);
    u16(0);
    u32(0);
    // Prefixed with "Exif" and two NULs, as an APP1 EXIF payload must be.
    return QByteArray("Exif\0\0", 6) + t;
}

QByteArray segment(char marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    // 0xFF, the marker, then a big-endian length that counts its own two bytes but not the marker.
    // A 300-byte payload gives 302, written as 0x01 0x2E.
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + payload;
}

struct ExifFacts {
    QByteArray make;
    int orientation = 0; // 0: no tag
    unsigned thumbnailEntries = 0;
};

// Reads the file's EXIF block with libexif. A file without one leaves every field at its default:
// empty make, orientation 0, no thumbnail entries.
ExifFacts exifFacts(const QString &path)
{
    ExifFacts facts;
    ExifLoader *loader = exif_loader_new();
    exif_loader_write_file(loader, QFile::encodeName(path).constData());
    const unsigned char *block = nullptr;
    unsigned int size = 0;
    exif_loader_get_buf(loader, &block, &size);
    ExifData *exif = exif_data_new();
    // As stored: no fix-ups, no entries dropped or added.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(exif, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    if (block && size)
        exif_data_load_data(exif, block, size);
    // The buffer from exif_loader_get_buf belongs to the loader, so the loader is released only
    // after the data has been loaded from it.
    exif_loader_unref(loader);
    if (ExifEntry *e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_MAKE))
        facts.make = QByteArray(reinterpret_cast<const char *>(e->data), int(e->size)).chopped(1);
    if (ExifEntry *e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        facts.orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
    facts.thumbnailEntries = exif->ifd[EXIF_IFD_1]->count;
    exif_data_unref(exif);
    return facts;
}

// The window with a file list folder and counters for its re-reads.
class SaveHost : public test::FakeImageHost {
public:
    // The fake reports this folder as the file list's, and counts list re-reads and status updates
    // so tests can check which of the two a save caused.
    QString currentFolder() const override { return folder; }
    void refreshFileList() override { ++refreshes; }
    void updateStatus() override { ++statusUpdates; }
    QString folder;
    int refreshes = 0;
    int statusUpdates = 0;
};

// What the user does in the dialog.
struct DialogAnswer {
    // With a.name left empty, the dialog keeps the proposed name, so the command receives the
    // shown file's path as the target.
    QString name; // typed into the name field; empty keeps the proposal
    int format = 3; // PNG
    bool resize = false;
    QSize size; // typed into Width/Height when valid
    bool prompt = true;
    bool accept = true;
};

} // namespace

// m_proposedName and m_proposedSize are filled by the dialog handler before it changes any field,
// so tests can check what the command offered.
class TestSaveAs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writesWhatTheViewHolds_data();
    void writesWhatTheViewHolds();
    void picturesReadFromTheShownFile_data();
    void picturesReadFromTheShownFile();
    void nothingShownOrCancelled();
    void overwrite_data();
    void overwrite();
    void awkwardTargets_data();
    void awkwardTargets();
    void fullOrReadOnlyFileSystem_data();
    void fullOrReadOnlyFileSystem();
    void turnedJpegKeepsItsPixels_data();
    void turnedJpegKeepsItsPixels();
    void listReReadOnlyForItsOwnFolder_data();
    void listReReadOnlyForItsOwnFolder();

private:
    void answer(const DialogAnswer &a);
    QString write(const QString &name, const QImage &image);

    QTemporaryDir *m_dir = nullptr;
    SaveHost *m_host = nullptr;
    FullScreenCommand *m_fullScreen = nullptr;
    ImageOperationsCommand *m_command = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
    // What the dialog showed when it opened.
    QString m_proposedName;
    QSize m_proposedSize;
};

void TestSaveAs::init()
{
    // Settings are cleared and then the conversion options are fixed, so each case saves with
    // known JPEG quality, TIFF compression and overwrite prompting, whatever an earlier case
    // stored.
    test::clearSettings();
    WriteIntegerSetting("\\Conversion", "ConvertTo", 0);
    WriteIntegerSetting("\\Conversion", "SaveRes", 0);
    WriteIntegerSetting("\\Conversion", "JPGSaveQuality", 80);
    WriteIntegerSetting("\\Conversion", "JPGSmoothQuality", 0);
    WriteIntegerSetting("\\Conversion", "TIFFCompression", 0);
    WriteBoolSetting("\\Conversion", "SavePNGInterlaced", false);
    WriteBoolSetting("\\Conversion", "PromptOverwrite", true);
    m_dir = new QTemporaryDir;
    m_host = new SaveHost;
    // The trailing slash lets a later test form a target path as folder + name.
    m_host->folder = m_dir->path() + QLatin1Char('/');
    m_fullScreen = new FullScreenCommand(*m_host, *m_host);
    m_command = new ImageOperationsCommand(*m_host, *m_host, *m_fullScreen);
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_host->area.show();
    m_proposedName.clear();
    m_proposedSize = QSize();
}

void TestSaveAs::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_command;
    delete m_fullScreen;
    delete m_host;
    delete m_dir;
}

QString TestSaveAs::write(const QString &name, const QImage &image)
{
    // The format comes from the file name's suffix. A failure only warns, and the path is still
    // returned, so the check that reads the file is the one that fails.
    const QString path = m_dir->filePath(name);
    if (!image.save(path))
        qWarning("fixture %s not written", qPrintable(name));
    return path;
}

void TestSaveAs::answer(const DialogAnswer &a)
{
    // Captures a by value because the handler runs later, inside SaveAs1Click. Any other dialog,
    // or the form in a mode other than Save, is rejected.
    m_dialogs->dialogHandler = [this, a](QDialog *dialog) {
        auto *form = qobject_cast<TConvertForm *>(dialog);
        if (!form || form->mode() != TConvertForm::Mode::Save)
            return int(QDialog::Rejected);
        m_proposedName = form->TargetDir->text();
        m_proposedSize = QSize(form->Width->value(), form->Height->value());
        if (!a.name.isEmpty())
            form->TargetDir->setText(a.name);
        form->RadioGroup1->setCurrentIndex(a.format);
        form->Resize->setChecked(a.resize);
        if (a.size.isValid()) {
            form->Width->setValue(a.size.width());
            form->Height->setValue(a.size.height());
        }
        form->PromptOverwrite->setChecked(a.prompt);
        // BitBtn1Click is the form's accepting button and BitBtn2Click its cancelling one. The
        // form's result is returned as the dialog's exec result.
        if (a.accept)
            form->BitBtn1Click();
        else
            form->BitBtn2Click();
        return form->result();
    };
}

void TestSaveAs::writesWhatTheViewHolds_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("keepResize");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("unchanged") << "" << false << fixture();
    QTest::newRow("flipped") << "flip" << false << fixture().mirrored(true, false);
    // Rotating by 90 degrees swaps the fixture's width and height, so the proposed size must be
    // the turned size, not the file's.
    QTest::newRow("rotated") << "rotate" << false << fixture().transformed(QTransform().rotate(90));
    // A checked "Resize" with the proposed size must not stretch the
    // rotated picture back to the file's 4 x 2.
    QTest::newRow("rotated, resize kept") << "rotate" << true << fixture().transformed(QTransform().rotate(90));
    QImage pasted(3, 5, QImage::Format_RGB32);
    pasted.fill(qRgb(10, 20, 30));
    // The pasted image replaces the view's picture, so both the proposed size (3 x 5) and the
    // saved pixels must come from the clipboard image.
    QTest::newRow("pasted") << "paste" << false << pasted;
}

void TestSaveAs::writesWhatTheViewHolds()
{
    QFETCH(QString, edit);
    QFETCH(bool, keepResize);
    QFETCH(QImage, expected);

    const QString shown = write(QStringLiteral("shown.bmp"), fixture());
    m_host->show(shown, FileKind::StillImage);
    if (edit == QLatin1String("flip"))
        m_command->FlipImage1Click();
    else if (edit == QLatin1String("rotate"))
        m_command->RotateImage1Click();
    else if (edit == QLatin1String("paste")) {
        // The clipboard image and the expected image are the same, so the saved PNG must match the
        // pasted pixels exactly.
        QGuiApplication::clipboard()->setImage(expected);
        m_command->PasteFromClipboard1Click();
    }

    DialogAnswer a;
    a.name = QStringLiteral("saved");
    a.resize = keepResize;
    answer(a);
    // Format index 3 with the name "saved" produces saved.png in the list's folder. That folder is
    // the host's own, so the list is re-read once.
    m_command->SaveAs1Click();

    // The shown file is proposed and its picture's own size offered.
    QCOMPARE(m_proposedName, shown);
    QCOMPARE(m_proposedSize, expected.size());
    const LoadResult saved = loadImage(m_dir->filePath(QStringLiteral("saved.png")));
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(rgb(saved.image), rgb(expected));
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_host->playerLog, QStringList({"off", "on"}));
    QCOMPARE(m_host->refreshes, 1);
    // The shown file itself is untouched.
    QCOMPARE(rgb(loadImage(shown).image), rgb(fixture()));
}

void TestSaveAs::picturesReadFromTheShownFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("icon over white") << "icon";
    QTest::newRow("animated GIF, first frame") << "gif";
    QTest::newRow("halved") << "resize";
}

void TestSaveAs::picturesReadFromTheShownFile()
{
    QFETCH(QString, kind);

    DialogAnswer a;
    a.name = QStringLiteral("saved");
    // BMP is format index 0.
    a.format = 0; // BMP: no alpha, so an icon's transparent pixels must turn white
    QString shown;
    QImage expected;
    if (kind == QLatin1String("icon")) {
        if (!QImageWriter::supportedImageFormats().contains("ico"))
            QSKIP("no icon writer for the fixture");
        QImage icon(2, 2, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        icon.setPixel(0, 0, qRgba(0, 0, 255, 255));
        shown = write(QStringLiteral("shown.ico"), icon);
        m_host->show(shown, FileKind::StillImage);
        expected = QImage(2, 2, QImage::Format_RGB32);
        expected.fill(Qt::white);
        expected.setPixel(0, 0, qRgb(0, 0, 255));
    } else if (kind == QLatin1String("gif")) {
        // The proposed name must still be the GIF's path. Its expected picture is whatever
        // loadImage returns for the file, taken here as its first frame.
        shown = kGifSuite + QStringLiteral("animation.gif");
        m_host->show(shown, FileKind::AnimatedGif);
        expected = loadImage(shown).image;
        QVERIFY(!expected.isNull());
    } else {
        shown = write(QStringLiteral("shown.png"), fixture());
        m_host->show(shown, FileKind::StillImage);
        a.resize = true;
        a.size = QSize(2, 2);
        // QImage::scaled with defaults ignores the aspect ratio and does not smooth, so the 4 x 2
        // fixture becomes 2 x 2 by picking pixels.
        expected = fixture().scaled(2, 2);
    }
    answer(a);
    m_command->SaveAs1Click();

    QCOMPARE(m_proposedName, shown);
    const LoadResult saved = loadImage(m_dir->filePath(QStringLiteral("saved.bmp")));
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(rgb(saved.image), rgb(expected));
}

void TestSaveAs::nothingShownOrCancelled()
{
    // No picture in the view, whatever the file list's focus.
    m_host->state.setCurrentFile(m_dir->filePath(QStringLiteral("gone.png")));
    m_host->state.setCurrentKind(FileKind::StillImage);
    // Default answers: the dialog, had it opened, would have accepted.
    answer({});
    m_command->SaveAs1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Please select file(s) first"));
    QVERIFY(m_dialogs->dialogsShown.isEmpty());

    // A picture shown but the dialog cancelled: nothing written.
    m_dialogs->messages.clear();
    const QString shown = write(QStringLiteral("shown.png"), fixture());
    m_host->show(shown, FileKind::StillImage);
    DialogAnswer cancel;
    cancel.name = QStringLiteral("saved");
    cancel.accept = false;
    answer(cancel);
    m_command->SaveAs1Click();
    // The dialog opened once and was cancelled: no file, no box, no re-read. The host still logs
    // "off" then "on".
    QCOMPARE(m_dialogs->dialogsShown.size(), 1);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("saved.png"))));
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_host->refreshes, 0);
    QCOMPARE(m_host->playerLog, QStringList({"off", "on"}));
}

void TestSaveAs::overwrite_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("asked, yes") << true << int(MbYes) << true;
    QTest::newRow("asked, no") << true << int(MbNo) << false;
    // Reply 0 queues no scripted answer, since no box is expected when prompting is off.
    QTest::newRow("not asked") << false << 0 << true;
}

void TestSaveAs::overwrite()
{
    QFETCH(bool, prompt);
    QFETCH(int, reply);
    QFETCH(bool, replaced);

    const QString shown = write(QStringLiteral("shown.png"), fixture());
    QImage old(1, 1, QImage::Format_RGB32);
    old.fill(Qt::black);
    const QString target = write(QStringLiteral("old.png"), old);
    // Owner read/write plus group read. The save must leave exactly these permissions on the
    // replaced file, and also when the reply is no.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QByteArray before = test::readFile(target);
    m_host->show(shown, FileKind::StillImage);
    // Flipping makes the new picture differ from both the old 1 x 1 black file and the shown file,
    // so a replacement is visible.
    m_command->FlipImage1Click();
    if (reply)
        m_dialogs->messageAnswers << reply;
    DialogAnswer a;
    a.name = QStringLiteral("old");
    a.prompt = prompt;
    answer(a);
    m_command->SaveAs1Click();

    if (prompt) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Overwrite ") + target + QStringLiteral("?"));
    } else {
        QVERIFY(m_dialogs->messages.isEmpty());
    }
    if (replaced) {
        QCOMPARE(rgb(loadImage(target).image), rgb(fixture().mirrored(true, false)));
        QCOMPARE(m_host->refreshes, 1);
    } else {
        QCOMPARE(test::readFile(target), before);
        QCOMPARE(m_host->refreshes, 0);
    }
    QCOMPARE(QFileInfo(target).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    // The temporary file is gone either way.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestSaveAs::awkwardTargets_data()
{
    QTest::addColumn<QString>("target");
    // Each row gives the typed name, the start of the one error box expected (empty for none), and
    // the file that must receive the new picture (empty for none).
    QTest::addColumn<QString>("errorStart"); // empty: saved, no error
    QTest::addColumn<QString>("written"); // the file that must hold the new picture

    QTest::newRow("a folder named like a picture") << "folder.png"
                                                   << "Cannot save "
                                                   << "";
    QTest::newRow("no file name") << "sub/"
                                  << "Please enter a file name"
                                  << "";
    QTest::newRow("missing folder") << "nowhere/new"
                                    << "Cannot create "
                                    << "";
    QTest::newRow("read-only folder") << "locked/old"
                                      << "Cannot create "
                                      << "";
    QTest::newRow("too large a resize") << "huge"
                                        << ""
                                        << "";
    // Saving over the shown file itself is allowed: shown.png then holds the flipped picture.
    QTest::newRow("the shown file itself") << "shown"
                                           << ""
                                           << "shown.png";
    // link.png is a symbolic link to real.png, so the save must write real.png's contents and
    // leave link.png a link.
    QTest::newRow("a symbolic link") << "link"
                                     << ""
                                     << "real.png";
}

void TestSaveAs::awkwardTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, errorStart);
    QFETCH(QString, written);

    QImage old(1, 1, QImage::Format_RGB32);
    old.fill(Qt::black);
    const QString shown = write(QStringLiteral("shown.png"), fixture());
    // folder.png is a directory, so the name "folder.png" names a folder and not a picture file.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("folder.png")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("locked")));
    const QString locked = write(QStringLiteral("locked/old.png"), old);
    const QString real = write(QStringLiteral("real.png"), old);
    QVERIFY(QFile::link(real, m_dir->filePath(QStringLiteral("link.png"))));
    const QString huge = write(QStringLiteral("huge.png"), old);
    // locked keeps read and execute but loses write, so nothing can be created in it. A user who
    // can still write there (such as root) makes the locked row meaningless, hence the skip.
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
    if (target.startsWith(QLatin1String("locked")) && QFileInfo(m_dir->filePath("locked")).isWritable())
        QSKIP("the folder stays writable for this user");
    // Every file is recorded, and afterwards each must be unchanged unless it is the one named by
    // written. With written empty, no path ends with "/", so all of them are compared.
    const QStringList untouched = {locked, real, huge, shown};
    QHash<QString, QByteArray> before;
    for (const QString &path : untouched)
        before.insert(path, test::readFile(path));

    m_host->show(shown, FileKind::StillImage);
    m_command->FlipImage1Click();
    // Any overwrite prompt is answered yes, so a refusal can only come from the target itself.
    m_dialogs->defaultMessageAnswer = MbYes;
    DialogAnswer a;
    a.name = target;
    if (target == QLatin1String("huge")) {
        a.resize = true;
        a.size = QSize(99999, 99999);
        // The expected error text is built from kPixelLimitMessage with 99999 as both the width
        // and the height.
        errorStart = QString::fromLatin1(kPixelLimitMessage).arg(99999).arg(99999);
    }
    answer(a);
    m_command->SaveAs1Click();

    QList<ScriptedDialogProvider::Shown> errors;
    for (const auto &m : m_dialogs->messages)
        if (m.kind == MsgKind::Error)
            errors << m;
    if (errorStart.isEmpty()) {
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].text.startsWith(errorStart), qPrintable(errors[0].text));
    }
    for (const QString &path : untouched)
        if (!path.endsWith(QLatin1Char('/') + written))
            QCOMPARE(test::readFile(path), before.value(path));
    if (!written.isEmpty()) {
        QCOMPARE(rgb(loadImage(m_dir->filePath(written)).image), rgb(fixture().mirrored(true, false)));
        // A link stays a link to the file it named.
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("link.png"))).isSymLink());
    }
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder.png"))).isDir());
    // Gives the owner write access to locked again, so the temporary folder and locked/old.png can
    // be removed afterwards.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSaveAs::fullOrReadOnlyFileSystem_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << "No space left on device";
    QTest::newRow("read-only file system") << true << "is not writable";
}

// A small file system of its own (root may write anywhere else): the save
// fails with a box, the file it would replace keeps its bytes and no
// temporary file is left behind.
void TestSaveAs::fullOrReadOnlyFileSystem()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    const QString mnt = m_dir->filePath(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(mnt));
    // A 64 KiB tmpfs fills quickly and can be made read-only, even for root, which can write
    // anywhere else.
    if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("cannot mount a small file system here (needs root)");
    // A lazy detach unmounts the file system when the test returns, including when a check fails
    // early.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mnt).constData(), MNT_DETACH); });
    QImage old(1, 1, QImage::Format_RGB32);
    old.fill(Qt::black);
    const QString target = write(QStringLiteral("mnt/old.png"), old);
    const QByteArray before = test::readFile(target);
    QVERIFY(!before.isEmpty());
    if (readOnly)
        QVERIFY(::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0);
    // Noise does not compress: far more than the 64 KiB there is room for.
    QImage noise(400, 400, QImage::Format_RGB32);
    // A fixed seed gives the same noise every run. In RGB32, setPixel ignores the top byte of each
    // random 32-bit value.
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random());
    // The shown file lives outside the mount, so only the save targets the small file system.
    const QString shown = write(QStringLiteral("noise.png"), noise);
    m_host->show(shown, FileKind::StillImage);
    m_dialogs->defaultMessageAnswer = MbYes;
    DialogAnswer a;
    a.name = QStringLiteral("mnt/old");
    answer(a);
    m_command->SaveAs1Click();

    QList<ScriptedDialogProvider::Shown> errors;
    for (const auto &m : m_dialogs->messages)
        if (m.kind == MsgKind::Error)
            errors << m;
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].text.startsWith(QStringLiteral("Cannot ")), qPrintable(errors[0].text));
    // The box must name the target and contain the system's reason text, such as the message for
    // ENOSPC.
    QVERIFY2(errors[0].text.contains(target) && errors[0].text.contains(reason), qPrintable(errors[0].text));
    QCOMPARE(test::readFile(target), before);
    // Only old.png may remain on the mount, so no partial or temporary file is left behind.
    QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.png")});
    QCOMPARE(m_host->refreshes, 0);
}

void TestSaveAs::turnedJpegKeepsItsPixels_data()
{
    QTest::addColumn<QString>("edits"); // F flip, R rotate 90, B brighter
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation"); // the source's EXIF tag, 0: none
    // Largest difference of a channel from the turned pixels; -1: encoded
    // again at the poor quality set, so far off. Turns that swap rows and
    // columns may differ by 2: the decoder's integer inverse DCT rounds
    // between its row and column passes, so transposed blocks round apart.
    QTest::addColumn<int>("tolerance");
    // A 64 x 48 picture is a whole number of 8 x 8 blocks, so the turn can move blocks without
    // encoding again.
    QTest::newRow("rotate") << "R" << QSize(64, 48) << 0 << 2;
    QTest::newRow("flip") << "F" << QSize(64, 48) << 0 << 0;
    // A flip followed by two quarter turns is a vertical flip; four quarter turns are no change at
    // all.
    QTest::newRow("flip, rotate, rotate") << "FRR" << QSize(64, 48) << 0 << 0;
    QTest::newRow("four turns give the same pixels") << "RRRR" << QSize(64, 48) << 0 << 0;
    // The source is shown upright via its tag 6, so the edits apply to the upright picture, and
    // the saved file must carry the result with orientation 1.
    QTest::newRow("a photo tagged 6, flipped") << "F" << QSize(64, 48) << 6 << 2;
    QTest::newRow("a photo tagged 6, four turns") << "RRRR" << QSize(64, 48) << 6 << 2;
    QTest::newRow("a photo tagged 4, flipped") << "F" << QSize(64, 48) << 4 << 0;
    // 70 x 45 is not a multiple of 8 on either side. The test demands encoded output with the full
    // 45 x 70 size kept, rather than cropped edges.
    QTest::newRow("partial blocks: encoded, nothing cropped") << "R" << QSize(70, 45) << 0 << -1;
    // The brightness step is not a block move, so the whole picture is encoded at quality 10 and
    // differs by more than 8 somewhere.
    QTest::newRow("another edit: encoded") << "RB" << QSize(64, 48) << 0 << -1;
}

// Flips and quarter turns of a JPEG saved as JPEG move its blocks: the new
// file decodes to exactly the turned pixels, whatever the quality setting
// (a poor one here). Anything else is encoded as before.
void TestSaveAs::turnedJpegKeepsItsPixels()
{
    QFETCH(QString, edits);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(int, tolerance);
    // A poor quality setting makes any new encoding show up as a large difference.
    WriteIntegerSetting("\\Conversion", "JPGSaveQuality", 10);
    QImage source(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            source.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256));
    // Full-resolution colour, as cameras at their best quality write: with
    // halved colour, decoders smooth it unevenly, so mirrored files decode
    // a level or two apart even when their blocks are exactly mirrored.
    QByteArray jpeg;
    {
        tjhandle tj = tjInitCompress();
        unsigned char *out = nullptr;
        unsigned long outSize = 0;
        // Qt's RGB32 on a little-endian machine stores bytes as B, G, R, unused, which matches
        // TJPF_BGRX. bytesPerLine is passed as the row pitch.
        QVERIFY(tjCompress2(tj, source.constBits(), source.width(), int(source.bytesPerLine()), source.height(),
                            TJPF_BGRX, &out, &outSize, TJSAMP_444, 92, 0)
                == 0);
        jpeg = QByteArray(reinterpret_cast<const char *>(out), int(outSize));
        tjFree(out);
        tjDestroy(tj);
    }
    if (orientation)
        jpeg = jpeg.left(2) + segment('\xE1', cameraExif(orientation)) + segment('\xE2', kColourProfile) + jpeg.mid(2);
    const QString shown = m_dir->filePath(QStringLiteral("photo.jpg"));
    test::writeFile(shown, jpeg);
    if (orientation)
        QCOMPARE(exifFacts(shown).thumbnailEntries, 1u);
    // What the view shows, upright, turned here by the same steps.
    QImage expected = loadImage(shown).image.convertToFormat(QImage::Format_RGB32);
    m_host->show(shown, FileKind::StillImage);
    for (const QChar e : edits) {
        if (e == u'F') {
            m_command->FlipImage1Click();
            expected = expected.mirrored(true, false);
        } else if (e == u'R') {
            m_command->RotateImage1Click();
            expected = expected.transformed(QTransform().rotate(90));
        } else {
            // B changes the view only; expected stays as it was, which is why such rows must
            // differ.
            m_command->IncreaseBrightness1Click();
        }
    }
    DialogAnswer a;
    a.name = QStringLiteral("turned");
    a.format = 1; // JPG
    answer(a);
    m_command->SaveAs1Click();
    QVERIFY(m_dialogs->messages.isEmpty());
    const QString target = m_dir->filePath(QStringLiteral("turned.jpg"));
    const LoadResult saved = loadImage(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(saved.image.size(), expected.size());
    const QImage got = saved.image.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb p = got.pixel(x, y), q = expected.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    if (tolerance >= 0)
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    else
        QVERIFY2(worst > 8, qPrintable(QString::number(worst)));
    // No tag left to turn it once more.
    QCOMPARE(queryImageInfo(target).orientation, 1);
    if (orientation && tolerance >= 0) {
        // Turned in the file: the camera's data and colour profile stay, the
        // thumbnail that showed the old turn goes.
        const ExifFacts facts = exifFacts(target);
        QCOMPARE(facts.make, kCameraMake);
        QCOMPARE(facts.orientation, 1);
        QCOMPARE(facts.thumbnailEntries, 0u);
        QVERIFY(test::readFile(target).contains(kColourProfile));
    }
}

void TestSaveAs::listReReadOnlyForItsOwnFolder_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("refreshes");

    QTest::newRow("bare name") << "saved" << 1;
    // %1 is replaced by the temporary folder's path, making the target absolute.
    QTest::newRow("full path in the list's folder") << "%1/saved" << 1;
    QTest::newRow("another folder") << "%1/sub/saved" << 0;
    // Linux names are case-sensitive: another case is another folder.
    QTest::newRow("the folder in other case") << "%1/SUB/saved" << 0;
}

void TestSaveAs::listReReadOnlyForItsOwnFolder()
{
    QFETCH(QString, target);
    QFETCH(int, refreshes);

    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("SUB")));
    m_host->show(write(QStringLiteral("shown.png"), fixture()), FileKind::StillImage);
    // The list's folder is set without a trailing slash, which is harmless here because the target
    // in this row is absolute.
    if (target.contains(QLatin1String("SUB")))
        m_host->folder = m_dir->filePath(QStringLiteral("sub"));
    DialogAnswer a;
    a.name = target.contains(QLatin1String("%1")) ? target.arg(m_dir->path()) : target;
    answer(a);
    m_command->SaveAs1Click();

    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_host->refreshes, refreshes);
    // Each save triggers exactly one of the two: a list re-read when the target is in the list's
    // folder, a status update otherwise.
    QCOMPARE(m_host->statusUpdates, 1 - refreshes);
    // An absolute name is used as typed. A bare name is joined to the folder, which init gives a
    // trailing slash, and ".png" is added as for format 3.
    const QString expected = (a.name.startsWith(QLatin1Char('/')) ? a.name : m_host->folder + a.name) + ".png";
    QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
}

QTEST_MAIN(TestSaveAs)
#include "tst_saveas.moc"
