#pragma once
// What a loaded book's pictures cost is paid once: decoded pictures and pictures made
// ready for a box are kept, the least recently used going first beyond a memory
// budget, and the pixels the book's pictures declare are charged against a pixel
// budget that grows with the bytes of picture data the book carries.

#include "platform/Bitmap.h"
#include "platform/Errors.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

// The book's pictures together hold more pixels than a conversion may decode.
class EPicturesTooLarge : public EQuillError {
public:
    using EQuillError::EQuillError;
};

using TSharedBitmap = std::shared_ptr<const TBitmap>;

// Bitmaps by key within a budget of bytes; one larger than the budget is not kept.
// A bitmap handed out stays shared with the cache: nobody changes it.
class TBitmapCache {
public:
    explicit TBitmapCache(size_t budget) : budget_(budget) {}
    TBitmapCache(const TBitmapCache&) = delete;
    TBitmapCache& operator=(const TBitmapCache&) = delete;

    // The bitmap kept under key, or null. One dropped from the budget is still found
    // while someone else holds it, so every holder shares a single copy.
    TSharedBitmap Find(const QString& key);
    void Add(const QString& key, TSharedBitmap bitmap);
    void Clear();
    size_t Used() const { return used_; }

private:
    using Entry = std::pair<QString, TSharedBitmap>;
    size_t budget_;
    size_t used_ = 0;
    std::list<Entry> entries_; // the most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    QHash<QString, std::weak_ptr<const TBitmap>> held_; // every bitmap handed out
};

// What one picture costs before it is decoded: the pixels its header declares and
// the bytes of its data.
struct TPictureCost {
    uint64_t Pixels = 0;
    uint64_t Bytes = 0;
};

class TPictureCache {
public:
    static constexpr size_t kDecodedBudget = 64u << 20;  // bytes of decoded pictures kept
    static constexpr size_t kPreparedBudget = 64u << 20; // bytes of fitted and reduced pictures kept
    // Pixels a book's pictures may always hold, and more for every byte of their data:
    // photographs and scans hold well under 100 pixels a byte, while pictures packed
    // far tighter (flat areas, declared sizes without data) cost decoding time out of
    // proportion to the book.
    static constexpr uint64_t kBookPixels = 1'000'000'000;
    static constexpr uint64_t kPixelsPerByte = 100;

    TBitmapCache Decoded{kDecodedBudget};   // by binary id
    TBitmapCache Prepared{kPreparedBudget}; // by binary id and request
    // Binaries that give no picture: not one at all, or a damaged one (the decoder's message).
    struct Failure {
        bool damaged = false;
        QString message;
    };
    QHash<QString, Failure> Failed;
    // What each binary looked at costs; a binary that is no picture costs nothing.
    QHash<QString, TPictureCost> Costs;
    bool BodiesCharged = false; // the pictures the bodies show are charged

    uint64_t PixelBudget = kBookPixels;
    uint64_t PixelsPerByte = kPixelsPerByte;

    // Charges the pictures not charged yet, all or none: refused with
    // EPicturesTooLarge when the charged pixels would pass PixelBudget plus
    // PixelsPerByte for each charged byte. Cover says the one picture is the cover.
    void Charge(const std::vector<std::pair<QString, TPictureCost>>& pictures, bool cover = false);
    bool Charged(const QString& binary) const { return charged_.contains(binary); }
    void CountDecode() { ++decodes_; }
    size_t Decodes() const { return decodes_; }
    void Clear();

private:
    QHash<QString, TPictureCost> charged_;
    TPictureCost total_;
    size_t decodes_ = 0;
};
