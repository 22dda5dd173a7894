/*
 * The preview window shows the converter's pages one at a time in a scroll area under a toolbar,
 * with the cover as page 0. Every toolbar action goes through Navigate, which skips it while
 * IsBusy reports a running command and otherwise passes it to RunCommand with ReportError.
 * ShowPage clamps the requested number, renders the page, widens the page label to fit and then
 * updates the enabled states, which depend on FPageNum. A show made by the program redraws the
 * current page.
 */
#include "desktop/PreviewForm.h"

#include "desktop/PageNumForm.h"
#include "engine/facade/QuillConvertor.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The narrowest the page label may be; FitPageLabel only widens it beyond this.
constexpr int kPageLabelWidth = 120;

// The same hint serves as both tooltip and status tip.
QAction* AddAction(QToolBar* bar, QStyle::StandardPixmap icon, const QString& caption,
                   const QString& hint)
{
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), caption);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// A page with a picture on it. The plain page of the style is white on white: its
// disabled look (drawn paler by the style) could not be told from the enabled one.
QIcon CoverIcon(const QStyle* style)
{
    const QIcon page = style->standardIcon(QStyle::SP_FileIcon);
    QIcon icon;
    // One pixmap for each common size keeps the icon sharp at each. At side 16 the picture is a
    // 7.04-pixel square at (4.48, 5.76), and its lower 40% is painted green.
    for (const int side : {16, 24, 32, 48}) {
        QPixmap pixmap = page.pixmap(QSize(side, side));
        QPainter painter(&pixmap);
        const QRectF picture(side * 0.28, side * 0.36, side * 0.44, side * 0.44);
        painter.fillRect(picture, QColor(52, 101, 164));
        painter.fillRect(QRectF(picture.left(), picture.top() + picture.height() * 0.6, picture.width(),
                                picture.height() * 0.4),
                         QColor(78, 154, 6));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TfrmPreview::TfrmPreview(TfrmPageNum& pageNum, QWidget* parent)
    : QWidget(parent, Qt::Tool), FPageNumDialog(pageNum)
{
    // Closing this tool window must not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral(" Preview"));
    move(326, 159);
    resize(656, 630);
    ReportError = [this](const QString& message) { ShowErrorBox(this, message); };

    TntToolBar1 = new QToolBar(this);
    TntToolBar1->setIconSize(QSize(24, 24));
    TntToolBar1->setFixedHeight(28);
    actShowFirst = AddAction(TntToolBar1, QStyle::SP_MediaSkipBackward, QStringLiteral("Show First"),
                             QStringLiteral("Show first page"));
    actShowPrev = AddAction(TntToolBar1, QStyle::SP_ArrowLeft, QStringLiteral("Show Prev"),
                            QStringLiteral("Show previous page"));
    actShowNext = AddAction(TntToolBar1, QStyle::SP_ArrowRight, QStringLiteral("Show Next"),
                            QStringLiteral("Show next page"));
    actShowLast = AddAction(TntToolBar1, QStyle::SP_MediaSkipForward, QStringLiteral("Show Last"),
                            QStringLiteral("Show last page"));
    TntToolBar1->addSeparator();
    actGoToPage = AddAction(TntToolBar1, QStyle::SP_FileDialogContentsView,
                            QStringLiteral("Goto Page"), QStringLiteral("Go to custom page"));
    actShowCover = AddAction(TntToolBar1, QStyle::SP_FileIcon, QStringLiteral("Show Cover Page"),
                             QStringLiteral("Show Cover Page"));
    // The drawn icon replaces the plain page so that its disabled look differs from its enabled
    // one.
    actShowCover->setIcon(CoverIcon(style()));
    pnlPageNum = new QLabel(TntToolBar1);
    pnlPageNum->setFixedSize(kPageLabelWidth, 24);
    pnlPageNum->setAlignment(Qt::AlignCenter);
    TntToolBar1->addWidget(pnlPageNum);

    scrPreview = new QScrollArea(this);
    scrPreview->setFrameShape(QFrame::NoFrame);
    scrPreview->setBackgroundRole(QPalette::Dark);
    // Centred while smaller than the view, from the top left corner when larger.
    scrPreview->setAlignment(Qt::AlignCenter);
    imgPreview = new QLabel;
    imgPreview->setScaledContents(false);
    scrPreview->setWidget(imgPreview);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TntToolBar1);
    layout->addWidget(scrPreview, 1);

    // Prev and Next step from FPageNum and rely on ShowPage to clamp. Last asks for PageCount and
    // Cover asks for page 0.
    connect(actShowFirst, &QAction::triggered, this, [this] { Navigate([this] { ShowPage(1); }); });
    connect(actShowPrev, &QAction::triggered, this,
            [this] { Navigate([this] { ShowPage(FPageNum - 1); }); });
    connect(actShowNext, &QAction::triggered, this,
            [this] { Navigate([this] { ShowPage(FPageNum + 1); }); });
    connect(actShowLast, &QAction::triggered, this,
            [this] { Navigate([this] { ShowPage(QuillConvertor->PageCount); }); });
    connect(actGoToPage, &QAction::triggered, this, [this] { Navigate([this] { actGoToPageExecute(); }); });
    connect(actShowCover, &QAction::triggered, this, [this] { Navigate([this] { ShowPage(0); }); });
    UpdateActions();
}

void TfrmPreview::ShowPage(int page)
{
    TQuillConvertor& convertor = *QuillConvertor;
    // With no pages the picture is cleared and FPageNum keeps its old value.
    if (convertor.PageCount == 0) {
        pnlPageNum->setText(QStringLiteral("(no pages)"));
        imgPreview->setPixmap(QPixmap());
        imgPreview->adjustSize();
        UpdateActions();
        return;
    }
    // The number is clamped into 0..PageCount, with 0 allowed only when a cover exists. With 12
    // pages and no cover, -3 becomes 0 and then 1, and 20 becomes 12.
    FPageNum = page;
    if (FPageNum < 0)
        FPageNum = 0;
    if (FPageNum == 0 && !convertor.CoverBitmap)
        FPageNum = 1;
    if (FPageNum > convertor.PageCount)
        FPageNum = convertor.PageCount;

    FitPageLabel(convertor.PageCount);
    QPixmap picture;
    if (FPageNum == 0) {
        picture = QPixmap::fromImage(convertor.CoverBitmap->ToQImage());
    } else {
        // RenderPage draws into the converter's shared PageBitmap, which is then copied into a
        // pixmap. This is why a running command must block navigation.
        convertor.RenderPage(FPageNum);
        picture = QPixmap::fromImage(convertor.PageBitmap.ToQImage());
    }
    imgPreview->setPixmap(picture);
    // The label takes the pixmap's size so the scroll area can scroll over the whole page.
    imgPreview->adjustSize();
    pnlPageNum->setText(FPageNum == 0
                            ? QStringLiteral("Cover Page")
                            : QStringLiteral("Page %1 of %2").arg(FPageNum).arg(convertor.PageCount));
    UpdateActions();
    // Calls from code, such as a refresh or go-to-page, bring up a hidden window.
    if (!isVisible())
        show();
}

void TfrmPreview::FitPageLabel(int pageCount)
{
    // Digits are not equally wide in every font: the widest one stands for each.
    const QFontMetrics metrics = pnlPageNum->fontMetrics();
    // The widest of the ten digits is picked by its advance in the label's font.
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    // The string holds as many widest digits as PageCount has. For example, 137 pages with '8'
    // widest gives "888", measured in "Page 888 of 888".
    const QString number(QString::number(pageCount).size(), widest);
    const int text = metrics.horizontalAdvance(QStringLiteral("Page %1 of %1").arg(number));
    // The space the label's frame and margins take beyond its contents. Two average character
    // widths are then added as padding.
    const int frame = pnlPageNum->width() - pnlPageNum->contentsRect().width();
    pnlPageNum->setFixedWidth(std::max(kPageLabelWidth, text + frame + 2 * metrics.averageCharWidth()));
}

void TfrmPreview::RefreshPage()
{
    // Redraws FPageNum; ShowPage pulls it back if the page count has shrunk.
    ShowPage(FPageNum);
}

void TfrmPreview::UpdateActions()
{
    const TQuillConvertor& convertor = *QuillConvertor;
    // Nothing may draw into the converter's page bitmap while the main window runs a
    // command.
    const bool pages = convertor.PageCount > 0 && !(IsBusy && IsBusy());
    // On the cover (0) and on page 1 the backward actions are off, while Next from the cover leads
    // to page 1.
    actShowFirst->setEnabled(pages && FPageNum > 1);
    actShowPrev->setEnabled(pages && FPageNum > 1);
    actShowNext->setEnabled(pages && FPageNum < convertor.PageCount);
    actShowLast->setEnabled(pages && FPageNum < convertor.PageCount);
    actGoToPage->setEnabled(pages);
    // Enabled only when a cover bitmap exists and is not already shown.
    actShowCover->setEnabled(pages && convertor.CoverBitmap && FPageNum != 0);
}

void TfrmPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows made by the program redraw the page. A show from the window system keeps the
    // pixmap already set.
    if (!event->spontaneous())
        RunCommand(ReportError, [this] { ShowPage(FPageNum); });
}

void TfrmPreview::Navigate(const std::function<void()>& command)
{
    // An empty IsBusy never blocks navigation.
    if (IsBusy && IsBusy())
        return;
    RunCommand(ReportError, command);
}

void TfrmPreview::actGoToPageExecute()
{
    if (QuillConvertor->PageCount <= 0)
        return;
    // Execute writes page only on OK with a number not above PageCount. It accepts 0, which
    // ShowPage turns into the cover, or into page 1 when there is no cover.
    int page = 0;
    if (FPageNumDialog.Execute(page, QuillConvertor->PageCount, this))
        ShowPage(page);
}
