/*
 * Builds the fixed-size "Associate File Types" dialog. Each extension from
 * FileAssociations::extensions() becomes a checkable item in a two-column list, with three option
 * check boxes below. FormCreate sets the checks from the current associations. After the dialog
 * closes, the caller reads checkedExtensions and options. Select All and Deselect All go through
 * setAll, and OK and Cancel end the dialog.
 */
#include "cvnview/browser/RegFileForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// autoDefault is off, so tabbing onto Select All or Deselect All does not make Enter press it.
// Enter stays with the default OK button.
QPushButton *button(const QString &text, const char *name, const QString &accessible, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessible);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(const QString &text, const char *name, const QString &accessible, bool checked, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(accessible);
    c->setChecked(checked);
    return c;
}

} // namespace

TRegFileForm::TRegFileForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("RegFileForm"));
    setWindowTitle(tr("Associate File Types"));
    setProperty("helpContext", HelpContext);

    Label1 = new QLabel(tr("You can associate certain file types with Corvina.") + QLatin1Char('\n')
                            + tr("Press F1 for more information..."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));

    // Two columns: the items run top to bottom and wrap into the second.
    RegList = new QListWidget(this);
    RegList->setObjectName(QStringLiteral("RegList"));
    RegList->setAccessibleName(tr("File types"));
    // Top-to-bottom flow with wrapping fills the first column, then continues in the second.
    RegList->setFlow(QListView::TopToBottom);
    RegList->setWrapping(true);
    RegList->setResizeMode(QListView::Adjust);
    RegList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RegList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QStringList &extensions = FileAssociations::extensions();
    for (const QString &extension : extensions) {
        auto *item = new QListWidgetItem(extension, RegList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // rows is half the count, rounded up: 11 extensions give 6 rows. rowHeight is at least 15,
    // which also covers an empty list. The fixed height fits every row, since both scroll bars are
    // off.
    const int rows = int((extensions.size() + 1) / 2);
    const int rowHeight = std::max(15, RegList->sizeHintForRow(0));
    const int frame = 2 * RegList->frameWidth();
    RegList->setFixedHeight(rows * rowHeight + frame + 4);
    RegList->setCurrentRow(0);

    Button1 = button(tr("Select &All"), "Button1", tr("Select All"), this);
    Button2 = button(tr("&Deselect All"), "Button2", tr("Deselect All"), this);
    Button3 = button(tr("OK"), "Button3", tr("OK"), this);
    Button3->setDefault(true);
    Button4 = button(tr("Cancel"), "Button4", tr("Cancel"), this);

    QuickOpen = checkBox(tr("&Open file without changing directory"), "QuickOpen",
                         tr("Open file without changing directory"), false, this);
    EnableEditing = checkBox(tr("&Enable image editing from shell context menu"), "EnableEditing",
                             tr("Enable image editing from shell context menu"), true, this);
    EnablePrinting = checkBox(tr("Enable image &printing from shell context menu"), "EnablePrinting",
                              tr("Enable image printing from shell context menu"), true, this);

    auto *selectButtons = new QVBoxLayout;
    selectButtons->addWidget(Button1);
    selectButtons->addWidget(Button2);
    selectButtons->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(RegList, 1);
    listRow->addLayout(selectButtons);
    auto *closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(Button3);
    closeButtons->addWidget(Button4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(listRow);
    layout->addWidget(QuickOpen);
    layout->addWidget(EnableEditing);
    layout->addWidget(EnablePrinting);
    layout->addStretch();
    layout->addLayout(closeButtons);
    setFixedSize(QSize(324, 263).expandedTo(minimumSizeHint()));
    // Activating the layout gives the list its final width now, so the grid below is computed from
    // that width rather than a default one.
    layout->activate();
    // Column width from the list's final width.
    RegList->setGridSize(QSize((RegList->width() - frame - 4) / 2, rowHeight));

    // Select All and Deselect All change only the check marks, not the selection.
    connect(Button1, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(Button2, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    RegList->setFocus();
}

// Item texts are compared exactly. Entries in associated that have no item are ignored.
void TRegFileForm::FormCreate(const QSet<QString> &associated)
{
    for (int i = 0; i < RegList->count(); ++i) {
        QListWidgetItem *item = RegList->item(i);
        item->setCheckState(associated.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

// The result is a set, so it has no order.
QSet<QString> TRegFileForm::checkedExtensions() const
{
    QSet<QString> out;
    for (int i = 0; i < RegList->count(); ++i)
        if (RegList->item(i)->checkState() == Qt::Checked)
            out.insert(RegList->item(i)->text());
    return out;
}

// The values fill AssociationOptions in declaration order: quick open, editing, printing.
AssociationOptions TRegFileForm::options() const
{
    return {QuickOpen->isChecked(), EnableEditing->isChecked(), EnablePrinting->isChecked()};
}

void TRegFileForm::setAll(bool checked)
{
    for (int i = 0; i < RegList->count(); ++i)
        RegList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace corvina
