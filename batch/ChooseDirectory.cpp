#include "batch/ChooseDirectory.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

bool ChooseDirectory(const QString& title, const QString& root, QString& directory)
{
    if (!QFileInfo(directory).isDir())
        directory.clear();

    // No parent: the dialog is modal for the whole application, like the shell's
    // folder browser, and stands on its own in the middle of the screen.
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!directory.isEmpty()) {
        // Open the parent with the folder itself selected, so it is in view.
        const QFileInfo folder(QDir::cleanPath(QFileInfo(directory).absoluteFilePath()));
        dialog.setDirectory(folder.absoluteDir());
        dialog.selectFile(folder.absoluteFilePath());
    } else if (!root.isEmpty() && QFileInfo(root).isDir()) {
        dialog.setDirectory(root);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    directory = QDir::cleanPath(QFileInfo(chosen.front()).absoluteFilePath());
    return true;
}
