#include "engine/wolf/WolfError.h"

void RaiseWolfError(const QString& message)
{
    throw EWolf(message);
}
