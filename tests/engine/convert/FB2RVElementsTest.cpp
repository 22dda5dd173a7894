/*
 * Converts small FictionBook documents with TFB2RVConvertor and compares a text dump of the
 * resulting rich-view document with expected lines. ElementsProbe exposes the convertor's style
 * and font stacks, note queue, depth counters and progress callback, so ExpectIdle can check that
 * every conversion, failed ones included, leaves them reset. It also records every element the
 * walk hands to ProcessUnknown. The fixture gives each style kind its own base font size and first
 * indent, which FontDesc and ParaDesc turn back into kind names, so each dump line shows which
 * kind produced an item. Derived fixtures add picture binaries, note helpers, and parameterised
 * whitespace and table cases.
 */
#include "engine/convert/FB2RVConvertor.h"
#include "engine/convert/Hyphenation.h"

#include "common/TestSupport.h"
#include "platform/Errors.h"
#include "platform/Win1251.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Opens the walk's state to the tests and records what the walk drops.
class ElementsProbe : public TFB2RVConvertor {
public:
    using TFB2RVConvertor::FontStack;
    using TFB2RVConvertor::NoteQueue;
    using TFB2RVConvertor::NoteDepth;
    using TFB2RVConvertor::OnProgress;
    using TFB2RVConvertor::StyleStack;
    using TFB2RVConvertor::WalkDepth;

    // The names are never cleared, so a test that converts twice sees the drops of both runs.
    std::vector<std::string> dropped;

protected:
    // The override records the name and does nothing else, so a dropped element adds no items to
    // the document.
    void ProcessUnknown(XmlNode element) override { dropped.push_back(element.NodeName().toStdString()); }
};

std::string KindName(int index)
{
    // at() throws for an index outside StyleSectionNames rather than reading past it.
    return StyleSectionNames.at(size_t(index));
}

// Each kind has its own base font size (20 + kind) and first indent (1 + kind),
// so the dump can tell which kind made a font or a paragraph style.
std::string FontDesc(const TFontInfo& f)
{
    std::string s;
    // The checks run in order. A size of -1 marks a spacer font, vertical shift comes next, then
    // the Courier New family. A superscript label therefore reads "sup" whatever its size. Only
    // sizes from 20 to 20 + StyleKindCount - 1 map back to a kind; any other size shows as its
    // number, such as "size40" after a scheme change.
    if (f.Size == -1)
        s = "spacer";
    else if (f.VShift > 0)
        s = "sup";
    else if (f.VShift < 0)
        s = "sub";
    else if (f.FontName == QLatin1String("Courier New"))
        s = "code";
    else if (f.Size >= 20 && f.Size < 20 + StyleKindCount)
        s = KindName(f.Size - 20);
    else
        s = "size" + std::to_string(f.Size);
    if (f.Style & fsBold)
        s += "+b";
    if (f.Style & fsItalic)
        s += "+i";
    if (f.Style & fsUnderline)
        s += "+u";
    if (f.Style & fsStrikeOut)
        s += "+s";
    return s;
}

std::string ParaDesc(const TParaInfo& p)
{
    std::string s;
    // An indent from 1 to StyleKindCount names the kind that made the paragraph. A centered
    // paragraph with no kind indent, such as a block picture or a table's own paragraph, reads
    // just "center" with no suffixes.
    if (p.FirstIndent >= 1 && p.FirstIndent <= StyleKindCount)
        s = KindName(p.FirstIndent - 1);
    else if (p.Alignment == rvaCenter)
        return "center";
    else
        s = "spacer";
    // The array is indexed by Alignment. The fixture's default of 3 adds nothing, so only an
    // alignment a case sets, such as a cell's align="right" giving "/R", shows up.
    static const char* const aligns[] = {"/L", "/R", "/C", ""};
    s += aligns[p.Alignment];
    if (p.Options & rvpaoNoWrap)
        s += "/nowrap";
    return s;
}

std::string Utf8(const QString& text)
{
    QString shown = text;
    // Soft hyphens are shown as "~" so that hyphenation points are visible in expected lines.
    shown.replace(QChar(0x00AD), QLatin1Char('~'));
    return shown.toStdString();
}

// One line per item: "P(<paragraph style>)" when it starts a paragraph, "+" when
// it continues one; then the font and the text, or the picture or table; a
// checkpoint as " #name@level", a page break as " !break". Cells follow their table.
void DumpPart(const TCustomRVData& part, const TRVStyle& sheet, const std::string& indent, Lines& out)
{
    for (int k = 0; k < part.ItemCount(); ++k) {
        std::string line = indent;
        const int para = part.ItemParaNo(k);
        switch (part.ItemKind(k)) {
        case TRVItemKind::Text:
            // A negative paragraph number marks an item that continues the paragraph before it.
            line += para >= 0 ? "P(" + ParaDesc(sheet.ParaStyles[para]) + ") " : "+ ";
            line += FontDesc(sheet.TextStyles[part.ItemStyleNo(k)]) + " '" + Utf8(part.ItemText(k)) + "'";
            break;
        case TRVItemKind::Picture:
            line += para >= 0 ? "P(" + ParaDesc(sheet.ParaStyles[para]) + ") " : "+ ";
            line += "picture " + std::to_string(part.ItemPicture(k)->Width()) + "x" +
                    std::to_string(part.ItemPicture(k)->Height());
            break;
        case TRVItemKind::Table: {
            const TRVTableItemInfo& t = *part.ItemTable(k);
            line += "table " + std::to_string(t.RowCount()) + "x" + std::to_string(t.ColCount()) + " " +
                    ParaDesc(sheet.ParaStyles[t.ParaNo]);
            break;
        }
        }
        // Checkpoint names are stored as Windows-1251 bytes and turned back into Unicode for the
        // dump. The tag is printed after "@".
        if (const TRVCheckpoint* cp = part.ItemCheckpoint(k))
            line += " #" + Utf8(Win1251ToUni(cp->Name)) + "@" + std::to_string(cp->Tag);
        if (part.PageBreakBefore(k))
            line += " !break";
        out.push_back(line);
        // The cells are listed right after their table's line and indented one level deeper.
        if (const TRVTableItemInfo* t = part.ItemTable(k)) {
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c) {
                    const TRVTableCellData* cell = t->Cells(r, c);
                    // A cell covered by another cell's span has no data and is skipped.
                    if (!cell)
                        continue;
                    std::string head = indent + "  cell " + std::to_string(r) + "," + std::to_string(c);
                    if (t->ColSpan(r, c) > 1 || t->RowSpan(r, c) > 1)
                        head += " span " + std::to_string(t->ColSpan(r, c)) + "x" + std::to_string(t->RowSpan(r, c));
                    // The cell heading is printed only for a cell with items, so empty cells leave
                    // no line at all.
                    if (cell->ItemCount() > 0)
                        out.push_back(head);
                    DumpPart(*cell, sheet, indent + "    ", out);
                }
        }
    }
}

Lines Dump(const TReportRichView& doc, const TRVStyle& sheet)
{
    Lines out;
    DumpPart(doc, sheet, "", out);
    return out;
}

// A 1-bit-safe PNG of the given size, base64 for a binary element.
QByteArray PngBase64(int width, int height)
{
    // The picture is a solid image saved as PNG and then base64-encoded, so it can sit as text
    // inside a binary element.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

class FB2RVElements : public testing::Test {
protected:
    void SetUp() override
    {
        // The sheet is attached before any conversion, because the dump reads text and paragraph
        // styles from it by index.
        doc.SetStyle(&sheet);
        for (TStyleParamsItem& style : scheme.Styles) {
            // Block spacing, page breaks, hyphenation and keep options all start off. Spacers,
            // breaks and soft hyphens then appear in a dump only when a test turns them on.
            const int index = StyleIndex(style.Kind);
            style.BaseFontSize = 20 + index;
            style.FirstIndent = 1 + index;
            style.Alignment = 3;
            style.SpaceBefBlock = 0;
            style.SpaceAftBlock = 0;
            style.PageBreak = false;
            style.Hyphenation = false;
            style.KeepLines = false;
            style.KeepNext = false;
        }
    }

    void LoadXml(const QByteArray& xml)
    {
        QBuffer buffer;
        // setData gives the buffer its own copy of the XML, so the buffer stays valid after the
        // argument goes away.
        buffer.setData(xml);
        buffer.open(QIODevice::ReadOnly);
        book.LoadFromStream(buffer);
    }

    // A book of one content body (its inner XML) and an optional notes body.
    void LoadBody(const std::string& body, const std::string& notes = {}, const std::string& binaries = {})
    {
        // Every book gets an empty description and the l prefix for links. The notes body is added
        // only when notes is non-empty, and the binaries are appended as given after the bodies.
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                          "xmlns:l=\"http://www.w3.org/1999/xlink\"><description/><body>" +
                          body + "</body>";
        if (!notes.empty())
            xml += "<body name=\"notes\">" + notes + "</body>";
        xml += binaries + "</FictionBook>";
        LoadXml(QByteArray::fromStdString(xml));
    }

    Lines Convert(int headFootHeight = 0)
    {
        // Each progress report is appended to the fixture's vector. Reports build up over several
        // Convert calls unless a test clears them.
        conv.Convert(book, doc, scheme, [this](int32_t done) { progress.push_back(done); }, headFootHeight);
        return Dump(doc, sheet);
    }

    // The stacks and the walk's own state are back where they started.
    void ExpectIdle() const
    {
        EXPECT_TRUE(conv.StyleStack.empty());
        EXPECT_TRUE(conv.NoteQueue.empty());
        EXPECT_EQ(conv.WalkDepth, 0);
        EXPECT_EQ(conv.NoteDepth, 0);
        // The callback captures this. After Convert it must no longer be held, and a failed
        // conversion must not keep it either.
        EXPECT_FALSE(conv.OnProgress);
    }

    TFictionBook2 book;
    TBookScheme scheme;
    TRVStyle sheet;
    TReportRichView doc;
    ElementsProbe conv;
    std::vector<int32_t> progress;
};

// The file is a fixture that uses every element the walk handles, plus a few it drops.
TEST_F(FB2RVElements, EveryHandlerGivesItsItems)
{
    LoadXml(ReadFileBytes(FixturePath(QStringLiteral("convert/all_handlers.fb2"))));
    const Lines expected = {
        // Body: a block picture (enlarged to the page width), the title, the epigraph.
        "P(center) picture 600x300",
        "P(BookTitle) BookTitle 'Book title'",
        "P(Epigraph) Epigraph 'Body epigraph'",
        "P(TextAuthor) TextAuthor 'Body author'",
        "P(SectionTitle) SectionTitle 'Глава 1' #Глава 1@1",
        "P(Epigraph) Epigraph 'Ep p'",
        "P(Verse) Verse 'Ep verse'",
        "P(Cite) Cite 'Ep cite'",
        "P(Epigraph) Epigraph ' '",
        "P(TextAuthor) TextAuthor 'Ep author'",
        "P(Annotation) Annotation 'Ann p'",
        "P(Verse) Verse 'Ann verse'",
        "P(Cite) Cite 'Ann cite'",
        "P(Subtitle) Subtitle 'Ann sub'",
        "table 1x1 center",
        "  cell 0,0",
        "    P(TableText) TableText 'Ann cell'",
        "P(Annotation) Annotation ' '",
        // One text item per text node, in the font of the inline elements around it.
        "P(SectionText) SectionText 'Plain '",
        "+ SectionText+i 'em'",
        "+ SectionText+b 'st'",
        "+ SectionText+s 'sk'",
        "+ sub 'sb'",
        "+ sup 'sp'",
        "+ code 'cd'",
        "+ SectionText 'sy'",
        "+ SectionText+u 'web'",
        "+ sup '1'",
        "+ picture 4x2",
        "+ SectionText 'end'",
        // The footnote follows the paragraph that refers to it.
        "table 1x2 center",
        "  cell 0,0",
        "    P(Footnote/nowrap) sup '1'",
        "  cell 0,1",
        "    P(Footnote) Footnote 'Note one'",
        "P(SectionTitle) SectionTitle 'Part A' #Part A@2",
        "P(SectionText) SectionText 'In A'",
        "P(PoemTitle) PoemTitle 'Poem title'",
        "P(Epigraph) Epigraph 'Poem ep'",
        "P(PoemTitle) PoemTitle 'Stanza title'",
        "P(Subtitle) Subtitle 'Stanza sub'",
        "P(Verse) Verse 'Verse one'",
        "P(Verse) Verse 'Verse two'",
        "P(TextAuthor) TextAuthor 'Poet'",
        "P(Date) Date '1900'",
        "P(Subtitle) Subtitle 'Sub'",
        "P(Cite) Cite 'Cite p'",
        "P(Verse) Verse 'Cite verse'",
        "P(Cite) Cite ' '",
        "P(Subtitle) Subtitle 'Cite sub'",
        "table 1x1 center",
        "  cell 0,0",
        "    P(TableText) TableText 'Cite cell'",
        "P(TextAuthor) TextAuthor 'Cite author'",
        "P(SectionText) SectionText ' '",
        "table 2x2 center",
        "  cell 0,0",
        "    P(TableHead) TableHead 'H1'",
        "  cell 0,1",
        "    P(TableHead) TableHead 'H2'",
        "  cell 1,0",
        "    P(TableText) TableText 'C1'",
        "  cell 1,1",
        "    P(TableText) TableText 'C2'",
        // The second content body; the notes body only through its references.
        "P(SectionText) SectionText 'Second body'",
    };
    EXPECT_EQ(Convert(), expected);
    // These are the elements the walk drops in this book, in the order they are met.
    EXPECT_EQ(conv.dropped, (std::vector<std::string>{"subtitle", "unknown", "title", "text-author"}));
    // One report is made per converted section, plus a final report at the end that repeats the
    // total of 3.
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 2, 3, 3}));
    ExpectIdle();
}

TEST_F(FB2RVElements, CheckpointsNameTitlesUpToTheContentsDepth)
{
    // Only titles at levels 1 and 2 get checkpoints. The checkpoint is named by the title's
    // whitespace-normalized text and tagged with its level.
    scheme.TOCLevels = 2;
    LoadBody("<section><title><p>Один</p></title>"
             "<section><title><p>Two  <emphasis>words</emphasis></p></title>"
             "<section><title><p>Three</p></title><p>deep</p></section></section>"
             "<section><title><empty-line/></title><p>untitled</p></section>"
             "<section><title>Loose <p/></title><p>next</p></section>"
             "</section>");
    const Lines expected = {
        "P(SectionTitle) SectionTitle 'Один' #Один@1",
        "P(SectionTitle) SectionTitle 'Two ' #Two words@2",
        "+ SectionTitle+i 'words'",
        "P(SectionTitle) SectionTitle 'Three'", // level 3: not in the contents
        "P(SectionText) SectionText 'deep'",
        "P(SectionTitle) SectionTitle ' '", // an empty title gets none
        "P(SectionText) SectionText 'untitled'",
        // A title without items of its own passes its checkpoint on.
        "P(SectionText) SectionText 'next' #Loose@2",
    };
    // An empty title produces a blank paragraph but no checkpoint. "Loose" is loose text in a
    // title, and its empty paragraph adds no items, so the checkpoint lands on the next item.
    EXPECT_EQ(Convert(), expected);
    // The names are Windows-1251 bytes.
    ASSERT_NE(doc.ItemCheckpoint(0), nullptr);
    // The first title's checkpoint name is stored as encoded bytes, not as UTF-8.
    EXPECT_EQ(doc.ItemCheckpoint(0)->Name, QByteArray("\xCE\xE4\xE8\xED"));

    // With no contents levels, a conversion sets no checkpoints anywhere.
    scheme.TOCLevels = 0;
    Convert();
    for (int k = 0; k < doc.ItemCount(); ++k)
        EXPECT_EQ(doc.ItemCheckpoint(k), nullptr) << k;
}

TEST_F(FB2RVElements, TitleOutsideWindows1251FailsWithTheCodecError)
{
    // The conversion throws EConvertError both with contents levels and with none. The paragraph
    // before the bad title stays in the document, and the walk's state is reset.
    for (const int levels : {3, 0}) {
        scheme.TOCLevels = levels;
        LoadBody("<section><p>before</p><section><title><p>Bad \xE6\xBC\xA2</p></title><p>never</p></section></section>");
        EXPECT_THROW(Convert(), EConvertError) << levels;
        EXPECT_EQ(Dump(doc, sheet), Lines{"P(SectionText) SectionText 'before'"});
        ExpectIdle();
    }
}

TEST_F(FB2RVElements, ProgressCountsSectionsAndAUserBreakPassesOut)
{
    LoadBody("<section><p>a</p></section><section><p>b</p></section>");
    Convert();
    // One report is made per section, then a final report repeats the count.
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 2, 2}));

    // The callback throws after the first section. The user break passes out of Convert unchanged,
    // and the first section's paragraph stays in the document.
    EXPECT_THROW(conv.Convert(book, doc, scheme,
                              [](int32_t done) {
                                  if (done == 1)
                                      throw EUserBreak(QStringLiteral("User break!"));
                              }),
                 EUserBreak);
    EXPECT_EQ(Dump(doc, sheet), Lines{"P(SectionText) SectionText 'a'"});
    ExpectIdle();

    // A body without sections still reports once, at the end.
    progress.clear();
    LoadBody("<title><p>Only a title</p></title>");
    Convert();
    // A book with no sections still gets its final report, with a count of 0.
    EXPECT_EQ(progress, std::vector<int32_t>{0});
}

TEST_F(FB2RVElements, ParagraphTextAndDroppedElements)
{
    // A page break for subtitles and hyphenation for verses show that a style's options reach the
    // items of that kind.
    scheme.Styles[TStyleKind::Subtitle].PageBreak = true;
    scheme.Styles[TStyleKind::Verse].Hyphenation = true;
    // A wrong-case Section and P are dropped along with their contents. Loose text in a section, a
    // paragraph that is empty, only an empty emphasis or only a space, and a picture whose binary
    // is missing produce no items. The tail text after the poem is also lost.
    LoadBody("<Section><p>wrong case</p></Section>"
             "<section>loose text<p></p><p><emphasis/></p><p> </p><P>upper</P>"
             "<p><image l:href=\"#none\"/>after</p>"
             "<subtitle>S</subtitle><poem><stanza><v>молоко</v></stanza></poem>tail</section>");
    const Lines expected = {
        "P(SectionText) SectionText 'after'",
        "P(Subtitle) Subtitle 'S' !break",
        "P(Verse) Verse '" + Utf8(Hyphenate(QStringLiteral("молоко"))) + "'",
    };
    EXPECT_EQ(Convert(), expected);
    // The expected verse must hold at least one soft hyphen, so the comparison really covers
    // hyphenation.
    EXPECT_NE(expected.back().find('~'), std::string::npos);
    EXPECT_EQ(conv.dropped, (std::vector<std::string>{"Section", "P"}));
}

struct SpaceCase {
    const char* name;
    std::string paragraph;
    Lines items;
};

// The element fixture is combined with a SpaceCase parameter. Each case's paragraph is followed by
// a plain one, which checks that the items end where they should.
class FB2RVSourceSpaces : public FB2RVElements, public testing::WithParamInterface<SpaceCase> {};

// Whitespace of a pretty-printed source reads as single spaces inside a paragraph.
TEST_P(FB2RVSourceSpaces, CollapseInParagraphs)
{
    LoadBody("<section>" + GetParam().paragraph + "<p>next</p></section>");
    Lines expected = GetParam().items;
    expected.push_back("P(SectionText) SectionText 'next'");
    EXPECT_EQ(Convert(), expected);
}

// gtest prints the case's name instead of dumping its fields when a case fails.
void PrintTo(const SpaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Across the cases, runs of spaces, tabs and line breaks become one space, and a paragraph's
// leading and trailing whitespace is dropped. A space is not doubled where two text nodes meet.
// Whitespace-only nodes add nothing except when they sit between two elements. No-break spaces are
// kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, FB2RVSourceSpaces,
    testing::Values(
        SpaceCase{"IndentedLines", "<p>\n\t  Some   text\r\n  here\t\t</p>", {"P(SectionText) SectionText 'Some text here'"}},
        SpaceCase{"NoDoubleSpaceWhereNodesMeet", "<p>a <emphasis> b </emphasis> c <strong>d</strong> </p>",
                  {"P(SectionText) SectionText 'a '", "+ SectionText+i 'b '", "+ SectionText 'c '",
                   "+ SectionText+b 'd'"}},
        SpaceCase{"UnderlineOnlyUnderTheLink",
                  "<p>\n    see\n    <a l:href=\"http://x\">the\n      link</a>\n    here\n  </p>",
                  {"P(SectionText) SectionText 'see '", "+ SectionText+u 'the link'", "+ SectionText ' here'"}},
        SpaceCase{"WhitespaceNodesAddNothing", "<p>\n  <emphasis>\n</emphasis>\t</p><p>\n <strong>bold</strong>\n</p>",
                  {"P(SectionText) SectionText+b 'bold'"}},
        SpaceCase{"ASpaceBetweenTwoElementsStays", "<p><emphasis>a</emphasis>\n<strong>b</strong></p>",
                  {"P(SectionText) SectionText+i 'a'", "+ SectionText ' '", "+ SectionText+b 'b'"}},
        SpaceCase{"NoBreakSpacesStay", "<p>\xC2\xA0" "a\xC2\xA0\xC2\xA0 \n b\xC2\xA0</p>",
                  {"P(SectionText) SectionText '\xC2\xA0" "a\xC2\xA0\xC2\xA0 b\xC2\xA0'"}},
        SpaceCase{"CellsAndVerses",
                  "<table><tr><td>\n  cell\n  </td></tr></table><poem><stanza><v>\n  verse  </v></stanza></poem>",
                  {"table 1x1 center", "  cell 0,0", "    P(TableText) TableText 'cell'", "P(Verse) Verse 'verse'"}}),
    [](const testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

TEST_F(FB2RVElements, TextDirectlyInABodyConvertsAsInASection)
{
    // The block spacer shows where a section text block begins.
    scheme.Styles[TStyleKind::SectionText].SpaceBefBlock = 6;
    // Loose children of the body are converted as if they were in a section. The unknown element
    // is dropped together with its paragraph.
    LoadBody("<title><p>Book</p></title><p>one<a l:href=\"#n1\">1</a></p><empty-line/><subtitle>Sub</subtitle>"
             "<image l:href=\"#none\"/><poem><stanza><v>verse</v></stanza></poem><cite><p>cited</p></cite>"
             "<table><tr><td>cell</td></tr></table><section><title><p>Chapter</p></title><p>in section</p></section>"
             "<p>tail</p><unknown><p>dropped</p></unknown>",
             "<section id=\"n1\"><p>Note</p></section>");
    // The spacer comes before each section-text block: the loose paragraph, the nested section,
    // and the tail text after it.
    const Lines expected = {
        "P(BookTitle) BookTitle 'Book'",
        "P(spacer/L) spacer ' '",
        "P(SectionText) SectionText 'one'",
        "+ sup '1'",
        // Notes follow the child that refers to them.
        "table 1x2 center",
        "  cell 0,0",
        "    P(Footnote/nowrap) sup '1'",
        "  cell 0,1",
        "    P(Footnote) Footnote 'Note'",
        "P(SectionText) SectionText ' '",
        "P(Subtitle) Subtitle 'Sub'",
        "P(Verse) Verse 'verse'",
        "P(Cite) Cite 'cited'",
        "table 1x1 center",
        "  cell 0,0",
        "    P(TableText) TableText 'cell'",
        "P(spacer/L) spacer ' '",
        "P(SectionTitle) SectionTitle 'Chapter' #Chapter@1",
        "P(SectionText) SectionText 'in section'",
        "P(spacer/L) spacer ' '",
        "P(SectionText) SectionText 'tail'",
    };
    EXPECT_EQ(Convert(), expected);
    // Only the section counts as one; loose text takes no checkpoint.
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(conv.dropped, std::vector<std::string>{"unknown"});
    ExpectIdle();
}

class FB2RVPictures : public FB2RVElements {
protected:
    void LoadPictureBook(const std::string& body)
    {
        // The binaries are a readable 100x400 PNG, a png-typed binary with undecodable data, and a
        // gif-typed one.
        LoadBody(body, {},
                 "<binary id=\"pic\" content-type=\"image/png\">" + PngBase64(100, 400).toStdString() +
                     "</binary><binary id=\"broken\" content-type=\"image/png\">AAAA</binary>"
                     "<binary id=\"gif\" content-type=\"image/gif\">AAAA</binary>");
    }
};

TEST_F(FB2RVPictures, BlockPicturesFillTheBodyBand)
{
    // With the default page, a zero header and footer, and 50 + 50 margins, the band is 700 high.
    // Enlarged, the 100x400 picture becomes 175x700, keeping its 1:4 shape. A header and footer
    // height of 100 shrinks the band to 600, giving 150x600.
    scheme.MarginTop = 50;
    scheme.MarginBottom = 50;
    scheme.MarginLeft = 10;
    scheme.MarginRight = 10;
    LoadPictureBook("<section><image l:href=\"#pic\"/><p><image l:href=\"#pic\"/>text</p></section>");
    struct Case {
        int headFoot;
        bool enlarge;
        std::string block;
    };
    for (const Case& c : {Case{0, true, "P(center) picture 175x700"}, Case{100, true, "P(center) picture 150x600"},
                          Case{0, false, "P(center) picture 100x400"}}) {
        scheme.EnlargeImages = c.enlarge;
        // An inline picture is never enlarged; at a paragraph's start it starts it.
        const Lines expected = {c.block, "P(SectionText) picture 100x400", "+ SectionText 'text'"};
        EXPECT_EQ(Convert(c.headFoot), expected) << c.headFoot << " " << c.enlarge;
    }
    // A band too small for the picture shrinks it; inline ones too.
    scheme.PageHeight = 300;
    // Here the band is 300 - 50 - 50 - 100 = 100, so both the block picture and the inline one
    // shrink to 25x100.
    EXPECT_EQ(Convert(100), (Lines{"P(center) picture 25x100", "P(SectionText) picture 25x100", "+ SectionText 'text'"}));
}

TEST_F(FB2RVPictures, UnreadablePicturesLeaveNoTrace)
{
    // A picture is dropped with no item when it has no href, an id with no binary, data that
    // cannot be decoded, or a gif content type. The broken inline picture only splits the
    // paragraph's text into two items.
    LoadPictureBook("<section><image/><image l:href=\"#missing\"/><image l:href=\"#broken\"/>"
                    "<image l:href=\"#gif\"/><p>a<image l:href=\"#broken\"/>b</p></section>");
    EXPECT_EQ(Convert(), (Lines{"P(SectionText) SectionText 'a'", "+ SectionText 'b'"}));
    ExpectIdle();
}

TEST_F(FB2RVPictures, SourceSpacesAroundPictures)
{
    // A space next to a picture stays; a picture that is dropped leaves one space.
    LoadPictureBook("<section><p>a <image l:href=\"#pic\"/> b</p><p>c <image l:href=\"#broken\"/> d</p></section>");
    // "c " keeps its trailing space. The space before "d" is dropped, so only one space is left
    // where the broken picture was.
    EXPECT_EQ(Convert(), (Lines{"P(SectionText) SectionText 'a '", "+ picture 100x400", "+ SectionText ' b'",
                                "P(SectionText) SectionText 'c '", "+ SectionText 'd'"}));

    // The indentation before a title's picture takes no checkpoint: the picture does.
    LoadPictureBook("<section><title>\n  <p>\n    <image l:href=\"#pic\"/>\n  </p>\n  <p>Pictures</p>\n</title>"
                    "<p>text</p></section>");
    // The title's first item is a picture, so the picture takes the checkpoint. The checkpoint is
    // still named from the title's text.
    EXPECT_EQ(Convert(), (Lines{"P(SectionTitle) picture 100x400 #Pictures@1",
                                "P(SectionTitle) SectionTitle 'Pictures'", "P(SectionText) SectionText 'text'"}));
}

class FB2RVNotes : public FB2RVElements {
protected:
    // With a label, the note is a 1x2 table: a no-wrap superscript label cell, then the content
    // cell. Without one, it is a single cell. Content lines are indented to sit under the last
    // cell.
    static Lines NoteTable(const std::string& label, const Lines& content)
    {
        Lines lines;
        if (label.empty()) {
            lines = {"table 1x1 center", "  cell 0,0"};
        } else {
            lines = {"table 1x2 center", "  cell 0,0", "    P(Footnote/nowrap) sup '" + label + "'", "  cell 0,1"};
        }
        for (const std::string& line : content)
            lines.push_back("    " + line);
        return lines;
    }
    static Lines Join(std::initializer_list<Lines> parts)
    {
        Lines all;
        for (const Lines& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

// Links are matched without regard to case, so both links reach n1 and the note is emitted once
// for each. The note's title adds no line of its own.
TEST_F(FB2RVNotes, ANoteReferencedTwiceIsEmittedTwice)
{
    LoadBody("<section><p>a<a l:href=\"#n1\">1</a>b<a l:href=\"#N1\">1</a></p><p>next</p></section>",
             "<section id=\"n1\"><title><p>1</p></title><p>One</p></section>");
    const Lines one = NoteTable("1", {"P(Footnote) Footnote 'One'"});
    const Lines text = {"P(SectionText) SectionText 'a'", "+ sup '1'", "+ SectionText 'b'", "+ sup '1'"};
    EXPECT_EQ(Convert(), Join({text, one, one, {"P(SectionText) SectionText 'next'"}}));

    // Item 4 is the first note table, after the four items of the paragraph. Its label cell is -1
    // and its text cell -99, which add up to the table's -100.
    const TRVTableItemInfo& table = *doc.ItemTable(4);
    EXPECT_EQ(table.BestWidth, -100);
    EXPECT_EQ(table.Cells(0, 0)->BestWidth, -1);
    EXPECT_EQ(table.Cells(0, 1)->BestWidth, -99);
    EXPECT_EQ(table.BorderWidth, 1);
    EXPECT_EQ(table.BorderColor, QColor(Qt::black));
    EXPECT_EQ(table.CellBorderColor, QColor(Qt::white));
    EXPECT_TRUE(table.VisibleBorders.Left && table.VisibleBorders.Top && table.VisibleBorders.Bottom);
    EXPECT_FALSE(table.VisibleBorders.Right);
    EXPECT_EQ(table.CellPadding, 2);
    EXPECT_EQ(table.CellHSpacing, 0);

    // Without the label column the note fills one cell of full width.
    scheme.CopyHRefLink = false;
    const Lines single = NoteTable("", {"P(Footnote) Footnote 'One'"});
    EXPECT_EQ(Convert(), Join({text, single, single, {"P(SectionText) SectionText 'next'"}}));
    // Without the label column, the single cell takes the full -100 itself.
    EXPECT_EQ(doc.ItemTable(4)->Cells(0, 0)->BestWidth, -100);
}

// Each reference repeats its note, so a small book could make a huge document: what
// the document is given is counted, items and characters, and refused past a limit.
TEST_F(FB2RVNotes, RepeatedNotesAreBoundedByTheDocumentLimits)
{
    std::string links;
    for (int i = 0; i < 20; ++i)
        links += "<a l:href=\"#n\">1</a>";
    std::string note;
    for (int i = 0; i < 10; ++i)
        note += "<p>abc</p>";
    LoadBody("<section><p>" + links + "</p></section>", "<section id=\"n\">" + note + "</section>");
    scheme.CopyHRefLink = false;
    // 20 labels of 1 character; 20 notes of a one-cell table and 10 paragraphs of 3.
    const int64_t items = 20 + 20 * (2 + 10);
    const int64_t chars = 20 + 20 * 30;
    // Each call sets new limits and converts. It returns the error's message, or "no error", and
    // checks that a refused conversion still leaves the walk idle.
    const auto error = [this](int64_t maxItems, int64_t maxChars) {
        conv.SetDocumentLimits(maxItems, maxChars);
        try {
            Convert();
        } catch (const EQuillError& e) {
            ExpectIdle();
            return e.message().toStdString();
        }
        return std::string("no error");
    };
    EXPECT_EQ(error(items, chars), "no error");
    // 20 + 20 × 12 = 260 items fit exactly. One fewer refuses the book, and the message names the
    // limit, 259.
    EXPECT_EQ(error(items - 1, chars),
              "The book makes a document of more than 259 paragraphs, pictures and table cells: too many to convert.");
    // 20 + 20 × 30 = 620 characters fit. A limit of 619 is reported in the same way.
    EXPECT_EQ(error(items, chars - 1), "The book makes a document of more than 619 characters: too much text to convert.");
    EXPECT_EQ(error(TFB2RVConvertor::MaxDocumentItems, TFB2RVConvertor::MaxDocumentChars), "no error");
}

TEST_F(FB2RVNotes, AReferenceWithoutTextAndAParagraphNote)
{
    // A link with no text adds no superscript item, and its note has no label column. A target on
    // a paragraph's id brings only that paragraph, in the footnote style.
    LoadBody("<section><p>x<a l:href=\"#p2\"/></p></section>",
             "<section id=\"s\"><p>first</p><p id=\"p2\">Paragraph <strong>note</strong></p></section>");
    EXPECT_EQ(Convert(), Join({{"P(SectionText) SectionText 'x'"},
                               NoteTable("", {"P(Footnote) Footnote 'Paragraph '", "+ Footnote+b 'note'"})}));
}

TEST_F(FB2RVNotes, NotesReferringToThemselvesOrEachOtherEnd)
{
    const std::string notes = "<section id=\"n1\"><p>One<a l:href=\"#n1\">1</a><a l:href=\"#n2\">2</a></p></section>"
                              "<section id=\"n2\"><p>Two<a l:href=\"#n1\">1</a><a l:href=\"#n2\">2</a></p></section>";
    const Lines one = NoteTable("1", {"P(Footnote) Footnote 'One'", "+ sup '1'", "+ sup '2'"});
    const Lines two = NoteTable("2", {"P(Footnote) Footnote 'Two'", "+ sup '1'", "+ sup '2'"});

    LoadBody("<section><p>a<a l:href=\"#n1\">1</a></p><p>b<a l:href=\"#n2\">2</a><a l:href=\"#n1\">1</a></p></section>",
             notes);
    // Referred to from a note, each note comes once per flush, right after the note that refers to it.
    EXPECT_EQ(Convert(), Join({{"P(SectionText) SectionText 'a'", "+ sup '1'"}, one, two,
                               {"P(SectionText) SectionText 'b'", "+ sup '2'", "+ sup '1'"}, two, one}));
    ExpectIdle();
}

TEST_F(FB2RVNotes, ANotesContentStaysInItsCellAndItsTablesFollowIt)
{
    // The table and nested section inside note n1 stay in its cell. The notes they refer to, n3
    // and n2, follow it.
    LoadBody("<section><p>x<a l:href=\"#n1\">1</a></p><p>after</p></section>",
             "<section id=\"n1\"><p>Start</p><table><tr><td>cell<a l:href=\"#n3\">3</a></td></tr></table>"
             "<section><title><p>Inner</p></title><p>Deep<a l:href=\"#n2\">2</a></p></section><p>End</p></section>"
             "<section id=\"n2\"><p>Two</p></section><section id=\"n3\"><p>Three</p></section>");
    const Lines expected =
        Join({{"P(SectionText) SectionText 'x'", "+ sup '1'"},
              // The nested title's checkpoint goes to the next main item: the footnote.
              {"table 1x2 center #Inner@1", "  cell 0,0", "    P(Footnote/nowrap) sup '1'", "  cell 0,1",
               "    P(Footnote) Footnote 'Start'", "    P(SectionTitle) SectionTitle 'Inner'",
               "    P(SectionText) SectionText 'Deep'", "    + sup '2'", "    P(Footnote) Footnote 'End'"},
              // A cell holds no table: the note's table comes right after its footnote.
              {"table 1x1 center", "  cell 0,0", "    P(TableText) TableText 'cell'", "    + sup '3'"},
              NoteTable("3", {"P(Footnote) Footnote 'Three'"}),
              NoteTable("2", {"P(Footnote) Footnote 'Two'"}),
              {"P(SectionText) SectionText 'after'"}});
    EXPECT_EQ(Convert(), expected);
    // The section inside the note counts too.
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 2, 2}));
}

TEST_F(FB2RVNotes, ReferencesOutsideSectionsWaitForTheNextSectionChild)
{
    const std::string notes = "<section id=\"n1\"><p>One</p></section>";
    // The body title is not in a section, so its note waits. It is emitted after the first child
    // of the next section.
    LoadBody("<title><p>T<a l:href=\"#n1\">1</a></p></title><section><p>first</p><p>second</p></section>", notes);
    EXPECT_EQ(Convert(), Join({{"P(BookTitle) BookTitle 'T'", "+ sup '1'", "P(SectionText) SectionText 'first'"},
                               NoteTable("1", {"P(Footnote) Footnote 'One'"}),
                               {"P(SectionText) SectionText 'second'"}}));

    // With no section child after it, never; nothing is left queued.
    LoadBody("<section><p>x</p></section><epigraph><p>e<a l:href=\"#n1\">1</a></p></epigraph>", notes);
    // The note after the epigraph is never emitted. The three items are x, e and its label.
    EXPECT_EQ(Convert().size(), 3u);
    ExpectIdle();
}

TEST_F(FB2RVNotes, TablesDeepInANoteFollowItsFootnoteInOrder)
{
    TStyleParamsItem& footnote = scheme.Styles[TStyleKind::Footnote];
    footnote.SpaceBefBlock = 6;
    footnote.SpaceAftBlock = 4;
    // The link text becomes " 1" in the paragraph, with the space after "x" collapsed and the
    // trailing one dropped. The label cell shows just "1".
    LoadBody("<section><p>x<a l:href=\"#n1\">\n 1 \n</a></p><p>after</p></section>",
             "<section id=\"n1\"><p>Start</p><cite><p>In cite</p><table><tr><td>A</td></tr></table></cite>"
             "<annotation><table><tr><td>B</td></tr></table><p>In annotation</p></annotation><p>End</p></section>");
    // Tables deep in the note's cite and annotation come after its footnote table in document
    // order. The after-block spacer follows those tables, not the footnote.
    const Lines expected =
        Join({{"P(SectionText) SectionText 'x'", "+ sup ' 1'", "P(spacer/L) spacer ' '"},
              NoteTable("1", {"P(Footnote) Footnote 'Start'", "P(Cite) Cite 'In cite'",
                              "P(Annotation) Annotation 'In annotation'", "P(Footnote) Footnote 'End'"}),
              {"table 1x1 center", "  cell 0,0", "    P(TableText) TableText 'A'", "table 1x1 center", "  cell 0,0",
               "    P(TableText) TableText 'B'", "P(spacer/L) spacer ' '", "P(SectionText) SectionText 'after'"}});
    EXPECT_EQ(Convert(), expected);
    ExpectIdle();
}

TEST_F(FB2RVNotes, FootnoteBlockSpacingGoesToTheMainDocument)
{
    TStyleParamsItem& footnote = scheme.Styles[TStyleKind::Footnote];
    footnote.SpaceBefBlock = 6;
    footnote.SpaceAftBlock = 4;
    footnote.PageBreak = true;
    LoadBody("<section><p>x<a l:href=\"#n1\">1</a></p></section>", "<section id=\"n1\"><p>One</p></section>");
    // Block spacing and the page break are placed on spacer paragraphs in the main document,
    // around the note table, not inside its cell.
    const Lines expected = Join({{"P(SectionText) SectionText 'x'", "+ sup '1'", "P(spacer/L) spacer ' ' !break"},
                                 NoteTable("1", {"P(Footnote) Footnote 'One'"}),
                                 {"P(spacer/L) spacer ' '"}});
    EXPECT_EQ(Convert(), expected);
}

struct TableCase {
    const char* name;
    std::string rows;
    Lines cells; // the table line, then its non-empty cells
};

class FB2RVTables : public FB2RVElements, public testing::WithParamInterface<TableCase> {};

TEST_P(FB2RVTables, SpansAndAlignment)
{
    // Each case's rows are wrapped in one table inside a section.
    LoadBody("<section><table>" + GetParam().rows + "</table></section>");
    EXPECT_EQ(Convert(), GetParam().cells);
    ExpectIdle();
}

// Each item string starts where "P(TableText" ends, so a case passes ")" and then the font and
// text.
Lines Cells(const std::string& size, std::initializer_list<std::pair<std::string, std::string>> cells)
{
    Lines lines = {"table " + size + " center"};
    for (const auto& [head, item] : cells) {
        lines.push_back("  cell " + head);
        lines.push_back("    P(TableText" + item);
    }
    return lines;
}

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

// A colspan or rowspan that is zero or negative counts as 1. A huge colspan is capped at 1000
// columns, and a rowspan is cut at the last row. Cells under a merge are skipped, and other
// elements inside a row are ignored. A cell's align overrides its row's except for justify, which
// keeps the row's. th cells use the table-head style. A table with no tr produces nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FB2RVTables,
    testing::Values(
        TableCase{"MergeSkipsCoveredCells",
                  "<tr><td colspan=\"2\" rowspan=\"2\">A</td><td>B</td></tr><tr><td>C</td></tr>",
                  Cells("2x3", {{"0,0 span 2x2", ") TableText 'A'"}, {"0,2", ") TableText 'B'"},
                                {"1,2", ") TableText 'C'"}})},
        TableCase{"ZeroColspan", "<tr><td colspan=\"0\">A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr>",
                  Cells("2x2", {{"0,0", ") TableText 'A'"}, {"0,1", ") TableText 'B'"},
                                {"1,0", ") TableText 'C'"}, {"1,1", ") TableText 'D'"}})},
        TableCase{"NegativeSpans",
                  "<tr><td colspan=\"-3\" rowspan=\"-3\">A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr>",
                  Cells("2x2", {{"0,0", ") TableText 'A'"}, {"0,1", ") TableText 'B'"},
                                {"1,0", ") TableText 'C'"}, {"1,1", ") TableText 'D'"}})},
        TableCase{"HugeColspan", "<tr><td colspan=\"1000000000\">A</td><td>B</td></tr><tr><td>C</td></tr>",
                  Cells("2x1000", {{"0,0 span 1000x1", ") TableText 'A'"}, {"1,0", ") TableText 'C'"}})},
        TableCase{"RowspanPastTheLastRow", "<tr><td rowspan=\"5\">A</td><td>B</td></tr><tr><td>C</td></tr>",
                  Cells("2x2", {{"0,0 span 1x2", ") TableText 'A'"}, {"0,1", ") TableText 'B'"},
                                {"1,1", ") TableText 'C'"}})},
        TableCase{"ColspanOverAnEarlierMerge",
                  "<tr><td>A</td><td rowspan=\"2\">B</td><td>C</td></tr><tr><td colspan=\"3\">D</td><td>E</td></tr>",
                  Cells("2x4", {{"0,0", ") TableText 'A'"}, {"0,1 span 1x2", ") TableText 'B'"},
                                {"0,2", ") TableText 'C'"}, {"1,0", ") TableText 'D'"}, {"1,2", ") TableText 'E'"}})},
        TableCase{"ShortRowsAndOtherElements", "<tr><td>A</td><td>B</td><td>C</td></tr><tr><x>?</x><td>D</td></tr>",
                  Cells("2x3", {{"0,0", ") TableText 'A'"}, {"0,1", ") TableText 'B'"},
                                {"0,2", ") TableText 'C'"}, {"1,0", ") TableText 'D'"}})},
        TableCase{"CellAlignWinsOverRowAlign",
                  "<tr align=\"right\"><td>A</td><td align=\"CENTER\">B</td><td align=\"justify\">C</td></tr>"
                  "<tr><td align=\"Left\">D</td><td align=\"justify\">E</td><th>F</th></tr>",
                  {"table 2x3 center", "  cell 0,0", "    P(TableText/R) TableText 'A'", "  cell 0,1",
                   "    P(TableText/C) TableText 'B'", "  cell 0,2", "    P(TableText/R) TableText 'C'", "  cell 1,0",
                   "    P(TableText/L) TableText 'D'", "  cell 1,1", "    P(TableText) TableText 'E'", "  cell 1,2",
                   "    P(TableHead) TableHead 'F'"}},
        TableCase{"NoRowsNoTable", "<td>A</td>", {}}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(FB2RVElements, TableSizeIsBounded)
{
    // The first row asks for 1000 columns and 300 more rows follow. The result shows the width
    // kept at 1000 while the 301 rows are cut to 250.
    std::string rows = "<tr><td colspan=\"1000\">wide</td></tr>";
    for (int i = 0; i < 300; ++i)
        rows += "<tr><td>r</td></tr>";
    LoadBody("<section><table>" + rows + "</table></section>");
    Convert();
    ASSERT_EQ(doc.ItemCount(), 1);
    EXPECT_EQ(doc.ItemTable(0)->ColCount(), 1000);
    EXPECT_EQ(doc.ItemTable(0)->RowCount(), 250);
}

// Close to the parser's own nesting limit, in sections and in inline elements.
TEST_F(FB2RVElements, DeepNestingConverts)
{
    // Sections nested 240 deep still convert, and each one adds to the progress count.
    const int depth = 240;
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<section>";
        close += "</section>";
    }
    LoadBody(open + "<p>deep</p>" + close);
    EXPECT_EQ(Convert(), Lines{"P(SectionText) SectionText 'deep'"});
    EXPECT_EQ(progress.back(), depth);
    ExpectIdle();

    open.clear();
    close.clear();
    // 120 emphasis and link pairs nest 240 inline elements. Their fonts combine into italic and
    // underline only once.
    for (int i = 0; i < depth / 2; ++i) {
        open += "<emphasis><a l:href=\"#n\">";
        close += "</a></emphasis>";
    }
    LoadBody("<section><p>" + open + "deep" + close + "</p></section>");
    EXPECT_EQ(Convert(), Lines{"P(SectionText) SectionText+i+u 'deep'"});
    ExpectIdle();
}

TEST_F(FB2RVElements, ASecondConversionStartsAfresh)
{
    LoadBody("<section><p>a<strong>b</strong></p></section>");
    Convert();
    // Changing the scheme between conversions must show up in new styles and not collect next to
    // the old ones. That leaves two text styles, plain and bold, and one paragraph style.
    scheme.Styles[TStyleKind::SectionText].BaseFontSize = 40;
    const Lines lines = Convert();
    EXPECT_EQ(lines, (Lines{"P(SectionText) size40 'a'", "+ size40+b 'b'"}));
    EXPECT_EQ(sheet.TextStyles.Count(), 2);
    EXPECT_EQ(sheet.ParaStyles.Count(), 1);
}

TEST(FB2RVRealBooks, ConvertWithoutError)
{
    // Real books in several encodings and layouts must convert without throwing and produce at
    // least one item.
    for (const char* name :
         {"01_tolstoy_war_and_peace_book1.utf8.fb2", "03_twain_tom_sawyer.en.utf8.fb2",
          "05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2", "09_fbreader_minihelp_ru.koi8r.fb2",
          "11_encoding_utf16le_bom.fb2", "12_encoding_utf16be_bom.fb2", "13_test_book_all_features.ru.utf8.fb2",
          "16_pandoc_tables.fb2"}) {
        const QString path = TestDataPath(QString::fromLatin1(name));
        QUILL_REQUIRE_TESTDATA(path);
        SCOPED_TRACE(name);
        TFictionBook2 book;
        QBuffer buffer;
        buffer.setData(ReadFileBytes(path));
        buffer.open(QIODevice::ReadOnly);
        book.LoadFromStream(buffer);
        TBookScheme scheme;
        TRVStyle sheet;
        TReportRichView doc;
        doc.SetStyle(&sheet);
        TFB2RVConvertor conv;
        std::vector<int32_t> progress;
        ASSERT_NO_THROW(conv.Convert(book, doc, scheme, [&](int32_t done) { progress.push_back(done); }));
        EXPECT_GT(doc.ItemCount(), 0);
        ASSERT_FALSE(progress.empty());
        // The final progress report is at least the model's own section count for the book.
        EXPECT_GE(progress.back(), book.SectionCount());
    }
}

} // namespace
