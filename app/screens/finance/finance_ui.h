#pragma once
// Pieces the shift and cash-finance screens share: their colours, plain-text labels, the
// date texts of their rows, the data of their summary cards, table rows by column, and the empty and error
// panels of a list area.

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <Qt>

#include "core/json.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QWidget;
namespace ui {
class RefreshAction;
}

namespace finance_ui {

inline const QColor kGreen{0x16, 0xA3, 0x4A};
inline const QColor kRed{0xDC, 0x26, 0x26};
inline const QColor kOrange{0xF9, 0x73, 0x16};
inline const QColor kBlue{0x3B, 0x82, 0xF6};
inline const QColor kAccent = QColor::fromRgba(0xFF10B981);
inline const QColor kGrey{0x94, 0xA3, 0xB8};
inline const QColor kMuted{0x64, 0x74, 0x8B};

QString rgba(const QColor &c);
QColor withAlpha(QColor c, double alpha);

// A label that shows its text as plain text (server texts never turn into markup).
QLabel *label(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false,
              const QColor &color = QColor());
// The same, shortened with an ellipsis where its place is too narrow (ui::ElidedLabel).
QLabel *elidedLabel(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false,
                    const QColor &color = QColor());
void setLabelColor(QLabel *label, const QColor &color);
// Draws a label in the theme's title colour (dark slate, light in the dark theme), bold.
QLabel *asTitle(QLabel *label);

// The period filter of the finance screens: presets, none at opening, the first of the month
// to today, an Indonesian picker from 2024-01-01 to the day it opens, a picked range clears
// the preset. `clock` decides "now" (tests fix it); empty: the current local time.
PeriodFilterOptions periodOptions(std::function<QDateTime()> clock);

// A date or date-time text of the server (a blank may stand between date and time; a zone
// designator or an offset is read as UTC and kept in UTC); invalid when absent or unreadable.
QDateTime readDate(const Json &value);
// "dd MMM yyyy" / "dd MMM yyyy, HH:mm" with English month abbreviations; "-" when unreadable.
QString dayText(const Json &value);
QString dayTimeText(const Json &value);

// The record an element stands for: itself when it is a map, else an empty map.
Json recordOf(const Json &element);
// The text of a key; `absent` when the key is missing or null (an empty text stays empty).
QString textOr(const Json &record, const char *key, const QString &absent = QStringLiteral("-"));

// A summary card of the finance pages (reports::SummaryCard, in a reports::SummaryCardRow that
// wraps rather than cut a figure): an icon, the caption and "Rp 0" until its figure loads.
reports::SummaryCardData summaryCardData(const QString &objectName, const QString &iconName, const QColor &color,
                                         const QString &caption);

// A column of a table row: a fixed width, or a share of the remaining width. In a list made by
// rowList a shared column first takes the width its widest cell needs, the rest is shared by
// `stretch`; short of room the columns that give way do so first (ui::columnWidths).
struct Column {
    QString title;
    int width = 0;   // > 0: fixed width; kFigureWidth: its widest figure's
    int stretch = 0; // used when width is 0
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int givesWay = 0;
};
// A column of figures (an amount, a count): right-aligned, as wide as its widest figure (the
// text columns give way first), never a fixed width that would clip a long figure.
inline constexpr int kFigureWidth = -1; // Column::width of such a column
Column figureColumn(const QString &title);
// A figure's cell for such a column: bold where asked, in `color`; where even the texts that gave
// way leave too little room, it ends in "…" (the whole figure as its tooltip), never clipped into
// another number.
QLabel *figureCell(const QString &text, const QColor &color = QColor(), bool bold = true);
// A row whose cells take the columns' widths; cells[i] goes into columns[i].
QWidget *tableRow(const QList<Column> &columns, const QList<QWidget *> &cells, QWidget *parent);
// The header band: the column titles small, bold and grey on a light band.
QWidget *tableHeader(const QList<Column> &columns, QWidget *parent, bool capitals = false);

// A small rounded chip with a text in a colour.
QWidget *chip(const QString &text, const QColor &color, QWidget *parent);
// A chip whose text label is named `textName`.
QWidget *namedChip(const QString &text, const QColor &color, const QString &textName);
// A table cell: a marker and a bold text beside it that gives way in a narrow column (named
// `textName`, the whole text as its tooltip), cut in its middle so that it keeps the end that
// tells it from the texts beside it ("Titipan … #52").
QWidget *markedText(const QString &iconName, const QColor &color, const QString &text, const QString &textName);
// An arrow or marker icon on a tinted square.
QWidget *marker(const QString &iconName, const QColor &color, QWidget *parent, int side = 28);

// The centred empty panel: an icon above a text.
QWidget *emptyPanel(const QString &objectName, const QString &iconName, const QString &text, QWidget *parent);
// The centred error panel: an icon, the message (named "<objectName>Text") and the button
// "Muat Ulang" (named "<objectName>Retry").
QWidget *errorPanel(const QString &objectName, QWidget *parent);

// The row above a finance list: the period filter, and the refresh button at its right.
QHBoxLayout *filterBar(PeriodFilter *filter, ui::RefreshAction *refresh);

// The list area of a finance page: a card ("<prefix>Area") with a stack of pages, the first
// two in place: the loading page ("<prefix>Loading") and the error panel ("<prefix>Error",
// whose "Muat Ulang" runs `retry`).
struct LoadArea {
    QFrame *frame = nullptr;
    QStackedLayout *stack = nullptr;
    QWidget *loading = nullptr;
    QWidget *error = nullptr;
    QLabel *errorText = nullptr;
};
LoadArea loadArea(const QString &prefix, QWidget *parent, std::function<void()> retry);
// Shows the loading page while `loading`, else the error panel with `error` when there is
// one; whether either was shown (otherwise the caller picks the page).
bool showLoadOrError(const LoadArea &area, bool loading, const std::optional<QString> &error);

// A frameless list that scrolls up and down only; its rows' layout (no spacing, `rowsBottom`
// free below) goes to `rows`.
QScrollArea *rowList(const QString &objectName, QWidget *parent, QVBoxLayout **rows, int rowsBottom = 0);

// Fits a finance page to its width: narrower side margins and, when given, the list area (a
// LoadArea's frame) bare on a narrow window. (Its summary cards wrap on their own.)
void fitPage(QWidget *page, QFrame *area = nullptr);

// Removes every item of a layout; its widgets leave the window at once and are deleted once
// their handlers have returned.
void clearLayout(QLayout *layout);

// A dialog that neither Escape nor a click outside closes: only its own buttons, through
// closeWith(). Window-modal over its parent's window.
class LockedDialog : public QDialog {
public:
    explicit LockedDialog(QWidget *parent);
    void closeWith(int result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    bool m_closing = false;
};

} // namespace finance_ui
