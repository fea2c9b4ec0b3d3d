/*
 * Builds the shift audit page: four summary cards, a card for the running shift when one is known,
 * and a table of the period's shifts. applyData stores the answer's parts, and buildSections makes
 * the widgets from them. The running shift comes from the answer or else from the sign-in state,
 * whose changes rebuild the page from the data already held. In the table each shift is first
 * written as rich cells, and the plain text for the model is taken from those, so what is painted
 * and what is measured come from one source.
 */
#include "screens/reports/shift_audit_report_screen.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "core/constants/api_constants.h"
#include "core/ui/fira_code.h"
#include "core/ui/icons.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"

using namespace reports;

namespace {

constexpr QRgb kShortRed = 0xFFDC2626;
constexpr QRgb kSlate = 0xFF94A3B8;
// One height for all rows, set by hand: the operator cell is the tallest, with up to three lines
// (code, name, branch).
constexpr int kShiftRowHeight = 74;
// Tighter than the delegate's default inset of 12, to leave the texts more of their column.
constexpr int kShiftCellInset = 10;
// A time of day as the card writes it ("07 Mar 2025 06:15").
constexpr int kTimeChars = 17;

ReportPage::Options auditOptions(std::function<QDateTime()> clock) {
    ReportPage::Options o;
    o.objectName = QStringLiteral("shiftAuditScreen");
    o.endpoint = ApiConstants::shiftAuditReport();
    o.period = ReportPage::templatePeriod(std::move(clock));
    // From here on the shared period settings are changed for this page alone: `o.period` is this
    // function's own copy.
    o.period.initialPreset = QStringLiteral("month");
    o.period.buttonHeight = 44;
    o.period.wideLayout = PeriodWideLayout::EqualBox;
    o.period.narrowLayout = PeriodNarrowLayout::EqualShares;
    return o;
}

// A member's text when it is present and not null; `fallback` otherwise.
QString firstText(const Json &record, std::initializer_list<const char *> keys, const QString &fallback = QStringLiteral("-")) {
    const Json *v = json::firstPresent(record, keys);
    return v ? json::text(*v) : fallback;
}

CellRun run(const QString &text, QColor color = QColor(), bool bold = false, bool figure = false, int pixelSize = 0) {
    CellRun r;
    r.text = text;
    r.color = color;
    r.bold = bold;
    r.figure = figure;
    r.pixelSize = pixelSize;
    return r;
}

// A status that reads as a word: letters and digits, blanks, "_" and "-", and no longer than
// any status word; a text with combining marks or other signs is none.
bool isStatusWord(const QString &text) {
    if (text.size() > 64) return false;
    // An empty text passes, because all_of over nothing is true: an empty status counts as a word,
    // and its shift as running.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-');
    });
}

// A label in the figure typeface. textLabel is told "not bold" because the weight goes to the
// typeface provider below. With `elides` the label can be shortened, which the callers use for
// texts of unknown length.
QLabel *figureLabel(const QString &text, QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &color,
                    bool elides = false) {
    QLabel *l = textLabel(text, parent, pixelSize, false, color, elides);
    // Through the provider: a family set on the label alone would lose to the application's
    // style sheet, which names the text face for every widget.
    ui::FiraCode::instance().applyTo(l, weight);
    return l;
}

} // namespace

ShiftAuditReportScreen::ShiftAuditReportScreen(AuthProvider *auth, QWidget *parent, std::function<QDateTime()> clock)
    : ReportPage(auditOptions(std::move(clock)), parent), m_auth(auth) {
    // The running shift may come from the sign-in state: follow it without a request.
    if (m_auth) connect(m_auth, &AuthProvider::changed, this, [this] { rebuild(); });
    // Runs once m_auth has its value, since building the sections asks shownActiveShift, which
    // reads it; m_auth may be null.
    start();
}

// Colour and caption for a cash difference, chosen by sign: -5000 is short (red), 5000 is over
// (orange), 0 is even (green). The test for a usable figure has to come first: a NaN is neither
// below nor above zero, so it would otherwise fall through to the last line and be reported as an
// even balance.
ShiftAuditReportScreen::DifferenceClass ShiftAuditReportScreen::differenceClass(double difference) {
    // Not finite, or beyond any shop's figure (1e308 from a broken server): neither short nor over.
    if (!Formatters::isShopFigure(difference)) return {QColor::fromRgba(kGrey), QStringLiteral("Selisih tidak diketahui")};
    if (difference < 0) return {QColor::fromRgba(kShortRed), QStringLiteral("Kasir kurang setor")};
    if (difference > 0) return {QColor::fromRgba(kOrange), QStringLiteral("Kasir kelebihan")};
    return {QColor::fromRgba(kGreen), QStringLiteral("Saldo pas")};
}

// Only a usable figure above zero gets a "+" in front; zero, negative and unusable figures keep
// the formatter's text as it is.
QString ShiftAuditReportScreen::differenceText(double difference) {
    const QString money = Formatters::currency(difference);
    return difference > 0 && Formatters::isShopFigure(difference) ? QStringLiteral("+") + money : money;
}

// The shift from the report wins over the one in the sign-in state. With neither, the result is a
// JSON null, so callers must test is_object() before they read members. The value is returned as a
// copy, and pointers into it last only as long as the caller keeps that copy.
Json ShiftAuditReportScreen::shownActiveShift() const {
    if (m_activeShift.is_object()) return m_activeShift;
    if (m_auth && m_auth->hasActiveShift() && m_auth->activeShift().is_object()) return m_auth->activeShift();
    return nullptr;
}

void ShiftAuditReportScreen::applyData(const Json &data) {
    m_summary = objectOf(data, "summary");
    m_shifts = asList(json::member(data, "history"));
    const Json *active = json::member(data, "active_shift");
    // Written on each answer, also when it names no running shift: a shift from an earlier answer
    // would otherwise stay and hide the one in the sign-in state. Anything that is not an object
    // is stored as null.
    m_activeShift = active && active->is_object() ? *active : Json(nullptr);
}

void ShiftAuditReportScreen::buildSections(QVBoxLayout *column) {
    QWidget *host = column->parentWidget();
    qint64 total = parseInt(json::member(m_summary, "total_shifts"));
    // A total of zero or less gives way to the number of rows received: 0 with 7 shifts in the
    // history is shown as 7.
    if (total <= 0) total = qint64(m_shifts.size());
    const double difference = amounts::figureOf(m_summary, "total_difference");
    // One class gives the card both its colour and its caption, and the table asks the same
    // function for the colour of each row, so card and rows judge a difference alike.
    const DifferenceClass diff = differenceClass(difference);
    QList<SummaryCardData> cards{
        {QStringLiteral("cardTotalShifts"), QStringLiteral("history"), QStringLiteral("TOTAL SHIFT"), countText(total),
         QColor::fromRgba(kBlue), QStringLiteral("Sesi operasional"), {}, true},
        {QStringLiteral("cardOpenShifts"), QStringLiteral("lock_open"), QStringLiteral("SHIFT BUKA"),
         countText(parseInt(json::member(m_summary, "open_shifts"))), QColor::fromRgba(kGreen),
         QStringLiteral("Sedang aktif"), {}, true},
        {QStringLiteral("cardClosedShifts"), QStringLiteral("lock"), QStringLiteral("SHIFT SELESAI"),
         countText(parseInt(json::member(m_summary, "closed_shifts"))), QColor::fromRgba(kSlate),
         QStringLiteral("Telah ditutup"), {}, true},
        {QStringLiteral("cardTotalDifference"), QStringLiteral("account_balance_wallet"), QStringLiteral("TOTAL SELISIH"),
         differenceText(difference), diff.color, diff.caption, {}, true},
    };
    column->addWidget(new SummaryCardRow(cards, host));
    column->addSpacing(12);

    // Comes before the test for an empty history, so a running shift is shown even in a period
    // that has no rows.
    const Json active = shownActiveShift();
    if (active.is_object()) {
        column->addWidget(buildActiveShiftCard(active));
        column->addSpacing(12);
    }

    // The empty card takes the table's place with the same stretch, and the return keeps the table
    // from being built below it.
    if (m_shifts.empty()) {
        auto *empty = new EmptyReportCard(QStringLiteral("history"), QStringLiteral("Tidak ada riwayat shift pada periode ini."),
                                          failureMessage());
        empty->setObjectName(QStringLiteral("shiftEmptyCard"));
        column->addWidget(empty, 1);
        return;
    }
    column->addWidget(buildTable(), 1);
}

// Expects an object, which buildSections has checked. The card is made without a parent and gets
// one when the caller adds it to its layout. Its left part takes the spare width; the cash column
// on the right has no stretch.
QWidget *ShiftAuditReportScreen::buildActiveShiftCard(const Json &shift) {
    const QColor green = QColor::fromRgba(kGreen);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("activeShiftCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this card by its object name because QLabel is a QFrame too: a rule for
    // QFrame alone would also draw the border and background on each label inside.
    card->setStyleSheet(QStringLiteral("QFrame#activeShiftCard { background-color: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(cssColor(green, 0.08), cssColor(green, 0.35)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);

    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(ui::iconLabel(QStringLiteral("fiber_manual_record"), 12, card, green));
    first->addWidget(textLabel(QStringLiteral("Shift Sedang Berlangsung"), card, 14, true, green));
    QLabel *code = figureLabel(QStringLiteral("#") + firstText(shift, {"shift_code", "shift_id"}), card, 13, QFont::Bold, green, true);
    code->setObjectName(QStringLiteral("activeShiftCode"));
    first->addWidget(code);
    first->addStretch(1);
    left->addLayout(first);

    // Long names give way with "…", the longest first, each keeping at least its start (a time
    // of day whole): an operator never shrinks to nothing beside a long branch.
    const auto keepsItsStart = [](QLabel *label, int chars) {
        // Only an eliding label has a least length; any other label passes through unchanged, so
        // the helper can wrap either kind.
        if (auto *elided = dynamic_cast<ui::ElidedLabel *>(label)) elided->setLeastChars(chars);
        return label;
    };
    const QColor muted = QColor::fromRgba(kMutedText);
    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    second->addWidget(textLabel(QStringLiteral("Operator: "), card, 12, false, muted));
    QLabel *op = keepsItsStart(textLabel(firstText(shift, {"operator_name", "username"}), card, 12, true, QColor(), true), 12);
    op->setObjectName(QStringLiteral("activeShiftOperator"));
    second->addWidget(op);
    // The fallback is empty here, not "-": without a branch the whole "Cabang" part is left out,
    // its caption included.
    const QString branch = firstText(shift, {"branch_name"}, QString());
    if (!branch.isEmpty()) {
        second->addWidget(textLabel(QStringLiteral(" · Cabang: "), card, 12, false, muted));
        QLabel *b = keepsItsStart(textLabel(branch, card, 12, true, QColor(), true), 12);
        b->setObjectName(QStringLiteral("activeShiftBranch"));
        second->addWidget(b);
    }
    second->addWidget(textLabel(QStringLiteral(" · Waktu Buka: "), card, 12, false, muted));
    // A missing member is a null pointer; it is turned into a JSON null below so that the
    // formatter always gets a value.
    const Json *opened = json::member(shift, "opened_at");
    QLabel *time = keepsItsStart(figureLabel(formatDateTime(opened ? *opened : Json()), card, 12, QFont::Normal, QColor(), true),
                                 kTimeChars);
    time->setObjectName(QStringLiteral("activeShiftOpened"));
    second->addWidget(time);
    second->addStretch(1);
    left->addLayout(second);
    row->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(textLabel(QStringLiteral("SALDO KAS BUKA"), card, 11, true, muted), 0, Qt::AlignRight);
    // A figure wider than the card leaves it ends in "…" (whole as tooltip), never cut mid-digit.
    QLabel *cash = figureLabel(Formatters::currency(shift, "opening_cash"), card, 18, QFont::Bold, green, true);
    cash->setObjectName(QStringLiteral("activeShiftCash"));
    right->addWidget(cash, 0, Qt::AlignRight);
    row->addLayout(right);
    return card;
}

// Each pass of the loop turns one shift into six rich cells and one plain row. The first go to the
// delegate that paints them, the second to the table's model; both lists grow together, so one row
// and column number finds the same cell in either.
QWidget *ShiftAuditReportScreen::buildTable() {
    const QColor accent = QColor::fromRgba(kGreen);
    const QColor grey = QColor::fromRgba(kMutedText);
    const Qt::Alignment center = Qt::AlignHCenter;
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    // The order of these columns is the order in which the loop below appends cells to `r`; the
    // delegate looks a cell up by its column number, so a column moved here must be moved there as
    // well.
    QList<ReportColumn> columns{
        {.header = QStringLiteral("No"), .align = center, .weight = 1},
        {.header = QStringLiteral("Shift & Operator"), .align = left, .weight = 4},
        {.header = QStringLiteral("Waktu Operasional"), .align = left, .weight = 5},
        // A badge keeps its size while the texts beside it give way.
        {.header = QStringLiteral("Status"), .align = center, .weight = 2, .givesWay = 0},
        {.header = QStringLiteral("Rincian Saldo (Awal / Harap / Akhir)"), .align = right, .weight = 6},
        {.header = QStringLiteral("Selisih"), .align = right, .weight = 3},
    };
    ReportTableCard::Options options;
    options.reload = [this]() -> QCoro::Task<> { co_await load(); };
    options.alwaysScrollable = true;
    // Never narrower than 900: a narrower card (a window beside the open side menu) scrolls the
    // table sideways, every column whole.
    options.minTableWidth = 900;
    options.proportionalColumns = true;
    options.objectName = QStringLiteral("shiftTable");
    auto *card = new ReportTableCard(columns, options);
    card->view()->setHeaderPixelSize(10);
    card->view()->setRowHeight(kShiftRowHeight);
    card->view()->horizontalHeader()->setFixedHeight(44); // the heading keeps one line's height

    // Shared because the delegate's provider still reads the cells after this function has
    // returned: its captured pointer keeps them alive. Each build makes a list of its own.
    auto cells = std::make_shared<QList<QList<RichCell>>>();
    QList<ReportRow> rows;
    int number = 0;
    // The running shift the card above names (by its id), as the server gave it.
    const Json active = shownActiveShift();
    // Points into `active`, so that local copy must outlive the loop.
    const Json *activeId = active.is_object() ? json::member(active, "shift_id") : nullptr;
    for (const Json &shift : m_shifts) {
        ++number;
        // Closed only when the status is exactly "closed"; any other word, or none, is a running
        // shift. A status that is no word (marks, signs: unreadable) says neither: the row is
        // running only where it is the shift the card above names; else it claims no state, no
        // closing and no figures.
        const Json *status = json::member(shift, "status");
        // The type is checked first, as get<std::string>() throws on a value that is not a string.
        // The comparison is exact: "Closed" is not closed.
        const bool closed = status && status->is_string() && status->get<std::string>() == "closed";
        const Json *id = json::member(shift, "shift_id");
        // Both ids must be there and not null, or two shifts without an id would count as the same
        // one. JSON values are compared with their type: the number 7 does not match the text "7".
        const bool named = activeId && !activeId->is_null() && id && *id == *activeId;
        // Only a text can be unreadable; a status that is missing, null or a number leaves the
        // shift running. So "open" is running and "op@n" is unread, but "op@n" on the shift named
        // above is running after all.
        const bool unread = !closed && !named && status && status->is_string() && !isStatusWord(json::text(*status));
        const Json *opened = json::member(shift, "opened_at");
        const Json *closedAt = json::member(shift, "closed_at");
        // Read outside the branches below, since the opening cash is shown in all three states.
        const double opening = amounts::figureOf(shift, "opening_cash");

        QList<RichCell> r;
        r << RichCell::plain(QString::number(number), grey);

        RichCell who;
        CellRun code = run(firstText(shift, {"shift_code"}), accent, true, true);
        code.elide = Qt::ElideMiddle; // a code cut keeps its end
        who.lines << CellLine{code};
        who.lines << CellLine{run(firstText(shift, {"operator_name"}), QColor(), true)};
        const QString branch = firstText(shift, {"branch_name"}, QString());
        if (!branch.isEmpty()) {
            CellRun b = run(branch, grey, false, false, 10);
            b.capitals = true;
            who.lines << CellLine{b};
        }
        r << who;

        // The second line is written in each state, with a time, a dash or the running mark, so
        // the cell has two lines in all rows.
        RichCell times;
        times.lines << CellLine{run(QStringLiteral("Buka: "), grey), run(formatDateTime(opened ? *opened : Json()), QColor(), false, true)};
        if (closed)
            times.lines << CellLine{run(QStringLiteral("Tutup: "), grey),
                                    run(formatDateTime(closedAt ? *closedAt : Json()), QColor(), false, true)};
        else if (unread)
            times.lines << CellLine{run(QStringLiteral("Tutup: "), grey), run(QStringLiteral("-"), QColor(), false, true)};
        else
            times.lines << CellLine{run(QStringLiteral("Tutup: "), grey), run(QStringLiteral(" (Sedang Buka)"), accent, true)};
        r << times;

        // The same three states in the same order as the closing time above: `unread` already
        // excludes `closed`, and what is left is running.
        r << (closed   ? RichCell::badge(QStringLiteral("TUTUP"), QColor::fromRgba(kSlate))
              : unread ? RichCell::badge(QStringLiteral("-"), QColor::fromRgba(kGrey))
                       : RichCell::badge(QStringLiteral("BUKA"), QColor::fromRgba(kGreen)));

        RichCell balance;
        // A shift that is not closed shows dashes for the closing and expected cash, even if the
        // record carries values for them.
        if (closed) {
            balance.lines << CellLine{run(QStringLiteral("Akhir: ") + Formatters::currency(shift, "closing_cash"),
                                          QColor(), true, true)};
            balance.lines << CellLine{run(QStringLiteral("Awal: ") + Formatters::currency(opening) + QStringLiteral(" · Harap: ") +
                                              Formatters::currency(shift, "expected_cash"),
                                          grey, false, true, 11)};
        } else {
            balance.lines << CellLine{run(QStringLiteral("Akhir: -"), QColor(), true, true)};
            balance.lines << CellLine{run(QStringLiteral("Awal: ") + Formatters::currency(opening) + QStringLiteral(" · Harap: -"),
                                          grey, false, true, 11)};
        }
        r << balance;

        if (closed) {
            // Taken from the record as it stands, not worked out from the closing and expected
            // cash beside it.
            const double d = amounts::figureOf(shift, "difference_cash");
            RichCell cell;
            cell.lines << CellLine{run(differenceText(d), differenceClass(d).color, true, true)};
            r << cell;
        } else {
            r << RichCell::plain(QStringLiteral("-"), QColor::fromRgba(kSlate));
        }

        // Derived from the finished cells, so a line added to a cell above reaches the model's
        // text without further work.
        ReportRow plain;
        for (const RichCell &c : r) plain.cells << c.plainText();
        rows.append(plain);
        cells->append(r);
    }
    // Dense cells: at the table's least width, with the body's scroll bar beside the rows, every
    // line still shows whole without scrolling sideways.
    card->view()->setItemDelegate(new RichCellDelegate(
        card->view(), [cells](const QModelIndex &i) { return cells->value(i.row()).value(i.column()); }, kShiftCellInset));
    card->setRows(rows);
    // Codes, times and amounts change their width with the typeface. The table is measured again
    // before the repaint; a repaint alone would draw the new letters in columns sized for the old
    // ones.
    onFigureFontChange(card, [card] {
        card->view()->remeasure();
        card->view()->viewport()->update();
    });
    return card;
}
