// The preview: clamping of the page number, the six commands' states, the cover,
// the page-number dialog, centring, and what the main window refreshes.

#include "DesktopTestSupport.h"
#include "desktop/MainForm.h"
#include "desktop/PageNumForm.h"
#include "desktop/PreviewForm.h"
#include "engine/facade/QuillConvertor.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Which of First, Prev, Next, Last, GoTo, Cover are enabled, as "FPNLGC" with '-'.
std::string Enabled(const TfrmPreview& p)
{
    std::string s;
    const std::pair<QAction*, char> actions[] = {{p.actShowFirst, 'F'}, {p.actShowPrev, 'P'},
                                                 {p.actShowNext, 'N'},  {p.actShowLast, 'L'},
                                                 {p.actGoToPage, 'G'},  {p.actShowCover, 'C'}};
    // Builds the string in First, Prev, Next, Last, GoTo, Cover order. On the cover of a converted
    // book it reads "--NLG-".
    for (const auto& [action, letter] : actions)
        s += action->isEnabled() ? letter : '-';
    return s;
}

// Each test gets its own DesktopApp. Convert writes a book through the app's helper, opens it,
// runs the main window's Convert, and stops the test on any reported error or on fewer than three
// pages. The navigation checks need a first, a middle and a last page.
class PreviewTest : public testing::Test {
protected:
    // Opens and converts a book through the main window.
    void Convert(const BookOptions& options = {})
    {
        app.OpenBook(app.WriteBook(QStringLiteral("book.fb2"), options));
        main().actConvert->trigger();
        ASSERT_TRUE(app.errors.isEmpty()) << app.errors.join(u'\n').toStdString();
        ASSERT_GT(pages(), 2);
    }
    TfrmMain& main() { return app.windows->Main(); }
    TfrmPreview& preview() { return app.windows->Preview(); }
    // Reads the count from the global QuillConvertor rather than the preview, so it reflects the
    // latest conversion.
    int pages() const { return QuillConvertor->PageCount; }
    QString caption() { return preview().pnlPageNum->text(); }

    DesktopApp app;
};

// Before any conversion the preview still opens. It shows no picture, every command is off, and
// PageNum returns -1.
TEST_F(PreviewTest, NoPagesShowsTheWindowWithEverythingDisabled)
{
    main().actPreview->trigger();
    EXPECT_TRUE(preview().isVisible());
    EXPECT_EQ(caption(), QStringLiteral("(no pages)"));
    EXPECT_TRUE(preview().imgPreview->pixmap().isNull());
    EXPECT_EQ(Enabled(preview()), "------");
    EXPECT_EQ(preview().PageNum(), -1);
}

// Page 0 is the cover, shown at the cover bitmap's own size. Pages 1..count show at 600x800. At
// the cover, First, Prev and Cover are off. On page 1, Cover turns on but First and Prev stay off.
// On the last page, Next and Last are off.
TEST_F(PreviewTest, FirstShowIsTheCoverThenNavigation)
{
    Convert();
    main().actPreview->trigger();
    EXPECT_EQ(preview().PageNum(), 0);
    EXPECT_EQ(caption(), QStringLiteral("Cover Page"));
    EXPECT_EQ(preview().imgPreview->pixmap().size(),
              QSize(QuillConvertor->CoverBitmap->Width(), QuillConvertor->CoverBitmap->Height()));
    EXPECT_EQ(Enabled(preview()), "--NLG-");

    preview().actShowNext->trigger();
    EXPECT_EQ(caption(), QStringLiteral("Page 1 of %1").arg(pages()));
    EXPECT_EQ(preview().imgPreview->pixmap().size(), QSize(600, 800));
    EXPECT_EQ(Enabled(preview()), "--NLGC");

    preview().actShowLast->trigger();
    EXPECT_EQ(preview().PageNum(), pages());
    EXPECT_EQ(Enabled(preview()), "FP--GC");
    preview().actShowPrev->trigger();
    EXPECT_EQ(preview().PageNum(), pages() - 1);
    preview().actShowFirst->trigger();
    EXPECT_EQ(preview().PageNum(), 1);
    preview().actShowCover->trigger();
    EXPECT_EQ(preview().PageNum(), 0);

    // Out of range: below 0 is the cover, above the count the last page.
    preview().ShowPage(-5);
    EXPECT_EQ(preview().PageNum(), 0);
    preview().ShowPage(pages() + 5);
    EXPECT_EQ(preview().PageNum(), pages());
    EXPECT_EQ(caption(), QStringLiteral("Page %1 of %1").arg(pages()));
}

// With the cover option off, any request at or below 0 lands on page 1. ShowPage alone makes the
// preview visible, and the state matches page 1 except that Cover stays off.
TEST_F(PreviewTest, WithoutACoverPageOneStandsInForIt)
{
    Convert({.cover = false});
    for (int page : {-1, 0, -5}) {
        preview().ShowPage(page);
        EXPECT_EQ(preview().PageNum(), 1) << page;
    }
    EXPECT_TRUE(preview().isVisible());
    EXPECT_EQ(Enabled(preview()), "--NLG-");
}

TEST_F(PreviewTest, GoToPageAsksTheDialog)
{
    Convert();
    preview().ShowPage(1);
    TfrmPageNum& dialog = app.windows->PageNum();
    // GoTo opens the shared page-number dialog with the page count as its maximum. "2" moves to
    // page 2, "0" goes to the cover, and count+1 is refused by Execute.
    const auto enter = [&](const QString& text) {
        WhenModal([&dialog, text] {
            dialog.edtPageNum->setText(text);
            dialog.btnOK->click();
        });
        preview().actGoToPage->trigger();
    };
    enter(QStringLiteral("2"));
    EXPECT_EQ(preview().PageNum(), 2);
    EXPECT_EQ(dialog.lblPageNum->text(), QStringLiteral("Enter page (1..%1):").arg(pages()));
    enter(QStringLiteral("0"));
    EXPECT_EQ(preview().PageNum(), 0);
    enter(QString::number(pages() + 1)); // refused: the preview stays
    EXPECT_EQ(preview().PageNum(), 0);
}

TEST_F(PreviewTest, ThePageNumberDialogOpensOverThePreview)
{
    Convert();
    TfrmPageNum& dialog = app.windows->PageNum();
    for (const QPoint& place : {QPoint(40, 60), QPoint(250, 200)}) {
        preview().move(place);
        preview().resize(400, 300);
        preview().ShowPage(1);
        // Lets the move and resize take effect before the dialog's position is measured. The
        // dialog's centre must lie within 30 pixels, Manhattan distance, of the preview's centre
        // at both places.
        QCoreApplication::processEvents();
        QPoint centre;
        WhenModal([&] {
            centre = dialog.frameGeometry().center();
            dialog.btnCancel->click();
        });
        preview().actGoToPage->trigger();
        const QPoint offset = centre - preview().frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 30) << centre.x() << "," << centre.y();
    }
}

TEST_F(PreviewTest, SmallPagesAreCentredLargeOnesStartTopLeft)
{
    Convert();
    preview().resize(1000, 1100);
    preview().ShowPage(1);
    QCoreApplication::processEvents();
    const QSize view = preview().scrPreview->viewport()->size();
    ASSERT_GT(view.width(), 600);
    ASSERT_GT(view.height(), 800);
    // The image sits at half the spare space on each axis. A 980x1050 viewport, for example, gives
    // (190, 125).
    EXPECT_EQ(preview().imgPreview->pos(),
              QPoint((view.width() - 600) / 2, (view.height() - 800) / 2));

    preview().resize(300, 300);
    QCoreApplication::processEvents();
    // At 300x300 the page is larger than the viewport, so it starts at the top left.
    EXPECT_EQ(preview().imgPreview->pos(), QPoint(0, 0));
}

TEST_F(PreviewTest, RefreshedAfterConversionsAndSchemeChangesNotAfterLoads)
{
    // The fixture's app is shut down before a second one is built with two schemes. The number
    // given with "Wide" shows up below as MarginLeft.
    app.Shutdown();
    DesktopApp two({{QStringLiteral("Default"), 0}, {QStringLiteral("Wide"), 40}});
    TfrmMain& m = two.windows->Main();
    TfrmPreview& p = two.windows->Preview();
    two.OpenBook(two.WriteBook(QStringLiteral("book.fb2")));
    m.actConvert->trigger();
    // Page 3 is neither the cover nor the first page, so keeping it is visible after the next
    // conversion.
    p.ShowPage(3);
    const QString shown = p.pnlPageNum->text();

    // Loading drops the pages: the picture stays, the commands go.
    two.OpenBook(two.WriteBook(QStringLiteral("again.fb2")));
    EXPECT_EQ(p.pnlPageNum->text(), shown);
    EXPECT_FALSE(p.imgPreview->pixmap().isNull());
    EXPECT_EQ(Enabled(p), "------");

    // A conversion refreshes the page kept.
    m.actConvert->trigger();
    EXPECT_EQ(p.PageNum(), 3);
    EXPECT_EQ(p.pnlPageNum->text(), QStringLiteral("Page 3 of %1").arg(QuillConvertor->PageCount));

    // Another scheme: no pages until the next conversion; the number is kept.
    m.cmbScheme->setCurrentIndex(m.cmbScheme->findText(QStringLiteral("Wide")));
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 40);
    EXPECT_EQ(p.pnlPageNum->text(), QStringLiteral("(no pages)"));
    EXPECT_TRUE(p.imgPreview->pixmap().isNull());
    // The number survives while nothing is shown, so the next conversion can return to page 3.
    EXPECT_EQ(p.PageNum(), 3);
    EXPECT_TRUE(two.errors.isEmpty()) << two.errors.join(u'\n').toStdString();
}

TEST_F(PreviewTest, NavigationWaitsOutARunningCommand)
{
    Convert();
    preview().ShowPage(1);
    int tried = 0;
    // The progress callback runs during the conversion. On its first call it triggers Next while
    // page 1 is shown. The trigger must have no effect: the page stays 1 and no error is reported.
    app.WatchProgress([&](const QString&, int) {
        if (preview().PageNum() == 1 && tried++ == 0)
            preview().actShowNext->trigger();
    });
    main().actConvert->trigger();
    EXPECT_GE(tried, 1);
    EXPECT_EQ(preview().PageNum(), 1);
    EXPECT_TRUE(app.errors.isEmpty()) << app.errors.join(u'\n').toStdString();
}

// How far an icon's disabled look is from its normal one, as the toolbar shows them
// on its background: the mean difference of grey per pixel.
double DisabledChange(const QIcon& icon, const QColor& background)
{
    // Paints the icon at 24x24 over the given background, so transparent pixels count as
    // background, as they do on the toolbar.
    const auto shown = [&](QIcon::Mode mode) {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon.pixmap(QSize(24, 24), mode));
        return image;
    };
    const QImage normal = shown(QIcon::Normal);
    const QImage disabled = shown(QIcon::Disabled);
    double sum = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            sum += std::abs(qGray(normal.pixel(x, y)) - qGray(disabled.pixel(x, y)));
    // The mean over the 576 pixels: 0 means the two looks are identical, and 255 would be black
    // against white everywhere.
    return sum / (normal.width() * normal.height());
}

TEST_F(PreviewTest, EveryButtonLooksDifferentWhenDisabled)
{
    const QColor background = preview().TntToolBar1->palette().color(QPalette::Window);
    double least = 1e9;
    for (QAction* action : {preview().actShowFirst, preview().actShowPrev, preview().actShowNext,
                            preview().actShowLast, preview().actGoToPage})
        least = std::min(least, DisabledChange(action->icon(), background));
    // Each navigation icon must differ by more than 5 grey levels on average. The cover icon only
    // needs to exceed half the smallest of these.
    ASSERT_GT(least, 5);
    // The cover button changes about as much as the others do.
    EXPECT_GT(DisabledChange(preview().actShowCover->icon(), background), least / 2);
}

TEST_F(PreviewTest, ThePageLabelFitsItsLongestText)
{
    QLabel& label = *preview().pnlPageNum;
    const int design = label.width();
    for (const int count : {1, 250, 27955, 1234567}) {
        // For each count, from one digit up to seven, the label must widen enough that "Page N of
        // N", its longest caption, fits its contents rect. It must never shrink below its designed
        // width.
        preview().FitPageLabel(count);
        const QString longest = QStringLiteral("Page %1 of %1").arg(count);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(longest), label.contentsRect().width()) << count;
        EXPECT_GE(label.width(), design);
    }
    // And so with a converted book, once the label is laid out in the toolbar.
    Convert();
    preview().resize(656, 630);
    main().actPreview->trigger();
    // The last page gives the longest caption. It is checked after processEvents has laid the
    // label out in the toolbar.
    preview().actShowLast->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(caption(), QStringLiteral("Page %1 of %1").arg(pages()));
    EXPECT_TRUE(label.isVisible());
    EXPECT_LE(label.fontMetrics().horizontalAdvance(caption()), label.contentsRect().width());
}

} // namespace
