// Real cvnview processes over the real channel: a second `cvnview FILE`
// hands the file to the running copy and exits, copies started at once end
// with one window, and a copy that crashed leaves a socket the next one
// replaces. The running copy's trace (corvina.browser) shows what it did.

#include "common/InstanceChannel.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

#include <csignal>

using namespace corvina;

namespace {

const QString kProgram = QStringLiteral(CORVINA_CVNVIEW);

class Copy {
public:
    explicit Copy(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvina.browser.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(kProgram, arguments);
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Everything it logged so far.
    QString log()
    {
        m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_log;
    }
    bool logged(const QString &text, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!log().contains(text)) {
            if (t.elapsed() > ms || !running())
                return false;
            m_process.waitForReadyRead(200);
        }
        return true;
    }

private:
    QProcess m_process;
    QString m_log;
};

// The trace line of a request the running copy carried out.
QString done(const QString &path, const QString &folder)
{
    return QStringLiteral(" %1 done; current file %2 in %3").arg(path, path, folder);
}

QString picture(const QString &path)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

bool channelAnswers(int ms = 40000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (runningProgramPath(500))
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondCopyHandsOver();
    void copiesStartedAtOnce();
    void socketLeftByACrash();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    test::TempFolder m_files;
};

void TestTwoCopies::init()
{
    // A runtime folder per test: no copy of an earlier one answers here.
    m_runtime = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    for (const char *name : {"first/a.png", "other/Cat.png", "third/x.png"})
        picture(m_files.write(QLatin1String(name)));
}

void TestTwoCopies::cleanup()
{
    m_runtime.reset();
}

void TestTwoCopies::secondCopyHandsOver()
{
    Copy first({m_files.filePath(QStringLiteral("first"))});
    QVERIFY(channelAnswers());
    const auto path = runningProgramPath();
    QVERIFY(path);
    QCOMPARE(QFile::decodeName(*path), QFileInfo(kProgram).canonicalFilePath());
    // What setup asks before it replaces or removes the program.
    QVERIFY(programFileInUse(kProgram));

    // A file in another folder: the running copy switches and opens it.
    const QString cat = m_files.filePath(QStringLiteral("other/Cat.png"));
    QProcess second;
    QElapsedTimer t;
    t.start();
    second.start(kProgram, {cat});
    QVERIFY(second.waitForFinished(20000));
    qInfo("the second copy handed over and ended after %lld ms", t.elapsed());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(first.logged(done(cat, m_files.slashPath() + QStringLiteral("other/"))), qPrintable(first.log()));

    // A folder switches the running copy to it.
    QProcess folder;
    folder.start(kProgram, {m_files.filePath(QStringLiteral("third"))});
    QVERIFY(folder.waitForFinished(20000));
    QCOMPARE(folder.exitCode(), 0);
    QVERIFY2(first.logged(QStringLiteral(" in ") + m_files.slashPath() + QStringLiteral("third/")),
             qPrintable(first.log()));

    // The imaging command line never hands over.
    QProcess info;
    info.start(kProgram, {QStringLiteral("--info"), cat});
    QVERIFY(info.waitForFinished(20000));
    QCOMPARE(info.exitCode(), 0);
    QVERIFY(info.readAllStandardOutput().contains("PNG"));
    QTest::qWait(300);
    QCOMPARE(first.log().count(QStringLiteral("shell request")), 2);
    QVERIFY(first.running());
}

void TestTwoCopies::copiesStartedAtOnce()
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << picture(m_files.write(QStringLiteral("many/%1.png").arg(i)));
    std::vector<std::unique_ptr<Copy>> copies;
    for (const QString &f : files)
        copies.push_back(std::make_unique<Copy>(QStringList{f}));

    // All but one hand over and end.
    QElapsedTimer t;
    t.start();
    auto runningCount = [&] {
        int n = 0;
        for (auto &c : copies)
            n += c->running() || c->process().state() == QProcess::Starting ? 1 : 0;
        return n;
    };
    while (runningCount() > 1 && t.elapsed() < 60000)
        QTest::qWait(100);
    QCOMPARE(runningCount(), 1);
    int survivor = -1;
    for (int i = 0; i < 5; ++i) {
        if (copies[i]->running()) {
            survivor = i;
            continue;
        }
        QCOMPARE(copies[i]->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(copies[i]->process().exitCode(), 0);
    }
    QVERIFY(channelAnswers());
    // The one window opened every other copy's file.
    Copy &window = *copies[survivor];
    for (int i = 0; i < 5; ++i) {
        if (i != survivor)
            QVERIFY2(window.logged(done(files[i], m_files.slashPath() + QStringLiteral("many/"))),
                     qPrintable(window.log()));
    }
}

void TestTwoCopies::socketLeftByACrash()
{
    const QString socket = m_runtime->filePath(QStringLiteral("cvnview-System"));
    {
        Copy crashed({m_files.filePath(QStringLiteral("first"))});
        QVERIFY(channelAnswers());
        ::kill(pid_t(crashed.process().processId()), SIGKILL);
        crashed.process().waitForFinished(5000);
    }
    QVERIFY(QFileInfo::exists(socket));
    QVERIFY(!runningProgramPath(500));

    // The next copy takes over the name and serves it.
    Copy next({m_files.filePath(QStringLiteral("first/a.png"))});
    QVERIFY(channelAnswers());
    QVERIFY(next.running());
    const QString cat = m_files.filePath(QStringLiteral("other/Cat.png"));
    QProcess second;
    second.start(kProgram, {QStringLiteral("--fastopen"), cat});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    // FASTOPEN opens it where the window is.
    QVERIFY2(next.logged(done(cat, m_files.slashPath() + QStringLiteral("first/"))), qPrintable(next.log()));
}

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
