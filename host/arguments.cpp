/*
 * Turns raw argv bytes into checked UTF-8 strings by way of UTF-16, the unit in which the length
 * limit and the surrogate check count.
 */
#include "arguments.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace host {

std::string argumentToUtf8(const char *raw) {
    if (!raw) return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(raw));
    if (decoder.hasError()) return {};
    if (text.size() > kMaxArgumentUnits) text.truncate(kMaxArgumentUnits);
    // A cut at the limit can separate a surrogate pair; the high half left at the end then empties
    // the whole argument.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return {};
            ++i;
        } else if (c.isLowSurrogate()) {
            return {};
        }
    }
    return text.toStdString();
}

std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv) {
    std::vector<std::string> out;
    if (!argv) return out;
    // A rejected argument still adds an empty string, so positions hold: argv[3] is out[2].
    for (int i = 1; i < argc; ++i) out.push_back(argumentToUtf8(argv[i]));
    return out;
}

} // namespace host
