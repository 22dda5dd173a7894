#pragma once
// TXML: one parsed XML document and three small navigation helpers.

#include "platform/XmlDocument.h"

#include <QString>

#include <memory>

class QIODevice;

class TXML {
public:
    TXML() = default;
    virtual ~TXML() = default;
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;

    virtual void Clear();
    // Called after every successful parse.
    virtual void AfterLoad() {}
    // Frees the document; every node handed out becomes invalid.
    virtual void ClearDocument();
    // Clears, parses the whole stream (encoding from the document itself), then
    // runs AfterLoad. Every error propagates unchanged; a document with more markup
    // than MarkupLimit() is refused while it is read.
    virtual void LoadFromStream(QIODevice& stream);

    // The most elements and attributes a document may hold; kMaxXmlNodes unless set.
    qint64 MarkupLimit() const { return markupLimit_; }
    void SetMarkupLimit(qint64 maxNodes) { markupLimit_ = maxNodes; }

    // The document node; null when nothing is loaded.
    XmlNode Document() const;

    // Walks a '/'-separated path of exact element names from Start; a leading '/'
    // starts at Start's document. An empty path gives Start; null when a step fails.
    static XmlNode FindElement(XmlNode start, const QString& path);
    // 0 element, 1 text, 2 anything else.
    static int GetNodeKind(XmlNode node);
    // The attribute with exactly this name, or empty.
    static QString GetAttribute(XmlNode element, const QString& name);

private:
    std::unique_ptr<XmlDocument> document_;
    qint64 markupLimit_ = kMaxXmlNodes;
};
