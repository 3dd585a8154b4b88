#pragma once
// A window that answers every host call with nothing. Test hosts derive from
// it and override what their suite looks at, so a call added to the host
// interface does not break every suite's fake.

#include "common/AppState.h"
#include "common/CommandHost.h"

namespace corvina::test {

class BasicCommandHost : public CommandHost {
public:
    AppState &appState() override { return m_basicState; }
    QString currentFolder() const override { return {}; }
    QList<ListedFile> listedFiles(bool) const override { return {}; }
    QStringList operationFiles() const override { return {}; }
    std::optional<ListedFile> focusedFile() const override { return std::nullopt; }
    QStringList bookmarks() const override { return {}; }
    void refreshFileList() override { }
    void pruneMissingFiles() override { }
    void closeSpecialView() override { }
    void updateStatus() override { }
    void closePreview() override { }
    QWidget *previewArea() override { return nullptr; }
    void focusFileList() override { }
    void removeSelectedListBoxEntries() override { }
    void reportUnavailable(const QString &) override { }
    bool option(const char *) const override { return false; }
    QWidget *dialogParent() override { return nullptr; }
    void playerNotOnTop() override { }
    void playerOnTop() override { }

private:
    AppState m_basicState;
};

} // namespace corvina::test
