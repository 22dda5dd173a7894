// A paragraph running over several pages is shaped once for all of them; what was
// shaped must never outlive the document, the styles or the colour mode it was made for.
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

namespace {

QString Words(const QString& word, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << word + QString::number(i);
    return words.join(QLatin1Char(' '));
}

} // namespace

TEST(ShapedParagraphs, PagesDrawnAfterAChangeShowTheNewParagraph)
{
    constexpr int kWidth = 300, kHeight = 200;
    TestReport t;
    t.doc().AddNL(Words("alpha", 300), 0, 0);
    ASSERT_GE(t.paginate(kWidth, {kHeight}), 3);
    const QString first = t.drawAll(kHeight).JoinedText(" ");
    EXPECT_TRUE(first.startsWith("alpha0 alpha1")) << first.toStdString();
    // Drawing a page again gives the same, also out of order.
    const QImage page2 = RenderPage(t.report, 2, kWidth, kHeight, true);
    RenderPage(t.report, 3, kWidth, kHeight, true);
    EXPECT_EQ(RenderPage(t.report, 2, kWidth, kHeight, true), page2);

    // A new paragraph of the same length: its layout may take the old one's memory.
    t.doc().Clear();
    t.doc().AddNL(Words("omega", 300), 0, 0);
    t.paginate(kWidth, {kHeight});
    const QString second = t.drawAll(kHeight).JoinedText(" ");
    EXPECT_TRUE(second.startsWith("omega0 omega1")) << second.toStdString();
    EXPECT_FALSE(second.contains("alpha"));

    // Larger letters, and the other colour mode: each page as a report made afresh draws it
    // first.
    t.style.TextStyles[0].Size = 16;
    t.paginate(kWidth, {kHeight});
    for (bool mono : {true, false})
        for (int page = 1; page <= 3; ++page) {
            TestReport fresh;
            fresh.style.TextStyles[0].Size = 16;
            fresh.doc().AddNL(Words("omega", 300), 0, 0);
            fresh.paginate(kWidth, {kHeight});
            EXPECT_EQ(RenderPage(t.report, page, kWidth, kHeight, mono),
                      RenderPage(fresh.report, page, kWidth, kHeight, mono))
                << "page " << page << (mono ? " monochrome" : " greyscale");
        }
}

// A paragraph far longer than a line is shaped in pieces; where a piece ends must never
// show. Each page of a long justified paragraph (soft hyphens, runs of blanks) is drawn
// exactly as the start of a short paragraph beginning where that page begins.
TEST(ShapedParagraphs, ALongParagraphIsDrawnAsItsPartsAlone)
{
    constexpr int kWidth = 300, kHeight = 160;
    QString text;
    for (int i = 0; text.size() < 6000; ++i)
        text += QStringLiteral("con\u00ADver\u00ADsa\u00ADtion%1 ").arg(i) + QString(i % 7 * 5, QLatin1Char(' '));
    TParaInfo justified;
    justified.Alignment = rvaJustify;
    TestReport whole;
    whole.doc().AddNL(text, 0, whole.para(justified));
    const int pages = whole.paginate(kWidth, {kHeight});
    ASSERT_GE(pages, 10);
    for (int page = 1; page <= pages; ++page) {
        int item = 0, offset = 0;
        whole.report.GetFirstItemOnPage(page, item, offset);
        if (text.size() - offset < 1000)
            break;
        TestReport part;
        part.doc().AddNL(text.mid(offset, 1000), 0, part.para(justified));
        part.paginate(kWidth, {kHeight});
        for (bool mono : {true, false})
            EXPECT_EQ(RenderPage(whole.report, page, kWidth, kHeight, mono),
                      RenderPage(part.report, 1, kWidth, kHeight, mono))
                << "page " << page << (mono ? " monochrome" : " greyscale");
    }
}
