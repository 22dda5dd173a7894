/*
 * Indexes a parsed FictionBook document and answers the engine's questions about it. AfterLoad
 * finds the root, the XLink prefix, the content bodies and the notes body, then fills the
 * case-insensitive maps of binaries and notes and the section count. ClearDocument empties all of
 * these, along with the title-level cache and the picture cache, so no node of an old document
 * outlives a reload. Text readers walk nodes on demand and collapse whitespace, and GetTitleLevel
 * fills its cache as titles are asked about.
 */
#include "engine/book/FictionBook2.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

const QString kXLinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

bool SameTextIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trims every character from 0 to 32 at both ends.
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // This is wider than CollapseWhitespace: any code unit up to 32 is trimmed, control characters
    // included, so "\t\x01Anna \n" becomes "Anna".
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

bool IsCollapsibleSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
}

// Drops leading and trailing tab, LF, CR and space and turns each inner run into one space.
QString CollapseWhitespace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (IsCollapsibleSpace(c)) {
            // A run becomes a pending space only once text has been written, and that space is
            // written only before a following character. Leading and trailing runs therefore
            // vanish: "  a \n\t b  " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

bool IsParagraphLike(const QString& name)
{
    static const QStringList names = {QStringLiteral("p"), QStringLiteral("empty-line"),
                                      QStringLiteral("text-author"), QStringLiteral("v")};
    // Matched ignoring case, so "P" and "Empty-Line" count too.
    return names.contains(name, Qt::CaseInsensitive);
}

// A cell's colspan: a decimal integer, 1 when absent or unreadable.
int CellColspan(XmlNode cell)
{
    bool ok = false;
    const int value = TXML::GetAttribute(cell, QStringLiteral("colspan")).toInt(&ok, 10);
    // "3" gives 3, while an absent or non-numeric attribute gives 1.
    return ok ? value : 1;
}

} // namespace

bool TFictionBook2::CaseInsensitiveLess::operator()(const QString& a, const QString& b) const
{
    // A case-insensitive strict ordering: "Cover.JPG" and "cover.jpg" are one key in binaries_ and
    // notes_.
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

void TFictionBook2::Clear()
{
    TXML::Clear();
    sectionCount_ = 0;
}

void TFictionBook2::ClearDocument()
{
    TXML::ClearDocument();
    rootElement_ = XmlNode();
    xlinkPrefix_.clear();
    bodies_.clear();
    binaries_.clear();
    notes_.clear();
    sectionLevels_.clear();
    // The picture caches are emptied with the nodes, since their entries are keyed by this
    // document's binary ids.
    pictures_.Clear();
    notesBody_ = XmlNode();
}

void TFictionBook2::AfterLoad()
{
    TXML::AfterLoad();

    rootElement_ = Document().FirstChildElement(QStringLiteral("FictionBook"));
    // Thrown before any index below is filled.
    if (!rootElement_)
        throw EXmlError(QStringLiteral("The document has no FictionBook element"));

    const int attributes = rootElement_.AttributeCount();
    for (int i = 0; i < attributes; ++i) {
        // The first root attribute whose value is the XLink namespace, compared ignoring case,
        // gives the prefix; without one the prefix stays empty.
        if (SameTextIgnoringCase(rootElement_.AttributeValue(i), kXLinkNamespace)) {
            xlinkPrefix_ = XmlLocalName(rootElement_.AttributeName(i));
            break;
        }
    }

    const QString body = QStringLiteral("body");
    for (XmlNode b = rootElement_.FirstChildElement(body); b; b = b.NextSiblingElement(body)) {
        // A body named "Notes" in any case is kept apart from the content bodies. When there are
        // several, the earlier ones are in neither bodies_ nor notesBody_.
        if (SameTextIgnoringCase(GetAttribute(b, QStringLiteral("name")), QStringLiteral("Notes")))
            notesBody_ = b; // the last one wins
        else
            bodies_.push_back(b);
    }

    const QString binary = QStringLiteral("binary");
    for (XmlNode b = rootElement_.FirstChildElement(binary); b; b = b.NextSiblingElement(binary)) {
        const QString id = GetAttribute(b, QStringLiteral("id"));
        // Binaries without an id cannot be referred to and are skipped.
        if (!id.isEmpty())
            binaries_.emplace(id, b); // keeps the first of ids that differ only in case
    }

    IndexNotes();
    sectionCount_ = CalcSectionCount();
}

void TFictionBook2::IndexNotes()
{
    // Only sections directly inside the notes body, and their direct "p" children, are indexed;
    // deeper sections are never found by FindNote.
    if (!notesBody_)
        return;
    const QString section = QStringLiteral("section");
    const QString paragraph = QStringLiteral("p");
    const QString id = QStringLiteral("id");
    // In the order links are resolved; an id met again is not added again.
    const auto add = [this, &id](XmlNode note) {
        const QString key = GetAttribute(note, id);
        if (!key.isEmpty())
            notes_.emplace(key, note);
    };
    for (XmlNode s = notesBody_.FirstChildElement(section); s; s = s.NextSiblingElement(section)) {
        add(s);
        for (XmlNode p = s.FirstChildElement(paragraph); p; p = p.NextSiblingElement(paragraph))
            add(p);
    }
}

XmlNode TFictionBook2::GetBody(int index) const
{
    if (index < 0 || index >= BodyCount())
        throw std::out_of_range("TFictionBook2::GetBody: index out of range");
    return bodies_[size_t(index)];
}

XmlNode TFictionBook2::FindBinary(const QString& id) const
{
    const auto it = binaries_.find(id);
    return it == binaries_.end() ? XmlNode() : it->second;
}

int TFictionBook2::CountNestedSections(XmlNode element) const
{
    const QString section = QStringLiteral("section");
    int count = 0;
    for (XmlNode s = element.FirstChildElement(section); s; s = s.NextSiblingElement(section))
        count += 1 + CountNestedSections(s);
    return count;
}

int TFictionBook2::CalcSectionCount() const
{
    // Every body but the notes body, so a notes body that lost to a later one counts too.
    const QString body = QStringLiteral("body");
    int count = 0;
    for (XmlNode b = rootElement_.FirstChildElement(body); b; b = b.NextSiblingElement(body))
        if (b != notesBody_)
            count += CountNestedSections(b);
    return count;
}

QString TFictionBook2::GetElementText(XmlNode element)
{
    return element.TextContent();
}

QString TFictionBook2::GetNormalizedText(XmlNode element) const
{
    return CollapseWhitespace(element.TextContent());
}

QString TFictionBook2::GetAuthorName(XmlNode person) const
{
    QString result;
    auto appendPart = [&](const char* part) {
        // Each part is the first child element of that name. Parts are trimmed and joined with
        // single spaces, and the nickname is used only when the three names give nothing: "Jane",
        // no middle, "Doe" gives "Jane Doe".
        const QString text = GetElementText(person.FirstChildElement(QLatin1String(part)));
        if (text.isEmpty())
            return;
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += TrimControls(text);
    };
    appendPart("first-name");
    appendPart("middle-name");
    appendPart("last-name");
    if (result.isEmpty())
        appendPart("nickname");
    return result;
}

QString TFictionBook2::GetPersonList(XmlNode firstPerson) const
{
    QString list;
    const QString name = firstPerson.NodeName();
    // Walks the following siblings with the first person's element name, passing over other
    // elements between them, and joins the non-empty names with ", ".
    for (XmlNode p = firstPerson; p; p = p.NextSiblingElement(name)) {
        const QString person = GetAuthorName(p);
        if (person.isEmpty())
            continue;
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += TrimControls(person);
    }
    return list;
}

QString TFictionBook2::GetPlainText(XmlNode node) const
{
    // Text nodes are collapsed one by one, and paragraph-like elements are collapsed as a whole
    // and end in "\r\n". Other elements recurse into their children, and any other node type gives
    // nothing.
    switch (node.Type()) {
    case XmlNodeType::Text:
        return CollapseWhitespace(node.NodeValue());
    case XmlNodeType::Element: {
        if (IsParagraphLike(node.NodeName()))
            return CollapseWhitespace(node.TextContent()) + QStringLiteral("\r\n");
        QString text;
        for (XmlNode c = node.FirstChild(); c; c = c.NextSibling())
            text += GetPlainText(c);
        return text;
    }
    default:
        return QString();
    }
}

QString TFictionBook2::DescriptionText(const QString& path) const
{
    return GetElementText(FindElement(rootElement_, path));
}

QString TFictionBook2::GetAuthors() const
{
    const XmlNode first = FindElement(rootElement_, QStringLiteral("description/title-info/author"));
    return first ? GetPersonList(first) : QString();
}

QString TFictionBook2::GetBookTitle() const
{
    return DescriptionText(QStringLiteral("description/title-info/book-title"));
}

QString TFictionBook2::GetTranslators() const
{
    const XmlNode first = FindElement(rootElement_, QStringLiteral("description/title-info/translator"));
    return first ? GetPersonList(first) : QString();
}

QString TFictionBook2::GetPublisher() const
{
    return DescriptionText(QStringLiteral("description/publish-info/publisher"));
}

QString TFictionBook2::GetISBN() const
{
    return DescriptionText(QStringLiteral("description/publish-info/isbn"));
}

QString TFictionBook2::GetAnnotation() const
{
    return GetPlainText(FindElement(rootElement_, QStringLiteral("description/title-info/annotation")));
}

QString TFictionBook2::GetHRef(XmlNode element) const
{
    if (!element)
        return QString();
    // The attribute name is built from the bound prefix, for example "l:href", and a value "#n1"
    // becomes "n1".
    QString target = GetAttribute(element, xlinkPrefix_ + QStringLiteral(":href"));
    if (target.startsWith(QLatin1Char('#')))
        target.remove(0, 1);
    return target;
}

XmlNode TFictionBook2::FindNote(XmlNode link) const
{
    const QString target = GetHRef(link);
    // A link without a target finds nothing instead of looking up an empty id.
    if (target.isEmpty())
        return XmlNode();
    const auto it = notes_.find(target);
    return it == notes_.end() ? XmlNode() : it->second;
}

int TFictionBook2::GetTitleLevel(XmlNode title) const
{
    // Climb to the first section whose level is known (or past the last section), then
    // work the levels out downwards, remembering each.
    std::vector<XmlNode> unknown;
    int level = 0;
    // Only ancestors named "section" (any case) count, so a title whose parent is a body gets
    // level 0.
    for (XmlNode n = title.Parent(); n && SameTextIgnoringCase(n.NodeName(), QStringLiteral("section"));
         n = n.Parent()) {
        const auto known = sectionLevels_.find(n);
        if (known != sectionLevels_.end()) {
            level = known->second;
            break;
        }
        unknown.push_back(n);
    }
    // Take a title in C, inside B, inside A, where A and C have titles and B has none. The first
    // call stores A=1, B=1 and C=2 and returns 2; a later title in B stops at B and returns 1.
    for (auto section = unknown.rbegin(); section != unknown.rend(); ++section) {
        if (section->FirstChildElement(QStringLiteral("title")))
            ++level;
        sectionLevels_.emplace(*section, level);
    }
    return level;
}

bool TFictionBook2::GetTableSize(XmlNode table, int& rows, int& cols) const
{
    rows = 0;
    cols = 0;
    const QString tr = QStringLiteral("tr");
    for (XmlNode row = table.FirstChildElement(tr); row; row = row.NextSiblingElement(tr)) {
        ++rows;
        // 64-bit sum of 32-bit spans cannot overflow; the result is bounded below.
        int64_t sum = 0;
        // Only element children named exactly "th" or "td" add their colspan: a row holding "td"
        // and a "td" with colspan 3 gives 4.
        for (XmlNode cell = row.FirstChild(); cell; cell = cell.NextSibling()) {
            if (!cell.IsElement())
                continue;
            const QString name = cell.NodeName();
            if (name == QLatin1String("th") || name == QLatin1String("td"))
                sum += CellColspan(cell);
        }
        // Clamped while still 64-bit, so the int conversion stays in range. rows counts every
        // "tr", even one with no cells.
        cols = std::max(cols, int(std::min<int64_t>(sum, MaxTableColumns)));
    }
    return rows > 0 && cols > 0;
}
