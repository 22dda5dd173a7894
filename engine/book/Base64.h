#pragma once
// Base64 as the book's binaries hold it: groups of four characters, whitespace
// (tab, line feed, carriage return, space) skipped anywhere, and "=" marking the
// short last bytes of a group.

#include <QByteArray>

// Appends the decoded bytes to `out` group by group; true when the whole text
// decoded. After a failure `out` holds the groups before the failing one. An empty
// text, or one of whitespace only, fails.
bool DecodeBase64(const QByteArray& text, QByteArray& out);
