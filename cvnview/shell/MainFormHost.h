/*
 * Presents the main window as one object that meets five host interfaces at once: the command
 * host, the preview host, the image view host, the slide show host and the shell request target.
 * Each consumer can be handed just the interface it uses, while all of them reach the same
 * TMainForm. The object holds no state besides the pointer to that form, so any number of callers
 * can share it.
 */
#pragma once
// The main window as the command objects and the preview see it.

#include "common/CommandHost.h"
#include "cvnview/browser/ShellRequestCommand.h"
#include "cvnview/viewer/ImageViewHost.h"
#include "cvnview/viewer/PreviewDispatch.h"
#include "cvnview/viewer/SlideShowCommand.h"

namespace corvina {

// Declared rather than included, since the host stores only a pointer to the form.
class TMainForm;

class MainFormHost : public CommandHost,
                     public PreviewHost,
                     public ImageViewHost,
                     public SlideShowHost,
                     public ShellRequestTarget {
public:
    // Explicit, so a bare TMainForm pointer never turns into a host by accident; the pointer is
    // stored as given, with no null check.
    explicit MainFormHost(TMainForm *main)
        : m_main(main)
    {
    }

    AppState &appState() override;
    QString currentFolder() const override;
    QList<ListedFile> listedFiles(bool selectedOnly) const override;
    QStringList operationFiles() const override;
    std::optional<ListedFile> focusedFile() const override;
    QStringList bookmarks() const override;
    void refreshFileList() override;
    void pruneMissingFiles() override;
    void closeSpecialView() override;
    void updateStatus() override;
    void closePreview() override;
    QWidget *previewArea() override;
    void focusFileList() override;
    void removeSelectedListBoxEntries() override;
    void reportUnavailable(const QString &handler) override;
    bool option(const char *name) const override;
    QWidget *dialogParent() override;
    void playerNotOnTop() override;
    void playerOnTop() override;

    bool displayMode(DisplayMode mode) const override;
    void updateFileLabels() override;
    void setFileLabels(const QString &name, const QString &type) override;
    int listCount() const override;
    int focusedRow() const override;
    QString listPath(int row) const override;
    bool listIsFolder(int row) const override;
    int selectedCount() const override;
    void selectOnly(int row, bool scroll) override;
    void enterFolder(const QString &path) override;
    QString openablePath(const QString &path) const override;

    TPMultiImage &imageView() override;
    TGIFImage &gifView() override;
    QAction *imageMenuItem(const char *name) override;
    void applyDisplayOptions() override;
    bool stepToFile(int direction, const QList<FileKind> &kinds) override;
    void popupImageMenu(QPoint globalPos) override;

    int delayTime() const override;
    void setOptionBox(const char *name, bool on) override;
    QStringList listBoxEntries() const override;
    bool listBoxContains(const QString &path) const override;
    void addListBoxEntry(const QString &path, qint64 size) override;

    void openFile(const QString &path) override;
    void fileListClick() override;
    void editImage() override;
    void printImage() override;
    void bringToFront() override;

private:
    // The window every call is meant for; no member of this class deletes it, so the form has to
    // outlive the host.
    TMainForm *m_main;
};

} // namespace corvina
