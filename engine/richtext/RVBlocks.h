#pragma once
// How a document part's items group into blocks: paragraphs (text and pictures)
// and tables, each table a block of its own.

#include <vector>

class TCustomRVData;

struct TRVBlockRange {
    int firstItem = 0;
    int endItem = 0;       // one past the last item
    int paraNo = 0;        // the paragraph style (a table: its ParaNo)
    bool table = false;
    bool pageBreak = false; // some item asks for a page break (in a table: also its cells' items)
};

std::vector<TRVBlockRange> SplitIntoBlocks(const TCustomRVData& data);
