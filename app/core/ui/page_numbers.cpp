#include "core/ui/page_numbers.h"

#include <algorithm>

namespace ui {

QList<int> pageNumbers(int current, int last) {
    last = std::max(1, last);
    current = std::clamp(current, 1, last);
    QList<int> pages{1};
    for (int p = std::max(2, current - 2); p <= std::min(last - 1, current + 2); ++p) pages << p;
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
