#pragma once
// The modal folder chooser of the batch program.

#include <QString>

// Shows a dialog titled title that offers only folders. A directory naming an
// existing folder is preselected; any other is emptied first. A non-empty root is
// where the dialog starts when nothing is preselected. True, with directory set to
// the chosen folder's full path, when the user confirmed a folder; false when the
// dialog was cancelled.
bool ChooseDirectory(const QString& title, const QString& root, QString& directory);
