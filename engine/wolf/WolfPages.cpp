/*
 * Records each written page's size, packing, tag position and data length in write order, so that
 * later sections can point back at the pages; the tag text is rebuilt from the record.
 */
#include "engine/wolf/WolfPages.h"

#include "engine/wolf/WolfError.h"

QByteArray TWolfPageItem::GetImgTag() const
{
    return "<img bitcount=" + QByteArray::number(BitCount) + " compact=" + QByteArray::number(Compact ? 1 : 0) +
           " width=" + QByteArray::number(Width) + " height=" + QByteArray::number(Height) +
           " length=" + QByteArray::number(qulonglong(Length)) + ">";
}

void TWolfPageList::AddPage(int width, int height, bool compact, int bitCount, qint64 position,
                            size_t length)
{
    pages_.push_back({width, height, compact, bitCount, position, length});
}

const TWolfPageItem& TWolfPageList::Items(int index) const
{
    // Bounds-checked because callers pass page numbers taken from contents entries.
    if (index < 0 || index >= Count())
        RaiseWolfError(QStringLiteral("No page %1 in the Wolf file!").arg(index));
    return pages_[size_t(index)];
}
