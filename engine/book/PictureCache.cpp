/*
 * Keeps decoded bitmaps under a byte budget as a least-recently-used list, with a hash from key to
 * list position and a weak map that finds a bitmap again after eviction while someone still holds
 * it. Find moves a hit to the front of the list, and Add evicts from the back until the new bitmap
 * fits. Separately, TPictureCache sums the declared pixels and data bytes of the book's pictures.
 * It refuses a batch, all or none, whose pixels would pass a budget that grows with the bytes.
 * Clear resets both caches, the failure and cost tables and the counters together.
 */
#include "engine/book/PictureCache.h"

#include <algorithm>

namespace {

// Memory a bitmap occupies: whole rows at their stride, plus the palette. For example, a stride of
// 400 and a height of 300 with no palette gives 120000 bytes.
size_t BytesOf(const TBitmap& bitmap)
{
    return bitmap.Stride() * size_t(bitmap.Height()) + bitmap.Palette().size() * sizeof(TPaletteEntry);
}

// Millions, rounded up, so a total just past the budget never reads as equal to it.
QString Millions(uint64_t pixels)
{
    // For example, 1,000,001 pixels gives (1,000,001 + 999,999) / 1,000,000 = 2.
    return QString::number((pixels + 999'999) / 1'000'000);
}

QString DataSize(uint64_t bytes)
{
    // Below 1 MiB the size rounds up to whole KB (1 byte reads as 1 KB). Above that, adding half a
    // MiB before the shift rounds to the nearest MB: 1,572,864 + 524,288 = 2,097,152, which shifts
    // down to 2 MB.
    if (bytes < (1u << 20))
        return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg((bytes + (1u << 19)) >> 20);
}

} // namespace

TSharedBitmap TBitmapCache::Find(const QString& key)
{
    if (const auto it = index_.constFind(key); it != index_.constEnd()) {
        // splice relinks the node without invalidating list iterators, so the positions stored in
        // index_ stay valid.
        entries_.splice(entries_.begin(), entries_, *it);
        return entries_.front().second;
    }
    // Not in the budgeted list: lock gives the bitmap only while some holder still owns it, and
    // null once every holder has released it.
    if (const auto it = held_.constFind(key); it != held_.constEnd())
        return it->lock();
    return nullptr;
}

void TBitmapCache::Add(const QString& key, TSharedBitmap bitmap)
{
    if (!bitmap)
        return;
    // Recorded even when the bitmap is then not kept, so a later Find reaches the same shared
    // copy. For a duplicate key, held_ now tracks this bitmap while the list keeps the earlier
    // one.
    held_.insert(key, bitmap);
    const size_t bytes = BytesOf(*bitmap);
    if (bytes > budget_ || index_.contains(key))
        return;
    // This ends because bytes is at most budget_: once the list is empty used_ is 0 and the new
    // bitmap fits.
    while (used_ + bytes > budget_) {
        used_ -= BytesOf(*entries_.back().second);
        index_.remove(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(bitmap));
    index_.insert(key, entries_.begin());
    used_ += bytes;
}

void TBitmapCache::Clear()
{
    index_.clear();
    entries_.clear();
    held_.clear();
    used_ = 0;
}

void TPictureCache::Charge(const std::vector<std::pair<QString, TPictureCost>>& pictures, bool cover)
{
    // Works on copies, and total_ and charged_ change only after the check passes, so a refused
    // batch charges nothing. A binary repeated within the batch, or charged before, counts once.
    TPictureCost total = total_;
    QHash<QString, TPictureCost> added;
    for (const auto& [binary, cost] : pictures) {
        if (charged_.contains(binary) || added.contains(binary))
            continue;
        added.insert(binary, cost);
        total.Pixels += cost.Pixels;
        total.Bytes += cost.Bytes;
    }
    // Saturates instead of overflowing, so allowed tops out at UINT64_MAX. The max with 1 keeps
    // the division defined when PixelsPerByte is 0. For example, 5,000,000 bytes at 100 gives
    // 500,000,000, so allowed = 1,500,000,000.
    const uint64_t perByte = total.Bytes > (UINT64_MAX - PixelBudget) / std::max<uint64_t>(PixelsPerByte, 1)
                                 ? UINT64_MAX - PixelBudget
                                 : total.Bytes * PixelsPerByte;
    const uint64_t allowed = PixelBudget + perByte;
    if (total.Pixels > allowed) {
        const QString what =
            cover ? QStringLiteral("With its cover picture, the pictures of this book hold %1 million pixels")
                  : QStringLiteral("The pictures of this book hold %1 million pixels");
        const QString remedy =
            cover ? QStringLiteral("Make the cover picture smaller, or set the scheme's cover page to \"Don't add "
                                   "cover page\".")
                  : QStringLiteral("Make the book's pictures smaller and convert it again.");
        throw EPicturesTooLarge(what.arg(Millions(total.Pixels)) +
                                QStringLiteral(" in %1 of picture data, more than can be decoded in a reasonable "
                                               "time (at most %2 million for that much data). ")
                                    .arg(DataSize(total.Bytes), QString::number(allowed / 1'000'000)) +
                                remedy);
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        charged_.insert(it.key(), it.value());
    total_ = total;
}

void TPictureCache::Clear()
{
    Decoded.Clear();
    Prepared.Clear();
    Failed.clear();
    Costs.clear();
    BodiesCharged = false;
    charged_.clear();
    total_ = {};
    decodes_ = 0;
}
