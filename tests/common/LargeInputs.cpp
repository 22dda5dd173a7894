/*
 * Builds large test inputs in memory. DeflatedZip streams `head` and then spaces through zlib's
 * raw deflate, one chunk of up to 1 MB at a time, and keeps a running CRC-32 of the uncompressed
 * bytes. It then wraps the compressed bytes in a one-entry ZIP: local header, data, central
 * directory entry and end record. PaddedPng splices one extra chunk in front of a PNG's last 12
 * bytes.
 */
#include "common/LargeInputs.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// Appends the low 16 bits little-endian: 0x1234 appends 0x34, then 0x12. Higher bits are dropped.
void Put16(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Low half first, so 0x12345678 appends 78 56 34 12.
void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

QByteArray DeflatedZip(const QByteArray& entryName, const QByteArray& head, int64_t inflatedSize,
                       uint32_t declaredSize)
{
    z_stream z{};
    // Raw deflate, as ZIP entries hold it.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray compressed;
    uLong crc = crc32(0, nullptr, 0);
    std::vector<unsigned char> out(1 << 16);
    const QByteArray spaces(1 << 20, ' ');
    int64_t done = 0;
    for (;;) {
        QByteArray chunk;
        // Only the first pass has done below head.size(), so `head` is emitted once, cut to
        // inflatedSize. Later passes take up to 1 MB of spaces: a 10-byte head with an
        // inflatedSize of 3 MB gives chunks of 10 bytes, 1 MB, 1 MB and 1 MB minus 10.
        if (done < head.size())
            chunk = head.left(qsizetype(std::min<int64_t>(head.size(), inflatedSize)));
        else
            chunk = spaces.left(qsizetype(std::min<int64_t>(spaces.size(), inflatedSize - done)));
        done += chunk.size();
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()));
        // Z_FINISH goes only with the chunk that reaches inflatedSize, so the deflate stream is
        // closed exactly there.
        const bool last = done >= inflatedSize;
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(chunk.size());
        // A full 64 KB output buffer means deflate may still hold output, so it is drained until a
        // call leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);

    // The CRC and compressed size written here are the real ones; only the uncompressed-size field
    // takes declaredSize.
    const auto header = [&](bool central) {
        QByteArray h;
        Put32(h, central ? 0x02014b50 : 0x04034b50);
        if (central)
            Put16(h, 20); // made by
        Put16(h, 20);     // needed
        Put16(h, 0);      // flags
        Put16(h, 8);      // deflated
        Put16(h, 0);      // time
        Put16(h, 0x21);   // date: 1980-01-01
        Put32(h, uint32_t(crc));
        Put32(h, uint32_t(compressed.size()));
        Put32(h, declaredSize);
        Put16(h, uint32_t(entryName.size()));
        Put16(h, 0); // extra
        if (central) {
            Put16(h, 0); // comment
            Put16(h, 0); // disk
            Put16(h, 0); // internal attributes
            Put32(h, 0); // external attributes
            // 0 because the local header starts the archive.
            Put32(h, 0); // offset of the local header
        }
        return h + entryName;
    };
    QByteArray zip = header(false) + compressed;
    const auto centralOffset = uint32_t(zip.size());
    const QByteArray central = header(true);
    zip += central;
    // End record: disk numbers 0, one entry on this disk and one in total, the directory's size
    // and offset, and an empty comment.
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, uint32_t(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, 0);
    return zip;
}

QByteArray PaddedPng(const QByteArray& png, int padding)
{
    // Type "quLl": ancillary, private, safe to copy.
    QByteArray chunk = QByteArray("quLl") + QByteArray(padding, '\0');
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((uint32_t(padding) >> shift) & 0xFF));
    bytes += chunk;
    // The CRC covers the type and data but not the length, and the length and CRC are big-endian.
    // With a padding of 100 the file grows by 4 + 4 + 100 + 4 = 112 bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((uint32_t(crc) >> shift) & 0xFF));
    // IEND, the last chunk, is 12 bytes long.
    return png.left(png.size() - 12) + bytes + png.right(12);
}
