/*
 * Rethrows a stored exception to find its type and turn it into text.
 */
#include "core/utils/errors.h"

namespace errors {

QString text(const std::exception_ptr &error, const QString &fallback, EmptyText empty) {
    try {
        // `error` must hold an exception, as rethrowing a null pointer is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        return message.isEmpty() && empty == EmptyText::UseFallback ? fallback : message;
    } catch (...) {
        return fallback;
    }
}

} // namespace errors
