#pragma once
// Form encoding of request bodies and query strings.
//
// Body: nested map members as key%5Bmember%5D, list elements that are maps or lists as
// key%5Bindex%5D, plain list elements repeat the bare key, an empty list or map writes
// nothing, null is the bare key without "=", booleans as words, reals always with a decimal
// point (15000.0); keys in insertion order; UTF-8 percent-encoding as in an HTML form
// (letters, digits and "-._~" kept, a space as "+", upper-case hex).
// Query strings follow the same rules with plain "[" and "]".

#include <QByteArray>
#include <QString>

#include "core/json.h"

namespace form {

QByteArray encodeBody(const Json &body);
QByteArray encodeQuery(const Json &parameters);

// HTML-form percent-encoding of UTF-8 bytes.
QByteArray percentEncode(const QByteArray &utf8);

// Text form of a plain value as sent: digits, a real in its shortest round-trip form with a
// decimal point, "true"/"false", a text as it is.
QByteArray plainValueText(const Json &value);

} // namespace form
