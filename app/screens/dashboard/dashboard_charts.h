#pragma once
// The three daily charts of the admin dashboard (revenue, transactions, profit): a line over a
// gradient-filled area for the first 14 entries of `daily_trends`, month-day labels below, a
// handful of round labels on the left (one per horizontal grid line), a hover tooltip with the
// plain value.
//
// Objects: the card (info.objectName) holds "chartTitle" and either a QChartView named
// "chartView" (property "gridInterval": the step of the left axis) or the label "chartEmpty" ("Tidak ada data").

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "core/json.h"

class QWidget;

namespace dashboard {

struct ChartInfo {
    QString objectName;  // of the card
    QString title;
    const char *valueKey; // member of each daily entry plotted
    QColor color;
    bool moneyLabels;    // compact money on the left; otherwise whole numbers
};

// The charts take the first 14 days at most.
inline constexpr int kMaxChartDays = 14;
// The left axis carries at most this many labels, whatever the values.
inline constexpr int kMaxAxisLabels = 6;
// Values beyond this size (either sign) are drawn at it: no shop books 10^18 rupiah, and the
// labels stay within what a whole number holds.
inline constexpr double kMaxChartValue = 1e18;

// Points (x = index, y = number of the entry's value key) of the first 14 entries; a value
// that is not a finite number counts as 0, one beyond kMaxChartValue is held to it.
QList<QPointF> chartPoints(const Json &trends, const char *valueKey);
// Characters 6 to 10 of the entry's `date` ("2025-03-07" -> "03-07"); empty when shorter.
QString dayLabel(const Json &entry);

// The left axis: from `bottom` to `top` in `step`s, one label per step.
struct AxisScale {
    double bottom = 0;
    double top = 1;
    double step = 1;
    QList<double> values; // bottom, bottom + step, ..., top
    QStringList labels;   // axisLabel() of each value: distinct, and each names its value exactly
};
// The scale over the whole range of the points, negative values included: a round step (1, 2
// or 5 times a power of ten, at least 1) chosen so that at most kMaxAxisLabels labels cover
// the range widened to whole steps, every label exactly a step from the next. Without points,
// or with one value throughout, the range is that value (0 without points) and one step above
// it. Values are taken as chartPoints holds them (not finite: 0; beyond kMaxChartValue: held
// to it).
AxisScale axisScale(const QList<QPointF> &points, bool money);
// A left label: compact money (a negative amount as "-" and the compact money of its size,
// "-250rb"), or the value cut to a whole number.
QString axisLabel(double value, bool money);
// The hover tooltip: the plain real ("1250000.0").
QString tooltipText(double y);

// The chart card: title above a 180 high chart, or "Tidak ada data" without entries.
QWidget *buildChartCard(const ChartInfo &info, const Json &trends, QWidget *parent);

} // namespace dashboard
