/*
 * Shows a row of page buttons for a current and a last page. setPages() stores the two numbers and
 * rebuild() derives everything visible from them: it discards the old number buttons, makes new
 * ones, updates the arrows or the summary, and shows or hides the bar. A click changes nothing
 * here; it only emits pageRequested(), and the highlight moves when the owner calls setPages().
 * The constructor creates the parts of one form and leaves the other form's pointers null, which
 * rebuild() tests.
 */
#include "core/ui/page_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/page_numbers.h"

namespace ui {

namespace {

const QColor kAccent = QColor::fromRgba(AppTheme::accent);
const QColor kGrey = QColor::fromRgba(AppTheme::slate400);

// The current page returns early and so has no hover tint. Zero padding leaves the whole small
// square to the figures.
QString numberStyle(bool current, PageBar::Form form) {
    if (current)
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                              " padding: 0; font-weight: bold; font-size: 12px; }")
            .arg(kAccent.name());
    const QString border = form == PageBar::Form::Inventory ? QStringLiteral("1px solid palette(mid)") : QStringLiteral("none");
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: %2; border-radius: 8px;"
                          " padding: 0; font-weight: bold; font-size: 12px; }"
                          "QPushButton:hover { background: rgba(16,185,129,0.10); }")
        .arg(QColor::fromRgba(AppTheme::slate500).name(), border);
}

} // namespace

PageBar::PageBar(Form form, QWidget *parent) : QWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("pageBar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: palette(mid); border: none;"));
    outer->addWidget(line);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    outer->addLayout(row);
    // A layout of its own, so rebuild() can empty it without touching the arrows or the summary.
    // It has no owner until one of the branches below adds it to the row.
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(6);

    if (form == Form::Journal) {
        auto arrow = [this](const char *name, const QString &iconName, const QString &tip) {
            auto *b = new QToolButton(this);
            b->setObjectName(QLatin1String(name));
            b->setToolTip(tip);
            b->setAccessibleName(tip);
            b->setFixedSize(36, 36);
            b->setAutoRaise(true);
            // Only records the name; rebuild() sets the picture, because its colour depends on
            // whether the arrow is enabled.
            b->setProperty("iconName", iconName);
            b->setCursor(Qt::PointingHandCursor);
            return b;
        };
        m_previous = arrow("pageBarPrevious", QStringLiteral("chevron_left"), QStringLiteral("Halaman sebelumnya"));
        m_next = arrow("pageBarNext", QStringLiteral("chevron_right"), QStringLiteral("Halaman berikutnya"));
        connect(m_previous, &QToolButton::clicked, this, [this] {
            // The page is read at the time of the click, so this one connection stays right after
            // every setPages().
            if (m_current > 1) emit pageRequested(m_current - 1);
        });
        connect(m_next, &QToolButton::clicked, this, [this] {
            if (m_current < m_last) emit pageRequested(m_current + 1);
        });
        row->addStretch(1);
        row->addWidget(m_previous);
        row->addLayout(m_numbers);
        row->addWidget(m_next);
        row->addStretch(1);
    } else {
        m_summary = new QLabel(this);
        m_summary->setObjectName(QStringLiteral("pageBarSummary"));
        m_summary->setTextFormat(Qt::PlainText);
        m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kGrey.name()));
        row->addWidget(m_summary);
        row->addStretch(1);
        row->addLayout(m_numbers);
    }
    // Comes last because it uses the widgets made above. At page 1 of 1 it leaves the bar hidden.
    rebuild();
}

void PageBar::setPages(int current, int last) {
    // Settled first, because clamp needs an upper bound of at least 1: (9, 4) becomes page 4 of 4,
    // and (0, 0) becomes 1 of 1.
    m_last = std::max(1, last);
    m_current = std::clamp(current, 1, m_last);
    rebuild();
}

void PageBar::rebuild() {
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem *item = m_numbers->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->setObjectName(QString()); // gone for lookups by name at once
            w->hide();
            // Not deleted at once: a click on one of these buttons can lead through
            // pageRequested() and setPages() back to here while its signal is still being
            // delivered. Hiding it first keeps it off the screen until then.
            w->deleteLater();
        }
        delete item;
    }
    // Page 5 of 10 gives 1, gap, 3, 4, 5, 6, 7, gap, 10; page 4 of 10 gives 1 to 6, gap, 10, since
    // 1 and 2 are adjacent.
    m_shown = pageNumbers(m_current, m_last);
    const int side = m_form == Form::Journal ? 36 : 32;
    for (int page : m_shown) {
        // The gap is a marker in the list, not a page, so it must be caught before a button is
        // made for it.
        if (page == kPageGap) {
            auto *gap = new QLabel(QStringLiteral("..."), this);
            gap->setObjectName(QStringLiteral("pageBarGap"));
            gap->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(kGrey.name()));
            m_numbers->addWidget(gap);
            continue;
        }
        auto *b = new QPushButton(QString::number(page), this);
        b->setObjectName(QStringLiteral("pageBarNumber"));
        b->setProperty("page", page);
        b->setProperty("current", page == m_current);
        b->setAccessibleName(QStringLiteral("Halaman %1").arg(page));
        b->setFixedSize(side, side);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(numberStyle(page == m_current, m_form));
        // Captured by value, so each button keeps its own number after the loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, page] { emit pageRequested(page); });
        m_numbers->addWidget(b);
    }
    // Both arrows are made together, so testing one is enough. Their enabled state is set before
    // the icons, whose colour is chosen from it.
    if (m_previous) {
        m_previous->setEnabled(m_current > 1);
        m_next->setEnabled(m_current < m_last);
        setButtonIcon(m_previous, QStringLiteral("chevron_left"), 22, m_previous->isEnabled() ? kAccent : kGrey);
        setButtonIcon(m_next, QStringLiteral("chevron_right"), 22, m_next->isEnabled() ? kAccent : kGrey);
    }
    if (m_summary)
        m_summary->setText(QStringLiteral("Halaman %1 dari %2").arg(m_current).arg(m_last));
    // (A bar without a parent is never shown: it would open as a window of its own.)
    if (m_last <= 1) hide();
    else if (parentWidget()) show();
}

} // namespace ui
