// List box speed: adding N files of one folder (sizes from the file list),
// removing them all, removing every other one, and loading an N-line
// collection file of existing files. Each must stay under 1 s at 100,000.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/batch/CollectionFile.h"
#include "cvnview/batch/ListBoxFileCommands.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTextStream>

using namespace corvina;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTextStream out(stdout);
    // The scope object keeps the scripted provider in place until main returns. It is declared
    // before the model and view, so it outlives them.
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);

    AppState state;
    ListBoxView view;
    ListBoxModel model(&state);
    view.setListBoxModel(&model);
    view.resize(400, 300);
    view.show();
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    QList<ListBoxEntry> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i)
        entries.append({dir.path() + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0')), 1000 + i});

    // Each timing includes a processEvents call, so the view's reaction is counted.
    auto time = [&out](const char *what, auto &&body) {
        QElapsedTimer t;
        t.start();
        body();
        QCoreApplication::processEvents(); // the repaint counts too
        out << what << ": " << t.elapsed() << " ms\n";
        out.flush();
    };

    time("add all", [&] { model.addEntries(entries); });
    // Adds the same list a second time, which times the duplicate path.
    time("add all again (all duplicates)", [&] { model.addEntries(entries); });
    time("remove all selected", [&] {
        view.selectAll();
        model.removeSelected();
    });
    // Refills the model so the next test starts from n rows.
    model.addEntries(entries);
    {
        QItemSelection every;
        // Selects rows 0, 2, 4 and so on: 50,000 rows when n is 100,000.
        for (int i = 0; i < n; i += 2)
            every.select(model.index(i), model.index(i));
        view.selectionModel()->select(every, QItemSelectionModel::Select);
    }
    time("remove every other selected", [&] { model.removeSelected(); });
    // Empties the list box before the collection file is loaded.
    model.ClearListBox();

    out << "creating " << n << " files...\n";
    out.flush();
    QStringList paths;
    for (const ListBoxEntry &e : entries) {
        // Creates each file empty, so every line of the collection file names an existing file.
        QFile f(e.path);
        f.open(QIODevice::WriteOnly);
        paths << e.path;
    }
    const QString rvn = dir.filePath("list.rvn");
    time("save collection file", [&] { CollectionFile::write(rvn, paths); });
    ListBoxFileCommands commands(model);
    int added = 0;
    // The exit code is 0 only when readFrom reports all n entries added.
    time("load collection file", [&] { added = commands.readFrom(rvn, false); });
    out << "loaded " << added << " entries, total " << state.listBoxTotalSize() << " bytes\n";
    return added == n ? 0 : 1;
}
