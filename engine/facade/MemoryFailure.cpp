/*
 * Rethrows the exception being handled, turning both memory failures into EOutOfMemory in the
 * caller's words.
 */
#include "engine/facade/MemoryFailure.h"

#include <new>
#include <stdexcept>

void RethrowMemoryFailure(const QString& what)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(QStringLiteral("Not enough memory to %1.").arg(what));
    } catch (const std::length_error&) {
        throw EOutOfMemory(QStringLiteral("Not enough memory to %1.").arg(what));
    }
}
