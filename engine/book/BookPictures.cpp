// The book's pictures: binaries decoded from base64, then JPEG or PNG pictures
// fitted into a box and reduced to the book's colours.

#include "engine/book/Base64.h"
#include "engine/book/FictionBook2.h"
#include "engine/pictures/PreparePicture.h"
#include "platform/PictureDecoders.h"

namespace {

// The binary's text as 8-bit characters. A character past Latin-1 can never be
// base64, so it becomes a byte that fails the decoding instead of a '?'.
QByteArray ToEightBit(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[i] = c < 256 ? char(c) : char(0xFF);
    }
    return bytes;
}

enum class TPictureKind { None, Jpeg, Png };

// The kind a content type declares; "image/jpg" is a common misspelling of JPEG.
TPictureKind DeclaredKind(const QString& contentType)
{
    for (const char* jpeg : {"image/jpeg", "image/jpg"})
        if (contentType.compare(QLatin1String(jpeg), Qt::CaseInsensitive) == 0)
            return TPictureKind::Jpeg;
    if (contentType.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0)
        return TPictureKind::Png;
    return TPictureKind::None;
}

// The kind the picture's own first bytes name; books often declare the wrong one.
TPictureKind SignatureKind(const QByteArray& data)
{
    if (data.startsWith(QByteArray::fromRawData("\xFF\xD8\xFF", 3)))
        return TPictureKind::Jpeg;
    if (data.startsWith(QByteArray::fromRawData("\x89PNG\r\n\x1A\n", 8)))
        return TPictureKind::Png;
    return TPictureKind::None;
}

} // namespace

bool TFictionBook2::GetBinary(const QString& id, QByteArray& data, QString& contentType) const
{
    contentType.clear();
    const XmlNode binary = FindBinary(id);
    if (!binary)
        return false;
    contentType = GetAttribute(binary, QStringLiteral("content-type"));
    data.clear();
    return DecodeBase64(ToEightBit(GetElementText(binary)), data);
}

bool TFictionBook2::GetImage(const QString& id, TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge,
                             int colorMode) const
{
    const auto found = binaries_.find(id);
    if (found == binaries_.end())
        return false;
    const QString& binary = found->first; // one key for every spelling of the id
    const QString request =
        binary + QStringLiteral("\n%1 %2 %3 %4").arg(maxWidth).arg(maxHeight).arg(int(enlarge)).arg(colorMode);
    if (const TBitmap* prepared = pictures_.Prepared.Find(request)) {
        bitmap = *prepared;
        return true;
    }
    if (const auto failed = pictures_.Failed.constFind(binary); failed != pictures_.Failed.constEnd()) {
        if (failed->damaged)
            throw EPictureError(failed->message);
        return false;
    }
    TBitmap picture;
    if (const TBitmap* decoded = pictures_.Decoded.Find(binary)) {
        picture = *decoded;
    } else {
        QByteArray data;
        QString contentType;
        if (!GetBinary(id, data, contentType)) {
            pictures_.Failed.insert(binary, {});
            return false;
        }
        TPictureKind kind = DeclaredKind(contentType);
        if (kind == TPictureKind::None) {
            pictures_.Failed.insert(binary, {}); // GIF and the like are not pictures for the book
            return false;
        }
        if (const TPictureKind signature = SignatureKind(data); signature != TPictureKind::None)
            kind = signature;
        try {
            picture = kind == TPictureKind::Jpeg ? DecodeJpeg(data) : DecodePng(data);
        } catch (const EPictureError& e) {
            pictures_.Failed.insert(binary, {true, e.message()});
            throw;
        }
        pictures_.CountDecoded(binary, uint64_t(picture.Width()) * uint64_t(picture.Height()));
        pictures_.Decoded.Add(binary, picture);
    }
    PreparePicture(picture, maxWidth, maxHeight, enlarge, colorMode);
    pictures_.Prepared.Add(request, picture);
    bitmap = std::move(picture);
    return true;
}

bool TFictionBook2::GetCoverImage(TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge, int colorMode) const
{
    const XmlNode image = FindElement(RootElement(), QStringLiteral("description/title-info/coverpage/image"));
    if (!image)
        return false;
    return GetImage(GetHRef(image), bitmap, maxWidth, maxHeight, enlarge, colorMode);
}
