#pragma once
// TfrmPreview: shows the converted pages and the cover one at a time, drawn anew by
// the converter for every display, with six navigation commands. It reads the
// converter's pages and bitmaps and never changes the converter otherwise.

#include "desktop/ErrorBox.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;
class TfrmPageNum;

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    // pageNum asks for the number of actGoToPage; it must outlive this window.
    explicit TfrmPreview(TfrmPageNum& pageNum, QWidget* parent = nullptr);

    // Shows a page (0 = the cover), clamped to what exists, and shows the window.
    // With no pages only the caption changes to "(no pages)" and the picture goes.
    // A drawing error leaves the old picture and caption and passes to the caller.
    void ShowPage(int page);
    // Widens the page label, never below its design width, so that its longest text
    // for a book of pageCount pages shows whole.
    void FitPageLabel(int pageCount);
    // ShowPage of the page shown last.
    void RefreshPage();
    // Recomputes the six commands' enabled states from the converter; all are
    // disabled while the main window runs a command.
    void UpdateActions();

    int PageNum() const { return FPageNum; }

    // Where the errors of the window's own commands go (a message box by default).
    TErrorReporter ReportError;
    // True while the main window runs a command: navigation must not draw into the
    // converter's page bitmap meanwhile, so the commands are disabled and do nothing.
    std::function<bool()> IsBusy;

    QToolBar* TntToolBar1;
    QAction* actShowFirst;
    QAction* actShowPrev;
    QAction* actShowNext;
    QAction* actShowLast;
    QAction* actGoToPage;
    QAction* actShowCover;
    QLabel* pnlPageNum;
    QScrollArea* scrPreview;
    QLabel* imgPreview;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs a navigation command unless the main window is busy.
    void Navigate(const std::function<void()>& command);
    void actGoToPageExecute();

    TfrmPageNum& FPageNumDialog;
    int FPageNum = -1; // 0 = cover, 1..PageCount; -1 until something was shown
};
