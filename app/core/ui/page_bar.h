#pragma once
// The one page bar of the lists that page (pageNumbers() decides which numbers show, with
// "..." marks between numbers that are not adjacent). Two forms:
//
//   Journal   - a thin line along its top, then one centred row: the previous arrow, the
//               number buttons (36 x 36) and the next arrow. Arrows in the accent colour when
//               enabled, grey and inert when not.
//   Inventory - "Halaman X dari Y" in small grey text at the left, the number buttons
//               (32 x 32, unfilled ones outlined) at the right; no arrows.
//
// The current page is filled in the accent colour with white figures, the others unfilled
// with grey figures. A press on a number, the current one included, or on an enabled arrow
// emits pageRequested(page); the owner sets its page and loads, then calls setPages().
// The bar hides itself while the last page is 1 or less; the owner also hides it over an
// empty list.
//
// Objects: "pageBar", "pageBarPrevious", "pageBarNext", one "pageBarNumber" per number
// (property "page"), one "pageBarGap" per "..." mark, and "pageBarSummary" (inventory form).

#include <QList>
#include <QWidget>

#include "core/ui/page_numbers.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace ui {

class PageBar : public QWidget {
    Q_OBJECT
public:
    enum class Form { Journal, Inventory };

    explicit PageBar(Form form, QWidget *parent = nullptr);

    // Shows pages 1..last with `current` highlighted (held to 1..last).
    void setPages(int current, int last);
    int currentPage() const { return m_current; }
    int lastPage() const { return m_last; }
    Form form() const { return m_form; }

    // The numbers shown, in order, kPageGap standing for "...".
    QList<int> shownNumbers() const { return m_shown; }

signals:
    void pageRequested(int page);

private:
    void rebuild();

    Form m_form;
    int m_current = 1;
    int m_last = 1;
    QList<int> m_shown;
    QHBoxLayout *m_numbers = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_summary = nullptr;
};

} // namespace ui
