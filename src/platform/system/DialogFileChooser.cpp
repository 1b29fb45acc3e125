#include "platform/system/DialogFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace corvane {

void DialogFileChooser::configure(QFileDialog& dialog, const FileRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(request.nameFilters);
    if (!request.startFolder.isEmpty()) dialog.setDirectory(request.startFolder);
}

std::optional<QString> DialogFileChooser::chooseFile(const FileRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    // The window whose control asked owns the dialog, whichever window is
    // active (none is, on X11 without a window manager): it stays above that
    // window, and whatever closes the window or hands on its keys finds it.
    QWidget* owner = request.asker ? request.asker->window() : QApplication::activeWindow();
    // On the heap: a window that goes while its dialog is open deletes the
    // dialog inside the modal loop.
    const QPointer<QFileDialog> dialog = new QFileDialog(owner);
    configure(*dialog, request);
    const int answer = dialog->exec();
    if (!dialog) return std::nullopt;
    const QStringList picked = dialog->selectedFiles();
    delete dialog.data();
    if (answer != QDialog::Accepted || picked.isEmpty() || picked.front().isEmpty()) return std::nullopt;
    return picked.front();
}

}  // namespace corvane
