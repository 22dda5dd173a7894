/*
 * The converter's main window: a fixed-size form whose toolbar actions open, convert and save a
 * book, edit the scheme and show the preview, each run through Command. Command marks the window
 * busy, disables its controls and the preview's actions, reports errors through ReportError, and
 * afterwards refreshes the action states. While busy, WM_APPLYSCHEME events are held and reposted
 * after the command, a close is deferred, and scheme-list changes are reverted. Positions come
 * from an ini file beside the executable on first show and are written by SaveSettings; Attach
 * supplies the progress, scheme and preview forms the commands use.
 */
#include "desktop/MainForm.h"

#include "apps/common/Version.h"
#include "apps/common/WindowPlacement.h"
#include "desktop/AppMessages.h"
#include "desktop/EditScheme.h"
#include "desktop/PreviewForm.h"
#include "desktop/ProgressForm.h"
#include "engine/facade/QuillConvertor.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace {

// Section of the settings file that holds every position and size key.
constexpr char kSettingsSection[] = "QuillaneParams";
// Start position of the main window, kept unless the settings file stores one.
constexpr QPoint kDesignPosition(368, 238);

// Value labels are bold and left-aligned for book data; caption labels right-align against them,
// all at a fixed height of 17 pixels.
QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top, int width, bool value)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, 17);
    if (value) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return label;
}

// A book value in its label: elided with "…" when too long, the whole text then in
// the tooltip (escaped, so that book data never shows as rich text).
void ShowValue(QLabel* label, const QString& value)
{
    const QString shown = label->fontMetrics().elidedText(value, Qt::ElideRight, label->width());
    label->setText(shown);
    // A tooltip appears only when the text was cut; the empty string clears one left from an
    // earlier, longer value.
    label->setToolTip(shown == value ? QString() : QStringLiteral("<qt>%1</qt>").arg(value.toHtmlEscaped()));
}

QFrame* AddBevel(QWidget* parent, QFrame::Shape shape, const QRect& bounds)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(bounds);
    return bevel;
}

// The executable's path with its extension replaced by ".ini".
QString SettingsFileFor(const QString& executable)
{
    const QFileInfo info(executable);
    // For "/opt/q/tool.bin" this gives "/opt/q/tool.ini".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

QString RunOpenDialog(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Select FB2 file"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("FictionBook Files (*.fb2 *.zip)"),
                           QStringLiteral("All Files (*)")});
    dialog.setDirectory(QDir::currentPath());
    // A cancelled dialog gives an empty name, which the callers turn into EAbort.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString RunSaveDialog(QWidget* parent, const QString& preset)
{
    QFileDialog dialog(parent, QStringLiteral("Choose target name"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Wolf Files (*.wol)"), QStringLiteral("All Files (*)")});
    // The suffix is added when the user types a name without one.
    dialog.setDefaultSuffix(QStringLiteral("wol"));
    dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TfrmMain::TfrmMain(const QString& executable, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FExecutable(executable), FSettingsFileName(SettingsFileFor(executable))
{
    // Commands ask for file names and report errors only through these hooks, not through the
    // dialogs directly.
    ReportError = [this](const QString& message) { ShowErrorBox(this, message); };
    AskOpenFileName = [this] { return RunOpenDialog(this); };
    AskSaveFileName = [this](const QString& preset) { return RunSaveDialog(this, preset); };
    BuildControls();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Clears the progress callback, which captures this, so the converter stops calling into a
    // destroyed window.
    if (QuillConvertor)
        QuillConvertor->OnProgress = nullptr;
}

void TfrmMain::BuildControls()
{
    // Fixed pixel layout: every child below is placed with setGeometry rather than a layout.
    setFixedSize(497, 193);
    move(kDesignPosition);

    actQuillane = new QAction(style()->standardIcon(QStyle::SP_MediaPlay),
                              QStringLiteral("FB2 -> Wolf"), this);
    actOpenFB2 = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                             QStringLiteral("1.Open FB2"), this);
    actConvert = new QAction(style()->standardIcon(QStyle::SP_BrowserReload),
                             QStringLiteral("2.Convert"), this);
    actSaveWol = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                             QStringLiteral("3.Save Wol"), this);
    actEditScheme = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                QStringLiteral("Edit Scheme"), this);
    actPreview = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                             QStringLiteral("Preview"), this);

    pnlToolbar = new QWidget(this);
    pnlToolbar->setGeometry(0, 0, 497, 65);
    TntSpeedButton1 = AddToolButton(actQuillane, 1);
    TntSpeedButton2 = AddToolButton(actOpenFB2, 88);
    TntSpeedButton3 = AddToolButton(actConvert, 168);
    TntSpeedButton4 = AddToolButton(actSaveWol, 248);
    TntSpeedButton5 = AddToolButton(actEditScheme, 336);
    TntSpeedButton6 = AddToolButton(actPreview, 416);
    AddBevel(pnlToolbar, QFrame::VLine, QRect(83, 0, 2, 65));
    AddBevel(pnlToolbar, QFrame::VLine, QRect(331, 0, 2, 65));
    AddBevel(this, QFrame::HLine, QRect(0, 64, 497, 2));

    pnlMain = new QWidget(this);
    pnlMain->setGeometry(0, 68, 497, 125);
    const QString noBook = QStringLiteral("<no book loaded>");
    AddLabel(pnlMain, QStringLiteral("File name:"), 8, 8, 65, false);
    AddLabel(pnlMain, QStringLiteral("Author:"), 8, 32, 65, false);
    AddLabel(pnlMain, QStringLiteral("Title:"), 8, 56, 65, false);
    lblFileNameValue = AddLabel(pnlMain, noBook, 80, 8, 401, true);
    lblBookAuthorValue = AddLabel(pnlMain, noBook, 80, 32, 401, true);
    lblBookTitleValue = AddLabel(pnlMain, noBook, 80, 56, 401, true);
    AddLabel(pnlMain, QStringLiteral("Scheme:"), 8, 91, 65, false);
    cmbScheme = new QComboBox(pnlMain);
    cmbScheme->setEditable(false);
    cmbScheme->setGeometry(80, 88, 321, 22);
    edtEditScheme = new QPushButton(QStringLiteral("Edit"), pnlMain);
    edtEditScheme->setGeometry(408, 86, 73, 25);

    // Each action runs its handler inside Command, which refuses to start while another command
    // runs.
    connect(actQuillane, &QAction::triggered, this, [this] { Command([this] { actQuillaneExecute(); }); });
    connect(actOpenFB2, &QAction::triggered, this, [this] { Command([this] { actOpenFB2Execute(); }); });
    connect(actConvert, &QAction::triggered, this, [this] { Command([this] { actConvertExecute(); }); });
    connect(actSaveWol, &QAction::triggered, this, [this] { Command([this] { actSaveWolExecute(); }); });
    connect(actEditScheme, &QAction::triggered, this,
            [this] { Command([this] { actEditSchemeExecute(); }); });
    connect(actPreview, &QAction::triggered, this, [this] { Command([this] { actPreviewExecute(); }); });
    // The Edit button triggers the action, so it goes through the same Command path as the
    // toolbar.
    connect(edtEditScheme, &QPushButton::clicked, actEditScheme, &QAction::trigger);
}

QToolButton* TfrmMain::AddToolButton(QAction* action, int left)
{
    auto* button = new QToolButton(pnlToolbar);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setGeometry(left, 1, 80, 63);
    return button;
}

void TfrmMain::FormCreate()
{
    setWindowTitle(QStringLiteral("Quillane v.%1").arg(ProgramVersionText(FExecutable)));

    const QStringList schemes = TBookScheme::ListSchemes();
    if (schemes.isEmpty()) {
        // No scheme file: the converter keeps its built-in defaults.
        cmbScheme->addItem(QStringLiteral("Default"));
        cmbScheme->setCurrentIndex(0);
    } else {
        cmbScheme->addItems(schemes);
        const int found = cmbScheme->findText(QStringLiteral("Default"), Qt::MatchFixedString);
        cmbScheme->setCurrentIndex(found >= 0 ? found : 0);
        // Loading the chosen scheme can fail; the error is shown and the list still points at that
        // scheme.
        RunCommand(ReportError, [this] { QuillConvertor->LoadScheme(cmbScheme->currentText()); });
    }
    // Remembered so cmbSchemeChange can restore the choice while a command is running.
    FSchemeIndex = cmbScheme->currentIndex();
    // Connected after the list is filled, so filling it raises no change.
    connect(cmbScheme, &QComboBox::currentIndexChanged, this, [this] { cmbSchemeChange(); });

    QuillConvertor->OnProgress = [this](const QString& message, int percent, bool& cancel) {
        ConvertorProgress(message, percent, cancel);
    };
    UpdateBookInfo();
    actConvert->setEnabled(QuillConvertor->IsBookLoaded());
    // Saving is offered only once a conversion has produced pages.
    actSaveWol->setEnabled(QuillConvertor->PageCount > 0);
}

void TfrmMain::Attach(TfrmProgress& progress, TfrmEditScheme& editScheme, TfrmPreview& preview)
{
    FProgress = &progress;
    FEditScheme = &editScheme;
    FPreview = &preview;
    // The preview asks this window whether a command is running.
    FPreview->IsBusy = [this] { return FBusy; };
}

void TfrmMain::LoadSettings()
{
    const TIniFile ini(FSettingsFileName);
    // True when any of the keys holds a non-empty string in the file.
    const auto stored = [&ini](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(), [&ini](const char* key) {
            return !ini.ReadString(kSettingsSection, key, QByteArray()).isEmpty();
        });
    };
    // Only stored values are fitted to this session's screens; the design values stay.
    const QPoint main(ini.ReadInteger(kSettingsSection, "MainPosX", x()),
                      ini.ReadInteger(kSettingsSection, "MainPosY", y()));
    if (stored({"MainPosX", "MainPosY"}))
        RestoreWindowGeometry(*this, main, size());
    // Without an attached preview only the main window is placed.
    if (!FPreview)
        return;
    const QPoint previewPos(ini.ReadInteger(kSettingsSection, "PreviewPosX", FPreview->x()),
                            ini.ReadInteger(kSettingsSection, "PreviewPosY", FPreview->y()));
    const QSize previewSize(ini.ReadInteger(kSettingsSection, "PreviewSizeX", FPreview->width()),
                            ini.ReadInteger(kSettingsSection, "PreviewSizeY", FPreview->height()));
    if (stored({"PreviewPosX", "PreviewPosY", "PreviewSizeX", "PreviewSizeY"}))
        RestoreWindowGeometry(*FPreview, previewPos, previewSize);
}

void TfrmMain::SaveSettings()
{
    TIniFile ini(FSettingsFileName);
    ini.WriteInteger(kSettingsSection, "MainPosX", x());
    ini.WriteInteger(kSettingsSection, "MainPosY", y());
    if (FPreview) {
        ini.WriteInteger(kSettingsSection, "PreviewPosX", FPreview->x());
        ini.WriteInteger(kSettingsSection, "PreviewPosY", FPreview->y());
        ini.WriteInteger(kSettingsSection, "PreviewSizeX", FPreview->width());
        ini.WriteInteger(kSettingsSection, "PreviewSizeY", FPreview->height());
    }
    ini.UpdateFile();
}

void TfrmMain::UpdateActions()
{
    actConvert->setEnabled(QuillConvertor->IsBookLoaded());
    actSaveWol->setEnabled(QuillConvertor->PageCount > 0);
    if (FPreview)
        FPreview->UpdateActions();
}

bool TfrmMain::event(QEvent* e)
{
    if (e->type() != WM_APPLYSCHEME)
        return QWidget::event(e);
    const auto* apply = static_cast<TApplySchemeEvent*>(e);
    // While busy, the scheme and code are kept for AfterCommand to repost; the event is consumed
    // either way.
    if (FBusy) {
        FHeldApplies.push_back({apply->scheme(), apply->code()});
    } else {
        const TBookScheme* scheme = apply->scheme();
        const TApplySchemeCode code = apply->code();
        // The pointer and code are copied into the lambda because Qt deletes a posted event once
        // it has been delivered.
        Command([this, scheme, code] { WMApplyScheme(*scheme, code); });
    }
    return true;
}

void TfrmMain::setVisible(bool visible)
{
    // Before the window is mapped: a position set later would be taken as the client
    // area's and the window would creep by its frame at every start.
    if (visible && !FSettingsRead) {
        // Set first so that a later hide and show does not read the settings again.
        FSettingsRead = true;
        RunCommand(ReportError, [this] { LoadSettings(); });
    }
    QWidget::setVisible(visible);
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (FBusy) {
        // The running command goes on to its end; the window closes then.
        FCloseRequested = true;
        e->ignore();
        return;
    }
    // Closed is emitted only when the close really happens, not when it is deferred.
    QWidget::closeEvent(e);
    emit Closed();
}

void TfrmMain::Command(const std::function<void()>& body)
{
    // A nested request, such as a signal raised during a running command, is dropped, not queued.
    if (FBusy)
        return;
    {
        // Whatever cannot run meanwhile looks disabled: this window's commands and
        // the preview's.
        FBusy = true;
        EnableControls(false);
        if (FPreview)
            FPreview->UpdateActions();
        // The guard clears the busy state even if an exception escapes RunCommand, and it runs
        // before AfterCommand, so reposted applies find the window idle.
        const auto idle = qScopeGuard([this] {
            FBusy = false;
            EnableControls(true);
        });
        RunCommand(ReportError, body);
    }
    AfterCommand();
}

void TfrmMain::AfterCommand()
{
    UpdateActions();
    // Applies held back while the command ran, in the order they came.
    std::vector<THeldApply> held;
    // Swapped out so FHeldApplies is empty before the events are posted; each is handled later
    // through event(), as if it had just arrived.
    held.swap(FHeldApplies);
    for (const THeldApply& apply : held)
        QCoreApplication::postEvent(this, new TApplySchemeEvent(apply.scheme, apply.code));
    if (FCloseRequested) {
        FCloseRequested = false;
        // Queued so that the close runs after this command has fully unwound.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TfrmMain::StopProgress()
{
    if (FProgress)
        FProgress->StopProgress();
}

void TfrmMain::actQuillaneExecute()
{
    // The guard stops the progress form however the command ends, EAbort included.
    const auto stop = qScopeGuard([this] { StopProgress(); });
    OpenBook();
    // DoConvert runs only if OpenBook did not throw, so a cancelled open ends the whole chain.
    DoConvert();
    // The engine's default name; an existing file is replaced without a question.
    SaveWolFile(QString());
}

void TfrmMain::actOpenFB2Execute()
{
    const auto stop = qScopeGuard([this] { StopProgress(); });
    OpenBook();
}

void TfrmMain::actConvertExecute()
{
    const auto stop = qScopeGuard([this] { StopProgress(); });
    FProgress->StartProgress(QuillConvertor->GetBookFileName());
    DoConvert();
}

void TfrmMain::actSaveWolExecute()
{
    const auto stop = qScopeGuard([this] { StopProgress(); });
    FProgress->StartProgress(QuillConvertor->GetBookFileName());
    const QString target = AskSaveFileName(QuillConvertor->GetDefaultWolName());
    // A cancelled save dialog ends the command silently; the progress guard still runs.
    if (target.isEmpty())
        throw EAbort();
    SaveWolFile(target);
}

void TfrmMain::actEditSchemeExecute()
{
    // An open editor is only brought forward, and the edits in progress are kept.
    if (FEditScheme->isVisible()) {
        FEditScheme->raise();
        FEditScheme->activateWindow();
        return;
    }
    // The backup copy is what the editor works on and what a Cancel from it restores.
    FSchemeBackup.Assign(QuillConvertor->Scheme);
    FEditScheme->EditScheme(FSchemeBackup);
}

void TfrmMain::actPreviewExecute()
{
    FPreview->show();
    FPreview->raise();
    FPreview->activateWindow();
}

void TfrmMain::cmbSchemeChange()
{
    if (FBusy) {
        // No second engine operation: the choice goes back.
        const QSignalBlocker block(cmbScheme);
        // Blocked so that restoring the index does not call this handler again.
        cmbScheme->setCurrentIndex(FSchemeIndex);
        return;
    }
    FSchemeIndex = cmbScheme->currentIndex();
    Command([this] {
        QuillConvertor->LoadScheme(cmbScheme->currentText());
        // An open editor is restarted on the newly loaded scheme, so its backup matches the new
        // one.
        if (FEditScheme && FEditScheme->isVisible()) {
            FSchemeBackup.Assign(QuillConvertor->Scheme);
            FEditScheme->EditScheme(FSchemeBackup);
        }
        if (FPreview && FPreview->isVisible())
            FPreview->RefreshPage();
    });
}

void TfrmMain::WMApplyScheme(const TBookScheme& scheme, TApplySchemeCode code)
{
    // Cancel restores the backup taken when editing started; any other code uses the scheme that
    // was sent.
    const TBookScheme& candidate = code == TApplySchemeCode::Cancel ? FSchemeBackup : scheme;
    // Reconversion happens only when the scheme actually differs, so a Cancel with no applied
    // changes converts nothing.
    if (!QuillConvertor->Scheme.IsEqual(candidate)) {
        QuillConvertor->Scheme.Assign(candidate);
        const auto stop = qScopeGuard([this] { StopProgress(); });
        FProgress->StartProgress(QuillConvertor->GetBookFileName());
        DoConvert();
    }
    // Only OK writes the scheme back, under the name selected in the list.
    if (code == TApplySchemeCode::OK)
        QuillConvertor->SaveScheme(cmbScheme->currentText());
}

void TfrmMain::ConvertorProgress(const QString& message, int percent, bool& cancel)
{
    // Progress reaches the form only while it is shown; otherwise cancel is left as the converter
    // passed it.
    if (FProgress && FProgress->isVisible())
        FProgress->UpdateProgress(message, percent, cancel);
}

void TfrmMain::EnableControls(bool enable)
{
    // Stays disabled until the running command has ended.
    enable = enable && !FBusy;
    // The two panels hold every control, so disabling them covers the toolbar buttons, the scheme
    // list and Edit.
    pnlToolbar->setEnabled(enable);
    pnlMain->setEnabled(enable);
}

void TfrmMain::UpdateBookInfo()
{
    ShowValue(lblFileNameValue, QuillConvertor->GetBookFileName());
    ShowValue(lblBookAuthorValue, QuillConvertor->GetBookAuthors());
    ShowValue(lblBookTitleValue, QuillConvertor->GetBookTitle());
}

void TfrmMain::OpenBook()
{
    const QString name = AskOpenFileName();
    if (name.isEmpty())
        throw EAbort();
    const QFileInfo chosen(name);
    // Like the system's open dialog, the choice leaves the current directory at the
    // book's folder: the default Wolf name of an archive entry is relative to it.
    QDir::setCurrent(chosen.absolutePath());
    // Book info is refreshed even when loading throws, so the labels show whatever the converter
    // holds after a failed load too.
    const auto update = qScopeGuard([this] { UpdateBookInfo(); });
    // A progress form already started by another step is not restarted.
    if (!FProgress->isVisible())
        FProgress->StartProgress(chosen.fileName());
    QuillConvertor->LoadBook(chosen.absoluteFilePath());
}

void TfrmMain::DoConvert()
{
    EnableControls(false);
    // Conversion and preview-refresh errors are collected so the controls are re-enabled before
    // the first of them is rethrown.
    std::exception_ptr failure;
    try {
        QuillConvertor->Convert();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (FPreview && FPreview->isVisible())
            FPreview->RefreshPage();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    EnableControls(true);
    if (failure)
        std::rethrow_exception(failure);
}

void TfrmMain::SaveWolFile(const QString& target)
{
    // The name stays Unicode all the way to the engine.
    QuillConvertor->SaveWolf(target);
}
