/*
 * Builds target paths by swapping only the file name's extension, so dots in folder names are left
 * alone.
 */
#include "batch/BatchPaths.h"

namespace {

// The path with the extension of its file name replaced by ".wol".
QString WithWolExtension(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // For /my.books/novel, nameStart is 10 and the dot at 3 lies before it, so the whole path is
    // kept: /my.books/novel.wol.
    const QString stem = dot >= nameStart ? path.left(dot) : path;
    return stem + QStringLiteral(".wol");
}

} // namespace

QString DestFileName(const QString& source, bool besideSource, const QString& folder)
{
    if (besideSource)
        return WithWolExtension(source);
    QString target = folder;
    if (!target.endsWith(u'/'))
        target += u'/';
    return target + WithWolExtension(source.mid(source.lastIndexOf(u'/') + 1));
}

QString WithoutTrailingDelimiter(const QString& folder)
{
    QString result = folder;
    // size > 1 stops at the root, so "//" becomes "/".
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}
