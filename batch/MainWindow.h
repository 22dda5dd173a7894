#pragma once
// TfrmMain: the batch program's only window. The user gathers books in a list, picks
// where the Wolf files go, the scheme and the policy for existing Wolf files, and
// runs the batch; each step goes into a coloured log, and every error becomes a red
// log line instead of a message box. The window drives the program's one converter
// (QuillConvertor), which must outlive it, and never owns it.
//
// Controls carry their names as object names (lbxFiles, btnStartStop, lbxLog, ...).

#include "batch/BatchLog.h"
#include "batch/ConfirmBox.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

class QAction;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TfrmMain : public QWidget {
public:
    // Reads the settings, lists and loads the scheme and installs the progress handler.
    explicit TfrmMain(QWidget* parent = nullptr);
    // Copies the controls into the settings and writes them.
    ~TfrmMain() override;

protected:
    // Closing waits for a running batch to end.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormDestroy();

    // Runs a handler; an error it raises becomes a red log line.
    template <class F>
    void Guarded(F&& handler) noexcept;
    void AppException(const QString& message);

    void UpdateActions();
    void EnableControls(bool enable);
    void AddLog(const QString& text, TLogKind kind);
    void ReplaceLastLog(const QString& text);
    TConfirmButton Confirm(const QString& text, std::initializer_list<TConfirmButton> buttons);

    void actAddFilesExecute();
    void actRemoveFileExecute();
    void actBrowseDestDirExecute();
    void actConvertExecute();
    void rdoSelectDestDirClick();
    void cmbSchemeChange();
    void cmbOverrideModeChange();

    void RunBatch();
    void EndBatch();
    bool StopRequested() const;
    QString GetDestFileName(const QString& source) const;
    void ConvertFile(const QString& source);
    void ConvertorProgress(const QString& message, int percent, bool& cancel);

    QGroupBox* gbxFiles = nullptr;
    QListWidget* lbxFiles = nullptr;
    QPushButton* btnAddFiles = nullptr;
    QPushButton* btnRemoveFiles = nullptr;
    QGroupBox* gbxDestination = nullptr;
    QRadioButton* rdoUseSourceDir = nullptr;
    QRadioButton* rdoUseSpecialDir = nullptr;
    QLineEdit* edtDestinationDir = nullptr;
    QPushButton* btnBrowseDestDir = nullptr;
    QGroupBox* gbxSettings = nullptr;
    QComboBox* cmbScheme = nullptr;
    QComboBox* cmbOverrideMode = nullptr;
    QPushButton* btnStartStop = nullptr;
    QListWidget* lbxLog = nullptr;

    QAction* actAddFiles = nullptr;
    QAction* actRemoveFile = nullptr;
    QAction* actConvert = nullptr;
    QAction* actBrowseDestDir = nullptr;
    QFileDialog* OpenDlg = nullptr;

    bool FConverting = false;
    int FOverrideAll = 0; // for the rest of this batch: 0 ask, 1 replace all, 2 skip all
    QString FLastStage;   // step text of the last progress line added
    int FLastPercent = 0; // the last percentage written into a progress line
    bool closeRequested_ = false; // a close arrived while the batch ran
};
