#pragma once
// The dialogs of the launching commands: the open-with chooser and the
// network location connect and disconnect dialogs. They only collect the
// choice; the commands act on it.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvina {

struct DesktopEntry;
struct MountRequest;
struct NetworkMount;

// "Open With": the programs for the file's type (the default first) or a
// command line of the user's.
class TOpenWithForm : public QDialog {
    Q_OBJECT
public:
    TOpenWithForm(const QString &fileName, const QString &typeName, const QList<DesktopEntry> &programs,
                  QWidget *parent = nullptr);

    // The chosen row of the program list, -1 when a command line was typed.
    int programIndex() const;
    QString commandLine() const;

    QLabel *Label1;
    QListWidget *Programs;
    QLabel *Label2;
    QLineEdit *CommandLine;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    void updateOk();
};

// "Map Network Drive": a location and how to log in.
class TMapDriveForm : public QDialog {
    Q_OBJECT
public:
    explicit TMapDriveForm(QWidget *parent = nullptr);

    MountRequest request() const;

    QLineEdit *Location;
    QLineEdit *UserName;
    QLineEdit *Domain;
    QLineEdit *Password;
    QCheckBox *Anonymous;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

// "Disconnect Network Drive": one of the mounted network locations.
class TDisconnectDriveForm : public QDialog {
    Q_OBJECT
public:
    explicit TDisconnectDriveForm(const QList<NetworkMount> &mounts, QWidget *parent = nullptr);

    int chosenIndex() const;

    QListWidget *Drives;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace corvina
