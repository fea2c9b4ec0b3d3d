// The return wizard's state and its requests: the search, a transaction's detail, the
// quantities and the posted return. The page's widgets are built in create_return_screen.cpp.
#include "screens/reports/create_return_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/constants/api_constants.h"
#include "core/ui/icons.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"
#include "screens/reports/returns_data.h"

namespace {

constexpr int kMessageMs = 3000;

} // namespace

// ---- state -------------------------------------------------------------------------------------

void CreateReturnScreen::setLoading(bool loading) {
    m_loading = loading;
    m_searchButton->setEnabled(!loading);
    m_searchBusy->setVisible(loading);
    if (loading) m_searchButton->setIcon(QIcon());
    else ui::setButtonIcon(m_searchButton, QStringLiteral("search"), 20, Qt::white);
}

void CreateReturnScreen::setSubmitting(bool submitting) {
    m_submitting = submitting;
    m_process->setText(submitting ? QString() : QStringLiteral("PROSES RETUR"));
    m_processBusy->setVisible(submitting);
    refreshEstimate();
}

void CreateReturnScreen::showMessage(const QString &text, bool error) {
    if (!ui::isAlive(this)) return;
    ui::showSnackBar(this, text, error ? ui::SnackKind::Error : ui::SnackKind::Normal, kMessageMs);
}

QString CreateReturnScreen::searchEndpoint() const {
    return m_returnType == QLatin1String("sales") ? ApiConstants::returnSearchSale() : ApiConstants::returnSearchPurchase();
}

// ---- server ------------------------------------------------------------------------------------

QCoro::Task<> CreateReturnScreen::searchTransactions() {
    const QString keyword = m_keyword->text().trimmed();
    if (keyword.isEmpty()) {
        showMessage(kEnterKeyword);
        co_return;
    }
    ui::ScreenGuard self(this);
    const quint64 id = ++m_latestRequest;
    setLoading(true);
    m_results = Json::array();
    fillStep2();

    Json query = Json::object();
    query["code"] = json::str(keyword); // a query value only: encoded whole
    query["list"] = 1;
    const QString url = searchEndpoint();
    const Json reply = co_await ApiService::instance().get(url, query);
    // A closed page, or a newer search or detail request: this reply changes nothing.
    if (!self || id != m_latestRequest) co_return;
    setLoading(false);
    const Json *data = json::member(reply, "data");
    if (ApiService::flagTest(reply) && data && data->is_array()) {
        m_results = Json::array();
        for (const Json &m : *data)
            if (m.is_object()) m_results.push_back(m);
        fillStep2();
        if (!m_results.empty()) setStep(2);
        else showMessage(kNoMatch);
        co_return;
    }
    const QString message = json::textOf(reply, "message");
    showMessage(message.isEmpty() ? kSearchFailed : message);
}

QCoro::Task<> CreateReturnScreen::fetchTransactionDetails(Json match) {
    ui::ScreenGuard self(this);
    const quint64 id = ++m_latestRequest;
    setLoading(true);
    m_reference = nullptr;
    m_items = Json::array();
    fillStep3();

    // A match whose code could not be read names no transaction: asking by an empty code would
    // fetch whatever the server makes of it.
    const QString code = returns::textOr(match, "code", QString());
    if (code.trimmed().isEmpty()) {
        setLoading(false);
        showMessage(kDetailFailed);
        co_return;
    }
    Json query = Json::object();
    query["code"] = json::str(code);
    const QString url = searchEndpoint();
    const Json reply = co_await ApiService::instance().get(url, query);
    if (!self || id != m_latestRequest) co_return;
    setLoading(false);
    const Json *data = json::member(reply, "data");
    if (ApiService::flagTest(reply) && data && data->is_object()) {
        const Json *reference = json::member(*data, "reference");
        m_reference = reference && reference->is_object() ? *reference : Json::object();
        m_entity = returns::textOr(*data, "entity");
        m_items = Json::array();
        for (const Json &item : returns::listVal(json::member(*data, "items"))) {
            Json copy = item.is_object() ? item : Json::object();
            copy["return_qty"] = 0.0;
            m_items.push_back(std::move(copy));
        }
        fillStep3();
        setStep(3);
        co_return;
    }
    const QString message = json::textOf(reply, "message");
    showMessage(message.isEmpty() ? kDetailFailed : message);
}

void CreateReturnScreen::updateQty(int index, const QString &text) {
    if (index < 0 || index >= int(m_items.size())) return;
    Json &item = m_items[size_t(index)];
    const returns::TypedQuantity quantity = returns::readReturnQuantity(text, returns::returnableQty(item));
    // An item whose return price could not be read keeps 0: it is never returned.
    const double stored = returns::returnPrice(item) ? double(quantity.quantity) : 0.0;
    item["return_qty"] = stored;
    // A quantity limited to what is returnable, in whole units, shows the stored value, never
    // the typed one.
    bool ok = false;
    const double typed = text.trimmed().toDouble(&ok);
    if (ok && typed != stored && index < m_qtyFields.size()) m_qtyFields[index]->setText(Formatters::quantity(stored));
    if (quantity.fractionDropped) showMessage(kWholeQuantity, true);
    refreshEstimate();
}

QCoro::Task<> CreateReturnScreen::submitReturn() {
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    const Json body = returns::returnRequest(m_reference.is_object() ? m_reference : Json::object(), m_returnType, m_items,
                                             m_reason->toPlainText(), user);
    const Json *lines = json::member(body, "items");
    // Without the transaction's id the server could not tell what is returned.
    if (!m_reference.is_object() || !json::member(body, "reference_id") || !lines || lines->empty()) {
        // Nothing to send because every item still returnable has a price that could not be read.
        if (m_reference.is_object() && returns::onlyUnpricedLeft(m_items)) showMessage(kInvalidReturnPrice, true);
        else showMessage(kPickAnItem);
        co_return;
    }
    if (m_submitting) co_return;
    ui::ScreenGuard self(this);
    // A return sent without a readable answer may have been booked: the same one goes again
    // only when the user says so.
    const bool go = co_await m_resend.mayResend(this, body);
    if (!go || !self || m_submitting) co_return;
    setSubmitting(true);
    const QString url = ApiConstants::returnProcess();
    const Json reply = co_await ApiService::instance().post(url, body);
    if (!self) co_return;
    setSubmitting(false);
    // A return is taken on `success` true; `status` "success" alone is half a yes.
    const writes::Verdict verdict = m_resend.judge(body, reply, &ApiService::flagTest);
    if (verdict.done()) {
        const QString message = json::textOf(reply, "message");
        showMessage(message.isEmpty() ? kReturnDone : message);
        if (m_onSuccess) m_onSuccess(); // not awaited: the history reloads on its own
        closePage();
        co_return;
    }
    if (verdict.unknown()) {
        // The form stays as it is; the history shows whether the return was booked.
        showMessage(m_resend.unknownMessage(verdict), true);
        if (m_onSuccess) m_onSuccess();
        co_return;
    }
    showMessage(verdict.messageOr(kReturnFailed), true);
}
