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
        // Code unit 0xFF lies above 'z', so DecodeBase64 rejects it and the whole binary fails.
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
    // The content type is cleared first, so a missing binary leaves it empty. It is set before
    // decoding, so a binary whose base64 fails still reports its declared type.
    contentType.clear();
    const XmlNode binary = FindBinary(id);
    if (!binary)
        return false;
    contentType = GetAttribute(binary, QStringLiteral("content-type"));
    data.clear();
    return DecodeBase64(ToEightBit(GetElementText(binary)), data);
}

TPictureCost TFictionBook2::PictureCost(const QString& binary) const
{
    // Memoised per binary key in pictures_.Costs, failures included: a binary that is missing,
    // undecodable or not declared a picture costs a default TPictureCost. Finding a cost decodes
    // the base64, but only the size is read from it.
    if (const auto known = pictures_.Costs.constFind(binary); known != pictures_.Costs.constEnd())
        return *known;
    TPictureCost cost;
    QByteArray data;
    QString contentType;
    if (GetBinary(binary, data, contentType) && DeclaredKind(contentType) != TPictureKind::None) {
        TPictureKind kind = DeclaredKind(contentType);
        // The declared type decides whether this is a picture, and the signature only picks the
        // reader: a binary declared image/png that starts like a JPEG is sized by ReadJpegSize.
        if (const TPictureKind signature = SignatureKind(data); signature != TPictureKind::None)
            kind = signature;
        size_t width = 0, height = 0;
        const bool sized = kind == TPictureKind::Jpeg ? ReadJpegSize(data, width, height)
                                                      : ReadPngSize(data, width, height);
        // A size the decoders refuse outright costs no decoding.
        if (sized && DecodablePictureSize(width, height))
            cost.Pixels = uint64_t(width) * uint64_t(height);
        // Bytes is charged for every picture, even when its size could not be read or was refused.
        cost.Bytes = uint64_t(data.size());
    }
    pictures_.Costs.insert(binary, cost);
    return cost;
}

void TFictionBook2::ChargeBodyPictures() const
{
    if (pictures_.BodiesCharged)
        return;
    // Every picture the bodies show, notes included, is charged before the first is
    // decoded, so a book past the budget is refused before it costs any decoding.
    std::vector<std::pair<QString, TPictureCost>> costs;
    const QString image = QStringLiteral("image");
    // Walks every body of the root, the notes body included, with an explicit stack instead of
    // recursion. Image elements are charged and not entered, and every other element is entered.
    // An image whose href names no binary is skipped.
    std::vector<XmlNode> pending;
    const QString body = QStringLiteral("body");
    for (XmlNode b = rootElement_.FirstChildElement(body); b; b = b.NextSiblingElement(body))
        pending.push_back(b);
    while (!pending.empty()) {
        const XmlNode element = pending.back();
        pending.pop_back();
        for (XmlNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
            if (child.NodeName() != image) {
                pending.push_back(child);
                continue;
            }
            // found->first is the key as first stored, so spellings of one id that differ in case
            // share one cost entry.
            const auto found = binaries_.find(GetHRef(child));
            if (found != binaries_.end())
                costs.emplace_back(found->first, PictureCost(found->first));
        }
    }
    // BodiesCharged is set only after Charge returns, so if Charge throws, the next request walks
    // the bodies again.
    pictures_.Charge(costs);
    pictures_.BodiesCharged = true;
}

bool TFictionBook2::GetImage(const QString& id, TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge,
                             int colorMode) const
{
    const TSharedBitmap picture = GetPicture(id, maxWidth, maxHeight, enlarge, colorMode);
    if (!picture)
        return false;
    // The caller gets its own copy of the shared bitmap.
    bitmap = *picture;
    return true;
}

TSharedBitmap TFictionBook2::GetPicture(const QString& id, int maxWidth, int maxHeight, bool enlarge,
                                        int colorMode) const
{
    return Picture(id, maxWidth, maxHeight, enlarge, colorMode, false);
}

TSharedBitmap TFictionBook2::Picture(const QString& id, int maxWidth, int maxHeight, bool enlarge, int colorMode,
                                     bool cover) const
{
    const auto found = binaries_.find(id);
    if (found == binaries_.end())
        return nullptr;
    const QString& binary = found->first; // one key for every spelling of the id
    // Each box and mode is cached separately: binary "cover.jpg" in a 600 by 800 box, not
    // enlarged, colour mode 2, gives the key "cover.jpg\n600 800 0 2".
    const QString request =
        binary + QStringLiteral("\n%1 %2 %3 %4").arg(maxWidth).arg(maxHeight).arg(int(enlarge)).arg(colorMode);
    if (TSharedBitmap prepared = pictures_.Prepared.Find(request))
        return prepared;
    // Failures are remembered. A decoder error (damaged) is thrown again with its message on each
    // request, and a missing or non-picture binary gives null without being read again.
    if (const auto failed = pictures_.Failed.constFind(binary); failed != pictures_.Failed.constEnd()) {
        if (failed->damaged)
            throw EPictureError(failed->message);
        return nullptr;
    }
    ChargeBodyPictures();
    // A picture outside the bodies, such as the cover, is charged on its own, with the cover flag
    // passed on.
    if (!pictures_.Charged(binary))
        pictures_.Charge({{binary, PictureCost(binary)}}, cover);
    TSharedBitmap decoded = pictures_.Decoded.Find(binary);
    if (!decoded) {
        QByteArray data;
        QString contentType;
        if (!GetBinary(id, data, contentType)) {
            pictures_.Failed.insert(binary, {});
            return nullptr;
        }
        TPictureKind kind = DeclaredKind(contentType);
        if (kind == TPictureKind::None) {
            pictures_.Failed.insert(binary, {}); // GIF and the like are not pictures for the book
            return nullptr;
        }
        if (const TPictureKind signature = SignatureKind(data); signature != TPictureKind::None)
            kind = signature;
        // Counted before decoding, so attempts that throw count too.
        pictures_.CountDecode();
        try {
            decoded = std::make_shared<const TBitmap>(kind == TPictureKind::Jpeg ? DecodeJpeg(data)
                                                                                 : DecodePng(data));
        } catch (const EPictureError& e) {
            // Recorded as damaged before rethrowing: this caller sees the error, and later ones
            // get it from the Failed entry.
            pictures_.Failed.insert(binary, {true, e.message()});
            throw;
        }
        pictures_.Decoded.Add(binary, decoded);
    }
    // PreparePicture works on a copy, so the cached decoded bitmap stays as decoded for other
    // boxes and modes.
    TBitmap picture = *decoded;
    PreparePicture(picture, maxWidth, maxHeight, enlarge, colorMode);
    auto prepared = std::make_shared<const TBitmap>(std::move(picture));
    pictures_.Prepared.Add(request, prepared);
    return prepared;
}

bool TFictionBook2::GetCoverImage(TBitmap& bitmap, int maxWidth, int maxHeight, bool enlarge, int colorMode) const
{
    // Only the image found at this description path is tried; a book without one gives false.
    const XmlNode image = FindElement(RootElement(), QStringLiteral("description/title-info/coverpage/image"));
    if (!image)
        return false;
    const TSharedBitmap picture = Picture(GetHRef(image), maxWidth, maxHeight, enlarge, colorMode, true);
    if (!picture)
        return false;
    bitmap = *picture;
    return true;
}
