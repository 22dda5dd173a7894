// Line breaking: soft hyphens, justification, alignment, words wider than a line.
#include "RichTextTestSupport.h"

#include "engine/richtext/RVFontCache.h"
#include "engine/richtext/RVParagraph.h"

#include <QRawFont>

#include <gtest/gtest.h>

namespace {

// Keeps every text run with its glyphs.
class GlyphCanvas : public TRVRecordingCanvas {
public:
    // Records the call as the base class does, then keeps a copy of the whole run so its glyphs
    // can be inspected afterwards.
    void DrawText(const TRVTextRun& run) override
    {
        TRVRecordingCanvas::DrawText(run);
        runs.push_back(run);
    }
    std::vector<TRVTextRun> runs;
};

// The soft hyphens (U+00AD) offer many break points, so each tested width breaks inside some of
// these words.
const QString kHyphenated = QString::fromUtf8(
    "ex\u00ADtra\u00ADor\u00ADdi\u00ADnary con\u00ADver\u00ADsa\u00ADtion un\u00ADder\u00ADstand\u00ADing "
    "re\u00ADmark\u00ADable ne\u00ADver\u00ADthe\u00ADless moun\u00ADtains");

} // namespace

TEST(LineBreaking, SoftHyphensShowOnlyAtLineEnds)
{
    // Each width puts the line ends, and so the shown hyphens, in different places.
    for (const int width : {70, 90, 110, 150}) {
        SCOPED_TRACE(width);
        TestReport t;
        t.doc().AddNL(kHyphenated, 0, 0);
        t.paginate(width, {2000});
        GlyphCanvas canvas;
        t.report.DrawPage(1, canvas, 0, 0, 2000);
        ASSERT_GT(canvas.runs.size(), 2u);
        QString joined;
        int hyphens = 0;
        for (const TRVTextRun& run : canvas.runs) {
            // A soft hyphen is never drawn as a character.
            EXPECT_FALSE(run.Text.contains(QChar(0x00AD)));
            QString text = run.Text;
            // A run that ends in "-" is a line broken at a soft hyphen. The "-" is removed so the
            // text can be joined back into whole words.
            if (text.endsWith('-')) {
                ++hyphens;
                text.chop(1);
                // The "-" is really drawn: the run's last glyph is the font's hyphen.
                const QGlyphRun& last = run.Glyphs.back();
                EXPECT_EQ(last.glyphIndexes().back(), last.rawFont().glyphIndexesForString("-").front());
            }
            // The source text has no plain hyphens, so a "-" anywhere else would be a wrongly
            // shown soft hyphen.
            EXPECT_FALSE(text.contains('-')) << run.Text.toStdString();
            EXPECT_LE(run.Box.right(), width) << run.Text.toStdString();
            // A hyphenated line end continues its word with no space, so "ex-" followed by
            // "traordinary" rejoins as "extraordinary"; every other line end was a space.
            joined += text.trimmed() + (run.Text.endsWith('-') ? "" : " ");
        }
        EXPECT_GT(hyphens, 0);
        QString plain = kHyphenated;
        plain.remove(QChar(0x00AD));
        // The rejoined lines must equal the text without soft hyphens, so no character is lost or
        // repeated across the breaks.
        EXPECT_EQ(joined.trimmed(), plain);
    }
}

TEST(LineBreaking, JustifiedLinesEndFlushExceptTheLast)
{
    TestReport t;
    t.doc().LeftMargin = 12;
    t.doc().RightMargin = 8;
    TParaInfo justified;
    justified.Alignment = rvaJustify;
    justified.FirstIndent = 15;
    t.doc().AddNL(QString("The quick brown fox jumps over the lazy dog and ").repeated(4), 0, t.para(justified));
    t.doc().AddNL("emphasis inside ", t.font(TestFont(12, fsItalic)), -1);
    t.doc().AddNL(QString::fromUtf8("and hy\u00ADphen\u00ADated words to finish the para\u00ADgraph."), 0, -1);
    t.paginate(260, {2000});
    GlyphCanvas canvas;
    t.report.DrawPage(1, canvas, 0, 0, 2000);
    // Runs on one line share a top, and std::map keeps the lines sorted top to bottom, so begin()
    // is the first line.
    std::map<int, std::pair<int, int>> lines; // top -> leftmost, rightmost
    for (const TRVTextRun& run : canvas.runs) {
        auto [it, added] = lines.try_emplace(run.Box.top(), run.Box.left(), run.Box.left() + run.Box.width());
        if (!added) {
            it->second.first = std::min(it->second.first, run.Box.left());
            it->second.second = std::max(it->second.second, run.Box.left() + run.Box.width());
        }
    }
    ASSERT_GE(lines.size(), 5u);
    // The first line starts at the left margin 12 plus the first indent 15, which is 27.
    EXPECT_EQ(lines.begin()->second.first, 12 + 15);
    for (auto it = lines.begin(); it != std::prev(lines.end()); ++it) {
        // Every justified line except the last reaches 252, the page width 260 less the right
        // margin 8, with 1 pixel allowed for rounding.
        EXPECT_NEAR(it->second.second, 252, 1) << "line at " << it->first;
        if (it != lines.begin()) {
            EXPECT_EQ(it->second.first, 12);
        }
    }
    // The last line is not stretched, so it stops well short of the right edge.
    EXPECT_LT(std::prev(lines.end())->second.second, 240);
}

TEST(LineBreaking, AlignmentPlacesShortLines)
{
    struct Case {
        TRVAlignment align;
        int left, right;
    };
    // A limit of -1 is not checked. Left 30 is the left indent, and right 280 is the width 300
    // less the right indent 20.
    for (const Case& c : {Case{rvaLeft, 30, -1}, Case{rvaRight, -1, 280}, Case{rvaCenter, -1, -1}}) {
        TestReport t;
        TParaInfo para;
        para.Alignment = c.align;
        para.LeftIndent = 30;
        para.RightIndent = 20;
        t.doc().AddNL("short", 0, t.para(para));
        t.paginate(300, {500});
        const auto calls = t.drawAll(500).TextCalls();
        ASSERT_EQ(calls.size(), 1u);
        const QRect box = calls[0].Box;
        if (c.left >= 0) {
            EXPECT_EQ(box.left(), c.left);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(box.left() + box.width(), c.right, 1);
        }
        if (c.align == rvaCenter) {
            // A centred line leaves equal gaps to the left indent and to 280, within 2 pixels of
            // rounding.
            EXPECT_NEAR(box.left() - 30, 280 - (box.left() + box.width()), 2);
        }
    }
}

TEST(LineBreaking, WordsWiderThanTheLineBreakBetweenCharacters)
{
    TestReport t;
    // Forty W's are far wider than the 100-pixel line, so no space inside the word can serve as a
    // break.
    const QString word = QString("W").repeated(40);
    t.doc().AddNL("a " + word + " b", 0, 0);
    t.paginate(100, {2000});
    const TRVRecordingCanvas canvas = t.drawAll(2000);
    QString joined;
    for (const TRVDrawCall& call : canvas.TextCalls()) {
        EXPECT_LE(call.Box.right(), 100) << call.Text.toStdString();
        joined += call.Text;
    }
    // More than four runs shows that the long word itself was split over several lines.
    EXPECT_GT(canvas.TextCalls().size(), 4u);
    // Spaces are removed before comparing, since breaks at spaces drop them from the drawn runs.
    EXPECT_EQ(joined.remove(' '), "a" + word + "b");
}

// Each line of a word broken between characters takes as much of it as fits, and
// never half a surrogate pair; however long the word, it is measured a line at a time.
TEST(LineBreaking, AWordWiderThanTheLineFillsEachLine)
{
    constexpr int kWidth = 100;
    const QString words[] = {
        QString("W").repeated(300),
        QString("AVATARWAVY.").repeated(50),
        QString::fromUtf8("\U0001D400\U0001D401x").repeated(80), // letters outside the 16-bit range
        QString::fromUtf8("e\u0301i\u0308").repeated(100),     // combining accents
    };
    for (const QString& word : words) {
        SCOPED_TRACE(word.left(12).toStdString());
        TestReport t;
        t.doc().AddNL(word, 0, 0);
        TRVFontCache fonts;
        fonts.Build(&t.style);
        // The paragraph is laid out directly, without pagination, so its lines can be read as
        // character ranges of the word.
        TRVParagraphLayout para(t.doc(), 0, 1, TParaInfo());
        para.Measure(fonts, kWidth);
        ASSERT_GT(para.LineCount(), 3);
        const TRVFontMetrics& metrics = fonts.Get(0);
        QString joined;
        for (int i = 0; i < para.LineCount(); ++i) {
            const TRVLine& line = para.Line(i);
            const QString shown = word.mid(line.start, line.length);
            joined += shown;
            // A line never ends on a high surrogate, so a letter outside the 16-bit range is never
            // split across lines.
            EXPECT_FALSE(shown.back().isHighSurrogate()) << "line " << i;
            // The last line takes what is left over and may be short, so the fit checks do not
            // apply to it.
            if (i + 1 == para.LineCount())
                break;
            EXPECT_LE(metrics.Advance(shown), kWidth + 0.01) << "line " << i;
            // The next character is two code units when it starts a surrogate pair. Adding it must
            // overflow the width, which shows the line took as much as fits.
            const int more = word[line.start + line.length].isHighSurrogate() ? 2 : 1;
            EXPECT_GT(metrics.Advance(word.mid(line.start, line.length + more)), kWidth + 0.01) << "line " << i;
        }
        EXPECT_EQ(joined, word);
    }
}

TEST(LineBreaking, NoWrapKeepsOneLine)
{
    TestReport t;
    TParaInfo para;
    para.Options = rvpaoNoWrap;
    t.doc().AddNL(QString("word ").repeated(30), 0, t.para(para));
    t.paginate(100, {2000});
    const auto calls = t.drawAll(2000).TextCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The single run is wider than the page: no-wrap never breaks the line, even at spaces.
    EXPECT_GT(calls[0].Box.width(), 100);
}
