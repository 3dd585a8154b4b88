#pragma once
// "Customize Filter": the mask text and a list of named masks. OK sets the
// tag to 171; Cancel empties the text and sets the tag to 0.

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class TFilterForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int AcceptedTag = 171;

    explicit TFilterForm(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QLineEdit *Filter;
    QComboBox *FilterComboBox1;
    QLabel *Label1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // The named masks of the drop-down, name and mask.
    static QList<std::pair<QString, QString>> namedMasks();

    // The change filter command's dialog part: shows the dialog (through
    // the dialog seam) with `current` selected; returns the accepted text.
    static std::optional<QString> askMask(const QString &current, QWidget *parent = nullptr);

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void FilterComboBox1Change(int index);

    int m_tag = 0;
};

} // namespace corvina
