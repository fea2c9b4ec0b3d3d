#include "screens/dashboard/dashboard_charts.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QHash>
#include <QLabel>
#include <QLineSeries>
#include <QLinearGradient>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/app_theme.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

namespace dashboard {

namespace {

constexpr int kChartHeight = 180;
constexpr int kAnimationMs = 150;

// QCategoryAxis wants distinct labels: a day label seen before (two days without a date) gets
// as many invisible zero-width spaces as it was seen before, at most kMaxChartDays - 1. Axis
// labels are read as rich text: the server's characters are escaped.
QStringList distinctDayLabels(const Json &trends, qsizetype count) {
    QStringList out;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < count; ++i) {
        const QString label = dayLabel(trends.is_array() ? trends[size_t(i)] : Json()).toHtmlEscaped();
        out << label + QString(seen[label]++, QChar(0x200B));
    }
    return out;
}

// The smallest difference a left label tells apart at `value` ("1.2jt", "250rb", "Rp 999",
// "-Rp 250.000", "12"): a negative amount is written in full.
double labelPrecision(double value, bool money) {
    if (!money || value < 0) return 1;
    if (value >= 1e6) return 1e5;
    if (value >= 1e3) return 1e3;
    return 1;
}

// A chart view that tilts the day labels when the days stand closer than a label is wide, so
// every day keeps a readable label.
class DailyChartView : public QChartView {
public:
    DailyChartView(QChart *chart, QCategoryAxis *days, int count, QWidget *parent)
        : QChartView(chart, parent), m_days(days), m_count(count) {}

protected:
    void resizeEvent(QResizeEvent *event) override {
        QChartView::resizeEvent(event);
        const QFontMetrics metrics(m_days->labelsFont());
        const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00-00")) + 4;
        const qreal room = m_count > 1 ? (width() - 60) / qreal(m_count - 1) : width();
        const int angle = room < labelWidth ? -45 : 0;
        if (m_days->labelsAngle() != angle) m_days->setLabelsAngle(angle);
    }

private:
    QCategoryAxis *m_days;
    int m_count;
};

} // namespace

QList<QPointF> chartPoints(const Json &trends, const char *valueKey) {
    QList<QPointF> points;
    if (!trends.is_array()) return points;
    int i = 0;
    for (const Json &entry : trends) {
        if (i >= kMaxChartDays) break;
        const double y = entry.is_object() ? reports::parseNum(json::member(entry, valueKey)) : 0.0;
        points.append(QPointF(i, std::isfinite(y) ? std::clamp(y, -kMaxChartValue, kMaxChartValue) : 0.0));
        ++i;
    }
    return points;
}

QString dayLabel(const Json &entry) {
    const QString date = entry.is_object() ? json::textOf(entry, "date") : QString();
    return date.size() >= 10 ? date.mid(5, 5) : QString();
}

AxisScale axisScale(const QList<QPointF> &points, bool money) {
    // The values as the charts hold them (chartPoints): a value that is no finite number
    // counts as 0, one beyond kMaxChartValue is held to it.
    const auto held = [](double y) { return std::isfinite(y) ? std::clamp(y, -kMaxChartValue, kMaxChartValue) : 0.0; };
    double lowest = points.isEmpty() ? 0.0 : held(points.first().y());
    double highest = lowest;
    for (const QPointF &p : points) {
        lowest = std::min(lowest, held(p.y()));
        highest = std::max(highest, held(p.y()));
    }
    const double size = std::max(std::fabs(lowest), std::fabs(highest));
    // The step spreads the range over the labels; one finer than a trillionth of the values
    // would not move them.
    const double least = std::max({1.0, (highest - lowest) / (kMaxAxisLabels - 1), size * 1e-12});
    double magnitude = std::pow(10.0, std::floor(std::log10(least)));
    // Each round tries steps ten times larger: with values held to kMaxChartValue a handful of
    // rounds always finds one.
    for (int round = 0; round < 24; ++round, magnitude *= 10) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            const double step = magnitude * multiple;
            if (step < least) continue;
            // A quotient too small for a double (1e-307 over a step of 10^17) comes out as 0:
            // the bounds are moved out by a step where they missed a value.
            double bottom = std::floor(lowest / step) * step;
            if (bottom > lowest) bottom -= step;
            double top = std::ceil(highest / step) * step;
            if (top < highest) top += step;
            if (top <= bottom) top = bottom + step;
            if (!(bottom <= lowest && top >= highest)) continue;
            const double intervals = std::round((top - bottom) / step);
            if (intervals < 1 || intervals > kMaxAxisLabels - 1) continue;
            // Every value a whole number of steps, exactly (beyond 2^53 not every sum is a
            // double), so the labels stand exactly a step apart and each names its value.
            AxisScale scale{bottom, top, step, {}, {}};
            bool exact = true;
            for (int k = 0; exact && k <= int(intervals); ++k) {
                const double v = bottom + k * step;
                exact = std::fmod(v, step) == 0 && std::fmod(v, labelPrecision(v, money)) == 0 &&
                        (k == 0 || v - scale.values.last() == step);
                scale.values << v;
                scale.labels << axisLabel(v, money);
            }
            if (!exact || scale.values.last() < highest) continue;
            scale.top = scale.values.last();
            return scale;
        }
    }
    // Not reached for values within kMaxChartValue; still a bounded answer.
    const double top = highest > lowest ? highest : lowest + std::max(1.0, size);
    return AxisScale{lowest, top, top - lowest, {lowest, top}, {axisLabel(lowest, money), axisLabel(top, money)}};
}

QString axisLabel(double value, bool money) {
    // A mark of the scale, not a figure: beyond any shop's figure (a chart held at
    // kMaxChartValue) it still names its place, in millions.
    if (money) return Formatters::isShopFigure(value) ? Formatters::compactCurrency(value)
                                                      : Formatters::fixed(value / 1000000.0, 1) + QStringLiteral("jt");
    return QString::number(std::trunc(value) + 0.0, 'f', 0); // + 0.0: no "-0"
}

QString tooltipText(double y) { return reports::plainReal(y); }

QWidget *buildChartCard(const ChartInfo &info, const Json &trends, QWidget *parent) {
    QFrame *card = reports::reportCard(info.objectName, parent, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);
    auto *title = reports::textLabel(info.title, card, 14, true);
    title->setObjectName(QStringLiteral("chartTitle"));
    column->addWidget(title);

    const QList<QPointF> points = chartPoints(trends, info.valueKey);
    if (points.isEmpty()) {
        auto *empty = reports::textLabel(QStringLiteral("Tidak ada data"), card, 13, false, QColor::fromRgba(reports::kGrey));
        empty->setObjectName(QStringLiteral("chartEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kChartHeight);
        column->addWidget(empty);
        return card;
    }

    // The range follows the data, widened to whole steps so every grid line has a label.
    const AxisScale scale = axisScale(points, info.moneyLabels);
    const double bottom = scale.bottom;

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    auto *line = new QLineSeries;
    line->setObjectName(QStringLiteral("chartLine"));
    auto *upper = new QLineSeries;
    auto *lower = new QLineSeries;
    for (const QPointF &p : points) {
        line->append(p);
        upper->append(p);
        lower->append(p.x(), bottom);
    }
    auto *area = new QAreaSeries(upper, lower);
    area->setObjectName(QStringLiteral("chartArea"));
    // The area does not own its two edges: they go with it.
    upper->setParent(area);
    lower->setParent(area);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor from = info.color;
    from.setAlphaF(0.30f);
    QColor to = info.color;
    to.setAlphaF(0.02f);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    QPen pen(info.color);
    pen.setWidthF(2.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    line->setPen(pen);
    line->setPointsVisible(false);
    chart->addSeries(area);
    chart->addSeries(line);

    QFont small;
    small.setPixelSize(8);
    auto *xAxis = new QCategoryAxis;
    xAxis->setObjectName(QStringLiteral("chartBottomAxis"));
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    xAxis->setLabelsFont(small);
    xAxis->setLabelsColor(QColor(0xFF757575));
    xAxis->setGridLineVisible(false);
    xAxis->setLineVisible(false);
    xAxis->setMinorGridLineVisible(false);
    xAxis->setStartValue(0);
    xAxis->setTruncateLabels(false); // every day keeps its label, however narrow the chart
    const QStringList days = distinctDayLabels(trends, points.size());
    for (int i = 0; i < days.size(); ++i) xAxis->append(days[i], i);
    xAxis->setRange(points.size() > 1 ? 0.0 : -0.5, points.size() > 1 ? double(points.size() - 1) : 0.5);

    QFont left;
    left.setPixelSize(9);
    auto *yAxis = new QCategoryAxis;
    yAxis->setObjectName(QStringLiteral("chartLeftAxis"));
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yAxis->setLabelsFont(left);
    yAxis->setLabelsColor(QColor(0xFF757575));
    yAxis->setLineVisible(false);
    yAxis->setTruncateLabels(false);
    QPen grid(AppTheme::line(card, QColor(0xE0, 0xE0, 0xE0)));
    grid.setWidthF(0.8);
    grid.setStyle(Qt::DashLine);
    yAxis->setGridLinePen(grid);
    yAxis->setStartValue(bottom);
    for (int i = 0; i < scale.values.size(); ++i) yAxis->append(scale.labels[i], scale.values[i]);
    yAxis->setRange(bottom, scale.top);

    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(area), static_cast<QAbstractSeries *>(line)}) {
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }

    auto *view = new DailyChartView(chart, xAxis, int(points.size()), card);
    view->setObjectName(QStringLiteral("chartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(kChartHeight);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setProperty("gridInterval", scale.step);
    const QList<QPointF> plotted = points;
    QObject::connect(line, &QLineSeries::hovered, view, [plotted](const QPointF &at, bool state) {
        if (!state) {
            QToolTip::hideText();
            return;
        }
        const int i = qBound(0, int(std::lround(at.x())), int(plotted.size()) - 1);
        QToolTip::showText(QCursor::pos(), tooltipText(plotted[i].y()));
    });
    column->addWidget(view);
    return card;
}

} // namespace dashboard
