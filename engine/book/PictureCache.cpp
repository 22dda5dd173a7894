#include "engine/book/PictureCache.h"

namespace {

size_t BytesOf(const TBitmap& bitmap)
{
    return bitmap.Stride() * size_t(bitmap.Height()) + bitmap.Palette().size() * sizeof(TPaletteEntry);
}

} // namespace

const TBitmap* TBitmapCache::Find(const QString& key)
{
    const auto it = index_.constFind(key);
    if (it == index_.constEnd())
        return nullptr;
    entries_.splice(entries_.begin(), entries_, *it);
    return &entries_.front().second;
}

void TBitmapCache::Add(const QString& key, const TBitmap& bitmap)
{
    const size_t bytes = BytesOf(bitmap);
    if (bytes > budget_ || index_.contains(key))
        return;
    while (used_ + bytes > budget_) {
        used_ -= BytesOf(entries_.back().second);
        index_.remove(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(key, bitmap);
    index_.insert(key, entries_.begin());
    used_ += bytes;
}

void TBitmapCache::Clear()
{
    index_.clear();
    entries_.clear();
    used_ = 0;
}

void TPictureCache::CountDecoded(const QString& binary, uint64_t pixels)
{
    ++decodes_;
    if (admitted_.contains(binary))
        return;
    if (pixels_ > PixelBudget || pixels > PixelBudget - pixels_)
        throw EPicturesTooLarge(
            QStringLiteral("The pictures of this book hold more than %1 million pixels together: too many to "
                           "convert.")
                .arg(PixelBudget / 1'000'000));
    pixels_ += pixels;
    admitted_.insert(binary);
}

void TPictureCache::Clear()
{
    Decoded.Clear();
    Prepared.Clear();
    Failed.clear();
    admitted_.clear();
    pixels_ = 0;
    decodes_ = 0;
}
