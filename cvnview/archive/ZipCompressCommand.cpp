/*
 * Turns the file list's selection, or the list box entries, into a compression run through
 * TZIPForm, and holds the rules that map the dialog's text and indexes to engine terms.
 * CompressToZIPClick collects native source paths, refuses when there are none, creates an engine
 * from the factory for this run and shows the dialog modally. After the dialog closes, lastRun and
 * lastRequest decide whether moved files leave the lists and whether the shown folder is
 * refreshed.
 */
#include "cvnview/archive/ZipCompressCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "common/Paths.h"
#include "cvnview/archive/ZIPForm.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>

namespace corvina {

QString zipArchiveName(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name part makes it hidden, not an extension.
    if (dot <= slash + 1)
        return text + QStringLiteral(".zip");
    if (text.mid(dot).toUpper() == QLatin1String(".ZIP"))
        return text;
    return text.left(dot) + QStringLiteral(".zip");
}

int zipCompressionLevel(int index)
{
    static constexpr int levels[] = {6, 9, 3, 1, 0};
    // The item index selects the level: index 1 gives 9 and index 4 gives 0. An index outside the
    // table gives 6.
    return index >= 0 && index < int(std::size(levels)) ? levels[index] : 6;
}

ZipAddMode zipAddMode(int index)
{
    switch (index) {
    case 1: return ZipAddMode::Update;
    case 2: return ZipAddMode::Freshen;
    // Any index other than 1 or 2, including -1, means Add.
    default: return ZipAddMode::Add;
    }
}

QList<QByteArray> zipFilesToProcess(const QList<QByteArray> &sources, const QString &baseDir)
{
    QByteArray base = QFile::encodeName(QDir::cleanPath(baseDir));
    if (!base.endsWith('/'))
        base += '/';
    QList<QByteArray> files;
    files.reserve(sources.size());
    for (QByteArray path : sources) {
        // Trailing slashes are dropped so a folder path compares like a file path. A bare "/" is
        // kept.
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        const qsizetype slash = path.lastIndexOf('/');
        // With base "/home/u/", "/home/u/a.txt" gives "a.txt", while "/home/u/sub/b" and "/home/u"
        // itself keep their full paths.
        if (slash >= 0 && path.left(slash + 1) == base && slash + 1 < path.size())
            files.push_back(path.mid(slash + 1));
        else
            files.push_back(path);
    }
    return files;
}

ZipCompressCommand::ZipCompressCommand(CommandHost &host, EngineFactory engine)
    : HostedCommand(host)
    , m_engine(std::move(engine))
{
    if (!m_engine)
        m_engine = [] { return std::make_unique<LibZipEngine>(); };
}

void ZipCompressCommand::CompressToZIP1Click()
{
    // The source is set for this call, so CompressToZIPClick below takes every list box entry.
    const ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    CompressToZIPClick();
}

void ZipCompressCommand::CompressToZIPClick()
{
    QList<QByteArray> sources;
    if (m_host.appState().operationSource() == OperationSource::ListBoxEntries) {
        for (const QString &path : m_host.operationFiles())
            sources.push_back(nativeFromPath(path));
    } else {
        // Selected folders go in too, recursed as the options say.
        for (const ListedFile &file : m_host.listedFiles(true))
            sources.push_back(file.native());
    }
    if (sources.isEmpty()) {
        PlayerAside aside(m_host);
        Dialogs::information(QStringLiteral("Please select file(s) first"), m_host.dialogParent());
        return;
    }

    const std::unique_ptr<ZipEngine> engine = m_engine();
    const QString folder = m_host.currentFolder();
    // A missing stored value ends the command here, in the caller's guard.
    TZIPForm form(*engine, m_host.dialogParent());
    {
        PlayerAside aside(m_host);
        form.setSources(sources);
        form.setCurrentFolder(folder);
        form.BaseDir->setText(folder);
        Dialogs::exec(&form);
    }

    const std::optional<ZipRunResult> &run = form.lastRun();
    // Nothing changes in the lists when no run happened or when the code is NoZip or higher.
    if (!run || run->code >= ZipResult::NoZip)
        return;
    const ZipAddRequest &request = form.lastRequest();
    // Moved sources leave the lists; an archive in the shown folder joins it.
    if (request.moveFiles)
        m_host.pruneMissingFiles();
    // Folders are compared after cleanPath, so "/a/b/" and "/a/b" match.
    if (!folder.isEmpty() && QDir::cleanPath(folderOf(request.archive)) == QDir::cleanPath(folder))
        m_host.refreshFileList();
}

} // namespace corvina
