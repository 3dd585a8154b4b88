#pragma once
// The main window as the command objects see it.

#include "common/CommandHost.h"

namespace corvina {

class TMainForm;

class MainFormHost : public CommandHost {
public:
    explicit MainFormHost(TMainForm *main) : m_main(main) {}

    AppState &appState() override;
    QString currentFolder() const override;
    QList<ListedFile> listedFiles(bool selectedOnly) const override;
    QStringList operationFiles() const override;
    void refreshFileList() override;
    void updateStatus() override;
    void closePreview() override;
    QWidget *previewArea() override;
    void focusFileList() override;
    void reportUnavailable(const QString &handler) override;
    bool option(const char *name) const override;
    QWidget *dialogParent() override;
    void playerNotOnTop() override;
    void playerOnTop() override;

private:
    TMainForm *m_main;
};

} // namespace corvina
