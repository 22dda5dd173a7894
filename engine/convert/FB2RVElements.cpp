// The element walk of the conversion: which FB2 element becomes which block,
// paragraph, picture, table or footnote of the document, and in what order.

#include "engine/convert/FB2RVConvertor.h"
#include "engine/convert/Hyphenation.h"
#include "platform/Win1251.h"

#include <QColor>
#include <QLatin1String>
#include <QLocale>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Counts one level of nesting for as long as it lives.
class TLevel {
public:
    // Raises the counter for the lifetime of the scope and lowers it on any exit, including an
    // exception, so WalkDepth and NoteDepth stay balanced.
    explicit TLevel(int& depth) : depth_(depth) { ++depth_; }
    ~TLevel() { --depth_; }
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;

private:
    int& depth_;
};

bool Named(XmlNode element, const char* name)
{
    return element.NodeName() == QLatin1String(name);
}

// A span attribute: a decimal integer, 1 when absent or unreadable.
int SpanAttribute(XmlNode cell, const QString& name)
{
    bool ok = false;
    // Both a missing attribute and text such as "2x" fail toInt and give 1. Any readable value,
    // including 0 or a negative one, passes through unchanged, and the caller clamps it.
    const int value = TXML::GetAttribute(cell, name).toInt(&ok, 10);
    return ok ? value : 1;
}

bool IsSourceSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

// Pretty-printed sources indent and wrap paragraphs: each run of XML whitespace
// reads as one space. Other spaces (no-break and the like) stay.
QString CollapseSpaces(const QString& text)
{
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    // Most text has nothing to collapse: it is returned as it is, without a copy.
    qsizetype i = 0;
    // Finds the first place that needs rewriting: a tab, newline or CR, or a space followed by
    // another source space. A lone plain space needs nothing.
    while (i < size) {
        const char16_t u = chars[i].unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r'
            || (u == u' ' && i + 1 < size && IsSourceSpace(chars[i + 1].unicode())))
            break;
        ++i;
    }
    if (i == size)
        return text;
    QString result;
    result.reserve(size);
    result.append(chars, i);
    bool space = false;
    // From that point each run of source whitespace becomes one space. For example, "a \n\tb"
    // becomes "a b".
    for (; i < size; ++i) {
        if (IsSourceSpace(chars[i].unicode())) {
            if (!space)
                result += QLatin1Char(' ');
            space = true;
        } else {
            result += chars[i];
            space = false;
        }
    }
    return result;
}

} // namespace

uint8_t ParseAlign(const QString& align)
{
    if (align.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
        return 1;
    if (align.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return 2;
    if (align.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return 3;
    return 0;
}

// --- Conversion ---

void TFB2RVConvertor::Convert(const TFictionBook2& book, TReportRichView& document, const TBookScheme& scheme,
                              TSectionProgressEvent onProgress, int headFootHeight)
{
    // Whatever happens, nothing of this call is kept beyond it.
    struct TEndOfCall {
        // Runs on normal return and on an error alike. It drops the callback, queued notes, note
        // tables, held text and depth counters, and points CurrentData back at the document.
        TFB2RVConvertor& self;
        ~TEndOfCall()
        {
            self.OnProgress = nullptr;
            self.ClearNoteQueue();
            self.CurrentData = self.RichView;
            self.NoteTables.Clear();
            self.PendingText.reset();
            self.WalkDepth = 0;
            self.NoteDepth = 0;
        }
    } endOfCall{*this};

    Book = &book;
    RichView = &document;
    Scheme = &scheme;
    CurrentData = &document;

    // The document is emptied before the style sheet it uses is reset.
    document.Clear();
    ResetStyleState();
    ClearNoteQueue();
    NoteTables.Clear();
    ParagraphStarted = false;
    PendingText.reset();
    SectionsDone = 0;
    WalkDepth = 0;
    NoteDepth = 0;
    HeadFootHeight = headFootHeight;
    OnProgress = std::move(onProgress);
    // The limits are applied afresh each call, so a SetDocumentLimits takes effect from the next
    // Convert on.
    ItemsLeft = MaxItems;
    CharsLeft = MaxChars;

    for (int i = 0; i < book.BodyCount(); ++i)
        ProcessBody(book.GetBody(i));
    // The final report comes after the last body, even for a book with no sections.
    DoProgress();
}

void TFB2RVConvertor::DoProgress()
{
    if (OnProgress)
        OnProgress(SectionsDone);
}

// --- Blocks ---

template <size_t N>
const TFB2RVConvertor::TChildRule* TFB2RVConvertor::FindRule(const TChildRule (&rules)[N], const QString& name)
{
    // Linear search; the first rule in table order whose name matches exactly wins.
    const auto rule = std::find_if(std::begin(rules), std::end(rules),
                                   [&name](const TChildRule& r) { return name == QLatin1String(r.Name); });
    return rule != std::end(rules) ? rule : nullptr;
}

template <size_t N>
void TFB2RVConvertor::WalkChildren(XmlNode parent, const TChildRule (&rules)[N], bool flushNotes)
{
    // Only element children are visited; text between them is ignored at this level.
    for (XmlNode child = parent.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (const TChildRule* rule = FindRule(rules, child.NodeName()))
            (this->*rule->Handler)(child);
        else
            ProcessUnknown(child);
        if (flushNotes)
            FlushNotes();
    }
}

template <size_t N>
void TFB2RVConvertor::WalkBlock(XmlNode element, TStyleKind kind, const TChildRule (&rules)[N])
{
    // On an error Leave is skipped, and the block's destructor only drops the block from the
    // stack, without adding a spacer.
    TStyleBlock block(*this, kind);
    WalkChildren(element, rules);
    block.Leave();
}

void TFB2RVConvertor::ContentBlock(XmlNode element, TStyleKind kind, void (TFB2RVConvertor::*content)(XmlNode))
{
    TStyleBlock block(*this, kind);
    (this->*content)(element);
    block.Leave();
}

void TFB2RVConvertor::ProcessBody(XmlNode body)
{
    static const TChildRule rules[] = {
        {"image", &TFB2RVConvertor::ProcessImage},
        {"title", &TFB2RVConvertor::ProcessBookTitle},
        {"epigraph", &TFB2RVConvertor::ProcessEpigraph},
        {"section", &TFB2RVConvertor::ProcessSection},
    };
    // Text standing directly in the body is converted as in a section: each run of
    // it is one section text block, without a title, and notes follow each child.
    static const TChildRule text[] = {
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"cite", &TFB2RVConvertor::ProcessCite},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
        {"table", &TFB2RVConvertor::ProcessTable},
    };
    // The open run of loose body text, if any. A new run is opened by the first text child after a
    // title, epigraph or section.
    std::optional<TStyleBlock> run;
    for (XmlNode child = body.FirstChildElement(); child; child = child.NextSiblingElement()) {
        const QString name = child.NodeName();
        // Text rules are tried first, so a name in both tables would be handled as text.
        if (const TChildRule* rule = FindRule(text, name)) {
            if (!run)
                run.emplace(*this, TStyleKind::SectionText);
            (this->*rule->Handler)(child);
            FlushNotes();
        } else if (const TChildRule* rule = FindRule(rules, name)) {
            // A picture stays inside the run; a title, epigraph or section ends it.
            if (run && rule->Handler != &TFB2RVConvertor::ProcessImage) {
                // Leave before reset so the run closes normally, with its spacer after it.
                run->Leave();
                run.reset();
            }
            (this->*rule->Handler)(child);
        } else {
            ProcessUnknown(child);
        }
    }
    if (run)
        run->Leave();
}

void TFB2RVConvertor::ProcessSection(XmlNode section)
{
    // Beyond the depth cap the section and everything in it go to ProcessUnknown.
    if (WalkDepth >= MaxWalkDepth) {
        ProcessUnknown(section);
        return;
    }
    static const TChildRule rules[] = {
        {"image", &TFB2RVConvertor::ProcessImage},
        {"title", &TFB2RVConvertor::ProcessSectionTitle},
        {"epigraph", &TFB2RVConvertor::ProcessEpigraph},
        {"annotation", &TFB2RVConvertor::ProcessAnnotation},
        {"section", &TFB2RVConvertor::ProcessSection},
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"cite", &TFB2RVConvertor::ProcessCite},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
        {"table", &TFB2RVConvertor::ProcessTable},
    };
    {
        // The level and block close before the count rises, so a nested section is counted before
        // the section holding it.
        TLevel level(WalkDepth);
        TStyleBlock block(*this, TStyleKind::SectionText);
        WalkChildren(section, rules, true);
        block.Leave();
    }
    // Every section counts here, nested ones too, and so do sections walked inside a footnote.
    ++SectionsDone;
    DoProgress();
}

void TFB2RVConvertor::ProcessBookTitle(XmlNode title)
{
    ContentBlock(title, TStyleKind::BookTitle, &TFB2RVConvertor::ProcessTitleContent);
}

void TFB2RVConvertor::ProcessSectionTitle(XmlNode title)
{
    // Converted before anything else: a title Windows-1251 cannot hold fails the
    // conversion whether or not it goes into the contents.
    const int level = Book->GetTitleLevel(title);
    const QByteArray name = UniToWin1251(Book->GetNormalizedText(title));

    TStyleBlock block(*this, TStyleKind::SectionTitle);
    // A title joins the contents only when its level is within the scheme's TOCLevels and its text
    // is not empty after conversion.
    if (level <= Scheme->TOCLevels && !name.isEmpty())
        RichView->AddNamedCheckpoint(name, level);
    ProcessTitleContent(title);
    block.Leave();
}

void TFB2RVConvertor::ProcessPoemTitle(XmlNode title)
{
    ContentBlock(title, TStyleKind::PoemTitle, &TFB2RVConvertor::ProcessTitleContent);
}

void TFB2RVConvertor::ProcessTitleContent(XmlNode title)
{
    static const TChildRule rules[] = {
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
    };
    WalkChildren(title, rules);
}

void TFB2RVConvertor::ProcessEpigraph(XmlNode epigraph)
{
    static const TChildRule rules[] = {
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"cite", &TFB2RVConvertor::ProcessCite},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
        {"text-author", &TFB2RVConvertor::ProcessTextAuthor},
    };
    WalkBlock(epigraph, TStyleKind::Epigraph, rules);
}

void TFB2RVConvertor::ProcessAnnotation(XmlNode annotation)
{
    static const TChildRule rules[] = {
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"cite", &TFB2RVConvertor::ProcessCite},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"table", &TFB2RVConvertor::ProcessTable},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
    };
    WalkBlock(annotation, TStyleKind::Annotation, rules);
}

void TFB2RVConvertor::ProcessCite(XmlNode cite)
{
    static const TChildRule rules[] = {
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"table", &TFB2RVConvertor::ProcessTable},
        {"text-author", &TFB2RVConvertor::ProcessTextAuthor},
    };
    WalkBlock(cite, TStyleKind::Cite, rules);
}

void TFB2RVConvertor::ProcessPoem(XmlNode poem)
{
    static const TChildRule rules[] = {
        {"title", &TFB2RVConvertor::ProcessPoemTitle},
        {"epigraph", &TFB2RVConvertor::ProcessEpigraph},
        {"stanza", &TFB2RVConvertor::ProcessStanza},
        {"text-author", &TFB2RVConvertor::ProcessTextAuthor},
        {"date", &TFB2RVConvertor::ProcessDate},
    };
    WalkBlock(poem, TStyleKind::Poem, rules);
}

void TFB2RVConvertor::ProcessStanza(XmlNode stanza)
{
    static const TChildRule rules[] = {
        {"title", &TFB2RVConvertor::ProcessPoemTitle},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"v", &TFB2RVConvertor::ProcessVerse},
    };
    WalkBlock(stanza, TStyleKind::Stanza, rules);
}

void TFB2RVConvertor::ProcessVerse(XmlNode verse)
{
    ContentBlock(verse, TStyleKind::Verse, &TFB2RVConvertor::ProcessParagraph);
}

void TFB2RVConvertor::ProcessSubtitle(XmlNode subtitle)
{
    ContentBlock(subtitle, TStyleKind::Subtitle, &TFB2RVConvertor::ProcessParagraph);
}

void TFB2RVConvertor::ProcessTextAuthor(XmlNode textAuthor)
{
    ContentBlock(textAuthor, TStyleKind::TextAuthor, &TFB2RVConvertor::ProcessParagraph);
}

void TFB2RVConvertor::ProcessDate(XmlNode date)
{
    ContentBlock(date, TStyleKind::Date, &TFB2RVConvertor::ProcessParagraph);
}

// --- Paragraphs and text ---

void TFB2RVConvertor::ProcessParagraph(XmlNode paragraph)
{
    // Each paragraph starts fresh: no paragraph style chosen yet, no held text and only the base
    // font. The base font is popped when this function returns, after the final flush.
    ParagraphStarted = false;
    PendingText.reset();
    ClearFontStack();
    TFontScope base(*this, &TFB2RVConvertor::PushBaseFont);
    ProcessInline(paragraph);
    // The paragraph ends without the source's whitespace.
    if (PendingText && PendingText->Text.endsWith(QLatin1Char(' ')))
        PendingText->Text.chop(1);
    FlushText();
}

void TFB2RVConvertor::ProcessInline(XmlNode element)
{
    static const std::pair<const char*, TFontScope::TPush> modifiers[] = {
        {"emphasis", &TFB2RVConvertor::PushEmphasisFont},
        {"strong", &TFB2RVConvertor::PushStrongFont},
        {"strikethrough", &TFB2RVConvertor::PushStrikeFont},
        {"sub", &TFB2RVConvertor::PushSubFont},
        {"sup", &TFB2RVConvertor::PushSupFont},
        {"code", &TFB2RVConvertor::PushCodeFont},
    };
    for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
        const int kind = TXML::GetNodeKind(child);
        // Text nodes become text, and comments and other non-element nodes are skipped. Only
        // elements count against the depth cap.
        if (kind == 1) {
            ProcessTextNode(child);
            continue;
        }
        if (kind != 0)
            continue;
        if (WalkDepth >= MaxWalkDepth) {
            ProcessUnknown(child);
            continue;
        }
        TLevel level(WalkDepth);
        const QString name = child.NodeName();
        const auto modifier = std::find_if(std::begin(modifiers), std::end(modifiers),
                                           [&name](const auto& m) { return name == QLatin1String(m.first); });
        if (modifier != std::end(modifiers)) {
            // Each modifier pushes a font derived from the current one, and the font is popped
            // when the scope ends. Nested modifiers therefore combine: strong inside emphasis gets
            // both.
            TFontScope font(*this, modifier->second);
            ProcessInline(child);
        } else if (name == QLatin1String("style")) {
            ProcessInline(child);
        } else if (name == QLatin1String("a")) {
            ProcessLink(child);
        } else if (name == QLatin1String("image")) {
            ProcessImage(child);
        } else {
            ProcessUnknown(child);
        }
    }
}

void TFB2RVConvertor::ProcessTextNode(XmlNode text)
{
    // For example, in "<p> Hi <emphasis> you</emphasis> </p>", " Hi " loses its leading space
    // because the paragraph has not started, and is held as "Hi ". " you" loses its space because
    // the held text ends with one. The final " " is kept, but the paragraph's end chops it to
    // empty, and an empty text is never added.
    QString value = CollapseSpaces(text.NodeValue());
    // No space at the paragraph's start, and none doubled where two nodes meet.
    if (value.startsWith(QLatin1Char(' '))
        && (!ParagraphStarted || (PendingText && PendingText->Text.endsWith(QLatin1Char(' ')))))
        value.remove(0, 1);
    if (value.isEmpty())
        return;
    // The previous node is written only now, with its own font and paragraph style, because it is
    // known not to be the paragraph's end.
    FlushText();
    int32_t para = -1;
    // Only the paragraph's first text item carries a paragraph style; later ones pass -1 to
    // continue it.
    if (!ParagraphStarted) {
        para = GetParaStyle();
        ParagraphStarted = true;
    }
    // The font and hyphenation setting are taken now, while this node's font is still on the
    // stack.
    PendingText = TPendingText{value, CurrentFont(), para, Settings(CurrentStyle()).Hyphenation};
}

void TFB2RVConvertor::FlushText()
{
    if (!PendingText)
        return;
    // Taken out and cleared before AddText, so the text cannot be written twice even if AddText
    // throws.
    TPendingText text = std::move(*PendingText);
    PendingText.reset();
    if (text.Text.isEmpty())
        return;
    AddText(text.Hyphenate ? Hyphenate(text.Text) : text.Text, text.Font, text.Para, 0);
}

void TFB2RVConvertor::ProcessEmptyLine(XmlNode emptyLine)
{
    (void)emptyLine;
    TFontScope base(*this, &TFB2RVConvertor::PushBaseFont);
    // An empty line is a paragraph holding a single space in the base font.
    AddText(QStringLiteral(" "), base.Font(), GetParaStyle(), 0);
}

// --- Pictures ---

void TFB2RVConvertor::ProcessImage(XmlNode image)
{
    const QString ref = Book->GetHRef(image);
    if (ref.isEmpty())
        return;
    const XmlNode parent = image.Parent();
    // A picture standing directly in a body or section is a centred block of its own; anywhere
    // else it sits inline in the paragraph.
    const bool block = Named(parent, "body") || Named(parent, "section");
    // The body band the page leaves between its margins, header and footer.
    const int64_t width = int64_t(Scheme->PageWidth) - Scheme->MarginLeft - Scheme->MarginRight;
    // For example, a page 1000 high with margins of 50 and 50 and a header plus footer of 40
    // leaves 860.
    const int64_t height =
        int64_t(Scheme->PageHeight) - Scheme->MarginTop - Scheme->MarginBottom - int64_t(HeadFootHeight);
    // Clamps to the int range, so margins larger than the page give 0 instead of a negative size.
    const auto toInt = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); };
    TSharedBitmap picture; // shared with every other showing of the picture at this size
    try {
        // Only block pictures may be enlarged, and only when the scheme asks for it.
        picture = Book->GetPicture(ref, toInt(width), toInt(height), block && Scheme->EnlargeImages,
                                   Scheme->BookColors);
        if (!picture)
            return;
    } catch (const EPicturesTooLarge&) {
        // Rethrown so an oversized book fails the whole conversion, while any other error only
        // drops this one picture.
        throw; // the book as a whole is refused
    } catch (const std::exception&) {
        return; // a picture that cannot be read or decoded leaves no trace
    }
    // The text before an inline picture is not the paragraph's end.
    if (!block)
        FlushText();
    // The item is counted before it is placed, so a picture that then fails to be placed still
    // counts against the limit.
    Spend(1, 0);
    try {
        if (block) {
            CurrentData->AddPicture(QString(), std::move(picture), GetCenterPara());
        } else {
            // An inline picture that comes first in its paragraph starts the paragraph itself.
            const int32_t para = ParagraphStarted ? -1 : GetParaStyle();
            CurrentData->AddPicture(QString(), std::move(picture), para);
            ParagraphStarted = true;
        }
    } catch (const std::exception&) {
        // Nor does one that cannot be placed.
    }
}

void TFB2RVConvertor::SetDocumentLimits(int64_t items, int64_t chars)
{
    MaxItems = items;
    MaxChars = chars;
}

void TFB2RVConvertor::Spend(int64_t items, int64_t chars)
{
    // Subtract first, then check: with MaxItems at 2,000,000, the 2,000,001st item throws. The
    // limits are formatted with English digit grouping, for example "2,000,000".
    ItemsLeft -= items;
    CharsLeft -= chars;
    const QLocale english(QLocale::English);
    if (ItemsLeft < 0)
        throw EQuillError(QStringLiteral("The book makes a document of more than %1 paragraphs, pictures and table "
                                         "cells: too many to convert.")
                              .arg(english.toString(qlonglong(MaxItems))));
    if (CharsLeft < 0)
        throw EQuillError(QStringLiteral("The book makes a document of more than %1 characters: too much text to "
                                         "convert.")
                              .arg(english.toString(qlonglong(MaxChars))));
}

// --- Links and footnotes ---

void TFB2RVConvertor::ProcessLink(XmlNode link)
{
    // A link whose target FindNote resolves is queued as a footnote reference and shown in the
    // superscript font. Any other link gets the link font. Either way its content is converted
    // inside that font.
    const bool isNote = !Book->FindNote(link).IsNull();
    if (isNote)
        QueueNote(link);
    TFontScope font(*this, isNote ? &TFB2RVConvertor::PushSupFont : &TFB2RVConvertor::PushLinkFont);
    ProcessInline(link);
}

void TFB2RVConvertor::QueueNote(XmlNode link)
{
    NoteQueue.push_back(link);
}

XmlNode TFB2RVConvertor::DequeueNote()
{
    if (NoteQueue.empty())
        return XmlNode();
    const XmlNode link = NoteQueue.front();
    NoteQueue.pop_front();
    return link;
}

void TFB2RVConvertor::ClearNoteQueue()
{
    NoteQueue.clear();
}

template <class Fill>
void TFB2RVConvertor::FillTable(std::unique_ptr<TRVTableItemInfo> table, TCustomRVData& owner, Fill fill)
{
    // The table and each of its cells count as items: 3 rows by 4 columns spend 13.
    Spend(1 + int64_t(table->RowCount()) * table->ColCount(), 0);
    TCustomRVData* const current = CurrentData;
    try {
        // On an error the table is still appended with what it holds, and CurrentData is restored
        // before the error passes on.
        fill(*table);
    } catch (...) {
        CurrentData = current;
        owner.AddItem(QString(), std::move(table));
        throw;
    }
    CurrentData = current;
    owner.AddItem(QString(), std::move(table));
}

void TFB2RVConvertor::FlushNotes()
{
    // A note's own references wait for the flush that emits the note, so its
    // content never leaves its cell; they follow it in that flush.
    if (NoteDepth > 0)
        return;
    // References made in the text are all emitted, one table each. A note referred
    // to from inside a note is emitted at most once per flush, which ends cycles.
    const size_t fromText = NoteQueue.size();
    size_t taken = 0;
    std::vector<XmlNode> emitted;
    // The loop runs until the queue is empty, so references queued while a note is emitted are
    // handled in this same flush.
    while (const XmlNode link = DequeueNote()) {
        const bool fromNote = taken++ >= fromText;
        const XmlNode note = Book->FindNote(link);
        if (!note)
            continue;
        const bool seen = std::find(emitted.begin(), emitted.end(), note) != emitted.end();
        // For example, text refers to A and B, and note A refers to A again. The third link is
        // from a note and A is already emitted, so it is skipped. Two references to A from the
        // text still give two tables.
        if (fromNote && seen)
            continue;
        if (!seen)
            emitted.push_back(note);
        EmitNote(link, note);
    }
}

void TFB2RVConvertor::EmitNote(XmlNode link, XmlNode note)
{
    static const TChildRule rules[] = {
        {"image", &TFB2RVConvertor::ProcessImage},
        {"epigraph", &TFB2RVConvertor::ProcessEpigraph},
        {"annotation", &TFB2RVConvertor::ProcessAnnotation},
        {"section", &TFB2RVConvertor::ProcessSection},
        {"p", &TFB2RVConvertor::ProcessParagraph},
        {"poem", &TFB2RVConvertor::ProcessPoem},
        {"subtitle", &TFB2RVConvertor::ProcessSubtitle},
        {"cite", &TFB2RVConvertor::ProcessCite},
        {"empty-line", &TFB2RVConvertor::ProcessEmptyLine},
        {"table", &TFB2RVConvertor::ProcessTable},
    };
    // The note's label is the link's text with whitespace collapsed and trimmed at both ends.
    QString label = CollapseSpaces(link.TextContent());
    if (label.startsWith(QLatin1Char(' ')))
        label.remove(0, 1);
    if (label.endsWith(QLatin1Char(' ')))
        label.chop(1);
    // A second column for the label appears only when the scheme asks for it and the label is not
    // empty.
    const int columns = Scheme->CopyHRefLink && !label.isEmpty() ? 2 : 1;

    TStyleBlock block(*this, TStyleKind::Footnote);
    auto table = std::make_unique<TRVTableItemInfo>(1, columns);
    table->ParaNo = GetCenterPara();
    table->BorderColor = QColor(Qt::black);
    table->CellBorderColor = QColor(Qt::white);
    table->VisibleBorders = {true, true, false, true};
    table->BorderWidth = 1;
    table->BorderVSpacing = 0;
    table->BorderHSpacing = 0;
    table->CellBorderWidth = 0;
    table->CellPadding = 2;
    table->CellVSpacing = 0;
    table->CellHSpacing = 0;
    const auto fill = [&](TRVTableItemInfo& t) {
        t.Cells(0, 0)->BestWidth = -100;
        t.Cells(0, 0)->Clear();
        if (columns == 2) {
            t.Cells(0, 0)->BestWidth = -1;
            t.Cells(0, 1)->BestWidth = -99;
            t.Cells(0, 1)->Clear();
            // The label goes into the first cell in superscript. That font is popped when the if
            // block ends, before the note's content is converted.
            CurrentData = t.Cells(0, 0);
            TFontScope sup(*this, &TFB2RVConvertor::PushSupFont);
            AddNoWrapText(label);
        }
        t.BestWidth = -100;
        // The note's content goes into the last cell: the only cell, or the one after the label.
        CurrentData = t.Cells(0, columns - 1);

        // While this is raised, nested FlushNotes calls return at once and tables go to
        // NoteTables, so a cell never receives a note or a table.
        TLevel inNote(NoteDepth);
        // A section note converts its children; any other note element is converted as one
        // paragraph.
        if (Named(note, "section"))
            WalkChildren(note, rules);
        else
            ProcessParagraph(note);
    };
    try {
        // The footnote table always goes into the main document, whatever part was current.
        FillTable(std::move(table), *RichView, fill);
    } catch (...) {
        // Tables collected inside the note follow it on success and on error alike.
        RichView->TakeItemsFrom(NoteTables);
        throw;
    }
    RichView->TakeItemsFrom(NoteTables);
    block.Leave();
}

// --- Tables ---

void TFB2RVConvertor::ProcessTable(XmlNode table)
{
    int rows = 0;
    int cols = 0;
    // A table whose size GetTableSize cannot give is skipped entirely.
    if (!Book->GetTableSize(table, rows, cols))
        return;
    // Limits rows so rows times columns stays near MaxTableCells. For example, 1000 columns allow
    // 250 rows, and 300,000 columns still keep 1 row.
    rows = std::min(rows, std::max(1, MaxTableCells / cols));

    auto item = std::make_unique<TRVTableItemInfo>(rows, cols);
    item->ParaNo = GetCenterPara();
    item->BorderColor = QColor(Qt::white);
    item->CellBorderColor = QColor(Qt::black);
    item->BorderWidth = 0;
    item->CellBorderWidth = 1;
    item->CellPadding = 2;
    item->CellVSpacing = -1;
    item->CellHSpacing = -1;
    item->BestWidth = -100;

    const QString tr = QStringLiteral("tr");
    const QString rowSpanName = QStringLiteral("rowspan");
    const QString colSpanName = QStringLiteral("colspan");
    const QString alignName = QStringLiteral("align");
    // A table stays in the document part it was met in; one inside a footnote
    // follows the footnote, since a cell holds no table.
    TCustomRVData& owner = NoteDepth > 0 ? NoteTables : *CurrentData;
    FillTable(std::move(item), owner, [&](TRVTableItemInfo& t) {
        int i = 0;
        // Only tr children are rows, and rows beyond the capped count are dropped.
        for (XmlNode row = table.FirstChildElement(tr); row && i < rows; row = row.NextSiblingElement(tr), ++i) {
            const QString rowAlign = TXML::GetAttribute(row, alignName);
            int j = 0;
            // Only th and td count as cells. Any other element is skipped without moving the
            // column index.
            for (XmlNode cell = row.FirstChildElement(); cell && j < cols; cell = cell.NextSiblingElement()) {
                const bool head = Named(cell, "th");
                if (!head && !Named(cell, "td"))
                    continue;
                // A merged cell's covered positions return null, so the index skips past them to
                // the next free position.
                while (j < cols && !t.Cells(i, j))
                    ++j; // covered by a merge from an earlier cell
                if (j >= cols)
                    break;
                // Spans are clipped to the table and to the free cells of the row:
                // nothing merges twice, and the column index always moves on.
                int freeRun = 1;
                while (j + freeRun < cols && t.Cells(i, j + freeRun))
                    ++freeRun;
                // For example, colspan 5 at column 1 of a four-column row that is all free gives
                // freeRun 3, so the span is 3. The row span is clipped the same way to the rows
                // left.
                const int colSpan = std::clamp(SpanAttribute(cell, colSpanName), 1, freeRun);
                const int rowSpan = std::clamp(SpanAttribute(cell, rowSpanName), 1, rows - i);
                uint8_t align = ParseAlign(TXML::GetAttribute(cell, alignName));
                // The cell's own align wins, and the row's applies only when the cell gives none.
                if (align == AlignNone)
                    align = ParseAlign(rowAlign);
                // If the merge is refused the cell stays single, and the column index moves on by
                // one.
                const bool merged = (colSpan > 1 || rowSpan > 1) && t.MergeCells(i, j, colSpan, rowSpan);

                TRVTableCellData* data = t.Cells(i, j);
                data->Clear();
                // The cell becomes the current part for its paragraph. FillTable restores the
                // previous part after the whole table.
                CurrentData = data;
                TStyleBlock block(*this, head ? TStyleKind::TableHead : TStyleKind::TableText, align);
                ProcessParagraph(cell);
                block.Leave();
                j += merged ? colSpan : 1;
            }
        }
    });
}
