/*
 * Posts sales and reads the sales history through the server client. A sale's reply is returned as
 * it came; a history reply is converted row by row.
 */
#include "repositories/transaction_repository.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"

QCoro::Task<Json> TransactionRepository::processTransaction(Json sale) {
    co_return co_await m_api.post(ApiConstants::transactions(), std::move(sale));
}

QCoro::Task<std::vector<TransactionModel>> TransactionRepository::getTransactions(QString userId, QString startDate,
                                                                                  QString endDate, int *skipped) {
    // Reset before the request, so the count is also 0 when the reply holds no usable list. With
    // one bad row in three, the caller gets two records and a count of 1.
    if (skipped) *skipped = 0;
    Json params = Json::object();
    params["user_id"] = userId.toStdString();
    params["start_date"] = startDate.toStdString();
    params["end_date"] = endDate.toStdString();
    const Json reply = co_await m_api.get(ApiConstants::transactionHistory(), std::move(params));
    std::vector<TransactionModel> out;
    const Json *data = json::member(reply, "data");
    if (!ApiService::flagTest(reply) || !data || !data->is_array()) co_return out;
    out.reserve(data->size());
    for (const Json &row : *data) {
        // Only RecordTypeError skips a row; another exception ends the whole call.
        try {
            out.push_back(TransactionModel::fromJson(row));
        } catch (const RecordTypeError &) {
            // One bad row never takes the list with it.
            if (skipped) ++*skipped;
        }
    }
    co_return out;
}
