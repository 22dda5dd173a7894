#pragma once
// One engine operation at a time: progress reports let the programs process window
// messages, and a load, conversion or save started from one of them would pull the
// book or the pages away from the running operation.

#include "platform/Errors.h"

// Raised when an operation is asked for while another one runs.
class EEngineBusy : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// Raises EEngineBusy.
[[noreturn]] void RefuseWhileBusy();

// Marks an operation as running for its lifetime.
class TOperationGuard {
public:
    // Throws EEngineBusy when the flag is already set.
    explicit TOperationGuard(bool& busy);
    ~TOperationGuard() { busy_ = false; }
    TOperationGuard(const TOperationGuard&) = delete;
    TOperationGuard& operator=(const TOperationGuard&) = delete;

private:
    bool& busy_;
};
