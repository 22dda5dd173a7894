#pragma once
// The Wolf writer's own failures, e.g. "Bad input image!" for a picture that cannot be packed.

#include "platform/Errors.h"

class EWolf : public EQuillError {
public:
    using EQuillError::EQuillError;
};

[[noreturn]] void RaiseWolfError(const QString& message);
