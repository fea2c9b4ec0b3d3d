/*
 * Holds the data behind the consignment page and makes its requests: the combined load, the
 * history alone, one settlement's detail, a supplier's open items and the posting of a settlement.
 * Replies are read into structs, stored and then announced by signals, while details and outcomes
 * go back to the awaiting caller. The selection is kept by sale item id in a list for order and a
 * set for lookup, which must change together. openSupplier() has to fill the rows before an item
 * can be toggled; opening a supplier or completing a settlement empties the selection. After a
 * wait, members are used only once the ScreenGuard has been tested.
 */
#include "screens/purchasing/consignment_state.h"

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/constants/api_constants.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "screens/purchasing/purchasing_values.h"

namespace consignment {

namespace {

// The reply's `data` when it is a record; otherwise an empty record.
Json dataOf(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return data && data->is_object() ? *data : Json::object();
}

// The count stays text, so it needs no parsing for display; "0" is the fallback.
QString shownAsItCame(const Json &row, const char *key) { return purchasing::textOr(row, key, QStringLiteral("0")); }

// Either sign is enough: a status of "error" or a boolean success of false. A reply with neither
// does not count as failed, which is why openDetail() also checks that there is data.
bool failed(const Json &reply) {
    const Json *status = json::member(reply, "status");
    if (status && status->is_string() && status->get_ref<const std::string &>() == "error") return true;
    const Json *success = json::member(reply, "success");
    return success && success->is_boolean() && !success->get<bool>();
}

} // namespace

// Throws LoadError if the server refuses or the supplier count cannot be read. loadData() calls it
// inside its try block, where the text becomes part of the message on the error page.
Summary readSummary(const Json &reply) {
    const Json *status = json::member(reply, "status");
    if (status && status->is_string() && status->get_ref<const std::string &>() == "error")
        throw LoadError(ui::replyMessage(reply, QStringLiteral("server menolak permintaan")).toStdString());
    const Json data = dataOf(reply);
    Summary summary;
    for (const Json &row : purchasing::asList(json::member(data, "summary"))) summary.suppliers.push_back(readPayable(row));
    summary.totalPayable = purchasing::realOf(data, "total_payable");
    const Json *total = json::member(data, "total_suppliers");
    // A missing or null count falls back to the number of rows, so four rows give 4. A count that
    // is present but unreadable is an error instead, not a reason to guess.
    if (!total || total->is_null()) {
        summary.totalSuppliers = qint64(summary.suppliers.size());
    } else {
        // Floats are ruled out before strictInt() is asked, so 3.0 is refused just like 3.5.
        const std::optional<qint64> count = total->is_number_float() ? std::nullopt : json::strictInt(*total);
        if (!count)
            throw LoadError(QStringLiteral("jumlah supplier tidak valid (%1)").arg(json::text(*total)).toStdString());
        summary.totalSuppliers = *count;
    }
    return summary;
}

SupplierPayable readPayable(const Json &row) {
    SupplierPayable p;
    p.supplierId = purchasing::wholeOf(row, "supplier_id");
    p.supplierName = purchasing::textOr(row, "supplier_name", QStringLiteral("-"));
    p.totalPayable = purchasing::realOf(row, "total_payable");
    p.totalItems = shownAsItCame(row, "total_items");
    p.totalQty = shownAsItCame(row, "total_qty");
    return p;
}

// The id is optional. An item without one is still listed, but openSupplier() leaves it out of the
// selectable ids.
OpenItem readOpenItem(const Json &row) {
    OpenItem item;
    item.saleItemId = purchasing::idOf(row, "sale_item_id");
    item.productName = purchasing::textOr(row, "product_name_snapshot", QStringLiteral("-"));
    item.saleCode = purchasing::textOr(row, "sale_code", QString());
    item.paidAt = purchasing::textOr(row, "paid_at", QString());
    item.qty = purchasing::realOf(row, "qty");
    item.unitCost = purchasing::realOf(row, "consignment_unit_cost");
    return item;
}

// The screen is both the owner of this object and what the guards watch. The history period starts
// as the current month so far: on 17 May it runs from 1 May to 17 May.
ConsignmentState::ConsignmentState(QWidget *screen) : QObject(screen), m_screen(screen) {
    const QDate today = QDate::currentDate();
    m_start = QDate(today.year(), today.month(), 1);
    m_end = today;
}

// ---- the combined load ----

QCoro::Task<> ConsignmentState::loadData() {
    ui::ScreenGuard self(m_screen);
    // The flag is set and the old error cleared before the signal, so that its receivers see a
    // load in progress and not the previous failure.
    m_loading = true;
    m_error.reset();
    emit loadChanged();
    try {
        ApiService &api = ApiService::instance();
        // Both requests leave at once; the load goes on when both have answered.
        const Json query = settlementQuery();
        // A QCoro task starts when it is called, not when it is awaited. Both are therefore stored
        // before the first co_await; awaiting each call directly would send them one after the
        // other.
        QCoro::Task<Json> summaryRequest = api.get(ApiConstants::consignmentSummary());
        QCoro::Task<Json> listRequest = api.get(ApiConstants::consignmentSettlements(), query);
        const Json summaryReply = co_await summaryRequest;
        const Json listReply = co_await listRequest;
        if (!self) co_return;
        // Read into a local first: if it throws, the suppliers, totals and history of the last
        // good load stay untouched.
        Summary summary = readSummary(summaryReply);
        const Json listData = dataOf(listReply);
        m_suppliers = std::move(summary.suppliers);
        m_totalPayable = summary.totalPayable;
        m_totalSuppliers = summary.totalSuppliers;
        m_settlements = purchasing::asList(json::member(listData, "settlements"));
        m_loading = false;
    } catch (const std::exception &e) {
        // The exception can arrive after the screen has been destroyed, and this object with it,
        // so the guard is tested here too before a member is written.
        if (!self) co_return;
        m_loading = false;
        m_error = QStringLiteral("Gagal memuat data: ") + QString::fromUtf8(e.what());
    }
    // Sent after a failure as well, since the page leaves its loading view on this signal.
    emit loadChanged();
    emit settlementsChanged();
}

// ---- the settlement history ----

void ConsignmentState::setPeriod(QDate start, QDate end) {
    // Only stores the period; it takes effect with the next request that calls settlementQuery().
    // The same goes for the status filter.
    m_start = start;
    m_end = end;
}

void ConsignmentState::setStatusFilter(const QString &status) { m_statusFilter = status; }

// Shared by the combined load and the history load, so both ask for the same period and status. An
// empty filter leaves the status key out instead of sending an empty one.
Json ConsignmentState::settlementQuery() const {
    Json query = Json::object();
    query["start_date"] = purchasing::dayText(m_start).toStdString();
    query["end_date"] = purchasing::dayText(m_end).toStdString();
    if (!m_statusFilter.isEmpty()) query["status"] = m_statusFilter.toStdString();
    return query;
}

QCoro::Task<> ConsignmentState::loadSettlements() {
    ui::ScreenGuard self(m_screen);
    m_loadingSettlements = true;
    emit settlementsChanged();
    // Taken before the wait, so a filter changed meanwhile does not alter a request already on its
    // way.
    const Json query = settlementQuery();
    Json reply;
    try {
        reply = co_await ApiService::instance().get(ApiConstants::consignmentSettlements(), query);
    } catch (const std::exception &) {
        // The list keeps its rows.
        if (!self) co_return;
        m_loadingSettlements = false;
        emit settlementsChanged();
        co_return;
    }
    if (!self) co_return;
    m_settlements = purchasing::asList(json::member(dataOf(reply), "settlements"));
    m_loadingSettlements = false;
    emit settlementsChanged();
}

// Gives nothing if the screen went away, a Detail with a failure text if the reply is unusable,
// and otherwise the header with its items. The tapped row is passed by value because it may be
// needed after the wait.
QCoro::Task<std::optional<ConsignmentState::Detail>> ConsignmentState::openDetail(qint64 settlementId, Json row) {
    ui::ScreenGuard self(m_screen);
    const QString path = ApiConstants::consignmentSettlements() + QStringLiteral("/") + QString::number(settlementId);
    const Json reply = co_await ApiService::instance().get(path);
    if (!self) co_return std::nullopt;
    Detail detail;
    const Json *data = json::member(reply, "data");
    // A detail that did not load is said so, not shown as a settlement of Rp 0.
    if (failed(reply) || !data || !data->is_object()) {
        detail.failure = ui::replyMessage(reply, QStringLiteral("Gagal memuat data"));
        co_return detail;
    }
    const Json *settlement = json::member(*data, "settlement");
    // "header" is tried only if "settlement" is missing or null. A "settlement" of the wrong type
    // goes straight to the fallback below.
    if (!settlement || settlement->is_null()) settlement = json::member(*data, "header");
    if (settlement && settlement->is_object()) {
        detail.header = *settlement;
        detail.items = purchasing::asList(json::member(*data, "items"));
    } else {
        // An unreadable header shows the row that was tapped, without items.
        detail.header = row.is_object() ? row : Json::object();
    }
    co_return detail;
}

// ---- open items and the selection ----

QCoro::Task<bool> ConsignmentState::openSupplier(qint64 supplierId, QString supplierName, double totalPayable) {
    ui::ScreenGuard self(m_screen);
    // Recorded before the wait, so that the check after it can tell whether this call is still the
    // latest choice. The old rows and selection go at the same time, so they cannot be taken for
    // the new supplier's.
    m_selectedSupplier = SelectedSupplier{supplierId, supplierName, totalPayable};
    m_openItems.clear();
    m_rowsById.clear();
    m_selectableIds.clear();
    clearSelection();
    emit openItemsChanged();
    emit selectionChanged({});

    Json query = Json::object();
    query["supplier_id"] = supplierId;
    const Json reply = co_await ApiService::instance().get(ApiConstants::consignmentOpenItems(), query);
    if (!self) co_return false;
    // Another supplier opened meanwhile owns the sheet now.
    if (!m_selectedSupplier || m_selectedSupplier->supplierId != supplierId) co_return false;
    const Json rows = purchasing::asList(json::member(dataOf(reply), "items"));
    m_openItems.reserve(rows.size());
    for (const Json &row : rows) {
        OpenItem item = readOpenItem(row);
        if (item.saleItemId) {
            // One id may occur in several rows. Ids 7, 9, 7 give the rows 0 and 2 for 7 and row 1
            // for 9, while the selectable ids hold 7 and 9 once each.
            QList<int> &at = m_rowsById[*item.saleItemId];
            if (at.isEmpty()) m_selectableIds.append(*item.saleItemId);
            // The size before push_back() is the index this item is about to get, so the append
            // has to stay ahead of it.
            at.append(int(m_openItems.size()));
        }
        m_openItems.push_back(std::move(item));
    }
    emit openItemsChanged();
    emit selectionChanged({});
    co_return true;
}

// Goes by id, so rows that share an id are selected together; a row without an id never is.
bool ConsignmentState::isSelected(const OpenItem &item) const {
    return item.saleItemId && m_selectedSet.contains(*item.saleItemId);
}

// Emits nothing; callers send selectionChanged once the rest of their change is complete.
void ConsignmentState::clearSelection() {
    m_selectedIds.clear();
    m_selectedSet.clear();
}

void ConsignmentState::toggleItem(qint64 saleItemId) {
    if (!m_rowsById.contains(saleItemId)) return; // not an id of a selectable open item
    // remove() tells whether the id was selected, so this one call both tests and deselects it.
    if (m_selectedSet.remove(saleItemId)) {
        m_selectedIds.removeOne(saleItemId);
    } else {
        m_selectedSet.insert(saleItemId);
        m_selectedIds.append(saleItemId);
    }
    // Passes the row indexes that belong to the id, so receivers can tell which rows changed. The
    // other emits pass an empty list.
    emit selectionChanged(m_rowsById.value(saleItemId));
}

void ConsignmentState::toggleAllItems() {
    if (m_selectableIds.isEmpty()) return;
    // Must be read before the selection is cleared. With 3 of 5 ids selected the call selects all
    // 5; called again, it selects none.
    const bool all = allSelected();
    clearSelection();
    if (!all) {
        m_selectedIds = m_selectableIds;
        m_selectedSet = QSet<qint64>(m_selectableIds.cbegin(), m_selectableIds.cend());
    }
    emit selectionChanged({});
}

bool ConsignmentState::allSelected() const {
    // Comparing sizes is enough, because selected ids are unique and come from the selectable
    // ones. An empty list does not count as all selected.
    return !m_selectableIds.isEmpty() && m_selectedIds.size() == m_selectableIds.size();
}

// Adds up rows, not ids, so an id with several rows counts with each of them. Rows with ids 7, 9,
// 7 and line totals 1000, 500, 2000 give 3000 when only 7 is selected.
double ConsignmentState::selectedItemsTotal() const {
    if (m_selectedIds.isEmpty()) return 0;
    double total = 0;
    for (const OpenItem &item : m_openItems)
        if (isSelected(item)) total += item.lineTotal();
    return total;
}

// ---- the settlement ----

Json ConsignmentState::settlementBody(const QString &date, const QString &method, const QString &notes) const {
    Json ids = Json::array();
    // The ids go out in the order of selection, each once, even if an id covers several rows.
    for (qint64 id : m_selectedIds) ids.push_back(id);
    Json body = Json::object();
    body["supplier_id"] = m_selectedSupplier ? m_selectedSupplier->supplierId : 0;
    body["sale_item_ids"] = ids;
    body["settlement_date"] = date.toStdString();
    body["payment_method"] = method.toStdString();
    body["notes"] = notes.toStdString();
    return body;
}

QCoro::Task<ConsignmentState::Outcome> ConsignmentState::submitSettlement(QString date, QString method, QString notes) {
    ui::ScreenGuard self(m_screen);
    Outcome outcome;
    // An outcome left at its defaults, without a message, tells the screen that nothing was sent.
    if (!m_selectedSupplier || m_selectedIds.isEmpty()) co_return outcome;
    // Built once before the waits, so the body checked for a resend, the one posted and the one
    // judged are the same, whatever happens to the selection meanwhile.
    const Json body = settlementBody(date, method, notes);
    // A settlement sent without a readable answer may have been made: the same one goes again
    // only when the user says so.
    const bool go = co_await m_resend.mayResend(m_screen, body);
    if (!self) {
        outcome.gone = true;
        co_return outcome;
    }
    // m_submitting is tested after the wait because another submission may have begun while the
    // user was being asked. No wait lies between this test and setting the flag, so two calls
    // cannot both get past it.
    if (!go || m_submitting) co_return outcome;
    m_submitting = true;
    emit submittingChanged();
    Json reply;
    try {
        reply = co_await ApiService::instance().post(ApiConstants::consignmentSettlementCreate(), body);
    } catch (const std::exception &e) {
        outcome.gone = !self;
        if (!self) co_return outcome;
        // Reset on this path too, or later settlements would be turned away and the form would
        // stay locked. The selection is kept for another try.
        m_submitting = false;
        emit submittingChanged();
        outcome.message = QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what());
        co_return outcome;
    }
    if (!self) {
        outcome.gone = true;
        co_return outcome;
    }
    m_submitting = false;
    emit submittingChanged();
    const writes::Verdict verdict = m_resend.judge(body, reply, &ApiService::eitherTest);
    if (verdict.done()) {
        outcome.succeeded = true;
        outcome.message = ui::replyMessage(reply, QStringLiteral("Settlement berhasil dibuat"));
        // A settled selection must not be sent again, so the items, the ids and the supplier all
        // go before the signals tell receivers to look.
        clearSelection();
        m_selectedSupplier.reset();
        m_openItems.clear();
        m_rowsById.clear();
        m_selectableIds.clear();
        emit openItemsChanged();
        emit selectionChanged({});
    } else if (verdict.unknown()) {
        // Kept apart from a refusal because the settlement may exist after all; the screen reloads
        // on this flag. The selection stays in place.
        outcome.unknown = true;
        outcome.message = m_resend.unknownMessage(verdict);
    } else {
        // The server refused: the selection remains, so the user can correct the form and send
        // again.
        outcome.message = verdict.messageOr(QStringLiteral("Gagal membuat settlement"));
    }
    co_return outcome;
}

} // namespace consignment
