#pragma once
// File type associations on the desktop's own terms: each extension stands
// for its MIME type, Corvina's two file classes are desktop entries in
// $XDG_DATA_HOME/applications/, and the default application per type is set
// in $XDG_CONFIG_HOME/mimeapps.list. The default a type had before is kept
// as its backup in the classes hive of the settings store (".JPG" ->
// "Backup") and put back when the type is let go. No widgets: the installer
// undoes the associations through the same class.

#include <QSet>
#include <QString>
#include <QStringList>

namespace corvina {

struct AssociationOptions {
    bool quickOpen = false; // open without changing the folder
    bool editing = true; // the image class offers "Edit Image"
    bool printing = true; // the image class offers "Print Image"
};

class FileAssociations {
public:
    // Where the associations live and the program they point at.
    struct Places {
        QString dataHome; // $XDG_DATA_HOME
        QString configHome; // $XDG_CONFIG_HOME
        QString program; // full path of cvnview
    };
    static Places currentPlaces(); // the environment's folders, this program
    explicit FileAssociations(Places places = currentPlaces());

    // BMP, JPG, GIF, PNG, PCX, TIF, TGA, PCD, MID, WAV, RMI.
    static const QStringList &extensions();
    static bool isAudio(const QString &extension);
    // "CVN_Image_File" or "CVN_Audio_File".
    static QString className(const QString &extension);
    // "CVN_Image_File.desktop".
    static QString desktopId(const QString &extension);
    // The type an extension stands for; RMI gets Corvina's own declared
    // type where the system has none.
    static QString mimeType(const QString &extension);
    // One Exec argument quoted as the Desktop Entry rules ask, before the
    // string escapes of the file.
    static QString execArgument(const QString &argument);

    QString desktopFile(const QString &className) const;
    QString mimeAppsFile() const;
    QString mimePackageFile() const;

    // Extensions whose default application is one of Corvina's classes.
    QSet<QString> associated() const;

    // Points every checked extension at Corvina's class and gives the
    // unchecked ones that point at it their former default back; with none
    // checked the classes are removed. Returns what failed, empty on
    // success. The class entries are written before mimeapps.list, which is
    // replaced in one write, so a failure leaves the former associations
    // working.
    QString apply(const QSet<QString> &checked, const AssociationOptions &options);
    // The installer's undo: every extension let go, both classes removed.
    QString removeAll() { return apply({}, {}); }

private:
    QString writeClasses(const QSet<QString> &checked, const AssociationOptions &options, bool *mimeChanged);
    QString removeClasses(bool *mimeChanged);
    void refreshDatabases(bool mimeChanged) const;

    Places m_places;
};

} // namespace corvina
