#pragma once
// The list box's Files submenu: save the entries to a collection file,
// load (replacing the entries) or append from one. Pickers and boxes go
// through Dialogs, so tests answer them.

#include <QString>

class QWidget;

namespace corvina {

class ListBoxModel;

class ListBoxFileCommands {
public:
    explicit ListBoxFileCommands(ListBoxModel &model, QWidget *parent = nullptr);

    static QString fileFilter();

    // SaveToFile2Click: false when cancelled or failed.
    bool SaveToFile2Click();
    // LoadFromFile1Click / AppendFromFile1Click: the number of entries
    // added, -1 when cancelled or the file could not be opened.
    int LoadFromFile1Click();
    int AppendFromFile1Click();

    // The work after the picker, for callers that know the file.
    bool saveTo(const QString &fileName);
    int readFrom(const QString &fileName, bool append);

private:
    ListBoxModel &m_model;
    QWidget *m_parent;
};

} // namespace corvina
