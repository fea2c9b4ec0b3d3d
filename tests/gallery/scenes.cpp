#include "scenes.h"

#include <QLabel>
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

QString missing(const QString &what) { return QStringLiteral("%1 did not appear").arg(what); }

QString openPage(Stage &stage, int index) {
    return stage.showPage(index) ? QString() : QStringLiteral("page %1 did not settle").arg(index);
}

// Opens a page, presses a button on it and waits for what it opens.
QString pressOnPage(Stage &stage, int page, const QString &button, const QString &opened) {
    if (QString e = openPage(stage, page); !e.isEmpty()) return e;
    if (!stage.click(button)) return missing(button);
    if (!stage.waitShown(opened)) return missing(opened);
    stage.settle();
    return {};
}

QString terminalWithCart(Stage &stage) {
    if (!stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
    if (QString e = openPage(stage, 1); !e.isEmpty()) return e;
    auto *terminal = stage.window()->findChild<TerminalScreen *>();
    if (!terminal) return missing(QStringLiteral("the terminal"));
    if (!QTest::qWaitFor([terminal] { return terminal->productModel()->rowCount() >= 3; }, 8000))
        return QStringLiteral("the terminal shows no products");
    for (int row : {0, 1, 2, 1}) terminal->addProductToCart(terminal->productModel()->productAt(row));
    stage.settle();
    return {};
}

QString checkoutWithCart(Stage &stage) {
    if (QString e = terminalWithCart(stage); !e.isEmpty()) return e;
    if (!stage.click(QStringLiteral("payButton"))) return missing(QStringLiteral("payButton"));
    if (!QTest::qWaitFor([&] { return stage.navigator()->currentName() == QLatin1String("/checkout"); }, 5000))
        return missing(QStringLiteral("the checkout"));
    stage.settle();
    return {};
}

QString returnWizard(Stage &stage, int step) {
    if (QString e = pressOnPage(stage, 20, QStringLiteral("addButton"), QStringLiteral("keywordField")); !e.isEmpty())
        return e;
    if (step == 1) return {};
    if (!stage.type(QStringLiteral("keywordField"), QStringLiteral("TRX-DEMO"), true)) return missing(QStringLiteral("keywordField"));
    if (!stage.waitShown(QStringLiteral("pickMatch"))) return missing(QStringLiteral("pickMatch"));
    stage.settle();
    if (step == 2) return {};
    // The first match whose code can be read (long replies may give the first one a code too
    // long to be taken, and such a match opens nothing).
    const QList<QWidget *> codes = stage.allShown(QStringLiteral("matchCode"));
    const QList<QWidget *> picks = stage.allShown(QStringLiteral("pickMatch"));
    qsizetype chosen = 0;
    while (chosen < codes.size() && chosen + 1 < picks.size() && qobject_cast<QLabel *>(codes[chosen]) &&
           qobject_cast<QLabel *>(codes[chosen])->text() == QLatin1String("-"))
        ++chosen;
    if (!stage.click(picks.value(chosen))) return missing(QStringLiteral("pickMatch"));
    if (!stage.waitShown(QStringLiteral("qtyField"))) return missing(QStringLiteral("qtyField"));
    stage.settle();
    if (!stage.type(QStringLiteral("qtyField"), QStringLiteral("1"))) return missing(QStringLiteral("qtyField"));
    return {};
}

namespace {

// The update dialog over the shell as the cashier sees it once this user's copy could not be
// installed here for `kind`'s reason.
QString updateRefused(Stage &stage, InstallBlocker::Kind kind) {
    UpdateInfo info;
    info.version = QStringLiteral("0.1.1-rc");
    info.buildNumber = 19;
    info.releaseNotes = QStringLiteral("Perbaikan kasir dan laporan.");
    info.downloadUrl = QStringLiteral("https://brevolan.example/files/brevolan-setup-0.1.1-rc+19.bin");
    info.fileName = QStringLiteral("brevolan-setup-0.1.1-rc+19.bin");
    info.isUpdateAvailable = true;
    (void)AppUpdateDialog::show(stage.window(), info);
    auto *dialog = qobject_cast<AppUpdateDialog *>(stage.waitShown(QStringLiteral("updateDialog")));
    if (!dialog) return missing(QStringLiteral("updateDialog"));
    InstallBlocker blocker;
    blocker.kind = kind;
    blocker.folder = QStringLiteral("/home/kasir-kantin/.local/share/brevolan/versions");
    blocker.reason = QStringLiteral("Read-only file system");
    blocker.freeBytes = 6 * 1024 * 1024;
    blocker.neededBytes = 9 * 1024 * 1024;
    blocker.package = UpdateService::debianPackageName(info.version, info.buildNumber);
    dialog->showBlocked(blocker);
    stage.settle();
    return {};
}

// "Pengeluaran & Biaya" -> "pengeluaran-biaya".
QString slug(const QString &title) {
    QString out;
    for (const QChar c : title.toLower()) {
        if (c.isLetterOrNumber()) out += c;
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-'))) out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    return out;
}

QList<Scene> build() {
    QList<Scene> out;
    for (const PageEntry &e : pages::table()) {
        const QString title = QString::fromUtf8(e.title);
        const int index = e.index;
        out.append({QStringLiteral("page-%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(slug(title)), title,
                    [index](Stage &stage) { return openPage(stage, index); }});
    }
    out.append({QStringLiteral("notifications"), QStringLiteral("Notifikasi"), [](Stage &stage) -> QString {
                    (void)stage.navigator()->push(QStringLiteral("/notifications"));
                    return stage.waitShown(QStringLiteral("notificationScreen")) && stage.settle()
                               ? QString()
                               : missing(QStringLiteral("the notification centre"));
                }});
    out.append({QStringLiteral("menu-account"), QStringLiteral("Menu akun"), [](Stage &stage) -> QString {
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
    out.append({QStringLiteral("return-1-cari"), QStringLiteral("Retur: Cari"), [](Stage &stage) { return returnWizard(stage, 1); }});
    out.append({QStringLiteral("return-2-pilih"), QStringLiteral("Retur: Pilih"), [](Stage &stage) { return returnWizard(stage, 2); }});
    out.append({QStringLiteral("return-3-detail"), QStringLiteral("Retur: Detail"), [](Stage &stage) { return returnWizard(stage, 3); }});
    // From here on a shift is open.
    out.append({QStringLiteral("terminal-cart"), QStringLiteral("Terminal Kasir dengan keranjang"), &terminalWithCart, true});
    out.append({QStringLiteral("checkout"), QStringLiteral("Pembayaran"), &checkoutWithCart, true});
    out.append({QStringLiteral("dialog-shift-close"), QStringLiteral("Shift: Tutup Shift"), [](Stage &stage) -> QString {
                    if (!stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
                    if (QString e = openPage(stage, 2); !e.isEmpty()) return e;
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
    return out;
}

} // namespace

const QList<Scene> &scenes() {
    static const QList<Scene> all = build();
    return all;
}

const Scene *scene(const QString &id) {
    for (const Scene &s : scenes())
        if (s.id == id) return &s;
    return nullptr;
}

} // namespace gallery
