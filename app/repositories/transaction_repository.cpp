#include "repositories/transaction_repository.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"

QCoro::Task<Json> TransactionRepository::processTransaction(Json sale) {
    co_return co_await m_api.post(ApiConstants::transactions(), std::move(sale));
}

QCoro::Task<std::vector<TransactionModel>> TransactionRepository::getTransactions(QString userId, QString startDate,
                                                                                  QString endDate) {
    Json params = Json::object();
    params["user_id"] = userId.toStdString();
    params["start_date"] = startDate.toStdString();
    params["end_date"] = endDate.toStdString();
    const Json reply = co_await m_api.get(ApiConstants::transactionHistory(), std::move(params));
    std::vector<TransactionModel> out;
    const Json *data = json::member(reply, "data");
    if (!ApiService::flagTest(reply) || !data || !data->is_array()) co_return out;
    out.reserve(data->size());
    for (const Json &row : *data) out.push_back(TransactionModel::fromJson(row)); // throws for a row that is no map
    co_return out;
}
