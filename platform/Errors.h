#pragma once
// The error types every layer shares: one base for the system's own failures,
// the user break kept apart so callers can tell a cancel from a real fault.

#include <QString>
#include <stdexcept>

class EQuillError : public std::runtime_error {
public:
    explicit EQuillError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    // The message as the user sees it.
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// "User break!": the progress handler asked to stop.
class EUserBreak : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// A text that has no Windows-1251 form.
class EConvertError : public EQuillError {
public:
    using EQuillError::EQuillError;
};

// A file that cannot be opened, read, written or renamed; the message names it.
class EFileError : public EQuillError {
public:
    using EQuillError::EQuillError;
};
