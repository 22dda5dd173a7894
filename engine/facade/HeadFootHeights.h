#pragma once
// Header and footer heights: the nominal heights a scheme's header and footer take,
// the band left for the body between them, and the list of heights reserved on each
// formatted page.

#include <cstddef>
#include <cstdint>
#include <vector>

class TBookScheme;

// Entry 0 holds the nominal heights, entry n (n >= 1) the heights reserved on page n
// (0 or the nominal height). Each entry packs the header height into the low 16 bits
// and the footer height into the high 16 bits.
class THeadFootHeights {
public:
    // Heights lie in 0..65535; other bits are cut off.
    void AddHeights(int header, int footer);
    int HeaderHeight(int index) const { return int(entries_.at(size_t(index)) & 0xFFFFu); }
    int FooterHeight(int index) const { return int(entries_.at(size_t(index)) >> 16); }
    int Count() const { return int(entries_.size()); }
    // Drops the entries from count on.
    void Truncate(int count);
    void Clear() { entries_.clear(); }

private:
    std::vector<uint32_t> entries_;
};

struct TNominalHeights {
    int Header = 0;
    int Footer = 0;
};

// The height of the sample text "Abfgy" in the Header (Footer) style's font, plus
// that style's SpaceBefore and SpaceAfter and the scheme's HeaderLineSize
// (FooterLineSize). May be negative or huge for a scheme with such values.
TNominalHeights MeasureNominalHeights(const TBookScheme& scheme);

// Whether some page can carry the header (footer): it is shown and one of the
// templates its pages use is not empty.
bool HeaderEverShown(const TBookScheme& scheme);
bool FooterEverShown(const TBookScheme& scheme);

// The height of the body's text area on a page that carries every header and footer
// the scheme can show: PageHeight - MarginTop - MarginBottom - the nominal heights
// of the header and footer (each only when some page can carry it). Block pictures
// are fitted to it, so the header or footer never cuts one. May be 0 or negative
// for a scheme that leaves no room (the converter refuses such a scheme).
int BodyBandHeight(const TBookScheme& scheme);
int BodyBandHeight(const TBookScheme& scheme, const TNominalHeights& nominal);
