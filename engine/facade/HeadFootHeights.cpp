/*
 * Keeps the header and footer heights reserved on each page, packed into one vector. It also
 * measures each part's nominal height from its style and derives the height left for the body.
 * BodyBandHeight subtracts a part's nominal height only when some page can carry it, which is
 * judged by probing pages 2 and 3 through HeadFootShown.
 */
#include "engine/facade/HeadFootHeights.h"

#include "engine/facade/HeadFoot.h"
#include "engine/scheme/BookScheme.h"

#include <algorithm>

void THeadFootHeights::AddHeights(int header, int footer)
{
    // Header 20 and footer 30 pack to 30 * 65536 + 20 = 1966100. A footer above 65535 loses its
    // high bits in the shift.
    entries_.push_back((uint32_t(footer) << 16) | (uint32_t(header) & 0xFFFFu));
}

void THeadFootHeights::Truncate(int count)
{
    // A negative count, or one not below the size, leaves the list as it is.
    if (count >= 0 && size_t(count) < entries_.size())
        entries_.resize(size_t(count));
}

TNominalHeights MeasureNominalHeights(const TBookScheme& scheme)
{
    const auto measure = [&](TStyleKind kind, int lineSize) {
        const TStyleParamsItem& style = scheme.GetStyle(kind);
        // The sum is formed in 64 bits, so huge spacing values cannot overflow before the clamp.
        const long long sum = (long long)HeadFootTextHeight(HeadFootFont(style, scheme.BookColors)) +
                              style.SpaceBefore + style.SpaceAfter + lineSize;
        // Kept inside int; anything this far out is refused by the caller anyway.
        return int(std::clamp<long long>(sum, -1'000'000'000LL, 1'000'000'000LL));
    };
    return {measure(TStyleKind::Header, scheme.HeaderLineSize), measure(TStyleKind::Footer, scheme.FooterLineSize)};
}

namespace {

// Page 1 need not be probed: it uses the same odd templates as page 3 and only adds the first-page
// switch.
bool EverShown(const TBookScheme& scheme, THeadFootPart part)
{
    // Page 3 uses the odd templates, page 2 the even ones (when they differ).
    return HeadFootShown(scheme, part, 3) || HeadFootShown(scheme, part, 2);
}

} // namespace

bool HeaderEverShown(const TBookScheme& scheme)
{
    return EverShown(scheme, THeadFootPart::Header);
}

bool FooterEverShown(const TBookScheme& scheme)
{
    return EverShown(scheme, THeadFootPart::Footer);
}

int BodyBandHeight(const TBookScheme& scheme)
{
    return BodyBandHeight(scheme, MeasureNominalHeights(scheme));
}

int BodyBandHeight(const TBookScheme& scheme, const TNominalHeights& nominal)
{
    // The sum is formed in 64 bits. Page 1000, margins 50 and 50, header 40 and footer 30 leave
    // 830.
    long long band = (long long)scheme.PageHeight - scheme.MarginTop - scheme.MarginBottom;
    if (HeaderEverShown(scheme))
        band -= nominal.Header;
    if (FooterEverShown(scheme))
        band -= nominal.Footer;
    return int(std::clamp<long long>(band, -1'000'000'000LL, 1'000'000'000LL));
}
