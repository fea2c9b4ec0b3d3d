#pragma once
// The three daily charts of the admin dashboard (revenue, transactions, profit): a line over a
// gradient-filled area for the first 14 entries of `daily_trends`, month-day labels below,
// labels at every horizontal grid line on the left, a hover tooltip with the plain value.
//
// Objects: the card (info.objectName) holds "chartTitle" and either a QChartView named
// "chartView" (property "gridInterval") or the label "chartEmpty" ("Tidak ada data").

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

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

// Points (x = index, y = number of the entry's value key) of the first 14 entries.
QList<QPointF> chartPoints(const Json &trends, const char *valueKey);
// Characters 6 to 10 of the entry's `date` ("2025-03-07" -> "03-07"); empty when shorter.
QString dayLabel(const Json &entry);
// Step of the horizontal grid: the ceiling of a quarter of the largest y; 1 without points
// or when no y is above 0.
double gridInterval(const QList<QPointF> &points);
// A left label: compact money, or the value cut to a whole number.
QString axisLabel(double value, bool money);
// The hover tooltip: the plain real ("1250000.0").
QString tooltipText(double y);

// The chart card: title above a 180 high chart, or "Tidak ada data" without entries.
QWidget *buildChartCard(const ChartInfo &info, const Json &trends, QWidget *parent);

} // namespace dashboard
