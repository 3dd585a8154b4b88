/*
 * Shows the current file as text or hexadecimal in a TFileViewer that sits in the preview area's
 * grid. The viewer is created once, kept in a QPointer, and reopened only when its file differs or
 * it is closed. CloseSpecialView deletes it and hands focus back to the file list.
 */
#include "cvnview/viewer/TextViewCommand.h"

#include "common/AppState.h"
#include "cvnview/viewer/preview/TFileViewer.h"

#include <QGridLayout>

namespace corvina {

TextViewCommand::~TextViewCommand() = default;

void TextViewCommand::ViewAsTextClick()
{
    show(false);
}
void TextViewCommand::ViewAsBinaryClick()
{
    show(true);
}

void TextViewCommand::show(bool binary)
{
    AppState &state = m_host.appState();
    // Without a current file, nothing changes.
    if (state.currentFile().isEmpty())
        return;
    state.setDisplayedKind(FileKind::Other);
    if (!m_viewer) {
        // The current file is saved before closePreview and set again after it, so the viewer
        // opens the file that was current when the command ran.
        const QString file = state.currentFile();
        m_host.closePreview();
        state.setCurrentFile(file);
        QWidget *area = m_host.previewArea();
        m_viewer = new TFileViewer(area);
        m_viewer->setObjectName(QStringLiteral("FileViewer"));
        // Requires the preview area's layout to be a QGridLayout; the viewer takes cell (0, 0).
        static_cast<QGridLayout *>(area->layout())->addWidget(m_viewer, 0, 0);
    }
    state.setSpecialView(SpecialView::FileViewer);
    m_viewer->setInHexMode(binary);
    // When the same file is already open, switching between text and binary only changes the mode.
    if (m_viewer->fileName() != state.currentFile() || !m_viewer->isOpen())
        m_viewer->open(state.currentFile());
    m_viewer->show();
    m_viewer->raise();
}

void TextViewCommand::CloseSpecialView()
{
    if (m_viewer) {
        m_viewer->close();
        // Deleting through the QPointer leaves it null, so the next show builds a fresh viewer.
        delete m_viewer.data();
    }
    m_host.appState().setSpecialView(SpecialView::None);
    m_host.focusFileList();
}

} // namespace corvina
