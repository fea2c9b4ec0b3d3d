#pragma once
// The readable text of a caught failure.

#include <QString>
#include <exception>

namespace errors {

enum class EmptyText { Keep, UseFallback };

// The message of the exception held by `error`; `fallback` for anything that is no std::exception
// (and, with EmptyText::UseFallback, for one whose message is empty).
QString text(const std::exception_ptr &error, const QString &fallback, EmptyText empty = EmptyText::Keep);

} // namespace errors
