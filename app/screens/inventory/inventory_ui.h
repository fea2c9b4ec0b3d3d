#pragma once
// Pieces the stock screens share: their colours, plain-text labels, the dates and quantities
// of their rows, record ids, the reply rules of their saves, badges, table rows by column,
// the empty panels and a button that shows a spinner while its request runs.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <initializer_list>
#include <optional>

#include "core/json.h"
#include "core/ui/resend_guard.h"
#include "core/ui/widgets.h"
#include "core/write_verdict.h"

class QBoxLayout;
class QLayout;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace inventory {

inline const QColor kGreen = QColor::fromRgba(0xFF16A34A);
inline const QColor kRed = QColor::fromRgba(0xFFDC2626);
inline const QColor kOrange = QColor::fromRgba(0xFFF97316);
inline const QColor kBlue = QColor::fromRgba(0xFF3B82F6);
inline const QColor kGrey = QColor::fromRgba(0xFF94A3B8);
inline const QColor kMuted = QColor::fromRgba(0xFF64748B);
inline const QColor kAccent = QColor::fromRgba(0xFF10B981);

// Rows a page of the count list, the count sheet, the history and the transfers shows.
inline constexpr int kPageSize = 50;

// "rgba(r, g, b, a)" for style sheets.
QString rgba(const QColor &color, double alpha = 1.0);

// A label that shows its text as plain text (server texts never turn into markup).
QLabel *label(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false, const QColor &color = QColor(),
              const QString &objectName = QString());
// The same, shortened with an ellipsis where its cell is too narrow (ui::ElidedLabel).
QLabel *elidedLabel(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false,
                    const QColor &color = QColor(), const QString &objectName = QString());
void setLabelColor(QLabel *label, const QColor &color);
// A table cell's text at the table's one text size, bold when asked; returns the label.
QLabel *tableText(QLabel *label, bool bold = false);

// Wraps and cuts after a few lines (the UI kit's).
using ClampedLabel = ui::ClampedLabel;

// A record id as it may reach a path or a body: a whole number, or text holding one, from 1 up.
std::optional<qint64> recordId(const Json *value);
inline std::optional<qint64> recordId(const Json &record, const char *key) { return recordId(json::member(record, key)); }

// The text of a member; `absent` when the key is missing or null (an empty text stays empty).
QString textOr(const Json &record, const char *key, const QString &absent = QStringLiteral("-"));
// The text of the first of `keys` the record holds (a null counts as held), else `absent`.
QString firstText(const Json &record, std::initializer_list<const char *> keys, const QString &absent = QString());
// The text of the exception being handled, for "Terjadi kesalahan: ..." (call in a catch).
QString errorText();

// The record an element stands for, or nullopt when it is no map.
inline bool isRecord(const Json &element) { return element.is_object(); }

// A stock or quantity that may come as a number or numeric text, read as every received figure
// is (amounts::figureOf) and cut toward zero: 0 when absent; none (unknown) when it is there but
// does not read ("abc", a thousands-grouped "5.000", null) or lies beyond 2^53 either way. An
// unknown one shows as wholeQuantityText gives it and takes part in no cap, sum or verdict.
std::optional<qint64> wholeQuantity(const Json *value);
// A whole quantity's digits, or Formatters::kUnknown ("—") when it is unknown.
QString wholeQuantityText(std::optional<qint64> quantity);
// The same of a received member (nullptr when absent), read by wholeQuantity.
inline QString wholeQuantityText(const Json *value) { return wholeQuantityText(wholeQuantity(value)); }
// The colour of a signed quantity: green for a gain, red for a loss, grey for none or an
// unknown one.
inline QColor quantityTone(std::optional<qint64> quantity) {
    return !quantity || *quantity == 0 ? kGrey : *quantity > 0 ? kGreen : kRed;
}

// Digits with "." between groups of three (1234567 -> "1.234.567"); the sign is kept.
QString groupedNumber(qint64 value);

// Indonesian month abbreviations, 1 = "Jan" ... 5 = "Mei" ... 12 = "Des".
QString indonesianMonth(int month);

// A movement's time: "05 Mar 2025, 14.07" as written (no change of zone); a text that is no
// date-time shows its first 16 characters.
QString movementTime(const QString &text);
// A transfer's day: "03 Mei 2025"; a text with a zone designator or an offset shows its UTC
// date; a text that is no date shows its first 10 characters; empty -> "-".
QString transferDay(const QString &text);
// A count's day: "05/03/2025"; a text that is no date shows its first 10 characters.
QString countDay(const QString &text);

// The text of a successful or failed reply: its `message` when that is a text that says
// something, else `fallback` (a message of another kind never replaces the default).
QString replyText(const Json &reply, const QString &fallback);

// Whether a save was booked: a reply object that says so and has no marker of failure
// (write_verdict.h).
bool booked(const Json &reply);

// The red and green snack bars of these screens (shown over the window of `anchor`).
void showFailure(QWidget *anchor, const QString &text);
void showSuccess(QWidget *anchor, const QString &text);

// The snack bar that ends a save: "Terjadi kesalahan: <failure>" when the request threw,
// else the reply's text or `failedText` when it was not booked, else the reply's text or
// `bookedText`. Whether the save was booked.
bool reportSave(QWidget *anchor, const std::optional<QString> &failure, const Json &reply, const QString &failedText,
                const QString &bookedText);
// reportSave for a write that moves stock, kept from going out twice by `guard` (the caller
// asks guard.mayResend before sending `body`): an outcome that is not known (no answer, or one
// that could not be read) shows the guard's message and keeps the form. The verdict; Refused
// when the request threw.
writes::Verdict reportStockSave(QWidget *anchor, const std::optional<QString> &failure, const Json &reply,
                                const QString &failedText, const QString &bookedText, ui::ResendGuard &guard,
                                const Json &body);

// A page of a paged list reply ({"items": [...], "last_page": n}), taken only whole: nullopt
// when it is no map, its items are no list of records or its page count is no whole number.
struct ListPage {
    Json items;
    int lastPage = 1; // 1 when absent or null, else clamped to 1 .. 1000000
};
std::optional<ListPage> readListPage(const Json &reply);

// A card: a rounded, bordered frame on the base colour.
QFrame *panelCard(const QString &objectName, QWidget *parent);
// The square "Kembali" button at the top left of a form in place of a list.
QToolButton *backButton(const QString &objectName, QWidget *parent);

// Lays out a list page for its width: the search field and the filter beside it (3 : 2) or
// one above the other, the page's margins, and the list's frame (a card when wide, bare
// when narrow; its style names it by its objectName). `wideAlign` aligns the two fields
// when side by side.
void arrangeListPage(QWidget *page, QBoxLayout *filterRow, QWidget *search, QWidget *filter, QFrame *area, bool narrow,
                     Qt::Alignment wideAlign = {});

// A column of a table: a fixed width, or a share of the width that is left. A table made by
// listTable gives each shared column first the width its widest cell needs and shares the rest
// by `stretch`; short of room, the columns that give way do so first (the highest `givesWay`
// first), then every shared column gives way in proportion, its labels cut with an ellipsis.
// Column::width of a column of figures: as wide as its widest figure, which stands whole while
// the texts beside it give way.
inline constexpr int kFigureWidth = -1;
struct Column {
    QString title;
    int width = 0;   // > 0: fixed width; kFigureWidth: its widest figure's
    int stretch = 0; // used when width is 0
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int givesWay = 0;
    int folds = 0;   // ui::ColumnNeed::folds: folds away short of room before lower ranks are cut
};
// A row whose cells take the columns' widths; cells[i] goes into columns[i] (nullptr: empty).
QWidget *tableRow(const QList<Column> &columns, const QList<QWidget *> &cells, QWidget *parent);
// The header band: the titles in small bold grey capitals on a tinted band.
QWidget *tableHeader(const QList<Column> &columns, QWidget *parent, const QString &objectName = QString());

// A badge: an optional icon and the label in small bold letters in `color`, on the colour at
// 10 % with a border at 30 %. The label is named "pillText".
QWidget *badge(const QString &text, const QColor &color, const QString &iconName, QWidget *parent);

// How a status shows as a badge.
struct StatusLook {
    QString label;
    QColor color;
    QString icon;
};
// A table cell holding the badge of `look` (named `badgeName`) at its left.
QWidget *badgeCell(const StatusLook &look, const QString &badgeName);
// A table: a column (no margins, no spacing) holding a stand-in for the header (see
// replaceHeader) and a list area whose rows' layout has `rowsBottom` free below; the caller
// adds what comes under it (a page bar).
struct ListTable {
    QWidget *table = nullptr;
    QVBoxLayout *column = nullptr;
    QScrollArea *list = nullptr;
    QVBoxLayout *rows = nullptr;
};
ListTable listTable(const QString &tableName, const QString &listName, QWidget *parent, int rowsBottom = 0);
// Puts `header` at the top of a table's column in place of the header there before. While the
// list shows its scroll bar, the header's right inset grows by the bar's width, so that its
// titles stay over their columns.
void replaceHeader(QVBoxLayout *column, QWidget *header);
// A stock count's status, compared exactly: "draft" "Draft" orange, "finalized" and
// "completed" "Selesai" green, any other text itself in grey.
StatusLook countStatusLook(const QString &status);
// A transfer's status: "draft" "Draft" orange, "shipped" "Dikirim" blue, "received"
// "Diterima" green, "cancelled" "Dibatalkan" grey, any other text itself in grey.
StatusLook transferStatusLook(const QString &status);

// An empty panel: a large grey icon, a title and an optional smaller line, centred.
// Labels: "<objectName>Title", "<objectName>Text".
QWidget *emptyPanel(const QString &objectName, const QString &iconName, const QString &title, const QString &text,
                    QWidget *parent);

// A frameless, vertically scrolling list area on a transparent ground; its content widget
// (named "<objectName>Rows") is in place, its layout is the caller's.
QScrollArea *listArea(const QString &objectName, QWidget *parent);

// Sizes a list area to its rows, at most `maxHeight` high (it scrolls beyond).
void fitResultList(QScrollArea *area, int maxHeight);

// An endless progress indicator, small.
QProgressBar *spinner(QWidget *parent, int width = 120);

// Removes every item of a layout; its widgets are deleted once their handlers have returned.
void clearLayout(QLayout *layout);

// A row that runs `onClick` when it is clicked (nothing when `onClick` is empty), with the
// pointing hand over it when it does.
class ClickRow : public ui::TapFrame {
public:
    ClickRow(std::function<void()> onClick, QWidget *parent = nullptr);
};

// A filled button that hides its text and icon and shows a small spinner while busy (disabled).
class BusyButton : public QPushButton {
public:
    BusyButton(const QString &text, const QString &iconName, const QColor &fill, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Disabled by the owner's rule (the busy state disables as well).
    void setAllowed(bool allowed);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    QString m_text;
    QString m_iconName;
    QColor m_fill;
    bool m_busy = false;
    bool m_allowed = true;
    QProgressBar *m_spinner = nullptr;
};

} // namespace inventory
