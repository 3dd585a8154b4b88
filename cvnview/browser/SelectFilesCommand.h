#pragma once
// The select files command: asks for a mask with TSelectForm and marks the
// matching entries of the file list, or the rows of the archive listing
// when it runs for that. Holds the last accepted mask for the run.

#include <QString>
#include <functional>

class QWidget;

namespace corvina {

class FileMask;
class TFileList;

class SelectFilesCommand {
public:
    QString lastSelectMask() const { return m_lastSelectMask; }

    // Returns true when the dialog was accepted and the list marked; the
    // caller refreshes the status bar then.
    bool run(TFileList &list, QWidget *parent = nullptr);

    // The archive listing's variant: markRows gets the completed mask and
    // the mark; no status refresh belongs to it.
    using RowMarker = std::function<void(const FileMask &mask, bool mark)>;
    bool runForArchive(const RowMarker &markRows, QWidget *parent = nullptr);

    // An archive row matches by its name without folder or its whole
    // stored name, both upper-cased.
    static bool archiveRowMatches(const FileMask &mask, const QString &storedName);

private:
    bool ask(QWidget *parent, QString *mask, bool *mark);

    QString m_lastSelectMask = QStringLiteral("*.*");
};

} // namespace corvina
