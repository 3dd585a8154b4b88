// The folder that puts the small General MIDI font first for the decoder.

#include "cvnview/viewer/player/MidiSoundFont.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

class TestMidiSoundFont : public QObject {
    Q_OBJECT
private slots:
    void linksTheFontAlone();
    void missingFontChangesNothing();
    void dataDirGoesFirst();
};

// prepareMidiSoundFontDir returns the work folder it filled, and the font appears there as a
// symbolic link at sounds/sf2 pointing to the font's absolute path.
void TestMidiSoundFont::linksTheFontAlone()
{
    QTemporaryDir tmp;
    const QString font = tmp.filePath(QStringLiteral("Small.sf2"));
    test::writeFile(font, "sfbk");
    const QString work = tmp.filePath(QStringLiteral("work"));
    QCOMPARE(prepareMidiSoundFontDir(font, work), work);
    const QString link = work + QStringLiteral("/sounds/sf2/Small.sf2");
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(font).absoluteFilePath());
    // Again: the same single entry.
    QCOMPARE(prepareMidiSoundFontDir(font, work), work);
    // QDir::System is included so that links count too. Exactly one entry means the second call
    // neither duplicated the link nor added another file.
    QCOMPARE(QDir(work + QStringLiteral("/sounds/sf2")).entryList(QDir::Files | QDir::System).size(), 1);
}

void TestMidiSoundFont::missingFontChangesNothing()
{
    QTemporaryDir tmp;
    // A font that does not exist gives an empty result, and no sounds folder is created under the
    // work folder.
    QVERIFY(prepareMidiSoundFontDir(tmp.filePath(QStringLiteral("none.sf2")), tmp.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("sounds"))));
}

void TestMidiSoundFont::dataDirGoesFirst()
{
    qputenv("XDG_DATA_DIRS", "/usr/share");
    prependDataDir(QStringLiteral("/run/user/1/corvina-midi"));
    // The new folder goes in front of the existing list, joined with a colon.
    QCOMPARE(qgetenv("XDG_DATA_DIRS"), QByteArray("/run/user/1/corvina-midi:/usr/share"));
    qunsetenv("XDG_DATA_DIRS");
    // With the variable unset, the XDG default list /usr/local/share:/usr/share is used as the
    // base.
    prependDataDir(QStringLiteral("/x"));
    QCOMPARE(qgetenv("XDG_DATA_DIRS"), QByteArray("/x:/usr/local/share:/usr/share"));
    // An empty folder leaves the variable exactly as it was.
    prependDataDir(QString());
    QCOMPARE(qgetenv("XDG_DATA_DIRS"), QByteArray("/x:/usr/local/share:/usr/share"));
}

QTEST_GUILESS_MAIN(TestMidiSoundFont)
#include "tst_midisoundfont.moc"
