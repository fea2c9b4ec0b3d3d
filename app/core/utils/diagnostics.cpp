/*
 * Writes a line as UTF-8 to standard output, or hands it to the sink function when one is set.
 */
#include "core/utils/diagnostics.h"

#include <cstdio>

namespace diagnostics {

namespace {
std::function<void(const QString &)> &sink() {
    static std::function<void(const QString &)> s;
    return s;
}
} // namespace

void line(const QString &text) {
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so none waits in the buffer if the program dies.
    std::fflush(stdout);
}

void setSink(std::function<void(const QString &)> s) { sink() = std::move(s); }

} // namespace diagnostics
