#pragma once
// Large inputs made on the fly, small in the repository: archives that inflate past
// what the reader takes, pictures that make text nodes over 10 MB.

#include <QByteArray>

#include <cstdint>

// A ZIP archive holding one deflated entry: `head` followed by spaces up to
// `inflatedSize` bytes. Both of its headers declare `declaredSize` as the entry's
// size, true or not; the archive itself stays small, as a zip bomb does.
QByteArray DeflatedZip(const QByteArray& entryName, const QByteArray& head, int64_t inflatedSize,
                       uint32_t declaredSize);

// The PNG with one more ancillary chunk of `padding` bytes before its end: decoders
// skip it, so the picture stays the same while its file grows.
QByteArray PaddedPng(const QByteArray& png, int padding);
