#pragma once
// TFB2RVConvertor: turns a loaded book into the rich-text document of the report,
// styled by a scheme. The element walk lives in FB2RVElements.cpp; the style
// machinery every handler builds on (block and font stacks, per-kind caches,
// find-or-add into the document's style sheet, spacer lines, pending page
// break) lives in FB2RVStyles.cpp.

#include "engine/book/FictionBook2.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVTable.h"
#include "engine/scheme/BookScheme.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Called with the number of section elements finished so far: once per finished
// section and once more at the end of a conversion.
using TSectionProgressEvent = std::function<void(int32_t sectionsDone)>;

class TFB2RVConvertor {
public:
    TFB2RVConvertor();
    virtual ~TFB2RVConvertor();
    TFB2RVConvertor(const TFB2RVConvertor&) = delete;
    TFB2RVConvertor& operator=(const TFB2RVConvertor&) = delete;

    // Rebuilds document (its items and the style sheet it uses) from every content
    // body of book. The book, document and scheme are borrowed for the call only;
    // onProgress may be empty. Errors pass out, leaving the document as far as it
    // was built and both style stacks balanced.
    // headFootHeight: the nominal header plus footer height (pixels) the pages will
    // reserve; pictures are fitted to the page height less the margins and this, so
    // a full-height picture is never cut by the header or footer.
    void Convert(const TFictionBook2& book, TReportRichView& document, const TBookScheme& scheme,
                 TSectionProgressEvent onProgress = {}, int headFootHeight = 0);

    // The most items (text runs, pictures, tables and their cells) and characters a
    // conversion may put into the document; past either it fails with EQuillError.
    // A book's markup is capped when it is read, but each reference to a footnote
    // repeats the note, so a small book could otherwise make a document of gigabytes.
    // Real books make a small fraction of both.
    static constexpr int64_t MaxDocumentItems = 2'000'000;
    static constexpr int64_t MaxDocumentChars = 150'000'000;
    void SetDocumentLimits(int64_t items, int64_t chars);

protected:
    // Alignment override of a block: 0 none (the kind's own), else left, right, centre.
    static constexpr uint8_t AlignNone = 0;
    static constexpr uint8_t AlignLeft = 1;
    static constexpr uint8_t AlignRight = 2;
    static constexpr uint8_t AlignCenter = 3;

    struct TStyleEntry {
        TStyleKind Kind;
        uint8_t Align;
    };
    // Style numbers made for one kind; -1 until made.
    struct TStyleCacheRec {
        int32_t ParaNo = -1;
        int32_t BeforeParaNo = -1;
        int32_t AfterParaNo = -1;
        int32_t BaseFontNo = -1;
    };

    // Enters a block on construction. Leave() closes it the normal way (with the
    // spacer line after it); a block abandoned by an error is only dropped from the
    // stack, so unwinding adds nothing to the document and never throws.
    class TStyleBlock {
    public:
        TStyleBlock(TFB2RVConvertor& owner, TStyleKind kind, uint8_t align = AlignNone);
        ~TStyleBlock();
        TStyleBlock(const TStyleBlock&) = delete;
        TStyleBlock& operator=(const TStyleBlock&) = delete;
        void Leave();

    private:
        TFB2RVConvertor& owner_;
        bool open_ = true;
    };

    // Makes one font push (a modifier, the base font) and pops it on scope exit,
    // also when an error passes.
    class TFontScope {
    public:
        using TPush = int32_t (TFB2RVConvertor::*)();
        TFontScope(TFB2RVConvertor& owner, TPush push) : owner_(owner), font_((owner.*push)()) {}
        ~TFontScope() { owner_.PopFont(); }
        TFontScope(const TFontScope&) = delete;
        TFontScope& operator=(const TFontScope&) = delete;
        int32_t Font() const { return font_; }

    private:
        TFB2RVConvertor& owner_;
        int32_t font_;
    };

    // Dropped elements and all their content end up here; does nothing by default.
    virtual void ProcessUnknown(XmlNode element) { (void)element; }

    // --- Element walk (FB2RVElements.cpp) ---
    void ProcessBody(XmlNode body);
    void ProcessSection(XmlNode section);
    void ProcessBookTitle(XmlNode title);
    void ProcessSectionTitle(XmlNode title);
    void ProcessPoemTitle(XmlNode title);
    void ProcessTitleContent(XmlNode title);
    void ProcessEpigraph(XmlNode epigraph);
    void ProcessAnnotation(XmlNode annotation);
    void ProcessCite(XmlNode cite);
    void ProcessPoem(XmlNode poem);
    void ProcessStanza(XmlNode stanza);
    void ProcessVerse(XmlNode verse);
    void ProcessSubtitle(XmlNode subtitle);
    void ProcessTextAuthor(XmlNode textAuthor);
    void ProcessDate(XmlNode date);
    void ProcessParagraph(XmlNode paragraph);
    void ProcessInline(XmlNode element);
    void ProcessTextNode(XmlNode text);
    // Appends the paragraph's text waiting in PendingText, if any.
    void FlushText();
    void ProcessEmptyLine(XmlNode emptyLine);
    void ProcessImage(XmlNode image);
    void ProcessLink(XmlNode link);
    void ProcessTable(XmlNode table);
    void FlushNotes();
    void QueueNote(XmlNode link);
    XmlNode DequeueNote(); // null when the queue is empty
    void ClearNoteQueue();
    void DoProgress();

    // --- Style machinery (FB2RVStyles.cpp) ---
    // Blocks. PushStyleEx leaves the stack as it was when it fails.
    void PushStyle(TStyleKind kind);
    void PushStyleEx(TStyleKind kind, uint8_t align);
    void PopStyle();
    TStyleKind CurrentStyle() const; // SectionText when no block is open
    uint8_t CurrentAlign() const;    // AlignNone when no block is open
    TStyleKind StyleAt(int index) const; // 0 is the outermost block
    void ClearStyleStack();

    // Paragraph styles of the current kind, and the shared centred one.
    int32_t GetParaStyle();
    int32_t GetBlockBeforePara(); // -1 when the kind has no space before its blocks
    int32_t GetBlockAfterPara();  // -1 when the kind has no space after its blocks
    int32_t GetCenterPara();

    // Fonts. Every push answers the style pushed; each is matched by one PopFont.
    int32_t GetSpacerFont();
    int32_t PushBaseFont();
    int32_t PushEmphasisFont();
    int32_t PushStrongFont();
    int32_t PushStrikeFont();
    int32_t PushSubFont();
    int32_t PushSupFont();
    int32_t PushCodeFont();
    int32_t PushLinkFont();
    void PushFont(int32_t font);
    void PopFont() noexcept; // nothing when the stack is empty
    int32_t CurrentFont() const; // -1 when the stack is empty
    void ClearFontStack();

    // The number of the sheet's style equal to the candidate, added when missing.
    int32_t FindOrAddParaStyle(const TParaInfo& candidate);
    int32_t FindOrAddTextStyle(const TFontInfo& candidate);
    void ResetStyleCache();
    // Empties the sheet (paragraph styles, then text styles) and every style cache,
    // stack and the pending page break: the style half of starting a conversion.
    void ResetStyleState();

    // Appends a text item to CurrentData: para >= 0 starts a paragraph in that
    // style, -1 continues the open one. Takes a pending page break.
    void AddText(const QString& text, int32_t font, int32_t para, int32_t tag);
    // The text as a paragraph of its own that never wraps, in the current font.
    void AddNoWrapText(const QString& text);

    // --- State ---
    const TFictionBook2* Book = nullptr;
    TReportRichView* RichView = nullptr;
    TCustomRVData* CurrentData = nullptr; // the main document or a table cell being filled
    const TBookScheme* Scheme = nullptr;
    std::vector<TStyleEntry> StyleStack;  // open blocks, innermost last
    std::vector<int32_t> FontStack;       // inline fonts of the paragraph, innermost last
    std::deque<XmlNode> NoteQueue;        // footnote links waiting to be emitted, oldest first
    int32_t SpacerFontNo = -1;
    int32_t CenterParaNo = -1;
    std::array<TStyleCacheRec, StyleKindCount> StyleCache;
    bool ParagraphStarted = false;
    // The paragraph's last text node, held back until it is known whether the
    // paragraph ends with it (its trailing space is then dropped).
    struct TPendingText {
        QString Text;
        int32_t Font = -1;
        int32_t Para = -1;
        bool Hyphenate = false;
    };
    std::optional<TPendingText> PendingText;
    bool PageBreakPending = false; // the next text item appended gets a page break before it
    int32_t SectionsDone = 0;
    TSectionProgressEvent OnProgress;

    // --- Walk bounds and notes (FB2RVElements.cpp) ---
    // Deeper sections and inline elements are dropped like unknown ones. Far above
    // what a parsed book reaches (its nesting is capped by the XML parser), even
    // with a note walked from inside a deep section; keeps the recursion bounded.
    static constexpr int MaxWalkDepth = 512;
    // Rows of a table beyond this many cells are dropped.
    static constexpr int MaxTableCells = 250000;

    // A child element name (exact) and its handler.
    struct TChildRule {
        const char* Name;
        void (TFB2RVConvertor::*Handler)(XmlNode);
    };
    // The first rule naming the element, or nullptr.
    template <size_t N>
    static const TChildRule* FindRule(const TChildRule (&rules)[N], const QString& name);
    // Hands every child element to the handler of the first rule naming it and the
    // rest to ProcessUnknown; with flushNotes, FlushNotes runs after each child.
    template <size_t N>
    void WalkChildren(XmlNode parent, const TChildRule (&rules)[N], bool flushNotes = false);
    // A block of that kind around WalkChildren, or around content(element).
    template <size_t N>
    void WalkBlock(XmlNode element, TStyleKind kind, const TChildRule (&rules)[N]);
    void ContentBlock(XmlNode element, TStyleKind kind, void (TFB2RVConvertor::*content)(XmlNode));
    // One footnote table for the link's note, appended to the main document.
    void EmitNote(XmlNode link, XmlNode note);
    // Makes CurrentData each cell fill() asks for, then appends the table to owner
    // and makes the part current again that was current before, also when an error
    // passes.
    template <class Fill>
    void FillTable(std::unique_ptr<TRVTableItemInfo> table, TCustomRVData& owner, Fill fill);

    // Tables met inside a footnote: a cell holds no table, so they follow their
    // footnote in the main document.
    TCustomRVData NoteTables;
    int HeadFootHeight = 0; // taken off the page height when fitting pictures
    int WalkDepth = 0;      // open sections and inline elements
    int NoteDepth = 0;      // > 0 while a footnote's content is converted
    // Counts what the document is given against the limits; throws past them.
    void Spend(int64_t items, int64_t chars);
    int64_t ItemsLeft = MaxDocumentItems;
    int64_t CharsLeft = MaxDocumentChars;
    int64_t MaxItems = MaxDocumentItems;
    int64_t MaxChars = MaxDocumentChars;

private:
    TRVStyle& Sheet() const;
    const TStyleParamsItem& Settings(TStyleKind kind) const;
    TStyleCacheRec& Cache(TStyleKind kind);
    // Pushes a copy of the top font with change applied, or the top font itself
    // when the condition does not hold.
    template <class Change>
    int32_t PushDerivedFont(bool condition, Change change);
    void DropStyle() noexcept;
};

// A table cell's or row's "align": "left" 1, "right" 2, "center" 3 (any letter
// case), anything else 0; the alignment override of the cell's block.
uint8_t ParseAlign(const QString& align);
