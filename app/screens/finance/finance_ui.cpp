/*
 * Builds the parts the finance pages share: coloured labels and chips, date texts, tables, the
 * content area with its loading and error pages, and a dialog that closes only through its own
 * call. A table uses one Column list for both tableHeader and tableRow, so heading and rows line
 * up; the rows go into the layout that rowList hands out, and clearLayout empties it before a
 * rebuild. For the content area, loadArea makes the stack and its first two pages, the caller adds
 * its own, and showLoadOrError tells whether the caller still has to choose one. Several helpers
 * find their inner widgets by object name, so those names are part of how they work.
 */
#include "screens/finance/finance_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/ui/column_widths.h"
#include "core/ui/icons.h"
#include "core/ui/refresh.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"
#include "core/utils/responsive.h"

namespace finance_ui {

// Alpha is written on the 0 to 255 scale, like the three colours, which is how Qt style sheets
// read a plain number there.
QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Works on its own copy, so a shared colour constant is not changed. `alpha` runs from 0 to 1:
// 0.12 comes out of rgba as about 30 of 255.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// An invalid colour means no style sheet at all, so the label keeps the colour it inherits.
QLabel *label(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color) {
    QLabel *l = ui::sizedLabel(text, parent, pixelSize, bold);
    if (color.isValid()) setLabelColor(l, color);
    return l;
}

QLabel *elidedLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color) {
    QLabel *l = ui::sizedLabel(text, parent, pixelSize, bold, true);
    if (color.isValid()) setLabelColor(l, color);
    return l;
}

QLabel *asTitle(QLabel *label) {
    label->setProperty("textStyle", QStringLiteral("title"));
    return label;
}

// Replaces the label's whole style sheet, so any style set on it before is lost. The "textColor"
// property holds the colour as "#rrggbb", without its alpha.
void setLabelColor(QLabel *label, const QColor &color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    label->setProperty("textColor", color.name());
}

PeriodFilterOptions periodOptions(std::function<QDateTime()> clock) {
    PeriodFilterOptions o;
    o.hasPresets = true;
    o.initialPreset.clear();
    o.firstDate = QDate(2024, 1, 1);
    // A function rather than a fixed date: the last day is taken from the moment passed in, not
    // from when these options were made.
    o.lastDate = [](const QDateTime &opened) { return opened.date(); };
    o.pickerLanguage = ui::PickerLanguage::Indonesian;
    o.pickClearsPreset = true;
    o.now = std::move(clock);
    return o;
}

// Moving to UTC can change the day: 2 May 02:00 at +07:00 becomes 1 May 19:00. A time without a
// zone stays as written, and an invalid one is returned as it is for the callers to test.
QDateTime readDate(const Json &value) {
    const QDateTime dt = json::parseDateTime(value);
    // A time with a zone or an offset is the same moment in UTC, and shown as such.
    return dt.isValid() && dt.timeSpec() != Qt::LocalTime ? dt.toUTC() : dt;
}

// The C locale keeps month names in English whatever the system language, as in "05 Mar 2024".
QString dayText(const Json &value) {
    const QDateTime dt = readDate(value);
    return dt.isValid() ? QLocale::c().toString(dt, QStringLiteral("dd MMM yyyy")) : QStringLiteral("-");
}

QString dayTimeText(const Json &value) {
    const QDateTime dt = readDate(value);
    return dt.isValid() ? QLocale::c().toString(dt, QStringLiteral("dd MMM yyyy, HH:mm")) : QStringLiteral("-");
}

// Anything that is not an object becomes an empty one, so key lookups on the result simply find
// nothing.
Json recordOf(const Json &element) { return element.is_object() ? element : Json::object(); }

// A missing key and a null both give `absent`; an empty text that is present is passed on and not
// replaced.
QString textOr(const Json &record, const char *key, const QString &absent) {
    const Json *v = json::member(record, key);
    if (!v || v->is_null()) return absent;
    return json::text(*v);
}

// The fields follow the order of SummaryCardData, with the caption before the value and the colour
// last, unlike the parameters. "Rp 0" stands until the page sets a value.
reports::SummaryCardData summaryCardData(const QString &objectName, const QString &iconName, const QColor &color,
                                         const QString &caption) {
    return {objectName, iconName, caption, QStringLiteral("Rp 0"), color};
}

// A fixed width with no stretch and no giving way, so the figures of every row end at the same
// right edge.
Column figureColumn(const QString &title) { return {title, kFigureWidth, 0, Qt::AlignRight | Qt::AlignVCenter, 0}; }

QLabel *figureCell(const QString &text, const QColor &color, bool bold) {
    return elidedLabel(text, nullptr, ui::kTableTextPixels, bold, color);
}

// Pairs cells with columns by position and makes them children of the row, so callers create them
// without a parent. There should be no more cells than columns, as the loop runs over the columns.
QWidget *tableRow(const QList<Column> &columns, const QList<QWidget *> &cells, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    QList<int> shares, givesWay;
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        // A fixed column takes no share, and a flexible one at least 1, so a column with neither
        // width nor stretch still gets room: widths 140, 0, 0 with stretches 0, 3, 0 give shares
        // 0, 3, 1.
        shares << (c.width != 0 ? 0 : qMax(1, c.stretch));
        givesWay << c.givesWay;
        // A missing or null cell is filled with a blank widget; otherwise the cells after it would
        // slide into the wrong columns.
        QWidget *cell = i < cells.size() && cells[i] ? cells[i] : new QWidget(row);
        cell->setParent(row);
        // A figure's width is set with the table's (ui::fitTableColumns).
        static_assert(kFigureWidth == ui::kFigureCellWidth);
        ui::addTableCell(layout, cell, c.width, c.stretch, c.align);
    }
    // Both lists hold one entry per column in column order, fixed columns included, so their
    // indexes match the cells.
    ui::setTableRowColumns(row, shares, givesWay);
    return row;
}

// Goes through tableRow like the data rows, which gives it the same margins, spacing and shares; a
// heading laid out apart would drift from the columns below it.
QWidget *tableHeader(const QList<Column> &columns, QWidget *parent, bool capitals) {
    QList<QWidget *> cells;
    for (const Column &c : columns) {
        // A heading cut short (a table narrower than its headings) ends in "…".
        cells << elidedLabel(capitals ? c.title.toUpper() : c.title, nullptr, 11, true, kMuted);
    }
    QWidget *row = tableRow(columns, cells, parent);
    row->setObjectName(QStringLiteral("tableHeader"));
    ui::markTableHeading(row);
    row->setAttribute(Qt::WA_StyledBackground, true);
    // Rounded at the top like the card it heads (the list scrolls inside that card).
    row->setStyleSheet(QStringLiteral("QWidget#tableHeader { background: palette(midlight);"
                                      " border-top-left-radius: 15px; border-top-right-radius: 15px; }"));
    return row;
}

// The label sits in a holder with a stretch behind it, so the tinted shape is as wide as its text
// and does not fill the cell. The name "chipText" must stay, since namedChip looks it up.
QWidget *chip(const QString &text, const QColor &color, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // A long text gives way with an ellipsis.
    QLabel *l = ui::sizedLabel(text, holder, 11, true, true);
    l->setObjectName(QStringLiteral("chipText"));
    l->setProperty("textColor", color.name());
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 3px 8px;")
                         .arg(rgba(color), rgba(withAlpha(color, 0.12))));
    l->setMaximumWidth(220);
    layout->addWidget(l, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return holder;
}

// Sizes follow `side` in whole numbers: 26 gives an icon of 15 and a corner radius of 6.
QWidget *marker(const QString &iconName, const QColor &color, QWidget *parent, int side) {
    auto *tile = ui::iconLabel(iconName, side * 6 / 10, parent);
    tile->setFixedSize(side, side);
    tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                            .arg(rgba(color), rgba(withAlpha(color, 0.12)))
                            .arg(side / 4));
    return tile;
}

// The equal stretches above and below keep the icon and text in the middle at any height.
QWidget *emptyPanel(const QString &objectName, const QString &iconName, const QString &text, QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto *layout = new QVBoxLayout(panel);
    layout->addStretch(1);
    layout->addWidget(ui::iconLabel(iconName, 56, panel, kGrey), 0, Qt::AlignHCenter);
    auto *t = label(text, panel, 14, true, kMuted);
    t->setObjectName(objectName + QStringLiteral("Text"));
    layout->addWidget(t, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return panel;
}

// Comes with an empty text and a button wired to nothing. loadArea finds both by the "Text" and
// "Retry" endings given here and connects the button; showLoadOrError fills in the text.
QWidget *errorPanel(const QString &objectName, QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto *layout = new QVBoxLayout(panel);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(ui::iconLabel(QStringLiteral("error_outline"), 56, panel, kRed), 0, Qt::AlignHCenter);
    auto *t = label(QString(), panel, 14, false, kMuted);
    t->setObjectName(objectName + QStringLiteral("Text"));
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignCenter);
    layout->addWidget(t);
    auto *retry = new QPushButton(QStringLiteral("Muat Ulang"), panel);
    retry->setObjectName(objectName + QStringLiteral("Retry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setMinimumHeight(40);
    ui::setButtonIcon(retry, QStringLiteral("refresh"), 18, Qt::white);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                        " font-weight: bold; padding: 0 18px; }")
                             .arg(kAccent.name()));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return panel;
}

QWidget *namedChip(const QString &text, const QColor &color, const QString &textName) {
    QWidget *c = chip(text, color, nullptr);
    // The new chip holds one label of this name, so the lookup cannot miss. Renaming it lets each
    // kind of cell be found by its own name.
    c->findChild<QLabel *>(QStringLiteral("chipText"))->setObjectName(textName);
    return c;
}

QWidget *markedText(const QString &iconName, const QColor &color, const QString &text, const QString &textName) {
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(marker(iconName, color, cell, 26));
    // The last argument asks for a label that elides, which the cast depends on. The cut goes in
    // the middle, so both ends of a long text stay readable.
    auto *shown = static_cast<ui::ElidedLabel *>(ui::sizedLabel(text, cell, ui::kTableTextPixels, true, true));
    shown->setElideMode(Qt::ElideMiddle);
    shown->setObjectName(textName);
    row->addWidget(shown, 1);
    return cell;
}

// The layout has no parent yet; the caller must add it to the page's layout, which then owns it
// and places the widgets.
QHBoxLayout *filterBar(PeriodFilter *filter, ui::RefreshAction *refresh) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(filter, 1);
    refresh->placeInFilterBar(row, kAccent);
    return row;
}

// Every name grows from the prefix: "cashless" gives "cashlessArea", "cashlessLoading" and
// "cashlessError", with "cashlessErrorText" and "cashlessErrorRetry" inside the last.
LoadArea loadArea(const QString &prefix, QWidget *parent, std::function<void()> retry) {
    LoadArea a;
    a.frame = ui::cardFrame(prefix + QStringLiteral("Area"), parent, 16);
    a.stack = new QStackedLayout(a.frame);
    a.loading = ui::loadingPage(prefix + QStringLiteral("Loading"), a.frame);
    a.error = errorPanel(prefix + QStringLiteral("Error"), a.frame);
    a.errorText = a.error->findChild<QLabel *>(prefix + QStringLiteral("ErrorText"));
    // `parent` is the context of the connection, so `retry` is no longer called once the page it
    // works on is destroyed.
    QObject::connect(a.error->findChild<QPushButton *>(prefix + QStringLiteral("ErrorRetry")), &QPushButton::clicked,
                     parent, std::move(retry));
    // The first page added to a stack becomes the current one, so a new area starts on loading
    // until told otherwise.
    a.stack->addWidget(a.loading);
    a.stack->addWidget(a.error);
    return a;
}

// Returns true when it has put up one of its two pages; on false the caller must choose its own,
// or the old page stays. Loading is tested first, so it hides an error that is still set.
bool showLoadOrError(const LoadArea &area, bool loading, const std::optional<QString> &error) {
    if (loading) {
        area.stack->setCurrentWidget(area.loading);
        return true;
    }
    if (error) {
        area.errorText->setText(ui::shownText(*error)); // the server's message
        area.stack->setCurrentWidget(area.error);
        return true;
    }
    return false;
}

// `rows` must not be null: it receives the layout that rows are added to, which belongs to the
// inner widget and lives as long as the list.
QScrollArea *rowList(const QString &objectName, QWidget *parent, QVBoxLayout **rows, int rowsBottom) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // Lets the inner widget follow the width of the view. With the sideways bar off, a wider one
    // would be cut with no way to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    *rows = new QVBoxLayout(host);
    (*rows)->setContentsMargins(0, 0, 0, rowsBottom);
    (*rows)->setSpacing(0);
    // The layout is already in place, as QScrollArea needs it to be before it takes the widget.
    scroll->setWidget(host);
    ui::seeThroughList(scroll);
    ui::fitTableColumns(scroll);
    return scroll;
}

// `page` must already have a layout. The sides shrink from 24 to 16 on a narrow page while top and
// bottom stay the same; `area` may be null, and then just the margins change.
void fitPage(QWidget *page, QFrame *area) {
    const bool narrow = Responsive::isNarrow(page);
    const int side = narrow ? 16 : 24;
    page->layout()->setContentsMargins(side, 0, side, 16);
    if (area) ui::setCardLook(area, !narrow, 16);
}

// takeAt hands over the item, so it has to be deleted here as well as its widget. Taking index 0
// until nothing comes back avoids skipping items as the rest move up.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the window at once (lookups by name no longer find it or its children);
            // deleted once the handler that may be running in it has returned.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // Deleting a layout does not delete the widgets it placed, so a nested one is emptied
            // first. A stretch is neither widget nor layout and is just deleted.
            clearLayout(inner);
        }
        delete item;
    }
}

// The dialog belongs to the top-level window around `parent`, not to the widget itself. Closing
// does not delete it, so its fields can still be read after it has closed.
LockedDialog::LockedDialog(QWidget *parent) : QDialog(parent ? parent->window() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// The flag is up just while done runs, so a reject reached in that time goes through. The dialog
// must still exist when done returns, since the flag is written once more.
void LockedDialog::closeWith(int result) {
    m_closing = true;
    done(result);
    m_closing = false;
}

// QDialog would turn Escape into a reject. Accepting the key here also keeps it from travelling on
// to the parent widget.
void LockedDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's close button ends up here too, through QDialog's close event. Doing nothing leaves
// the dialog visible, and that close is then refused.
void LockedDialog::reject() {
    if (m_closing) QDialog::reject();
}

} // namespace finance_ui
