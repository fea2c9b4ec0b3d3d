/*
 * Holds what the stock pages share: labels, readers for reply fields, date and number texts, the
 * reporting of saves, and the tables, panels and buttons. Missing or unreadable values turn into a
 * fallback text or nullopt rather than an error. tableHeader() builds its cells and passes them
 * through tableRow(), which places cells with addCell() and records the columns' shares, so that a
 * header and rows made from the same Column list line up. listTable() sets up an empty first
 * widget and the scrolling rows, and replaceHeader() later swaps that first widget. BusyButton
 * derives its whole look from two flags in apply().
 */
#include "screens/inventory/inventory_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/api_service.h"
#include "core/ui/column_widths.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/shown_text.h"
#include "core/ui/record_list.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"

namespace inventory {

QString rgba(const QColor &c, double alpha) {
    // The alpha is limited to 0 to 1, so 1.4 is written as 1. arg() writes the number with a point
    // whatever the locale, as a style sheet needs.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(qBound(0.0, alpha, 1.0));
}

namespace {

// An invalid colour leaves the label's palette alone, and an empty name sets no object name.
QLabel *styledLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color,
                    const QString &objectName, bool elides) {
    QLabel *l = ui::sizedLabel(text, parent, pixelSize, bold, elides);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    if (color.isValid()) setLabelColor(l, color);
    return l;
}

} // namespace

QLabel *label(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color,
              const QString &objectName) {
    return styledLabel(text, parent, pixelSize, bold, color, objectName, false);
}

QLabel *elidedLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color,
                    const QString &objectName) {
    return styledLabel(text, parent, pixelSize, bold, color, objectName, true);
}

// Changes the palette and not a style sheet, so the label's other colours and its font stay as
// they are.
void setLabelColor(QLabel *l, const QColor &color) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
}

// `bold` can only switch bold on: with false a label that is already bold stays so. The same label
// is returned, so the call can wrap its creation.
QLabel *tableText(QLabel *l, bool bold) {
    QFont f = l->font();
    f.setPixelSize(ui::kTableTextPixels);
    if (bold) f.setBold(true);
    l->setFont(f);
    return l;
}

// ---- values ----

std::optional<qint64> recordId(const Json *value) { return value ? json::positiveKey(*value) : std::nullopt; }

// Missing and null both give `absent`; a value that is present goes through json::text(), even
// when it is empty.
QString textOr(const Json &record, const char *key, const QString &absent) {
    const Json *v = json::member(record, key);
    return v && !v->is_null() ? json::text(*v) : absent;
}

QString firstText(const Json &record, std::initializer_list<const char *> keys, const QString &absent) {
    const Json *v = json::firstPresent(record, keys);
    return v ? json::text(*v) : absent;
}

// For use inside a catch block, since it reads the exception being handled.
QString errorText() { return errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal")); }

std::optional<qint64> wholeQuantity(const Json *value) { return amounts::wholeFigureOf(value); }

// An unreadable quantity shows the unknown mark, which keeps it apart from a real stock of 0.
QString wholeQuantityText(std::optional<qint64> quantity) {
    return quantity ? QString::number(*quantity) : Formatters::kUnknown;
}

QString groupedNumber(qint64 value) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so that the lowest 64-bit number keeps its digits.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // Works from the right, so an inserted point does not move the places still to come. For
    // 1234567 points go in at 4 and then at 1, giving 1.234.567; three digits start at 0 and get
    // none.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char('.'));
    // The sign is added after the grouping, so it is not counted as a digit: -123 does not become
    // -.123.
    return negative ? QLatin1Char('-') + digits : digits;
}

QString indonesianMonth(int month) {
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun",
                                        "Jul", "Agu", "Sep", "Okt", "Nov", "Des"};
    // A month outside 1 to 12 gives an empty text instead of reading past the array.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString movementTime(const QString &text) {
    const QDateTime at = reports::parseReportDateTime(text, false);
    // Text that cannot be parsed is shown rather than hidden, cut to 16 characters, the length of
    // an ISO date and time down to the minute.
    if (!at.isValid()) return text.size() > 16 ? text.left(16) : text;
    const QDate d = at.date();
    // Day 5 is padded to 05, and 14:07 is written 14.07.
    return QStringLiteral("%1 %2 %3, %4")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(indonesianMonth(d.month()))
        .arg(d.year())
        .arg(at.time().toString(QStringLiteral("HH.mm")));
}

QString transferDay(const QString &text) {
    // Only this one of the three date texts turns an empty value into a dash; movementTime() and
    // countDay() return it empty.
    if (text.isEmpty()) return QStringLiteral("-");
    const QDateTime at = reports::parseReportDateTime(text, true);
    // Ten characters are the length of an ISO date, so an unparsed text loses what follows its
    // date part.
    if (!at.isValid()) return text.size() > 10 ? text.left(10) : text;
    const QDate d = at.date();
    return QStringLiteral("%1 %2 %3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(indonesianMonth(d.month())).arg(d.year());
}

// The all-digit form of a day: the fifth of March begins 05/03, where transferDay() writes 05 Mar.
QString countDay(const QString &text) {
    const QDateTime at = reports::parseReportDateTime(text, false);
    if (!at.isValid()) return text.size() > 10 ? text.left(10) : text;
    return at.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString replyText(const Json &reply, const QString &fallback) { return ui::replyMessage(reply, fallback); }

// Every write of the stock pages is taken on `status` "success" or `success` true.
bool booked(const Json &reply) { return writes::verdictOf(reply, writes::Silence::Refused, &ApiService::eitherTest).done(); }

void showFailure(QWidget *anchor, const QString &text) { ui::showSnackBar(anchor, text, kRed); }
void showSuccess(QWidget *anchor, const QString &text) { ui::showSnackBar(anchor, text, kGreen); }

// The failure is tested first because no reply was received then. True comes back only for a
// booked save, so the caller can close or reload on it.
bool reportSave(QWidget *anchor, const std::optional<QString> &failure, const Json &reply, const QString &failedText,
                const QString &bookedText) {
    if (failure) {
        showFailure(anchor, QStringLiteral("Terjadi kesalahan: ") + *failure);
        return false;
    }
    if (!booked(reply)) {
        showFailure(anchor, replyText(reply, failedText));
        return false;
    }
    showSuccess(anchor, replyText(reply, bookedText));
    return true;
}

// Like reportSave(), but with a third outcome: a save whose result is unknown. The verdict is
// returned because a bool could not tell that from a refusal, and the caller has to treat the two
// differently.
writes::Verdict reportStockSave(QWidget *anchor, const std::optional<QString> &failure, const Json &reply,
                                const QString &failedText, const QString &bookedText, ui::ResendGuard &guard,
                                const Json &body) {
    if (failure) {
        showFailure(anchor, QStringLiteral("Terjadi kesalahan: ") + *failure);
        // A request that threw is handed back as refused with its error text, and the guard is not
        // asked.
        return writes::Verdict{writes::Outcome::Refused, *failure, false};
    }
    // `body` has to be the one that was sent, since the guard judges the reply together with it.
    const writes::Verdict verdict = guard.judge(body, reply, &ApiService::eitherTest);
    if (verdict.unknown()) showFailure(anchor, guard.unknownMessage(verdict));
    else if (verdict.refused()) showFailure(anchor, verdict.messageOr(failedText));
    else showSuccess(anchor, replyText(reply, bookedText));
    return verdict;
}

// Nullopt means the reply is not a list page, while a page with no items is a valid result;
// callers can so tell a failure from an empty list. One row that is not an object refuses the
// whole page, so code that reads the rows may count on objects.
std::optional<ListPage> readListPage(const Json &reply) {
    if (!reply.is_object()) return std::nullopt;
    const Json *items = json::member(reply, "items");
    if (!items || !items->is_array()) return std::nullopt;
    for (const Json &row : *items)
        if (!row.is_object()) return std::nullopt;
    const Json *last = json::member(reply, "last_page");
    // A missing or null last_page is accepted and counts as 1 below. Another type, such as the
    // text "3", refuses the reply.
    if (last && !last->is_null() && !last->is_number_integer()) return std::nullopt;
    ListPage page;
    page.items = *items;
    // The limit is applied before the cast to int, so a huge number cannot overflow it, and 0 or
    // less becomes 1.
    page.lastPage = last && last->is_number_integer() ? int(std::clamp<qint64>(last->get<qint64>(), 1, 1000000)) : 1;
    return page;
}

// ---- frames ----

QFrame *panelCard(const QString &name, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector uses the object name, so frames placed inside the card do not take over its
    // border.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid rgba(148,163,184,0.3);"
                                       " border-radius: 16px; }")
                            .arg(name));
    return card;
}

QToolButton *backButton(const QString &objectName, QWidget *parent) {
    auto *back = new QToolButton(parent);
    back->setObjectName(objectName);
    back->setToolTip(QStringLiteral("Kembali"));
    back->setAccessibleName(QStringLiteral("Kembali"));
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 10px; background: palette(base); }"));
    ui::setButtonIcon(back, QStringLiteral("arrow_back"), 20, kMuted);
    return back;
}

void arrangeListPage(QWidget *page, QBoxLayout *filterRow, QWidget *search, QWidget *filter, QFrame *area, bool narrow,
                     Qt::Alignment wideAlign) {
    // Both widgets leave the row first: they return with other stretches and alignments, and a
    // second add would otherwise stand beside the old item.
    filterRow->removeWidget(search);
    filterRow->removeWidget(filter);
    // The name goes into the style sheet's selector, so the area must have its object name before
    // this call.
    const QString name = area->objectName();
    if (narrow) {
        filterRow->setDirection(QBoxLayout::TopToBottom);
        filterRow->setSpacing(8);
        filterRow->addWidget(search);
        filterRow->addWidget(filter);
        page->layout()->setContentsMargins(16, 8, 16, 16);
        // In the narrow form the area loses its card look and the rows lie directly on the page.
        area->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(name));
    } else {
        filterRow->setDirection(QBoxLayout::LeftToRight);
        filterRow->setSpacing(12);
        // Search and filter share the width 3 to 2: in a row 1012 wide, 1000 remain after the gap,
        // so 600 and 400 as long as their hints allow it.
        filterRow->addWidget(search, 3, wideAlign);
        filterRow->addWidget(filter, 2, wideAlign);
        page->layout()->setContentsMargins(24, 8, 24, 24);
        area->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base);"
                                           " border: 1px solid rgba(148,163,184,0.3); border-radius: 16px; }")
                                .arg(name));
    }
}

// ---- tables ----

namespace {

void addCell(QHBoxLayout *row, const Column &column, QWidget *cell) {
    // A missing cell is filled with an empty widget, so the cells after it keep their columns.
    if (!cell) cell = new QWidget;
    // kFigureWidth is a marker and not a size in pixels, so it must be tested before the fixed
    // widths.
    if (column.width == kFigureWidth) {
        // Its width is set with the table's (ui::fitTableColumns): its widest figure's.
        cell->setProperty(ui::kTableFigureProperty, true);
        if (auto *text = qobject_cast<QLabel *>(cell)) text->setAlignment(column.align);
        row->addWidget(cell, 0);
    } else if (column.width > 0) {
        cell->setFixedWidth(column.width);
        row->addWidget(cell, 0, column.align);
    } else {
        // A share of the width: the cell fills it (an alignment would shrink it to its hint).
        cell->setMinimumWidth(0);
        QSizePolicy policy = cell->sizePolicy();
        // With Ignored the cell's own hint no longer counts. A long name in one row could
        // otherwise widen its column there, and the rows would stop lining up.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        cell->setSizePolicy(policy);
        if (auto *text = qobject_cast<QLabel *>(cell)) text->setAlignment(column.align);
        row->addWidget(cell, column.stretch);
    }
}

} // namespace

// Cells are matched to columns by position; when there are fewer cells than columns, the rest
// become empty ones.
QWidget *tableRow(const QList<Column> &columns, const QList<QWidget *> &cells, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(12);
    QList<int> shares, givesWay, folds;
    for (int i = 0; i < columns.size(); ++i) {
        addCell(h, columns[i], i < cells.size() ? cells[i] : nullptr);
        // Fixed and figure columns have no share and get 0. A flexible column counts as at least
        // 1, even with a stretch of 0.
        shares << (columns[i].width != 0 ? 0 : qMax(1, columns[i].stretch));
        givesWay << columns[i].givesWay;
        folds << columns[i].folds;
    }
    // The three lists hold one entry per column in the same order, which is how the column fitting
    // finds its way back to the cells.
    ui::setTableRowColumns(row, shares, givesWay, folds);
    return row;
}

QWidget *tableHeader(const QList<Column> &columns, QWidget *parent, const QString &objectName) {
    QList<QWidget *> cells;
    for (const Column &c : columns) {
        // A heading cut short (a table narrower than its headings) ends in "…".
        auto *title = elidedLabel(c.title.toUpper(), nullptr, 11, true, kMuted);
        title->setAlignment(c.align);
        cells << title;
    }
    // The header goes through tableRow() as well, so it has the same margins, spacing and shares
    // as the rows below it.
    QWidget *row = tableRow(columns, cells, parent);
    const QString name = objectName.isEmpty() ? QStringLiteral("tableHeader") : objectName;
    row->setObjectName(name);
    ui::markTableHeading(row);
    row->setAttribute(Qt::WA_StyledBackground, true);
    // Rounded at the top like the card it heads.
    row->setStyleSheet(QStringLiteral("QWidget#%1 { background: rgba(148, 163, 184, 0.08);"
                                      " border-bottom: 1px solid rgba(148, 163, 184, 0.25);"
                                      " border-top-left-radius: 15px; border-top-right-radius: 15px; }")
                           .arg(name));
    return row;
}

QWidget *badge(const QString &text, const QColor &color, const QString &iconName, QWidget *parent) {
    ui::PillStyle style;
    style.color = color;
    style.radius = 8;
    style.pixelSize = ui::kTableTextPixels - 1; // small beside the row's texts
    return new ui::Pill(text, style, iconName, parent);
}

QWidget *badgeCell(const StatusLook &look, const QString &badgeName) {
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget *b = badge(look.label, look.color, look.icon, cell);
    b->setObjectName(badgeName);
    row->addWidget(b);
    // The stretch takes the spare width, so the badge keeps its own size at the left instead of
    // filling the column.
    row->addStretch(1);
    return cell;
}

// The caller fills `rows` and then sets the real header with replaceHeader(). The header must stay
// the first item of `column`, as both the fitting and the replacing look for it there.
ListTable listTable(const QString &tableName, const QString &listName, QWidget *parent, int rowsBottom) {
    ListTable t;
    t.table = new QWidget(parent);
    t.table->setObjectName(tableName);
    t.column = new QVBoxLayout(t.table);
    t.column->setContentsMargins(0, 0, 0, 0);
    t.column->setSpacing(0);
    t.column->addWidget(new QWidget(t.table)); // the header, replaced once the rows are built
    t.list = listArea(listName, t.table);
    t.rows = new QVBoxLayout(t.list->widget());
    t.rows->setContentsMargins(0, 0, 0, rowsBottom);
    t.rows->setSpacing(0);
    t.column->addWidget(t.list, 1);
    // Captures the layout pointer and not `t`, which is a local that is gone after the return.
    QVBoxLayout *column = t.column;
    ui::fitTableColumns(t.list, [column] {
        // The header is looked up at each call because replaceHeader() may have exchanged it; a
        // stored pointer would go stale.
        QLayoutItem *first = column->count() > 0 ? column->itemAt(0) : nullptr;
        return first ? first->widget() : nullptr;
    });
    return t;
}

void replaceHeader(QVBoxLayout *column, QWidget *header) {
    // takeAt() gives the item to the caller, so it is deleted here. Its widget goes later, through
    // the event loop, in case one of its own events led to this call.
    if (QLayoutItem *old = column->takeAt(0)) {
        if (QWidget *w = old->widget()) w->deleteLater();
        delete old;
    }
    column->insertWidget(0, header);
    // Just the scroll areas directly under the table are aligned; one nested deeper, inside a row
    // for example, is left alone.
    if (QWidget *table = column->parentWidget())
        for (QScrollArea *list : table->findChildren<QScrollArea *>(Qt::FindDirectChildrenOnly)) ui::alignHeaderOverRows(list);
}

// "finalized" and "completed" look the same. An unknown status is shown as the server sent it, in
// grey.
StatusLook countStatusLook(const QString &status) {
    if (status == QLatin1String("draft")) return {QStringLiteral("Draft"), kOrange, ui::iconName("edit_note")};
    if (status == QLatin1String("finalized") || status == QLatin1String("completed"))
        return {QStringLiteral("Selesai"), kGreen, ui::iconName("check_circle")};
    return {status, kGrey, ui::iconName("help_outline")};
}

// Takes transfer states, which share just "draft" with the counts. An unknown state keeps its own
// word here too.
StatusLook transferStatusLook(const QString &status) {
    if (status == QLatin1String("draft")) return {QStringLiteral("Draft"), kOrange, ui::iconName("edit_note")};
    if (status == QLatin1String("shipped")) return {QStringLiteral("Dikirim"), kBlue, ui::iconName("local_shipping")};
    if (status == QLatin1String("received")) return {QStringLiteral("Diterima"), kGreen, ui::iconName("check_circle")};
    // The status drop-down's own label, never the server's word.
    if (status == QLatin1String("cancelled")) return {QStringLiteral("Dibatalkan"), kGrey, ui::iconName("edit_note")};
    return {status, kGrey, ui::iconName("edit_note")};
}

QWidget *emptyPanel(const QString &objectName, const QString &iconName, const QString &title, const QString &text,
                    QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(8);
    // Together with the stretch at the end this centres the content vertically.
    column->addStretch(1);
    column->addWidget(ui::iconLabel(iconName, 56, panel, QColor::fromRgba(0xFFCBD5E1)), 0, Qt::AlignHCenter);
    auto *t = label(title, panel, 15, true, kMuted, objectName + QStringLiteral("Title"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    column->addWidget(t);
    // Without a text there is no second label, so the title is not followed by an empty gap.
    if (!text.isEmpty()) {
        auto *s = label(text, panel, 12, false, kGrey, objectName + QStringLiteral("Text"));
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        column->addWidget(s);
    }
    column->addStretch(1);
    return panel;
}

QScrollArea *listArea(const QString &objectName, QWidget *parent) {
    auto *area = new QScrollArea(parent);
    area->setObjectName(objectName);
    // The inner widget follows the width of the view. With the horizontal bar switched off,
    // columns have to shrink in a narrow list instead of scrolling sideways.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The host has no layout yet; the caller gives it one, as listTable() does.
    auto *host = new QWidget(area);
    host->setObjectName(objectName + QStringLiteral("Rows"));
    area->setWidget(host);
    ui::seeThroughList(area); // the rows stand on whatever the list lies on (a card, the page)
    return area;
}

void fitResultList(QScrollArea *area, int maxHeight) {
    QWidget *rows = area->widget();
    // Has the rows sized anew, so that the height is taken after the latest change to the results.
    rows->adjustSize();
    // The list is as high as its rows up to the limit: with a maximum of 240, rows of 180 give 180
    // and rows of 400 give 240 and scroll. An empty list keeps a height of at least 1.
    area->setFixedHeight(qMin(maxHeight, qMax(1, rows->layout() ? rows->layout()->sizeHint().height() : rows->sizeHint().height())));
}

QProgressBar *spinner(QWidget *parent, int width) {
    auto *bar = new QProgressBar(parent);
    // A range from 0 to 0 makes QProgressBar show a moving busy bar instead of a share done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 6);
    return bar;
}

// Empties the layout but keeps it, so the caller can fill it again at once.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() acts only when the event loop runs again. Without hiding, the old
            // widgets could still be painted among the new ones until then.
            w->hide();
            w->deleteLater();
        } else if (QLayout *child = item->layout()) {
            // Nested layouts are emptied first, since their widgets would otherwise stay on the
            // parent widget without a layout.
            clearLayout(child);
            child->deleteLater();
        }
        delete item;
    }
}

// ---- ClickRow ----

ClickRow::ClickRow(std::function<void()> onClick, QWidget *parent) : ui::TapFrame(parent) {
    onTap = std::move(onClick);
    // Tests the member, because `onClick` has been moved from by now. A row without a handler
    // keeps the normal cursor.
    if (onTap) setCursor(Qt::PointingHandCursor);
}

// ---- BusyButton ----

BusyButton::BusyButton(const QString &text, const QString &iconName, const QColor &fill, QWidget *parent)
    : QPushButton(parent), m_text(text), m_iconName(iconName), m_fill(fill) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    // Must exist before apply() runs, which shows, hides and moves it.
    m_spinner = spinner(this, 48);
    m_spinner->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.35); border: none;"
                                            " border-radius: 3px; } QProgressBar::chunk { background: white; }"));
    m_spinner->hide();
    // Disabled, the fill at half opacity and the label the theme gives such a fill (its muted
    // text colour, which reads on it in either theme): on the dark ground the half-transparent
    // fill alone is only a darker button.
    setProperty("disabledLook", QStringLiteral("halfFill"));
    // The enabled and disabled states differ in the fill's opacity, and the white text is set for
    // the enabled state alone.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px;"
                                 " font-weight: bold; font-size: 14px; padding: 0 16px; }"
                                 "QPushButton:enabled { color: white; }"
                                 "QPushButton:disabled { background: %2; }")
                      .arg(rgba(fill), rgba(fill, 0.5)));
    // The base class was given no text, so this first call puts the label and the icon on the
    // button.
    apply();
}

// Busy and allowed are kept apart, so the end of a save does not enable a button that the form has
// forbidden meanwhile: after setAllowed(false) during a save, setBusy(false) leaves it disabled.
void BusyButton::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    apply();
}

void BusyButton::setAllowed(bool allowed) {
    if (m_allowed == allowed) return;
    m_allowed = allowed;
    apply();
}

void BusyButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    // The spinner is in no layout and has to be centred by hand: on a button 200 wide it stands at
    // (200 - 48) / 2 = 76.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void BusyButton::apply() {
    // Being busy also disables the button, so a second click cannot start the same action again.
    setEnabled(m_allowed && !m_busy);
    setProperty("busy", m_busy);
    if (m_busy) {
        // The label makes room for the spinner; m_text and m_iconName keep what is put back
        // afterwards.
        setText(QString());
        setIcon(QIcon());
    } else {
        setText(m_text);
        if (!m_iconName.isEmpty()) ui::setButtonIcon(this, m_iconName, 20, Qt::white);
    }
    m_spinner->setVisible(m_busy);
    // Centred here too, because a change of state need not bring a resize event.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

} // namespace inventory
