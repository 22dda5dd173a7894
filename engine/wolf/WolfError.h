#pragma once
// The Wolf writer's own failures, e.g. "Bad input image!" for a picture that cannot be packed.

#include "platform/Errors.h"

class EWolf : public EQuillError {
public:
    using EQuillError::EQuillError;
};

[[noreturn]] void RaiseWolfError(const QString& message);
// A file whose offsets and sizes would not fit the format's 32-bit fields; fileName
// may be empty.
[[noreturn]] void RaiseWolfTooLarge(const QString& fileName);
