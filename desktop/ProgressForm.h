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
// button; it stays on top of the program's windows.
inline constexpr Qt::WindowFlags kProgressWindowFlags =
    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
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

private:
    void btnCancelClick();

    int FCancelTag = 0; // 1 once Cancel was pressed in the running command
    int FPercent = 0;   // as reported; the bar shows it within 0..100
};
