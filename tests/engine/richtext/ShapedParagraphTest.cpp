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
