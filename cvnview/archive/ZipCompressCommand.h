#pragma once
// "Compress To ZIP": the file list's selection, or every list box entry,
// packed into an archive through TZIPForm, and the rules its Start follows.

#include "common/CommandHost.h"
#include "cvnview/archive/ZipEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace corvina {

// The archive name Start uses: a name whose extension is not ".zip" in any
// letter case gets ".zip" in its place, a name without one gets it added.
// A leading dot marks a hidden name, not an extension.
QString zipArchiveName(const QString &text);
// Engine level of a Compression item ("Normal", "Maximum (slowest)",
// "Fast", "Super fast", "None").
int zipCompressionLevel(int index);
// Add mode of an Action item.
ZipAddMode zipAddMode(int index);
// The sources (full paths) as handed to the engine: one lying directly in
// baseDir by its bare name, any other by its full path.
QList<QByteArray> zipFilesToProcess(const QList<QByteArray> &sources, const QString &baseDir);

class ZipCompressCommand : public HostedCommand {
public:
    using EngineFactory = std::function<std::unique_ptr<ZipEngine>()>;

    // Without a factory the real engine does the work.
    explicit ZipCompressCommand(CommandHost &host, EngineFactory engine = {});

    // From the file list's menus: its selected items.
    void CompressToZIPClick();
    // From the list box menu: every entry.
    void CompressToZIP1Click();

private:
    EngineFactory m_engine;
};

} // namespace corvina
