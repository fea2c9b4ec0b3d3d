// The dashboard charts' left axis (dashboard::axisScale over dashboard::chartPoints). An input
// that starts with '{' or '[' is a dashboard reply (or its daily_trends list), and the three
// charts' values ("revenue", "trx", "profit") are taken from it as the dashboard takes them;
// any other input is read as up to 14 doubles of 8 bytes each (after the first byte), so that
// every value a double can hold is tried. The axis must cover every point, its labels must
// stand exactly a step apart, name their values and differ from each other.

#include "fuzz_support.h"

#include "core/json.h"
#include "screens/dashboard/dashboard_charts.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

void checkAxis(const QList<QPointF> &points, bool money) {
    const dashboard::AxisScale scale = dashboard::axisScale(points, money);
    fuzz::check(std::isfinite(scale.bottom) && std::isfinite(scale.top) && std::isfinite(scale.step), "the axis is not finite");
    fuzz::check(scale.step > 0 && scale.top > scale.bottom, "the axis is empty or upside down");
    fuzz::check(scale.values.size() >= 2 && scale.values.size() <= dashboard::kMaxAxisLabels, "the axis has too few or too many labels");
    fuzz::check(scale.labels.size() == scale.values.size(), "the axis has another number of labels than values");
    fuzz::check(scale.values.first() == scale.bottom && scale.values.last() == scale.top, "the labels do not span the axis");
    for (const QPointF &p : points)
        fuzz::check(scale.bottom <= p.y() && p.y() <= scale.top, "a point lies outside the axis");
    for (qsizetype k = 0; k < scale.values.size(); ++k) {
        const double v = scale.values[k];
        if (k > 0) fuzz::check(v - scale.values[k - 1] == scale.step, "two labels are not a step apart");
        for (qsizetype j = 0; j < k; ++j) fuzz::check(scale.labels[j] != scale.labels[k], "two labels read the same");
        fuzz::check(scale.labels[k] == dashboard::axisLabel(v, money), "a label is not its value's");
        if (!money) {
            // A whole-number label names its value exactly.
            bool ok = false;
            const qlonglong named = scale.labels[k].toLongLong(&ok);
            fuzz::check(ok && std::trunc(v) == v && double(named) == v && qlonglong(v) == named, "a label does not name its value");
        }
    }
}

// The values of the three charts from a dashboard reply or its list of days.
void fromReply(const QByteArray &text) {
    const std::optional<Json> reply = json::parse(text);
    if (!reply) return;
    Json trends = *reply;
    if (trends.is_object()) {
        const Json *data = json::member(trends, "data");
        const Json *days = data ? json::member(*data, "daily_trends") : json::member(trends, "daily_trends");
        trends = days && days->is_array() ? *days : Json::array();
    }
    checkAxis(dashboard::chartPoints(trends, "revenue"), true);
    checkAxis(dashboard::chartPoints(trends, "trx"), false);
    checkAxis(dashboard::chartPoints(trends, "profit"), true);
}

// Up to 14 doubles as the days' values.
void fromDoubles(const uint8_t *data, size_t size) {
    Json trends = Json::array();
    for (size_t at = 0; at + sizeof(double) <= size && trends.size() < std::size_t(dashboard::kMaxChartDays); at += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        Json day = Json::object();
        day["v"] = value; // NaN and infinities too: the chart reads them as 0
        trends.push_back(std::move(day));
    }
    const QList<QPointF> points = dashboard::chartPoints(trends, "v");
    checkAxis(points, true);
    checkAxis(points, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    if (data[0] == '{' || data[0] == '[') fromReply(fuzz::bytes(data, size));
    else fromDoubles(data + 1, size - 1);
    return 0;
}
