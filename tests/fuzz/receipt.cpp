// The thermal receipts (escpos_receipts::usbReceipt and bluetoothReceipt) of a sale whose texts
// come from outside: the input is a sale as JSON, {"sale_code", "cashier", "payment", "items":
// [{"name", "quantity", "price"}], "discount", "paid"}, read as the checkout reads its cart and
// the server's reply. Each receipt must be a well-formed command stream (no byte of a text ever
// reaches the printer as a command), print no more than a receipt holds whatever the texts'
// lengths, and be built in bounded time (the fuzz runs' -timeout; the replay's limit).

#include "fuzz_support.h"

#include "core/json.h"
#include "services/print/escpos_receipts.h"

#include <QDateTime>
#include <climits>
#include <cmath>

namespace {

// The printed characters of an ESC/POS stream as the builder writes it; a byte outside its
// commands and the printable Latin-1 range fails the input.
qsizetype printedCharacters(const QByteArray &stream) {
    const auto *p = reinterpret_cast<const unsigned char *>(stream.constData());
    const qsizetype n = stream.size();
    qsizetype printed = 0;
    const auto need = [&](qsizetype at, qsizetype count) { fuzz::check(at + count <= n, "a command is cut off"); };
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if ((c >= 0x20 && c < 0x7F) || c >= 0xA0) {
            ++printed;
            ++i;
            continue;
        }
        if (c == 0x0A) {
            ++i;
            continue;
        }
        if (c == 0x1C) { // FS . (kanji off)
            need(i, 2);
            fuzz::check(p[i + 1] == '.', "an unknown FS command");
            i += 2;
            continue;
        }
        if (c == 0x1D) { // GS ! n (size)
            need(i, 3);
            fuzz::check(p[i + 1] == '!', "an unknown GS command");
            i += 3;
            continue;
        }
        fuzz::check(c == 0x1B, "a control byte outside a command reached the printer");
        need(i, 2);
        switch (p[i + 1]) {
        case '@':
        case '2': i += 2; break;
        case 'a':
        case 'E':
        case 'd':
        case '3': need(i, 3); i += 3; break;
        case '$':
            need(i, 4);
            fuzz::check(p[i + 2] + 256 * p[i + 3] <= 576, "a position beyond the paper");
            i += 4;
            break;
        case '*': {
            need(i, 5);
            const qsizetype width = p[i + 3] + 256 * p[i + 4];
            need(i, 5 + 3 * width);
            i += 5 + 3 * width;
            break;
        }
        default: fuzz::fail("an unknown ESC command");
        }
    }
    return printed;
}

// Room on the paper for one text of the sale (the sale code, the cashier, the payment, a
// product's name): a few lines of 48 characters.
constexpr qsizetype kTextRoom = 8 * 48;
// The longest amount: "-Rp " and the 309 digits of the largest double with their points.
constexpr qsizetype kAmountRoom = 4 + 309 + 102;
// The fixed lines (titles, rules, labels, the date), the three texts and five amounts.
constexpr qsizetype kFixedCharacters = 1024 + 3 * kTextRoom + 5 * kAmountRoom;
// A line of the sale: its name, its subtotal and the quantity line's price.
constexpr qsizetype kCharactersPerItem = 32 + kTextRoom + 2 * kAmountRoom;

double number(const Json &object, const char *key) {
    const double d = json::doubleOf(object, key);
    return std::isfinite(d) ? d : 0.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::optional<Json> sale = json::parse(fuzz::bytes(data, size));
    if (!sale || !sale->is_object()) return 0;
    std::vector<ReceiptItem> items;
    double subtotal = 0;
    if (const Json *list = json::member(*sale, "items"); list && list->is_array()) {
        for (const Json &line : *list) {
            const int quantity = int(std::clamp<qint64>(json::intOf(line, "quantity", 1), 1, 9999));
            const double price = number(line, "price");
            items.emplace_back(json::textOf(line, "name"), quantity, price, quantity * price);
            subtotal += quantity * price;
        }
    }
    const double discount = number(*sale, "discount");
    const double total = subtotal - discount;
    const double paid = number(*sale, "paid");
    const ReceiptData receipt(json::textOf(*sale, "sale_code"), QDateTime(QDate(2025, 3, 7), QTime(9, 30)),
                              json::textOf(*sale, "cashier"), json::textOf(*sale, "payment"), subtotal, discount, total, paid,
                              std::max(0.0, paid - total), std::move(items));

    // What a receipt holds at most: its fixed lines, and per line of the sale a bounded number
    // of lines, whatever the texts.
    const qsizetype bound = kFixedCharacters + qsizetype(receipt.items.size()) * kCharactersPerItem;
    for (const QByteArray &stream : {escpos_receipts::usbReceipt(receipt), escpos_receipts::bluetoothReceipt(receipt)})
        fuzz::check(printedCharacters(stream) <= bound, "a receipt prints more than a receipt holds");
    return 0;
}
