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
    // true and `data` is a list. A row that cannot be read (no map, a non-text sale_code,
    // payment_method or product_name, an item that is no map) is left out and counted in
    // `skipped` when given; the other rows are answered.
    QCoro::Task<std::vector<TransactionModel>> getTransactions(QString userId, QString startDate, QString endDate,
                                                               int *skipped = nullptr);

private:
    ApiService &m_api;
};
