/*
 * Sets up the visitor report page and builds its cards, tab bar and tables from the server's
 * answer. `applyData` only stores the lists and the summary, and `buildSections` creates the
 * widgets from those members, so the page can be rebuilt without a new request, as it is when the
 * figure font arrives. The selected tab is a member too and outlives the widgets. The tables don't
 * fetch anything themselves: their reload goes back to the page's `load`.
 */
#include "screens/reports/visitor_analysis_screen.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/constants/api_constants.h"
#include "core/ui/fira_code.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/visitor_analysis_parts.h"

using namespace reports;

namespace {

// These keys tie the bar's tabs to the pages picked in `showTab`, and the bar also makes the
// buttons' object names from them.
const QString kDaily = QStringLiteral("daily");
const QString kType = QStringLiteral("type");
const QString kBranch = QStringLiteral("branch");

ReportPage::Options visitorOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("visitorAnalysisScreen");
    o.endpoint = ApiConstants::visitorReport();
    // Replaces the whole period group, so the settings that differ from the template have to
    // follow it.
    o.period = ReportPage::templatePeriod(std::move(clock));
    o.period.initialPreset = QStringLiteral("month");
    o.period.buttonHeight = 44;
    o.period.wideLayout = PeriodWideLayout::EqualBox;
    o.period.narrowLayout = PeriodNarrowLayout::EqualShares;
    return o;
}

// The figures' family: Fira Code once loaded, else the page's own.
QString figureFamily() {
    // Loading is requested before the state is read. Until the font is there the family is empty,
    // and the rebuild on `loaded` creates the columns again with the real one.
    auto &fira = ui::FiraCode::instance();
    fira.ensureStarted();
    return fira.isLoaded() ? fira.family() : QString();
}

// Shared by the three tables, so their numbering looks the same. The numbers follow the order of
// the rows received, as nothing here sorts them.
ReportColumn positionColumn() {
    ReportColumn c{QStringLiteral("No")};
    c.align = Qt::AlignHCenter;
    c.bold = true;
    c.weight = 0;
    return c;
}

// The weight is a parameter because the average spend is set lighter than the other figures.
ReportColumn figureColumn(const QString &header, QFont::Weight weight = QFont::Bold) {
    ReportColumn c{header, true};
    c.fontWeight = weight;
    c.fontFamily = figureFamily();
    return c;
}

// `reload` is taken by value and moved into the options. The callables passed here capture the
// page, so the page has to outlive the table that holds them.
ReportTableCard::Options tableOptions(const QString &name, int minWidth, std::function<QCoro::Task<>()> reload) {
    ReportTableCard::Options o;
    o.objectName = name;
    o.minTableWidth = minWidth;
    o.alwaysScrollable = true;
    o.reload = std::move(reload);
    return o;
}

// An absent key and a JSON null both give "-". The pointer is tested first because the second test
// reads through it.
QString cellText(const Json &row, const char *key) {
    const Json *v = json::member(row, key);
    return v && !v->is_null() ? json::text(*v) : QStringLiteral("-");
}

// Passes the row and key instead of a parsed number, which leaves the text for an absent or
// unreadable amount to the formatter.
QString money(const Json &row, const char *key) { return Formatters::currency(row, key); }

} // namespace

VisitorAnalysisScreen::VisitorAnalysisScreen(QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(visitorOptions(std::move(clock)), parent) {
    // The figures move to Fira Code when it arrives; nothing waits for it.
    connect(&ui::FiraCode::instance(), &ui::FiraCode::loaded, this, [this] { rebuild(); });
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; from the base constructor they would not.
    start();
}

// Replaces all five members on each answer, so no list of an earlier period is left beside the new
// ones.
void VisitorAnalysisScreen::applyData(const Json &data) {
    m_daily = asList(json::member(data, "daily_trends"));
    m_types = asList(json::member(data, "by_type"));
    m_branches = asList(json::member(data, "by_branch"));
    m_hours = asList(json::member(data, "by_hour"));
    m_summary = objectOf(data, "summary");
}

void VisitorAnalysisScreen::buildSections(QVBoxLayout *column) {
    QWidget *host = column->parentWidget();
    // Uses the same daily rows as the table below, so a total that falls back to them agrees with
    // what the table lists.
    const visitor::Totals t = visitor::totals(m_summary, m_daily);
    const QList<SummaryCardData> cards{
        {QStringLiteral("cardVisits"), QStringLiteral("groups"), QStringLiteral("TOTAL KUNJUNGAN"),
         visitor::groupedCount(t.visits), QColor::fromRgba(kBlue), {}, QStringLiteral("Jumlah transaksi pengunjung"), true},
        {QStringLiteral("cardRevenue"), QStringLiteral("payments"), QStringLiteral("TOTAL PENDAPATAN"),
         Formatters::currency(t.revenue), QColor::fromRgba(kGreen), {}, QStringLiteral("Hasil transaksi pengunjung"), true},
        {QStringLiteral("cardAverage"), QStringLiteral("trending_up"), QStringLiteral("RATA-RATA / HARI"),
         // Beyond any shop's figure (1e308 from a broken server) it is unknown, never 309 digits.
         Formatters::isShopFigure(t.averagePerDay) ? Formatters::fixed(t.averagePerDay, 1) : Formatters::kUnknown,
         QColor::fromRgba(kPurple), {}, QStringLiteral("Kunjungan harian"), true},
    };
    column->addWidget(new SummaryCardRow(cards, host));
    column->addSpacing(12);
    // The pills show how many rows each table has, not visits: 30 days of data give 30. Passing
    // `m_tab` lets a rebuilt bar open on the tab chosen before.
    auto *tabs = new visitor::TabBar({{kDaily, QStringLiteral("Kunjungan Harian"), QStringLiteral("calendar_today"),
                                       qsizetype(m_daily.size())},
                                      {kType, QStringLiteral("Tipe Pengunjung"), QStringLiteral("people"),
                                       qsizetype(m_types.size())},
                                      {kBranch, QStringLiteral("Berdasarkan Cabang"), QStringLiteral("store"),
                                       qsizetype(m_branches.size())}},
                                     m_tab, host);
    connect(tabs, &visitor::TabBar::selected, this, &VisitorAnalysisScreen::showTab);
    column->addWidget(tabs);
    column->addSpacing(12);
    m_content = new QStackedWidget(host);
    m_content->setObjectName(QStringLiteral("visitorTabContent"));
    // The order of these three calls sets the indexes 0, 1 and 2 that `showTab` uses. An empty
    // list still adds a card in its place, so the indexes hold. The stack becomes the parent of
    // each page, which is why the builders create them without one.
    m_content->addWidget(buildDailyTab());
    m_content->addWidget(buildTypeTab());
    m_content->addWidget(buildBranchTab());
    // The bar emits nothing for its initial key, so the matching page has to be selected here.
    showTab(m_tab);
    column->addWidget(m_content, 1);
}

void VisitorAnalysisScreen::showTab(const QString &key) {
    // Stored before the stack is checked, so the choice is kept even without content and applies
    // at the next build.
    m_tab = key;
    // "type" gives 1, "branch" gives 2, and any other key falls back to the daily page.
    if (m_content) m_content->setCurrentIndex(key == kType ? 1 : key == kBranch ? 2 : 0);
}

// The hourly card belongs to this tab and appears only when there are daily rows as well; without
// them the empty card stands alone.
QWidget *VisitorAnalysisScreen::buildDailyTab() {
    if (m_daily.empty())
        return new EmptyReportCard(QStringLiteral("calendar_today"), QStringLiteral("Belum ada data kunjungan harian"),
                                   failureMessage());
    // The other tabs return their table directly; this one needs a container to hold the hourly
    // card under it.
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ReportColumn date{QStringLiteral("Tanggal")};
    date.bold = true;
    date.fontFamily = figureFamily();
    date.weight = 2;
    auto *card = new ReportTableCard({positionColumn(), date, figureColumn(QStringLiteral("Transaksi (Kunjungan)")),
                                      figureColumn(QStringLiteral("Pendapatan"))},
                                     tableOptions(QStringLiteral("dailyTable"), 600,
                                                  [this]() -> QCoro::Task<> { co_await load(); }));
    const QColor accent = QColor::fromRgba(kGreen);
    QList<ReportRow> rows;
    int position = 0;
    for (const Json &row : m_daily) {
        // Each day is cut to a whole number by itself, while the total cuts the sum, so fractional
        // counts could make the column add up to less than the card.
        const double visits = parseNum(json::firstPresent(row, {"trx", "transaction_count"}));
        // The second list holds the cell colours in column order and must keep step with the
        // cells. An empty entry leaves the normal text colour; the accent falls on the revenue.
        rows.append({{QString::number(++position), reportDay(json::member(row, "date"), QStringLiteral("-")),
                      QString::number(wholeNumber(visits)), money(row, "revenue")},
                     {{}, {}, {}, accent}});
    }
    card->setRows(std::move(rows));
    // The stretch gives spare height to the table, while the hourly card keeps its fixed height.
    column->addWidget(card, 1);
    if (!m_hours.empty()) {
        column->addSpacing(12);
        column->addWidget(new visitor::HourlyDistribution(m_hours, tab));
    }
    return tab;
}

QWidget *VisitorAnalysisScreen::buildTypeTab() {
    if (m_types.empty())
        return new EmptyReportCard(QStringLiteral("people"), QStringLiteral("Belum ada data tipe pengunjung"),
                                   failureMessage());
    ReportColumn type{QStringLiteral("Tipe Pengunjung")};
    type.bold = true;
    type.weight = 2;
    auto *card = new ReportTableCard({positionColumn(), type, figureColumn(QStringLiteral("Transaksi (Kunjungan)")),
                                      figureColumn(QStringLiteral("Pendapatan")),
                                      figureColumn(QStringLiteral("Rata-rata Belanja"), QFont::DemiBold)},
                                     tableOptions(QStringLiteral("typeTable"), 650,
                                                  [this]() -> QCoro::Task<> { co_await load(); }));
    const QColor accent = QColor::fromRgba(kGreen);
    const QColor grey = QColor::fromRgba(kMutedText);
    QList<ReportRow> rows;
    int position = 0;
    for (const Json &row : m_types) {
        // The colour is looked up from this text, and only the shown copy is put in capitals. A
        // row without a type shows "-", which matches no type and so keeps the text colour.
        const QString name = cellText(row, "customer_type");
        // Five cells and five colours: the type has its own, the revenue the accent and the
        // average spend grey.
        rows.append({{QString::number(++position), name.toUpper(), countText(parseInt(json::member(row, "trx"))),
                      money(row, "revenue"), money(row, "avg_spend")},
                     {{}, visitor::typeColor(name), {}, accent, grey}});
    }
    card->setRows(std::move(rows));
    return card;
}

QWidget *VisitorAnalysisScreen::buildBranchTab() {
    // Returning early keeps an empty table from being shown, and passes on the page's failure
    // message with the notice.
    if (m_branches.empty())
        return new EmptyReportCard(QStringLiteral("store"), QStringLiteral("Belum ada data cabang toko"), failureMessage());
    ReportColumn branch{QStringLiteral("Cabang Toko")};
    branch.bold = true;
    branch.weight = 2;
    auto *card = new ReportTableCard({positionColumn(), branch, figureColumn(QStringLiteral("Transaksi (Kunjungan)")),
                                      figureColumn(QStringLiteral("Pendapatan"))},
                                     tableOptions(QStringLiteral("branchTable"), 600,
                                                  [this]() -> QCoro::Task<> { co_await load(); }));
    const QColor accent = QColor::fromRgba(kGreen);
    QList<ReportRow> rows;
    int position = 0;
    for (const Json &row : m_branches) {
        // A branch without a name still gets its row, with "-" in place of the name, so its visits
        // and revenue stay visible.
        rows.append({{QString::number(++position), cellText(row, "branch_name"),
                      countText(parseInt(json::member(row, "trx"))), money(row, "revenue")},
                     {{}, {}, {}, accent}});
    }
    card->setRows(std::move(rows));
    return card;
}
