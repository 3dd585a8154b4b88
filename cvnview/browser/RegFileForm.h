#pragma once
// "Associate File Types": the eleven extensions with check marks in two
// columns and the three options of Corvina's file classes.

#include "common/Associations.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace corvina {

class TRegFileForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 370;
    explicit TRegFileForm(QWidget *parent = nullptr);

    // Checks the extensions that are associated now, clears the others.
    void FormCreate(const QSet<QString> &associated);
    QSet<QString> checkedExtensions() const;
    AssociationOptions options() const;

    QLabel *Label1;
    QListWidget *RegList;
    QPushButton *Button1; // Select All
    QPushButton *Button2; // Deselect All
    QPushButton *Button3; // OK
    QPushButton *Button4; // Cancel
    QCheckBox *QuickOpen;
    QCheckBox *EnableEditing;
    QCheckBox *EnablePrinting;

private:
    void setAll(bool checked);
};

} // namespace corvina
