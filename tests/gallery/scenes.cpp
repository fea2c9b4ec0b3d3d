/*
 * Builds the catalogue of screens, dialogs and sheets to be looked at, and the steps that drive a
 * Stage to them through clicks, typed text and waits. A step returns an empty string once its
 * scene stands, or the text of the first thing that went wrong, and larger steps are chained from
 * smaller ones by handing that text on at once. Steps work on the Stage they are given, and what
 * they change there (an open shift, a lost network) outlasts their return, so the order of calls
 * within a step matters. The list is made on first use and kept, and lookups by index, group or id
 * read from it.
 */
#include "scenes.h"

#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QTest>

#include "core/ui/navigator.h"
#include "models/product_model.h"
#include "screens/terminal/product_grid.h"
#include "screens/terminal/terminal_screen.h"
#include "services/update_service.h"
#include "stage.h"
#include "widgets/common/update_dialog.h"
#include "widgets/layout/page_table.h"

namespace gallery {

// The text is not empty, which is what marks a failure to the callers: they test isEmpty() and
// return the text unchanged.
QString missing(const QString &what) { return QStringLiteral("%1 did not appear").arg(what); }

// An empty string means the page is open and settled, so a caller can go on to click at once. The
// index is the page's number as it stands in pages::table().
QString openPage(Stage &stage, int index) {
    return stage.showPage(index) ? QString() : QStringLiteral("page %1 did not settle").arg(index);
}

// Opens a page, presses a button on it and waits for what it opens.
QString pressOnPage(Stage &stage, int page, const QString &button, const QString &opened) {
    // The error is returned before the click: without the page there is no telling which button of
    // that name would be pressed.
    if (QString e = openPage(stage, page); !e.isEmpty()) return e;
    if (!stage.click(button)) return missing(button);
    if (!stage.waitShown(opened)) return missing(opened);
    // Only the wait for `opened` decides success here; the result of settling is not looked at.
    stage.settle();
    return {};
}

namespace {

// The terminal with a shift open and the products of those rows of its grid in the cart.
QString terminalWith(Stage &stage, const QList<int> &rows) {
    // The shift comes before the page, so the terminal is opened with a shift already there.
    if (!stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
    if (QString e = openPage(stage, 1); !e.isEmpty()) return e;
    auto *terminal = stage.window()->findChild<TerminalScreen *>();
    if (!terminal) return missing(QStringLiteral("the terminal"));
    // Products may arrive after the page has settled, so this polls for up to 8 seconds. Three
    // rows are enough because the carts built in this code use rows 0 to 2; a cart with row 3
    // would need a higher bound here.
    if (!QTest::qWaitFor([terminal] { return terminal->productModel()->rowCount() >= 3; }, 8000))
        return QStringLiteral("the terminal shows no products");
    // A row listed twice is added twice: {2, 2} makes two calls with the product of row 2.
    for (int row : rows) terminal->addProductToCart(terminal->productModel()->productAt(row));
    stage.settle();
    return {};
}

// The checkout of the cart of those rows.
QString checkoutWith(Stage &stage, const QList<int> &rows) {
    // A failure to fill the cart is reported as it came, so the text names the terminal's problem
    // and not the checkout.
    if (QString e = terminalWith(stage, rows); !e.isEmpty()) return e;
    if (!stage.click(QStringLiteral("payButton"))) return missing(QStringLiteral("payButton"));
    // The click alone does not prove that the route changed, so the navigator's current name is
    // polled for up to 5 seconds. Going on sooner could look for the checkout's buttons while the
    // terminal is still up.
    if (!QTest::qWaitFor([&] { return stage.navigator()->currentName() == QLatin1String("/checkout"); }, 5000))
        return missing(QStringLiteral("the checkout"));
    stage.settle();
    return {};
}

} // namespace

// Four additions over three products, with row 1 added twice, so the cart holds both single and
// repeated products.
QString terminalWithCart(Stage &stage) { return terminalWith(stage, {0, 1, 2, 1}); }

// The same cart as terminalWithCart, taken one step further, so the two scenes can be compared.
QString checkoutWithCart(Stage &stage) { return checkoutWith(stage, {0, 1, 2, 1}); }

// Goes from a supplier's card to its open items, picks the first one and presses the sheet's
// create button, in that order, because the form is made from what is picked in the sheet.
QString settlementForm(Stage &stage) {
    if (QString e = pressOnPage(stage, 15, QStringLiteral("supplierCard"), QStringLiteral("openItemsSheet")); !e.isEmpty())
        return e;
    // qobject_cast gives null both when nothing appeared and when the widget is no list view, so
    // one check below covers the two cases.
    auto *view = qobject_cast<QListView *>(stage.waitShown(QStringLiteral("sheetItems")));
    // The wait's result is dropped on purpose: the next line tests the same condition again and
    // makes the error text, also for the case where there is no view to wait on.
    if (view) (void)QTest::qWaitFor([view] { return view->model() && view->model()->rowCount() > 0; }, 5000);
    if (!view || !view->model() || view->model()->rowCount() == 0) return missing(QStringLiteral("an open item"));
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates,
    // so the click is sent there and not to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    if (!stage.click(QStringLiteral("sheetCreate"))) return missing(QStringLiteral("sheetCreate"));
    if (!stage.waitShown(QStringLiteral("settlementForm"))) return missing(QStringLiteral("settlementForm"));
    stage.settle();
    return {};
}

// Walks the return wizard and stops at the step asked for: 1 is the search field, 2 the list of
// matches, and any other value goes on to the quantity field. A later step passes through the
// earlier ones, so it can fail with their error texts.
QString returnWizard(Stage &stage, int step) {
    if (QString e = pressOnPage(stage, 20, QStringLiteral("addButton"), QStringLiteral("keywordField")); !e.isEmpty())
        return e;
    // pressOnPage has already waited for the search field, so step 1 is reached with nothing
    // typed.
    if (step == 1) return {};
    if (!stage.type(QStringLiteral("keywordField"), QStringLiteral("TRX-DEMO"), true)) return missing(QStringLiteral("keywordField"));
    if (!stage.waitShown(QStringLiteral("pickMatch"))) return missing(QStringLiteral("pickMatch"));
    stage.settle();
    if (step == 2) return {};
    // The first match whose code can be read (long replies may give the first one a code too
    // long to be taken, and such a match opens nothing).
    const QList<QWidget *> codes = stage.allShown(QStringLiteral("matchCode"));
    // Codes and buttons are matched by position alone: codes[i] is taken to belong to picks[i].
    // This holds as long as a match shows one of each and allShown() lists both in the same order.
    const QList<QWidget *> picks = stage.allShown(QStringLiteral("pickMatch"));
    qsizetype chosen = 0;
    // Skips matches whose code reads "-". With codes "-", "-", "TRX-1" and three buttons, chosen
    // goes 0, 1, 2 and stops on the readable one. The bound on picks keeps chosen on an existing
    // button, so when all codes are "-" the last match is taken. A widget that is no QLabel ends
    // the search as well.
    while (chosen < codes.size() && chosen + 1 < picks.size() && qobject_cast<QLabel *>(codes[chosen]) &&
           qobject_cast<QLabel *>(codes[chosen])->text() == QLatin1String("-"))
        ++chosen;
    // value() gives null for an index out of range, where operator[] would read past the end if no
    // button were listed.
    if (!stage.click(picks.value(chosen))) return missing(QStringLiteral("pickMatch"));
    if (!stage.waitShown(QStringLiteral("qtyField"))) return missing(QStringLiteral("qtyField"));
    stage.settle();
    // The quantity is filled in so that the scene shows the detail step with an entry and not just
    // an empty field.
    if (!stage.type(QStringLiteral("qtyField"), QStringLiteral("1"))) return missing(QStringLiteral("qtyField"));
    return {};
}

namespace {

// The update dialog over the shell as the cashier sees it once this user's copy could not be
// installed here for `kind`'s reason.
QString updateRefused(Stage &stage, InstallBlocker::Kind kind) {
    // Made by hand, with no update check run: version, build number, address and file name are
    // written out separately and have to be changed together to go on agreeing.
    UpdateInfo info;
    info.version = QStringLiteral("0.1.1-rc");
    info.buildNumber = 19;
    info.releaseNotes = QStringLiteral("Perbaikan kasir dan laporan.");
    info.downloadUrl = QStringLiteral("https://brevolan.example/files/brevolan-setup-0.1.1-rc+19.bin");
    info.fileName = QStringLiteral("brevolan-setup-0.1.1-rc+19.bin");
    info.isUpdateAvailable = true;
    (void)AppUpdateDialog::show(stage.window(), info);
    // The dialog is found again by its object name, which also waits until it is on screen; a
    // widget of another class under that name counts as missing.
    auto *dialog = qobject_cast<AppUpdateDialog *>(stage.waitShown(QStringLiteral("updateDialog")));
    if (!dialog) return missing(QStringLiteral("updateDialog"));
    InstallBlocker blocker;
    // Only the kind differs between the scenes. The folder, reason and sizes below are filled in
    // for all of them, so one blocker serves whichever text the dialog draws.
    blocker.kind = kind;
    blocker.folder = QStringLiteral("/home/kasir-kantin/.local/share/brevolan/versions");
    blocker.reason = QStringLiteral("Read-only file system");
    // 6 MiB free against 9 MiB needed, 3 MiB short, so the figures fit the NoRoom case; keep this
    // one below the next.
    blocker.freeBytes = 6 * 1024 * 1024;
    blocker.neededBytes = 9 * 1024 * 1024;
    // Derived from the same version and build number as the update above, so the package named
    // matches the one on offer.
    blocker.package = UpdateService::debianPackageName(info.version, info.buildNumber);
    // The dialog is first shown as an ordinary offer and then switched to the refusal, so this
    // call has to come after it is up.
    dialog->showBlocked(blocker);
    stage.settle();
    return {};
}

// "Pengeluaran & Biaya" -> "pengeluaran-biaya".
QString slug(const QString &title) {
    // Holds no separator at the start, none doubled and, after the last loop, none at the end:
    // "Promo (A)" becomes "promo-a-" and then "promo-a".
    QString out;
    for (const QChar c : title.toLower()) {
        // Letters and digits of any script are kept, not just ASCII ones. Anything else becomes
        // one "-" per run: in "n & B" the first space adds it, and "&" and the second space find
        // it already there.
        if (c.isLetterOrNumber()) out += c;
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-'))) out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    return out;
}

// Opens a page and shows its tab of that button.
std::function<QString(Stage &)> tab(int page, const QString &button) {
    // Page and button are captured by value because the function is stored in a Scene and runs
    // long after this call has returned; references would dangle.
    return [page, button](Stage &stage) -> QString {
        if (QString e = openPage(stage, page); !e.isEmpty()) return e;
        if (!stage.click(button)) return missing(button);
        stage.settle();
        return {};
    };
}

// Opens a page, presses the first row's button of that name and waits for what it opens.
std::function<QString(Stage &)> rowDialog(int page, const QString &button, const QString &opened, const QString &tabButton = {}) {
    return [page, button, opened, tabButton](Stage &stage) -> QString {
        if (QString e = openPage(stage, page); !e.isEmpty()) return e;
        // An empty tabButton means the button is on the page's first tab. Otherwise the tab is
        // switched before the row buttons are gathered, since only shown widgets are looked for.
        if (!tabButton.isEmpty() && !stage.click(tabButton)) return missing(tabButton);
        stage.settle();
        // Rows share one object name, so the shown ones are listed and the first is pressed
        // through its pointer. An empty list means that the page has no such row, which is
        // reported under the button's name.
        const QList<QWidget *> buttons = stage.allShown(button);
        if (buttons.isEmpty() || !stage.click(buttons.first())) return missing(button);
        if (!stage.waitShown(opened)) return missing(opened);
        stage.settle();
        return {};
    };
}

// How the demo back-office takes a sale.
enum class Answer { Booked, NoNetwork, Unclear };

// The checkout's cart paid in cash to the rupiah and sent, answered so; waits for `opened`.
QString cashSale(Stage &stage, Answer answer, const QString &opened) {
    // The cart and the checkout are made before the network or the server's answer is changed, so
    // only the sending of the sale meets the trouble.
    if (QString e = checkoutWithCart(stage); !e.isEmpty()) return e;
    if (!stage.click(QStringLiteral("quickCash_Uang Pas"))) return missing(QStringLiteral("quickCash_Uang Pas"));
    // Booked changes nothing and leaves the stage as it was. The other two stay in force after the
    // return, so a later step that needs the network has to switch it on itself, as syncConflict
    // does.
    if (answer == Answer::NoNetwork) stage.setOnline(false);
    if (answer == Answer::Unclear) stage.setHostile(hostile::Variant::WriteRefusedStatus);
    if (!stage.click(QStringLiteral("processButton"))) return missing(QStringLiteral("processButton"));
    if (!stage.waitShown(opened)) return missing(opened);
    stage.settle();
    return {};
}

// A card sale with no network whose total is above the card's balance (Citra Lestari's
// Rp 5.000, under her limit of Rp 30.000 a sale): queued, it leaves a debt, which is told first.
QString cardSaleIntoDebt(Stage &stage) {
    // A smaller cart than checkoutWithCart's: the total has to be above 5.000 and still within
    // 30.000. Other rows, or other prices in the demo data, have to be checked against both
    // bounds.
    if (QString e = checkoutWith(stage, {0, 1}); !e.isEmpty()) return e;
    if (!stage.click(QStringLiteral("method_rfid"))) return missing(QStringLiteral("method_rfid"));
    if (!stage.type(QStringLiteral("customerSearch"), QStringLiteral("Citra"))) return missing(QStringLiteral("customerSearch"));
    // The first hit of the search is taken, so the typed name has to bring the intended customer
    // to the top.
    if (!stage.click(QStringLiteral("customerResult_0"))) return missing(QStringLiteral("customerResult_0"));
    // Switched off only now, after the cart was filled and the customer found, and before the sale
    // is sent.
    stage.setOnline(false);
    if (!stage.click(QStringLiteral("processButton"))) return missing(QStringLiteral("processButton"));
    if (!stage.waitShown(QStringLiteral("debtDialog"))) return missing(QStringLiteral("debtDialog"));
    stage.settle();
    return {};
}

// Two cash sales queued with no network that together take more than the stock (Keripik
// Singkong's 3, twice 2): sent from the settings page once online, the first is booked and the
// server refuses the second, which the page then lists as a conflict to review.
QString syncConflict(Stage &stage) {
    if (!stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened"); // while online
    // checkoutWith asks for an open shift again on both passes, now without a network, which is
    // why the shift had to be opened beforehand.
    stage.setOnline(false);
    // Each sale fits the stock of 3 by itself, as nothing is booked yet. On sending, the first
    // takes 2 and leaves 1, and the second wants 2. With more stock or only one pass there would
    // be no conflict to show.
    for (int sale = 0; sale < 2; ++sale) {
        if (QString e = checkoutWith(stage, {2, 2}); !e.isEmpty()) return e;
        if (!stage.click(QStringLiteral("quickCash_Uang Pas"))) return missing(QStringLiteral("quickCash_Uang Pas"));
        if (!stage.click(QStringLiteral("processButton"))) return missing(QStringLiteral("processButton"));
        if (!stage.waitShown(QStringLiteral("offlineDialog"))) return missing(QStringLiteral("offlineDialog"));
        // The dialog has to go before the next pass opens the terminal again, and after the last
        // pass before the settings page is used.
        if (!stage.click(QStringLiteral("closeButton"))) return missing(QStringLiteral("closeButton"));
        stage.settle();
    }
    // Has to come before the upload is pressed: the refusal is the server's answer, and the review
    // button awaited next depends on it.
    stage.setOnline(true);
    if (QString e = pressOnPage(stage, 17, QStringLiteral("uploadRow"), QStringLiteral("conflictReviewButton")); !e.isEmpty())
        return e;
    if (!stage.click(QStringLiteral("conflictReviewButton"))) return missing(QStringLiteral("conflictReviewButton"));
    if (!stage.waitShown(QStringLiteral("conflictCard"))) return missing(QStringLiteral("conflictCard"));
    stage.settle();
    return {};
}

// The tabs beyond a page's first, and the dialogs and sheets its buttons open, that the scenes
// above do not show.
void appendFurther(QList<Scene> &out) {
    // For scenes that open no shift. The last two values are the flag for a shift, false here, and
    // `further`, true here, by which sceneIndexes tells these scenes from the main ones. Texts are
    // read as UTF-8.
    const auto add = [&out](const char *id, const char *title, std::function<QString(Stage &)> open) {
        out.append({QString::fromUtf8(id), QString::fromUtf8(title), std::move(open), false, true});
    };
    add("tab-15-riwayat", "Settlement Konsinyasi: Riwayat", tab(15, QStringLiteral("segmentRiwayat")));
    // The detail buttons are on the history tab, so that tab's button is passed along to be
    // pressed first.
    add("dialog-15-settlement-detail", "Settlement Konsinyasi: Detail Settlement",
        rowDialog(15, QStringLiteral("settlementDetail"), QStringLiteral("settlementDetailDialog"), QStringLiteral("segmentRiwayat")));
    add("tab-22-riwayat", "Settlement Cashless: Riwayat", tab(22, QStringLiteral("cashlessTabHistory")));
    add("tab-25-top-kategori", "Performa Produk: Top Kategori", tab(25, QStringLiteral("segmentKategori")));
    add("tab-27-tipe-pengunjung", "Analisis Pengunjung: Tipe Pengunjung", tab(27, QStringLiteral("tabType")));
    add("tab-27-cabang", "Analisis Pengunjung: Berdasarkan Cabang", tab(27, QStringLiteral("tabBranch")));
    // Captures the bare pointers, not copies of the text, so it may only be given string literals
    // or other text that lives as long as the scenes do.
    const auto form = [](int page, const char *button, const char *opened) {
        return [page, button, opened](Stage &stage) {
            return pressOnPage(stage, page, QString::fromLatin1(button), QString::fromLatin1(opened));
        };
    };
    add("form-15-settlement", "Settlement Konsinyasi: Buat Settlement", &settlementForm);
    add("dialog-13-purchase-detail", "Transaksi Pembelian: Detail Pembelian",
        rowDialog(13, QStringLiteral("purchaseRow"), QStringLiteral("purchaseDetail")));
    add("dialog-20-return-detail", "Manajemen Retur: Detail Retur", [](Stage &stage) -> QString {
        if (QString e = openPage(stage, 20); !e.isEmpty()) return e;
        // Two lookups, because "reportTable" is the name of the view inside and the outer widget
        // is what tells this table from others.
        auto *table = stage.findShown(QStringLiteral("returnsTable"));
        auto *view = table ? table->findChild<QTableView *>(QStringLiteral("reportTable")) : nullptr;
        // Nothing is waited for here: the rows have to be there once openPage has settled, or the
        // scene is reported as missing a return.
        if (!view || !view->model() || view->model()->rowCount() == 0) return missing(QStringLiteral("a return"));
        // The action is the last column of the row, so a column added after it would take the
        // click instead.
        const QModelIndex action = view->model()->index(0, view->model()->columnCount() - 1);
        // A cell outside the viewport has a rectangle outside it too, and the click would miss.
        // The scroll comes first and the rectangle is read only afterwards.
        view->scrollTo(action);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(action).center());
        if (!stage.waitShown(QStringLiteral("returnDetailDialog"))) return missing(QStringLiteral("returnDetailDialog"));
        stage.settle();
        return {};
    });
    add("dialog-12-staff-reset", "Kelola Staf: Reset Password",
        rowDialog(12, QStringLiteral("staffReset"), QStringLiteral("staffResetForm")));
    add("dialog-16-name", "Profil: Nama", rowDialog(16, QStringLiteral("row_name"), QStringLiteral("nameDialog")));
    add("dialog-16-password", "Profil: Password", rowDialog(16, QStringLiteral("row_password"), QStringLiteral("passwordDialog")));
    add("form-5-expense", "Pengeluaran & Biaya: Tambah", form(5, "journalAdd", "journalForm"));
    add("form-11-promo", "Promo & Diskon: Tambah", form(11, "addButton", "promoForm"));
    add("form-12-staff", "Kelola Staf: Tambah", form(12, "addButton", "staffForm"));
    add("form-14-supplier", "Suplier: Tambah", form(14, "addButton", "supplierForm"));
    add("form-18-category", "Kategori: Tambah", form(18, "addButton", "categoryForm"));
    add("form-19-branch", "Data Cabang: Tambah", form(19, "addButton", "branchForm"));
    add("dialog-18-delete", "Kategori: Hapus Kategori", rowDialog(18, QStringLiteral("categoryDelete"), QStringLiteral("confirmDialog")));
    add("picker-3-period", "Detail Transaksi: pilih periode", form(3, "periodRangeField", "dateRangePicker"));
    add("dialog-17-provision", "Pengaturan Aplikasi: Provision perangkat", form(17, "provisionRow", "provisionDialog"));
    add("sheet-17-printer", "Pengaturan Aplikasi: Pilih Printer", form(17, "bluetoothPrinterConnectButton", "bluetoothPicker"));
    // The sign-in screen over the shell, as after signing out.
    const auto signIn = [](const char *button, const char *opened) {
        // Like `form`, this keeps pointers to the texts and needs literals. The result of the push
        // is not used; if the screen does not come up, the click on its button fails and names it.
        return [button, opened](Stage &stage) -> QString {
            (void)stage.navigator()->push(QStringLiteral("/login"));
            if (!stage.click(QString::fromLatin1(button))) return missing(QString::fromLatin1(button));
            if (!stage.waitShown(QString::fromLatin1(opened))) return missing(QString::fromLatin1(opened));
            stage.settle();
            return {};
        };
    };
    add("login-rfid", "Masuk: RFID Kasir", signIn("loginModeRfid", "loginRfidSection"));
    add("dialog-login-forgot", "Masuk: Lupa Password", signIn("loginForgotPassword", "messageDialog"));
    // From here on a shift is open.
    const auto onTerminal = [](const char *button, const char *opened) {
        // The cart is filled first, so there is something to hold or to clear when the button is
        // pressed.
        return [button, opened](Stage &stage) -> QString {
            if (QString e = terminalWithCart(stage); !e.isEmpty()) return e;
            if (!stage.click(QString::fromLatin1(button))) return missing(QString::fromLatin1(button));
            if (!stage.waitShown(QString::fromLatin1(opened))) return missing(QString::fromLatin1(opened));
            stage.settle();
            return {};
        };
    };
    // Appended directly and not through `add`, because the shift flag has to be true for these.
    out.append({QStringLiteral("sheet-1-hold"), QStringLiteral("Terminal Kasir: Tahan / Lanjutkan"),
                onTerminal("holdResumeButton", "holdResumeSheet"), true, true});
    out.append({QStringLiteral("dialog-1-clear-cart"), QStringLiteral("Terminal Kasir: Kosongkan Keranjang"),
                onTerminal("clearCartButton", "clearCartDialog"), true, true});
    // What a sale's answer opens over the checkout: booked, queued with no network, kept on an
    // answer that said neither yes nor no, and the debt a queued card sale leaves.
    out.append({QStringLiteral("dialog-1-sale-done"), QStringLiteral("Pembayaran: Transaksi Berhasil"),
                [](Stage &stage) { return cashSale(stage, Answer::Booked, QStringLiteral("successDialog")); }, true, true});
    out.append({QStringLiteral("dialog-1-sale-offline"), QStringLiteral("Pembayaran: Transaksi Disimpan Offline"),
                [](Stage &stage) { return cashSale(stage, Answer::NoNetwork, QStringLiteral("offlineDialog")); }, true, true});
    // Waits for the same "offlineDialog" as the sale without a network, so the wait cannot tell
    // the two apart; only the answer set in cashSale makes the difference.
    out.append({QStringLiteral("dialog-1-sale-unclear"), QStringLiteral("Pembayaran: Status Transaksi Belum Pasti"),
                [](Stage &stage) { return cashSale(stage, Answer::Unclear, QStringLiteral("offlineDialog")); }, true, true});
    out.append({QStringLiteral("dialog-1-sale-debt"), QStringLiteral("Pembayaran: Hutang tercatat"), &cardSaleIntoDebt, true, true});
    out.append({QStringLiteral("dialog-17-conflicts"), QStringLiteral("Pengaturan Aplikasi: Resolusi Konflik Sinkronisasi"),
                &syncConflict, true, true});
}

QList<Scene> build() {
    QList<Scene> out;
    for (const PageEntry &e : pages::table()) {
        const QString title = QString::fromUtf8(e.title);
        // Copied out so that the function below holds a plain number and no reference to the
        // loop's entry.
        const int index = e.index;
        // The number is padded to two digits, so ids sort in page order: page 5 titled
        // "Pengeluaran & Biaya" gives "page-05-pengeluaran-biaya". A changed title changes the id,
        // and scene() then no longer finds the old one.
        out.append({QStringLiteral("page-%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(slug(title)), title,
                    [index](Stage &stage) { return openPage(stage, index); }});
    }
    out.append({QStringLiteral("notifications"), QStringLiteral("Notifikasi"), [](Stage &stage) -> QString {
                    (void)stage.navigator()->push(QStringLiteral("/notifications"));
                    // Unlike in most steps, settling counts here: a screen that appears but does
                    // not settle gets the same error text as one that does not appear.
                    return stage.waitShown(QStringLiteral("notificationScreen")) && stage.settle()
                               ? QString()
                               : missing(QStringLiteral("the notification centre"));
                }});
    out.append({QStringLiteral("menu-account"), QStringLiteral("Menu akun"), [](Stage &stage) -> QString {
                    // No page is opened first: the button is pressed wherever the stage stands, so
                    // the page behind the menu is the one left by what ran before.
                    if (!stage.click(QStringLiteral("accountButton"))) return missing(QStringLiteral("accountButton"));
                    return stage.waitShown(QStringLiteral("accountMenu")) ? QString() : missing(QStringLiteral("accountMenu"));
                }});
    out.append({QStringLiteral("form-product"), QStringLiteral("Data Produk: Tambah"), [](Stage &stage) {
                    return pressOnPage(stage, 7, QStringLiteral("addButton"), QStringLiteral("productForm"));
                }});
    out.append({QStringLiteral("form-journal"), QStringLiteral("Pemasukan: Tambah"), [](Stage &stage) {
                    return pressOnPage(stage, 6, QStringLiteral("journalAdd"), QStringLiteral("journalForm"));
                }});
    out.append({QStringLiteral("form-purchase"), QStringLiteral("Transaksi Pembelian: Tambah"), [](Stage &stage) {
                    return pressOnPage(stage, 13, QStringLiteral("addButton"), QStringLiteral("purchaseForm"));
                }});
    out.append({QStringLiteral("picker-purchase-product"), QStringLiteral("Transaksi Pembelian: pilih produk"),
                [](Stage &stage) -> QString {
                    if (QString e = pressOnPage(stage, 13, QStringLiteral("addButton"), QStringLiteral("purchaseForm"));
                        !e.isEmpty())
                        return e;
                    if (!stage.click(QStringLiteral("purchaseAddItem"))) return missing(QStringLiteral("purchaseAddItem"));
                    if (!stage.waitShown(QStringLiteral("productPicker"))) return missing(QStringLiteral("productPicker"));
                    // The result is not checked: the picker is already shown by now, so the scene
                    // counts as reached whether or not the text went in.
                    stage.type(QStringLiteral("productPickerSearch"), QStringLiteral("a"));
                    stage.settle(600);
                    return {};
                }});
    out.append({QStringLiteral("sheet-consignment-open-items"), QStringLiteral("Settlement Konsinyasi: item terbuka"),
                [](Stage &stage) { return pressOnPage(stage, 15, QStringLiteral("supplierCard"), QStringLiteral("openItemsSheet")); }});
    out.append({QStringLiteral("sheet-stock-count"), QStringLiteral("Pemeriksaan Stok: lembar hitung"),
                [](Stage &stage) { return pressOnPage(stage, 10, QStringLiteral("opnameRow"), QStringLiteral("opnameSheet")); }});
    out.append({QStringLiteral("form-stock-transfer"), QStringLiteral("Transfer Stok: Tambah"),
                [](Stage &stage) { return pressOnPage(stage, 21, QStringLiteral("addButton"), QStringLiteral("transferForm")); }});
    // The three scenes each start again from the returns page, so none depends on another having
    // run.
    out.append({QStringLiteral("return-1-cari"), QStringLiteral("Retur: Cari"), [](Stage &stage) { return returnWizard(stage, 1); }});
    out.append({QStringLiteral("return-2-pilih"), QStringLiteral("Retur: Pilih"), [](Stage &stage) { return returnWizard(stage, 2); }});
    out.append({QStringLiteral("return-3-detail"), QStringLiteral("Retur: Detail"), [](Stage &stage) { return returnWizard(stage, 3); }});
    // From here on a shift is open.
    out.append({QStringLiteral("terminal-cart"), QStringLiteral("Terminal Kasir dengan keranjang"), &terminalWithCart, true});
    out.append({QStringLiteral("checkout"), QStringLiteral("Pembayaran"), &checkoutWithCart, true});
    out.append({QStringLiteral("dialog-shift-close"), QStringLiteral("Shift: Tutup Shift"), [](Stage &stage) -> QString {
                    if (!stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
                    if (QString e = openPage(stage, 2); !e.isEmpty()) return e;
                    // The counted cash goes in before the close button is pressed, so the dialog
                    // opens on a filled amount.
                    if (!stage.type(QStringLiteral("shiftCash"), QStringLiteral("450.000"))) return missing(QStringLiteral("shiftCash"));
                    if (!stage.click(QStringLiteral("shiftCloseButton"))) return missing(QStringLiteral("shiftCloseButton"));
                    return stage.waitShown(QStringLiteral("shiftCloseDialog")) ? QString() : missing(QStringLiteral("shiftCloseDialog"));
                }, true});
    // The update dialog once this user's copy could not be installed here, over the first page.
    out.append({QStringLiteral("update-refused-noexec"), QStringLiteral("Pembaruan: folder tanpa izin menjalankan program"),
                [](Stage &stage) { return updateRefused(stage, InstallBlocker::Kind::CannotRun); }});
    out.append({QStringLiteral("update-refused-no-room"), QStringLiteral("Pembaruan: ruang tidak cukup"),
                [](Stage &stage) { return updateRefused(stage, InstallBlocker::Kind::NoRoom); }});
    out.append({QStringLiteral("update-refused-read-only"), QStringLiteral("Pembaruan: folder tidak dapat ditulisi"),
                [](Stage &stage) { return updateRefused(stage, InstallBlocker::Kind::NotWritable); }});
    // Added at the end, so a new further scene does not move the indexes of the main ones.
    appendFurther(out);
    return out;
}

} // namespace

const QList<Scene> &scenes() {
    // Built on the first call, so pages::table() is read then and not at program start. It is not
    // changed afterwards, so indexes and pointers into it stay good between calls.
    static const QList<Scene> all = build();
    return all;
}

// Gives positions in scenes(), in its order. The calls with true and with false share no index and
// together cover the whole list.
QList<int> sceneIndexes(bool further) {
    QList<int> out;
    for (int i = 0; i < int(scenes().size()); ++i)
        if (scenes()[i].further == further) out << i;
    return out;
}

// The match is exact, case included, and the first one wins should an id occur twice. The result
// points into the kept list, so it must not be deleted, and it is null for an unknown id.
const Scene *scene(const QString &id) {
    for (const Scene &s : scenes())
        if (s.id == id) return &s;
    return nullptr;
}

} // namespace gallery
