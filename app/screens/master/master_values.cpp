/*
 * Turns loosely typed members of records into ids, flags and display text, so that a missing or
 * null member is an ordinary input here and not an error.
 */
#include "screens/master/master_values.h"

namespace master {

std::optional<qint64> parseId(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_integer() || value->is_number_unsigned()) return json::toInt(*value);
    if (!value->is_string()) return std::nullopt;
    return json::strictInt(*value);
}

bool isActive(const Json *value) {
    if (!value) return false;
    // Read as a double so that 1.0 counts as active just as 1 does.
    if (value->is_number()) return value->get<double>() == 1.0;
    return value->is_string() && value->get_ref<const std::string &>() == "1";
}

QString initialOf(const QString &name, const QString &whenEmpty) {
    // This return also keeps at(0) below from being reached with nothing to read.
    if (name.isEmpty()) return whenEmpty;
    // A surrogate pair stays whole.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QString textOr(const Json &record, const char *key, const QString &whenAbsent) {
    const Json *v = json::member(record, key);
    return v && !v->is_null() ? json::text(*v) : whenAbsent;
}

bool containsFolded(const QString &text, const QString &query) {
    return query.isEmpty() || text.toLower().contains(query.toLower());
}

} // namespace master
