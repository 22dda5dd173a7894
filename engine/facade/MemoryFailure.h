#pragma once
// A memory failure that escapes an operation is told as what could not be done,
// never in a library's words ("std::bad_alloc").

#include "platform/Errors.h"

#include <QString>

class EOutOfMemory : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// Call from a catch (...) block: a memory failure (std::bad_alloc, or a size no
// container can hold) becomes EOutOfMemory "Not enough memory to <what>."; any
// other error goes on unchanged.
[[noreturn]] void RethrowMemoryFailure(const QString& what);
