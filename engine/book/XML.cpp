/*
 * Owns one parsed document behind a unique_ptr. LoadFromStream clears first, so a failed parse
 * leaves nothing loaded; on success it calls AfterLoad. The static helpers walk and read nodes and
 * do not depend on the document loaded here.
 */
#include "engine/book/XML.h"

#include <QIODevice>

void TXML::Clear()
{
    ClearDocument();
}

void TXML::ClearDocument()
{
    document_.reset();
}

void TXML::LoadFromStream(QIODevice& stream)
{
    Clear();
    document_ = XmlDocument::Parse(stream, QStringLiteral("FB2"), kMaxXmlDocumentSize, markupLimit_);
    AfterLoad();
}

XmlNode TXML::Document() const
{
    return document_ ? document_->Root() : XmlNode();
}

XmlNode TXML::FindElement(XmlNode start, const QString& path)
{
    if (!start)
        return XmlNode();
    XmlNode current = start;
    QStringView rest(path);
    if (rest.startsWith(QLatin1Char('/'))) {
        // Without an owner document the walk starts from start itself.
        if (XmlNode doc = start.OwnerDocument())
            current = doc;
        rest = rest.mid(1);
    }
    while (!rest.isEmpty()) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QStringView step;
        // For example, "a/b" takes step "a" and leaves "b". "a/" takes "a" and leaves nothing.
        // "a//b" leaves "/b", whose slash comes first, so "/b" becomes one step that no element
        // matches.
        if (slash > 0) {
            step = rest.left(slash);
            rest = rest.mid(slash + 1);
        } else {
            // No '/' left, or one in first place: the rest is a single step
            // (which no element name matches when it holds a '/').
            step = rest;
            rest = QStringView();
        }
        current = current.FirstChildElement(step.toString());
        if (!current)
            return XmlNode();
    }
    return current;
}

int TXML::GetNodeKind(XmlNode node)
{
    switch (node.Type()) {
    case XmlNodeType::Element:
        return 0;
    case XmlNodeType::Text:
        return 1;
    default:
        return 2;
    }
}

QString TXML::GetAttribute(XmlNode element, const QString& name)
{
    return element.Attribute(name);
}
