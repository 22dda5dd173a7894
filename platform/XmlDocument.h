#pragma once
// A small read-only DOM over libxml2: what the book model needs to walk a parsed
// FictionBook document. Parsing is locked down: no network, no DTD loading, no
// external entities, libxml2's default depth limit, nothing printed, and caps on
// the document's size and on how much markup it holds. libxml2's text-size limit
// holds only for documents with a DOCTYPE: without one no entity can expand, and
// large pictures must be read.

#include "platform/Errors.h"

#include <QString>

#include <functional>
#include <memory>

class QIODevice;
struct _xmlNode;
struct _xmlDoc;

// The largest document read: the tree costs tens of bytes per byte of XML, so larger
// input (a zip bomb, say) would take gigabytes. Real books stay well below it.
inline constexpr qint64 kMaxXmlDocumentSize = 100'000'000;

// The most elements, attributes and other markup (processing instructions, DTD
// declarations) a document may hold. Each costs a few hundred bytes in the tree and
// as much again in a converted book, so small markup within the size cap ("<p>a</p>"
// repeated) would take gigabytes. The largest real novels hold tens of thousands.
inline constexpr qint64 kMaxXmlNodes = 1'000'000;

// "The document is larger than 100 MB."
QString XmlTooLargeText(qint64 maxSize = kMaxXmlDocumentSize);
// "The document has more than 1,000,000 elements and attributes: too many to convert."
QString XmlTooManyNodesText(qint64 maxNodes = kMaxXmlNodes);

// A parse that failed; the message is the parser's first error, "Line N: reason"
// when it has a line.
class EXmlError : public EQuillError {
public:
    using EQuillError::EQuillError;
};

enum class XmlNodeType { Null, Document, Element, Text, Other };

// A handle to one node of a parsed document. Copying is cheap; a handle stays
// valid only while its XmlDocument lives. A default-made handle is the null node:
// every query on it gives an empty or null result.
class XmlNode {
public:
    XmlNode() = default;

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode&) const = default;

    XmlNodeType Type() const;
    bool IsElement() const { return Type() == XmlNodeType::Element; }
    // Elements: the name as written, "prefix:name". Text: "#text"; document: "#document".
    QString NodeName() const;
    // Text nodes: their text. Other nodes: empty.
    QString NodeValue() const;
    // All text below the node in document order (for a text node its value).
    QString TextContent() const;

    XmlNode Parent() const;
    XmlNode OwnerDocument() const;
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    int ChildCount() const;
    XmlNode Child(int index) const; // null outside 0..ChildCount()-1

    // Elements with exactly this name (case included); an empty name matches any.
    XmlNode FirstChildElement(const QString& name = QString()) const;
    XmlNode NextSiblingElement(const QString& name = QString()) const;

    // Attributes of an element in order: namespace declarations ("xmlns", "xmlns:l")
    // first, then the ordinary attributes. Names are qualified as written.
    int AttributeCount() const;
    QString AttributeName(int index) const;
    QString AttributeValue(int index) const;
    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name) const; // empty when absent

private:
    friend class XmlDocument;
    friend struct XmlNodeHash;
    explicit XmlNode(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

// Hashes a handle by its node, for tables that live no longer than the document.
struct XmlNodeHash {
    size_t operator()(const XmlNode& node) const noexcept { return std::hash<const void*>()(node.node_); }
};

// The local part of a qualified name: the text after the first ':', or all of it.
QString XmlLocalName(const QString& qualifiedName);

// One parsed document; owns the libxml2 tree and frees it on destruction.
class XmlDocument {
public:
    // Reads the whole device and parses it; the encoding comes from the document
    // (BOM, declaration, or UTF-8). Throws EXmlError on malformed or unsafe input,
    // once more than maxSize bytes have come from the device, and as soon as the
    // document holds more than maxNodes elements, attributes and other markup.
    static std::unique_ptr<XmlDocument> Parse(QIODevice& input, const QString& systemId,
                                              qint64 maxSize = kMaxXmlDocumentSize, qint64 maxNodes = kMaxXmlNodes);

    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlNode Root() const; // the document node

private:
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_;
};
