/*
 * Qt Test cases for RowSelectionModel, a QItemSelectionModel that keeps its selection as a sorted
 * list of inclusive row intervals. The static unite, subtract and toggle are checked on interval
 * lists, where touching intervals merge. Direct select calls show that a gesture marked Current
 * replaces only the rows it added itself, leaving committed rows alone. The base-class queries
 * must agree with rows(), a model reset empties the selection, and mouse clicks in a QListView
 * give the same intervals.
 */
#include "cvnview/browser/RowSelectionModel.h"

#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

using namespace corvina;
using Rows = RowSelectionModel::Rows;

class TestRowSelection : public QObject {
    Q_OBJECT
private slots:
    void intervalOperations_data();
    void intervalOperations();
    void gestureReplacesItsOwnRows();
    void followsModelReset();
    void mouseSelectionInAView();
};

void TestRowSelection::intervalOperations_data()
{
    QTest::addColumn<Rows>("a");
    QTest::addColumn<Rows>("b");
    QTest::addColumn<Rows>("united");
    QTest::addColumn<Rows>("subtracted");
    QTest::addColumn<Rows>("toggled");
    // Each row gives a, b, then a∪b, a minus b and the symmetric difference of a and b.
    QTest::newRow("disjoint") << Rows{{0, 2}} << Rows{{5, 6}} << Rows{{0, 2}, {5, 6}} << Rows{{0, 2}}
                              << Rows{{0, 2}, {5, 6}};
    // 2 and 3 are neighbours, so {0,2} and {3,4} become the single interval {0,4}.
    QTest::newRow("adjacent merge") << Rows{{0, 2}} << Rows{{3, 4}} << Rows{{0, 4}} << Rows{{0, 2}} << Rows{{0, 4}};
    // Removing 3..4 from 0..9 splits it into 0..2 and 5..9.
    QTest::newRow("hole punched") << Rows{{0, 9}} << Rows{{3, 4}} << Rows{{0, 9}} << Rows{{0, 2}, {5, 9}}
                                  << Rows{{0, 2}, {5, 9}};
    // Rows 3..5 lie in both, so toggling drops them and leaves 0..2 and 6..8.
    QTest::newRow("overlap") << Rows{{0, 5}} << Rows{{3, 8}} << Rows{{0, 8}} << Rows{{0, 2}} << Rows{{0, 2}, {6, 8}};
    // Row 20 lies in both, so toggling removes it and adds only 21..25 from b's last interval.
    QTest::newRow("many holes") << Rows{{0, 20}} << Rows{{1, 1}, {3, 3}, {20, 25}} << Rows{{0, 25}}
                                << Rows{{0, 0}, {2, 2}, {4, 19}} << Rows{{0, 0}, {2, 2}, {4, 19}, {21, 25}};
    QTest::newRow("empty") << Rows{} << Rows{{1, 2}} << Rows{{1, 2}} << Rows{} << Rows{{1, 2}};
}

void TestRowSelection::intervalOperations()
{
    QFETCH(Rows, a);
    QFETCH(Rows, b);
    QFETCH(Rows, united);
    QFETCH(Rows, subtracted);
    QFETCH(Rows, toggled);
    QCOMPARE(RowSelectionModel::unite(a, b), united);
    QCOMPARE(RowSelectionModel::subtract(a, b), subtracted);
    QCOMPARE(RowSelectionModel::toggle(a, b), toggled);
}

void TestRowSelection::gestureReplacesItsOwnRows()
{
    QStringListModel model(QStringList(20, QStringLiteral("x")));
    RowSelectionModel sel(&model);
    // Builds a QItemSelection from row a to row b of the one-column model.
    auto range = [&](int a, int b) { return QItemSelection(model.index(a), model.index(b)); };
    using F = QItemSelectionModel;

    sel.setRows({{0, 2}});
    // A rubber band grows, then shrinks: the rows it left are free again.
    sel.select(range(5, 9), F::Select | F::Current);
    QCOMPARE(sel.rows(), (Rows{{0, 2}, {5, 9}}));
    sel.select(range(5, 6), F::Select | F::Current);
    QCOMPARE(sel.rows(), (Rows{{0, 2}, {5, 6}}));
    // A deselecting band over committed rows.
    sel.select(range(1, 1), F::Deselect);
    QCOMPARE(sel.rows(), (Rows{{0, 0}, {2, 2}, {5, 6}}));
    // Toggle flips row 5 off, leaving rows 0, 2 and 6.
    sel.select(model.index(5), F::Toggle);
    QCOMPARE(sel.rows(), (Rows{{0, 0}, {2, 2}, {6, 6}}));
    QCOMPARE(sel.selectedRowCount(), 3);
    QVERIFY(sel.rowSelected(6));
    QVERIFY(!sel.rowSelected(5));
    // The base class answers the same.
    QVERIFY(sel.isSelected(model.index(6)));
    QVERIFY(!sel.isSelected(model.index(5)));
    // One column per row, so three selected rows give three indexes.
    QCOMPARE(sel.selectedIndexes().size(), 3);

    QSignalSpy changed(&sel, &QItemSelectionModel::selectionChanged);
    sel.setRows({{0, 0}, {2, 2}, {6, 6}}); // no change, no signal
    QCOMPARE(changed.count(), 0);
    // Clearing a non-empty selection emits exactly one selectionChanged.
    sel.clearSelection();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sel.selectedRowCount(), 0);
    QVERIFY(!sel.hasSelection());
}

void TestRowSelection::followsModelReset()
{
    QStringListModel model(QStringList(10, QStringLiteral("x")));
    RowSelectionModel sel(&model);
    sel.setRows({{2, 4}});
    // After the reset row 2 still exists among the three rows, yet the selection is emptied.
    model.setStringList(QStringList(3, QStringLiteral("y")));
    QCOMPARE(sel.selectedRowCount(), 0);
    QVERIFY(!sel.hasSelection());
}

void TestRowSelection::mouseSelectionInAView()
{
    QStringListModel model(QStringList{"a", "b", "c", "d", "e", "f", "g"});
    QListView view;
    view.setModel(&model);
    // Parented to the view, which then owns it; setSelectionModel replaces the view's default
    // model.
    auto *sel = new RowSelectionModel(&model, &view);
    view.setSelectionModel(sel);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto at = [&](int row) { return view.visualRect(model.index(row)).center(); };

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at(3));
    // A plain click on 1, then a Ctrl-click on 3, sets the anchor at 3, so Shift-click on 5 adds
    // 3..5 and keeps 1.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(5));
    QCOMPARE(sel->rows(), (Rows{{1, 1}, {3, 5}}));
    // Ctrl-click on a selected row removes it, splitting 3..5 into 3 and 5.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at(4));
    QCOMPARE(sel->rows(), (Rows{{1, 1}, {3, 3}, {5, 5}}));
    // A plain click replaces everything with row 6 and makes it current.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(6));
    QCOMPARE(sel->rows(), (Rows{{6, 6}}));
    QCOMPARE(view.currentIndex().row(), 6);
}

QTEST_MAIN(TestRowSelection)
#include "tst_rowselection.moc"
