#pragma once
// TfrmMain: the desktop program's main window. The user opens a book, converts it
// with the scheme chosen here, saves the Wolf file or does all three in one command,
// opens the scheme editor and the preview. Long commands show the progress window.
// The window drives the engine only through the global converter and owns the
// desktop settings file (the executable's path with ".ini").
//
// One engine operation at a time: while a command runs, the progress window lets
// events through. Meanwhile the toolbar, the main panel and the preview's commands
// are disabled, a WM_APPLYSCHEME is held back and handled once the command has
// ended, and closing the window waits for the command's end.

#include "desktop/ErrorBox.h"
#include "engine/scheme/BookScheme.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TfrmEditScheme;
class TfrmPreview;
class TfrmProgress;
enum class TApplySchemeCode : int;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The version in the caption and the settings file come from executable.
    explicit TfrmMain(const QString& executable, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The windows created after this one; each must outlive this window's use of it.
    void Attach(TfrmProgress& progress, TfrmEditScheme& editScheme, TfrmPreview& preview);

    // The desktop settings: read at the first show, before the window is mapped, so
    // that stored positions are frame positions as the window system places them;
    // written at shut-down.
    void LoadSettings();
    void SaveSettings();
    QString SettingsFileName() const { return FSettingsFileName; }

    // True while a command of this window runs.
    bool Busy() const { return FBusy; }
    // Enabled states of Convert (a book is loaded) and Save (pages exist), and the
    // preview's commands; run after every command.
    void UpdateActions();

    // Injectable for tests: the open and save dialogs (an empty name is a cancel)
    // and the error report (a message box titled with the application name).
    std::function<QString()> AskOpenFileName;
    std::function<QString(const QString& preset)> AskSaveFileName;
    TErrorReporter ReportError;

    QWidget* pnlToolbar;
    QToolButton* TntSpeedButton1;
    QToolButton* TntSpeedButton2;
    QToolButton* TntSpeedButton3;
    QToolButton* TntSpeedButton4;
    QToolButton* TntSpeedButton5;
    QToolButton* TntSpeedButton6;
    QWidget* pnlMain;
    QLabel* lblFileNameValue;
    QLabel* lblBookAuthorValue;
    QLabel* lblBookTitleValue;
    QComboBox* cmbScheme;
    QPushButton* edtEditScheme;
    QAction* actQuillane;
    QAction* actOpenFB2;
    QAction* actConvert;
    QAction* actSaveWol;
    QAction* actEditScheme;
    QAction* actPreview;

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    bool event(QEvent* e) override;
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void BuildControls();
    QToolButton* AddToolButton(QAction* action, int left);

    // Runs a command unless another one runs; reports its errors, then brings the
    // enabled states up to date and takes the held-back events and closes.
    void Command(const std::function<void()>& body);
    void AfterCommand();

    void actQuillaneExecute();
    void actOpenFB2Execute();
    void actConvertExecute();
    void actSaveWolExecute();
    void actEditSchemeExecute();
    void actPreviewExecute();
    void cmbSchemeChange();
    void WMApplyScheme(const TBookScheme& scheme, TApplySchemeCode code);
    void ConvertorProgress(const QString& message, int percent, bool& cancel);

    void EnableControls(bool enable);
    void UpdateBookInfo();
    void OpenBook();
    void DoConvert();
    void SaveWolFile(const QString& target);
    void StopProgress();

    QString FExecutable;
    QString FSettingsFileName;
    TBookScheme FSchemeBackup;
    TfrmProgress* FProgress = nullptr;
    TfrmEditScheme* FEditScheme = nullptr;
    TfrmPreview* FPreview = nullptr;
    int FSchemeIndex = -1;      // the selection, restored when a change is refused
    bool FBusy = false;
    bool FSettingsRead = false;
    bool FCloseRequested = false;
    struct THeldApply {
        const TBookScheme* scheme;
        TApplySchemeCode code;
    };
    std::vector<THeldApply> FHeldApplies;
};
