#pragma once
// Where the batch puts each Wolf file.

#include <QString>

// source with its extension (from the last '.' of its file name) replaced by ".wol",
// or ".wol" appended when it has none; with besideSource false, that file name in
// folder instead of the source's own folder.
QString DestFileName(const QString& source, bool besideSource, const QString& folder);

// folder without its trailing '/' (the root "/" stays as it is).
QString WithoutTrailingDelimiter(const QString& folder);
