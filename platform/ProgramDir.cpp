/*
 * Keeps the program directory in one function-local static, computed from the executable's path on
 * first use and replaced by SetProgramDir.
 */
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ExecutableDir()
{
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return WithSlash(exe.absolutePath());
}

QString& Storage()
{
    static QString dir = ExecutableDir();
    return dir;
}

} // namespace

const QString& ProgramDir()
{
    return Storage();
}

void SetProgramDir(const QString& dir)
{
    // Storage() still computes the executable's directory once, even when this call comes first.
    Storage() = WithSlash(dir);
}
