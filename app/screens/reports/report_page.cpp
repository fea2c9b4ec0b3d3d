/*
 * Runs the common life of a report page: pick a period, request the data, show a loading page
 * meanwhile, then build the sections anew. A subclass supplies applyData() and buildSections() and
 * calls start() at the end of its constructor. After that, load() is the one path for new data,
 * whether it comes from start(), the period filter or a table's reload, and rebuild() alone swaps
 * the widgets. A failed request takes the same path as a good one, with its message kept in
 * m_failure.
 */
#include "screens/reports/report_page.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

namespace reports {

namespace {

// The rows a table of the page keeps in view at least.
constexpr int kLeastRows = 5;

} // namespace

// Either mark is enough, but the types are strict: "success" must be a real boolean, so the text
// "false" is no failure, and a reply with neither mark counts as good. An empty result means
// success, which is why a failure without a message gets a default text.
QString ReportPage::failureOf(const Json &reply) {
    const Json *status = json::member(reply, "status");
    const Json *success = json::member(reply, "success");
    const bool failed = (status && status->is_string() && status->get<std::string>() == "error") ||
                        (success && success->is_boolean() && !success->get<bool>());
    if (!failed) return {};
    const QString message = json::textOf(reply, "message").trimmed();
    return message.isEmpty() ? QStringLiteral("Gagal memuat data laporan.") : message;
}

PeriodFilterOptions ReportPage::templatePeriod(std::function<QDateTime()> clock) {
    PeriodFilterOptions o;
    o.hasPresets = true;
    o.firstDate = QDate(2024, 1, 1);
    o.pickedRange = PickedRangePreset::Clear;
    o.now = std::move(clock);
    return o;
}

ReportPage::ReportPage(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    setObjectName(m_options.objectName.isEmpty() ? QStringLiteral("reportPage") : m_options.objectName);
    m_stack = new QStackedLayout(this);

    m_loadingPage = ui::loadingPage(QStringLiteral("reportLoading"), this);
    m_stack->addWidget(m_loadingPage);

    auto *columnHost = new QWidget;
    columnHost->setObjectName(QStringLiteral("reportContent"));
    m_column = new QVBoxLayout(columnHost);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_filter = new PeriodFilter(m_options.period, columnHost);
    m_filter->setChangeHandler([this]() -> QCoro::Task<> { co_await load(); });
    m_column->addWidget(m_filter);
    m_column->addSpacing(12);
    // An empty placeholder that gives the first rebuild() a position in the column to replace.
    m_sections = new QWidget(columnHost);
    m_column->addWidget(m_sections, m_options.scrollsWhole ? 0 : 1);
    if (m_options.scrollsWhole) m_column->addStretch(1);

    // The page scrolls as a whole: with scrollsWhole always, otherwise once its table would show
    // fewer than kLeastRows rows (the table takes the height left, and keeps that many).
    QWidget *content = columnHost;
    {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(m_options.scrollsWhole ? QStringLiteral("reportScroll") : QStringLiteral("reportPageScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(columnHost);
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget() switches this filling on, so it has to be turned off afterwards.
        columnHost->setAutoFillBackground(false);
        content = scroll;
    }
    m_scaffold = new ReportScaffold(content, nullptr, this);
    m_stack->addWidget(m_scaffold);
    showState();
}

// Draws the sections from the initial, empty data before the load begins. It calls virtual
// methods, so it must run from the subclass's constructor or later.
void ReportPage::start() {
    rebuild();
    load(); // started, not awaited
}

Json ReportPage::queryParameters() const {
    Json query = Json::object();
    query["start_date"] = json::str(reportDate(m_filter->startDate()));
    query["end_date"] = json::str(reportDate(m_filter->endDate()));
    return query;
}

QCoro::Task<> ReportPage::load() {
    ui::ScreenGuard self(this);
    // If loads 1 and 2 overlap, m_latestLoad is 2, so the reply to 1 is dropped whenever it comes.
    // It also leaves m_loading set, and load 2 clears it.
    const quint64 id = ++m_latestLoad;
    m_loading = true;
    showState();

    // The query and the address are locals of the coroutine, so they outlive the page if it is
    // closed during the wait.
    const Json query = queryParameters();
    const QString url = m_options.endpoint;
    Json reply;
    try {
        reply = co_await ApiService::instance().get(url, query);
    } catch (const std::exception &e) {
        // An exception becomes a reply of the server's error form, so failureOf() handles both
        // kinds of failure.
        reply = Json{{"status", "error"}, {"message", std::string("Terjadi kesalahan: ") + e.what()}};
    }
    // A page closed meanwhile, or a newer load started: this reply changes nothing.
    if (!self || id != m_latestLoad) co_return;
    // The failure and the data are both set before rebuild(), as the sections are built from them.
    m_failure = failureOf(reply);
    applyData(extractMap(reply));
    m_loading = false;
    rebuild();
    showState();
}

void ReportPage::rebuild() {
    auto *fresh = new QWidget(m_sections->parentWidget());
    fresh->setObjectName(QStringLiteral("reportSections"));
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildSections(column);
    if (!m_options.scrollsWhole)
        for (ReportTableView *table : fresh->findChildren<ReportTableView *>()) table->setLeastRows(kLeastRows);
    // The new sections go in at the old ones' index, with the same stretch as in the constructor,
    // and the old ones are taken out after that. With the filter at 0 and the spacing at 1, that
    // index stays 2 through every rebuild.
    const int at = m_column->indexOf(m_sections);
    m_column->insertWidget(at, fresh, m_options.scrollsWhole ? 0 : 1);
    m_column->removeWidget(m_sections);
    m_sections->hide();
    m_sections->setParent(nullptr); // out of the page at once; deleted once its events are done
    m_sections->deleteLater();
    m_sections = fresh;
}

void ReportPage::showState() { m_stack->setCurrentWidget(m_loading ? m_loadingPage : static_cast<QWidget *>(m_scaffold)); }

} // namespace reports
