#include "engine/facade/OperationGuard.h"

TOperationGuard::TOperationGuard(bool& busy)
    : busy_(busy)
{
    if (busy_)
        throw EEngineBusy(QStringLiteral("Another operation of the converter is still running."));
    busy_ = true;
}
