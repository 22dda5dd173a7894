#pragma once
// What the converter's tests share: progress reports as values, and errors as texts.

#include "platform/Errors.h"

#include <QString>

#include <ostream>
#include <utility>

struct Report {
    QString text;
    int percent;
    bool operator==(const Report&) const = default;
};

inline void PrintTo(const Report& r, std::ostream* os)
{
    *os << "(" << r.text.toStdString() << ", " << r.percent << ")";
}

// Runs f and gives the message of the EQuillError it raises.
template <class F>
QString ErrorOf(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const EQuillError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
