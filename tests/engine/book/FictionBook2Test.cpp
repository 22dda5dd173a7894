/*
 * Checks the FictionBook model by loading small books and asking its readers what they found. Book
 * wraps a body fragment in an XML declaration and a FictionBook root. Load feeds the bytes to a
 * TFictionBook2 through an in-memory QBuffer. Most tests share the fixture's one model, so a
 * second load in the same test also shows what a reload replaces. Find turns a slash path from the
 * root into a node with TXML::FindElement, and the tests pass those nodes to the model's queries.
 * Tests that need other root attributes, or a load that throws, build their own model.
 */
#include "engine/book/FictionBook2.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// A FictionBook document whose root carries the given attributes and children.
QByteArray Book(const QByteArray& children,
                const QByteArray& rootAttributes = "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                                                   "xmlns:l=\"http://www.w3.org/1999/xlink\"")
{
    // rootAttributes is placed as it is inside the start tag. An empty array therefore gives a
    // root with no namespace declarations, and the reload test depends on that.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook " + rootAttributes + ">" + children +
           "</FictionBook>";
}

// The bytes are taken by value because QBuffer needs a non-const QByteArray to point at. The
// buffer and its data live only for this call, so LoadFromStream has to finish reading before it
// returns.
void Load(TFictionBook2& book, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    book.LoadFromStream(buffer);
}

class FictionBook2Test : public testing::Test {
protected:
    // The default root attributes declare the l prefix for xlink, so the links in fixture books
    // can be written as l:href.
    void LoadBook(const QByteArray& children) { Load(book, Book(children)); }
    XmlNode Find(const QString& path) const { return TXML::FindElement(book.RootElement(), path); }

    TFictionBook2 book;
};

} // namespace

// Each author's name parts are trimmed and joined with single spaces. The blank middle name
// therefore leaves two spaces between "John" and "Smith".
TEST_F(FictionBook2Test, DescriptionReaders)
{
    LoadBook("<description><title-info>"
             "<author><first-name> John </first-name><middle-name>  </middle-name><last-name>Smith</last-name></author>"
             "<author><nickname>Nick</nickname></author>"
             "<author><first-name></first-name><id>x</id></author>"
             "<author><last-name>\tDoe\n</last-name></author>"
             "<book-title>  A   Title </book-title>"
             "<translator><first-name>Tra</first-name><last-name>Ns</last-name></translator>"
             "<annotation>lead <emphasis>in</emphasis><p>First   para</p><empty-line/>"
             "<subtitle>Sub <strong>title</strong></subtitle><P>Second\n para</P></annotation>"
             "</title-info><publish-info><publisher>Pub &amp; Co</publisher><isbn>978-5</isbn></publish-info>"
             "</description><body><section><p>x</p></section></body>");
    // "John", two spaces, "Smith"; the empty person is left out without a separator.
    EXPECT_EQ(book.GetAuthors(), "John  Smith, Nick, Doe");
    // The book title comes back as written, with its outer and inner spaces untouched.
    EXPECT_EQ(book.GetBookTitle(), "  A   Title ");
    EXPECT_EQ(book.GetTranslators(), "Tra Ns");
    // The publisher text is decoded, so the entity reads as a plain ampersand.
    EXPECT_EQ(book.GetPublisher(), "Pub & Co");
    EXPECT_EQ(book.GetISBN(), "978-5");
    // Annotation text is built from whitespace-simplified text nodes glued together without
    // separators, so "lead " and "in" give "leadin". A p in either case and an empty-line each add
    // CRLF, while a subtitle adds none.
    EXPECT_EQ(book.GetAnnotation(), "leadinFirst para\r\n\r\nSubtitleSecond para\r\n");
}

// When the description is missing, every reader returns an empty string. A body that holds a
// paragraph but no section counts as one body with no sections.
TEST_F(FictionBook2Test, MissingDescriptionGivesEmptyTexts)
{
    LoadBook("<body><p>x</p></body>");
    EXPECT_EQ(book.GetAuthors(), "");
    EXPECT_EQ(book.GetBookTitle(), "");
    EXPECT_EQ(book.GetTranslators(), "");
    EXPECT_EQ(book.GetPublisher(), "");
    EXPECT_EQ(book.GetISBN(), "");
    EXPECT_EQ(book.GetAnnotation(), "");
    EXPECT_EQ(book.BodyCount(), 1);
    EXPECT_EQ(book.SectionCount(), 0);
}

TEST_F(FictionBook2Test, BodiesNotesBinariesAndSections)
{
    LoadBook("<body><section><section/><section><section/></section></section><section/>"
             "<p><section/></p></body>"
             "<body name=\"notes\"><section/><section/></body>"
             "<body name=\"NOTES\"><section id=\"n1\"/></body>"
             "<body name=\"other\"><section/></body>"
             "<binary id=\"Pic\" content-type=\"image/png\">AAAA</binary>"
             "<binary id=\"pic\" content-type=\"image/jpeg\">BBBB</binary>"
             "<binary content-type=\"image/png\">CCCC</binary>"
             "<binary id=\"\">DDDD</binary>");
    // Bodies named "notes" in any case are not content bodies, so only the first body and "other"
    // are counted.
    ASSERT_EQ(book.BodyCount(), 2);
    EXPECT_EQ(TXML::GetAttribute(book.GetBody(1), "name"), "other");
    EXPECT_EQ(TXML::GetAttribute(book.NotesBody(), "name"), "NOTES"); // the last notes body wins
    // 4 + 1 in the first body, the 2 of the losing notes body, 1 in "other";
    // a section inside a paragraph is not counted.
    EXPECT_EQ(book.SectionCount(), 8);
    // GetBody checks its index against BodyCount in both directions and throws std::out_of_range
    // instead of returning a null node.
    EXPECT_THROW(book.GetBody(2), std::out_of_range);
    EXPECT_THROW(book.GetBody(-1), std::out_of_range);

    // Binary ids are matched without regard to case, in document order, so "PIC" finds the first
    // binary ("Pic"). The lookup by "pic" that follows lands on the same png one.
    EXPECT_EQ(TFictionBook2::GetElementText(book.FindBinary("PIC")), "AAAA"); // first wins
    EXPECT_EQ(TXML::GetAttribute(book.FindBinary("pic"), "content-type"), "image/png");
    // An empty id finds nothing, not even the binary whose id is empty or the one that has no id.
    EXPECT_TRUE(book.FindBinary("").IsNull());
    EXPECT_TRUE(book.FindBinary("none").IsNull());
}

// A book whose only body is a notes body has no content bodies. Its notes body is still found, but
// its sections are not counted.
TEST_F(FictionBook2Test, OnlyNotesBodyIsNoContent)
{
    LoadBook("<body name=\"Notes\"><section/></body>");
    EXPECT_EQ(book.BodyCount(), 0);
    EXPECT_FALSE(book.NotesBody().IsNull());
    EXPECT_EQ(book.SectionCount(), 0);
}

TEST_F(FictionBook2Test, LinksAndNotes)
{
    LoadBook("<body><p><a l:href=\"#NOTE1\">1</a><a l:href=\"#para\">2</a><a l:href=\"deep\">3</a>"
             "<a l:href=\"#\">4</a><a xlink:href=\"#note1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">5</a>"
             "<a href=\"#note1\">6</a></p></body>"
             "<body name=\"notes\"><section id=\"note1\"><p id=\"para\">p</p></section>"
             "<section><p id=\"other\">o</p><cite><p id=\"deep\">d</p></cite></section></body>");
    // Child(i) is the i-th a element of the first body's paragraph, so links[k] is the link whose
    // text is k+1.
    const XmlNode p = Find("body/p");
    const XmlNode links[] = {p.Child(0), p.Child(1), p.Child(2), p.Child(3), p.Child(4), p.Child(5)};
    // The prefix is read from the root's declarations and does not depend on which prefix a given
    // link happens to use.
    EXPECT_EQ(book.XLinkPrefix(), "l");
    EXPECT_EQ(book.GetHRef(links[0]), "NOTE1");
    // A single leading "#" is removed; a target without one comes back unchanged.
    EXPECT_EQ(book.GetHRef(links[2]), "deep");
    EXPECT_EQ(book.GetHRef(links[4]), ""); // only the root's prefix counts
    EXPECT_EQ(book.GetHRef(XmlNode()), "");

    // A link's target is matched without regard to case, so "#NOTE1" finds the section whose id is
    // "note1".
    EXPECT_EQ(book.FindNote(links[0]), book.NotesBody().FirstChildElement("section"));
    EXPECT_EQ(TXML::GetAttribute(book.FindNote(links[0]), "id"), "note1");
    EXPECT_EQ(TXML::GetAttribute(book.FindNote(links[1]), "id"), "para");
    EXPECT_TRUE(book.FindNote(links[2]).IsNull()); // deeper than a section's paragraphs
    // "#" leaves an empty target, which finds nothing. Link 6 has an href with no prefix, which
    // GetHRef does not read, so it finds nothing as well.
    EXPECT_TRUE(book.FindNote(links[3]).IsNull());
    EXPECT_TRUE(book.FindNote(links[5]).IsNull());
}

// Ids repeat in real books: a link goes to the first match, taking the sections in
// order and each section's own id before its paragraphs'.
TEST_F(FictionBook2Test, NotesFoundByIdFirstMatchWins)
{
    // Trace for "#b": the first section's own id "a" is checked first, then its paragraphs. "B"
    // matches without regard to case, so the result is paragraph "s1 p1", even though a later
    // section has the id "b" exactly.
    LoadBook("<body><p>"
             "<a l:href=\"#a\">1</a><a l:href=\"#b\">2</a><a l:href=\"#c\">3</a><a l:href=\"#d\">4</a>"
             "<a l:href=\"#e\">5</a><a l:href=\"#\">6</a><a l:href=\"#x\">7</a></p></body>"
             "<body name=\"notes\">"
             "<section id=\"a\"><p id=\"B\">s1 p1</p><p id=\"b\">s1 p2</p><p id=\"\">s1 p3</p></section>"
             "<section id=\"b\"><p>s2</p></section>"
             "<section id=\"A\"><p>s3</p></section>"
             "<section><p id=\"c\">s4 p1</p></section>"
             "<section id=\"C\"><p>s5</p></section>"
             "<section id=\"d\"><p id=\"d\">s6 p1</p></section>"
             "<section id=\"\"><p id=\"E\">s7 p1</p></section>"
             "<section><section id=\"x\"/></section></body>");
    // The paragraph is looked up again on each call, so the lambda keeps working after the book is
    // reloaded below.
    const auto note = [&](int link) { return book.FindNote(Find("body/p").Child(link)); };
    EXPECT_EQ(TFictionBook2::GetElementText(note(0)), "s1 p1s1 p2s1 p3"); // the first section "a", not "A"
    EXPECT_EQ(TFictionBook2::GetElementText(note(1)), "s1 p1");           // a paragraph before a later section
    EXPECT_EQ(TFictionBook2::GetElementText(note(2)), "s4 p1");
    EXPECT_EQ(note(3).NodeName(), "section");                             // the section before its paragraph
    EXPECT_EQ(TFictionBook2::GetElementText(note(4)), "s7 p1");
    EXPECT_TRUE(note(5).IsNull()); // an empty target matches no empty id
    EXPECT_TRUE(note(6).IsNull()); // too deep

    // The next book's notes replace these.
    LoadBook("<body><p><a l:href=\"#a\">1</a><a l:href=\"#z\">2</a></p></body>"
             "<body name=\"notes\"><section id=\"z\"><p>new</p></section></body>");
    // After the reload, "a" no longer resolves because the old notes body is gone. "z" resolves in
    // the new one.
    EXPECT_TRUE(note(0).IsNull());
    EXPECT_EQ(TFictionBook2::GetElementText(note(1)), "new");
    LoadBook("<body><p><a l:href=\"#z\">1</a></p></body>");
    // A book without a notes body finds no note at all.
    EXPECT_TRUE(note(0).IsNull());
}

// The xlink namespace is recognised whatever the case of its URI, and the first of two matching
// declarations wins. A declaration made only on an inner element gives no prefix, and then GetHRef
// reads nothing.
TEST(FictionBook2, XLinkPrefixFromTheRoot)
{
    const struct {
        QByteArray attributes;
        const char* prefix;
        const char* link;
    } cases[] = {
        {"xmlns:l=\"http://www.w3.org/1999/xlink\"", "l", "<image l:href=\"#c\"/>"},
        {"xmlns:xlink=\"HTTP://WWW.W3.ORG/1999/XLINK\"", "xlink", "<image xlink:href=\"#c\"/>"},
        {"xmlns:a=\"http://www.w3.org/1999/xlink\" xmlns:b=\"http://www.w3.org/1999/xlink\"", "a",
         "<image a:href=\"#c\"/>"},
        {"xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"", "", "<image l:href=\"#c\" xmlns:l=\"x\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes.toStdString());
        TFictionBook2 book;
        Load(book, Book(QByteArray("<body>") + c.link + "</body>", c.attributes));
        EXPECT_EQ(book.XLinkPrefix(), c.prefix);
        // An href is expected only when the root declared a prefix. The final case's local l
        // prefix does not count.
        EXPECT_EQ(book.GetHRef(TXML::FindElement(book.RootElement(), "body/image")), *c.prefix ? "c" : "");
    }
}

// A body title has level 0. A section title's level is the number of titled sections from the body
// down to and including its own. Untitled sections in between add nothing, so the title three
// sections deep is level 2.
TEST_F(FictionBook2Test, TitleLevels)
{
    LoadBook("<body><title><p>B</p></title><section><title><p>1</p></title><section><section><title><p>2</p></title>"
             "</section></section></section><section><section><title><p>1b</p></title></section></section></body>");
    EXPECT_EQ(book.GetTitleLevel(Find("body/title")), 0);
    EXPECT_EQ(book.GetTitleLevel(Find("body/section/title")), 1);
    EXPECT_EQ(book.GetTitleLevel(Find("body/section/section/section/title")), 2);
    const XmlNode untitledOuter = Find("body/section").NextSiblingElement("section");
    // The outer section here has no title, so the titled section inside it is only level 1.
    EXPECT_EQ(book.GetTitleLevel(TXML::FindElement(untitledOuter, "section/title")), 1);
}

namespace {

// Every element below node named "title" in any case, in document order.
void CollectTitles(XmlNode node, std::vector<XmlNode>& titles)
{
    // A depth-first walk in document order. Each match is recorded before its own children are
    // searched. Matching ignores case, so "Title" elements are asked about too.
    for (XmlNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (child.NodeName().compare(QStringLiteral("title"), Qt::CaseInsensitive) == 0)
            titles.push_back(child);
        CollectTitles(child, titles);
    }
}

} // namespace

// Each title's text is the level it must have. Levels are remembered per section, so
// every shape is asked in document order and, after a fresh load, in reverse order; the
// one model serves all shapes, so nothing may carry over from an earlier book.
TEST_F(FictionBook2Test, TitleLevelsOfOddShapes)
{
    const char* const shapes[] = {
        // Titled sections in an untitled one, which still counts once a title follows them.
        "<body><section><section><title>1</title></section><section><title>1</title></section></section>"
        "<section><section><title>2</title></section><section><title>2</title></section><title>1</title>"
        "</section></body>",
        // Title after an epigraph and an image; a title only deeper down does not count.
        "<body><section><epigraph><p>e</p></epigraph><image/><title>1</title><section><title>2</title></section>"
        "</section><section><cite><title>0</title></cite><section><title>1</title></section></section></body>",
        // "Section" is a section in any case, but only "title" exactly makes it titled.
        "<body><Section><title>1</title><SECTION><Title>1</Title><section><title>2</title></section></SECTION>"
        "</Section></body>",
        // Poem titles and the body title are not inside a section of their own.
        "<body><title>0</title><section><title>1</title><poem><title>0</title><stanza><v>v</v></stanza></poem>"
        "</section></body>",
        // Sections of the notes body, also below a body that is neither.
        "<body><section><title>1</title></section></body><body name=\"notes\"><section id=\"n1\"><title>1</title>"
        "<section><title>2</title></section></section></body><body name=\"Notes\"><section><section>"
        "<title>1</title></section></section></body>",
        // The same shapes untitled: no level may survive from the book before.
        "<body><section><section><title>1</title></section><section><title>1</title></section></section>"
        "<section><section><title>1</title></section><section><title>1</title></section></section></body>",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        // Each shape is loaded again before each order, and its titles are collected afresh. The
        // reverse pass therefore starts on a new document with no remembered levels.
        for (const bool reverse : {false, true}) {
            LoadBook(shape);
            std::vector<XmlNode> titles;
            CollectTitles(book.RootElement(), titles);
            if (reverse)
                std::reverse(titles.begin(), titles.end());
            for (const XmlNode& title : titles)
                EXPECT_EQ(book.GetTitleLevel(title), title.TextContent().toInt()) << "reverse " << reverse;
        }
    }
}

TEST_F(FictionBook2Test, TableSizes)
{
    // Trace for table "a": the first row gives 1 + 3 + 1 = 5 columns and the second gives 1, so
    // the widest row sets cols to 5, and there are 2 rows.
    LoadBook("<body>"
             "<table id=\"a\"><tr><td/><td colspan=\"3\"/><th/></tr><tr><td/></tr></table>"
             "<table id=\"b\"></table>"
             "<table id=\"c\"><tr/><tr>text<p/></tr></table>"
             "<table id=\"d\"><tr><td colspan=\"x\"/><td colspan=\"\"/><TD colspan=\"9\"/></tr></table>"
             "<table id=\"e\"><tr><td colspan=\"0\"/><td colspan=\"-4\"/><td/></tr><tr><td colspan=\"-1\"/></tr></table>"
             "<table id=\"f\"><tr><td colspan=\"2147483647\"/><td colspan=\"2147483647\"/></tr></table>"
             "<table id=\"g\"><tr><td colspan=\"99999999999\"/></tr></table>"
             "</body>");
    const struct {
        const char* id;
        int rows;
        int cols;
        // ok is false exactly when the table ends up with 0 columns, as in b, c and e. The row and
        // column outputs are still written in those cases.
        bool ok;
    } cases[] = {
        {"a", 2, 5, true},
        {"b", 0, 0, false},
        {"c", 2, 0, false},
        {"d", 1, 2, true}, // unreadable colspans count 1; "TD" is not a cell
        {"e", 2, 0, false},
        {"f", 1, TFictionBook2::MaxTableColumns, true},
        {"g", 1, 1, true}, // out of range: not a number
    };
    // Tables are walked in order and each is paired with the case that has its id.
    for (XmlNode t = Find("body/table"); t; t = t.NextSiblingElement("table")) {
        const QString id = TXML::GetAttribute(t, "id");
        for (const auto& c : cases) {
            if (id != c.id)
                continue;
            SCOPED_TRACE(c.id);
            // Both outputs start at -1, so the check shows they are written even when the call
            // fails.
            int rows = -1;
            int cols = -1;
            EXPECT_EQ(book.GetTableSize(t, rows, cols), c.ok);
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(cols, c.cols);
        }
    }
}

TEST_F(FictionBook2Test, FindElementPaths)
{
    LoadBook("<description><title-info><book-title>T</book-title></title-info></description><body/>");
    const XmlNode root = book.RootElement();
    // An empty path returns the starting node itself, and a null start returns null.
    EXPECT_EQ(TXML::FindElement(root, ""), root);
    EXPECT_TRUE(TXML::FindElement(XmlNode(), "description").IsNull());
    EXPECT_EQ(TXML::FindElement(root, "description/title-info/book-title").TextContent(), "T");
    // A trailing slash is ignored, but an empty step in the middle of a path finds nothing. Names
    // match only in their exact case.
    EXPECT_EQ(TXML::FindElement(root, "description/title-info/"), Find("description/title-info"));
    EXPECT_TRUE(TXML::FindElement(root, "description//title-info").IsNull());
    EXPECT_TRUE(TXML::FindElement(root, "Description").IsNull());
    // A leading "/" starts from the document node whatever the starting node is. A path of only
    // "/" returns the document node itself.
    EXPECT_EQ(TXML::FindElement(Find("body"), "/FictionBook/body"), Find("body"));
    EXPECT_EQ(TXML::FindElement(root, "/"), book.Document());
}

TEST_F(FictionBook2Test, NodeKindsAndNormalizedText)
{
    LoadBook("<body><p>\t a <b>b</b>&#13;\n c  </p><?pi x?></body>");
    const XmlNode p = Find("body/p");
    // Kinds as the test shows them: 0 for an element, 1 for text, and 2 for anything else, such as
    // a processing instruction or the document.
    EXPECT_EQ(TXML::GetNodeKind(p), 0);
    EXPECT_EQ(TXML::GetNodeKind(p.FirstChild()), 1);
    EXPECT_EQ(TXML::GetNodeKind(Find("body").Child(1)), 2);
    EXPECT_EQ(TXML::GetNodeKind(book.Document()), 2);
    // Normalized text collapses every whitespace run across the paragraph's descendants to one
    // space and trims both ends. GetElementText concatenates the same text exactly as parsed,
    // including the CR from the character reference.
    EXPECT_EQ(book.GetNormalizedText(p), "a b c");
    EXPECT_EQ(TFictionBook2::GetElementText(p), "\t a b\r\n c  ");
}

TEST(FictionBook2, RootMustBeUnprefixedFictionBook)
{
    // A prefixed root, a root that is not "FictionBook" in exactly that case, and malformed XML
    // all make LoadFromStream throw EQuillError.
    const QByteArray cases[] = {
        "<fb:FictionBook xmlns:fb=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body/></fb:FictionBook>",
        "<fictionbook><body/></fictionbook>",
        "<FictionBook><body></FictionBook>",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        TFictionBook2 book;
        EXPECT_THROW(Load(book, bytes), EQuillError);
    }
}

TEST(FictionBook2, ReloadAndClearResetEverything)
{
    TFictionBook2 book;
    Load(book, Book("<body><section/></body><body name=\"notes\"><section id=\"n\"/></body>"
                    "<binary id=\"b\">AAAA</binary>"));
    EXPECT_FALSE(book.NotesBody().IsNull());
    EXPECT_EQ(book.SectionCount(), 1);

    // The reload drops the notes body, the binaries and the xlink prefix, because this root
    // declares nothing. The section count starts again from the new book.
    Load(book, Book("<body><p/></body>", ""));
    EXPECT_TRUE(book.NotesBody().IsNull());
    EXPECT_TRUE(book.FindBinary("b").IsNull());
    EXPECT_EQ(book.XLinkPrefix(), "");
    EXPECT_EQ(book.SectionCount(), 0);
    EXPECT_EQ(book.BodyCount(), 1);

    Load(book, Book("<body><section/><section/></body>"));
    book.ClearDocument(); // keeps the section count; Clear resets it
    EXPECT_TRUE(book.RootElement().IsNull());
    EXPECT_TRUE(book.Document().IsNull());
    EXPECT_EQ(book.BodyCount(), 0);
    EXPECT_EQ(book.SectionCount(), 2);
    // Clear also resets the section count that ClearDocument kept.
    book.Clear();
    EXPECT_EQ(book.SectionCount(), 0);

    // A failed load leaves the model empty.
    Load(book, Book("<body/>"));
    // The load that throws leaves no root and no bodies behind, not even those of the book loaded
    // just before it.
    EXPECT_THROW(Load(book, "<FictionBook><body>"), EQuillError);
    EXPECT_TRUE(book.RootElement().IsNull());
    EXPECT_EQ(book.BodyCount(), 0);
}
