/*
 * Writes a JSON object as key and value pairs joined by "&", walking it depth first. Body and
 * query encoding differ only in the bracket text they hand to the shared walk, which passes the
 * key built so far downwards and appends a pair at each leaf. Key parts are percent-encoded as
 * they join the key, so the finished key is written out unchanged, while values are encoded when
 * appended.
 */
#include "core/form_encoder.h"

#include <charconv>
#include <cmath>

namespace form {

namespace {

struct Brackets {
    const char *open;
    const char *close;
};

// `key` must already be encoded. A null `value` leaves out the "=", whereas an empty string keeps
// it, so the two stay distinct.
void appendPair(QByteArray &out, const QByteArray &key, const Json *value) {
    if (!out.isEmpty()) out += '&';
    out += key;
    if (value) {
        out += '=';
        out += percentEncode(plainValueText(*value));
    }
}

void flatten(QByteArray &out, const QByteArray &key, const Json &value, const Brackets &b) {
    switch (value.type()) {
    case Json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it) {
            QByteArray child = key;
            child += b.open;
            child += percentEncode(QByteArray::fromStdString(it.key()));
            child += b.close;
            flatten(out, child, it.value(), b);
        }
        break;
    case Json::value_t::array: {
        qsizetype index = 0;
        for (const Json &element : value) {
            if (element.is_object() || element.is_array()) {
                QByteArray child = key;
                child += b.open;
                child += QByteArray::number(index);
                child += b.close;
                flatten(out, child, element, b);
            } else {
                // Plain elements repeat the key without an index.
                flatten(out, key, element, b);
            }
            // Plain elements count too: in the list [7, {"c": 2}] under key a, the map is written
            // as a[1][c]=2 in a query.
            ++index;
        }
        break;
    }
    case Json::value_t::null:
    case Json::value_t::discarded:
        appendPair(out, key, nullptr);
        break;
    default:
        appendPair(out, key, &value);
        break;
    }
}

QByteArray encode(const Json &map, const Brackets &b) {
    QByteArray out;
    if (!map.is_object()) return out;
    out.reserve(64 * qsizetype(map.size()));
    for (auto it = map.begin(); it != map.end(); ++it)
        flatten(out, percentEncode(QByteArray::fromStdString(it.key())), it.value(), b);
    return out;
}

QByteArray realText(double d) {
    if (std::isnan(d)) return QByteArrayLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    // The largest double has 309 digits before the point and the smallest needs 324 places after
    // it, so every finite value fits.
    char buf[400];
    // Shortest text that reads back as the same number, without an exponent.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    QByteArray text = ec == std::errc() ? QByteArray(buf, end - buf) : QByteArray::number(d, 'f', 1);
    // A whole number comes out of to_chars without a point: 3 arrives as "3" and leaves as "3.0".
    if (!text.contains('.')) text += ".0";
    return text;
}

} // namespace

QByteArray percentEncode(const QByteArray &utf8) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 2);
    for (const char ch : utf8) {
        // A signed char would turn bytes above 0x7F into negative indexes into `hex`; unsigned,
        // the bytes C3 A9 give "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

QByteArray plainValueText(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string: {
        const auto &s = value.get_ref<const std::string &>();
        return QByteArray(s.data(), qsizetype(s.size()));
    }
    case Json::value_t::boolean: return value.get<bool>() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case Json::value_t::number_integer: return QByteArray::number(value.get<qint64>());
    case Json::value_t::number_unsigned: return QByteArray::number(value.get<quint64>());
    case Json::value_t::number_float: return realText(value.get<double>());
    case Json::value_t::null:
    case Json::value_t::discarded: return {};
    // flatten() takes lists and maps apart itself; passed here directly, they become compact JSON
    // text.
    default: return QByteArray::fromStdString(value.dump());
    }
}

// Brackets are added to the key as given, so the body's must come already encoded.
QByteArray encodeBody(const Json &body) { return encode(body, Brackets{"%5B", "%5D"}); }

QByteArray encodeQuery(const Json &parameters) { return encode(parameters, Brackets{"[", "]"}); }

} // namespace form
