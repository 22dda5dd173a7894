/*
 * Tests the convertor's style state: a stack of style kinds and a stack of font indexes, fonts
 * derived by inline modifiers, paragraph styles built from summed indents, spacer lines and page
 * breaks at block edges, no-wrap text, unwinding on exceptions, and the reset between runs.
 * StyleProbe makes the protected members public and adds Begin, which points the convertor at a
 * document and scheme and resets its state. Each test first edits the scheme's per-kind
 * parameters, then calls Begin. It then checks the text and paragraph styles that the convertor
 * added to the fixture's sheet, looking them up by the indexes it returned.
 */
#include "engine/convert/FB2RVConvertor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Opens the style machinery to the tests.
class StyleProbe : public TFB2RVConvertor {
public:
    using TFB2RVConvertor::AddNoWrapText;
    using TFB2RVConvertor::AddText;
    using TFB2RVConvertor::CurrentAlign;
    using TFB2RVConvertor::CurrentFont;
    using TFB2RVConvertor::CurrentStyle;
    using TFB2RVConvertor::FontStack;
    using TFB2RVConvertor::GetBlockAfterPara;
    using TFB2RVConvertor::GetBlockBeforePara;
    using TFB2RVConvertor::GetCenterPara;
    using TFB2RVConvertor::GetParaStyle;
    using TFB2RVConvertor::GetSpacerFont;
    using TFB2RVConvertor::PageBreakPending;
    using TFB2RVConvertor::PopFont;
    using TFB2RVConvertor::PopStyle;
    using TFB2RVConvertor::PushBaseFont;
    using TFB2RVConvertor::PushCodeFont;
    using TFB2RVConvertor::PushEmphasisFont;
    using TFB2RVConvertor::PushLinkFont;
    using TFB2RVConvertor::PushStrikeFont;
    using TFB2RVConvertor::PushStrongFont;
    using TFB2RVConvertor::PushStyle;
    using TFB2RVConvertor::PushStyleEx;
    using TFB2RVConvertor::PushSubFont;
    using TFB2RVConvertor::PushSupFont;
    using TFB2RVConvertor::StyleAt;
    using TFB2RVConvertor::StyleStack;
    using TFB2RVConvertor::TFontScope;
    using TFB2RVConvertor::TStyleBlock;

    // What starting a conversion does to the style state.
    void Begin(TReportRichView& document, const TBookScheme& scheme)
    {
        // Both the document and the current data target are the same document here. The reset runs
        // after the pointers are set; the last test shows that it empties the sheet's style lists,
        // both stacks and the pending page break.
        RichView = &document;
        CurrentData = &document;
        Scheme = &scheme;
        ResetStyleState();
    }
};

using TPush = int32_t (TFB2RVConvertor::*)();

class FB2RVStyles : public testing::Test {
protected:
    // The sheet must be attached before Begin, because every font or paragraph style the convertor
    // adds lands in this sheet, and the helpers below read from it by index.
    void SetUp() override { doc.SetStyle(&sheet); }
    void Begin() { conv.Begin(doc, scheme); }
    TStyleParamsItem& Style(TStyleKind kind) { return scheme.Styles[kind]; }
    const TFontInfo& Font(int32_t no) const { return sheet.TextStyles[no]; }
    const TParaInfo& Para(int32_t no) const { return sheet.ParaStyles[no]; }
    // Reads the paragraph style of a document item through its paragraph number, so spacer and
    // text items can be checked directly.
    const TParaInfo& ItemPara(int item) const { return Para(doc.ItemParaNo(item)); }

    // No two styles of the sheet are equal.
    void ExpectNoDuplicates() const
    {
        // Find returns the first equal entry, so any style equal to an earlier one yields a
        // smaller index and fails the check.
        for (int i = 0; i < sheet.TextStyles.Count(); ++i)
            EXPECT_EQ(sheet.TextStyles.Find(sheet.TextStyles[i]), i) << "text style " << i;
        for (int i = 0; i < sheet.ParaStyles.Count(); ++i)
            EXPECT_EQ(sheet.ParaStyles.Find(sheet.ParaStyles[i]), i) << "paragraph style " << i;
    }

    // conv keeps pointers to doc and scheme; it is declared last, so it is destroyed before them.
    TBookScheme scheme;
    TRVStyle sheet;
    TReportRichView doc;
    StyleProbe conv;
};

TEST_F(FB2RVStyles, EmptyStacksReadAsBodyTextWithoutFont)
{
    Begin();
    // With nothing pushed, the style reads as SectionText with no alignment override, and the font
    // reads as -1; popping an empty font stack does nothing.
    EXPECT_EQ(conv.CurrentStyle(), TStyleKind::SectionText);
    EXPECT_EQ(conv.CurrentAlign(), 0);
    EXPECT_EQ(conv.CurrentFont(), -1);
    conv.PopFont();
    EXPECT_TRUE(conv.FontStack.empty());

    // CurrentAlign looks only at the top entry: the plain Verse push on top hides Cite's override
    // of 3 until Verse is popped.
    conv.PushStyleEx(TStyleKind::Cite, 3);
    conv.PushStyle(TStyleKind::Verse);
    EXPECT_EQ(conv.StyleAt(0), TStyleKind::Cite);
    EXPECT_EQ(conv.CurrentStyle(), TStyleKind::Verse);
    EXPECT_EQ(conv.CurrentAlign(), 0);
    conv.PopStyle();
    EXPECT_EQ(conv.CurrentAlign(), 3);
}

// Base SectionText size is 18 (see strike and link). Sub gives 80% of 18 = 14.4 -> 14. Sub in sub
// gives 80% of 14 = 11.2 -> 11, and the shift is replaced, not added. Sup in sub keeps 11 but
// takes the sup offset of 30. Cite's 50% of 15 = 7.5 -> 8 and Epigraph's 50% of -15 = -7.5 -> -8,
// so halves round away from zero. Their offsets come from the unedited Cite and Epigraph
// parameters.
TEST_F(FB2RVStyles, ModifiersDeriveFromTheTopFont)
{
    TStyleParamsItem& text = Style(TStyleKind::SectionText);
    text.SubSize = 80;
    text.SubOffset = 20;
    text.SupSize = 80;
    text.SupOffset = 30;
    text.CodeFontSize = 20;
    Style(TStyleKind::Cite).BaseFontSize = 15;
    Style(TStyleKind::Cite).SupSize = 50;
    Style(TStyleKind::Epigraph).BaseFontSize = -15; // kept as stored
    Style(TStyleKind::Epigraph).SubSize = 50;

    struct Case {
        const char* name;
        TStyleKind kind;
        std::vector<TPush> chain;
        int size;
        int vshift;
        TFontStyles style;
        const char* font;
    };
    const Case cases[] = {
        {"sub", TStyleKind::SectionText, {&StyleProbe::PushSubFont}, 14, -20, 0, "Arial"},
        {"sub in sub", TStyleKind::SectionText, {&StyleProbe::PushSubFont, &StyleProbe::PushSubFont},
         11, -20, 0, "Arial"},
        {"sup in sub", TStyleKind::SectionText, {&StyleProbe::PushSubFont, &StyleProbe::PushSupFont},
         11, 30, 0, "Arial"},
        {"code", TStyleKind::SectionText, {&StyleProbe::PushCodeFont}, 20, 0, 0, "Courier New"},
        {"code in sup", TStyleKind::SectionText, {&StyleProbe::PushSupFont, &StyleProbe::PushCodeFont},
         14, 30, 0, "Courier New"},
        {"emphasis in strong", TStyleKind::SectionText,
         {&StyleProbe::PushStrongFont, &StyleProbe::PushEmphasisFont}, 18, 0, fsBold | fsItalic, "Arial"},
        {"strike", TStyleKind::SectionText, {&StyleProbe::PushStrikeFont}, 18, 0, fsStrikeOut, "Arial"},
        {"link", TStyleKind::SectionText, {&StyleProbe::PushLinkFont}, 18, 0, fsUnderline, "Arial"},
        {"half rounds up", TStyleKind::Cite, {&StyleProbe::PushSupFont}, 8, 20, 0, "Arial"},
        {"negative half rounds down", TStyleKind::Epigraph, {&StyleProbe::PushSubFont}, -8, -20, 0, "Arial"},
    };
    // Pushing a style pushes its base font, so the stack holds one entry more than the modifier
    // chain. Each modifier pushes a font derived from the current top.
    auto deriveAll = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            conv.PushStyle(c.kind);
            const int32_t base = conv.CurrentFont();
            int32_t font = base;
            for (TPush push : c.chain) {
                font = (conv.*push)();
                EXPECT_EQ(conv.CurrentFont(), font);
            }
            EXPECT_EQ(conv.FontStack.size(), c.chain.size() + 1);
            EXPECT_EQ(Font(font).Size, c.size);
            EXPECT_EQ(Font(font).VShift, c.vshift);
            EXPECT_EQ(Font(font).Style, c.style);
            EXPECT_EQ(Font(font).FontName.toStdString(), c.font);
            // Every derived font keeps the charset of the style's base font.
            EXPECT_EQ(Font(font).Charset, Font(base).Charset);
            // PopStyle must also drop the fonts pushed since the style; otherwise the next case's
            // stack size check would fail.
            conv.PopStyle();
        }
    };
    Begin();
    deriveAll();
    const int count = sheet.TextStyles.Count();
    // The second pass must find every font made by the first instead of appending copies.
    deriveAll(); // finds the styles made the first time
    EXPECT_EQ(sheet.TextStyles.Count(), count);
    ExpectNoDuplicates();
}

// The base is already bold, emphasis and strike are switched off, and sub/sup use 100% size with
// no offset. Every modifier would therefore rebuild the base font, and it pushes the same index
// again instead of a new style.
TEST_F(FB2RVStyles, ModifiersThatChangeNothingPushTheTopAgain)
{
    TStyleParamsItem& text = Style(TStyleKind::SectionText);
    text.BaseFontBold = true;
    text.ApplyEmphasis = false;
    text.ApplyStrike = false;
    text.SubSize = 100;
    text.SubOffset = 0;
    text.SupSize = 100;
    text.SupOffset = 0;
    Begin();
    conv.PushStyle(TStyleKind::SectionText);
    const int32_t base = conv.CurrentFont();
    EXPECT_EQ(Font(base).Style, TFontStyles(fsBold));
    for (TPush push : {&StyleProbe::PushStrongFont, &StyleProbe::PushEmphasisFont,
                       &StyleProbe::PushStrikeFont, &StyleProbe::PushSubFont, &StyleProbe::PushSupFont}) {
        // The scope pushes through the member pointer and pops when the loop body ends, so the
        // stack goes back to one entry each time.
        StyleProbe::TFontScope scope(conv, push);
        EXPECT_EQ(scope.Font(), base);
        EXPECT_EQ(conv.FontStack.size(), 2u);
    }
    EXPECT_EQ(conv.FontStack.size(), 1u);
    // Only the base font exists; no spacer font is made because SectionText has no block spacing
    // here.
    EXPECT_EQ(sheet.TextStyles.Count(), 1);
}

TEST_F(FB2RVStyles, BaseAndSpacerFonts)
{
    TStyleParamsItem& title = Style(TStyleKind::SectionTitle);
    title.BaseFontName = "Liberation Serif";
    title.BaseFontSize = 0; // kept as stored
    title.BaseFontItalic = true;
    title.SpaceBefBlock = 4;
    // SpaceBefBlock 4 makes the push itself add a spacer item, so item 0 exists before any text is
    // added.
    Begin();
    conv.PushStyle(TStyleKind::SectionTitle);
    const TFontInfo& base = Font(conv.CurrentFont());
    EXPECT_EQ(base.FontName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(base.Size, 0);
    EXPECT_EQ(base.Style, TFontStyles(fsItalic));
    EXPECT_EQ(base.BackColor, QColor(Qt::white));

    // The spacer uses its own font, independent of the title's font name and style.
    const TFontInfo& spacer = Font(doc.ItemStyleNo(0));
    EXPECT_EQ(spacer.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(spacer.Size, -1);
    EXPECT_EQ(spacer.Style, 0u);
    EXPECT_EQ(doc.ItemText(0), QStringLiteral(" "));
    EXPECT_EQ(conv.GetSpacerFont(), doc.ItemStyleNo(0));
}

// Each kind's indents sit in their own decimal digits, so the sums show which stack levels were
// added. Here SectionText (1, 10) plus Cite (10000, 100000) gives 10001 and 100010.
TEST_F(FB2RVStyles, ParagraphStylesSumIndentsAndCacheByKind)
{
    auto indents = [this](TStyleKind kind, int left, int right) {
        Style(kind).LeftIndent = left;
        Style(kind).RightIndent = right;
    };
    indents(TStyleKind::SectionText, 1, 10);
    indents(TStyleKind::Epigraph, 100, 1000);
    indents(TStyleKind::Cite, 10000, 100000);
    TStyleParamsItem& cite = Style(TStyleKind::Cite);
    cite.Alignment = 3;
    cite.FirstIndent = -7;
    cite.LineSpacing = 0; // kept as stored
    cite.SpaceBefore = 5;
    cite.SpaceAfter = 6;
    cite.KeepLines = true;
    cite.KeepNext = true;
    Begin();

    conv.PushStyle(TStyleKind::SectionText);
    conv.PushStyle(TStyleKind::Cite);
    const int32_t first = conv.GetParaStyle();
    const TParaInfo& p = Para(first);
    // In these tests, alignment 3 maps to justify, 2 to right and 1 to left.
    EXPECT_EQ(p.Alignment, rvaJustify);
    EXPECT_EQ(p.LeftIndent, 10001);
    EXPECT_EQ(p.RightIndent, 100010);
    EXPECT_EQ(p.FirstIndent, -7);
    EXPECT_EQ(p.LineSpacing, 0);
    EXPECT_EQ(p.SpaceBefore, 5);
    EXPECT_EQ(p.SpaceAfter, 6);
    EXPECT_EQ(p.Options, TRVParaOptions(rvpaoKeepLinesTogether | rvpaoKeepWithNext));
    conv.PopStyle();

    // A later Cite deeper in the stack keeps the first one's indents ...
    conv.PushStyle(TStyleKind::Epigraph);
    conv.PushStyle(TStyleKind::Cite);
    // The stack is now SectionText, Epigraph, Cite, which would sum to 10101. The cache is keyed
    // by kind and returns the Cite style first made with 10001.
    EXPECT_EQ(conv.GetParaStyle(), first);
    // ... but an alignment override takes the indents of the stack as it is, uncached.
    conv.PushStyleEx(TStyleKind::Cite, 2);
    // The stack is SectionText, Epigraph, Cite, Cite(2): left 1+100+10000+10000 = 20101 and right
    // 10+1000+100000+100000 = 201010.
    const int32_t overridden = conv.GetParaStyle();
    EXPECT_EQ(Para(overridden).Alignment, rvaRight);
    EXPECT_EQ(Para(overridden).LeftIndent, 20101);
    EXPECT_EQ(Para(overridden).RightIndent, 201010);
    conv.PopStyle();
    EXPECT_EQ(conv.GetParaStyle(), first);

    conv.PushStyleEx(TStyleKind::Cite, 1);
    EXPECT_EQ(Para(conv.GetParaStyle()).Alignment, rvaLeft);
    // The centred style ignores the stack's indents.
    EXPECT_EQ(Para(conv.GetCenterPara()).Alignment, rvaCenter);
    EXPECT_EQ(Para(conv.GetCenterPara()).LeftIndent, 0);
    ExpectNoDuplicates();
}

TEST_F(FB2RVStyles, BlockSpacingMakesSpacerLines)
{
    struct Case {
        int space;
        bool keepNext;
        bool line;  // a spacer line is added
        int spacing;
    };
    // A spacer's spacing is two less than the block setting, never below zero: 30 -> 28, 3 -> 1,
    // and 1 or 2 -> 0. A setting of 0 or less adds no spacer at all.
    const Case cases[] = {{-5, false, false, 0}, {0, false, false, 0}, {1, false, true, 0},
                          {2, true, true, 0},    {3, false, true, 1},  {30, true, true, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        TStyleParamsItem& poem = Style(TStyleKind::Poem);
        poem.SpaceBefBlock = c.space;
        poem.SpaceAftBlock = c.space;
        poem.KeepNext = c.keepNext;
        // Each case clears the document and restarts, so item indexes 0 to 2 always belong to this
        // case.
        doc.Clear();
        Begin();
        conv.PushStyle(TStyleKind::Poem);
        conv.AddText(QStringLiteral("verse"), conv.CurrentFont(), conv.GetParaStyle(), 0);
        conv.PopStyle();
        ASSERT_EQ(doc.ItemCount(), c.line ? 3 : 1);
        if (!c.line) {
            EXPECT_EQ(conv.GetBlockBeforePara(), -1);
            EXPECT_EQ(conv.GetBlockAfterPara(), -1);
            EXPECT_EQ(sheet.ParaStyles.Count(), 1);
            continue;
        }
        const TParaInfo& before = ItemPara(0);
        const TParaInfo& after = ItemPara(2);
        EXPECT_EQ(before.SpaceBefore, c.spacing);
        EXPECT_EQ(before.SpaceAfter, 0);
        // The leading spacer always keeps with its text. The trailing one keeps with the next item
        // only when the style asks for it.
        EXPECT_EQ(before.Options, TRVParaOptions(rvpaoKeepWithNext));
        EXPECT_EQ(after.SpaceBefore, 0);
        EXPECT_EQ(after.SpaceAfter, c.spacing);
        EXPECT_EQ(after.Options, c.keepNext ? TRVParaOptions(rvpaoKeepWithNext) : 0u);
        EXPECT_EQ(doc.ItemStyleNo(0), conv.GetSpacerFont());
        EXPECT_EQ(doc.ItemStyleNo(2), conv.GetSpacerFont());
    }
}

// Item layout: 0 is the title spacer, 1 the title, 2 the picture, 3 "a" and 4 "b". SectionTitle
// has no after-block spacing, so no trailing spacer follows the title.
TEST_F(FB2RVStyles, PageBreaksGoOnTheNextTextItem)
{
    Style(TStyleKind::SectionTitle).PageBreak = true;
    Style(TStyleKind::SectionTitle).SpaceBefBlock = 10;
    Style(TStyleKind::Epigraph).PageBreak = true;
    Style(TStyleKind::Cite).PageBreak = true;
    Begin();

    // With block spacing the break stands before the spacer line.
    conv.PushStyle(TStyleKind::SectionTitle);
    conv.AddText(QStringLiteral("Title"), conv.CurrentFont(), conv.GetParaStyle(), 0);
    conv.PopStyle();
    ASSERT_EQ(doc.ItemCount(), 2);
    EXPECT_EQ(doc.ItemText(0), QStringLiteral(" "));
    // The break goes on the spacer, so the title line follows it on the new page.
    EXPECT_TRUE(doc.PageBreakBefore(0));
    EXPECT_FALSE(doc.PageBreakBefore(1));

    // Nested breaks before any text give one break; a picture leaves it waiting.
    conv.PushStyle(TStyleKind::Epigraph);
    conv.PushStyle(TStyleKind::Cite);
    // Epigraph and Cite each request a break, but the two merge into one pending flag. The picture
    // is added straight to the document, so it does not consume that flag.
    doc.AddPicture(QString(), TBitmap(2, 2, pf24bit), conv.GetCenterPara());
    conv.AddText(QStringLiteral("a"), conv.CurrentFont(), conv.GetParaStyle(), 0);
    conv.AddText(QStringLiteral("b"), conv.CurrentFont(), -1, 0);
    conv.PopStyle();
    conv.PopStyle();
    ASSERT_EQ(doc.ItemCount(), 5);
    EXPECT_FALSE(doc.PageBreakBefore(2));
    // The first text item takes the pending break and clears it, so "b" gets none.
    EXPECT_TRUE(doc.PageBreakBefore(3));
    EXPECT_FALSE(doc.PageBreakBefore(4));
    EXPECT_FALSE(conv.PageBreakPending);
}

TEST_F(FB2RVStyles, NoWrapTextCopiesTheParagraphStyle)
{
    Style(TStyleKind::Footnote).LeftIndent = 12;
    Style(TStyleKind::Footnote).Alignment = 2;
    Begin();
    conv.PushStyle(TStyleKind::Footnote);
    StyleProbe::TFontScope sup(conv, &StyleProbe::PushSupFont);
    conv.AddNoWrapText(QStringLiteral("1"));
    ASSERT_EQ(doc.ItemCount(), 1);
    // The no-wrap item uses the current top font, here the sup font from the scope.
    EXPECT_EQ(doc.ItemStyleNo(0), sup.Font());
    TParaInfo expected = Para(conv.GetParaStyle());
    expected.Options |= rvpaoNoWrap;
    // Its paragraph style equals the current one plus the no-wrap option, so the indent and
    // alignment carry over.
    EXPECT_EQ(ItemPara(0), expected);
    EXPECT_EQ(ItemPara(0).LeftIndent, 12);
}

TEST_F(FB2RVStyles, AnErrorUnwindsBlocksWithoutAddingItems)
{
    Style(TStyleKind::Cite).SpaceAftBlock = 5;
    Style(TStyleKind::Poem).SpaceAftBlock = 5;
    Begin();
    {
        // The block constructor pushes Cite; Leave adds the after-block spacer, which is item 0.
        StyleProbe::TStyleBlock cite(conv, TStyleKind::Cite);
        cite.Leave(); // the normal way adds the spacer after
    }
    EXPECT_EQ(doc.ItemCount(), 1);
    EXPECT_TRUE(conv.StyleStack.empty());

    EXPECT_THROW(
        {
            StyleProbe::TStyleBlock cite(conv, TStyleKind::Cite);
            StyleProbe::TStyleBlock poem(conv, TStyleKind::Poem);
            StyleProbe::TFontScope strong(conv, &StyleProbe::PushStrongFont);
            EXPECT_EQ(conv.FontStack.size(), 2u);
            throw std::runtime_error("broken book");
        },
        std::runtime_error);
    // When unwinding through the destructors, the blocks are popped without Leave, so no spacers
    // are added for Cite or Poem.
    EXPECT_EQ(doc.ItemCount(), 1);
    EXPECT_TRUE(conv.StyleStack.empty());
    EXPECT_EQ(conv.FontStack.size(), 1u); // the base font a block start leaves

    // A block whose start fails is not left on the stack.
    doc.SetStyle(nullptr);
    EXPECT_THROW(StyleProbe::TStyleBlock(conv, TStyleKind::Epigraph), std::logic_error);
    EXPECT_TRUE(conv.StyleStack.empty());
}

TEST_F(FB2RVStyles, ASecondRunStartsFromEmptyLists)
{
    Style(TStyleKind::SectionText).SpaceBefBlock = 3;
    Style(TStyleKind::SectionText).PageBreak = true;
    Begin();
    conv.PushStyle(TStyleKind::SectionText);
    conv.PushStyle(TStyleKind::Cite);
    conv.PushEmphasisFont();
    conv.GetParaStyle();
    conv.GetCenterPara();
    conv.PageBreakPending = true;
    ASSERT_GT(sheet.TextStyles.Count(), 2);

    TBookScheme other;
    other.Styles[TStyleKind::SectionText].BaseFontName = "DejaVu Sans";
    // Clearing the document first means the item count checked below reflects only the second run.
    doc.Clear();
    conv.Begin(doc, other);
    EXPECT_EQ(sheet.TextStyles.Count(), 0);
    EXPECT_EQ(sheet.ParaStyles.Count(), 0);
    EXPECT_TRUE(conv.StyleStack.empty());
    EXPECT_TRUE(conv.FontStack.empty());
    EXPECT_FALSE(conv.PageBreakPending);

    conv.PushStyle(TStyleKind::SectionText);
    // Indexes restart from 0 because the reset emptied the sheet. The new scheme's font name shows
    // that the new scheme pointer is used.
    EXPECT_EQ(conv.CurrentFont(), 0);
    EXPECT_EQ(Font(0).FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(conv.GetParaStyle(), 0);
    EXPECT_EQ(conv.GetCenterPara(), 1);
    // The new scheme leaves SectionText block spacing and page breaks unset, so no spacer item is
    // added.
    EXPECT_EQ(doc.ItemCount(), 0);
}

} // namespace
