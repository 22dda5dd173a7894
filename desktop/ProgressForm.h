#pragma once
// TfrmProgress: the small window shown while a book is loaded, converted or saved:
// the book's name as caption, the engine's step text, a percentage bar and Cancel.
// It answers every progress report with the state of its Cancel button and lets
// pending events through only when the display changes.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// A thin title and nothing else: no system menu, no minimise, maximise or close
// button. It is not kept above every window: a tool window of the main window stays
// above it, and a dialog the program opens meanwhile stacks above the progress.
inline constexpr Qt::WindowFlags kProgressWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    // parent is the program's main window: the progress window stays above it.
    explicit TfrmProgress(QWidget* parent = nullptr);

    // Caption " " + caption, empty label, bar at 0, Cancel enabled and cleared; shows
    // the window when hidden and processes pending events once.
    void StartProgress(const QString& caption);
    // Redraws and processes pending events only when the text or the percentage
    // changed; cancel becomes true once Cancel was pressed.
    void UpdateProgress(const QString& message, int percent, bool& cancel);
    // Hides the window, clears the cancel request, processes pending events once.
    void StopProgress();

    bool CancelRequested() const { return FCancelTag > 0; }

    QLabel* lblProgress;
    QProgressBar* prbProgress;
    QPushButton* btnCancel;

protected:
    // A close request (from the window manager) is refused.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // While shown: raised again when another window of the program comes to the
    // front, unless a modal dialog is open (that one stays above).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnCancelClick();

    int FCancelTag = 0; // 1 once Cancel was pressed in the running command
    int FPercent = 0;   // as reported; the bar shows it within 0..100
};
