/*
 * Prints Qt texts through overloads that GoogleTest finds by argument-dependent lookup, so they
 * sit in Qt's namespace.
 */
#pragma once
// Readable Qt texts in test failure messages.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }
// Items are joined unquoted: an empty list and a list of one empty text both print [].
inline void PrintTo(const QStringList &texts, std::ostream *os) {
    *os << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE
