#pragma once
// The report page template: a report loaded for a period and laid out in a ReportScaffold.
//
//   loading   one progress indicator in the middle of the page ("reportLoading"), nothing else;
//   loaded    the period filter, 12, then the sections the page builds (summary cards, 12,
//             the table card taking the remaining height), inside one vertical scroll area
//             ("reportPageScroll") that scrolls once a table would show fewer than five rows
//             (ReportTableView::setLeastRows); or, with scrollsWhole, the same column inside
//             one vertical scroll area ("reportScroll") where every section keeps its own
//             height.
//
// A load sends GET <endpoint> with `start_date` and `end_date` ("yyyy-MM-dd", in that order)
// plus the page's extra parameters, then hands `data` (an empty object when the reply has no
// object there) to applyData and rebuilds the sections. Only the reply of the latest load is
// applied and ends the loading; a reply that arrives after the page closed changes nothing.
// A failed reply (`status` "error" or `success` false) leaves the payload empty and keeps its
// `message` as failureMessage(), which empty cards show as a muted line; no snack bar.
//
// A page:
//     class SalesReportScreen : public reports::ReportPage {
//     public:
//         SalesReportScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {})
//             : ReportPage(options(std::move(clock)), parent) { start(); }
//     protected:
//         void applyData(const Json &data) override { m_rows = reports::asList(data.value("daily", Json())); }
//         void buildSections(QVBoxLayout *column) override { ... }
//     };

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/json.h"
#include "screens/transaction/period_filter.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace reports {

class ReportScaffold;

class ReportPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString objectName;          // the screen's objectName
        QString endpoint;            // full URL, from ApiConstants
        PeriodFilterOptions period;  // the page's variant of the period filter (its clock included)
        bool scrollsWhole = false;   // the loaded content scrolls as a whole
    };

    // The reason of a failed reply (`status` "error" or `success` false): its `message`, or
    // "Gagal memuat data laporan." without one; empty when the reply is no failure.
    static QString failureOf(const Json &reply);

    // The template's period filter: presets, none selected on opening, picker from
    // 1 January 2024 to now plus 365 days in English, a picked range clears the preset.
    static PeriodFilterOptions templatePeriod(std::function<QDateTime()> clock = {});

    // Loads the report for the filter's period; completes when its reply has been read
    // (also the pull-to-refresh action).
    QCoro::Task<> load();

    bool isLoading() const { return m_loading; }
    PeriodFilter *periodFilter() const { return m_filter; }
    // The `message` of the last reply when it was a failure; empty otherwise.
    QString failureMessage() const { return m_failure; }
    // The query of the next load, in order.
    Json query() const { return queryParameters(); }

protected:
    ReportPage(Options options, QWidget *parent);

    // The first load: call at the end of the page's constructor.
    void start();
    // `start_date` and `end_date`; a page appends its own parameters.
    virtual Json queryParameters() const;
    // Takes the payload of a reply (`data`, or an empty object). Replaces every field.
    virtual void applyData(const Json &data) = 0;
    // Adds the sections below the period filter. `column` belongs to a fresh widget that
    // replaces the previous sections.
    virtual void buildSections(QVBoxLayout *column) = 0;
    // Builds the sections again from the payload held (a filter that sends no request).
    void rebuild();

private:
    void showState();

    Options m_options;
    bool m_loading = false;
    quint64 m_latestLoad = 0;
    QString m_failure;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    ReportScaffold *m_scaffold = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_sections = nullptr;
    PeriodFilter *m_filter = nullptr;
};

} // namespace reports
