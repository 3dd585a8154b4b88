/*
 * Drives the View ZIP listing: it lists the current archive into the pane through an engine made
 * by the factory, and isShown reports whether that engine exists. show reuses the engine while a
 * listing is up; otherwise it closes the preview, makes the archive current and creates a new
 * engine. CloseZipListing drops the engine and the archive, after which every listing command does
 * nothing. Deletion sends the selected rows and the listing's stamp to the engine, re-reads the
 * file list, then lists the archive again unless the engine reported it emptied.
 */
#include "cvnview/archive/ZipViewCommand.h"

#include "common/AppState.h"
#include "common/BusyPointer.h"
#include "common/Dialogs.h"
#include "cvnview/archive/ZipListingPane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTreeView>

namespace corvina {

namespace {

// A local tr, so these free helpers and the command's methods translate under one context.
QString tr(const char *text)
{
    return QCoreApplication::translate("corvina::ZipViewCommand", text);
}

void showResult(const ZipResultMessage &message, QWidget *parent)
{
    switch (message.kind) {
    case ZipResultMessage::Information: Dialogs::information(message.text, parent); break;
    case ZipResultMessage::Warning: Dialogs::warning(message.text, parent); break;
    case ZipResultMessage::Error: Dialogs::error(message.text, parent); break;
    }
}

} // namespace

ZipViewCommand::ZipViewCommand(CommandHost &host)
    : HostedCommand(host)
    , m_factory([] { return std::make_unique<LibZipEngine>(); })
{
}

ZipViewCommand::~ZipViewCommand() = default;

void ZipViewCommand::setPane(ZipListingPane *pane)
{
    m_pane = pane;
}

ZipListingPane *ZipViewCommand::pane() const
{
    return m_pane;
}

void ZipViewCommand::ViewZIP1Click()
{
    const QString archive = m_host.appState().currentFile();
    if (archive.isEmpty() || !m_pane)
        return;
    show(archive);
}

void ZipViewCommand::show(const QString &archive)
{
    AppState &state = m_host.appState();
    state.setDisplayedKind(FileKind::Other);
    // A new engine and a closed preview only when no listing is up; listing again inside an open
    // listing keeps both.
    if (state.specialView() != SpecialView::ZipListing || !m_engine) {
        m_host.closePreview();
        state.setCurrentFile(archive);
        m_engine = m_factory();
    }
    state.setSpecialView(SpecialView::ZipListing);
    m_pane->clear();
    m_archive = archive;

    ZipListing listing;
    {
        // The busy pointer lasts only for the read, so it is gone before any error box opens.
        const BusyPointer busy;
        listing = m_engine->list(archive);
    }
    // The code is kept before the listing moves into the pane; codes at NoZip or above count as
    // failures.
    const int code = listing.code;
    m_pane->setListing(std::move(listing));
    m_pane->show();
    m_pane->raise();
    // The rows read before the failure stay.
    if (code >= ZipResult::NoZip)
        Dialogs::error(tr("An error occurred while reading ZIP!"), m_host.dialogParent());
}

void ZipViewCommand::CloseZipListing()
{
    if (m_pane) {
        // Focus is checked before hiding, because hiding moves it; it goes to the file list only
        // if it was inside the pane.
        const bool hadFocus = m_pane->isAncestorOf(QApplication::focusWidget());
        m_pane->hide();
        m_pane->clear();
        if (hadFocus)
            m_host.focusFileList();
    }
    m_engine.reset();
    m_archive.clear();
}

ZipPopupState ZipViewCommand::popupState() const
{
    if (!m_pane || !isShown())
        return {};
    return zipPopupState(m_pane->model()->rowCount(), int(m_pane->selectedRows().size()));
}

void ZipViewCommand::SelectAll3Click()
{
    if (m_pane && isShown())
        m_pane->selectAllRows();
}

void ZipViewCommand::markRows(const std::function<bool(const QString &)> &matches, bool mark)
{
    if (m_pane && isShown())
        m_pane->setRowsSelected(m_pane->model()->matchingRows(matches), mark);
}

std::optional<ZipListingSelection> ZipViewCommand::selection() const
{
    if (!m_pane || !isShown())
        return std::nullopt;
    const ZipListModel &model = *m_pane->model();
    ZipListingSelection out;
    out.archive = m_archive;
    out.stamp = model.listing().stamp;
    // Rows arrive in table order; each carries the entry's index with its raw name, and the
    // decoded name goes into names at the same position.
    for (int row : m_pane->selectedRows()) {
        const ZipEntry &e = model.entry(row);
        out.rows.push_back(ZipEntryRef{e.index, e.rawName});
        out.names.push_back(e.name);
    }
    return out;
}

void ZipViewCommand::DeleteSelectedFiles1Click()
{
    const std::optional<ZipListingSelection> chosen = selection();
    if (!chosen || chosen->rows.isEmpty())
        return;
    // The confirmation is asked only when the ConfirmDelete option is set; a refusal leaves
    // everything untouched.
    if (m_host.option("ConfirmDelete")
        && !Dialogs::confirm(tr("Are you sure to delete all selected items from this archive?"), m_host.dialogParent()))
        return;

    ZipDeleteRequest request;
    request.archive = chosen->archive;
    request.selected = chosen->rows;
    request.expected = chosen->stamp;
    ZipEvents events;
    ZipRunResult result;
    {
        const BusyPointer busy;
        result = m_engine->remove(request, events);
    }
    // Deletion reports no counts, so processed and skipped are passed as zero.
    showResult(zipResultMessage(tr("Deletion"), result.code, 0, 0), m_host.dialogParent());
    if (result.code >= ZipResult::NoZip)
        return; // the table stays as it was

    // The re-read closes the preview and with it the listing; an archive
    // changed since it was listed is listed again, as is one that lost
    // entries. Deleting every entry removed the file: nothing to list.
    m_host.refreshFileList();
    // EmptyZip passed the failure check above, so it is handled as a success; the special view is
    // closed only if the refresh left the listing showing.
    if (result.code == ZipResult::EmptyZip) {
        if (m_host.appState().specialView() == SpecialView::ZipListing)
            m_host.closeSpecialView();
        return;
    }
    show(chosen->archive);
}

} // namespace corvina
