#pragma once
// ESC/POS commands spelled out byte by byte, for expected receipts that do not come from the
// builder under test.

#include <QByteArray>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace escpos_bytes {

// Expected bytes spelled out, independent of the builder.
inline QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(static_cast<char>(v));
    return b;
}
inline QByteArray pos(int dots) { return bytes({0x1B, 0x24, dots & 0xFF, dots >> 8}); }
inline QByteArray align(int digit) { return bytes({0x1B, 0x61, '0' + digit}); }
inline QByteArray bold(bool on) { return bytes({0x1B, 0x45, on ? 1 : 0}); }
inline QByteArray size(int n) { return bytes({0x1D, 0x21, n}); }
inline const QByteArray FS = bytes({0x1C, 0x2E});
inline const QByteArray LF = "\n";
inline const QByteArray RESET = bytes({0x1B, 0x40});
inline QByteArray feed(int n) { return bytes({0x1B, 0x64, n}); }
inline QByteArray dashes() { return QByteArray(48, '-'); }

// The printable form of a stream, so a mismatch shows where the bytes part.
inline std::string show(const QByteArray &b) {
    std::string out;
    char buf[8];
    for (unsigned char c : b) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        }
    }
    return out;
}

} // namespace escpos_bytes
