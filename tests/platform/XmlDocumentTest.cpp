/*
 * Exercises the XML wrapper: parsing from a device into a node tree, navigation and attribute
 * lookup, encoding detection, and the limits that reject malformed or oversized input with
 * EXmlError. ParseBytes covers the common path with default limits. ParseError passes explicit
 * size and node limits and turns the outcome into a string, so each boundary can be tested one
 * unit either side.
 */
#include "platform/Win1251.h"
#include "platform/XmlDocument.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes the bytes by value because QBuffer needs a non-const array. The buffer dies on return, so
// the returned document must not depend on it.
std::unique_ptr<XmlDocument> ParseBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return XmlDocument::Parse(buffer, QStringLiteral("FB2"));
}

XmlNode RootOf(const XmlDocument& doc)
{
    // Root() is the document node; the top element is its first element child.
    return doc.Root().FirstChildElement();
}

} // namespace

TEST(XmlDocument, NamesAttributesAndNavigation)
{
    const auto doc = ParseBytes(
        "<?xml version='1.0'?>\n"
        "<r xmlns='urn:fb' xmlns:l='urn:link' a='1' l:href='#x'>"
        "<!-- dropped --><l:item>one</l:item><item b='2'>t<![CDATA[<c>]]>w&amp;o</item><?pi data?><item/>"
        "</r>");
    const XmlNode root = RootOf(*doc);
    EXPECT_EQ(root.NodeName(), "r");
    // Both Parent and OwnerDocument of the top element lead back to the same document node.
    EXPECT_EQ(root.Parent(), doc->Root());
    EXPECT_EQ(root.OwnerDocument(), doc->Root());
    EXPECT_EQ(doc->Root().Type(), XmlNodeType::Document);

    // Namespace declarations count as attributes, before the ordinary ones.
    ASSERT_EQ(root.AttributeCount(), 4);
    EXPECT_EQ(root.AttributeName(0), "xmlns");
    EXPECT_EQ(root.AttributeValue(0), "urn:fb");
    EXPECT_EQ(root.AttributeName(1), "xmlns:l");
    EXPECT_EQ(root.AttributeValue(1), "urn:link");
    EXPECT_EQ(root.AttributeName(2), "a");
    EXPECT_EQ(root.AttributeName(3), "l:href");
    EXPECT_EQ(root.Attribute("l:href"), "#x");
    EXPECT_EQ(root.Attribute("xmlns:l"), "urn:link");
    // Lookup uses the whole name as written and is case-sensitive, so neither the local name nor a
    // different case finds anything.
    EXPECT_EQ(root.Attribute("href"), "");
    EXPECT_EQ(root.Attribute("A"), "");
    EXPECT_FALSE(root.HasAttribute("A"));
    EXPECT_TRUE(root.HasAttribute("a"));

    // The comment is gone; CDATA and entities arrive as text; the PI stays as "other".
    ASSERT_EQ(root.ChildCount(), 4);
    const XmlNode first = root.FirstChild();
    EXPECT_EQ(first.NodeName(), "l:item");
    // Matching is by exact qualified name, so "l:item" is skipped and the second child is the
    // first match.
    EXPECT_EQ(root.FirstChildElement("item"), first.NextSibling());
    EXPECT_EQ(root.FirstChildElement("item").Attribute("b"), "2");
    EXPECT_EQ(root.FirstChildElement("item").TextContent(), "t<c>w&o");
    EXPECT_EQ(root.FirstChildElement("item").FirstChild().Type(), XmlNodeType::Text);
    // Plain text, CDATA and the decoded entity join into one text node rather than three.
    EXPECT_EQ(root.FirstChildElement("item").FirstChild().NodeValue(), "t<c>w&o");
    EXPECT_EQ(root.Child(2).Type(), XmlNodeType::Other);
    EXPECT_EQ(root.Child(3), root.FirstChildElement("item").NextSiblingElement("item"));
    // An index past the end gives a null node instead of throwing.
    EXPECT_TRUE(root.Child(4).IsNull());
    EXPECT_TRUE(root.FirstChildElement("Item").IsNull());
    EXPECT_TRUE(root.FirstChildElement("fb:item").IsNull());
    // TextContent joins descendant text in document order; the processing instruction adds
    // nothing.
    EXPECT_EQ(root.TextContent(), "onet<c>w&o");
    EXPECT_EQ(XmlLocalName("xmlns:l"), "l");
    // Only the first colon splits the name.
    EXPECT_EQ(XmlLocalName("a:b:c"), "b:c");
    EXPECT_EQ(XmlLocalName("plain"), "plain");

    // A prefix nobody declared stays part of the name as written.
    const auto loose = ParseBytes("<r><l:a l:href='x'/></r>");
    EXPECT_EQ(RootOf(*loose).FirstChildElement("l:a").Attribute("l:href"), "x");

    const XmlNode null;
    // A default-constructed node answers every query with an empty result.
    EXPECT_TRUE(null.FirstChild().IsNull());
    EXPECT_EQ(null.TextContent(), "");
    EXPECT_EQ(null.AttributeCount(), 0);
}

TEST(XmlDocument, EncodingsFromTheDocument)
{
    const QString text = QStringLiteral("Привет, мир");
    // The 0x98 byte shows that the unassigned slot decodes to U+0098 and does not stop the parse.
    QByteArray cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>" + UniToWin1251(text) + "\x98</t>";
    QByteArray cp1251Alias = cp1251;
    cp1251Alias.replace("windows-1251", "CP1251");
    const QByteArray koi8 = QByteArray("<?xml version=\"1.0\" encoding=\"koi8-r\"?><t>") +
                            QByteArray::fromHex("f0d2c9d7c5d42c20cdc9d2") + "</t>";
    // A little-endian BOM is followed by utf16() units in host byte order, so these bytes match
    // the BOM only on a little-endian host.
    QByteArray utf16("\xFF\xFE", 2);
    const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><t>") + text + "</t>";
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);

    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf-8 without declaration", "<t>" + text.toUtf8() + "</t>", text},
        {"windows-1251 with 0x98", cp1251, text + QChar(0x98)},
        {"cp1251 alias", cp1251Alias, text + QChar(0x98)},
        {"koi8-r", koi8, text},
        {"utf-16 with BOM", utf16, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = ParseBytes(c.bytes);
        EXPECT_EQ(RootOf(*doc).TextContent(), c.expected);
    }
}

TEST(XmlDocument, RejectsMalformedAndUnsafeInput)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TOP-SECRET");
    }
    const QByteArray external = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x SYSTEM 'file://" +
                                secret.toUtf8() + "'>]><r>&x;</r>";

    // Each entity level holds ten references to the one below, so a12 would expand to 30 × 10^12
    // bytes.
    QByteArray bomb = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY a0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 12; ++i)
        bomb += QStringLiteral("<!ENTITY a%1 '").arg(i).toUtf8() +
                QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    bomb += "]><r>&a12;</r>";

    const QByteArray deep = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not xml", "just some text"},
        {"empty", ""},
        {"mismatched tags", "<a><b></a></b>"},
        {"undefined entity", "<a>&nbsp;</a>"},
        {"invalid utf-8", "<?xml version='1.0' encoding='utf-8'?><a>\xCF\xF0\xE8</a>"},
        {"unknown encoding", "<?xml version='1.0' encoding='no-such-code'?><a>x</a>"},
        {"entity expansion bomb", bomb},
        {"very deep nesting", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stderr is captured to show that errors reach the caller only through the exception and
        // nothing is printed.
        testing::internal::CaptureStderr();
        EXPECT_THROW(ParseBytes(c.bytes), EXmlError);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // An external entity is never read: the parse fails or the text stays out.
    try {
        const auto doc = ParseBytes(external);
        EXPECT_FALSE(RootOf(*doc).TextContent().contains("TOP-SECRET"));
    } catch (const EXmlError&) {
    }
}

// The copy gives QBuffer the mutable array it needs. The default limits match the library
// constants, and a successful parse returns the fixed text "no error".
QString ParseError(const QByteArray& bytes, qint64 maxSize = kMaxXmlDocumentSize, qint64 maxNodes = kMaxXmlNodes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        XmlDocument::Parse(buffer, QStringLiteral("FB2"), maxSize, maxNodes);
    } catch (const EXmlError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

TEST(XmlDocument, ErrorNamesTheLineAndTheReason)
{
    EXPECT_EQ(ParseError("<a>\n<b>\n</a>"), "Line 3: Opening and ending tag mismatch: b line 2 and a");
    // A reason of two lines becomes one.
    EXPECT_EQ(ParseError("<?xml version='1.0' encoding='utf-8'?>\n\n<a>\xCF\xF0</a>"),
              "Line 3: Input is not proper UTF-8, indicate encoding ! Bytes: 0xCF 0xF0 0x3C 0x2F");
}

// A picture of 7.5 MB or more is a text node over 10 MB. Without a DOCTYPE nothing can
// expand, so such a node is read; a document with a DOCTYPE keeps libxml2's limits.
TEST(XmlDocument, HugeTextNodesOnlyWithoutDoctype)
{
    // "QUJD" is 4 bytes repeated 3,000,000 times, so 12,000,000 bytes plus the newline.
    const QByteArray text = QByteArray("QUJD").repeated(3'000'000) + "\n"; // 12 MB
    const QByteArray body = "<r><a>x</a><binary>" + text + "</binary></r>";
    // A comment in the prolog is not a DOCTYPE, so the huge node is still read.
    const auto doc = ParseBytes("<?xml version='1.0' encoding='utf-8'?>\n<!-- c -->" + body);
    EXPECT_EQ(RootOf(*doc).FirstChildElement("binary").TextContent().size(), text.size());

    // An empty DOCTYPE, an internal subset and an external reference all bring back the limit.
    for (const QByteArray& doctype : {QByteArray("<!DOCTYPE r>"), QByteArray("<!DOCTYPE r [<!ENTITY e 'x'>]>"),
                                     QByteArray("<!DOCTYPE r SYSTEM 'r.dtd'>")}) {
        SCOPED_TRACE(doctype.toStdString());
        EXPECT_TRUE(ParseError(doctype + body).contains("huge text node")) << ParseError(doctype + body).toStdString();
    }
}

TEST(XmlDocument, DepthStaysLimitedWithOrWithoutDoctype)
{
    const auto nested = [](int depth) { return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth); };
    for (const QByteArray& prolog : {QByteArray(), QByteArray("<!DOCTYPE a>")}) {
        SCOPED_TRACE(prolog.toStdString());
        // The limit falls between 257 and 258 nested elements, with or without a DOCTYPE, while
        // the message quotes 256.
        EXPECT_NO_THROW(ParseBytes(prolog + nested(257)));
        EXPECT_TRUE(ParseError(prolog + nested(258)).contains("Excessive depth in document: 256"))
            << ParseError(prolog + nested(258)).toStdString();
    }
}

// Counted as the bytes come: a stream longer than the limit is refused, whatever it holds.
TEST(XmlDocument, DocumentSizeIsCapped)
{
    // The comments are dropped from the tree but still count as bytes: 3 + 16 × 1000 + 4 = 16007.
    const QByteArray book = "<r>" + QByteArray("<!-- dropped -->").repeated(1000) + "</r>";
    EXPECT_EQ(ParseError(book, book.size()), "no error");
    // A limit equal to the size passes and one byte less fails, so the limit is inclusive and the
    // message quotes it.
    EXPECT_EQ(ParseError(book, book.size() - 1), QString("The document is larger than %1 bytes.").arg(book.size() - 1));
    EXPECT_EQ(XmlTooLargeText(), "The document is larger than 100 MB.");
    EXPECT_EQ(kMaxXmlDocumentSize, 100'000'000);
}

// Small markup within the size cap would cost gigabytes: elements, attributes and
// whatever else builds nodes count against one cap, as the tree grows.
TEST(XmlDocument, MarkupIsCapped)
{
    // Text nodes are not counted. The tallies are r plus ten p for 11; r, xmlns:l, p, a, l:b, p
    // and c for 7; r plus two PIs for 3; three declarations plus r for 4; and the declaration, r,
    // then p and its attribute for each of three references, for 8.
    const QByteArray entity = "<!ENTITY e '<p a=\"1\">x</p>'>";
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 nodes;
    } cases[] = {
        {"elements", "<r>" + QByteArray("<p>a</p>").repeated(10) + "</r>", 11},
        {"attributes and namespaces", "<r xmlns:l='urn:l'><p a='1' l:b='2'/><p c='3'/></r>", 7},
        {"processing instructions", "<r><?a?><?b c?></r>", 3},
        {"declarations", "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED><!ENTITY x 'y'>]><r/>", 4},
        // Every reference copies the entity's nodes, also without a callback.
        {"entity copies", "<!DOCTYPE r [" + entity + "]><r>&e;&e;&e;</r>", 1 + 1 + 3 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case passes at exactly its count and fails one below, which pins down the exact
        // tally.
        EXPECT_EQ(ParseError(c.bytes, kMaxXmlDocumentSize, c.nodes), "no error");
        EXPECT_EQ(ParseError(c.bytes, kMaxXmlDocumentSize, c.nodes - 1),
                  XmlTooManyNodesText(c.nodes - 1));
    }
    // The default message writes the limit with thousands separators.
    EXPECT_EQ(XmlTooManyNodesText(), "The document has more than 1,000,000 elements and attributes: too many to "
                                     "convert.");
}
