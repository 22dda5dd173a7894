#pragma once
// The records of the pages written so far: where each "<img" tag stands and what it says.

#include <QByteArray>

#include <cstddef>
#include <vector>

struct TWolfPageItem {
    int Width = 0;
    int Height = 0;
    bool Compact = true;
    int BitCount = 1;
    qint64 Position = 0; // file offset of the page's "<img" tag
    size_t Length = 0;   // bytes of image data

    // "<img bitcount=%d compact=%d width=%d height=%d length=%d>"
    QByteArray GetImgTag() const;
};

class TWolfPageList {
public:
    void AddPage(int width, int height, bool compact, int bitCount, qint64 position, size_t length);
    // Throws EWolf for an index with no page.
    const TWolfPageItem& Items(int index) const;
    int Count() const { return int(pages_.size()); }
    void Clear() { pages_.clear(); }

private:
    std::vector<TWolfPageItem> pages_;
};
