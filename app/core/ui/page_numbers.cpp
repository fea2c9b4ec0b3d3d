#include "core/ui/page_numbers.h"

#include <QtGlobal>

#include <algorithm>

namespace ui {

QList<int> pageNumbers(int current, int last) {
    last = std::max(1, last);
    current = std::clamp(current, 1, last);
    QList<int> pages{1};
    // In 64 bits: a server's last page may be INT_MAX, and current + 2 must not overflow.
    const int high = int(std::min<qint64>(qint64(last) - 1, qint64(current) + 2));
    for (int p = std::max(2, current - 2); p <= high; ++p) pages << p;
    if (last > 1) pages << last;
    QList<int> out;
    int previous = 0;
    for (int p : pages) {
        if (previous && p > previous + 1) out << kPageGap;
        out << p;
        previous = p;
    }
    return out;
}

} // namespace ui
