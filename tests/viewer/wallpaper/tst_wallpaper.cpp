// The wallpaper dialog and command against a recording desktop, and each
// real mechanism against a stand-in of its desktop: GSettings in memory,
// a Plasma shell on the private session bus, xfconf-query and feh as scripts,
// and feh for real on a private X server.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "cvnview/viewer/WallpaperApplier.h"
#include "cvnview/viewer/WallpaperCommand.h"
#include "cvnview/viewer/WallpaperForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

using namespace corvina;
using namespace corvina::test;

// Registering both enums with the meta-type system lets QTest data columns hold them and lets
// QFETCH read them back.
Q_DECLARE_METATYPE(WallpaperDisplay)
Q_DECLARE_METATYPE(WallpaperStyle)

namespace {

// Spaces, quotes, a backslash, a newline, a leading dash, non-ASCII.
const QString kAwkwardName = QStringLiteral("-my \"wall\" 'paper'\\\nÄrger €.bmp");

// Host for the command with the focus set directly through the public `focused` path. An empty
// path means no item is focused, so focusedFile() returns nullopt. Names passed to
// reportUnavailable are collected in `unavailable` rather than shown.
class FakeHost : public test::BasicCommandHost {
public:
    AppState &appState() override { return m_state; }
    // The folder comes from passing `focused` to folderOf, and the empty string is passed through
    // when nothing is focused.
    QString currentFolder() const override { return folderOf(focused); }
    std::optional<ListedFile> focusedFile() const override
    {
        // The ListedFile carries the focused path with 0 and false as its other two fields.
        return focused.isEmpty() ? std::nullopt : std::optional<ListedFile>(ListedFile{focused, 0, false});
    }
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    QString focused;
    QStringList unavailable;

private:
    // Each FakeHost owns its own AppState, so a test that builds a new host starts from a state no
    // earlier test has touched.
    AppState m_state;
};

// The desktop double: records what it is handed and the picture's pixels at
// that moment.
struct Applied {
    // The path exactly as apply() received it, so tests can check awkward names and alternating
    // file names.
    QString picture;
    WallpaperStyle style;
    // The pixels are loaded at the moment of the call. A later rewrite of the same file cannot
    // change this entry, which lets each call's colour be checked on its own.
    QImage image;
};

// Applier whose every call is appended to a log owned by the caller. It answers with success or a
// fixed refusal, depending on m_ok. m_bmp decides what readsBmp() tells the command, and so
// whether a BMP or a PNG is handed over.
class RecordingApplier : public WallpaperApplier {
public:
    // The log is not owned and must outlive the applier. The defaults describe a desktop that
    // reads BMP and accepts the picture.
    explicit RecordingApplier(QList<Applied> *log, bool ok = true, bool bmp = true)
        : m_log(log)
        , m_ok(ok)
        , m_bmp(bmp)
    {
    }
    QString name() const override { return QStringLiteral("test"); }
    bool readsBmp() const override { return m_bmp; }
    ApplyOutcome apply(const QString &picture, WallpaperStyle style) override
    {
        m_log->append({picture, style, loadImage(picture).image});
        // On refusal the error is "the desktop said no". failuresLeaveEverythingAsItWas expects
        // this text after the command's own message.
        return {m_ok, m_ok ? QString() : QStringLiteral("the desktop said no")};
    }

private:
    QList<Applied> *m_log;
    bool m_ok;
    bool m_bmp;
};

// Control Panel\Desktop lies outside the program's own key.
QString desktopValue(const QString &name)
{
    // Opening with false does not create the key. A missing key or value reads as "-", so a
    // comparison can tell an absent value from an empty one.
    TRegistry reg;
    return reg.OpenKey(desktopKey(), false) && reg.ValueExists(name) ? reg.ReadString(name) : QStringLiteral("-");
}

void setDesktopValue(const QString &name, const QString &value)
{
    TRegistry reg;
    // Opening with true creates Control Panel\Desktop if needed; neither call's result is checked.
    reg.OpenKey(desktopKey(), true);
    reg.WriteString(name, value);
}

QImage solid(const QSize &size, const QColor &colour)
{
    // RGB32 carries no alpha, so every filled pixel is opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Left half red, right half blue: shows where the picture went.
QImage halves(const QSize &size)
{
    QImage image = solid(size, Qt::red);
    // The right part starts at width/2 and gets any odd column. A width of 40 gives red on x 0..19
    // and blue on x 20..39; a width of 41 gives blue on x 20..40.
    QPainter(&image).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

QString writeImage(const QString &path, const QImage &image, const char *format)
{
    // QVERIFY2 returns from the function it sits in, so it is wrapped in a void lambda. A failed
    // save records the failure, and the path is still returned.
    [&] { QVERIFY2(image.save(path, format), qPrintable(path)); }();
    return path;
}

QString gsetting(const char *schema, const char *key)
{
    // The schema has to be installed: g_settings_new aborts on an unknown schema id. The string
    // from g_settings_get_string is newly allocated and freed with g_free, and the settings object
    // is released with g_object_unref.
    GSettings *settings = g_settings_new(schema);
    gchar *value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    g_object_unref(settings);
    return text;
}

QString pathOfUri(const QString &uri)
{
    // No GError is asked for. A URI that does not name a local file yields null, and the function
    // then returns an empty path.
    gchar *name = g_filename_from_uri(uri.toUtf8().constData(), nullptr, nullptr);
    const QString path = name ? QFile::decodeName(name) : QString();
    g_free(name);
    return path;
}

QStringList nulSeparated(const QByteArray &data)
{
    QStringList out;
    // The scripts end every argument with a NUL, so splitting leaves one empty part at the end.
    // For example "a\0b\0" gives "a", "b", "", and the trailing empty part is dropped below. A
    // genuinely empty last argument is dropped the same way.
    for (const QByteArray &part : data.split('\0'))
        out << QFile::decodeName(part);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The Plasma shell as far as the wallpaper needs it: it keeps each script
// and answers with an error while told to.
class FakePlasmaShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    // Every script received, in order of arrival. It is appended on the shell's thread and read by
    // the test under `mutex`.
    QStringList scripts;
    // While this is non-empty, each call is answered with a D-Bus Failed error carrying this text.
    QString refusal;
    // Shared between the shell thread, which runs the slot, and the test thread, which sets
    // `refusal` and reads `scripts`.
    QMutex mutex;

public Q_SLOTS:
    // ExportAllSlots exports this slot as a D-Bus method. After sendErrorReply, QtDBus sends the
    // error instead of a reply, so the empty return value is discarded.
    QString evaluateScript(const QString &script)
    {
        QMutexLocker lock(&mutex);
        // The script is recorded before the refusal is checked, so a refused call still appears in
        // `scripts`.
        scripts << script;
        if (!refusal.isEmpty())
            sendErrorReply(QDBusError::Failed, refusal);
        return {};
    }
};

} // namespace

// QtTest runs the private slots in declaration order. init and cleanup wrap every test function
// and every data row.
class TestWallpaper : public QObject {
    Q_OBJECT
private slots:
    // Process-wide setup runs once: environment variables, compiled schemas, the shell on the bus
    // and the tool scripts.
    void initTestCase();
    void cleanupTestCase();
    // Per-run reset: settings, the desktop key, the data folder, a scripted dialog provider and a
    // fresh temporary folder.
    void init();
    void cleanup();

    void dialogOpensWithTheStoredLayout_data();
    void dialogOpensWithTheStoredLayout();
    void dialogControls();
    void setAsStoresLayoutAndApplies_data();
    void setAsStoresLayoutAndApplies();
    void setAsWithoutFocusedItemDoesNothing();
    void cancelChangesNothing();
    void bitmapIsUsedInPlace();
    void rewrittenBitmapReachesTheDesktopUnderANewName();
    void pngForToolsWithoutBmp();
    void conversion_data();
    void conversion();
    void failuresLeaveEverythingAsItWas_data();
    void failuresLeaveEverythingAsItWas();

    void mechanismByDesktop_data();
    void mechanismByDesktop();
    void layoutAndPathByDesktop_data();
    void layoutAndPathByDesktop();
    void gsettingsFailuresAreErrors_data();
    void gsettingsFailuresAreErrors();
    void plasmaRefusalOrAbsenceIsAnError();
    void xfceFailuresAreErrors();
    void fehPaintsTheRootWindow_data();
    void fehPaintsTheRootWindow();

private:
    // The values travel through the int column "mechanism" and are cast back in
    // layoutAndPathByDesktop.
    enum Mechanism { Gnome, Cinnamon, Mate, Plasma, Xfce, Feh };
    // Runs a mechanism on picture; returns the layout value and the picture
    // as the desktop now holds them.
    QPair<QString, QString> runMechanism(Mechanism mechanism, const QString &picture, WallpaperStyle style);
    // Writes an owner-executable script into m_tools/bin and returns its path.
    QString writeFakeTool(const QString &name, const QByteArray &body);

    // True when this process is a child started by gsettingsFailuresAreErrors. initTestCase and
    // cleanupTestCase then do nothing.
    bool m_child = false;
    // Whether glib-compile-schemas exited with 0; without it the Cinnamon and MATE rows skip.
    bool m_schemas = false;
    // Holds the schemas, the scripts, the xfconf store and call logs, and feh's argument log. All
    // of these are removed with the test object.
    QTemporaryDir m_tools;
    QThread m_shellThread;
    // Owned here and deleted in cleanupTestCase only after its thread has stopped.
    FakePlasmaShell *m_shell = nullptr;
    // Created in init and deleted in cleanup, after the provider has been reset.
    ScriptedDialogProvider *m_dialogs = nullptr;
    TempFolder *m_folder = nullptr;
    // The log every RecordingApplier built by a test appends to; cleared in init.
    QList<Applied> m_applied;
};

void TestWallpaper::initTestCase()
{
    // A child run of one test function brings its own environment.
    m_child = qEnvironmentVariableIsSet("CORVINA_WALLPAPER_CHILD");
    // Returning early keeps the environment the parent chose for the child, such as a removed
    // GSETTINGS_BACKEND or an empty schema folder. It also keeps a second shell from claiming the
    // bus name.
    if (m_child)
        return;
    // With the memory backend, GSettings writes stay inside this process and never reach a real
    // dconf database. gsetting() reads them back within the same process.
    qputenv("GSETTINGS_BACKEND", "memory");
    QDir().mkpath(m_tools.filePath(QStringLiteral("schemas")));
    QDir().mkpath(m_tools.filePath(QStringLiteral("bin")));

    // Cinnamon's and MATE's schemas, shaped as theirs, beside GNOME's own.
    const QByteArray options = "<enum id='test.options'><value nick='none' value='0'/>"
                               "<value nick='wallpaper' value='1'/><value nick='centered' value='2'/>"
                               "<value nick='scaled' value='3'/><value nick='stretched' value='4'/>"
                               "<value nick='zoom' value='5'/><value nick='spanned' value='6'/></enum>";
    // The enum nicks are what picture-options reads back as. For example, "wallpaper", "centered"
    // and "stretched" are the values expected for Cinnamon and MATE in
    // layoutAndPathByDesktop_data.
    writeFile(m_tools.filePath(QStringLiteral("schemas/test.gschema.xml")),
              "<schemalist>" + options
                  + "<schema id='org.cinnamon.desktop.background' path='/org/cinnamon/desktop/background/'>"
                    "<key name='picture-uri' type='s'><default>''</default></key>"
                    "<key name='picture-options' enum='test.options'><default>'zoom'</default></key></schema>"
                    "<schema id='org.mate.background' path='/org/mate/desktop/background/'>"
                    "<key name='picture-filename' type='s'><default>''</default></key>"
                    "<key name='picture-options' enum='test.options'><default>'zoom'</default></key></schema>"
                    "</schemalist>");
    const QString schemas = m_tools.filePath(QStringLiteral("schemas"));
    // QProcess::execute returns -2 when the program cannot start, -1 when it crashes, and
    // otherwise its exit code, so only a clean exit counts.
    m_schemas = QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas}) == 0;
    // The folder is set even when compiling failed; only the Cinnamon and MATE rows depend on
    // m_schemas.
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));

    // The Plasma shell on the test's private session bus, served from its
    // own thread so that the blocking call under test gets its answer.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // A separately named connection is used for the shell, so it owns the service name
    // independently of the default session connection.
    QDBusConnection shellBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("shell"));
    QVERIFY(shellBus.isConnected());
    m_shell = new FakePlasmaShell;
    // Moving the object before the thread starts and before registration makes QtDBus deliver its
    // calls in the shell thread. The test thread can then block in a synchronous call and still be
    // answered.
    m_shell->moveToThread(&m_shellThread);
    m_shellThread.start();
    QVERIFY(shellBus.registerObject(QStringLiteral("/PlasmaShell"), m_shell, QDBusConnection::ExportAllSlots));
    // Claims the well-known name the Plasma mechanism calls. plasmaRefusalOrAbsenceIsAnError
    // releases it briefly and claims it again.
    QVERIFY(shellBus.registerService(QStringLiteral("org.kde.plasmashell")));

    // xfconf-query keeps its properties in files and logs every call;
    // feh logs its arguments.
    QDir().mkpath(m_tools.filePath(QStringLiteral("xfconf/store")));
    QDir().mkpath(m_tools.filePath(QStringLiteral("xfconf/calls")));
    // The scripts find their log and store folders through this variable, which every child
    // process inherits.
    qputenv("CORVINA_FAKE_TOOLS", QFile::encodeName(m_tools.path()));
    // Each call logs its arguments, NUL-separated, to calls/NNNN, numbered by the count of earlier
    // logs. With CORVINA_FAKE_FAIL set, the script prints that text to stderr and exits with 3. -l
    // lists fixed properties for two monitors. -p names a property whose file is its path with
    // slashes turned to underscores, for example
    // _backdrop_screen0_monitorHDMI-1_workspace0_last-image. -s stores the value unless
    // CORVINA_FAKE_FORGET is set. A plain query prints the stored value and a newline.
    writeFakeTool(QStringLiteral("xfconf-query"), R"SH(#!/bin/bash
d="$CORVINA_FAKE_TOOLS/xfconf"
n=$(ls "$d/calls" | wc -l)
for a in "$@"; do printf '%s\0' "$a"; done > "$d/calls/$(printf %04d "$n")"
if [ -n "$CORVINA_FAKE_FAIL" ]; then echo "$CORVINA_FAKE_FAIL" >&2; exit 3; fi
prop=; value=; set=; list=
while [ $# -gt 0 ]; do
  case "$1" in
    -l) list=1 ;;
    -p) prop=$2; shift ;;
    -s) value=$2; set=1; shift ;;
  esac
  shift
done
if [ -n "$list" ]; then
  printf '%s\n' /backdrop/screen0/monitorHDMI-1/workspace0/last-image \
    /backdrop/screen0/monitorHDMI-1/workspace0/color-style /backdrop/screen0/monitoreDP-1/workspace1/last-image
  exit 0
fi
f="$d/store/$(printf '%s' "$prop" | tr / _)"
if [ -n "$set" ]; then
  [ -n "$CORVINA_FAKE_FORGET" ] || printf '%s' "$value" > "$f"
  exit 0
fi
cat "$f" 2>/dev/null; echo
)SH");
    // Each run overwrites feh-args with its own NUL-terminated arguments and exits with 0, so only
    // the latest call is kept.
    writeFakeTool(QStringLiteral("feh"), R"SH(#!/bin/bash
for a in "$@"; do printf '%s\0' "$a"; done > "$CORVINA_FAKE_TOOLS/feh-args"
)SH");
}

void TestWallpaper::cleanupTestCase()
{
    if (m_child)
        return;
    // The thread is stopped and joined before the shell is deleted, so no slot can run on a
    // deleted object.
    m_shellThread.quit();
    m_shellThread.wait();
    delete m_shell;
    // Drops the named "shell" connection opened in initTestCase.
    QDBusConnection::disconnectFromBus(QStringLiteral("shell"));
}

QString TestWallpaper::writeFakeTool(const QString &name, const QByteArray &body)
{
    const QString path = m_tools.filePath(QStringLiteral("bin/") + name);
    writeFile(path, body);
    // Owner-only read, write and execute are enough for the script to run through its shebang
    // line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestWallpaper::init()
{
    // Every run starts with no stored settings, no Control Panel\Desktop key and an empty data
    // folder. The data folder is where cvnview.bmp and its alternating copies live.
    clearSettings();
    TRegistry reg;
    reg.DeleteKey(desktopKey());
    QDir(dataFolder()).removeRecursively();
    m_dialogs = new ScriptedDialogProvider;
    // The provider is installed before any command can open a dialog. cleanup resets it to nullptr
    // before deleting it.
    Dialogs::setProvider(m_dialogs);
    m_folder = new TempFolder;
    m_applied.clear();
}

void TestWallpaper::cleanup()
{
    Dialogs::setProvider(nullptr);
    delete m_dialogs;
    m_dialogs = nullptr;
    delete m_folder;
    m_folder = nullptr;
}

// ---- the dialog ------------------------------------------------------------

void TestWallpaper::dialogOpensWithTheStoredLayout_data()
{
    QTest::addColumn<QStringList>("stored"); // name=value under Control Panel\Desktop; empty: no key
    QTest::addColumn<WallpaperDisplay>("display");
    QTest::addColumn<int>("originX");
    QTest::addColumn<int>("originY");
    QTest::addColumn<bool>("tileAround");

    using D = WallpaperDisplay;
    // Init deleted the key, and the test deletes it again, so even Wallpaper is absent. Center
    // with zero origins is what the dialog shows then.
    QTest::newRow("no key") << QStringList() << D::Center << 0 << 0 << false;
    // TileWallpaper=1 wins over WallpaperStyle=2 and shows as Tile.
    QTest::newRow("tiled") << QStringList{"TileWallpaper=1", "WallpaperStyle=2"} << D::Tile << 0 << 0 << false;
    QTest::newRow("fit") << QStringList{"TileWallpaper=0", "WallpaperStyle=2"} << D::Fit << 0 << 0 << false;
    QTest::newRow("centred") << QStringList{"TileWallpaper=0", "WallpaperStyle=0"} << D::Center << 0 << 0 << false;
    // Any stored origin makes the display Custom. With no TileWallpaper value, tiling around the
    // picture stays off.
    QTest::newRow("custom") << QStringList{"WallpaperOriginX=100", "WallpaperOriginY=50"} << D::Custom << 100 << 50
                            << false;
    // TileWallpaper=1 together with an origin gives Custom with tiling around on. The missing X
    // origin reads as 0.
    QTest::newRow("custom tiled") << QStringList{"TileWallpaper=1", "WallpaperOriginY=30"} << D::Custom << 0 << 30
                                  << true;
    // Origins are clamped to the screen: 99999 becomes the screen width and -5 becomes 0.
    QTest::newRow("beyond the screen") << QStringList{"WallpaperOriginX=99999", "WallpaperOriginY=-5"} << D::Custom
                                       << WallpaperCommand::screenSize().width() << 0 << false;
    // A value that is not a number stops the reading of the origins.
    QTest::newRow("garbage x") << QStringList{"WallpaperOriginX=1OO", "WallpaperOriginY=50"} << D::Center << 0 << 0
                               << false;
    // X was read before Y failed, so the row is Custom with X 20 and Y 0.
    QTest::newRow("garbage y") << QStringList{"WallpaperOriginX=20", "WallpaperOriginY=abc"} << D::Custom << 20 << 0
                               << false;
}

// Opening the dialog reads Control Panel\Desktop; the dialog shows it.
void TestWallpaper::dialogOpensWithTheStoredLayout()
{
    QFETCH(QStringList, stored);
    QFETCH(WallpaperDisplay, display);
    QFETCH(int, originX);
    QFETCH(int, originY);
    QFETCH(bool, tileAround);
    // Wallpaper is written first, so every row with stored values shows /pictures/old.bmp. The "no
    // key" row then removes the whole key again.
    setDesktopValue(QStringLiteral("Wallpaper"), QStringLiteral("/pictures/old.bmp"));
    if (stored.isEmpty()) {
        TRegistry reg;
        reg.DeleteKey(desktopKey());
    }
    // section splits at the first '=' only, so "a=b=c" stores "b=c" under "a".
    for (const QString &pair : stored)
        setDesktopValue(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    FakeHost host;
    WallpaperCommand command(host);
    WallpaperChoice shown;
    bool positionShown = false;
    // The handler copies what the form shows as it opens and then rejects, so nothing is written
    // back.
    m_dialogs->dialogHandler = [&](QDialog *d) {
        auto *form = qobject_cast<TWallpaperForm *>(d);
        shown = form->choice();
        // isVisibleTo checks visibility relative to the form, which works although the dialog is
        // never put on screen.
        positionShown = form->Position->isVisibleTo(form);
        return int(QDialog::Rejected);
    };
    command.ChangeDesktopWallpaper1Click();
    // Exactly one dialog is opened, and the provider records it as "WallpaperForm".
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("WallpaperForm")});
    QCOMPARE(shown.file, stored.isEmpty() ? QString() : QStringLiteral("/pictures/old.bmp"));
    QCOMPARE(shown.display, display);
    QCOMPARE(shown.originX, originX);
    QCOMPARE(shown.originY, originY);
    QCOMPARE(shown.tileAroundImage, tileAround);
    QCOMPARE(positionShown, display == WallpaperDisplay::Custom);
}

void TestWallpaper::dialogControls()
{
    // The screen size passed to the form sets the maxima of the origin spin boxes: 1280 for X and
    // 1024 for Y.
    const QSize screen(1280, 1024);
    TWallpaperForm form(screen);
    QCOMPARE(form.windowTitle(), QStringLiteral("Change Desktop Wallpaper"));
    QCOMPARE(form.OriginX->maximum(), 1280);
    QCOMPARE(form.OriginY->maximum(), 1024);
    QCOMPARE(form.OriginX->singleStep(), 10);
    QVERIFY(form.BitBtn1->isDefault());
    QVERIFY(!form.Position->isVisibleTo(&form));

    // The Position group follows the choice.
    form.DisplayItems[int(WallpaperDisplay::Custom)]->click();
    QVERIFY(form.Position->isVisibleTo(&form));
    // DisplayItems is indexed by the int value of WallpaperDisplay.
    form.DisplayItems[int(WallpaperDisplay::Fit)]->click();
    QVERIFY(!form.Position->isVisibleTo(&form));

    // F3 in the name and the button open the browser; its choice is taken,
    // a cancelled browser leaves the name alone.
    form.Wallpaper->setText(QStringLiteral("/old/a.bmp"));
    // One answer is queued, and the F3 request takes it. The browser starts in "/old/", the folder
    // of the current name with its trailing slash. No answer is queued for the button's request,
    // and the name keeps the first choice.
    m_dialogs->fileAnswers << QStringList{QStringLiteral("/pictures/b c.jpg")};
    QTest::keyClick(form.Wallpaper, Qt::Key_F3);
    QCOMPARE(form.Wallpaper->text(), QStringLiteral("/pictures/b c.jpg"));
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(m_dialogs->fileRequests.first().title, QStringLiteral("Browsing for wallpaper"));
    QCOMPARE(m_dialogs->fileRequests.first().directory, QStringLiteral("/old/"));
    QVERIFY(m_dialogs->fileRequests.first().filter.startsWith(QStringLiteral("Supported graphics formats (*.BMP")));
    form.SpeedButton1->click();
    QCOMPARE(m_dialogs->fileRequests.size(), 2);
    QCOMPARE(form.Wallpaper->text(), QStringLiteral("/pictures/b c.jpg"));

    // Every control can be told apart by a screen reader.
    form.DisplayItems[int(WallpaperDisplay::Custom)]->click();
    // Every child widget is checked. Widgets that take no focus are skipped, except tool buttons
    // such as the browse button. Widgets inside a spin box are also skipped, because the spin box
    // itself is checked.
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if ((w->focusPolicy() == Qt::NoFocus && !qobject_cast<QToolButton *>(w))
            || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // The object name in the failure message points at the unnamed control.
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
    }
}

// ---- the command -----------------------------------------------------------

void TestWallpaper::setAsStoresLayoutAndApplies_data()
{
    QTest::addColumn<WallpaperDisplay>("display");
    QTest::addColumn<bool>("tileAround");
    QTest::addColumn<QStringList>("layout"); // WallpaperStyle, TileWallpaper, OriginX, OriginY
    QTest::addColumn<WallpaperStyle>("style");

    using D = WallpaperDisplay;
    using S = WallpaperStyle;
    // Tile stores style 0 with TileWallpaper 1, and Fit stores style 2. Only Custom keeps the
    // origins of 100 and 50 and hands Center to the desktop. Tiling around sets TileWallpaper to 1
    // without changing the style.
    QTest::newRow("tile") << D::Tile << false << QStringList{"0", "1", "0", "0"} << S::Tile;
    QTest::newRow("center") << D::Center << false << QStringList{"0", "0", "0", "0"} << S::Center;
    QTest::newRow("fit") << D::Fit << false << QStringList{"2", "0", "0", "0"} << S::Fit;
    QTest::newRow("custom") << D::Custom << false << QStringList{"0", "0", "100", "50"} << S::Center;
    QTest::newRow("custom tiled") << D::Custom << true << QStringList{"0", "1", "100", "50"} << S::Center;
}

// "Set As" on a PNG: the dialog names it, it becomes cvnview.bmp, the
// layout is stored, the desktop gets it, and Wallpaper says what it shows.
void TestWallpaper::setAsStoresLayoutAndApplies()
{
    QFETCH(WallpaperDisplay, display);
    QFETCH(bool, tileAround);
    QFETCH(QStringList, layout);
    QFETCH(WallpaperStyle, style);

    FakeHost host;
    // A 40x30 PNG whose left half is red and whose right half is blue.
    host.focused = writeImage(m_folder->filePath(QStringLiteral("photo.png")), halves({40, 30}), "PNG");
    WallpaperCommand command(host);
    // The factory makes a new applier for every call, all logging into m_applied.
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied); });
    QString named;
    m_dialogs->dialogHandler = [&](QDialog *d) {
        auto *form = qobject_cast<TWallpaperForm *>(d);
        named = form->Wallpaper->text();
        form->DisplayItems[int(display)]->click();
        // The origins and tiling are set in every row. The layout column shows that only Custom
        // keeps the origins.
        form->OriginX->setValue(100);
        form->OriginY->setValue(50);
        form->TileAroundImage->setChecked(tileAround);
        // Clicking BitBtn1 accepts the form, and its result() is what the command receives as the
        // dialog's answer.
        form->BitBtn1->click();
        return form->result();
    };
    command.SetAsDesktopWallpaper1Click();

    // The dialog opens with the focused file already named.
    QCOMPARE(named, host.focused);
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(QStringList({desktopValue(QStringLiteral("WallpaperStyle")), desktopValue(QStringLiteral("TileWallpaper")),
                          desktopValue(QStringLiteral("WallpaperOriginX")),
                          desktopValue(QStringLiteral("WallpaperOriginY"))}),
             layout);
    // The converted cvnview.bmp keeps the PNG's full 40x30 size.
    QCOMPARE(loadImage(convertedWallpaperPath()).image.size(), QSize(40, 30));
    QCOMPARE(m_applied.size(), 1);
    const Applied &applied = m_applied.first();
    QCOMPARE(applied.style, style);
    // Wallpaper stores exactly the path handed to the desktop, whatever name that path has.
    QCOMPARE(desktopValue(QStringLiteral("Wallpaper")), applied.picture);
    QVERIFY(QFileInfo::exists(applied.picture));
    if (display != WallpaperDisplay::Custom) {
        QCOMPARE(applied.image.size(), QSize(40, 30));
        return;
    }
    // A custom position is one screen-sized picture: red at the origin,
    // black or a tile left of it.
    QCOMPARE(applied.image.size(), WallpaperCommand::screenSize());
    QCOMPARE(QColor(applied.image.pixel(105, 55)), QColor(Qt::red));
    QCOMPARE(QColor(applied.image.pixel(135, 55)), QColor(Qt::blue));
    const QColor left(applied.image.pixel(95, 55));
    QCOMPARE(left, tileAround ? QColor(Qt::blue) : QColor(Qt::black));
    QCOMPARE(QColor(applied.image.pixel(105, 45)), tileAround ? QColor(Qt::red) : QColor(Qt::black));
}

void TestWallpaper::setAsWithoutFocusedItemDoesNothing()
{
    FakeHost host;
    WallpaperCommand command(host);
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied); });
    // With no focused file, neither the dialog nor the desktop is reached.
    command.SetAsDesktopWallpaper1Click();
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    QVERIFY(m_applied.isEmpty());
}

void TestWallpaper::cancelChangesNothing()
{
    FakeHost host;
    host.focused = writeImage(m_folder->filePath(QStringLiteral("photo.png")), solid({8, 8}, Qt::green), "PNG");
    WallpaperCommand command(host);
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied); });
    // The command gets a rejected dialog. The desktop key stays absent, and no cvnview.bmp is
    // written.
    m_dialogs->dialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    command.SetAsDesktopWallpaper1Click();
    QCOMPARE(m_dialogs->dialogsShown.size(), 1);
    QVERIFY(m_applied.isEmpty());
    QVERIFY(!TRegistry().KeyExists(desktopKey()));
    QVERIFY(!QFileInfo::exists(convertedWallpaperPath()));
}

// A BMP is shown where it is, under its own (awkward) name; nothing converted.
void TestWallpaper::bitmapIsUsedInPlace()
{
    FakeHost host;
    WallpaperCommand command(host);
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied); });
    const QString bmp = writeImage(m_folder->filePath(kAwkwardName), solid({8, 8}, Qt::green), "BMP");
    // setWallpaper takes the choice of file and display plus a screen size. It returns an error
    // text, which is empty on success.
    QCOMPARE(command.setWallpaper({bmp, WallpaperDisplay::Tile}, {800, 600}), QString());
    QCOMPARE(m_applied.size(), 1);
    // The original path reaches the applier unchanged, including its quotes, backslash, newline
    // and non-ASCII characters.
    QCOMPARE(m_applied.first().picture, bmp);
    QCOMPARE(desktopValue(QStringLiteral("Wallpaper")), bmp);
    QVERIFY(!QFileInfo::exists(convertedWallpaperPath()));
}

// Desktops that cache by path must still see a new cvnview.bmp: the path
// handed over alternates, the one no longer shown is removed.
void TestWallpaper::rewrittenBitmapReachesTheDesktopUnderANewName()
{
    FakeHost host;
    WallpaperCommand command(host);
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied); });
    // The same pic.png is rewritten in three colours, one pass each.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor &colour : colours) {
        const QString source = writeImage(m_folder->filePath(QStringLiteral("pic.png")), solid({8, 8}, colour), "PNG");
        QCOMPARE(command.setWallpaper({source, WallpaperDisplay::Center}, {800, 600}), QString());
        // Every pass rewrites cvnview.bmp, and the desktop receives the new colour, not a cached
        // one.
        QCOMPARE(QColor(loadImage(convertedWallpaperPath()).image.pixel(0, 0)), colour);
        QCOMPARE(QColor(m_applied.last().image.pixel(0, 0)), colour);
    }
    QCOMPARE(m_applied.size(), 3);
    // Consecutive paths differ, so a desktop that caches by path sees a new file each time.
    QVERIFY(m_applied.at(0).picture != m_applied.at(1).picture);
    QVERIFY(m_applied.at(1).picture != m_applied.at(2).picture);
    // After the third pass the second path is gone and only the latest one exists.
    QVERIFY(!QFileInfo::exists(m_applied.at(1).picture));
    QVERIFY(QFileInfo::exists(m_applied.at(2).picture));
    // Exactly two files are in the data folder after three passes.
    QCOMPARE(QDir(dataFolder()).entryList(QDir::Files).size(), 2); // cvnview.bmp and the one shown
}

// xwallpaper reads no BMP: it is handed a PNG of the picture.
void TestWallpaper::pngForToolsWithoutBmp()
{
    FakeHost host;
    WallpaperCommand command(host);
    // The third argument makes readsBmp() false.
    command.setApplierFactory([this] { return std::make_unique<RecordingApplier>(&m_applied, true, false); });
    const QString bmp = writeImage(m_folder->filePath(QStringLiteral("a.bmp")), solid({8, 8}, Qt::green), "BMP");
    QCOMPARE(command.setWallpaper({bmp, WallpaperDisplay::Fit}, {800, 600}), QString());
    // queryImageInfo names the format of the file's content, which is PNG although the source was
    // a BMP.
    QCOMPARE(queryImageInfo(m_applied.first().picture).formatName, QStringLiteral("PNG"));
    QCOMPARE(QColor(m_applied.first().image.pixel(4, 4)), QColor(Qt::green));
}

void TestWallpaper::conversion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format"); // how the test writes it; "" raw bytes below
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QSize>("size");

    // JPEG is lossy, so only the size of the result is checked.
    QTest::newRow("jpeg") << "a.jpg" << QByteArray("JPG") << QByteArray() << true << QSize(40, 30);
    QTest::newRow("png upper case") << "A.PNG" << QByteArray("PNG") << QByteArray() << true << QSize(40, 30);
    // A 32x32 icon, transparent except for a red square, is written below. The conversion puts it
    // over white, so the corner reads white and the centre red.
    QTest::newRow("icon over white") << "a.ico" << QByteArray("ICO") << QByteArray() << true << QSize(32, 32);
    // These raw bytes are written under a .wmf name and must not convert.
    QTest::newRow("metafile") << "a.wmf" << QByteArray() << QByteArray("\xd7\xcd\xc6\x9a garbage") << false << QSize();
    QTest::newRow("text") << "a.txt" << QByteArray() << QByteArray("hello") << false << QSize();
    // A .cur file holding icon data is refused, although the same data under .ico converts.
    QTest::newRow("cursor") << "a.cur" << QByteArray("ICO") << QByteArray() << false << QSize();
    QTest::newRow("damaged jpeg") << "b.jpg" << QByteArray() << QByteArray("\xff\xd8 not a picture") << false
                                  << QSize();
    // With neither a format nor bytes, no source file is written at all.
    QTest::newRow("missing") << "gone.jpg" << QByteArray() << QByteArray() << false << QSize();
}

// True only when a picture was loaded and written; otherwise the old
// cvnview.bmp stays as it was.
void TestWallpaper::conversion()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, converted);
    QFETCH(QSize, size);

    const QString source = m_folder->filePath(name);
    if (format == "ICO") {
        // Transparent but for a red square in the middle.
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter(&icon).fillRect(8, 8, 16, 16, Qt::red);
        writeImage(source, icon, "ICO");
    } else if (!format.isEmpty()) {
        writeImage(source, halves({40, 30}), format.constData());
    } else if (!bytes.isEmpty()) {
        writeFile(source, bytes);
    }
    const QString target = convertedWallpaperPath();
    // This marker text shows whether a failed conversion touched the target.
    writeFile(target, "old bitmap");
    QCOMPARE(ConvertToWallpaperBitmap(source, target), converted);
    if (!converted) {
        QCOMPARE(readFile(target), QByteArray("old bitmap"));
        // A failed conversion leaves no other file in the data folder.
        QCOMPARE(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("cvnview.bmp")});
        return;
    }
    QCOMPARE(queryImageInfo(target).formatName, QStringLiteral("BMP"));
    const QImage written = loadImage(target).image;
    QCOMPARE(written.size(), size);
    if (format == "ICO") {
        // The transparent corner becomes white, and the red square keeps its colour.
        QCOMPARE(QColor(written.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(written.pixel(16, 16)), QColor(Qt::red));
    }
}

void TestWallpaper::failuresLeaveEverythingAsItWas_data()
{
    QTest::addColumn<QString>("file"); // "@" stands for the test folder
    QTest::addColumn<int>("mechanism"); // 0 none, 1 refusing, 2 working
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("layoutWritten");

    const QString cannot = QStringLiteral("Cannot change desktop wallpaper!");
    // Rows that fail before the desktop is asked get the bare message and leave TileWallpaper at
    // its old "1".
    QTest::newRow("text file") << "@/notes.txt" << 2 << cannot << false;
    QTest::newRow("damaged jpeg") << "@/bad.jpg" << 2 << cannot << false;
    // The folder created below is named dir.jpg, so the name looks like a picture but is a
    // directory.
    QTest::newRow("folder named like a picture") << "@/dir.jpg" << 2 << cannot << false;
    QTest::newRow("missing bmp") << "@/gone.bmp" << 2 << cannot << false;
    QTest::newRow("empty name") << "" << 2 << cannot << false;
    // The layout is stored before the desktop is asked, as designed; the
    // picture only once the desktop took it.
    QTest::newRow("no mechanism") << "@/good.png" << 0 << cannot + QStringLiteral("\n\nNo way to set") << true;
    // A desktop that refuses is called once, and its own text follows the command's message.
    QTest::newRow("refusing desktop") << "@/good.png" << 1 << cannot + QStringLiteral("\n\nthe desktop said no")
                                      << true;
}

void TestWallpaper::failuresLeaveEverythingAsItWas()
{
    QFETCH(QString, file);
    QFETCH(int, mechanism);
    QFETCH(QString, error);
    QFETCH(bool, layoutWritten);

    // Every source a row can name is prepared here. The old Wallpaper, TileWallpaper and
    // cvnview.bmp contents are set so that any change shows.
    writeFile(m_folder->filePath(QStringLiteral("notes.txt")), "text");
    writeFile(m_folder->filePath(QStringLiteral("bad.jpg")), "\xff\xd8 broken");
    QDir(m_folder->path()).mkdir(QStringLiteral("dir.jpg"));
    writeImage(m_folder->filePath(QStringLiteral("good.png")), solid({8, 8}, Qt::green), "PNG");
    setDesktopValue(QStringLiteral("Wallpaper"), QStringLiteral("/old.bmp"));
    setDesktopValue(QStringLiteral("TileWallpaper"), QStringLiteral("1"));
    const QString converted = convertedWallpaperPath();
    writeFile(converted, "old bitmap");

    FakeHost host;
    WallpaperCommand command(host);
    // Mechanism 0 makes the factory return nullptr. Mechanism 1 makes an applier that refuses, and
    // mechanism 2 one that accepts.
    command.setApplierFactory([this, mechanism]() -> std::unique_ptr<WallpaperApplier> {
        if (mechanism == 0)
            return nullptr;
        return std::make_unique<RecordingApplier>(&m_applied, mechanism == 2);
    });
    // replace changes `file` in place. The "empty name" row has no '@' and stays empty.
    const QString name = file.replace(QLatin1Char('@'), m_folder->path());
    // The handler types the name, picks Fit and returns Accepted without clicking OK.
    m_dialogs->dialogHandler = [&name](QDialog *d) {
        auto *form = qobject_cast<TWallpaperForm *>(d);
        form->Wallpaper->setText(name);
        form->DisplayItems[int(WallpaperDisplay::Fit)]->click();
        return int(QDialog::Accepted);
    };
    command.ChangeDesktopWallpaper1Click();

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QVERIFY2(m_dialogs->messages.first().text.startsWith(error), qPrintable(m_dialogs->messages.first().text));
    QCOMPARE(desktopValue(QStringLiteral("Wallpaper")), QStringLiteral("/old.bmp"));
    // Fit stores TileWallpaper as 0 once the layout is written.
    QCOMPARE(desktopValue(QStringLiteral("TileWallpaper")), layoutWritten ? QStringLiteral("0") : QStringLiteral("1"));
    // Only the refusing desktop is ever called. A failed conversion stops before any applier is
    // asked, and a null applier cannot be asked.
    QCOMPARE(m_applied.size(), mechanism == 1 ? 1 : 0);
    // The old bitmap survives a failed conversion; no picture is left
    // behind for the desktop.
    if (!layoutWritten)
        QCOMPARE(readFile(converted), QByteArray("old bitmap"));
    // Whatever the row, cvnview.bmp is the only file left.
    QCOMPARE(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("cvnview.bmp")});
}

// ---- the mechanisms ----------------------------------------------------------

void TestWallpaper::mechanismByDesktop_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("mechanism"); // empty: none

    const QStringList all = {"xfconf-query", "feh", "xwallpaper"};
    // desktop is a colon-separated list of names. "ubuntu:GNOME" and "Budgie:GNOME" are matched
    // through their GNOME entry.
    QTest::newRow("gnome") << "GNOME"
                           << ":0" << all << "GNOME";
    QTest::newRow("ubuntu") << "ubuntu:GNOME"
                            << ":0" << all << "GNOME";
    QTest::newRow("budgie") << "Budgie:GNOME"
                            << "" << all << "GNOME";
    // Lower-case "unity" still selects GNOME, even with no display and nothing installed.
    QTest::newRow("unity lower case") << "unity"
                                      << "" << QStringList() << "GNOME";
    QTest::newRow("cinnamon") << "X-Cinnamon"
                              << ":0" << all << "Cinnamon";
    QTest::newRow("mate") << "MATE"
                          << ":0" << all << "MATE";
    // Plasma is chosen with an empty display.
    QTest::newRow("plasma") << "KDE"
                            << "" << all << "KDE Plasma";
    QTest::newRow("xfce") << "XFCE"
                          << ":0" << all << "Xfce";
    // Without xfconf-query, Xfce falls back to feh.
    QTest::newRow("xfce without xfconf") << "XFCE"
                                         << ":0" << QStringList{"feh"} << "feh";
    QTest::newRow("window manager") << "i3"
                                    << ":0" << all << "feh";
    QTest::newRow("only xwallpaper") << ""
                                     << ":0" << QStringList{"xwallpaper"} << "xwallpaper";
    // An empty display gives no mechanism for a desktop outside the GSettings and Plasma families,
    // even with every tool installed.
    QTest::newRow("no X server") << "sway"
                                 << "" << all << "";
    QTest::newRow("nothing installed") << ""
                                       << ":0" << QStringList() << "";
}

void TestWallpaper::mechanismByDesktop()
{
    QFETCH(QString, desktop);
    QFETCH(QString, display);
    QFETCH(QStringList, installed);
    QFETCH(QString, mechanism);
    // The lookup stands for finding a tool on the path. It returns /usr/bin/<name> for installed
    // names and an empty string otherwise.
    DesktopEnvironment env{desktop, display, [&](const QString &name) {
                               return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
                           }};
    const std::unique_ptr<WallpaperApplier> applier = wallpaperApplierFor(env);
    // No applier compares as an empty name, which matches the rows where the mechanism column is
    // empty.
    QCOMPARE(applier ? applier->name() : QString(), mechanism);
}

QPair<QString, QString> TestWallpaper::runMechanism(Mechanism mechanism, const QString &picture, WallpaperStyle style)
{
    // Each case applies, and on failure returns the error as the layout and an empty path, so the
    // comparison shows the error. Otherwise it reads the desktop's stored values back.
    const QString tools = m_tools.path();
    switch (mechanism) {
    case Gnome:
    case Cinnamon:
    case Mate: {
        const GSettingsWallpaper::Flavour flavour = mechanism == Gnome ? GSettingsWallpaper::Gnome
            : mechanism == Cinnamon                                    ? GSettingsWallpaper::Cinnamon
                                                                       : GSettingsWallpaper::Mate;
        GSettingsWallpaper applier(flavour);
        const ApplyOutcome outcome = applier.apply(picture, style);
        if (!outcome.ok)
            return {outcome.error, {}};
        // The schema id comes from the applier itself, so each flavour is read back from the
        // schema it wrote.
        const QByteArray schema = applier.schemaId().toLatin1();
        const QString options = gsetting(schema.constData(), "picture-options");
        // MATE keeps a plain file name, not a URI.
        if (mechanism == Mate)
            return {options, gsetting(schema.constData(), "picture-filename")};
        const QString uri = gsetting(schema.constData(), "picture-uri");
        // GNOME's dark variant must hold the same URI. If it does not, a marker string is returned
        // that fails the path comparison.
        if (mechanism == Gnome && gsetting(schema.constData(), "picture-uri-dark") != uri)
            return {options, QStringLiteral("dark variant differs")};
        // The URI is turned back into a path, so it can be compared with the picture byte for
        // byte.
        return {options, pathOfUri(uri)};
    }
    case Plasma: {
        // Cleared before applying, so the count below shows how many scripts this one apply sent.
        m_shell->scripts.clear();
        PlasmaWallpaper applier;
        const ApplyOutcome outcome = applier.apply(picture, style);
        if (!outcome.ok)
            return {outcome.error, {}};
        QMutexLocker lock(&m_shell->mutex);
        if (m_shell->scripts.size() != 1)
            return {QStringLiteral("%1 scripts").arg(m_shell->scripts.size()), {}};
        const QString script = m_shell->scripts.first();
        // The picture's literal read back as JSON (its escapes are JSON's).
        const QString literal = QRegularExpression(QStringLiteral("var image = (\".*\");\n")).match(script).captured(1);
        const QJsonDocument doc = QJsonDocument::fromJson("[" + literal.toUtf8() + "]");
        const QUrl url(doc.array().at(0).toString());
        // The number passed to writeConfig("FillMode", ...) is the layout value compared with the
        // row.
        const QString fill =
            QRegularExpression(QStringLiteral("writeConfig\\(\"FillMode\", (\\d+)\\)")).match(script).captured(1);
        // The script must address every desktop and select the image plugin; otherwise a marker
        // replaces the fill mode.
        const bool everyDesktop = script.contains(QLatin1String("desktops()"))
            && script.contains(QLatin1String("wallpaperPlugin = \"org.kde.image\""));
        return {everyDesktop ? fill : QStringLiteral("not every desktop"), url.toLocalFile()};
    }
    case Xfce: {
        // The store is wiped, so values left by an earlier row cannot satisfy this one.
        QDir(tools + QStringLiteral("/xfconf/store")).removeRecursively();
        QDir().mkpath(tools + QStringLiteral("/xfconf/store"));
        XfceWallpaper applier(tools + QStringLiteral("/bin/xfconf-query"));
        const ApplyOutcome outcome = applier.apply(picture, style);
        if (!outcome.ok)
            return {outcome.error, {}};
        // Both backdrops hold the same picture and style.
        const QString store = tools + QStringLiteral("/xfconf/store/");
        const QString first = QStringLiteral("_backdrop_screen0_monitorHDMI-1_workspace0_");
        const QString second = QStringLiteral("_backdrop_screen0_monitoreDP-1_workspace1_");
        const QByteArray image = readFile(store + first + QStringLiteral("last-image"));
        const QByteArray imageStyle = readFile(store + first + QStringLiteral("image-style"));
        if (readFile(store + second + QStringLiteral("last-image")) != image
            || readFile(store + second + QStringLiteral("image-style")) != imageStyle)
            return {QStringLiteral("backdrops differ"), {}};
        // The style is returned as the stored text and the picture as the decoded file name.
        return {QString::fromUtf8(imageStyle), QFile::decodeName(image)};
    }
    case Feh: {
        RootWindowWallpaper applier(RootWindowWallpaper::Feh, tools + QStringLiteral("/bin/feh"));
        const ApplyOutcome outcome = applier.apply(picture, style);
        if (!outcome.ok)
            return {outcome.error, {}};
        // feh must have been called with exactly "--no-fehbg", a style option and the path.
        const QStringList args = nulSeparated(readFile(tools + QStringLiteral("/feh-args")));
        // Any other argument list comes back joined into the layout, so the failure message shows
        // it.
        if (args.size() != 3 || args.first() != QLatin1String("--no-fehbg"))
            return {args.join(QLatin1Char(' ')), {}};
        return {args.at(1), args.at(2)};
    }
    }
    // Only reached for a value outside the enum.
    return {};
}

void TestWallpaper::layoutAndPathByDesktop_data()
{
    QTest::addColumn<int>("mechanism");
    QTest::addColumn<WallpaperStyle>("style");
    QTest::addColumn<QString>("layout");

    using S = WallpaperStyle;
    // One row per mechanism, with its expected value for tile, center and fit. Plasma's values are
    // FillMode numbers, Xfce's are image-style values, and feh's are options.
    const struct {
        const char *name;
        Mechanism mechanism;
        const char *values[3]; // tile, center, fit
    } rows[] = {
        {"gnome", Gnome, {"wallpaper", "centered", "stretched"}},
        {"cinnamon", Cinnamon, {"wallpaper", "centered", "stretched"}},
        {"mate", Mate, {"wallpaper", "centered", "stretched"}},
        {"plasma", Plasma, {"3", "6", "0"}},
        {"xfce", Xfce, {"2", "1", "3"}},
        {"feh", Feh, {"--bg-tile", "--bg-center", "--bg-scale"}},
    };
    const S styles[] = {S::Tile, S::Center, S::Fit};
    const char *styleNames[] = {"tile", "center", "fit"};
    // Six mechanisms times three styles give 18 rows, named for example "plasma fit".
    for (const auto &row : rows)
        for (int i = 0; i < 3; ++i)
            QTest::addRow("%s %s", row.name, styleNames[i])
                << int(row.mechanism) << styles[i] << QString::fromLatin1(row.values[i]);
}

// Each desktop gets the layout in its own terms and the awkward path
// exactly.
void TestWallpaper::layoutAndPathByDesktop()
{
    QFETCH(int, mechanism);
    QFETCH(WallpaperStyle, style);
    QFETCH(QString, layout);
    // Only Cinnamon and MATE use the schemas compiled in initTestCase; GNOME rows run either way.
    if ((mechanism == Cinnamon || mechanism == Mate) && !m_schemas)
        QSKIP("glib-compile-schemas is needed for the Cinnamon and MATE schemas");
    // A 4x4 red BMP under the awkward name, which every mechanism must keep exact.
    const QString picture = writeImage(m_folder->filePath(kAwkwardName), solid({4, 4}, Qt::red), "BMP");
    const QPair<QString, QString> held = runMechanism(Mechanism(mechanism), picture, style);
    QCOMPARE(held.first, layout);
    // The path must come back exactly as written, after each desktop's own encoding has been
    // undone.
    QCOMPARE(held.second, picture);
}

void TestWallpaper::gsettingsFailuresAreErrors_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value; NAME= removes it
    QTest::addColumn<QString>("error");
    // "@" becomes an empty temporary folder. With both the schema folder and the data folders
    // pointing there, no schema can be found.
    QTest::newRow("no schema") << QStringList{"GSETTINGS_SCHEMA_DIR=@", "XDG_DATA_DIRS=@"} << "is not installed";
    // Without its modules GIO finds no dconf and keeps settings in memory.
    QTest::newRow("no dconf") << QStringList{"GIO_MODULE_DIR=@", "GSETTINGS_BACKEND="}
                              << "No desktop settings service (dconf) is installed.";
}

// A missing schema is an error, not the abort g_settings_new() would give;
// settings no desktop can see are no success. Checked in a child run, since
// GIO reads its schema folders and modules once per process.
void TestWallpaper::gsettingsFailuresAreErrors()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, error);
    // In the child, both the GNOME and MATE flavours must fail with the row's text, using a
    // default-constructed style.
    if (m_child) {
        for (const auto flavour : {GSettingsWallpaper::Gnome, GSettingsWallpaper::Mate}) {
            const ApplyOutcome outcome = GSettingsWallpaper(flavour).apply(QStringLiteral("/a.bmp"), {});
            QVERIFY(!outcome.ok);
            QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        }
        return;
    }
    // The empty folder lives until the child has finished.
    QTemporaryDir empty;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes the child's initTestCase return at once, so the environment set below
    // stays as it is.
    env.insert(QStringLiteral("CORVINA_WALLPAPER_CHILD"), QStringLiteral("1"));
    for (const QString &pair : environment) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        // An empty value removes the variable; for example "GSETTINGS_BACKEND=" removes it.
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value == QLatin1String("@") ? empty.path() : value);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    // QtTest accepts "function:tag" to run one function with one data row, for example
    // "gsettingsFailuresAreErrors:no dconf".
    const QString function =
        QStringLiteral("gsettingsFailuresAreErrors:") + QString::fromLatin1(QTest::currentDataTag());
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY(child.waitForFinished(20000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // Exit code 0 alone is not enough. The PASS line shows that this very function ran in the
    // child and passed.
    QVERIFY2(output.contains("PASS   : TestWallpaper::gsettingsFailuresAreErrors("), output.constData());
}

void TestWallpaper::plasmaRefusalOrAbsenceIsAnError()
{
    {
        // The refusal is set under the mutex because the shell thread reads it.
        QMutexLocker lock(&m_shell->mutex);
        m_shell->refusal = QStringLiteral("Widgets are locked");
    }
    ApplyOutcome outcome = PlasmaWallpaper().apply(QStringLiteral("/a.bmp"), WallpaperStyle::Tile);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.error.contains(QLatin1String("Widgets are locked")), qPrintable(outcome.error));
    {
        QMutexLocker lock(&m_shell->mutex);
        // Cleared again, so later calls get a working shell.
        m_shell->refusal.clear();
    }

    // No shell on the bus.
    QDBusConnection shellBus(QStringLiteral("shell"));
    // The shell's connection releases the name, so the call finds no service on the bus.
    QVERIFY(shellBus.unregisterService(QStringLiteral("org.kde.plasmashell")));
    outcome = PlasmaWallpaper().apply(QStringLiteral("/a.bmp"), WallpaperStyle::Tile);
    // The name is claimed again before the checks, so a failing QVERIFY cannot leave it unowned.
    QVERIFY(shellBus.registerService(QStringLiteral("org.kde.plasmashell")));
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.error.startsWith(QLatin1String("KDE Plasma did not take the wallpaper: ")));
}

void TestWallpaper::xfceFailuresAreErrors()
{
    XfceWallpaper applier(m_tools.filePath(QStringLiteral("bin/xfconf-query")));
    // The script inherits this variable and fails with exit code 3. It is unset right after the
    // call. The expected message carries no trailing newline from the script's echo.
    qputenv("CORVINA_FAKE_FAIL", "Channel xfce4-desktop does not exist");
    ApplyOutcome outcome = applier.apply(QStringLiteral("/a.bmp"), WallpaperStyle::Tile);
    qunsetenv("CORVINA_FAKE_FAIL");
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, QStringLiteral("xfconf-query failed (exit code 3): Channel xfce4-desktop does not exist"));

    // A value that did not stick is no success either.
    qputenv("CORVINA_FAKE_FORGET", "1");
    outcome = applier.apply(QStringLiteral("/a.bmp"), WallpaperStyle::Tile);
    qunsetenv("CORVINA_FAKE_FORGET");
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.error.startsWith(QLatin1String("Xfce did not keep the wallpaper")));

    // A program path that does not exist fails to start, and the message begins with its file
    // name.
    outcome = XfceWallpaper(m_tools.filePath(QStringLiteral("bin/missing"))).apply(QStringLiteral("/a.bmp"), {});
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.error.startsWith(QLatin1String("missing could not be started")));
}

void TestWallpaper::fehPaintsTheRootWindow_data()
{
    QTest::addColumn<WallpaperStyle>("style");
    QTest::addColumn<QList<QPoint>>("red");
    QTest::addColumn<QList<QPoint>>("blue");
    QTest::addColumn<QList<QPoint>>("black");

    // A 20x20 picture, red left, blue right, on a 320x240 screen.
    using P = QList<QPoint>;
    // The tiles start at 0,0. At (5,5), (25,5) and (305,235) x mod 20 is 5, which is red. At
    // (15,5) and (35,25) it is 15, which is blue.
    QTest::newRow("tile") << WallpaperStyle::Tile << P{{5, 5}, {25, 5}, {305, 235}} << P{{15, 5}, {35, 25}} << P{};
    // Centred at ((320-20)/2, (240-20)/2) = (150,110), the picture covers x 150..169 and y
    // 110..129. (5,5) and (175,115) lie outside it and stay black.
    QTest::newRow("center") << WallpaperStyle::Center << P{{155, 115}} << P{{165, 125}} << P{{5, 5}, {175, 115}};
    // Scaled to the whole 320x240 screen, red covers x below 160 and blue covers the rest.
    QTest::newRow("fit") << WallpaperStyle::Fit << P{{5, 5}, {80, 200}} << P{{240, 120}, {315, 235}} << P{};
}

// feh for real on a private X server, the picture under an awkward name;
// the root window read back.
void TestWallpaper::fehPaintsTheRootWindow()
{
    QFETCH(WallpaperStyle, style);
    QFETCH(QList<QPoint>, red);
    QFETCH(QList<QPoint>, blue);
    QFETCH(QList<QPoint>, black);
    const QString feh = QStandardPaths::findExecutable(QStringLiteral("feh"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (feh.isEmpty() || xvfb.isEmpty() || import.isEmpty())
        QSKIP("feh, Xvfb and ImageMagick's import are needed");

    // The search starts at 150 plus the process id modulo 100; pid 12345 gives 195. It steps up
    // past any number that already has a socket or a lock file.
    int number = 150 + int(QCoreApplication::applicationPid() % 100);
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
           || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    QProcess server;
    // -noreset: the root window keeps its picture after feh, its only
    // client, has gone.
    server.start(xvfb,
                 {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x240x24"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // waitForStarted only means the process is running. Readiness is awaited below through the
    // socket.
    QVERIFY(server.waitForStarted(5000));
    // The guard stops the server on every way out of the function, including a failing check. It
    // terminates the server first and kills it after three seconds.
    const auto stop = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished();
    });
    // Polls for up to ten seconds until the server's socket appears.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)), 10000);

    // A 20x20 BMP, red on the left and blue on the right, under the awkward name.
    const QString picture = writeImage(m_folder->filePath(kAwkwardName), halves({20, 20}), "BMP");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    // DISPLAY points at the private server only for the apply call, then gets its old value back.
    qputenv("DISPLAY", display.toLatin1());
    const ApplyOutcome outcome = RootWindowWallpaper(RootWindowWallpaper::Feh, feh).apply(picture, style);
    qputenv("DISPLAY", oldDisplay);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));

    QProcess grab;
    // ImageMagick's import writes the root window as a PNG to standard output.
    grab.start(import,
               {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"),
                QStringLiteral("png:-")});
    QVERIFY(grab.waitForFinished(15000));
    const QImage root = QImage::fromData(grab.readAllStandardOutput(), "PNG");
    QCOMPARE(root.size(), QSize(320, 240));
    // Each channel may differ by less than 40, to allow for scaling and the server's colour depth.
    const auto near = [&root](const QPoint &p, const QColor &c) {
        const QColor got(root.pixel(p));
        return qAbs(got.red() - c.red()) < 40 && qAbs(got.green() - c.green()) < 40 && qAbs(got.blue() - c.blue()) < 40;
    };
    for (const QPoint &p : red)
        QVERIFY2(near(p, Qt::red), qPrintable(QStringLiteral("red at %1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint &p : blue)
        QVERIFY2(near(p, Qt::blue), qPrintable(QStringLiteral("blue at %1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint &p : black)
        QVERIFY2(near(p, Qt::black), qPrintable(QStringLiteral("black at %1,%2").arg(p.x()).arg(p.y())));
}

// QTEST_MAIN builds the application object the widgets need and runs the private slots. The moc
// include supplies the meta-object code for the Q_OBJECT classes in this file.
QTEST_MAIN(TestWallpaper)
#include "tst_wallpaper.moc"
