#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace corvane {

// What the user is asked to pick: the dialog's title, its filters and the
// folder it opens in, and who asked.
struct FileRequest {
    QString title;
    QStringList patterns;     // the files offered, in order ("*.jpg", "*.png")
    QStringList nameFilters;  // as the dialog lists them: the offered files by a German name, then all files
    QString startFolder;
    // The control that asked, for the length of the question; none when
    // nothing on screen did. The dialog belongs to its window.
    QWidget* asker = nullptr;

    // Sound files ("Audiodateien"), opening in the user's music folder.
    static FileRequest sounds(const QString& title, const QStringList& patterns);
    // Images ("Bilder"), opening in the user's pictures folder.
    static FileRequest images(const QString& title, const QStringList& patterns);
};

// How the program asks the user to pick one file: the file dialog
// (DialogFileChooser) in the program; tests answer directly.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // None when the user cancelled.
    virtual std::optional<QString> chooseFile(const FileRequest& request) = 0;
};

}  // namespace corvane
