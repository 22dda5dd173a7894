/*
 * Creates the windows in member order, so each one exists before it is passed to the next, then
 * attaches the progress, scheme and preview windows to the main window.
 */
#include "desktop/AppWindows.h"

#include "desktop/EditScheme.h"
#include "desktop/ErrorBox.h"
#include "desktop/MainForm.h"
#include "desktop/PageNumForm.h"
#include "desktop/PreviewForm.h"
#include "desktop/ProgressForm.h"

TAppWindows::TAppWindows(const QString& executable)
    : frmMain(std::make_unique<TfrmMain>(executable)),
      frmProgress(std::make_unique<TfrmProgress>(frmMain.get())),
      frmEditScheme(std::make_unique<TfrmEditScheme>(frmMain.get())),
      frmPageNum(std::make_unique<TfrmPageNum>()),
      frmPreview(std::make_unique<TfrmPreview>(*frmPageNum))
{
    frmMain->Attach(*frmProgress, *frmEditScheme, *frmPreview);
}

TAppWindows::~TAppWindows()
{
    // The destructor body runs before any member is destroyed, so every window, the preview
    // included, still exists while settings are saved.
    RunCommand(frmMain->ReportError, [this] { frmMain->SaveSettings(); });
}
