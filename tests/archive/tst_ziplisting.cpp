// The archive listing: rows and summary from real archives, the text-order
// sort, read errors, and deleting the selected entries by exact row.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/archive/ZipListingPane.h"
#include "cvnview/archive/ZipViewCommand.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include "ZipFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <zip.h>

using namespace corvina;
using test::readFile;
using test::writeFile;

namespace {

// A test::ZipItem with fewer arguments: a locked item gets traditional PKWARE encryption and a
// fixed password, and the others get no encryption and no password. The note becomes the entry's
// comment, and t is its stamp.
struct Item : test::ZipItem {
    Item(QByteArray n, QByteArray d, bool locked = false, QByteArray note = {}, time_t t = 0)
        : ZipItem{std::move(n),
                  std::move(d),
                  0,
                  locked ? zip_uint16_t(ZIP_EM_TRAD_PKWARE) : zip_uint16_t(ZIP_EM_NONE),
                  locked ? QByteArray("secret") : QByteArray(),
                  std::move(note),
                  t}
    {
    }
};

// Takes Item rows, so call sites can pass brace lists that use the short Item constructor.
void makeZip(const QString &path, const QList<Item> &items)
{
    test::makeZip(path, items);
}

// Repeats one sentence, then cuts it to exactly size bytes. Such text packs very small: rowTexts
// expects 12,345 of these bytes to pack below 1,000 with a ratio above 90.
QByteArray compressible(qsizetype size)
{
    QByteArray data;
    while (data.size() < size)
        data += "Corvina lists this line again and again. ";
    data.truncate(size);
    return data;
}

// Lists what it is given; counts the engines alive.
class ListingDouble : public ZipEngine {
public:
    // The counter goes up here and down in the destructor, so a test can check that closing the
    // listing destroys every engine (alive back to 0).
    explicit ListingDouble(ZipListing listing, int *alive)
        : m_listing(std::move(listing))
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~ListingDouble() override { --*m_alive; }
    // Ignores the path and hands back the same listing on every call.
    ZipListing list(const QString &) override { return m_listing; }
    ZipRunResult add(const ZipAddRequest &, ZipEvents &) override { return {}; }
    ZipRunResult extract(const ZipExtractRequest &, ZipEvents &) override { return {}; }
    // Deleting through this engine always reports BadCall with zero counts.
    ZipRunResult remove(const ZipDeleteRequest &, ZipEvents &) override { return {ZipResult::BadCall, 0, 0, {}}; }

private:
    ZipListing m_listing;
    int *m_alive;
};

// Packed size is half the size, and the ratio is 50 unless size is 0, where it is 0. For example,
// 9000 gives packedSize 4500 and ratio 50.
ZipEntry entry(qint64 index, const char *name, quint64 size, bool encrypted = false)
{
    ZipEntry e;
    e.index = index;
    e.name = QString::fromLatin1(name);
    e.rawName = name;
    e.size = size;
    e.packedSize = size / 2;
    e.ratio = size ? 50 : 0;
    e.encrypted = encrypted;
    return e;
}

// The preview's part as the window plays it: closing the preview closes
// the listing; a re-read closes the preview.
class Host : public test::BasicCommandHost {
public:
    // Set by init once the command exists, because closeSpecialView calls back into it.
    ZipViewCommand *command = nullptr;
    bool confirmDelete = false;
    int refreshes = 0;

    // True only for "ConfirmDelete", and only while confirmDelete is set. Every other option reads
    // false.
    bool option(const char *name) const override { return confirmDelete && qstrcmp(name, "ConfirmDelete") == 0; }
    // Closes the listing only when it is the special view shown, then clears the special view in
    // every case.
    void closeSpecialView() override
    {
        if (appState().specialView() == SpecialView::ZipListing)
            command->CloseZipListing();
        appState().setSpecialView(SpecialView::None);
    }
    void closePreview() override
    {
        closeSpecialView();
        appState().setCurrentKind(FileKind::Other);
        appState().setDisplayedKind(FileKind::NothingShown);
    }
    // Counts the re-read, then closes the preview. Through closeSpecialView, that also closes the
    // listing.
    void refreshFileList() override
    {
        ++refreshes;
        closePreview();
    }
};

// One column's texts for every row, in the model's current row order, so a sort shows up directly.
QStringList columnTexts(const ZipListModel &model, int column)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.text(row, column);
    return out;
}

} // namespace

// Each slot runs against a fresh host, command and pane built by init. The command's messages land
// in m_dialogs, which the tests inspect and script.
class TestZipListing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowTexts_data();
    void rowTexts();
    void summary_data();
    void summary();
    void headerClickSortsByText_data();
    void headerClickSortsByText();
    void selectionNamesExactRowsInTableOrder();
    void leavingTheListingLeavesNothing();
    void readErrorsKeepRowsRead_data();
    void readErrorsKeepRowsRead();
    void deleteSelected_data();
    void deleteSelected();

private:
    void view(const QString &archive);

    QTemporaryDir *m_dir = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
    Host *m_host = nullptr;
    ZipViewCommand *m_command = nullptr;
    ZipListingPane *m_pane = nullptr;
};

// The host gets the command pointer before any view. The default pane uses the en_US locale, so
// numbers group with commas.
void TestZipListing::init()
{
    m_dir = new QTemporaryDir;
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_host = new Host;
    m_command = new ZipViewCommand(*m_host);
    m_host->command = m_command;
    m_pane = new ZipListingPane(nullptr, QLocale(QLocale::English, QLocale::UnitedStates));
    m_command->setPane(m_pane);
}

// The command goes first, since it was given the host and the pane. The scope goes before the
// provider it holds.
void TestZipListing::cleanup()
{
    delete m_command;
    delete m_pane;
    delete m_host;
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

// Acts like choosing View ZIP on the current file: the file is set first, then the menu handler
// runs.
void TestZipListing::view(const QString &archive)
{
    m_host->appState().setCurrentFile(archive);
    m_command->ViewZIP1Click();
}

// Only the separators and the date layout change with the locale. The total is 12,345 + 5
// (locked.bin) + 0 (the folder) = 12,350.
void TestZipListing::rowTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<QString>("total");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "12,345"
                           << "03/05/24   14:07"
                           << "12,350";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "12.345"
                           << "03.05.24   14:07"
                           << "12.350";
}

void TestZipListing::rowTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, size);
    QFETCH(QString, modified);
    QFETCH(QString, total);
    // The locale is fixed when a pane is built, so this row replaces the pane and hands it to the
    // command.
    delete m_pane;
    m_pane = new ZipListingPane(nullptr, locale);
    m_command->setPane(m_pane);
    // The seconds are dropped when shown: 14:07:30 appears as "14:07", three spaces after the
    // date.
    const time_t stamp = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)).toSecsSinceEpoch();
    const QString zip = m_dir->filePath(QStringLiteral("r.zip"));
    // A file that packs well, a folder entry, and an encrypted entry with a comment, all with the
    // same stamp.
    makeZip(zip,
            {{"big.txt", compressible(12345), false, {}, stamp},
             {"dir/", {}, false, {}, stamp},
             {"dir/locked.bin", "12345", true, "kept here", stamp}});
    view(zip);

    QCOMPARE(m_host->appState().specialView(), SpecialView::ZipListing);
    QVERIFY(!m_pane->isHidden());
    QVERIFY(m_dialogs->messages.isEmpty());
    const ZipListModel &model = *m_pane->model();
    QCOMPARE(model.columnCount(), 7);
    QStringList captions;
    for (int c = 0; c < 7; ++c)
        captions << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{"File name", "Size", "Packed size", "Ratio", "Modified", "Status", "Comment"}));

    QCOMPARE(columnTexts(model, ZipListModel::Name), (QStringList{"big.txt", "dir/", "dir/locked.bin"}));
    QCOMPARE(model.text(0, ZipListModel::Size), size);
    QCOMPARE(model.text(0, ZipListModel::Modified), modified);
    const ZipEntry &big = model.entry(0);
    // The packed size and ratio come from the real archive, so they are checked against the
    // entry's own fields, not fixed texts.
    QVERIFY(big.packedSize < 1000);
    QCOMPARE(model.text(0, ZipListModel::Packed), QString::number(big.packedSize));
    QCOMPARE(model.text(0, ZipListModel::Ratio), QString::number(big.ratio) + QLatin1Char('%'));
    QVERIFY(big.ratio > 90);
    // Only the encrypted entry has a status text.
    QCOMPARE(columnTexts(model, ZipListModel::Status), (QStringList{"", "", "Encrypted"}));
    QCOMPARE(columnTexts(model, ZipListModel::Comment), (QStringList{"", "", "kept here"}));
    // A folder entry still shows a size, "0".
    QCOMPARE(model.text(1, ZipListModel::Size), QStringLiteral("0"));
    // The folder counts as a file in the summary: three entries give "3 files".
    QVERIFY2(m_pane->summaryText().startsWith(QStringLiteral("3 files  Size: ") + total + " bytes"),
             qPrintable(m_pane->summaryText()));
}

void TestZipListing::summary_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("packed");
    QTest::addColumn<QString>("expected");
    // A zero size gives a ratio of 0% rather than a division by zero.
    QTest::newRow("empty archive") << qint64(0) << quint64(0) << quint64(0)
                                   << "0 files  Size: 0 bytes   Packed size: 0 bytes (0%)";
    // With size 0 the ratio is 0% even though 44 packed bytes exist.
    QTest::newRow("only empty files") << qint64(2) << quint64(0) << quint64(44)
                                      << "2 files  Size: 0 bytes   Packed size: 44 bytes (0%)";
    // 32-bit sums would wrap here.
    QTest::newRow("beyond 4 GiB") << qint64(3) << quint64(6000000000) << quint64(1500000000)
                                  << "3 files  Size: 6,000,000,000 bytes   Packed size: 1,500,000,000 bytes (75%)";
    // The ratio is the share saved, rounded half to even. 200 to 195 saves 2.5%, which rounds down
    // to 2. 200 to 197 saves 1.5%, which rounds up to 2.
    QTest::newRow("half to even, down") << qint64(1) << quint64(200) << quint64(195)
                                        << "1 files  Size: 200 bytes   Packed size: 195 bytes (2%)";
    QTest::newRow("half to even, up") << qint64(1) << quint64(200) << quint64(197)
                                      << "1 files  Size: 200 bytes   Packed size: 197 bytes (2%)";
    // A packed size larger than the size gives a negative ratio: 1000 to 1130 is -13%.
    QTest::newRow("packed grew") << qint64(1) << quint64(1000) << quint64(1130)
                                 << "1 files  Size: 1,000 bytes   Packed size: 1,130 bytes (-13%)";
}

void TestZipListing::summary()
{
    QFETCH(qint64, count);
    QFETCH(quint64, size);
    QFETCH(quint64, packed);
    QFETCH(QString, expected);
    // The group separator is passed in, so these rows need no locale.
    QCOMPARE(zipSummary(count, size, packed, u','), expected);
}

void TestZipListing::headerClickSortsByText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("order");
    // Sizes 9,000 / 10,000 / 0: by their texts "0" < "10,000" < "9,000".
    QTest::newRow("size by text") << int(ZipListModel::Size)
                                  << QStringList{"dir/", "Alpha.txt", "beta.txt", "gamma.txt"};
    // Names compare without case, so "Alpha.txt" comes before "beta.txt".
    QTest::newRow("name ignores case") << int(ZipListModel::Name)
                                       << QStringList{"Alpha.txt", "beta.txt", "dir/", "gamma.txt"};
    // Only beta.txt is encrypted. The empty status texts come first and tie, so they fall back to
    // name order, and "Encrypted" comes last.
    QTest::newRow("equal texts by name") << int(ZipListModel::Status)
                                         << QStringList{"Alpha.txt", "dir/", "gamma.txt", "beta.txt"};
}

// The double engine supplies the rows, so the archive path is never opened.
void TestZipListing::headerClickSortsByText()
{
    QFETCH(int, column);
    QFETCH(QStringList, order);
    int alive = 0;
    ZipListing listing;
    listing.entries = {entry(0, "gamma.txt", 9000), entry(1, "beta.txt", 9000, true), entry(2, "Alpha.txt", 10000),
                       entry(3, "dir/", 0)};
    // The factory captures listing and alive by reference; both outlive every engine it makes in
    // this test.
    m_command->setEngineFactory([&] { return std::make_unique<ListingDouble>(listing, &alive); });
    view(QStringLiteral("/nowhere/d.zip"));
    // The pane must be shown and exposed so header sections have real positions for the mouse
    // click.
    m_pane->resize(900, 300);
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane));

    QHeaderView *header = m_pane->list()->header();
    // The middle of the chosen column's header section.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    // Always ascending: a second click keeps the order.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(columnTexts(*m_pane->model(), ZipListModel::Name), order);
    }
}

void TestZipListing::selectionNamesExactRowsInTableOrder()
{
    const QString zip = m_dir->filePath(QStringLiteral("s.zip"));
    makeZip(zip, {{"b*.txt", "star"}, {"bb.txt", "bb"}, {"dupA", "first"}, {"dupB", "second one"}});
    QByteArray bytes = readFile(zip);
    bytes.replace("dupB", "dupA");
    writeFile(zip, bytes);
    view(zip);
    // As text, "10" sorts first. The rows become second dupA, bb.txt, b*.txt, first dupA.
    m_pane->model()->sortByColumn(ZipListModel::Size); // "10" "2" "4" "5"

    // The mask's own characters are only text: "b*.txt" names one row.
    m_command->markRows([](const QString &name) { return name == QLatin1String("b*.txt"); }, true);
    m_pane->setRowsSelected({0}, true); // the second "dupA", by its row
    // Names and rows follow table order: row 0 (second dupA, archive index 3), then row 2 (b*.txt,
    // index 0). The stamp matches a fresh listing of the same file.
    const std::optional<ZipListingSelection> chosen = m_command->selection();
    QVERIFY(chosen);
    QCOMPARE(chosen->archive, zip);
    QCOMPARE(chosen->stamp, LibZipEngine().list(zip).stamp);
    QCOMPARE(chosen->names, (QStringList{"dupA", "b*.txt"}));
    QCOMPARE(chosen->rows.size(), 2);
    QCOMPARE(chosen->rows[0].index, 3);
    QCOMPARE(chosen->rows[0].rawName, QByteArray("dupA"));
    QCOMPARE(chosen->rows[1].index, 0);

    // The selection stays on its rows through a sort.
    m_pane->model()->sortByColumn(ZipListModel::Name);
    QCOMPARE(m_command->selection()->names, (QStringList{"b*.txt", "dupA"}));
    QCOMPARE(m_command->selection()->rows[1].index, 3);
    // Unmarking by prefix clears b*.txt and leaves the dupA row selected.
    m_command->markRows([](const QString &name) { return name.startsWith(QLatin1String("b")); }, false);
    QCOMPARE(m_command->selection()->names, QStringList{"dupA"});
}

// made counts engines created and alive counts engines not yet destroyed. Together they show which
// views reuse the engine and which build a new one.
void TestZipListing::leavingTheListingLeavesNothing()
{
    int alive = 0, made = 0;
    ZipListing listing;
    listing.entries = {entry(0, "a", 1), entry(1, "b", 2)};
    listing.totalSize = 3;
    m_command->setEngineFactory([&] {
        ++made;
        return std::make_unique<ListingDouble>(listing, &alive);
    });
    AppState &state = m_host->appState();
    view(QStringLiteral("/x/a.zip"));
    // Sorting and selecting everything leaves state for the later close to clear.
    m_pane->model()->sortByColumn(ZipListModel::Size);
    m_command->SelectAll3Click();
    // A second View ZIP while shown lists again with the same engine.
    view(QStringLiteral("/x/a.zip"));
    QCOMPARE(made, 1);
    // Listing again drops the selection made before it.
    QCOMPARE(m_command->selection()->rows.size(), 0);
    m_command->SelectAll3Click();
    QCOMPARE(m_command->selection()->rows.size(), 2);

    // Goes through Host::closeSpecialView, so the command's CloseZipListing runs. Rows, summary,
    // engine, selection and the popup's select-all flag are all cleared.
    m_host->closePreview();
    QCOMPARE(state.specialView(), SpecialView::None);
    QVERIFY(m_pane->isHidden());
    QCOMPARE(m_pane->model()->rowCount(), 0);
    QVERIFY(m_pane->summaryText().isEmpty());
    QCOMPARE(alive, 0);
    QVERIFY(!m_command->selection());
    QCOMPARE(m_command->popupState().selectAll, false);

    // After a close, a view needs a new engine.
    view(QStringLiteral("/x/a.zip"));
    QCOMPARE(made, 2);
    QCOMPARE(alive, 1);
    QCOMPARE(columnTexts(*m_pane->model(), ZipListModel::Name), (QStringList{"a", "b"}));
    QVERIFY(m_command->selection()->rows.isEmpty());
}

// "double" uses an engine that reports Damaged after two rows. The other two damage a real file
// that yields no rows.
void TestZipListing::readErrorsKeepRowsRead_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("rows");
    QTest::newRow("rows read before the damage") << "double" << 2;
    QTest::newRow("truncated archive") << "truncated" << 0;
    QTest::newRow("text named .zip") << "text" << 0;
}

void TestZipListing::readErrorsKeepRowsRead()
{
    QFETCH(QString, damage);
    QFETCH(int, rows);
    const QString zip = m_dir->filePath(QStringLiteral("bad.zip"));
    int alive = 0;
    ZipListing listing;
    if (damage == QLatin1String("double")) {
        listing.code = ZipResult::Damaged;
        listing.entries = {entry(0, "one", 10), entry(1, "two", 20)};
        listing.totalSize = 30;
        listing.totalPacked = 15;
        m_command->setEngineFactory([&] { return std::make_unique<ListingDouble>(listing, &alive); });
    } else if (damage == QLatin1String("truncated")) {
        makeZip(zip, {{"one", compressible(5000)}, {"two", compressible(5000)}});
        // Cuts the archive's last 30 bytes, which hold its end-of-central-directory record, so
        // nothing can be listed.
        writeFile(zip, readFile(zip).chopped(30));
    } else {
        writeFile(zip, "not an archive\n");
    }
    view(zip);
    // Each case shows exactly one error. The pane stays shown even with no rows.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("An error occurred while reading ZIP!"));
    QCOMPARE(m_pane->model()->rowCount(), rows);
    QVERIFY(!m_pane->isHidden());
    // The summary uses the listing's totals, 30 and 15, which give 50%. With no rows every figure
    // is 0.
    QCOMPARE(m_pane->summaryText(),
             rows ? QStringLiteral("2 files  Size: 30 bytes   Packed size: 15 bytes (50%)")
                  : QStringLiteral("0 files  Size: 0 bytes   Packed size: 0 bytes (0%)"));
}

// The archive holds b*.txt 4, bb.txt 2, dupA 5 and dupA 10, 21 bytes in all. Deleting b*.txt and
// the second dupA leaves 2 + 5 = 7.
void TestZipListing::deleteSelected_data()
{
    QTest::addColumn<QString>("select"); // "exact" (b*.txt and the second dupA) or "all"
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("meanwhile"); // "", "changed", "vanished"
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("namesAfter"); // empty: the listing is closed
    QTest::addColumn<QString>("summaryAfter");

    const QString confirm = QStringLiteral("Are you sure to delete all selected items from this archive?");
    const QString done = QStringLiteral("Deletion completed.");
    const QStringList untouched{"b*.txt", "bb.txt", "dupA", "dupA"};
    const QString before = QStringLiteral("4 files  Size: 21 bytes");
    // Without the option set, no question is asked, only the completion message.
    QTest::newRow("two exact rows") << "exact" << false << 0 << "" << QStringList{done} << QStringList{"bb.txt", "dupA"}
                                    << "2 files  Size: 7 bytes";
    QTest::newRow("confirmed") << "exact" << true << int(MbYes) << "" << QStringList{confirm, done}
                               << QStringList{"bb.txt", "dupA"} << "2 files  Size: 7 bytes";
    QTest::newRow("declined") << "exact" << true << int(MbNo) << "" << QStringList{confirm} << untouched << before;
    // Deleting every entry warns, closes the listing and removes the archive file.
    QTest::newRow("every entry") << "all" << false << 0 << "" << QStringList{"Warning: empty zip file."}
                                 << QStringList{} << "";
    // new.txt (3 bytes) is added after listing. Nothing is deleted and the archive is listed
    // again: 5 entries, 24 bytes.
    QTest::newRow("archive changed since listed")
        << "exact" << false << 0 << "changed"
        << QStringList{"The archive has changed since it was listed; it is listed again."}
        << QStringList{"b*.txt", "bb.txt", "dupA", "dupA", "new.txt"} << "5 files  Size: 24 bytes";
    // The archive is gone before the delete: an error, and the listing stays as it was.
    QTest::newRow("archive gone") << "exact" << false << 0 << "vanished" << QStringList{"Error: no zip file!"}
                                  << untouched << before;
}

void TestZipListing::deleteSelected()
{
    QFETCH(QString, select);
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, namesAfter);
    QFETCH(QString, summaryAfter);

    const QString zip = m_dir->filePath(QStringLiteral("d.zip"));
    makeZip(zip, {{"b*.txt", "star"}, {"bb.txt", "bb"}, {"dupA", "first"}, {"dupB", "second one"}});
    QByteArray bytes = readFile(zip);
    bytes.replace("dupB", "dupA");
    writeFile(zip, bytes);
    view(zip);
    if (select == QLatin1String("all")) {
        m_command->SelectAll3Click();
    } else {
        m_command->markRows([](const QString &name) { return name == QLatin1String("b*.txt"); }, true);
        // The table is still in archive order here, so row 3 is the second dupA.
        m_pane->setRowsSelected({3}, true);
    }
    if (meanwhile == QLatin1String("changed")) {
        // Adds an entry through libzip after the listing was read, so the archive no longer
        // matches what was listed. The bytes are read again so the last check compares against the
        // changed file.
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), 0, nullptr);
        QVERIFY(za);
        zip_file_add(za, "new.txt", zip_source_buffer(za, "new", 3, 0), 0);
        QCOMPARE(zip_close(za), 0);
        bytes = readFile(zip);
    } else if (meanwhile == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(zip));
    }
    m_host->confirmDelete = confirm;
    // An answer of 0 scripts no reply; those rows expect no question.
    if (answer)
        m_dialogs->messageAnswers = {answer};

    m_command->DeleteSelectedFiles1Click();
    QStringList shown;
    for (const auto &m : m_dialogs->messages)
        shown << m.text;
    QCOMPARE(shown, messages);
    if (namesAfter.isEmpty()) {
        QCOMPARE(m_host->appState().specialView(), SpecialView::None);
        QVERIFY(m_pane->isHidden());
        QVERIFY(!QFile::exists(zip));
        return;
    }
    QCOMPARE(m_host->appState().specialView(), SpecialView::ZipListing);
    QCOMPARE(columnTexts(*m_pane->model(), ZipListModel::Name), namesAfter);
    QVERIFY2(m_pane->summaryText().startsWith(summaryAfter), qPrintable(m_pane->summaryText()));
    // The remaining dupA has size 5, so the first one was kept. In the other shown cases, the
    // archive's bytes must be unchanged.
    if (namesAfter.size() == 2) // the first "dupA" stayed
        QCOMPARE(m_pane->model()->entry(1).size, quint64(5));
    else if (meanwhile != QLatin1String("vanished"))
        QCOMPARE(readFile(zip), bytes);
}

QTEST_MAIN(TestZipListing)
#include "tst_ziplisting.moc"
