// Drawing pages into pixels: ink stays in the text area, colour modes, repeatability.
#include "RichTextTestSupport.h"
#include "engine/richtext/RVCanvas.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;
// The text area is the page less the margins FillMixed sets (left 20, top 30, right 25, bottom
// 15), so it spans x 20..214 and y 30..304 of the 240 by 320 page.
const QRect kTextArea(20, 30, kWidth - 20 - 25, kHeight - 30 - 15);

// A page of everything: justified and hyphenated text, emphasis, underline,
// strike-out, raised text, a picture, a table and a line too long to wrap.
void FillMixed(TestReport& t)
{
    t.doc().LeftMargin = 20;
    t.doc().RightMargin = 25;
    t.doc().TopMargin = 30;
    t.doc().BottomMargin = 15;
    TParaInfo justified;
    justified.Alignment = rvaJustify;
    justified.FirstIndent = -10; // hanging, clamped to the left indent
    // Passing this paragraph number starts a paragraph in this style; -1 on the later pieces
    // appends them to the current paragraph, so each pass of the loop reads as one running
    // paragraph.
    const int para = t.para(justified);
    TFontInfo raised = TestFont(9);
    raised.VShift = 60;
    TFontInfo red = TestFont(12, fsUnderline | fsStrikeOut);
    red.Color = QColor(Qt::red);
    // Six passes of this text are more than one page holds, which the tests below rely on by
    // asserting at least two pages.
    for (int i = 0; i < 6; ++i) {
        t.doc().AddNL(QString::fromUtf8("Ink stays in\u00ADside the text area of the page, "), 0, para);
        t.doc().AddNL("always", t.font(red), -1);
        t.doc().AddNL("1", t.font(raised), -1);
        t.doc().AddNL(QString::fromUtf8(" what\u00ADever the style & mar\u00ADgins say."), t.font(TestFont(11, fsItalic | fsBold)), -1);
    }
    // A solid black picture adds ink that is neither grey nor coloured, so it passes the
    // black-and-white checks too.
    TBitmap picture(30, 20, pf24bit);
    picture.Fill({0, 0, 0});
    t.doc().AddPicture("", picture, -1);
    auto table = std::make_unique<TRVTableItemInfo>(1, 2);
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    table->Cells(0, 0)->AddNL("cell", 0, 0);
    // Twelve "wide " words cannot fit beside "cell" on one line, so the second cell must wrap
    // inside the table.
    table->Cells(0, 1)->AddNL(QString("wide ").repeated(12), 0, 0);
    t.doc().AddItem("", std::move(table));
    TParaInfo noWrap;
    noWrap.Options = rvpaoNoWrap;
    // A no-wrap line runs past the right margin, so ink can stay inside the text area only if the
    // line is clipped.
    t.doc().AddNL(QString("overlong ").repeated(10), 0, t.para(noWrap));
}

// Counts of non-white pixels: inside and outside split them by the text area, while grey and
// colour overlap with them and with each other.
struct Ink {
    int inside = 0;
    int outside = 0;
    int grey = 0;    // neither black nor white
    int colour = 0;  // channels differ
};

// Visits every pixel and skips pure white. For example (128,128,128) counts toward inside or
// outside and toward grey, and (255,0,0) counts toward grey and colour as well.
Ink Count(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qRgb(255, 255, 255))
                continue;
            (kTextArea.contains(x, y) ? ink.inside : ink.outside)++;
            if (c != qRgb(0, 0, 0))
                ++ink.grey;
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                ++ink.colour;
        }
    return ink;
}

} // namespace

TEST(Drawing, InkOnlyInsideTheTextAreaInBothColourModes)
{
    TestReport t;
    FillMixed(t);
    // The height list holds one entry, so every page has the same height.
    const int pages = t.paginate(kWidth, {kHeight});
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        // The last argument chooses the black-and-white mode, which must leave no pixel between
        // pure black and pure white.
        const Ink mono = Count(RenderPage(t.report, page, kWidth, kHeight, true));
        EXPECT_GT(mono.inside, 0);
        EXPECT_EQ(mono.outside, 0);
        EXPECT_EQ(mono.grey, 0); // only black and white
        const Ink grey = Count(RenderPage(t.report, page, kWidth, kHeight, false));
        EXPECT_EQ(grey.outside, 0);
        EXPECT_GT(grey.grey, 0);   // antialiased edges
        EXPECT_EQ(grey.colour, 0); // greyscale, never sub-pixel or red: black on white
    }
}

TEST(Drawing, SamePageTwiceGivesTheSamePixels)
{
    TestReport t;
    FillMixed(t);
    ASSERT_GE(t.paginate(kWidth, {kHeight}), 2);
    for (const bool mono : {true, false}) {
        const QImage first = RenderPage(t.report, 2, kWidth, kHeight, mono);
        // Drawing page 1 between two drawings of page 2 would show any state one page's drawing
        // leaves behind for the next.
        RenderPage(t.report, 1, kWidth, kHeight, mono);
        EXPECT_EQ(RenderPage(t.report, 2, kWidth, kHeight, mono), first);
    }
}

TEST(Drawing, OffsetShiftsThePage)
{
    TestReport t;
    t.doc().AddNL("moved", 0, 0);
    t.paginate(100, {100});
    TRVRecordingCanvas at0, at1;
    t.report.DrawPage(1, at0, 0, 0, 100);
    // The same page drawn at offset (7, 40) must move each text box by exactly that amount. The
    // clip is the 100 by 100 page placed at the same offset.
    t.report.DrawPage(1, at1, 7, 40, 100);
    ASSERT_EQ(at1.TextCalls().size(), 1u);
    EXPECT_EQ(at1.TextCalls()[0].Box, at0.TextCalls()[0].Box.translated(7, 40));
    EXPECT_EQ(at1.TextCalls()[0].Clip, QRect(7, 40, 100, 100));
}

TEST(Drawing, ColourModeDecidesTextColour)
{
    TestReport t;
    TFontInfo red = TestFont();
    red.Color = QColor(Qt::red);
    t.doc().AddNL("red", t.font(red), 0);
    t.paginate(100, {100});
    // In the default colour mode a red font is drawn in black; only rvcmColor keeps the font's own
    // colour.
    EXPECT_EQ(t.drawAll(100).TextCalls()[0].Color, QColor(Qt::black));
    t.report.ColorMode = rvcmColor;
    EXPECT_EQ(t.drawAll(100).TextCalls()[0].Color, QColor(Qt::red));
}

TEST(Drawing, NothingForBadPageNumbersOrAChangedDocument)
{
    TestReport t;
    t.doc().AddNL("text", 0, 0);
    ASSERT_EQ(t.paginate(100, {100}), 1);
    TRVRecordingCanvas canvas;
    // A one-page report has no page 0 or page 2, and neither call may draw anything.
    t.report.DrawPage(0, canvas, 0, 0, 100);
    t.report.DrawPage(2, canvas, 0, 0, 100);
    EXPECT_TRUE(canvas.Calls().empty());
    t.doc().AddNL("later", 0, 0); // formatted pages no longer match the document
    t.report.DrawPage(1, canvas, 0, 0, 100);
    EXPECT_TRUE(canvas.Calls().empty());
    // Clearing the document also leaves the formatted pages out of step with it, so still nothing
    // is drawn.
    t.doc().Clear();
    t.report.DrawPage(1, canvas, 0, 0, 100);
    EXPECT_TRUE(canvas.Calls().empty());
}

TEST(Drawing, DrawTextEventComesBeforeEachPiece)
{
    TestReport t;
    std::vector<TRVDrawTextEventInfo> events;
    // The handler copies each event, so the test can compare the events with the text calls drawn
    // after them.
    t.style.OnDrawStyleText = [&](TRVCanvas&, const TRVDrawTextEventInfo& info) { events.push_back(info); };
    t.doc().AddNL(">>> ", 0, 0);
    t.doc().AddNL("Sample", t.font(TestFont(20)), -1);
    t.paginate(300, {100});
    const auto calls = t.drawAll(100).TextCalls();
    // ">>> " and "Sample" use different fonts, so they are drawn as two pieces with one event
    // each.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ItemNo, 0);
    EXPECT_EQ(events[0].Data, &t.doc());
    // The 20-pixel font is the first one added through t.font, and it gets style number 1.
    EXPECT_EQ(events[1].StyleNo, 1);
    EXPECT_EQ(events[1].Baseline, calls[1].Baseline);
    // Both pieces lie on one line, so they share a baseline even though their sizes differ.
    EXPECT_EQ(events[0].Baseline, events[1].Baseline);
}

namespace {

// A picture drawn on a grey page gives the greys Qt's own drawing of it gives, also
// moved and cut by a clip; large enough that Qt would have split the work.
TEST(Drawing, PictureOnGreysAsQtDrawsIt)
{
    // Each pixel gets its own colour from its position; for example (10,3) becomes (10,3,30). Any
    // shifted or resampled pixel would then show up.
    TBitmap picture(300, 200, pf24bit);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixelColor(x, y, {uint8_t(x), uint8_t(y), uint8_t((x * y) & 255)});
    const QRect target(15, 25, 300, 200);
    QImage expected(360, 280, QImage::Format_Grayscale8);
    expected.fill(255);
    // Both images start as the same white greyscale page, one for Qt's drawing and one for the
    // canvas's.
    QImage drawn = expected;
    {
        QPainter painter(&expected);
        painter.translate(3, 7);
        // The clip is given in translated coordinates (x 20..269, y 0..179). It cuts the 15..314
        // by 25..224 target on its left, right and bottom.
        painter.setClipRect(QRect(20, 0, 250, 180));
        painter.drawImage(target, picture.ToQImage());
    }
    {
        QPainter painter(&drawn);
        painter.translate(3, 7);
        TRVPainterCanvas canvas(painter, TRVTextQuality::Greyscale);
        canvas.SetClipRect(QRect(20, 0, 250, 180));
        canvas.DrawPicture(target, picture);
    }
    // QImage equality compares every pixel, so the canvas must match Qt's drawing exactly.
    EXPECT_EQ(drawn, expected);
}

} // namespace
