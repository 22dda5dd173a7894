#include "platform/XmlDocument.h"

#include "platform/Win1251.h"

#include <QByteArray>
#include <QIODevice>
#include <QLocale>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <array>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

#if LIBXML_VERSION >= 21200
using ErrorPtr = const xmlError*;
#else
using ErrorPtr = xmlError*;
#endif

QString FromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// libxml2 hands out malloc'ed strings from its content getters.
QString TakeXml(xmlChar* s)
{
    QString result = FromXml(s);
    xmlFree(s);
    return result;
}

// --- Windows-1251 input: glibc's iconv rejects 0x98, which books do contain. ---

struct Utf8Char {
    std::array<unsigned char, 3> bytes{};
    int size = 0;
};

std::array<Utf8Char, 256> g_win1251Utf8;

void BuildWin1251Table()
{
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = Win1251ToUni(all);
    for (int b = 0; b < 256; ++b) {
        const QByteArray utf8 = QString(text[b]).toUtf8();
        Utf8Char& entry = g_win1251Utf8[size_t(b)];
        entry.size = int(utf8.size());
        std::memcpy(entry.bytes.data(), utf8.constData(), size_t(utf8.size()));
    }
}

int Win1251ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    int used = 0;
    int written = 0;
    while (used < *inlen) {
        const Utf8Char& c = g_win1251Utf8[in[used]];
        if (written + c.size > *outlen)
            break;
        std::memcpy(out + written, c.bytes.data(), size_t(c.size));
        written += c.size;
        ++used;
    }
    *inlen = used;
    *outlen = written;
    return written;
}

// External entities and DTDs are never fetched, whatever the document asks for.
xmlParserInputPtr RefuseExternalEntity(const char* /*url*/, const char* /*id*/, xmlParserCtxtPtr /*ctxt*/)
{
    return nullptr;
}

void InitLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        BuildWin1251Table();
        // libxml2 registers a new handler itself; registering it twice would free it twice.
        xmlCharEncodingHandlerPtr handler = xmlNewCharEncodingHandler("WINDOWS-1251", Win1251ToUtf8, nullptr);
        if (handler) {
            if (xmlFindCharEncodingHandler("WINDOWS-1251") != handler)
                xmlRegisterCharEncodingHandler(handler);
            xmlAddEncodingAlias("WINDOWS-1251", "CP1251");
            xmlAddEncodingAlias("WINDOWS-1251", "X-CP1251");
        }
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
}

// Keeps the first error of a parse; nothing reaches stderr while it lives.
class ErrorCapture {
public:
    ErrorCapture()
        : oldStructured_(xmlStructuredError), oldStructuredContext_(xmlStructuredErrorContext),
          oldGeneric_(xmlGenericError), oldGenericContext_(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ErrorCapture::OnError);
        xmlSetGenericErrorFunc(nullptr, &ErrorCapture::Ignore);
    }
    ~ErrorCapture()
    {
        xmlSetStructuredErrorFunc(oldStructuredContext_, oldStructured_);
        xmlSetGenericErrorFunc(oldGenericContext_, oldGeneric_);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    QString Message() const
    {
        return first_.isEmpty() ? QStringLiteral("XML parse error") : first_;
    }

    // The first error of the gravest level seen: a fatal error outranks the
    // namespace errors that libxml2 reports and parses on from.
    void Record(ErrorPtr error)
    {
        if (!error || error->level < XML_ERR_ERROR)
            return;
        // A limit the tree builder hits ("huge text node") stops the parse as a
        // fatal error would, and is the cause of what follows.
        const int level = error->code == XML_ERR_NO_MEMORY ? XML_ERR_FATAL : error->level;
        Record(level, error->line, QString::fromUtf8(error->message ? error->message : "XML parse error"));
    }
    // An error of our own, as grave as the parser's fatal ones.
    void RecordFatal(int line, const QString& message) { Record(XML_ERR_FATAL, line, message); }

private:
    static void OnError(void* self, ErrorPtr error) { static_cast<ErrorCapture*>(self)->Record(error); }
    static void Ignore(void*, const char*, ...) {}

    void Record(int level, int line, const QString& message)
    {
        if (level <= level_)
            return;
        level_ = level;
        first_ = message.simplified(); // one line: some messages hold a second one
        if (line > 0)
            first_ = QStringLiteral("Line %1: %2").arg(line).arg(first_);
    }

    QString first_;
    int level_ = XML_ERR_NONE;
    xmlStructuredErrorFunc oldStructured_;
    void* oldStructuredContext_;
    xmlGenericErrorFunc oldGeneric_;
    void* oldGenericContext_;
};

// What one parse keeps beside libxml2's context (reached through its _private).
struct ParseState {
    ErrorCapture& errors;
    QIODevice& input;
    qint64 maxSize;
    qint64 maxNodes;
    qint64 bytesRead = 0;
    qint64 nodes = 0;
    bool doctype = false;
    bool rootSeen = false;
};

ParseState& StateOf(void* ctx)
{
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// The parser context's errors arrive with the context as user data.
void OnContextError(void* ctx, ErrorPtr error)
{
    if (ctx && static_cast<xmlParserCtxtPtr>(ctx)->_private)
        StateOf(ctx).errors.Record(error);
}

int ReadFromDevice(void* ctx, char* buffer, int len)
{
    ParseState& state = StateOf(ctx);
    const qint64 n = state.input.read(buffer, len);
    if (n < 0)
        return -1;
    state.bytesRead += n;
    // Stops a stream that grows past what may be read before its tree costs gigabytes.
    if (state.bytesRead > state.maxSize) {
        state.errors.RecordFatal(0, XmlTooLargeText(state.maxSize));
        return -1;
    }
    return int(n);
}

// Counts markup as the tree grows and stops the parse past the cap; false then.
bool CountNodes(void* ctx, qint64 count)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState& state = StateOf(ctx);
    state.nodes += count;
    if (state.nodes <= state.maxNodes)
        return true;
    state.errors.RecordFatal(0, XmlTooManyNodesText(state.maxNodes));
    ctxt->wellFormed = 0;
    xmlStopParser(ctxt);
    return false;
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    if (CountNodes(ctx, 1))
        xmlSAX2ProcessingInstruction(ctx, target, data);
}

// Elements and attributes (namespace declarations too) and processing instructions
// in the nodes from first on and below them.
qint64 MarkupIn(const xmlNode* first)
{
    qint64 count = 0;
    const xmlNode* top = first ? first->parent : nullptr;
    const xmlNode* node = first;
    while (node) {
        if (node->type == XML_PI_NODE)
            ++count;
        if (node->type == XML_ELEMENT_NODE) {
            ++count;
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
                ++count;
            for (const xmlAttr* a = node->properties; a; a = a->next)
                ++count;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && !node->next && node->parent != top)
            node = node->parent;
        node = node ? node->next : nullptr;
    }
    return count;
}

// libxml2 copies a parsed entity's nodes at each further reference without calling
// the handlers that count; they are counted here instead.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name)
{
    xmlEntityPtr entity = xmlSAX2GetEntity(ctx, name);
    if (entity && entity->children)
        CountNodes(ctx, MarkupIn(entity->children));
    return entity;
}

// Declarations of a DOCTYPE's internal subset: each takes memory as an element does.
// They are counted once made, as libxml2 takes over what they are given.
void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                  xmlChar* content)
{
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    CountNodes(ctx, 1);
}

void OnElementDecl(void* ctx, const xmlChar* name, int type, xmlElementContentPtr content)
{
    xmlSAX2ElementDecl(ctx, name, type, content);
    CountNodes(ctx, 1);
}

void OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree)
{
    xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, tree);
    CountNodes(ctx, 1);
}

void OnNotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId)
{
    xmlSAX2NotationDecl(ctx, name, publicId, systemId);
    CountNodes(ctx, 1);
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId,
                          const xmlChar* notationName)
{
    xmlSAX2UnparsedEntityDecl(ctx, name, publicId, systemId, notationName);
    CountNodes(ctx, 1);
}

void OnInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    StateOf(ctx).doctype = true;
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

// libxml2's depth limit, kept when the text-size limit is lifted (the option lifts both).
constexpr int kMaxDepth = 256;

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar** attributes)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState& state = StateOf(ctx);
    if (!state.rootSeen) {
        state.rootSeen = true;
        // A document without a DOCTYPE declares no entity, so nothing in it can
        // expand: large pictures (text nodes over 10 MB) may be read. A document
        // with a DOCTYPE keeps every limit.
        if (!state.doctype && !(ctxt->myDoc && ctxt->myDoc->intSubset))
            ctxt->options |= XML_PARSE_HUGE;
    }
    if (ctxt->nameNr > kMaxDepth) {
        state.errors.RecordFatal(ctxt->input ? ctxt->input->line : 0,
                                 QStringLiteral("Excessive depth in document: %1").arg(kMaxDepth));
        ctxt->wellFormed = 0;
        xmlStopParser(ctxt);
        return;
    }
    // Text nodes need no count of their own: each lies between two of these.
    if (!CountNodes(ctx, 1 + qint64(nbNamespaces) + qint64(nbAttributes)))
        return;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                          attributes);
}

struct ParserContextDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

bool SameName(const xmlChar* prefix, const xmlChar* local, const QByteArray& qualified)
{
    const char* name = reinterpret_cast<const char*>(local);
    if (!prefix)
        return qualified == name;
    const auto prefixLen = qsizetype(std::strlen(reinterpret_cast<const char*>(prefix)));
    return qualified.size() > prefixLen && qualified[prefixLen] == ':' &&
           qualified.startsWith(reinterpret_cast<const char*>(prefix)) &&
           std::strcmp(qualified.constData() + prefixLen + 1, name) == 0;
}

bool ElementNamed(const xmlNode* node, const QByteArray& name)
{
    return node->type == XML_ELEMENT_NODE &&
           (name.isEmpty() || SameName(node->ns ? node->ns->prefix : nullptr, node->name, name));
}

QString QualifiedName(const xmlChar* prefix, const xmlChar* local)
{
    return prefix ? FromXml(prefix) + QLatin1Char(':') + FromXml(local) : FromXml(local);
}

// One entry of an element's attribute list: a namespace declaration or an attribute.
struct AttributeRef {
    const xmlNs* ns = nullptr;
    xmlAttr* attr = nullptr;
    explicit operator bool() const { return ns || attr; }
};

AttributeRef AttributeByIndex(xmlNode* node, int index)
{
    if (index < 0)
        return {};
    for (const xmlNs* ns = node->nsDef; ns; ns = ns->next, --index)
        if (index == 0)
            return {ns, nullptr};
    for (xmlAttr* a = node->properties; a; a = a->next, --index)
        if (index == 0)
            return {nullptr, a};
    return {};
}

AttributeRef AttributeByName(xmlNode* node, const QByteArray& name)
{
    if (name == "xmlns" || name.startsWith("xmlns:")) {
        const QByteArray prefix = name.mid(6);
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
            const bool match = ns->prefix ? prefix == reinterpret_cast<const char*>(ns->prefix) : name == "xmlns";
            if (match)
                return {ns, nullptr};
        }
    }
    for (xmlAttr* a = node->properties; a; a = a->next)
        if (SameName(a->ns ? a->ns->prefix : nullptr, a->name, name))
            return {nullptr, a};
    return {};
}

QString NameOf(AttributeRef ref)
{
    if (ref.ns)
        return ref.ns->prefix ? QStringLiteral("xmlns:") + FromXml(ref.ns->prefix) : QStringLiteral("xmlns");
    return ref.attr ? QualifiedName(ref.attr->ns ? ref.attr->ns->prefix : nullptr, ref.attr->name) : QString();
}

QString ValueOf(AttributeRef ref)
{
    if (ref.ns)
        return FromXml(ref.ns->href);
    return ref.attr ? TakeXml(xmlNodeGetContent(reinterpret_cast<xmlNode*>(ref.attr))) : QString();
}

} // namespace

// --- XmlNode ---

XmlNodeType XmlNode::Type() const
{
    if (!node_)
        return XmlNodeType::Null;
    switch (node_->type) {
    case XML_ELEMENT_NODE:
        return XmlNodeType::Element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return XmlNodeType::Text;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return XmlNodeType::Document;
    default:
        return XmlNodeType::Other;
    }
}

QString XmlNode::NodeName() const
{
    switch (Type()) {
    case XmlNodeType::Null:
        return QString();
    case XmlNodeType::Element:
        return QualifiedName(node_->ns ? node_->ns->prefix : nullptr, node_->name);
    case XmlNodeType::Text:
        return QStringLiteral("#text");
    case XmlNodeType::Document:
        return QStringLiteral("#document");
    case XmlNodeType::Other:
        break;
    }
    return FromXml(node_->name);
}

QString XmlNode::NodeValue() const
{
    if (!node_ || Type() == XmlNodeType::Element || Type() == XmlNodeType::Document)
        return QString();
    return FromXml(node_->content);
}

QString XmlNode::TextContent() const
{
    return node_ ? TakeXml(xmlNodeGetContent(node_)) : QString();
}

XmlNode XmlNode::Parent() const
{
    return node_ ? XmlNode(node_->parent) : XmlNode();
}

XmlNode XmlNode::OwnerDocument() const
{
    if (!node_ || Type() == XmlNodeType::Document)
        return XmlNode();
    return XmlNode(reinterpret_cast<xmlNode*>(node_->doc));
}

XmlNode XmlNode::FirstChild() const
{
    return node_ ? XmlNode(node_->children) : XmlNode();
}

XmlNode XmlNode::NextSibling() const
{
    return node_ && Type() != XmlNodeType::Document ? XmlNode(node_->next) : XmlNode();
}

int XmlNode::ChildCount() const
{
    int n = 0;
    for (XmlNode c = FirstChild(); c; c = c.NextSibling())
        ++n;
    return n;
}

XmlNode XmlNode::Child(int index) const
{
    if (index < 0)
        return XmlNode();
    XmlNode c = FirstChild();
    for (; c && index > 0; --index)
        c = c.NextSibling();
    return c;
}

XmlNode XmlNode::FirstChildElement(const QString& name) const
{
    if (!node_)
        return XmlNode();
    const QByteArray wanted = name.toUtf8();
    for (xmlNode* c = node_->children; c; c = c->next)
        if (ElementNamed(c, wanted))
            return XmlNode(c);
    return XmlNode();
}

XmlNode XmlNode::NextSiblingElement(const QString& name) const
{
    if (!node_ || Type() == XmlNodeType::Document)
        return XmlNode();
    const QByteArray wanted = name.toUtf8();
    for (xmlNode* c = node_->next; c; c = c->next)
        if (ElementNamed(c, wanted))
            return XmlNode(c);
    return XmlNode();
}

int XmlNode::AttributeCount() const
{
    if (!IsElement())
        return 0;
    int n = 0;
    for (const xmlNs* ns = node_->nsDef; ns; ns = ns->next)
        ++n;
    for (const xmlAttr* a = node_->properties; a; a = a->next)
        ++n;
    return n;
}

QString XmlNode::AttributeName(int index) const
{
    return IsElement() ? NameOf(AttributeByIndex(node_, index)) : QString();
}

QString XmlNode::AttributeValue(int index) const
{
    return IsElement() ? ValueOf(AttributeByIndex(node_, index)) : QString();
}

bool XmlNode::HasAttribute(const QString& name) const
{
    return IsElement() && AttributeByName(node_, name.toUtf8());
}

QString XmlNode::Attribute(const QString& name) const
{
    return IsElement() ? ValueOf(AttributeByName(node_, name.toUtf8())) : QString();
}

QString XmlTooLargeText(qint64 maxSize)
{
    const QString size = maxSize % 1'000'000 == 0 ? QStringLiteral("%1 MB").arg(maxSize / 1'000'000)
                                                  : QStringLiteral("%1 bytes").arg(maxSize);
    return QStringLiteral("The document is larger than %1.").arg(size);
}

QString XmlTooManyNodesText(qint64 maxNodes)
{
    return QStringLiteral("The document has more than %1 elements and attributes: too many to convert.")
        .arg(QLocale(QLocale::English).toString(maxNodes));
}

QString XmlLocalName(const QString& qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// --- XmlDocument ---

std::unique_ptr<XmlDocument> XmlDocument::Parse(QIODevice& input, const QString& systemId, qint64 maxSize,
                                                qint64 maxNodes)
{
    InitLibxml();
    ErrorCapture errors;
    ParseState state{errors, input, maxSize, maxNodes};
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw EXmlError(QStringLiteral("out of memory"));
    ctxt->_private = &state;
    ctxt->sax->serror = &OnContextError;
    ctxt->sax->comment = nullptr; // comments are dropped
    ctxt->sax->internalSubset = &OnInternalSubset;
    ctxt->sax->startElementNs = &OnStartElement;
    ctxt->sax->processingInstruction = &OnProcessingInstruction;
    ctxt->sax->getEntity = &OnGetEntity;
    ctxt->sax->entityDecl = &OnEntityDecl;
    ctxt->sax->elementDecl = &OnElementDecl;
    ctxt->sax->attributeDecl = &OnAttributeDecl;
    ctxt->sax->notationDecl = &OnNotationDecl;
    ctxt->sax->unparsedEntityDecl = &OnUnparsedEntityDecl;

    // Predefined and internal entities become text; external ones are refused by the
    // loader above. No DTD is loaded, nothing is fetched, and libxml2's limits on
    // depth and entity expansion stay on; only a document without a DOCTYPE has its
    // text-size limit lifted (at its root element, above).
    const int options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING;
    const QByteArray url = systemId.toUtf8();
    xmlDocPtr doc = xmlCtxtReadIO(ctxt.get(), ReadFromDevice, nullptr, ctxt.get(), url.constData(), nullptr, options);
    if (!doc)
        throw EXmlError(errors.Message());
    std::unique_ptr<XmlDocument> result(new XmlDocument(doc));
    // An entity's own parse may hit the cap and end without failing the document.
    if (!ctxt->wellFormed || state.nodes > maxNodes)
        throw EXmlError(errors.Message());
    return result;
}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(doc_);
}

XmlNode XmlDocument::Root() const
{
    return XmlNode(reinterpret_cast<xmlNode*>(doc_));
}
