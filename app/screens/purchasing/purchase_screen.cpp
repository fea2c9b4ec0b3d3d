/*
 * Shows the purchases of a period in a list and runs the dialogs opened from it: the detail of one
 * purchase and the form for a new one. loadData() fetches with the current filters and hands the
 * records to m_list, which has buildRow() make the rows; a row carries its purchase id as a
 * property, by which eventFilter() turns a click into showDetail(). showCreateForm() loads
 * suppliers and products, opens a PurchaseForm and gives it savePurchase() as its submit step,
 * which reloads the list after a booking. The network steps are coroutines that set up a
 * ScreenGuard first and test it after waiting, because the screen may be gone by then.
 */
#include "screens/purchasing/purchase_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "screens/purchasing/detail_dialog.h"
#include "core/ui/form_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/price_label.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/purchasing/purchase_form.h"
#include "screens/purchasing/purchasing_values.h"
#include "screens/transaction/period_filter.h"
#include "services/transaction_service.h"

using purchasing::kBlue;
using purchasing::kGreen;
using purchasing::kMuted;
using purchasing::kOrange;
using purchasing::kRed;
using purchasing::plainLabel;
using purchasing::kSlate;
using purchasing::textOr;
using purchasing::DetailDialog;
using purchasing::finishDetailDialog;
using purchasing::startDetailDialog;

namespace {

// Set by buildRow() and read by eventFilter(); a row without this property does not react to
// clicks.
const char *const kRowIdProperty = "purchaseId";

// A status other than these two gets the neutral colour. A record without a status does not end up
// there, because buildRow() passes "active" for it.
QColor statusColor(const QString &status) {
    if (status == QLatin1String("active")) return kGreen;
    if (status == QLatin1String("void")) return kRed;
    return kSlate;
}

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

// A compact line of the detail: a text on the left, an amount on the right.
QWidget *detailLine(const QString &prefix, const QString &left, const QString &right, bool rightBold, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(prefix);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(plainLabel(left, prefix + QStringLiteral("Name"), row, QString(), true), 1);
    // The suffix matters beyond styling: buildDetailDialog() looks up "purchaseDetailItemAmount"
    // by name to fill in the price, so a change here has to be made there too.
    line->addWidget(plainLabel(right, prefix + QStringLiteral("Amount"), row,
                               rightBold ? QStringLiteral("font-weight: bold;") : QString()));
    return row;
}

// The detail reply read whole, or nullopt when it cannot be shown.
struct PurchaseDetail {
    Json header;   // a record, or null
    Json items;    // records
    Json payments; // records
};

// Tells "nothing there" from "not readable": an absent or null value is an empty list, while
// another type, or an array with one element that is no record, gives nullopt. So [{"qty": 1}, 5]
// is refused as a whole and not shown with a row less.
std::optional<Json> recordList(const Json *value) {
    if (!value || value->is_null()) return Json::array();
    if (!value->is_array()) return std::nullopt;
    for (const Json &e : *value)
        if (!e.is_object()) return std::nullopt;
    return *value;
}

// A missing header is accepted and a malformed one is not. Without a header the dialog can still
// open on its items and payments; a header of the wrong type makes the whole reply unreadable.
std::optional<PurchaseDetail> readDetail(const Json &data) {
    PurchaseDetail d;
    const Json *header = json::member(data, "header");
    if (header && !header->is_null() && !header->is_object()) return std::nullopt;
    // Absent and null both end as null, so buildDetailDialog() has a single case to replace with
    // an empty object.
    d.header = header && header->is_object() ? *header : Json(nullptr);
    const auto items = recordList(json::member(data, "items"));
    const auto payments = recordList(json::member(data, "payments"));
    if (!items || !payments) return std::nullopt;
    d.items = *items;
    d.payments = *payments;
    return d;
}

// The reason of a failed product load without the reply it quotes ("Exception: ... (JSON: ...)").
QString failureReason(const std::exception &e) {
    QString text = QString::fromUtf8(e.what());
    if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
    // indexOf() gives -1 when no reply is quoted, and the text is then returned whole; otherwise
    // it is cut before the space that leads into the quoted part.
    const qsizetype quoted = text.indexOf(QLatin1String(" (JSON: "));
    return quoted >= 0 ? text.left(quoted) : text;
}

} // namespace

PurchaseScreen::PurchaseScreen(QWidget *parent, Clock clock) : QWidget(parent), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("purchaseScreen"));
    // Has to precede the filter set-up, which copies m_clock. The same clock later goes to
    // PurchaseForm, so the filter and the form agree on what today is.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("purchase");
    options.emptyText = QStringLiteral("Tidak ada pembelian");
    options.emptyIcon = QStringLiteral("shopping_bag");
    options.compactBelow = int(Responsive::narrowBelow);
    options.stackedSpacing = 12;
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    // The period filter without presets: 1 January 2024 to today, the default picker language,
    // from the first of the month to now on opening.
    PeriodFilterOptions period;
    period.hasPresets = false;
    period.now = m_clock;
    period.lastDate = [](const QDateTime &opened) { return opened.date(); };
    m_period = new PeriodFilter(period, m_list);
    // The handler is itself a coroutine that waits for loadData(), so the filter is handed a task
    // that ends when the reload does.
    m_period->setChangeHandler([this]() -> QCoro::Task<> { co_await loadData(); });
    // "Semua" carries an empty value, which selectedType() turns into nullopt, meaning no
    // restriction by type.
    m_type = ui::choiceBox(QStringLiteral("purchaseTypeFilter"), QStringLiteral("Jenis"),
                           {{QStringLiteral("Semua"), QString()},
                            {QStringLiteral("Reguler"), QStringLiteral("regular")},
                            {QStringLiteral("Konsinyasi"), QStringLiteral("consignment")}},
                           m_list);
    m_type->setMinimumHeight(46);
    // Connected after the box has been filled, so that filling it does not start a load of its
    // own. The task is dropped, as the coroutine runs on without it.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { loadData(); });
    m_list->setFilterFields({m_period, m_type}, {1, 1});
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showCreateForm(); });

    // Comes last because loadData() reads the period and type filters and switches the list to
    // loading before its first wait.
    loadData();
}

bool PurchaseScreen::isLoading() const { return m_list->isLoading(); }

void PurchaseScreen::setLoading(bool loading) { m_list->setLoading(loading); }

// Called after waits, by which time the screen may be closing; without a live screen there is
// nothing to attach the message to and it is dropped.
void PurchaseScreen::showFailure(const QString &text) {
    if (ui::isAlive(this)) ui::showSnackBar(this, text, kRed);
}

// Keeps "no filter" apart from a type value, so that the empty value of "Semua" is not passed to
// getPurchases() as if it were a type.
std::optional<QString> PurchaseScreen::selectedType() const {
    const QString type = ui::choiceValue(m_type);
    if (type.isEmpty()) return std::nullopt;
    return type;
}

QCoro::Task<> PurchaseScreen::loadData() {
    ui::ScreenGuard self(this);
    setLoading(true);
    // The filters are read before the wait, so the request carries their values at the time of the
    // call even if the user changes them meanwhile.
    const QString start = m_period->startText();
    const QString end = m_period->endText();
    const std::optional<QString> type = selectedType();
    const Json purchases = co_await TransactionService::instance().getPurchases(start, end, type);
    if (!self) co_return;
    // A list holding anything but records is refused whole; the previous rows stay.
    if (std::all_of(purchases.begin(), purchases.end(), [](const Json &e) { return e.is_object(); }))
        m_list->setRecords(purchases);
    // Reached for a refused list too, so the loading state ends in both cases. An empty list
    // passes the check above, since there is no element to fail it, and clears the rows.
    setLoading(false);
}

namespace {

// The count of a purchase's items as the server wrote it ("0" when absent or null).
QString itemCount(const Json &record) {
    const Json *value = json::member(record, "item_count");
    return value && !value->is_null() ? Formatters::asReceived(*value) : QStringLiteral("0");
}

} // namespace

// Called by m_list through the row builder set in the constructor, once per record. Missing texts
// become "-", so an incomplete record still gets a row.
QWidget *PurchaseScreen::buildRow(const Json &record, QWidget *parent) {
    // A test for one value: a missing or unknown type is drawn like a regular purchase.
    const bool consignment = textOr(record, "purchase_type", QString()) == QLatin1String("consignment");
    // A record without a status counts as active, for the colour as well as for the text on the
    // badge.
    const QString status = textOr(record, "status", QStringLiteral("active"));
    const QColor color = statusColor(status);

    ui::RowParts parts;
    parts.prefix = QStringLiteral("purchase");
    parts.avatarIcon = consignment ? ui::iconName("handshake") : ui::iconName("inventory_2");
    parts.avatarColor = consignment ? kOrange : kBlue;
    parts.title = textOr(record, "purchase_code", QStringLiteral("-"));

    auto *info = new QWidget(parent);
    auto *infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(0, 0, 0, 0);
    infoLine->setSpacing(6);
    auto *dot = new QFrame(info);
    dot->setObjectName(QStringLiteral("purchaseRowDot"));
    dot->setFixedSize(6, 6);
    // The radius of 3 is half of the fixed size of 6, which turns the square frame into a round
    // dot.
    dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 3px;").arg(color.name()));
    infoLine->addWidget(dot, 0, Qt::AlignVCenter);
    const QString text = textOr(record, "supplier_name", QStringLiteral("-")) + QStringLiteral(" • ") +
                         textOr(record, "purchase_date", QStringLiteral("-")) + QStringLiteral(" • ") +
                         itemCount(record) + QStringLiteral(" item");
    infoLine->addWidget(plainLabel(text, QStringLiteral("purchaseRowInfo"), info,
                                   QStringLiteral("color: %1; font-size: 12px;").arg(kMuted.name()), true),
                        1);
    parts.lines = {info};

    auto *total = plainLabel(Formatters::currency(record, "grand_total"),
                             QStringLiteral("purchaseRowTotal"), parent, QStringLiteral("font-weight: bold;"));
    ui::PillStyle pillStyle;
    pillStyle.color = color;
    pillStyle.borderAlpha = 0;
    pillStyle.radius = 6;
    auto *badge = new ui::Pill(status.toUpper(), pillStyle, QString(), parent);
    badge->setObjectName(QStringLiteral("purchaseRowStatus"));
    auto *trailing = new QWidget(parent);
    auto *column = new QVBoxLayout(trailing);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    column->addWidget(total, 0, Qt::AlignRight);
    column->addWidget(badge, 0, Qt::AlignRight);
    parts.trailing = {trailing};

    QWidget *row = ui::recordRow(parts, parent);
    // Only an entry with an integer id opens its detail.
    if (const std::optional<qint64> id = purchasing::idOf(record, "purchase_id")) {
        // Stored on the widget itself, so the click handler needs neither the record nor the row's
        // position, both of which may change with a reload.
        row->setProperty(kRowIdProperty, *id);
        row->setCursor(Qt::PointingHandCursor);
        row->installEventFilter(this);
    }
    return row;
}

// Reacts to the release and not the press, so a user can still back out by moving off the row
// before letting go.
bool PurchaseScreen::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // property() gives an invalid QVariant for an object that lacks it, so events of other
        // watched objects fall through to the base class.
        const QVariant id = watched->property(kRowIdProperty);
        auto *row = qobject_cast<QWidget *>(watched);
        // After a press, Qt sends the release to the same widget even when the pointer has left
        // it, hence the test of the position, which is relative to the row.
        if (id.isValid() && row && row->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            // Returns at the coroutine's first wait, so the event handler does not block while the
            // detail loads.
            showDetail(id.toLongLong());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> PurchaseScreen::showDetail(qint64 purchaseId) {
    ui::ScreenGuard self(this);
    setLoading(true);
    Json reply;
    try {
        reply = co_await TransactionService::instance().getPurchaseDetailReply(purchaseId);
    } catch (const std::exception &e) {
        // The guard comes first here as well: the exception may arrive after the screen is gone,
        // when even setLoading() would touch a destroyed list.
        if (!self) co_return;
        setLoading(false);
        showFailure(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self) co_return;
    // Ended before the reply is examined, so that both failure messages and the dialog appear on a
    // screen that is no longer loading.
    setLoading(false);
    // A detail that did not load is said so, not shown as an empty purchase of Rp 0.
    const Json *data = json::member(reply, "data");
    // `data` points into `reply`, so the reply has to stay alive and unchanged until readDetail()
    // has made its copies. The success test alone is not enough, as a reply can report success and
    // still carry no record.
    if (!TransactionService::isSuccess(reply) || !data || !data->is_object()) {
        showFailure(ui::replyMessage(reply, QStringLiteral("Gagal memuat data")));
        co_return;
    }
    const std::optional<PurchaseDetail> detail = readDetail(*data);
    if (!detail) {
        showFailure(QStringLiteral("Gagal memuat data"));
        co_return;
    }
    // Gone when the window closed under it.
    QPointer<QDialog> dialog = buildDetailDialog(this, purchaseId, detail->header, detail->items, detail->payments);
    co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

// Builds the dialog without opening it; showDetail() waits for it and then schedules its deletion.
QDialog *PurchaseScreen::buildDetailDialog(QWidget *parent, qint64 purchaseId, const Json &header, const Json &items,
                                           const Json &payments) {
    const DetailDialog frame = startDetailDialog(parent, QStringLiteral("purchaseDetail"), QStringLiteral("Detail Pembelian"), 6);
    QDialog *dialog = frame.dialog;
    QVBoxLayout *outer = frame.outer;
    QWidget *body = frame.body;
    QVBoxLayout *column = frame.column;

    // With a null header the empty object sends the lookups below to their fallbacks: the fields
    // read "-" and the title uses the purchase id in place of the code.
    const Json h = header.is_object() ? header : Json::object();
    const QString code = textOr(h, "purchase_code", QString::number(purchaseId));
    outer->addWidget(plainLabel(QStringLiteral("Detail Pembelian #") + code, QStringLiteral("purchaseDetailTitle"), dialog,
                                QStringLiteral("font-size: 18px; font-weight: bold;")));

    // Adds one caption and value row to `column`. The name serves twice: "purchaseDetailDate"
    // names the value, and "purchaseDetailDateCaption" its caption.
    auto field = [&](const QString &caption, const char *key, const char *name, bool bold) {
        auto *row = new QWidget(body);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(plainLabel(caption, QString::fromLatin1(name) + QStringLiteral("Caption"), row));
        line->addWidget(plainLabel(textOr(h, key, QStringLiteral("-")), QString::fromLatin1(name), row,
                                   bold ? QStringLiteral("font-weight: bold;") : QString(), true),
                        1);
        column->addWidget(row);
    };
    field(QStringLiteral("Supplier: "), "supplier_name", "purchaseDetailSupplier", true);
    field(QStringLiteral("Tanggal: "), "purchase_date", "purchaseDetailDate", false);
    field(QStringLiteral("Status: "), "status", "purchaseDetailStatus", false);

    column->addWidget(divider(body));
    column->addWidget(plainLabel(QStringLiteral("Item:"), QStringLiteral("purchaseDetailItemsHeading"), body,
                                 QStringLiteral("font-weight: bold;")));
    for (const Json &item : items) {
        // The price is optional, so one that cannot be read reaches the label as such, together
        // with the reason from priceWhy(), and is not shown as 0.
        const std::optional<double> price = Formatters::priceOf(item, "price");
        QWidget *line = detailLine(QStringLiteral("purchaseDetailItem"), textOr(item, "product_name", QStringLiteral("-")),
                                   QString(), false, body);
        // The line is created with an empty amount and filled here, because ui::showPrice() takes
        // the text and the reason together, which detailLine() has no parameter for.
        ui::showPrice(line->findChild<QLabel *>(QStringLiteral("purchaseDetailItemAmount")),
                      textOr(item, "qty", QStringLiteral("-")) + QStringLiteral(" x ") + Formatters::price(price),
                      Formatters::priceWhy(price));
        column->addWidget(line);
    }

    column->addWidget(divider(body));
    column->addWidget(plainLabel(QStringLiteral("Pembayaran:"), QStringLiteral("purchaseDetailPaymentsHeading"), body,
                                 QStringLiteral("font-weight: bold;")));
    for (const Json &payment : payments) {
        QString method = textOr(payment, "payment_method", QString());
        // "Tunai" stands for an absent or null method only; one that is present keeps what
        // textOr() read. The member test comes first, so the key is indexed only when the record
        // has it.
        if (!json::member(payment, "payment_method") || payment["payment_method"].is_null()) method = QStringLiteral("Tunai");
        column->addWidget(detailLine(QStringLiteral("purchaseDetailPayment"), method,
                                     Formatters::currency(payment, "amount"), true, body));
    }

    column->addWidget(divider(body));
    auto *totalRow = new QWidget(body);
    auto *totalLine = new QHBoxLayout(totalRow);
    totalLine->setContentsMargins(0, 0, 0, 0);
    totalLine->addWidget(plainLabel(QStringLiteral("Total:"), QStringLiteral("purchaseDetailTotalCaption"), totalRow,
                                    QStringLiteral("font-weight: bold;")),
                         1);
    // This is the header's own grand_total and not a sum over the rows above, so it can differ
    // from what the items add up to.
    totalLine->addWidget(plainLabel(Formatters::currency(h, "grand_total"),
                                    QStringLiteral("purchaseDetailTotal"), totalRow,
                                    QStringLiteral("font-weight: bold; color: %1;").arg(QColor(AppTheme::accent).name())));
    column->addWidget(totalRow);
    return finishDetailDialog(frame, QStringLiteral("purchaseDetailClose"));
}

QCoro::Task<> PurchaseScreen::showCreateForm() {
    ui::ScreenGuard self(this);
    TransactionService &service = TransactionService::instance();
    // Suppliers and products are fetched anew for each opening, one after the other, and the form
    // is built when both have arrived. It therefore opens complete, at the price of a wait after
    // the click.
    const Json suppliers = co_await service.getSuppliers();
    if (!self) co_return;
    Json products;
    try {
        products = co_await service.getProducts();
    } catch (const std::exception &e) {
        // Without the product list the form cannot add a line; say why instead of doing nothing.
        if (self) showFailure(QStringLiteral("Gagal memuat produk: ") + failureReason(e));
        co_return;
    }
    if (!self) co_return;
    auto *form = new PurchaseForm(this, suppliers, products, m_clock);
    QPointer<PurchaseForm> guard(form);
    // The submit step holds a guarded pointer and not `form` itself, because the form can be
    // closed and deleted while a save is still waiting for the server.
    form->setSubmit([this, guard] { return savePurchase(guard); });
    co_await ui::runForm(form);
}

// Gives true only when the booking is confirmed. A refusal, an unclear answer, an exception, or a
// screen that went away gives false.
QCoro::Task<bool> PurchaseScreen::savePurchase(QPointer<PurchaseForm> form) {
    ui::ScreenGuard self(this);
    // Checked again although the button is disabled for an incomplete form, because body() would
    // put 0 in place of an unread number or a missing supplier.
    if (!form || !form->canSave()) co_return false;
    // Taken once and used for the resend question, the request and the verdict. Edits made in the
    // form during a wait thus change neither what is sent nor what the answer is matched with.
    const Json body = form->body();
    // A purchase sent without a readable answer may have been booked: the same one goes again
    // only when the user says so.
    const bool go = co_await m_resend.mayResend(this, body);
    // Nothing has been sent or switched to loading up to here, so leaving needs no clean-up.
    if (!go || !self) co_return false;
    setLoading(true);
    Json reply;
    try {
        reply = co_await TransactionService::instance().createPurchase(body);
    } catch (const std::exception &e) {
        if (!self) co_return false;
        setLoading(false);
        const QString text = QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what());
        // The text goes to the form, if it still exists, and to the screen as well, so a user who
        // closed the form during the save learns of the failure too.
        if (form) form->showError(text);
        showFailure(text);
        co_return false;
    }
    if (!self) co_return false;
    // Only a booking with `status` "success" counts; the form keeps every field and line until
    // then. Another yes alone (`success` true) is half a yes: the purchase may be booked.
    const writes::Verdict verdict = m_resend.judge(body, reply, &ApiService::statusTest);
    if (verdict.done()) {
        // The form may have been closed by the user during the wait; one that is no longer visible
        // is not finished a second time.
        if (form && form->isVisible()) form->done(QDialog::Accepted);
        // loadData() sets the loading state and clears it itself, so this branch has no
        // setLoading(false) of its own.
        co_await loadData();
        co_return true;
    }
    if (verdict.unknown()) {
        // The list shows whether the purchase was booked.
        const QString text = m_resend.unknownMessage(verdict);
        if (form) form->showError(text);
        showFailure(text);
        // The reload comes after the messages, so they are not held back by a second request. The
        // form stays open, and a further attempt with the same body goes through mayResend()
        // again.
        co_await loadData();
        co_return false;
    }
    // A clear refusal is the one outcome without a reload, so the loading state has to be ended
    // here.
    setLoading(false);
    const QString text = verdict.messageOr(QStringLiteral("Gagal membuat pembelian"));
    if (form) form->showError(text);
    showFailure(text);
    co_return false;
}
