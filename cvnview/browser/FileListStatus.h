#pragma once
// The texts of the two header labels and the three status panes that
// describe the focus and the selection of the file list. Plain logic: the
// main window puts the texts into its widgets.

#include "common/AppState.h"
#include "cvnview/viewer/imaging/ImageCodec.h" // ImageInfo only; the query is injected

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

namespace corvina {

class TFileList;

struct FileLabelTexts {
    QString fileName; // LabelFilename
    QString fileType; // LabelFileType
};

struct StatusTexts {
    FileLabelTexts labels;
    QString selection; // StatPanel1
    QString size; // StatPanel2
    std::optional<QString> image; // StatPanel3; nullopt: leave as it is
};

class FileListStatus {
public:
    using HeaderQuery = std::function<ImageInfo(const QString &path)>;

    // What the rest of the program knows about the current file.
    struct CurrentState {
        QString currentFile;
        FileKind currentKind = FileKind::Other;
        bool loadImageInfo = false; // the option LoadImageInfo
        bool playerVisible = false;
        bool playerInUse = false;
    };

    void setHeaderQuery(HeaderQuery query) { m_query = std::move(query); }

    static QString selectionText(int count);
    // Below 1024: "500 bytes"; below 1 MB: "1.5 KB"; else "1.0 MB".
    static QString sizeText(qint64 bytes, const QLocale &locale = QLocale());
    static QString colourText(int bitsPerPixel);
    // The image pane for a successful query; empty when the query failed
    // or reported a negative depth or colour count.
    static QString imageText(const ImageInfo &info, FileKind kind);

    // UpdateFileLabels.
    static FileLabelTexts fileLabels(const TFileList &list, const QString &currentFile);
    // UpdateStatusBar.
    StatusTexts update(const TFileList &list, const CurrentState &state, const QLocale &locale = QLocale()) const;

private:
    HeaderQuery m_query;
};

} // namespace corvina
