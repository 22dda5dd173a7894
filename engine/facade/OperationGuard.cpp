/*
 * Refuses an operation while the shared flag is set. The guard clears it when destroyed.
 */
#include "engine/facade/OperationGuard.h"

void RefuseWhileBusy()
{
    throw EEngineBusy(QStringLiteral("Another operation of the converter is still running."));
}

TOperationGuard::TOperationGuard(bool& busy)
    : busy_(busy)
{
    if (busy_)
        RefuseWhileBusy();
    busy_ = true;
}
