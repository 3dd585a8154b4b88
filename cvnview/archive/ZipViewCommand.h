#pragma once
// View ZIP: the current archive listed in the preview area's place until
// the preview shows something else, with the listing's own commands
// (select all, select by a matcher, delete the selected entries). The
// archive is read once per listing and not held open; a request made from
// the listing carries its stamp, so a changed archive is listed again
// instead of acted on.

#include "common/CommandHost.h"
#include "cvnview/archive/ZipEngine.h"
#include "cvnview/archive/ZipListModel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace corvina {

class ZipListingPane;

// What the listing's selection names: the archive as listed, its stamp and
// the selected rows in table order.
struct ZipListingSelection {
    QString archive;
    ZipArchiveStamp stamp;
    QList<ZipEntryRef> rows;
    QStringList names; // decoded, in the same order
};

class ZipViewCommand : public HostedCommand {
public:
    using EngineFactory = std::function<std::unique_ptr<ZipEngine>()>;

    explicit ZipViewCommand(CommandHost &host);
    ~ZipViewCommand() override;

    // The window's listing pane, hidden until a listing is shown.
    void setPane(ZipListingPane *pane);
    ZipListingPane *pane() const;
    // Tests list through a double; the default is libzip.
    void setEngineFactory(EngineFactory factory) { m_factory = std::move(factory); }

    void ViewZIP1Click();
    // The listing's part of closing the special view: nothing of it stays.
    void CloseZipListing();
    void DeleteSelectedFiles1Click();
    void SelectAll3Click();
    // Selects (or deselects) the rows whose stored name `matches` accepts.
    void markRows(const std::function<bool(const QString &storedName)> &matches, bool mark);

    ZipPopupState popupState() const;
    bool isShown() const { return m_engine != nullptr; }
    // Nothing while no listing is shown.
    std::optional<ZipListingSelection> selection() const;

private:
    void show(const QString &archive);

    QPointer<ZipListingPane> m_pane;
    EngineFactory m_factory;
    std::unique_ptr<ZipEngine> m_engine; // lives while the listing is shown
    QString m_archive;
};

} // namespace corvina
