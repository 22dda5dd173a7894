#pragma once
// The desktop program's windows, created hidden in their fixed order (main window,
// progress window, scheme editor with its style editor, page-number dialog,
// preview) and destroyed last-created first. The settings are written on the way
// down, while the main window and the preview both still exist. The program's
// modules (the converter above all) must outlive this object.

#include <QString>

#include <memory>

class TfrmEditScheme;
class TfrmMain;
class TfrmPageNum;
class TfrmPreview;
class TfrmProgress;

class TAppWindows {
public:
    explicit TAppWindows(const QString& executable);
    ~TAppWindows();
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;

    TfrmMain& Main() { return *frmMain; }
    TfrmProgress& Progress() { return *frmProgress; }
    TfrmEditScheme& EditScheme() { return *frmEditScheme; }
    TfrmPageNum& PageNum() { return *frmPageNum; }
    TfrmPreview& Preview() { return *frmPreview; }

private:
    // In creation order; members are destroyed in the reverse one.
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmProgress> frmProgress;
    std::unique_ptr<TfrmEditScheme> frmEditScheme;
    std::unique_ptr<TfrmPageNum> frmPageNum;
    std::unique_ptr<TfrmPreview> frmPreview;
};
