// The synchronisation card on real outbox rows: figures, the card sales awaiting the server,
// connectivity, the product pull and the outbox push with its three kinds of outcome.

#include "settings_fixture.h"

#include "screens/settings/settings_sync_card.h"

using namespace settings_test;

namespace {

// A cashier is signed in before each test, and the page is then driven by object names. Taps act
// at once, but replies come back through the event loop, so each result that depends on the server
// or the store is awaited with waitFor before the plain checks read the rest.
class SettingsSyncTest : public SettingsFixture {
protected:
    // This override replaces the base SetUp, so the base has to be called by hand, and first,
    // because the sign-in works on what it prepares.
    void SetUp() override {
        SettingsFixture::SetUp();
        signIn(cashier());
    }
    // Finds the row as an ActionRow rather than a plain widget, which lets a test ask
    // isTapEnabled().
    settings_ui::ActionRow *row(const QString &name) const { return find<settings_ui::ActionRow>(name); }
};

} // namespace

TEST_F(SettingsSyncTest, OpeningShowsZerosUntilTheFirstLoadThenTheFigures) {
    // Three card sales with a debt or awaiting verification, four more, one conflict on the server.
    for (int i = 0; i < 7; ++i) {
        // Amounts run from 10000 to 10006, so no two of the seven sales are alike.
        Json s = sale(10000 + i, "Santri");
        s["payment_method_id"] = 2; // a card sale: awaits verification
        // Only the first sale carries a debt. The heading below still counts 7, so a card sale
        // without debt belongs to the section too.
        s["debt_amount"] = i == 0 ? 15000.0 : 0.0;
        queue(s);
    }
    wait(sync().storeProducts(j(R"([{"product_id": 1, "product_name": "Roti"}, {"product_id": 2, "product_name": "Susu"}])"), true));
    // The stored text is no date-time, so the status line later repeats these digits unchanged.
    wait(sync().setMeta(QStringLiteral("last_product_sync"), QStringLiteral("1700000000")));
    server.clearScript();
    server.on("GET", "shifts/dashboard", FakeReply::json(j(R"({"success": true, "data": {"active_shift": null}})")));
    // The server's 0 pending and 2 conflicts contradict the device's 7 and 0 on purpose: each
    // figure on the card then shows which side it came from. The 400 ms delay keeps the reply away
    // long enough for the zeros to be read first.
    server.on("GET", "sync/status",
              okData(j(R"({"pending_count": 0, "conflict_count": 2, "failed_count": 0, "last_sync_at": "2025-03-05T14:07:00"})"))
                  .withDelay(400));

    auto *screen = open<SettingsScreen>([this] { return new SettingsScreen(auth.get(), darkMode.get()); });
    ASSERT_NE(screen, nullptr);
    // Before the load: zeros, "-" times, no banner, no debt list, provisioning usable.
    EXPECT_EQ(text("syncProductsValue"), "0");
    EXPECT_EQ(text("syncPendingValue"), "0");
    EXPECT_EQ(text("syncConflictsValue"), "0");
    EXPECT_EQ(text("syncStatusLine"), "Sync terakhir: - • Produk: -");
    EXPECT_FALSE(find<QWidget>("conflictBanner")->isVisibleTo(screen));
    EXPECT_FALSE(find<QWidget>("pendingDebtSection")->isVisibleTo(screen));
    EXPECT_TRUE(row("provisionRow")->isTapEnabled());
    EXPECT_TRUE(text("provisionRowSubtitle").startsWith(QLatin1String("Device ID: brevolan-mobile-")));

    // Waiting for "7" marks the end of the load; the checks after it read the same refresh without
    // waiting again.
    ASSERT_TRUE(waitFor([&] { return text("syncPendingValue") == "7"; }));
    EXPECT_EQ(text("syncProductsValue"), "2");
    // The card keeps the device's own 0 here, while the banner further down speaks for the
    // server's 2.
    EXPECT_EQ(text("syncConflictsValue"), "0");
    // QColor::name() gives lower-case "#rrggbb", so the icon's property has to hold the colour in
    // that same form.
    EXPECT_EQ(find<QLabel>("syncPendingIcon")->property("tint").toString(), QColor(0xF5, 0x9E, 0x0B).name());
    EXPECT_EQ(text("syncStatusLine"), "Sync terakhir: 5 Mar 2025, 14:07 • Produk: 1700000000");
    // The server's conflicts show in the banner although the device has none.
    EXPECT_TRUE(find<QWidget>("conflictBanner")->isVisibleTo(screen));
    EXPECT_EQ(text("conflictBannerText"), "Ada 2 transaksi konflik yang memerlukan penyelesaian.");
    EXPECT_EQ(text("pendingDebtHeading"), "RFID / Hutang Menunggu Sync (7)");
    // Only visible labels are collected: seven sales are counted in the heading, but six rows are
    // shown.
    QStringList rows;
    for (QLabel *l : screen->findChildren<QLabel *>("pendingDebtSubtitle"))
        if (l->isVisibleTo(screen)) rows << l->text();
    ASSERT_EQ(rows.size(), 6);
    // The sale queued first leads the list. Its uuid is made at run time, so the text is checked
    // up to the separator.
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("Hutang Rp 15000 · "))) << rows.first().toStdString();

    // "Tinjau" then lists nothing: the device holds no conflict.
    tap("conflictReviewButton");
    QDialog *dialog = waitForDialog("conflictDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("conflictEmptyText")->text(), "Tidak ada transaksi konflik saat ini.");
    dialog->reject();
}

TEST_F(SettingsSyncTest, ConnectivityDisablesProvisioningAndItsReturnReloads) {
    SettingsScreen *screen = openSettings();
    // Opening the page has already asked for the status, so later counts are measured from this
    // baseline instead of from zero.
    const int loads = requestsTo("sync/status");
    connectivity.setKinds({QStringLiteral("none")});
    EXPECT_FALSE(screen->isOnline());
    EXPECT_FALSE(row("provisionRow")->isTapEnabled());
    tap("provisionRow");
    // That something does not happen can only be checked after the event loop has had time to do
    // it.
    QTest::qWait(50);
    EXPECT_EQ(ui::findOpenDialog("provisionDialog"), nullptr);
    EXPECT_EQ(requestsTo("sync/status"), loads); // going offline loads nothing

    // The row becomes usable within the call, whereas the reload is a request that reaches the
    // server later and has to be awaited.
    connectivity.setKinds({QStringLiteral("wifi")});
    EXPECT_TRUE(row("provisionRow")->isTapEnabled());
    EXPECT_TRUE(waitFor([&] { return requestsTo("sync/status") == loads + 1; }));

    // A change after the page closed does nothing (and the listener is gone).
    nav->pop();
    // Teardown that goes through the event loop gets time to finish before the next change; a
    // listener left behind would then be called for a page that is gone.
    QTest::qWait(20);
    connectivity.setKinds({QStringLiteral("none")});
    EXPECT_EQ(connectivity.listenerCount(), 0u);
}

// The stages share one page and one outbox, so their order matters: rows left by one push are
// still there for the next.
TEST_F(SettingsSyncTest, PushOutcomesOnRealOutboxRows) {
    SettingsScreen *screen = openSettings();

    // Nothing due: no request, the counts in the neutral colour.
    tap("uploadRow");
    // The wait ends on any text, so the snack bar must be empty before a tap. That is why the
    // later stages hide it first; otherwise the previous message would satisfy the wait.
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Sinkronisasi transaksi: 0 berhasil, 0 konflik, 0 gagal.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Normal));
    EXPECT_EQ(requestsTo("sync/push"), 0);

    // Two sales: one booked, one failed. The row spins and ignores taps while the push runs.
    const QString a = queue(sale(10000)), b = queue(sale(20000));
    // The reply names the two real uuids, since an outcome has to be matched to its outbox row.
    // The delay of 300 ms holds the push open while the busy state is checked.
    server.enqueue("POST", "sync/push",
                   FakeReply::json(Json{{"success", true},
                                        {"data", {{"details", {{{"transaction_uuid", a.toStdString()}, {"sync_status", "processed"}},
                                                               {{"transaction_uuid", b.toStdString()}, {"sync_status", "failed"}}}}}}})
                       .withDelay(300));
    ui::hideSnackBar(window.get());
    tap("uploadRow");
    EXPECT_TRUE(screen->isSyncingTransactions());
    EXPECT_TRUE(find<QWidget>("uploadRowSpinner")->isVisibleTo(screen));
    // This second tap falls into the running push; the request count of 1 below proves that it was
    // ignored.
    tap("uploadRow");
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Sinkronisasi transaksi: 1 berhasil, 0 konflik, 1 gagal.");
    // One failed sale beside a booked one still gives the success colour; red is kept for a push
    // that fails as a whole.
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_EQ(requestsTo("sync/push"), 1);
    EXPECT_FALSE(screen->isSyncingTransactions());
    EXPECT_FALSE(find<QWidget>("uploadRowSpinner")->isVisibleTo(screen));
    // The status line is refreshed separately from the snack bar, so it gets its own wait. The
    // failure it names is sale b.
    EXPECT_TRUE(waitFor([&] { return text("syncStatusLine").endsWith(QStringLiteral(" • 1 gagal")); }))
        << text("syncStatusLine").toStdString() << " " << screen->syncStatus().dump();

    // Refused by the server, and the server gone: red, with the reason; the sale stays queued.
    queue(sale(5000));
    struct Case {
        const char *name;
        // Runs when its case is reached, not when the table is built. Stopping the server there
        // leaves the earlier case its reply, and the stopped server has to come last because
        // nothing starts it again.
        std::function<void()> arrange;
        const char *shown;
    };
    const std::vector<Case> cases = {
        {"refused", [&] { server.enqueue("POST", "sync/push", FakeReply::json(Json{{"success", false}, {"message", "Cabang ditutup"}})); },
         "Sinkronisasi transaksi gagal: Cabang ditutup"},
        {"server gone", [&] { server.stop(); ApiService::resetNetworkForTesting(); },
         "Sinkronisasi transaksi gagal: Tidak ada koneksi internet."},
    };
    for (const Case &c : cases) {
        c.arrange();
        ui::hideSnackBar(window.get());
        tap("uploadRow");
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); })) << c.name;
        EXPECT_EQ(snackText(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_TRUE(snackIs(ui::SnackKind::Error)) << c.name;
        // Just the 5000 sale is pending: a was booked, and b, marked failed, is not counted. As
        // the refusal leaves the sale queued, the next case pushes it again.
        EXPECT_EQ(sync().pendingCount(), 1) << c.name;
        EXPECT_FALSE(screen->isSyncingTransactions()) << c.name;
    }
}

TEST_F(SettingsSyncTest, FullProductPull) {
    SettingsScreen *screen = openSettings();
    server.enqueue("GET", "sync/products",
                   okData(j(R"({"products": [{"product_id": 1, "product_name": "Roti"}, {"product_id": 2, "product_name": "Susu"},
                                {"product_id": 3, "product_name": "Teh"}], "sync_timestamp": "2025-03-05T14:07:00"})"))
                       .withDelay(300));
    tap("productSyncRow");
    EXPECT_TRUE(screen->isSyncingProducts());
    tap("productSyncRow"); // ignored while the pull runs
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "3 produk diperbarui.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    // Two taps but one recorded request: the second tap did not queue another pull for later.
    const QList<RecordedRequest> pulls = server.requestsTo(QStringLiteral("sync/products"));
    ASSERT_EQ(pulls.size(), 1);
    // Compared with a filled optional, so a request without the parameter fails as well as one
    // with another value.
    EXPECT_EQ(pulls.first().queryValue("full"), std::optional<QString>("1"));
    EXPECT_TRUE(waitFor([&] { return text("syncProductsValue") == "3"; }));
    // The product time comes from the reply's sync_timestamp. A product pull does not touch the
    // general sync time, which stays "-".
    EXPECT_EQ(text("syncStatusLine"), "Sync terakhir: - • Produk: 5 Mar 2025, 14:07");

    ui::hideSnackBar(window.get());
    server.enqueue("GET", "sync/products", FakeReply::json(Json{{"success", false}, {"message", "Katalog terkunci"}}));
    tap("productSyncRow");
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Sinkronisasi produk gagal: Katalog terkunci");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_FALSE(screen->isSyncingProducts());
    // The refused pull leaves the three stored products in place.
    EXPECT_EQ(text("syncProductsValue"), "3");
}

TEST_F(SettingsSyncTest, DiagnosticRowOpensTheConnectionTestOverThePage) {
    openSettings();
    tap("diagnosticRow");
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/diagnostic"); }));
    EXPECT_EQ(nav->currentPage()->objectName(), "diagnosticScreen");
    tap("diagnosticBackButton");
    // Going back uncovers the settings page, which the navigator knows under the route "/screen".
    EXPECT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/screen"); }));
}
