/*
 * Checks how TransactionService turns server replies into results and its arguments into requests.
 * Each test scripts a reply on the fake server, awaits one facade call, then compares the returned
 * Json, the exception or the recorded request. Replies must be set up before the call that uses
 * them. Reads unwrap the reply into a list, a map or a page, and what counts as success differs
 * between them. On failure some answer with an empty value while others throw, whereas the write
 * calls in the request table hand the reply back untouched.
 */
#include <gtest/gtest.h>

#include "services/transaction_service.h"
#include "support/api_fixture.h"

namespace {

Json rows() { return Json::array({Json{{"id", 1}}, Json{{"id", 2}}}); }

class TransactionServiceTest : public ApiFixture {
protected:
    TransactionService &facade() { return TransactionService::instance(); }
    // Queues one JSON reply for the next matching request. The path leaves out both the /api/v1/
    // prefix and the query string, which appear in the recorded request instead.
    void reply(const char *method, const char *path, const Json &body, int status = 200) {
        server.enqueue(method, QString::fromLatin1(path), FakeReply::json(body, status));
    }
};

TEST_F(TransactionServiceTest, ListForm) {
    // A boolean success, a status of OK or a message of OK each mark a good reply, but the text
    // "true" does not. The data must itself be the list: rows wrapped in items come out as an
    // empty list here.
    const std::vector<std::pair<Json, Json>> cases = {
        {Json{{"success", true}, {"data", rows()}}, rows()},
        {Json{{"status", "OK"}, {"data", rows()}}, rows()},
        {Json{{"message", "OK"}, {"data", rows()}}, rows()},
        {Json{{"success", "true"}, {"data", rows()}}, Json::array()},
        {Json{{"success", true}, {"data", Json{{"items", rows()}}}}, Json::array()},
        {Json::array({1, 2}), Json::array({1, 2})}, // a bare list arrives as status "success"
    };
    for (const auto &[body, expected] : cases) {
        reply("GET", "products/categories", body);
        EXPECT_EQ(awaitTask(facade().getCategories()), expected) << body.dump();
    }
    // A lost connection gives an empty list as well, so callers cannot tell it from a reply
    // without rows.
    server.on("GET", "branches", FakeReply::dropConnection());
    EXPECT_EQ(awaitTask(facade().getBranches()), Json::array());
}

TEST_F(TransactionServiceTest, ItemsListForm) {
    // These calls accept rows either directly in data or under data.items, and drop last_page. An
    // empty map has no rows to give, and success false yields an empty list even though rows were
    // sent.
    const std::vector<std::pair<Json, Json>> cases = {
        {Json{{"success", true}, {"data", Json{{"items", rows()}, {"last_page", 3}}}}, rows()},
        {Json{{"success", true}, {"data", rows()}}, rows()},
        {Json{{"success", true}, {"data", Json::object()}}, Json::array()},
        {Json{{"success", false}, {"data", rows()}}, Json::array()},
    };
    for (const auto &[body, expected] : cases) {
        reply("GET", "staff", body);
        EXPECT_EQ(awaitTask(facade().getStaff()), expected) << body.dump();
        reply("GET", "purchases/suppliers", body);
        EXPECT_EQ(awaitTask(facade().getSuppliers()), expected) << body.dump();
    }
}

TEST_F(TransactionServiceTest, MapForm) {
    // For this form a status of "success" is enough, without a success field.
    reply("GET", "finance/cashbook", Json{{"status", "success"}, {"data", Json{{"saldo", 5000}}}});
    EXPECT_EQ(awaitTask(facade().getCashbook(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"))),
              (Json{{"saldo", 5000}}));
    EXPECT_EQ(server.lastRequest().query, "start_date=2024-05-01&end_date=2024-05-31");

    // A list where a map is expected gives an empty map, so callers can look up keys without
    // checking the type first.
    reply("GET", "stock/opname/4", Json{{"success", true}, {"data", rows()}});
    EXPECT_EQ(awaitTask(facade().getStockOpnameDetail(4)), Json::object());
    reply("GET", "purchases/detail/9", Json{{"success", true}, {"data", Json{{"purchase_id", 9}}}});
    EXPECT_EQ(awaitTask(facade().getPurchaseDetail(9)), (Json{{"purchase_id", 9}}));
    reply("GET", "purchases/detail/9", Json{{"success", false}, {"data", Json{{"purchase_id", 9}}}});
    EXPECT_EQ(awaitTask(facade().getPurchaseDetail(9)), Json::object());
}

TEST_F(TransactionServiceTest, PageForms) {
    // The same body goes through two page readers: formA is what the expenses call returns, formB
    // what the transfers call returns.
    struct Case {
        Json body;
        Json formA;
        Json formB;
    };
    // The fallback page still has one page, so paging code has a usable last_page.
    const Json empty = Json{{"items", Json::array()}, {"last_page", 1}};
    // The readers differ in two cases. A bare list is an empty page for formA but becomes the
    // items of page one of one for formB. A map with last_page 2 and no items keeps the 2 in
    // formA, while formB falls back to the whole empty page with last_page 1. A last_page sent as
    // the text "4" passes through as text in both.
    const std::vector<Case> cases = {
        {Json{{"success", true}, {"data", Json{{"items", rows()}, {"last_page", 3}}}},
         Json{{"items", rows()}, {"last_page", 3}}, Json{{"items", rows()}, {"last_page", 3}}},
        {Json{{"success", true}, {"data", rows()}}, empty, Json{{"items", rows()}, {"last_page", 1}}},
        {Json{{"success", true}, {"data", Json{{"items", rows()}}}}, Json{{"items", rows()}, {"last_page", 1}},
         Json{{"items", rows()}, {"last_page", 1}}},
        {Json{{"success", true}, {"data", Json{{"items", rows()}, {"last_page", "4"}}}},
         Json{{"items", rows()}, {"last_page", "4"}}, Json{{"items", rows()}, {"last_page", "4"}}},
        {Json{{"success", true}, {"data", Json{{"last_page", 2}}}}, Json{{"items", Json::array()}, {"last_page", 2}},
         empty},
    };
    for (const Case &c : cases) {
        reply("GET", "finance/expenses", c.body);
        EXPECT_EQ(awaitTask(facade().getExpensesPaginated(QString(), QStringLiteral("2024-05-01"),
                                                          QStringLiteral("2024-05-02"), 2)),
                  c.formA)
            << c.body.dump();
        reply("GET", "transfers", c.body);
        EXPECT_EQ(awaitTask(facade().getTransfers(1)), c.formB) << c.body.dump();
    }
    // Picks by path because the latest request overall went to transfers. The null user id is
    // still sent, as an empty user_id, and the page size of 50 is added by the service.
    EXPECT_EQ(server.requestsTo(QStringLiteral("finance/expenses")).last().query,
              "user_id=&start_date=2024-05-01&end_date=2024-05-02&page=2&per_page=50");
}

// The cash book and the journals pass a failed reply on instead of an empty book.
TEST_F(TransactionServiceTest, FinanceLoadsPassFailuresOn) {
    // Runs a task and returns the text of its LoadFailure, or a marker when it completes normally.
    // Exceptions of other types are not caught and fail the test. The task is taken as an rvalue
    // because it is moved into awaitTask.
    auto thrown = [](QCoro::Task<Json> &&task) -> QString {
        try {
            awaitTask(std::move(task));
        } catch (const LoadFailure &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(nothing thrown)");
    };
    const QString from = QStringLiteral("2024-05-01"), to = QStringLiteral("2024-05-31");
    // The server's own message becomes the text of the exception.
    reply("GET", "finance/cashbook", Json{{"success", false}, {"message", "Akses ditolak"}}, 403);
    EXPECT_EQ(thrown(facade().getCashbook(from, to)), "Akses ditolak");
    // Without a message in the reply a fixed text is used, and the rows sent along with the
    // failure are not returned.
    reply("GET", "finance/incomes", Json{{"success", false}, {"data", rows()}});
    EXPECT_EQ(thrown(facade().getIncomesPaginated(QString(), from, to, 1)), "Format respons tidak valid.");
    server.on("GET", "finance/expenses", FakeReply::dropConnection());
    // Only the fact that something was thrown is checked, not the wording for a broken connection.
    EXPECT_NE(thrown(facade().getExpensesPaginated(QString(), from, to, 1)), "(nothing thrown)");
    // The other page and map loads still answer empty.
    server.on("GET", "transfers", FakeReply::dropConnection());
    EXPECT_EQ(awaitTask(facade().getTransfers(1)), (Json{{"items", Json::array()}, {"last_page", 1}}));
}

TEST_F(TransactionServiceTest, YesNoForm) {
    reply("POST", "notifications/read", Json{{"success", true}});
    EXPECT_TRUE(awaitTask(facade().markNotificationRead(3, 44)));
    EXPECT_EQ(server.lastRequest().body, "user_id=3&notification_id=44");
    // Stricter than the map form: a status of "success" without a success field counts as no.
    reply("POST", "notifications/read-all", Json{{"status", "success"}});
    EXPECT_FALSE(awaitTask(facade().markAllNotificationsRead(3)));
    // A lost connection is also a no, not an exception.
    server.on("POST", "notifications/read-all", FakeReply::dropConnection());
    EXPECT_FALSE(awaitTask(facade().markAllNotificationsRead(3)));
}

TEST_F(TransactionServiceTest, ProductMaps) {
    // The rows may sit under data.products. The stray 3 is no map and is skipped, which leaves one
    // product; its id is renamed to product_id and a missing is_active is filled in as 1.
    reply("GET", "products/simple",
          Json{{"success", true}, {"data", Json{{"products", Json::array({Json{{"id", 5}, {"name", "Roti"}}, 3})}}}});
    // Category 0 is an actual value and is sent as category_id=0. The call without arguments
    // further down sends no query at all.
    const Json products = awaitTask(facade().searchProducts(0, QStringLiteral("roti")));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0]["product_id"], 5);
    EXPECT_EQ(products[0]["is_active"], 1);
    EXPECT_EQ(server.lastRequest().query, "q=roti&category_id=0");

    // Lists under other keys are found too.
    reply("GET", "products", Json{{"status", "OK"}, {"items", Json::array({Json{{"product_id", 1}}})}});
    ProductQuery q;
    q.search = QStringLiteral("a b");
    q.categoryId = 2;
    q.page = 1;
    q.limit = 20;
    EXPECT_EQ(awaitTask(facade().getProducts(q)).size(), 1u);
    EXPECT_EQ(server.lastRequest().query, "search=a+b&category_id=2&page=1&limit=20");

    // A good reply without any list is an error, not an empty result. The exception text carries
    // the reply printed without quotes and in its original key order.
    reply("GET", "products/simple", Json{{"success", true}, {"data", Json{{"total", 0}}}});
    try {
        awaitTask(facade().searchProducts());
        ADD_FAILURE() << "no error raised";
    } catch (const ProductLoadError &e) {
        EXPECT_STREQ(e.what(),
                     "Exception: Format respons produk tidak valid. (JSON: {success: true, data: {total: 0}})");
    }
    EXPECT_EQ(server.lastRequest().query, "");

    // The limit of 200 ms runs out well before the reply, which is held back for 2000 ms.
    ApiService::setTimeoutsForTesting(200, std::nullopt);
    server.enqueue("GET", "products/simple", FakeReply::json(Json::object()).withDelay(2000));
    try {
        awaitTask(facade().searchProducts());
        ADD_FAILURE() << "no error raised";
    } catch (const ProductLoadError &e) {
        // The timeout text appears twice: once as the message, and once inside the error reply
        // made on the client side, which offline_error marks.
        EXPECT_STREQ(e.what(),
                     "Exception: Koneksi timeout. Periksa jaringan Anda. (JSON: {status: error, message: Koneksi "
                     "timeout. Periksa jaringan Anda., offline_error: true})");
    }
}

TEST_F(TransactionServiceTest, ProductByCode) {
    const Json product = Json{{"product_id", 7}, {"product_name", "Pulpen"}, {"selling_price", "3000"}};
    reply("GET", "products/by-code", Json{{"success", true}, {"data", product}});
    const auto found = awaitTask(facade().getProductByCode(QStringLiteral("899 01")));
    ASSERT_TRUE(found.has_value());
    // The price arrives as the text "3000" and is turned into a number.
    EXPECT_EQ((*found)["selling_price"], 3000.0);
    EXPECT_EQ(server.lastRequest().query, "code=899+01");

    // Each of these means not found: no success field although status says "success", a list
    // instead of a single product, and a 404. None of them throws.
    reply("GET", "products/by-code", Json{{"status", "success"}, {"data", product}});
    EXPECT_FALSE(awaitTask(facade().getProductByCode(QStringLiteral("x"))).has_value());
    reply("GET", "products/by-code", Json{{"success", true}, {"data", Json::array({product})}});
    EXPECT_FALSE(awaitTask(facade().getProductByCode(QStringLiteral("x"))).has_value());
    reply("GET", "products/by-code", Json{{"message", "Produk tidak ditemukan"}}, 404);
    EXPECT_FALSE(awaitTask(facade().getProductByCode(QStringLiteral("x"))).has_value());
}

TEST_F(TransactionServiceTest, SaleMaps) {
    // Numbers are sent as text and the payment method and items are left out, so that conversion
    // and defaults both show in the result.
    const Json sale =
        Json{{"sale_id", "12"}, {"sale_code", "TRX-12"}, {"total", "17000"}, {"created_at", "2024-05-01 07:45:00"}};
    reply("GET", "transactions/history", Json{{"success", true}, {"data", Json::array({sale})}});
    const Json sales = awaitTask(
        facade().getTransactions(QStringLiteral("3"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01")));
    ASSERT_EQ(sales.size(), 1u);
    // Compared as text because Json equality treats 17000 and 17000.0 as equal. The dump shows
    // sale_id "12" as the integer 12, total "17000" as 17000.0, the date in ISO form with
    // milliseconds, and the defaults cash and an empty list.
    EXPECT_EQ(
        json::dump(sales[0]).toStdString(),
        R"({"sale_id":12,"sale_code":"TRX-12","total":17000.0,"payment_method":"cash","created_at":"2024-05-01T07:45:00.000","items":[]})");
    EXPECT_EQ(server.lastRequest().query, "user_id=3&start_date=2024-05-01&end_date=2024-05-01");

    // This load needs a success field; a status of "success" alone gives an empty list even though
    // a sale was sent.
    reply("GET", "transactions/history", Json{{"status", "success"}, {"data", Json::array({sale})}});
    EXPECT_EQ(awaitTask(facade().getTransactions(QStringLiteral("3"), QString(), QString())), Json::array());

    // One entry that is no map fails the whole load, unlike the product list, which skips such
    // entries.
    reply("GET", "transactions/history", Json{{"success", true}, {"data", Json::array({sale, 5})}});
    EXPECT_THROW(awaitTask(facade().getTransactions(QStringLiteral("3"), QString(), QString())), RecordTypeError);
    // A number is not accepted for sale_code, although sale_id may arrive as text.
    reply("GET", "transactions/history", Json{{"success", true}, {"data", Json::array({Json{{"sale_code", 99}}})}});
    EXPECT_THROW(awaitTask(facade().getTransactions(QStringLiteral("3"), QString(), QString())), RecordTypeError);
}

TEST_F(TransactionServiceTest, RepliesAndRequestShapes) {
    // One refusal answers every request, so the table below is about what is sent and whether the
    // reply survives unchanged.
    server.on("*", "*", FakeReply::json(Json{{"success", false}, {"message", "Ditolak"}}));
    // One request to check. The target includes the prefix and the query, and name also decides
    // below whether the returned value is compared.
    struct Case {
        const char *name;
        std::function<QCoro::Task<Json>()> call;
        const char *method;
        const char *target;
        const char *body;
    };
    // The lambdas hold this by reference and are called only inside the loop. Building the table
    // therefore sends nothing, and each lastRequest() belongs to the case being checked.
    auto &f = facade();
    // Deletes are POSTs with an action field, often to the path that also saves. Finalizing
    // carries its id in the path and has an empty body. For the optional filters null and empty
    // differ: a null QString is left out of the query, while QString("") is sent as purchase_type=
    // with no value.
    const std::vector<Case> cases = {
        {"sale",
         [&] {
             // Nested data is flattened into form fields: items[0][product_id]=5, with the
             // brackets percent-encoded. The amount 5000.0 keeps its decimal part.
             return f.processTransaction(
                 Json{{"items", Json::array({Json{{"product_id", 5}, {"qty", 1}}})}, {"total_amount", 5000.0}});
         },
         "POST", "/api/v1/transactions", "items%5B0%5D%5Bproduct_id%5D=5&items%5B0%5D%5Bqty%5D=1&total_amount=5000.0"},
        {"delete supplier", [&] { return f.deleteSupplier(42); }, "POST", "/api/v1/purchases/suppliers/save",
         "action=delete&supplier_id=42"},
        {"delete product", [&] { return f.deleteProduct(8); }, "POST", "/api/v1/products/save",
         "action=delete&product_id=8"},
        {"delete promo", [&] { return f.deletePromo(3); }, "POST", "/api/v1/products/promos/save",
         "action=delete&promo_id=3"},
        {"delete expense", [&] { return f.deleteExpense(5); }, "POST", "/api/v1/finance/expenses",
         "action=delete&expense_id=5"},
        {"delete income", [&] { return f.deleteIncome(6); }, "POST", "/api/v1/finance/incomes",
         "action=delete&income_id=6"},
        {"delete staff", [&] { return f.deleteStaff(11); }, "POST", "/api/v1/staff/save",
         "action=delete&bump_user_id=11"},
        {"reset password", [&] { return f.resetStaffPassword(11, QStringLiteral("rahasia 1")); }, "POST",
         "/api/v1/staff/save", "action=reset_password&bump_user_id=11&new_password=rahasia+1"},
        {"finalize", [&] { return f.finalizeOpname(12); }, "POST", "/api/v1/stock/opname/12/finalize", ""},
        {"opname item", [&] { return f.saveOpnameItem(4, 10); }, "POST", "/api/v1/stock/opname/item",
         "detail_id=4&physical_qty=10"},
        {"create opname", [&] { return f.createStockOpname(QStringLiteral("7")); }, "POST",
         "/api/v1/stock/opname/create", "user_id=7"},
        {"receive transfer", [&] { return f.receiveTransfer(2); }, "POST", "/api/v1/transfers/receive",
         "transfer_id=2"},
        {"save promo",
         [&] {
             return f.savePromo(Json{{"promo_name", "Diskon"}, {"is_active", 1}});
         },
         "POST", "/api/v1/products/promos/save", "promo_name=Diskon&is_active=1"},
        {"notifications", [&] { return f.getNotifications(QStringLiteral("kasir 1")); }, "GET",
         "/api/v1/notifications?username=kasir+1", ""},
        {"persistent notifications", [&] { return f.getPersistentNotifications(3); }, "GET",
         "/api/v1/notifications/list?user_id=3&page=1&limit=50", ""},
        {"stock history, nothing optional",
         [&] { return f.getStockHistoryPaginated(1, QString(), QString(), QString()); }, "GET",
         "/api/v1/stock/history?page=1&per_page=50", ""},
        {"stock history, all",
         [&] {
             // The optional filters follow the paging fields in a fixed order, which matters
             // because the whole target is compared as text.
             return f.getStockHistoryPaginated(2, QStringLiteral("gula"), QStringLiteral("2024-05-01"),
                                               QStringLiteral("2024-05-02"));
         },
         "GET", "/api/v1/stock/history?page=2&per_page=50&search=gula&start_date=2024-05-01&end_date=2024-05-02", ""},
        {"transfers with status", [&] { return f.getTransfers(1, QString(), QStringLiteral("pending")); }, "GET",
         "/api/v1/transfers?page=1&per_page=50&status=pending", ""},
        {"purchases, empty type",
         [&] { return f.getPurchases(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02"), QString("")); }, "GET",
         "/api/v1/purchases?start_date=2024-05-01&end_date=2024-05-02&purchase_type=", ""},
        {"purchases, no type",
         [&] { return f.getPurchases(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")); }, "GET",
         "/api/v1/purchases?start_date=2024-05-01&end_date=2024-05-02", ""},
        {"transfer products", [&] { return f.searchTransferProducts(QStringLiteral("teh")); }, "GET",
         "/api/v1/transfers/products?q=teh", ""},
    };
    for (const Case &c : cases) {
        const Json result = awaitTask(c.call());
        const RecordedRequest r = server.lastRequest();
        // Wrapped in QByteArray so that the contents are compared and not the pointers.
        EXPECT_EQ(r.method, QByteArray(c.method)) << c.name;
        EXPECT_EQ(r.target, QByteArray(c.target)) << c.name;
        EXPECT_EQ(r.body, QByteArray(c.body)) << c.name;
        // The remaining reads turn a refusal into an empty value, so the returned reply is
        // compared only for writes and for the two notification reads.
        if (QByteArray(c.method) == "POST" || QByteArray(c.name).startsWith("notifications") ||
            QByteArray(c.name).startsWith("persistent"))
            EXPECT_EQ(result, (Json{{"success", false}, {"message", "Ditolak"}}))
                << c.name; // replies pass through unchanged
    }
}

} // namespace
