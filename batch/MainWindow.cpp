/*
 * The batch window collects books, a destination, a scheme and an override policy, then converts
 * the books one after another and logs each step. A batch runs entirely inside the Convert click.
 * The converter's progress callback pumps events, so Stop and close clicks are handled mid-batch:
 * Stop disables the button, which the callback reports as cancel, and a close is deferred until
 * EndBatch. Settings are read in FormCreate and written back by FormDestroy from the destructor.
 * Every user handler runs through Guarded, which turns any exception into a red log line.
 */
#include "batch/MainWindow.h"

#include "apps/common/Version.h"
#include "apps/common/WindowPlacement.h"
#include "batch/BatchPaths.h"
#include "batch/BatchSettings.h"
#include "batch/ChooseDirectory.h"
#include "batch/ElidingComboBox.h"
#include "engine/facade/QuillConvertor.h"
#include "platform/Errors.h"
#include "platform/NamedTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// The values are the row indices of cmbOverrideMode, in the order its items are added, and the
// values stored as BatchSettings.OverrideMode.
enum TOverrideMode { omAsk = 0, omOverride = 1, omDontConvert = 2 };
// Remembers a "to all" answer for the rest of one batch; it is reset to oaNone at every start.
enum TOverrideAll { oaNone = 0, oaReplaceAll = 1, oaSkipAll = 2 };

// The narrowest the scheme and override lists get: the drop-down arrow and a little.
constexpr int kMinListWidth = 40;

// The message of the error being handled; call inside a catch block only.
QString CurrentErrorMessage()
{
    // Rethrows the exception being handled so it can be sorted by type; EQuillError is tried first
    // so that its message() is used rather than what().
    try {
        throw;
    } catch (const EQuillError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A named text whose "%s" is replaced by arg.
QString FormatNamed(const char* name, const QString& arg)
{
    // Every occurrence of "%s" in the named text is replaced, not only the first.
    return NamedText(name).replace(QStringLiteral("%s"), arg);
}

// The button runs the action and is enabled and disabled with it (only when the
// action's state changes, so a disabled Stop button stays disabled).
void BindButton(QPushButton* button, QAction* action)
{
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    // QAction::changed fires only on later changes, so the current state is copied once here.
    button->setEnabled(action->isEnabled());
}

QPushButton* NewButton(QWidget* parent, const char* name, QAction* action)
{
    // The caption is copied once from the action; a later change to the action's text does not
    // reach the button.
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QLatin1String(name));
    BindButton(button, action);
    return button;
}

QAction* NewAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Creates the folder with its missing parents; a failure ends the batch before its
// first book with the system's reason.
void CreateDestinationDir(const QString& folder)
{
    // An empty folder is refused before the file system is asked.
    if (folder.isEmpty())
        throw EFileError(QStringLiteral("Unable to create directory"));
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        throw EFileError(QStringLiteral("Unable to create directory \"%1\": %2")
                             .arg(folder, QString::fromLocal8Bit(error.message())));
}

bool WolfFileExists(const QString& path)
{
    const QFileInfo info(path);
    // A folder carrying the target's name does not count as an existing Wolf file, so no replace
    // question is asked for it.
    return info.exists() && !info.isDir();
}

} // namespace

// noexcept: an exception from a handler never leaves a Qt slot; it ends as a log line instead.
template <class F>
void TfrmMain::Guarded(F&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        AppException(CurrentErrorMessage());
    }
}

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent)
{
    // The controls must exist before FormCreate fills them from the settings.
    CreateControls();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Runs while all controls still exist, so their values can be saved; Guarded keeps a failed
    // save from throwing out of the destructor.
    Guarded([this] { FormDestroy(); });
    // The list tells of its items going while the children are destroyed.
    lbxFiles->model()->disconnect(this);
    lbxFiles->disconnect(this);
    // The converter outlives the window; clearing the callback stops a later report from reaching
    // a destroyed window.
    if (QuillConvertor)
        QuillConvertor->OnProgress = nullptr;
}

void TfrmMain::CreateControls()
{
    // The actions come first because the buttons created below bind to them.
    actAddFiles = NewAction(this, "actAddFiles", QStringLiteral("Add File(s)"));
    actRemoveFile = NewAction(this, "actRemoveFile", QStringLiteral("Remove"));
    actConvert = NewAction(this, "actConvert", QStringLiteral("Convert"));
    actBrowseDestDir = NewAction(this, "actBrowseDestDir", QStringLiteral("Browse"));
    connect(actAddFiles, &QAction::triggered, this, [this] { Guarded([this] { actAddFilesExecute(); }); });
    connect(actRemoveFile, &QAction::triggered, this, [this] { Guarded([this] { actRemoveFileExecute(); }); });
    connect(actConvert, &QAction::triggered, this, [this] { Guarded([this] { actConvertExecute(); }); });
    connect(actBrowseDestDir, &QAction::triggered, this, [this] { Guarded([this] { actBrowseDestDirExecute(); }); });

    gbxFiles = new QGroupBox(QStringLiteral(" FictionBook2 files to convert "), this);
    gbxFiles->setObjectName(QStringLiteral("gbxFiles"));
    lbxFiles = new QListWidget(gbxFiles);
    lbxFiles->setObjectName(QStringLiteral("lbxFiles"));
    lbxFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the log grows in height with the window.
    lbxFiles->setFixedHeight(105);
    btnAddFiles = NewButton(gbxFiles, "btnAddFiles", actAddFiles);
    btnRemoveFiles = NewButton(gbxFiles, "btnRemoveFiles", actRemoveFile);
    auto* filesLayout = new QGridLayout(gbxFiles);
    filesLayout->addWidget(lbxFiles, 0, 0, 3, 1);
    filesLayout->addWidget(btnAddFiles, 0, 1);
    filesLayout->addWidget(btnRemoveFiles, 1, 1);
    // The empty stretching third row keeps both buttons at the top beside the list.
    filesLayout->setRowStretch(2, 1);

    gbxDestination = new QGroupBox(QStringLiteral(" Save WOL files to "), this);
    gbxDestination->setObjectName(QStringLiteral("gbxDestination"));
    rdoUseSourceDir = new QRadioButton(QStringLiteral("Source directory"), gbxDestination);
    rdoUseSourceDir->setObjectName(QStringLiteral("rdoUseSourceDir"));
    // Only the initial state; FormCreate then checks the button the settings name.
    rdoUseSourceDir->setChecked(true);
    rdoUseSpecialDir = new QRadioButton(QStringLiteral("This directory:"), gbxDestination);
    rdoUseSpecialDir->setObjectName(QStringLiteral("rdoUseSpecialDir"));
    edtDestinationDir = new QLineEdit(gbxDestination);
    edtDestinationDir->setObjectName(QStringLiteral("edtDestinationDir"));
    btnBrowseDestDir = NewButton(gbxDestination, "btnBrowseDestDir", actBrowseDestDir);
    auto* destLayout = new QGridLayout(gbxDestination);
    destLayout->addWidget(rdoUseSourceDir, 0, 0, 1, 2);
    destLayout->addWidget(rdoUseSpecialDir, 1, 0, 1, 2);
    auto* editRow = new QHBoxLayout;
    editRow->addSpacing(24);
    editRow->addWidget(edtDestinationDir);
    destLayout->addLayout(editRow, 2, 0);
    destLayout->addWidget(btnBrowseDestDir, 2, 1);
    // The two radio buttons are exclusive, so every switch toggles rdoUseSourceDir and one
    // connection covers both.
    connect(rdoUseSourceDir, &QRadioButton::toggled, this, [this] { Guarded([this] { rdoSelectDestDirClick(); }); });

    gbxSettings = new QGroupBox(QStringLiteral(" Conversion settings "), this);
    gbxSettings->setObjectName(QStringLiteral("gbxSettings"));
    auto* lblSchemeName = new QLabel(QStringLiteral("Scheme name:"), gbxSettings);
    lblSchemeName->setObjectName(QStringLiteral("lblSchemeName"));
    auto* lblOverride = new QLabel(QStringLiteral("Override existing files:"), gbxSettings);
    lblOverride->setObjectName(QStringLiteral("TntLabel1"));
    cmbScheme = new TElidingComboBox(gbxSettings);
    cmbScheme->setObjectName(QStringLiteral("cmbScheme"));
    cmbOverrideMode = new TElidingComboBox(gbxSettings);
    cmbOverrideMode->setObjectName(QStringLiteral("cmbOverrideMode"));
    // The item order must match TOverrideMode, since the index is used as the mode.
    cmbOverrideMode->addItems({QStringLiteral("Ask"), QStringLiteral("Override"), QStringLiteral("Don't convert")});
    for (QLabel* label : {lblSchemeName, lblOverride}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The labels keep their width down to the window's minimum; the lists shrink
        // and shorten their text.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    for (QComboBox* list : {cmbScheme, cmbOverrideMode}) {
        // With the Ignored policy the lists take their width from the layout rather than from
        // their longest entry.
        list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        list->setMinimumWidth(kMinListWidth);
    }
    auto* settingsLayout = new QGridLayout(gbxSettings);
    settingsLayout->addWidget(lblSchemeName, 0, 0);
    settingsLayout->addWidget(cmbScheme, 0, 1);
    settingsLayout->addWidget(lblOverride, 1, 0);
    settingsLayout->addWidget(cmbOverrideMode, 1, 1);
    settingsLayout->setColumnStretch(1, 1);
    // activated fires only on a user's choice, so the setCurrentIndex calls in FormCreate do not
    // reach these handlers.
    connect(cmbScheme, &QComboBox::activated, this, [this] { Guarded([this] { cmbSchemeChange(); }); });
    connect(cmbOverrideMode, &QComboBox::activated, this, [this] { Guarded([this] { cmbOverrideModeChange(); }); });

    btnStartStop = new QPushButton(this);
    btnStartStop->setObjectName(QStringLiteral("btnStartStop"));
    btnStartStop->setMinimumWidth(105);
    // Expanding vertically makes the button as tall as the settings group beside it.
    btnStartStop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    BindButton(btnStartStop, actConvert);

    auto* lblLog = new QLabel(QStringLiteral("Log"), this);
    lblLog->setObjectName(QStringLiteral("lblLog"));
    lblLog->setTextFormat(Qt::PlainText);
    lbxLog = new QListWidget(this);
    lbxLog->setObjectName(QStringLiteral("lbxLog"));
    lbxLog->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each line is as tall as the fonts that draw it need.
    lbxLog->setUniformItemSizes(false);
    // The delegate is parented to the log and is freed with it.
    lbxLog->setItemDelegate(new TLogItemDelegate(lbxLog));

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(gbxSettings, 1);
    settingsRow->addWidget(btnStartStop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(gbxFiles);
    layout->addWidget(gbxDestination);
    layout->addLayout(settingsRow);
    layout->addWidget(lblLog);
    layout->addWidget(lbxLog, 1);

    // The actions follow the list and the destination choice at once.
    connect(lbxFiles, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(lbxFiles->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateActions(); });
    connect(lbxFiles->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActions(); });
    connect(lbxFiles->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });

    // Kept as a member, so the dialog returns to the folder of the previous add.
    OpenDlg = new QFileDialog(this, QStringLiteral("Select FB2 file(s) to add"));
    OpenDlg->setObjectName(QStringLiteral("OpenDlg"));
    OpenDlg->setNameFilter(QStringLiteral("FictionBook Files (*.fb2 *.zip)"));
    OpenDlg->setFileMode(QFileDialog::ExistingFiles);
    OpenDlg->setAcceptMode(QFileDialog::AcceptOpen);

    // The design position and size; FormCreate replaces them with stored values when there are
    // any.
    setMinimumSize(350, 500);
    move(377, 195);
    resize(433, 500);
    UpdateActions();
}

void TfrmMain::FormCreate()
{
    // The version part reads "?" when the executable carries no version record.
    setWindowTitle(QStringLiteral("Quillane Batch v.%1")
                       .arg(ProgramVersionText(QCoreApplication::applicationFilePath())));
    FConverting = false;
    FOverrideAll = oaNone;
    FLastStage.clear();
    FLastPercent = 0;

    LoadBatchSettings();
    const TBatchSettings& s = BatchSettings;
    // Stored values are fitted to this session's screens; the design bounds stay.
    if (s.FormXPos >= 0 || s.FormYPos >= 0 || s.FormXLen > 0 || s.FormYLen > 0)
        RestoreWindowGeometry(*this, QPoint(s.FormXPos >= 0 ? s.FormXPos : x(), s.FormYPos >= 0 ? s.FormYPos : y()),
                              QSize(s.FormXLen > 0 ? s.FormXLen : width(), s.FormYLen > 0 ? s.FormYLen : height()));

    lbxFiles->clear();
    if (!s.LastSourceDir.isEmpty())
        OpenDlg->setDirectory(s.LastSourceDir);

    (s.UseSourceDir ? rdoUseSourceDir : rdoUseSpecialDir)->setChecked(true);
    edtDestinationDir->setText(s.DestinationDir);
    // Called directly because checking the already checked rdoUseSourceDir toggles nothing, and
    // the editor and browse button must still follow it.
    rdoSelectDestDirClick();

    const QStringList schemes = TBookScheme::ListSchemes();
    cmbScheme->clear();
    if (schemes.isEmpty()) {
        // No scheme file: the converter keeps its built-in defaults.
        cmbScheme->addItem(QStringLiteral("Default"));
        cmbScheme->setCurrentIndex(0);
    } else {
        cmbScheme->addItems(schemes);
        // The match ignores case; an unknown name gives -1, and the first scheme is selected
        // instead.
        cmbScheme->setCurrentIndex(std::max(0, cmbScheme->findText(s.SchemeName, Qt::MatchFixedString)));
        // A scheme that fails to load is a red line; the window still comes up whole.
        Guarded([this] { QuillConvertor->LoadScheme(cmbScheme->currentText()); });
    }
    // The stored name becomes the one actually selected, so a scheme that no longer exists is not
    // saved back.
    BatchSettings.SchemeName = cmbScheme->currentText();

    // The callback captures this; the destructor clears it again.
    QuillConvertor->OnProgress = [this](const QString& message, int percent, bool& cancel) {
        ConvertorProgress(message, percent, cancel);
    };
    btnStartStop->setText(NamedText("SBtnStart"));
    // LoadBatchSettings has already brought the mode into 0 to 2.
    cmbOverrideMode->setCurrentIndex(s.OverrideMode);
}

void TfrmMain::FormDestroy()
{
    TBatchSettings& s = BatchSettings;
    // The values are taken from the controls and saved together here; LastSourceDir is set when
    // files are added.
    s.OverrideMode = cmbOverrideMode->currentIndex();
    s.SchemeName = cmbScheme->currentText();
    s.DestinationDir = edtDestinationDir->text();
    s.UseSourceDir = rdoUseSourceDir->isChecked();
    s.FormXPos = x();
    s.FormYPos = y();
    s.FormXLen = width();
    s.FormYLen = height();
    SaveBatchSettings();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open while RunBatch is still on the stack.
    if (FConverting) {
        // The batch goes on; the window closes when it is over.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMain::AppException(const QString& message)
{
    AddLog(message, lkError);
}

void TfrmMain::UpdateActions()
{
    actAddFiles->setEnabled(!FConverting);
    actRemoveFile->setEnabled(!FConverting && !lbxFiles->selectedItems().isEmpty());
    // Convert stays enabled during a batch, because its button then serves as Stop.
    actConvert->setEnabled(lbxFiles->count() > 0);
    actBrowseDestDir->setEnabled(!FConverting && rdoUseSpecialDir->isChecked());
}

void TfrmMain::EnableControls(bool enable)
{
    // These controls stay disabled for the whole batch.
    for (QWidget* control : {static_cast<QWidget*>(lbxFiles), static_cast<QWidget*>(rdoUseSourceDir),
                             static_cast<QWidget*>(rdoUseSpecialDir), static_cast<QWidget*>(cmbScheme),
                             static_cast<QWidget*>(cmbOverrideMode)})
        control->setEnabled(enable);
    // The destination editor is usable only while "This directory" is checked.
    edtDestinationDir->setEnabled(enable && rdoUseSpecialDir->isChecked());
    UpdateActions();
    // The buttons are set again here because BindButton copies the action's state only when that
    // state changes.
    btnAddFiles->setEnabled(enable && actAddFiles->isEnabled());
    btnRemoveFiles->setEnabled(enable && actRemoveFile->isEnabled());
    btnBrowseDestDir->setEnabled(enable && actBrowseDestDir->isEnabled());
}

void TfrmMain::AddLog(const QString& text, TLogKind kind)
{
    auto* item = new QListWidgetItem(text);
    item->setData(LogKindRole, int(kind));
    lbxLog->addItem(item);
    // The newest line is made current and scrolled into view, so the log always shows the latest
    // step.
    lbxLog->setCurrentItem(item);
    lbxLog->scrollToItem(item);
}

void TfrmMain::ReplaceLastLog(const QString& text)
{
    // With an empty log there is no line to replace, and nothing happens.
    if (lbxLog->count() > 0)
        lbxLog->item(lbxLog->count() - 1)->setText(text);
}

TConfirmButton TfrmMain::Confirm(const QString& text, std::initializer_list<TConfirmButton> buttons)
{
    // Once the user asked to close, questions of the running batch answer Cancel.
    if (closeRequested_)
        return TConfirmButton::Cancel;
    return ConfirmBox(text, buttons);
}

void TfrmMain::actAddFilesExecute()
{
    if (OpenDlg->exec() != QDialog::Accepted)
        return;
    const QStringList files = OpenDlg->selectedFiles();
    if (files.isEmpty())
        return;
    // The folder of the first chosen file opens the dialog next time and is saved with the
    // settings.
    BatchSettings.LastSourceDir = QFileInfo(files.front()).absolutePath();
    // A book may stand in the list more than once.
    lbxFiles->addItems(files);
}

void TfrmMain::actRemoveFileExecute()
{
    const QList<QListWidgetItem*> selected = lbxFiles->selectedItems();
    // A single selected file is removed without asking.
    if (selected.size() > 1
        && Confirm(QStringLiteral("Remove selected %1 files from list?").arg(selected.size()),
                   {TConfirmButton::Ok, TConfirmButton::Cancel})
            != TConfirmButton::Ok)
        return;
    // Deleting an item removes it from the list, and the rowsRemoved signal then updates the
    // actions.
    qDeleteAll(selected);
}

void TfrmMain::actBrowseDestDirExecute()
{
    QString folder = edtDestinationDir->text();
    // ChooseDirectory changes folder only when a folder is confirmed, so Cancel keeps the editor's
    // text.
    if (ChooseDirectory(QStringLiteral("Destination directory"), QString(), folder))
        edtDestinationDir->setText(folder);
}

void TfrmMain::rdoSelectDestDirClick()
{
    edtDestinationDir->setEnabled(rdoUseSpecialDir->isChecked());
    UpdateActions();
    // The button is set here as well, because BindButton follows only later changes of the action.
    btnBrowseDestDir->setEnabled(actBrowseDestDir->isEnabled());
}

void TfrmMain::cmbSchemeChange()
{
    BatchSettings.SchemeName = cmbScheme->currentText();
    // The name is stored before loading; if LoadScheme throws, Guarded logs the error and the
    // choice remains.
    QuillConvertor->LoadScheme(BatchSettings.SchemeName);
}

void TfrmMain::cmbOverrideModeChange()
{
    BatchSettings.OverrideMode = cmbOverrideMode->currentIndex();
}

void TfrmMain::actConvertExecute()
{
    // A click can only arrive here during a batch, through the processEvents call in
    // ConvertorProgress.
    if (FConverting) {
        // Stop: the running batch sees the disabled button at its next progress report.
        btnStartStop->setEnabled(false);
        // Lets the disabled button repaint before control goes back into the running batch.
        QCoreApplication::processEvents();
        return;
    }
    FConverting = true;
    FOverrideAll = oaNone;
    EnableControls(false);
    btnStartStop->setText(NamedText("SBtnBreak"));
    // Its destructor calls EndBatch whether RunBatch returns or throws, for example when the
    // destination cannot be created; the error then reaches Guarded.
    struct TRestore {
        TfrmMain* window;
        ~TRestore() { window->EndBatch(); }
    } restore{this};
    RunBatch();
}

void TfrmMain::EndBatch()
{
    FConverting = false;
    btnStartStop->setText(NamedText("SBtnStart"));
    btnStartStop->setEnabled(true);
    EnableControls(true);
    // Queued, so close runs after the click handler has returned and FConverting is already false,
    // and closeEvent then lets it through.
    if (closeRequested_)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TfrmMain::StopRequested() const
{
    // The Stop click only disables the button, so the disabled state is the stop signal.
    return FConverting && !btnStartStop->isEnabled();
}

void TfrmMain::RunBatch()
{
    // Each batch starts with an empty log.
    lbxLog->clear();
    if (rdoUseSpecialDir->isChecked()) {
        // "/books//" becomes "/books", so the folder test works on the bare path.
        const QString folder = WithoutTrailingDelimiter(edtDestinationDir->text());
        if (!QFileInfo(folder).isDir()) {
            if (Confirm(QStringLiteral("Destination directory doesn't exists.\nCreate?"),
                        {TConfirmButton::Ok, TConfirmButton::Cancel})
                != TConfirmButton::Ok) {
                AddLog(NamedText("SLogStopConvert"), lkDone);
                return;
            }
            CreateDestinationDir(folder);
        }
    }
    // The count is read again on each pass; the list is disabled during a batch, so it stays the
    // same.
    for (int i = 0; i < lbxFiles->count(); ++i) {
        const QString source = lbxFiles->item(i)->text();
        try {
            AddLog(FormatNamed("SLogBegConvert", source), lkInfo);
            ConvertFile(source);
            AddLog(FormatNamed("SLogEndConvert", source), lkDone);
        } catch (...) {
            // One book's failure ends that book only.
            AddLog(CurrentErrorMessage(), lkError);
        }
    }
}

QString TfrmMain::GetDestFileName(const QString& source) const
{
    // The destination is read from the controls for each book.
    return DestFileName(source, rdoUseSourceDir->isChecked(), edtDestinationDir->text());
}

void TfrmMain::ConvertFile(const QString& source)
{
    // Reset for each book, so the book's first progress report starts a new log line.
    FLastStage.clear();
    FLastPercent = 0;
    const QString target = GetDestFileName(source);
    // After a stop the book ends at its first progress report anyway: nothing to ask.
    if (WolfFileExists(target) && !StopRequested()) {
        bool replace = false;
        // The policy is taken from the list as it stands for each book.
        switch (cmbOverrideMode->currentIndex()) {
        case omAsk:
            if (FOverrideAll == oaNone) {
                switch (Confirm(FormatNamed("SLogOverrideAsk", target),
                                {TConfirmButton::Yes, TConfirmButton::No, TConfirmButton::Cancel,
                                 TConfirmButton::NoToAll, TConfirmButton::YesToAll})) {
                case TConfirmButton::Yes:
                    replace = true;
                    break;
                case TConfirmButton::YesToAll:
                    FOverrideAll = oaReplaceAll;
                    replace = true;
                    break;
                case TConfirmButton::NoToAll:
                    FOverrideAll = oaSkipAll;
                    break;
                case TConfirmButton::No:
                    break;
                default:
                    // Cancel, Escape, closing the box, and any answer after a close request end up
                    // here as a user break.
                    throw EUserBreak(NamedText("SErrUserBreak"));
                }
            } else {
                // After a "to all" answer the question is not asked again in this batch.
                replace = FOverrideAll == oaReplaceAll;
            }
            break;
        case omOverride:
            replace = true;
            break;
        default:
            break;
        }
        if (!replace)
            throw EQuillError(FormatNamed("SLogWolfExists", target));
        // The save replaces the file in one step once the new one is complete, so the
        // old file is kept until then; it only has to be writable.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    // The Wolf file is written only after the book has been loaded and converted.
    QuillConvertor->LoadBook(source);
    QuillConvertor->Convert();
    QuillConvertor->SaveWolf(target);
}

void TfrmMain::ConvertorProgress(const QString& message, int percent, bool& cancel)
{
    // A new stage adds a log line; later reports with a new percent rewrite that line. ("Parsing",
    // 0) adds "Parsing", then ("Parsing", 45) makes it "Parsing 45%", and a repeated 45 changes
    // nothing.
    if (message != FLastStage) {
        AddLog(message, lkInfo);
        FLastStage = message;
    } else if (percent != FLastPercent) {
        ReplaceLastLog(QStringLiteral("%1 %2%").arg(message, QString::number(percent)));
        FLastPercent = percent;
    }
    // Repaints, and lets a click on Stop through.
    QCoreApplication::processEvents();
    // The converter is told to cancel once Stop has been clicked, which disables the button.
    cancel = !btnStartStop->isEnabled();
}
