// The conversion's style machinery: which text and paragraph styles of the
// document's sheet each block, paragraph and inline element uses. Scheme values
// pass to the sheet as stored; the layout clamps them where it uses them.

#include "engine/convert/FB2RVConvertor.h"
#include "platform/MulDiv.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// -value without overflow (a scheme may hold the most negative integer).
int Negated(int value)
{
    // Negated(5) gives -5, while the most negative integer maps to the largest one, one short of
    // its true negation, which does not fit in an int.
    return value == kIntMin ? kIntMax : -value;
}

// Indents are summed in 64 bits and only then brought back into int range, so two indents of the
// largest int clamp to the largest int.
int Clamped(int64_t value)
{
    return int(std::clamp<int64_t>(value, kIntMin, kIntMax));
}

// A block space becomes a spacer line whose own space is two less.
int SpacerSpace(int blockSpace)
{
    // For example, a block space of 10 gives a spacer space of 8, while 2, 1, zero or a negative
    // space all give 0.
    return blockSpace > 2 ? blockSpace - 2 : 0;
}

TRVAlignment AlignmentOf(uint8_t alignment)
{
    // The sheet's alignment holds 0..3 only; anything above lays out as left.
    return alignment <= 3 ? TRVAlignment(alignment) : rvaLeft;
}

// Every field is set here, so two calls with the same name and size build equal records for
// FindOrAddTextStyle to match.
TFontInfo PlainFont(const QString& name, int size)
{
    TFontInfo font;
    font.FontName = name;
    font.Size = size;
    font.Style = 0;
    font.Charset = 1; // DEFAULT_CHARSET
    font.Color = QColor(Qt::black);
    font.BackColor = QColor(Qt::white);
    font.CharScale = 100;
    font.CharSpacing = 0;
    font.VShift = 0;
    return font;
}

// All indents and spaces start at zero with line spacing 100; callers overwrite only the fields
// their style needs.
TParaInfo PlainPara(TRVAlignment alignment)
{
    TParaInfo para;
    para.Alignment = alignment;
    para.FirstIndent = 0;
    para.LeftIndent = 0;
    para.RightIndent = 0;
    para.SpaceBefore = 0;
    para.SpaceAfter = 0;
    para.LineSpacing = 100;
    para.Options = 0;
    return para;
}

} // namespace

TFB2RVConvertor::TFB2RVConvertor() = default;
TFB2RVConvertor::~TFB2RVConvertor() = default;

// --- Blocks ---

TFB2RVConvertor::TStyleBlock::TStyleBlock(TFB2RVConvertor& owner, TStyleKind kind, uint8_t align)
    : owner_(owner)
{
    // If PushStyleEx throws, it has already removed its stack entry, and the destructor of a
    // half-built object does not run, so nothing is popped twice.
    owner_.PushStyleEx(kind, align);
}

TFB2RVConvertor::TStyleBlock::~TStyleBlock()
{
    // Reached without Leave, for example while an exception unwinds: the entry is dropped without
    // the after-block spacer, since DropStyle adds no text and cannot throw.
    if (open_)
        owner_.DropStyle();
}

void TFB2RVConvertor::TStyleBlock::Leave()
{
    if (!open_)
        return;
    // The flag is cleared before PopStyle, so the destructor cannot drop a second entry even if
    // PopStyle throws; PopStyle drops its own entry in that case.
    open_ = false;
    owner_.PopStyle();
}

void TFB2RVConvertor::PushStyle(TStyleKind kind)
{
    // AlignNone makes GetParaStyle take the alignment from the scheme.
    PushStyleEx(kind, AlignNone);
}

void TFB2RVConvertor::PushStyleEx(TStyleKind kind, uint8_t align)
{
    // Alignments above AlignCenter fall back to AlignNone, the scheme's own alignment.
    StyleStack.push_back({kind, align <= AlignCenter ? align : AlignNone});
    try {
        // The new entry must be on top first, because PushBaseFont reads CurrentStyle; clearing
        // the font stack keeps inline fonts of the enclosing block out of this one.
        ClearFontStack();
        PushBaseFont();
        const TStyleParamsItem& settings = Settings(kind);
        if (settings.PageBreak)
            PageBreakPending = true;
        // Armed first, so a block's page break goes before its spacer line.
        if (settings.SpaceBefBlock > 0)
            AddText(QStringLiteral(" "), GetSpacerFont(), GetBlockBeforePara(), 0);
    } catch (...) {
        // Only the stack entry is undone; the font stack stays cleared.
        StyleStack.pop_back();
        throw;
    }
}

void TFB2RVConvertor::PopStyle()
{
    // The entry is dropped on every exit, including when the spacer's AddText throws.
    struct DropOnExit {
        TFB2RVConvertor& owner;
        ~DropOnExit() { owner.DropStyle(); }
    } drop{*this};
    // This runs while the block is still on top, because GetBlockAfterPara looks up the current
    // kind.
    if (Settings(CurrentStyle()).SpaceAftBlock > 0)
        AddText(QStringLiteral(" "), GetSpacerFont(), GetBlockAfterPara(), 0);
}

void TFB2RVConvertor::DropStyle() noexcept
{
    if (!StyleStack.empty())
        StyleStack.pop_back();
}

TStyleKind TFB2RVConvertor::CurrentStyle() const
{
    // An empty stack reads as section text with no explicit alignment.
    return StyleStack.empty() ? TStyleKind::SectionText : StyleStack.back().Kind;
}

uint8_t TFB2RVConvertor::CurrentAlign() const
{
    return StyleStack.empty() ? AlignNone : StyleStack.back().Align;
}

TStyleKind TFB2RVConvertor::StyleAt(int index) const
{
    // Index 0 is the outermost open block; an index out of range throws std::out_of_range.
    return StyleStack.at(size_t(index)).Kind;
}

void TFB2RVConvertor::ClearStyleStack()
{
    StyleStack.clear();
}

// --- Paragraph styles ---

int32_t TFB2RVConvertor::GetParaStyle()
{
    const TStyleKind kind = CurrentStyle();
    const uint8_t align = CurrentAlign();
    TStyleCacheRec& cache = Cache(kind);
    // Cached by kind alone: the first paragraph of a kind fixes its summed indents.
    if (align == AlignNone && cache.ParaNo >= 0)
        return cache.ParaNo;

    const TStyleParamsItem& settings = Settings(kind);
    // An explicit alignment is stored one above its TRVAlignment value and overrides the scheme;
    // such styles are never cached.
    TParaInfo para = PlainPara(align == AlignNone ? AlignmentOf(settings.Alignment)
                                                  : TRVAlignment(align - 1));
    // Indents add up over every open block, outer ones included: left 10 for a section plus left
    // 20 for a nested block gives 30.
    int64_t left = 0, right = 0;
    for (const TStyleEntry& entry : StyleStack) {
        left += Settings(entry.Kind).LeftIndent;
        right += Settings(entry.Kind).RightIndent;
    }
    para.LeftIndent = Clamped(left);
    para.RightIndent = Clamped(right);
    para.FirstIndent = settings.FirstIndent;
    para.LineSpacing = settings.LineSpacing;
    para.SpaceBefore = settings.SpaceBefore;
    para.SpaceAfter = settings.SpaceAfter;
    if (settings.KeepLines)
        para.Options |= rvpaoKeepLinesTogether;
    if (settings.KeepNext)
        para.Options |= rvpaoKeepWithNext;

    const int32_t result = FindOrAddParaStyle(para);
    if (align == AlignNone)
        cache.ParaNo = result;
    return result;
}

int32_t TFB2RVConvertor::GetBlockBeforePara()
{
    TStyleCacheRec& cache = Cache(CurrentStyle());
    // A negative number means not yet built; a kind with no block space returns -1 and caches
    // nothing, so the check repeats on each call.
    if (cache.BeforeParaNo >= 0)
        return cache.BeforeParaNo;
    const int space = Settings(CurrentStyle()).SpaceBefBlock;
    if (space <= 0)
        return -1;
    TParaInfo para = PlainPara(rvaLeft);
    para.SpaceBefore = SpacerSpace(space);
    // The spacer keeps with the next paragraph, so it stays on the page of the block it precedes.
    para.Options = rvpaoKeepWithNext;
    cache.BeforeParaNo = FindOrAddParaStyle(para);
    return cache.BeforeParaNo;
}

int32_t TFB2RVConvertor::GetBlockAfterPara()
{
    TStyleCacheRec& cache = Cache(CurrentStyle());
    if (cache.AfterParaNo >= 0)
        return cache.AfterParaNo;
    const TStyleParamsItem& settings = Settings(CurrentStyle());
    if (settings.SpaceAftBlock <= 0)
        return -1;
    TParaInfo para = PlainPara(rvaLeft);
    para.SpaceAfter = SpacerSpace(settings.SpaceAftBlock);
    // The after-spacer keeps with the next paragraph only when the block itself asks for that.
    if (settings.KeepNext)
        para.Options = rvpaoKeepWithNext;
    cache.AfterParaNo = FindOrAddParaStyle(para);
    return cache.AfterParaNo;
}

int32_t TFB2RVConvertor::GetCenterPara()
{
    // One centred style is shared by all callers and built on first use; ResetStyleState forgets
    // it.
    if (CenterParaNo < 0)
        CenterParaNo = FindOrAddParaStyle(PlainPara(rvaCenter));
    return CenterParaNo;
}

// --- Fonts ---

int32_t TFB2RVConvertor::GetSpacerFont()
{
    // Built once and shared by every spacer line until ResetStyleState.
    if (SpacerFontNo < 0)
        SpacerFontNo = FindOrAddTextStyle(PlainFont(QStringLiteral("Arial"), -1));
    return SpacerFontNo;
}

int32_t TFB2RVConvertor::PushBaseFont()
{
    TStyleCacheRec& cache = Cache(CurrentStyle());
    // The base font is looked up once per kind but pushed on every call, so each call needs a
    // matching PopFont.
    if (cache.BaseFontNo < 0) {
        const TStyleParamsItem& settings = Settings(CurrentStyle());
        TFontInfo font = PlainFont(QString::fromLatin1(settings.BaseFontName), settings.BaseFontSize);
        if (settings.BaseFontBold)
            font.Style |= fsBold;
        if (settings.BaseFontItalic)
            font.Style |= fsItalic;
        cache.BaseFontNo = FindOrAddTextStyle(font);
    }
    PushFont(cache.BaseFontNo);
    return cache.BaseFontNo;
}

template <class Change>
int32_t TFB2RVConvertor::PushDerivedFont(bool condition, Change change)
{
    // When the condition is false, the current font is pushed again unchanged, so every push still
    // pairs with one PopFont.
    int32_t font = CurrentFont();
    if (condition) {
        TFontInfo copy = Sheet().TextStyles[font];
        change(copy);
        // An equal style already in the sheet is reused rather than added twice.
        font = FindOrAddTextStyle(copy);
    }
    PushFont(font);
    return font;
}

int32_t TFB2RVConvertor::PushEmphasisFont()
{
    return PushDerivedFont(Settings(CurrentStyle()).ApplyEmphasis,
                           [](TFontInfo& f) { f.Style |= fsItalic; });
}

int32_t TFB2RVConvertor::PushStrongFont()
{
    return PushDerivedFont(Settings(CurrentStyle()).ApplyStrong,
                           [](TFontInfo& f) { f.Style |= fsBold; });
}

int32_t TFB2RVConvertor::PushStrikeFont()
{
    return PushDerivedFont(Settings(CurrentStyle()).ApplyStrike,
                           [](TFontInfo& f) { f.Style |= fsStrikeOut; });
}

int32_t TFB2RVConvertor::PushSubFont()
{
    const TStyleParamsItem& s = Settings(CurrentStyle());
    return PushDerivedFont(s.SubSize != 100 || s.SubOffset != 0, [&s](TFontInfo& f) {
        // Sizes scale by percent: size 12 with SubSize 75 becomes 9.
        f.Size = MulDiv(f.Size, s.SubSize, 100);
        // Subscript shifts the other way from superscript, hence the negated offset.
        f.VShift = Negated(s.SubOffset);
    });
}

int32_t TFB2RVConvertor::PushSupFont()
{
    const TStyleParamsItem& s = Settings(CurrentStyle());
    return PushDerivedFont(s.SupSize != 100 || s.SupOffset != 0, [&s](TFontInfo& f) {
        f.Size = MulDiv(f.Size, s.SupSize, 100);
        f.VShift = s.SupOffset;
    });
}

int32_t TFB2RVConvertor::PushCodeFont()
{
    const TStyleParamsItem& s = Settings(CurrentStyle());
    // Code always derives a font, even when the scheme changes nothing.
    return PushDerivedFont(true, [&s](TFontInfo& f) {
        f.FontName = QString::fromLatin1(s.CodeFontName);
        // Code inside sub or sup keeps the reduced size.
        if (f.Size == s.BaseFontSize && f.VShift == 0)
            f.Size = s.CodeFontSize;
        f.Charset = 1;
        if (s.CodeFontBold)
            f.Style |= fsBold;
        if (s.CodeFontItalic)
            f.Style |= fsItalic;
    });
}

int32_t TFB2RVConvertor::PushLinkFont()
{
    return PushDerivedFont(true, [](TFontInfo& f) { f.Style |= fsUnderline; });
}

void TFB2RVConvertor::PushFont(int32_t font)
{
    FontStack.push_back(font);
}

void TFB2RVConvertor::PopFont() noexcept
{
    if (!FontStack.empty())
        FontStack.pop_back();
}

int32_t TFB2RVConvertor::CurrentFont() const
{
    // -1 stands for an empty stack.
    return FontStack.empty() ? -1 : FontStack.back();
}

void TFB2RVConvertor::ClearFontStack()
{
    FontStack.clear();
}

// --- Sheet and caches ---

int32_t TFB2RVConvertor::FindOrAddParaStyle(const TParaInfo& candidate)
{
    return Sheet().ParaStyles.FindOrAdd(candidate);
}

int32_t TFB2RVConvertor::FindOrAddTextStyle(const TFontInfo& candidate)
{
    return Sheet().TextStyles.FindOrAdd(candidate);
}

void TFB2RVConvertor::ResetStyleCache()
{
    // Every kind goes back to the default record, so each cached number is built again on next
    // use.
    StyleCache.fill(TStyleCacheRec{});
}

void TFB2RVConvertor::ResetStyleState()
{
    // Clearing both style lists leaves every cached number pointing at removed styles, which is
    // why the caches, shared numbers and stacks are reset together.
    TRVStyle& sheet = Sheet();
    sheet.ParaStyles.Clear();
    sheet.TextStyles.Clear();
    SpacerFontNo = -1;
    CenterParaNo = -1;
    ResetStyleCache();
    ClearStyleStack();
    ClearFontStack();
    PageBreakPending = false;
}

TRVStyle& TFB2RVConvertor::Sheet() const
{
    // Called by every lookup, so a missing sheet stops the conversion with std::logic_error.
    if (!RichView || !RichView->Style())
        throw std::logic_error("TFB2RVConvertor: the document has no style sheet");
    return *RichView->Style();
}

const TStyleParamsItem& TFB2RVConvertor::Settings(TStyleKind kind) const
{
    if (!Scheme)
        throw std::logic_error("TFB2RVConvertor: no scheme");
    return Scheme->Styles[kind];
}

TFB2RVConvertor::TStyleCacheRec& TFB2RVConvertor::Cache(TStyleKind kind)
{
    // StyleCache.at throws if StyleIndex gives a position outside the cache.
    return StyleCache.at(size_t(StyleIndex(kind)));
}

// --- Items ---

void TFB2RVConvertor::AddText(const QString& text, int32_t font, int32_t para, int32_t tag)
{
    Spend(1, text.size());
    // The returned item index is where a pending page break is set.
    const int item = CurrentData->AddNL(text, font, para, tag);
    // Only text items take a pending page break; pictures and tables leave it waiting.
    if (PageBreakPending) {
        CurrentData->SetPageBreakBefore(item, true);
        PageBreakPending = false;
    }
}

void TFB2RVConvertor::AddNoWrapText(const QString& text)
{
    // A copy of the current paragraph style gains no-wrap and is found or added as its own style;
    // the cached style is left as it was.
    TParaInfo para = Sheet().ParaStyles[GetParaStyle()];
    para.Options |= rvpaoNoWrap;
    AddText(text, CurrentFont(), FindOrAddParaStyle(para), 0);
}
