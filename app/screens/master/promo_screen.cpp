/*
 * Shows the promotions as a record list that is searched and filtered in memory, and lets the user
 * add, change and delete them. The constructor gives the list its filter, row builder and reload
 * callbacks and then starts the first load, so records travel from loadData() through passes() to
 * buildRow(). Row buttons and the list's add request lead to showForm() and deleteItem(), and both
 * end in the list's own save(). One clock decides expiry for the filter and the row label alike.
 * Coroutines that touch widgets after a wait first check that those widgets still exist.
 */
#include "screens/master/promo_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/ui/date_picker.h"
#include "core/ui/digits_field.h"
#include "core/ui/form_dialog.h"
#include "core/ui/pill.h"
#include "core/ui/record_list.h"
#include "core/ui/widgets.h"
#include "core/ui/screen_guard.h"
#include "core/ui/shown_text.h"
#include "core/utils/formatters.h"
#include "screens/master/master_list.h"
#include "screens/master/master_values.h"
#include "services/transaction_service.h"

using master::kGreen;
using master::kRed;
using master::kBlue;
using master::kGrey;

namespace {

const QColor kPurple(0x8B, 0x5C, 0xF6);

// Key of the property in which a date tile keeps its chosen day. The submit step reads this
// property, so the text on the tile is for display and is not parsed back.
const char *kDateProperty = "date";

// A real from a field; 0 when it is not a number.
double realOf(const QString &text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// A whole number from a field; 0 when it is not one.
qint64 wholeNumberOf(const QString &text) {
    // A fraction or a number beyond 64 bits fails the conversion as well: " 7 " gives 7, "12.5"
    // gives 0.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The locale is fixed, so month names stay English on every system: 5 March 2025 reads "05 Mar
// 2025". An invalid date is how an unset tile is represented, and it reads "Kosong".
QString tileText(const QDate &date) {
    return date.isValid() ? QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"))
                          : QStringLiteral("Kosong");
}

QString valueCaption(const QString &type) {
    return type == QLatin1String("fixed") ? QStringLiteral("Nominal Diskon (Rp)") : QStringLiteral("Persentase Diskon (%)");
}

} // namespace

PromoScreen::PromoScreen(QWidget *parent, Clock clock) : QWidget(parent), m_clock(std::move(clock)) {
    // Calling an empty std::function throws, and isExpired() calls the clock without a test, so
    // the default has to be in place before rows are filtered or drawn.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("promoScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("promo");
    options.emptyText = QStringLiteral("Tidak ada promo");
    options.noMatchText = QStringLiteral("Tidak ada promo yang cocok");
    options.emptyIcon = QStringLiteral("local_offer");
    options.noMatchIcon = QStringLiteral("search");
    options.refreshable = false;
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    // Each pair holds the caption first and the value second. passes() compares the value, so
    // "expired" here must match the text tested there.
    QList<std::pair<QString, QString>> statuses = master::activeStatuses();
    statuses.append({QStringLiteral("Kadaluarsa"), QStringLiteral("expired")});
    // The helper receives the addresses of the two members that passes() reads, which ties the
    // search and status fields to the filter with no slot in this class.
    const master::ListFilters filters =
        master::addSearchAndStatus(m_list, QStringLiteral("promo"), QStringLiteral("Cari nama atau kode promo..."), statuses, &m_searchText,
                                   &m_statusFilter);
    m_search = filters.search;
    m_status = filters.status;
    m_list->setFilter([this](const Json &r) { return passes(r); });
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    // A QCoro task starts at once and runs on after its task object is dropped, so the constructor
    // returns while the request is still open. The callbacks above are set first because the
    // answer is filtered and drawn through them.
    loadData();
}

bool PromoScreen::isLoading() const { return m_list->isLoading(); }

QCoro::Task<> PromoScreen::loadData() {
    // The screen can be closed while the request is under way. The guard is taken before the wait
    // and tested after it, since m_list would be gone together with the screen.
    ui::ScreenGuard self(this);
    m_list->setLoading(true);
    const Json rows = co_await TransactionService::instance().getPromos();
    if (!self) co_return;
    // A list holding anything but records is refused whole; the previous rows stay.
    if (std::all_of(rows.begin(), rows.end(), [](const Json &e) { return e.is_object(); })) m_list->setRecords(rows);
    // Reached for a refused answer too, so the loading state ends either way. An empty array
    // passes the check above and replaces the earlier rows.
    m_list->setLoading(false);
}

// A missing or unreadable end date gives an invalid date-time, and such a promotion does not
// expire. The comparison is strict: with an end of 10:00 the promotion still runs when the clock
// reads exactly 10:00 and is expired one second later.
bool PromoScreen::isExpired(const Json &promo) const {
    const QDateTime end = json::parseDateTime(master::textOr(promo, "end_date", QString()));
    return end.isValid() && end < m_clock();
}

QString PromoScreen::discountText(const Json &promo) {
    // A promotion without a type counts as "fixed", the same default showForm() starts from, so
    // row and form agree on the unit.
    const QString type = master::textOr(promo, "discount_type", QStringLiteral("fixed"));
    if (type == QLatin1String("percentage")) return json::textOf(promo, "discount_value") + QLatin1Char('%');
    if (type == QLatin1String("fixed")) return Formatters::currency(promo, "discount_value");
    // A type this page does not know: the value as it came, without a guess at its unit.
    const Json *value = json::member(promo, "discount_value");
    return value && !value->is_null() ? Formatters::asReceived(*value) : QStringLiteral("-");
}

bool PromoScreen::passes(const Json &record) const {
    const bool found = master::containsFolded(master::textOr(record, "promo_name", QString()), m_searchText) ||
                       master::containsFolded(master::textOr(record, "promo_code", QString()), m_searchText);
    if (!found) return false;
    const bool active = master::activeOf(record);
    const bool expired = isExpired(record);
    // "active" leaves out expired promotions, while "inactive" looks at the flag alone. A
    // promotion that is switched off and past its end therefore appears under both "inactive" and
    // "expired"; one that is switched on and past its end appears under "expired" but not
    // "active".
    if (m_statusFilter == QLatin1String("active")) return active && !expired;
    if (m_statusFilter == QLatin1String("inactive")) return !active;
    if (m_statusFilter == QLatin1String("expired")) return expired;
    return true;
}

// Uses the same passes() as the list's own filter, so the result follows the current search text
// and status without building row widgets.
Json PromoScreen::filteredPromos() const {
    return master::passing(m_list->records(), [this](const Json &r) { return passes(r); });
}

QWidget *PromoScreen::buildRow(const Json &record, QWidget *parent) {
    const bool active = master::activeOf(record);
    const bool expired = isExpired(record);
    // Expiry outranks the flag: a promotion that is switched on but past its end reads
    // "Kadaluarsa", and its avatar turns grey because it is not running.
    const QString status = expired ? QStringLiteral("Kadaluarsa") : active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif");
    const bool running = active && !expired;

    ui::RowParts parts;
    parts.prefix = QStringLiteral("promo");
    parts.avatarIcon = QStringLiteral("local_offer");
    parts.avatarColor = running ? kPurple : kGrey;
    parts.title = master::textOr(record, "promo_name", QStringLiteral("-"));
    auto *code = new ui::ElidedLabel(master::textOr(record, "promo_code", QString()), parent);
    code->setObjectName(QStringLiteral("promoRowCode"));
    // The chip background is a translucent colour, so it is written with its alpha in front: alpha
    // 30 is hex 1e, which gives #1e10b981. The plain name() of a colour would drop the alpha and
    // paint a solid block.
    code->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 4px; padding: 1px 6px;"
                                       " font-size: 11px; font-weight: bold;")
                            .arg(QColor(AppTheme::accent).name(), QColor(0x10, 0xB9, 0x81, 30).name(QColor::HexArgb)));
    ui::keepChipSize(code);
    parts.titleExtra = code;

    auto *statusRow = new QWidget(parent);
    auto *statusLine = new QHBoxLayout(statusRow);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(6);
    QWidget *dotAndText = ui::statusLine(status, status == QLatin1String("Aktif") ? kGreen : kRed,
                                         QStringLiteral("promoRowStatus"), statusRow);
    statusLine->addWidget(dotAndText, 0);
    statusLine->addWidget(
        ui::greyText(QStringLiteral("•  Diskon: ") + discountText(record), QStringLiteral("promoRowDiscount"), statusRow));
    statusLine->addStretch(1);

    QString terms = QStringLiteral("Min. Belanja: ") + Formatters::currency(record, "min_purchase");
    // The member test comes first so that [] on the const record is reached just for a key that
    // exists.
    const bool hasStart = json::member(record, "start_date") && !record["start_date"].is_null();
    const bool hasEnd = json::member(record, "end_date") && !record["end_date"].is_null();
    // One known end is enough to show the period; the other side then reads "-", as in "2025-01-01
    // s/d -". Both dates are printed as received, without parsing.
    if (hasStart || hasEnd)
        terms += QStringLiteral("  •  Periode: ") + master::textOr(record, "start_date", QStringLiteral("-")) +
                 QStringLiteral(" s/d ") + master::textOr(record, "end_date", QStringLiteral("-"));
    parts.lines = {statusRow, ui::greyText(terms, QStringLiteral("promoRowTerms"), parent)};

    auto *edit = ui::rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), kBlue, QStringLiteral("promoEdit"), parent);
    auto *remove =
        ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed, QStringLiteral("promoDelete"), parent);
    // The handlers run long after this call has returned, so they hold their own copy of the
    // record instead of the reference passed in.
    const Json copy = record;
    connect(edit, &QToolButton::clicked, this, [this, copy] { showForm(copy); });
    // A record without an id yields a null value here; deleteItem() checks it before anything is
    // asked or sent.
    const Json id = record.contains("promo_id") ? record["promo_id"] : Json();
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
    parts.trailing = {edit, remove};
    return ui::recordRow(parts, parent);
}

// Builds a button that carries its own state: the day and the caption are stored as properties,
// which lets pickTileDate() rebuild the two-line text, such as "Mulai" above "05 Mar 2025", from
// the tile alone.
QPushButton *PromoScreen::dateTile(const QString &objectName, const QString &caption, std::optional<QDate> date,
                                   QWidget *parent) {
    auto *tile = new QPushButton(parent);
    tile->setObjectName(objectName);
    tile->setAccessibleName(caption);
    tile->setProperty("caption", caption);
    tile->setProperty(kDateProperty, date ? *date : QDate());
    tile->setText(caption + QLatin1Char('\n') + tileText(date ? *date : QDate()));
    tile->setMinimumHeight(56);
    tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; border: 1px solid palette(dark);"
                                       " border-radius: 8px; background: palette(base); color: palette(text); font-weight: normal; }"));
    QPointer<QPushButton> guard(tile);
    connect(tile, &QPushButton::clicked, this, [this, guard] { pickTileDate(guard); });
    return tile;
}

QCoro::Task<> PromoScreen::pickTileDate(QPointer<QPushButton> tile) {
    if (!tile) co_return;
    ui::DatePickerOptions options;
    options.firstDate = firstPickableDate();
    options.lastDate = lastPickableDate();
    options.initialDate = tile->property(kDateProperty).toDate(); // invalid: today, held to the range
    const std::optional<QDate> picked = co_await ui::pickDate(tile, options);
    // The tile may have been destroyed with its form while the picker was open. A cancelled picker
    // returns no date and leaves the tile as it was.
    if (!tile || !picked) co_return;
    tile->setProperty(kDateProperty, *picked);
    tile->setText(tile->property("caption").toString() + QLatin1Char('\n') + tileText(*picked));
}

QCoro::Task<> PromoScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    // For a new promotion the record is an empty object, so the lookups below fall back to their
    // defaults and one code path serves both adding and editing.
    const Json record = editing ? *item : Json::object();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("promoForm"),
                                      editing ? QStringLiteral("Edit Promo") : QStringLiteral("Tambah Promo"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *name = dialog->addText(QStringLiteral("promoName"), QStringLiteral("Nama Promo"),
                                      master::textOr(record, "promo_name", QString()));
    QLineEdit *code = dialog->addText(QStringLiteral("promoCode"), QStringLiteral("Kode Promo"),
                                      master::textOr(record, "promo_code", QString()));
    QComboBox *type = dialog->addChoice(QStringLiteral("promoType"), QStringLiteral("Tipe Diskon"));
    type->addItem(QStringLiteral("Nominal Tetap (Rp)"), QStringLiteral("fixed"));
    type->addItem(QStringLiteral("Persentase (%)"), QStringLiteral("percentage"));
    const QString startType = master::textOr(record, "discount_type", QStringLiteral("fixed"));
    if (!ui::chooseValue(type, startType)) {
        // A kind this form does not know stays as it came until the user picks one.
        ui::addChoice(type, startType, startType);
        // The first attempt failed because the entry did not exist yet, so the choice is made
        // again now that it does.
        ui::chooseValue(type, startType);
    }
    QLineEdit *value = dialog->addText(QStringLiteral("promoValue"), valueCaption(startType),
                                       master::textOr(record, "discount_value", QString()));
    // The caption label is found by its object name, so this has to follow the addText() call that
    // creates the value field.
    auto *valueLabel = dialog->findChild<QLabel *>(QStringLiteral("promoValueLabel"));
    connect(type, &QComboBox::currentIndexChanged, valueLabel, [type, valueLabel] {
        valueLabel->setText(valueCaption(ui::choiceValue(type)));
    });
    QLineEdit *minPurchase = dialog->addText(QStringLiteral("promoMinPurchase"), QStringLiteral("Minimal Pembelian (Rp)"),
                                             master::textOr(record, "min_purchase", QStringLiteral("0")));
    QLineEdit *maxDiscount = dialog->addText(QStringLiteral("promoMaxDiscount"), QStringLiteral("Maksimal Diskon (Rp)"),
                                             master::textOr(record, "max_discount", QStringLiteral("0")));
    QLineEdit *usageLimit = dialog->addDigits(QStringLiteral("promoUsageLimit"), QStringLiteral("Batas Penggunaan"),
                                              master::textOr(record, "usage_limit", QStringLiteral("0")));

    // Takes the day and drops the time: "2025-03-10 15:30" opens the tile at 10 March. A missing
    // or unreadable date leaves the tile unset.
    auto dateOf = [&record](const char *key) -> std::optional<QDate> {
        const QDateTime dt = json::parseDateTime(master::textOr(record, key, QString()));
        return dt.isValid() ? std::optional<QDate>(dt.date()) : std::nullopt;
    };
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("promoPeriod"));
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    QPushButton *start = dateTile(QStringLiteral("promoStart"), QStringLiteral("Mulai"), dateOf("start_date"), tiles);
    QPushButton *end = dateTile(QStringLiteral("promoEnd"), QStringLiteral("Selesai"), dateOf("end_date"), tiles);
    tileRow->addWidget(start, 1);
    tileRow->addWidget(end, 1);
    dialog->addField(QString(), tiles);
    QCheckBox *active =
        dialog->addSwitch(QStringLiteral("promoActive"), QStringLiteral("Aktif"), !editing || master::activeOf(record));
    name->setFocus();

    QPointer<ui::FormDialog> guard(dialog);
    // The lambda outlives this stretch of code, so it copies the record and the field pointers.
    // The dialog itself goes in as a QPointer because save() may still be waiting for an answer
    // when the dialog closes.
    dialog->setSubmit([this, guard, record, editing, name, code, type, value, minPurchase, maxDiscount, usageLimit, start,
                       end, active] {
        // An unset tile is sent as null, a set one in ISO form: 5 March 2025 becomes "2025-03-05".
        auto day = [](QPushButton *tile) -> Json {
            const QDate d = tile->property(kDateProperty).toDate();
            return d.isValid() ? Json(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : Json(nullptr);
        };
        Json body = Json::object();
        // The id is the one field that differs by mode: null when adding, the record's own id when
        // editing. Both modes go through the same savePromo() call.
        body["promo_id"] = editing && record.contains("promo_id") ? record["promo_id"] : Json(nullptr);
        body["promo_name"] = name->text().toStdString();
        body["promo_code"] = code->text().toStdString();
        body["discount_type"] = ui::choiceValue(type).toStdString();
        body["discount_value"] = realOf(value->text());
        body["min_purchase"] = realOf(minPurchase->text());
        body["max_discount"] = realOf(maxDiscount->text());
        body["usage_limit"] = wholeNumberOf(usageLimit->text());
        body["start_date"] = day(start);
        body["end_date"] = day(end);
        body["is_active"] = active->isChecked() ? 1 : 0;
        return save(guard, body);
    });
    co_await ui::runForm(dialog);
}

QCoro::Task<bool> PromoScreen::save(QPointer<ui::FormDialog> dialog, Json body) {
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::statusTest;
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // The request is wrapped in a callable because calling savePromo() would start it at once;
    // this way the list decides when it leaves. The callable owns its copy of the body.
    const ui::RecordList::Send send = [body] { return TransactionService::instance().savePromo(body); };
    co_return co_await m_list->save(send, rule, dialog);
}

// The id is taken by value: the coroutine keeps its parameters across waits, whereas a reference
// to the click handler's copy could dangle.
QCoro::Task<> PromoScreen::deleteItem(Json promoId) {
    ui::ScreenGuard self(this);
    // Checked before the confirmation, so the user is not asked about a record that cannot be
    // addressed.
    const std::optional<qint64> id = master::parseId(&promoId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID promo tidak valid"));
        co_return;
    }
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Promo"), QStringLiteral("Apakah Anda yakin?"));
    // The question can stay open while the screen is closed, so the screen is tested again before
    // m_list is used.
    if (!self || !yes) co_return;
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::statusTest;
    rule.failureText = QStringLiteral("Gagal menghapus");
    const qint64 promo = *id;
    const ui::RecordList::Send send = [promo] { return TransactionService::instance().deletePromo(promo); };
    co_await m_list->save(send, rule);
}
