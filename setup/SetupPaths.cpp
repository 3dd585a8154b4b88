/*
 * Works out the per-user folders that setup writes to, from the XDG base-directory variables and
 * the user-dirs.dirs file, with defaults below the home folder. It also turns typed install paths
 * into absolute ones. Each public function's non-empty result passes through QDir::cleanPath, so
 * none ends with '/' or holds '.' or '..' parts.
 */
#include "setup/SetupPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace corvina::setup {

static QString homeDir()
{
    // $HOME is read directly, so a changed HOME in the environment is followed; QDir::homePath()
    // is used only when HOME is unset or empty.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : QFile::decodeName(home);
}

QString xdgHome(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    // The basedir rules ignore relative values.
    if (!value.isEmpty() && value.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(value);
    // With HOME=/home/u and XDG_DATA_HOME unset or relative, ("XDG_DATA_HOME", ".local/share")
    // gives /home/u/.local/share.
    return QDir::cleanPath(homeDir() + QLatin1Char('/') + fallbackBelowHome);
}

// One value of user-dirs.dirs: a double-quoted shell string that may start
// with $HOME and escapes '"', '\\', '$' and '`' with a backslash.
static QString parseUserDir(const QString &quoted)
{
    QString s = quoted.trimmed();
    if (!s.startsWith(QLatin1Char('"')))
        return {};
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash takes the next character literally; as the very last character it is kept as
        // itself.
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            out += s.at(++i);
            continue;
        }
        // The first unescaped quote ends the value, and anything after it on the line is ignored.
        if (c == QLatin1Char('"'))
            break;
        out += c;
    }
    // "$HOME/Bureau" becomes /home/u/Bureau; a value that is neither $HOME-based nor absolute
    // gives an empty result, which sends the caller to its default.
    if (out.startsWith(QLatin1String("$HOME")))
        out = homeDir() + out.mid(5);
    else if (!out.startsWith(QLatin1Char('/')))
        return {};
    return QDir::cleanPath(out);
}

QString desktopFolder()
{
    QFile file(xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/user-dirs.dirs"));
    QString folder;
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString l = line.trimmed();
            // Comment lines never match after trimming; when the key appears more than once the
            // last line decides, even when its value cannot be read.
            if (l.startsWith(QLatin1String("XDG_DESKTOP_DIR=")))
                folder = parseUserDir(l.mid(16));
        }
    }
    if (folder.isEmpty())
        folder = QDir::cleanPath(homeDir() + QStringLiteral("/Desktop"));
    // A desktop folder that is the home folder means "no desktop".
    if (folder == QDir::cleanPath(homeDir()))
        return {};
    return folder;
}

QString applicationsFolder()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/applications");
}

QString defaultTargetDir()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Corvina/program");
}

QString stateFolder()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Corvina");
}

QString normalizeTarget(const QString &typed)
{
    QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    // "~" and "~/..." expand to the home folder, and " progs/../bin " becomes /home/u/bin.
    if (t == QLatin1String("~"))
        t = homeDir();
    else if (t.startsWith(QLatin1String("~/")))
        t = homeDir() + t.mid(1);
    else if (!t.startsWith(QLatin1Char('/')))
        t = homeDir() + QLatin1Char('/') + t;
    return QDir::cleanPath(t);
}

bool sameFolder(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    // stat() follows symbolic links, so a link and the folder it points to compare equal; if
    // either path does not exist the answer is false.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace corvina::setup
