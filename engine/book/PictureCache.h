#pragma once
// What a loaded book's pictures cost is paid once: decoded pictures and pictures made
// ready for a box are kept, the least recently used going first beyond a memory
// budget, and the pixels decoded for the book are counted against a pixel budget.

#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <list>
#include <utility>

// The book's pictures together hold more pixels than a conversion may decode.
class EPicturesTooLarge : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// Bitmaps by key within a budget of bytes; one larger than the budget is not kept.
class TBitmapCache {
public:
    explicit TBitmapCache(size_t budget) : budget_(budget) {}
    TBitmapCache(const TBitmapCache&) = delete;
    TBitmapCache& operator=(const TBitmapCache&) = delete;

    // The bitmap kept under key, or null; valid until the cache changes.
    const TBitmap* Find(const QString& key);
    void Add(const QString& key, const TBitmap& bitmap);
    void Clear();
    size_t Used() const { return used_; }

private:
    using Entry = std::pair<QString, TBitmap>;
    size_t budget_;
    size_t used_ = 0;
    std::list<Entry> entries_; // the most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
};

class TPictureCache {
public:
    static constexpr size_t kDecodedBudget = 64u << 20;  // bytes of decoded pictures kept
    static constexpr size_t kPreparedBudget = 64u << 20; // bytes of fitted and reduced pictures kept
    static constexpr uint64_t kBookPixels = 1'000'000'000; // pixels a book's pictures may hold

    TBitmapCache Decoded{kDecodedBudget};   // by binary id
    TBitmapCache Prepared{kPreparedBudget}; // by binary id and request
    // Binaries that give no picture: not one at all, or a damaged one (the decoder's message).
    struct Failure {
        bool damaged = false;
        QString message;
    };
    QHash<QString, Failure> Failed;

    uint64_t PixelBudget = kBookPixels;

    // Counts a picture of that many pixels decoded from a binary. A binary's first
    // picture is refused, with EPicturesTooLarge, when it would take the pixels of the
    // book's pictures past PixelBudget; one decoded again is not counted again.
    void CountDecoded(const QString& binary, uint64_t pixels);
    size_t Decodes() const { return decodes_; }
    void Clear();

private:
    QSet<QString> admitted_;
    uint64_t pixels_ = 0;
    size_t decodes_ = 0;
};
