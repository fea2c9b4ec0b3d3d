#pragma once
// The sale post and the sales history.

#include <QCoroTask>
#include <QString>
#include <vector>

#include "core/json.h"
#include "models/transaction_model.h"

class ApiService;

class TransactionRepository {
public:
    explicit TransactionRepository(ApiService &api) : m_api(api) {}

    // POST "transactions" (form-encoded) with the sale record; the reply unchanged.
    QCoro::Task<Json> processTransaction(Json sale);
    // GET "transactions/history" ?user_id, start_date, end_date. Empty unless `success` is
    // true and `data` is a list; throws RecordTypeError for a row that cannot be read.
    QCoro::Task<std::vector<TransactionModel>> getTransactions(QString userId, QString startDate, QString endDate);

private:
    ApiService &m_api;
};
