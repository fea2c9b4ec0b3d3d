#pragma once
// The list-and-form component of the master-data screens (categories, branches, promotions,
// staff, suppliers) and the product list: a filter bar, a list area that shows exactly one of
// a spinner, the "none" panel, the "none matching" panel or the rows, the refresh action
// (F5 and a button, in place of pull-to-refresh), the floating "Tambah" button, and the save
// and delete road with each screen's own success test and message rule.
//
// The records are kept whole and the screen's filter is applied afresh on every redraw, in
// memory, without a wait or a request.
//
// Objects (prefix P): "<P>List" (the scroll area of the rows), "<P>Loading", "<P>Empty" with
// "<P>EmptyText", "<P>NoMatch" with "<P>NoMatchText", "<P>Card" (the list's frame),
// "<P>Filters" (the filter bar), "refreshButton", "addButton".
//
// Arrangement: below `compactBelow` logical pixels of window width the page has no side
// margins, the filter bar side insets of 16 and the filters stacked, and the list no card;
// from there on side margins of 24, the filters in one row (12 apart) and the list in a card
// with corners of 16.

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "core/json.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QFrame;

namespace ui {

class FloatingAddButton;
class FormDialog;
class RefreshAction;

// Snack bar colours of these screens.
inline const QColor kFailureRed{0xDC, 0x26, 0x26};
inline const QColor kSuccessGreen{0x16, 0xA3, 0x4A};

// The reply's `message` when it is a text that is not empty; else `fallback`.
QString replyMessage(const Json &reply, const QString &fallback);

// What a screen makes of the reply to a save or delete.
struct ReplyRule {
    enum class Note { None, ReplyMessage, Fixed };

    std::function<bool(const Json &reply)> succeeded;  // the screen's success test
    Note note = Note::None;   // the green text on success
    QString successText;      // Fixed: the text; ReplyMessage: the default when `message` is no text
    bool noteBeforeReload = false;
    bool reload = true;       // a success reloads the list
    QString failureText;      // red text when the failed reply has no text `message`
};

struct RecordListOptions {
    QString prefix;                 // objectName prefix ("category")
    QString emptyText;              // "Tidak ada kategori"
    QString noMatchText;            // "Tidak ada kategori yang cocok"; empty: the empty panel for both
    QString emptyIcon = QStringLiteral("inbox");
    QString noMatchIcon = QStringLiteral("search_off");
    int compactBelow = 600;         // window width of the compact arrangement
    int stackFiltersBelow = 0;      // window width under which the filters stack; 0: compactBelow
    int stackedSpacing = 8;         // gap of stacked filters
    bool refreshable = true;        // F5 and the refresh button
    bool addButton = true;
};

class RecordList : public QWidget {
    Q_OBJECT
public:
    using Filter = std::function<bool(const Json &record)>;
    using RowBuilder = std::function<QWidget *(const Json &record, QWidget *parent)>;
    using Reload = std::function<QCoro::Task<>()>;
    using Send = std::function<QCoro::Task<Json>()>;

    // How the filters stand on a compact window: each on its own line, or the search field on
    // its own line and the others side by side below it.
    enum class CompactFilters { Stacked, SearchAboveRow };

    explicit RecordList(RecordListOptions options, QWidget *parent = nullptr);
    ~RecordList() override;

    // A widget above the filter bar (a page title); it gets the filter bar's insets.
    void setHeader(QWidget *header);
    // The filter bar: `fields` with their shares of the width (the first is the search field).
    void setFilterFields(const QList<QWidget *> &fields, const QList<int> &shares,
                         CompactFilters compact = CompactFilters::Stacked);
    void setRowBuilder(RowBuilder builder) { m_builder = std::move(builder); }
    void setFilter(Filter filter) { m_filter = std::move(filter); }
    // The screen's load: run by the refresh action and after a successful save or delete.
    void setReload(Reload reload) { m_reload = std::move(reload); }
    // Replaces the "none" panel (the widget is taken over).
    void setEmptyPanel(QWidget *panel);
    // A widget under the rows (the next-page indicator); hidden until the screen shows it.
    void setFooter(QWidget *footer);

    void setRecords(Json records);
    const Json &records() const { return m_records; }
    // The records that pass the filter, as the last redraw showed them.
    const Json &shownRecords() const { return m_shown; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Applies the filter afresh and rebuilds the rows; the scroll position stays.
    void redraw();

    bool isCompact() const { return m_compact; }
    bool filtersStacked() const { return m_stacked; }
    QScrollArea *scrollArea() const { return m_scroll; }
    FloatingAddButton *addButton() const { return m_add; }
    RefreshAction *refreshAction() const { return m_refresh; }
    QWidget *filterBar() const { return m_filterBar; }

    // Red and green snack bars, shown only while the list is still shown; a failure is also
    // written into `dialog` when one is open.
    void showFailure(const QString &text, FormDialog *dialog = nullptr);
    void showSuccess(const QString &text);

    // The save road: sends, applies the rule's success test; a success closes `dialog`, reloads
    // and shows the rule's note; a failure shows the reply's message (or the rule's text) and
    // keeps `dialog` open; an exception shows "Terjadi kesalahan: " and the error.
    // Completes with whether the reply passed the test.
    QCoro::Task<bool> save(Send send, ReplyRule rule, QPointer<FormDialog> dialog = {});
    // The red "Hapus" confirmation; true only for "Hapus".
    QCoro::Task<bool> confirmDelete(QString title, QString message);
    // Runs the screen's load.
    QCoro::Task<> reload();

signals:
    void addRequested();
    void compactChanged(bool compact);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *panel(const QString &name, const QString &icon, const QString &text);
    void applyArrangement(bool force = false);
    void clearRows();

    RecordListOptions m_options;
    Filter m_filter;
    RowBuilder m_builder;
    Reload m_reload;
    Json m_records = Json::array();
    Json m_shown = Json::array();
    bool m_loading = false;
    bool m_compact = false;
    bool m_stacked = false;
    bool m_arranged = false;
    CompactFilters m_compactFilters = CompactFilters::Stacked;

    QVBoxLayout *m_page = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_filterBar = nullptr;
    QBoxLayout *m_filterRow = nullptr;   // the fields
    QBoxLayout *m_filterRest = nullptr;  // the fields after the search field
    QFrame *m_card = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPanel = nullptr;
    QWidget *m_noMatchPanel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_footer = nullptr;
    QList<QWidget *> m_rowWidgets;
    FloatingAddButton *m_add = nullptr;
    RefreshAction *m_refresh = nullptr;
};

// ---- row parts ----

// One list row: a circular avatar (a letter or an icon in `avatarColor` on a light tint of it),
// the title in bold with an optional widget after it, lines under the title, and widgets at
// the row's end. Objects: "<P>Row", "<P>RowAvatar", "<P>RowName". The title, and the texts of
// statusLine and greyText, keep to one line and end in "…" (ui::ElidedLabel, the whole text in
// the tooltip) where the row is short of room; what stands beside them keeps its size.
struct RowParts {
    QString prefix;
    QString avatarText;
    QString avatarIcon;   // used instead of the text when set
    QColor avatarColor;
    QColor avatarBackground;  // invalid: `avatarColor` at a low opacity
    QString title;
    QWidget *titleExtra = nullptr;
    QList<QWidget *> lines;
    QList<QWidget *> trailing;
};
QWidget *recordRow(const RowParts &parts, QWidget *parent);

// A small dot and a text, both in `color` (the status line of a row).
QWidget *statusLine(const QString &text, const QColor &color, const QString &objectName, QWidget *parent);
// An icon button of a row with its tooltip (and accessible name).
QToolButton *rowButton(const QString &iconName, const QString &tooltip, const QColor &color,
                       const QString &objectName, QWidget *parent);
// A search field with a search icon in the accent colour at its start and a clear button at its
// end (QAction "<objectName>Clear", tooltip "Hapus") that empties the field; the clear button
// shows only while the field holds text unless `clearAlwaysShown`.
QLineEdit *searchField(const QString &objectName, const QString &hint, QWidget *parent, bool clearAlwaysShown = false);
// A drop-down of (label, value) entries, the value held as the item's data; `hint` is its
// tooltip, accessible name and placeholder.
QComboBox *choiceBox(const QString &objectName, const QString &hint, const QList<std::pair<QString, QString>> &entries,
                     QWidget *parent);
// Adds an entry to a drop-down: its label cut as ui::shownText cuts a text from outside (names
// of branches, suppliers, categories), `value` as the item's data. A label longer than
// kChoiceChars characters makes the box keep to that many, whatever its entries.
inline constexpr int kChoiceChars = 32;
void addChoice(QComboBox *box, const QString &label, const QVariant &value);
// The value (item data as text) of the current entry of a drop-down; empty when none.
QString choiceValue(const QComboBox *box);
// Chooses the entry whose value is `value`; false (and nothing changed) when there is none.
bool chooseValue(QComboBox *box, const QString &value);

// Small grey plain text.
QLabel *greyText(const QString &text, const QString &objectName, QWidget *parent);

} // namespace ui
