/*
 * Raises EWolf for the Wolf writer, the 4 GB message naming the file only when a name is given.
 */
#include "engine/wolf/WolfError.h"

void RaiseWolfError(const QString& message)
{
    throw EWolf(message);
}

void RaiseWolfTooLarge(const QString& fileName)
{
    RaiseWolfError(fileName.isEmpty()
                       ? QStringLiteral("The Wolf file would be larger than 4 GB.")
                       : QStringLiteral("The Wolf file would be larger than 4 GB: \"%1\".").arg(fileName));
}
