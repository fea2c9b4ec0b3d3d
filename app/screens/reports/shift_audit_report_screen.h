#pragma once
// Shift audit (page 26, "Audit Shift"): the cashiers' shifts of a period with their opening,
// expected and counted cash and the difference, from GET "reports/shifts" with `start_date`
// and `end_date`. The expected cash and the differences are the server's; the page only
// classes and writes them. "Bulan Ini" is selected on opening.
//
// The running shift: the report's `active_shift`, else the signed-in user's open shift from
// the sign-in state, which the page follows without a request.
//
// Objects: the template's ("reportLoading", "periodFilter"), the cards "cardTotalShifts",
// "cardOpenShifts", "cardClosedShifts", "cardTotalDifference", "activeShiftCard" (with
// "activeShiftCode", "activeShiftOperator", "activeShiftBranch", "activeShiftOpened",
// "activeShiftCash"), "shiftTable" (a report table card) or "shiftEmptyCard".

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class AuthProvider;

class ShiftAuditReportScreen : public reports::ReportPage {
    Q_OBJECT
public:
    // `clock` decides "today" for the period filter (tests fix it).
    explicit ShiftAuditReportScreen(AuthProvider *auth, QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    const Json &summary() const { return m_summary; }
    const Json &shifts() const { return m_shifts; }
    // The running shift shown: the report's, else the sign-in state's open shift; null when none.
    Json shownActiveShift() const;

    // The class of a cash difference, by its sign (exactly zero is balanced); unknown for one that
    // is no shop's figure.
    struct DifferenceClass {
        QColor color;
        QString caption;
    };
    static DifferenceClass differenceClass(double difference);
    // "+" and the money text above zero ("+Rp 0" for 0.3), the money text otherwise (the unknown
    // mark, without a sign, for one that is no shop's figure).
    static QString differenceText(double difference);

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildActiveShiftCard(const Json &shift);
    QWidget *buildTable();

    QPointer<AuthProvider> m_auth;
    Json m_summary = Json::object();
    Json m_shifts = Json::array();
    Json m_activeShift = nullptr;
};
