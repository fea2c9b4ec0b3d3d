/*
 * Holds a period and the preset it came from, and arranges the preset buttons, the range field and
 * an optional extra widget in one row or stacked, by the room there is. Presets, the clear mark
 * and the picker follow one order: store the dates and the preset, run refresh, emit
 * periodChanged, call the change handler; listeners therefore read the new period. refresh also
 * calls arrange, because the length of the range text helps decide the arrangement. Resizes of the
 * filter and of its window lead to arrange too, which rebuilds the layout only when its answer
 * changes or it is forced.
 */
#include "screens/transaction/period_filter.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/screen_guard.h"
#include "core/utils/responsive.h"
#include "screens/transaction/history_icons.h"

namespace {

constexpr int kWideButtonWidth = 120;
constexpr int kEqualBoxWidth = 380;
constexpr int kTrailingWidth = 150;
constexpr int kButtonGap = 8;
constexpr int kWideFieldGap = 16;
constexpr int kTrailingGap = 12;
constexpr int kNarrowGap = 10;

QString buttonStyle(bool active) {
    if (active)
        return QStringLiteral(
            "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
            " border-radius: 10px; font-weight: bold; font-size: 12px; padding: 0 14px; }");
    return QStringLiteral(
        "QPushButton { background: palette(base); color: palette(button-text); border: 1px solid palette(mid);"
        " border-radius: 10px; font-weight: 600; font-size: 12px; padding: 0 14px; }"
        "QPushButton:hover { border-color: palette(highlight); }");
}

} // namespace

PeriodFilter::PeriodFilter(PeriodFilterOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("periodFilter"));

    // The day is read once, so that all the branches below agree even when midnight passes in
    // between.
    const QDate today = now().date();
    // A preset comes first, but only if the buttons are shown and its key is known; then a given
    // range; then the month so far. The last two set no preset, so no button is lit even where the
    // dates equal one.
    if (m_options.hasPresets && presetRange(m_options.initialPreset, today)) {
        const auto range = *presetRange(m_options.initialPreset, today);
        m_start = range.first;
        m_end = range.second;
        m_preset = m_options.initialPreset;
    } else if (m_options.initialRange) {
        m_start = m_options.initialRange->first;
        m_end = m_options.initialRange->second;
    } else {
        m_start = QDate(today.year(), today.month(), 1);
        m_end = today;
    }

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_buttonBox = new QWidget(this);
    m_buttonBox->setObjectName(QStringLiteral("periodPresetBox"));
    auto *buttonRow = new QHBoxLayout(m_buttonBox);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(kButtonGap);
    auto makePreset = [this, buttonRow](const char *name, const QString &label, const QString &key) {
        auto *b = new QPushButton(label, m_buttonBox);
        b->setObjectName(QLatin1String(name));
        b->setProperty("presetKey", key);
        b->setFixedHeight(m_options.buttonHeight);
        b->setCursor(Qt::PointingHandCursor);
        // The key is captured as a copy, since it is an argument that ends with the call.
        connect(b, &QPushButton::clicked, this, [this, key] { applyPreset(key); });
        buttonRow->addWidget(b);
        return b;
    };
    m_today = makePreset("presetToday", QStringLiteral("Hari Ini"), QStringLiteral("today"));
    m_week = makePreset("presetWeek", QStringLiteral("Minggu Ini"), QStringLiteral("week"));
    m_month = makePreset("presetMonth", QStringLiteral("Bulan Ini"), QStringLiteral("month"));
    // Without presets the box is hidden, not left out: refresh and arrange go through the three
    // buttons in either case.
    m_buttonBox->setVisible(m_options.hasPresets);

    m_rangeField = new QPushButton(this);
    m_rangeField->setObjectName(QStringLiteral("periodRangeField"));
    m_rangeField->setFixedHeight(m_options.buttonHeight);
    m_rangeField->setCursor(Qt::PointingHandCursor);
    m_rangeField->setStyleSheet(QStringLiteral(
        "#periodRangeField { background: palette(base); border: 1px solid palette(mid); border-radius: 12px; }"
        "#periodRangeField:hover { border-color: palette(highlight); }"));
    auto *fieldRow = new QHBoxLayout(m_rangeField);
    fieldRow->setContentsMargins(14, 0, 10, 0);
    fieldRow->setSpacing(10);
    const QColor accent = palette().color(QPalette::Highlight);
    auto *lead = new QLabel(m_rangeField);
    lead->setPixmap(history_icons::pixmap(history_icons::Shape::Calendar, accent, 20, devicePixelRatioF()));
    // The marks and the text let the mouse through, so that a press on them reaches the button and
    // opens the picker.
    lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rangeText = new QLabel(m_rangeField);
    m_rangeText->setObjectName(QStringLiteral("periodRangeText"));
    m_rangeText->setTextFormat(Qt::PlainText);
    m_rangeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text asks for no width of its own and takes what is left. A long range therefore does
    // not widen the field; elideRangeText cuts it to the width it was given.
    m_rangeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // eventFilter cuts the text again at each resize of this label.
    m_rangeText->installEventFilter(this);
    QFont f = m_rangeText->font();
    f.setWeight(QFont::DemiBold);
    m_rangeText->setFont(f);
    fieldRow->addWidget(lead);
    fieldRow->addWidget(m_rangeText, 1);
    // The clear mark stands in the chevron's place. As a button it takes its own clicks, so
    // pressing it does not open the picker as well.
    if (m_options.hasClearMark) {
        m_clearMark = new QToolButton(m_rangeField);
        m_clearMark->setObjectName(QStringLiteral("periodClearMark"));
        m_clearMark->setAutoRaise(true);
        m_clearMark->setCursor(Qt::PointingHandCursor);
        m_clearMark->setToolTip(QStringLiteral("Reset"));
        m_clearMark->setAccessibleName(m_clearMark->toolTip());
        ui::setButtonIcon(m_clearMark, QStringLiteral("close"), 16, QColor::fromRgba(AppTheme::slate400));
        connect(m_clearMark, &QToolButton::clicked, this, [this] { clearRange(); });
        fieldRow->addWidget(m_clearMark);
    } else {
        auto *trail = new QLabel(m_rangeField);
        trail->setPixmap(history_icons::pixmap(history_icons::Shape::ChevronDown,
                                               QColor::fromRgba(AppTheme::slate400), 18, devicePixelRatioF()));
        trail->setAttribute(Qt::WA_TransparentForMouseEvents);
        fieldRow->addWidget(trail);
    }
    connect(m_rangeField, &QPushButton::clicked, this, [this] { pickDateRange(); });

    // Forced, so that the first layout is built whatever m_arrangedNarrow holds. Until the filter
    // is visible only the window's width decides; the Show event brings the measured check.
    arrange(true);
    refresh();
}

QDateTime PeriodFilter::now() const {
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

std::optional<std::pair<QDate, QDate>> PeriodFilter::presetRange(const QString &key, QDate today) {
    if (key == QLatin1String("today")) return std::make_pair(today, today);
    // dayOfWeek counts Monday as 1, so a Thursday (4) goes back 3 days and a Monday none. The week
    // and the month both end today, not on their last day.
    if (key == QLatin1String("week")) return std::make_pair(today.addDays(-(today.dayOfWeek() - 1)), today);
    if (key == QLatin1String("month")) return std::make_pair(QDate(today.year(), today.month(), 1), today);
    return std::nullopt;
}

QString PeriodFilter::detectRange(QDate start, QDate end, QDate today) {
    // The first match wins, and the ranges can coincide: on a Monday "today" and "week" are the
    // same day, and the answer is "today". On Wednesday the 3rd the range from the 1st is both
    // week and month, and the answer is "week".
    for (const char *key : {"today", "week", "month"}) {
        const auto range = presetRange(QLatin1String(key), today);
        if (range && range->first == start && range->second == end) return QLatin1String(key);
    }
    return QStringLiteral("custom");
}

QString PeriodFilter::rangeText() const {
    return m_start.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
           m_end.toString(QStringLiteral("dd/MM/yyyy"));
}

void PeriodFilter::setTrailingWidget(QWidget *widget) {
    if (m_trailing == widget) return;
    // The widget belongs to the filter through its parent, so the one replaced is deleted here;
    // passing null just removes it.
    if (m_trailing) m_trailing->deleteLater();
    m_trailing = widget;
    if (widget) {
        widget->setParent(this);
        // A change of parent hides a widget, so it has to be shown again.
        widget->show();
    }
    // Forced, because the parts have changed even if narrow or wide has not.
    arrange(true);
}

void PeriodFilter::applyPreset(const QString &key) {
    const auto range = presetRange(key, now().date());
    // An unknown key changes nothing and tells nobody. A press on the preset already active does
    // go through, and so works as a reload.
    if (!range) return;
    m_start = range->first;
    m_end = range->second;
    m_preset = key;
    refresh();
    emit periodChanged();
    if (m_onChange) m_onChange(); // started, not awaited
}

void PeriodFilter::clearRange() {
    const QDate today = now().date();
    m_start = QDate(today.year(), today.month(), 1);
    m_end = today;
    // The dates now equal those of "month", but its button stays unlit.
    m_preset.clear();
    refresh();
    emit periodChanged();
    if (m_onChange) m_onChange(); // started, not awaited
}

ui::DateRangeOptions PeriodFilter::pickerOptions() const {
    ui::DateRangeOptions o;
    // The clock is read once for the picker. Without a lastDate function the last day lies
    // 31,536,000 seconds ahead, which is 365 days of 86,400: from 10 March 2024 to 10 March 2025.
    const QDateTime opened = now();
    o.firstDate = m_options.firstDate;
    o.lastDate = m_options.lastDate ? m_options.lastDate(opened) : opened.addSecs(31536000).date();
    o.initialRange = std::make_pair(m_start, m_end);
    o.language = m_options.pickerLanguage;
    o.forceLight = m_options.pickerForcedLight;
    return o;
}

QCoro::Task<> PeriodFilter::pickDateRange() {
    ui::ScreenGuard self(this); // a range picked after the page closed is dropped
    const ui::DateRangeOptions options = pickerOptions();
    const auto picked = co_await ui::pickDateRange(this, options);
    // Closing the picker without a range keeps the period and calls no handler.
    if (!self || !picked) co_return;
    co_await setPickedRange(picked->first, picked->second);
}

QCoro::Task<> PeriodFilter::setPickedRange(QDate start, QDate end) {
    m_start = start;
    m_end = end;
    // pickedRange, when set, outranks the older-style flag pickClearsPreset. Keep touches nothing
    // below, so a preset stays lit even if the picked dates are not its own.
    const PickedRangePreset rule =
        m_options.pickedRange.value_or(m_options.pickClearsPreset ? PickedRangePreset::Clear : PickedRangePreset::Keep);
    if (rule == PickedRangePreset::Clear) {
        m_preset.clear();
    } else if (rule == PickedRangePreset::Detect) {
        // With Detect, picking the 1st to the 17th on the 17th lights "month" as if its button had
        // been pressed. "custom" becomes an empty preset, which matches no button.
        const QString key = detectRange(m_start, m_end, now().date());
        m_preset = key == QLatin1String("custom") ? QString() : key;
    }
    refresh();
    emit periodChanged();
    // Unlike the presets, this waits for the handler, so whoever awaits this task goes on only
    // after the load. The filter may be gone by then, so code added after this line needs a guard.
    if (m_onChange) co_await m_onChange();
}

void PeriodFilter::refresh() {
    for (QPushButton *b : {m_today, m_week, m_month}) {
        // An empty m_preset equals none of the three keys, so no button is active.
        const bool active = b->property("presetKey").toString() == m_preset;
        b->setProperty("active", active);
        b->setStyleSheet(buttonStyle(active));
        if (active) {
            auto *shadow = new QGraphicsDropShadowEffect(b);
            shadow->setBlurRadius(6);
            shadow->setOffset(0, 2);
            shadow->setColor(QColor(0, 0, 0, 50));
            // The button owns its effect and deletes the one before, so repeated refreshes do not
            // pile up shadows; null in the other branch removes it.
            b->setGraphicsEffect(shadow);
        } else {
            b->setGraphicsEffect(nullptr);
        }
    }
    // The label may show a cut text, so the whole range is kept in this property and in the
    // field's accessible name.
    m_rangeText->setProperty("fullText", rangeText());
    m_rangeField->setAccessibleName(QStringLiteral("Periode ") + rangeText());
    elideRangeText();
    arrange(); // a longer range may need the arrangement of two rows
}

void PeriodFilter::elideRangeText() {
    const QString full = rangeText();
    // The width can be 0 before the first layout; the text then goes in whole and is cut at the
    // label's first resize.
    const int room = m_rangeText->width();
    const QString shown =
        room > 0 ? m_rangeText->fontMetrics().elidedText(full, Qt::ElideRight, room) : full;
    // setText makes the layout work again, and this runs at each resize of the label, so an
    // unchanged text is left alone.
    if (m_rangeText->text() != shown) m_rangeText->setText(shown);
}

void PeriodFilter::clearLayout(QLayout *layout) {
    // Only the layout items go; the widgets stay children of the filter and are placed again by
    // arrange. A nested layout is its own item, so it is deleted once, as inner, after being
    // emptied.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner;
        } else {
            delete item;
        }
    }
}

int PeriodFilter::oneRowWidth() const {
    int need = 0;
    // An equal box takes 380 + 16 = 396 pixels; three fixed buttons take 3 * 120 + 2 * 8 + 16 =
    // 392.
    if (m_options.hasPresets)
        need += (m_options.wideLayout == PeriodWideLayout::EqualBox ? kEqualBoxWidth : 3 * kWideButtonWidth + 2 * kButtonGap) +
                kWideFieldGap;
    // The range field with its whole text beside its marks.
    auto *field = static_cast<QHBoxLayout *>(m_rangeField->layout());
    const QMargins m = field->contentsMargins();
    int parts = 0;
    need += m.left() + m.right();
    for (int i = 0; i < field->count(); ++i) {
        QWidget *w = field->itemAt(i)->widget();
        if (!w || w->isHidden()) continue;
        // The text is measured from the whole range with 2 pixels to spare. The label's own hint
        // would follow the cut text and report that one row fits when it does not.
        need += w == m_rangeText ? m_rangeText->fontMetrics().horizontalAdvance(rangeText()) + 2 : w->sizeHint().width();
        ++parts;
    }
    // Three visible parts have two gaps between them, 20 pixels at a spacing of 10.
    need += std::max(0, parts - 1) * field->spacing();
    if (m_trailing) need += kTrailingGap + kTrailingWidth;
    return need;
}

void PeriodFilter::arrange(bool force) {
    // Narrow on a narrow window, and where the filter has less room than one row needs to show
    // its whole range (a page beside the open side menu).
    const bool short_ = isVisible() && width() > 0 && width() < oneRowWidth();
    // Either reason gives 1; a window of exactly narrowBelow still counts as wide. oneRowWidth
    // does not depend on the present arrangement, so the answer does not flip back once the parts
    // are stacked.
    const int narrow = Responsive::windowSize(this).width() < m_options.narrowBelow || short_ ? 1 : 0;
    // Resizes come often and mostly change nothing. A caller that has changed the parts themselves
    // has to pass force.
    if (!force && narrow == m_arrangedNarrow) return;
    // Stored before the rebuild, so that a resize during it finds the new answer and, if it still
    // holds, returns at once.
    m_arrangedNarrow = narrow;
    clearLayout(m_column);

    // The preset buttons inside their box.
    const bool equal = narrow ? m_options.narrowLayout == PeriodNarrowLayout::EqualShares
                              : m_options.wideLayout == PeriodWideLayout::EqualBox;
    auto *buttonRow = static_cast<QHBoxLayout *>(m_buttonBox->layout());
    // The buttons keep their settings from the last arrangement, so each branch has to undo the
    // others. setFixedWidth pins both minimum and maximum; QWIDGETSIZE_MAX lifts the upper limit
    // again.
    for (QPushButton *b : {m_today, m_week, m_month}) {
        if (equal) {
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // Equal stretch shares out the box: at 380 pixels with two gaps of 8, each button gets
            // about 121.
            buttonRow->setStretchFactor(b, 1);
        } else if (!narrow) {
            b->setFixedWidth(kWideButtonWidth);
            buttonRow->setStretchFactor(b, 0);
        } else {
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
            b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            buttonRow->setStretchFactor(b, 0);
        }
    }
    if (!narrow && equal) {
        m_buttonBox->setFixedWidth(kEqualBoxWidth);
    } else {
        m_buttonBox->setMinimumWidth(0);
        m_buttonBox->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_buttonBox->setSizePolicy(narrow && equal ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);

    if (m_trailing) {
        // Stacked, the extra widget may take the full width, so the width fixed for one row is
        // lifted.
        if (narrow) {
            m_trailing->setMinimumWidth(0);
            m_trailing->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            m_trailing->setFixedWidth(kTrailingWidth);
        }
    }

    if (!narrow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        if (m_options.hasPresets) {
            row->addWidget(m_buttonBox);
            row->addSpacing(kWideFieldGap);
        }
        // The field takes what the fixed parts leave: of 900 pixels, three fixed buttons with
        // their gap use 392 and the extra widget with its gap 162, leaving 346.
        row->addWidget(m_rangeField, 1);
        if (m_trailing) {
            row->addSpacing(kTrailingGap);
            row->addWidget(m_trailing);
        }
        m_column->addLayout(row);
        // The stretch takes spare height, so the row stays at the top.
        m_column->addStretch(1);
        placeNow();
        return;
    }
    if (m_options.hasPresets) {
        if (equal) {
            m_column->addWidget(m_buttonBox);
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            row->addWidget(m_buttonBox);
            // The buttons keep their own widths at the left; the stretch fills the rest of the
            // row.
            row->addStretch(1);
            m_column->addLayout(row);
        }
        m_column->addSpacing(kNarrowGap);
    }
    m_column->addWidget(m_rangeField);
    if (m_trailing) {
        m_column->addSpacing(kNarrowGap);
        m_column->addWidget(m_trailing);
    }
    m_column->addStretch(1);
    placeNow();
}

void PeriodFilter::placeNow() {
    // The parts take their places in this pass, so that the range is cut (or not) for the room
    // it has now, not for the room of the arrangement before.
    if (isVisible()) m_column->activate();
}

void PeriodFilter::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool PeriodFilter::event(QEvent *event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // The arrangement follows the window's width, which may change without this one's.
        if (window() != m_watchedWindow) {
            // After a move to another window the filter stops listening to the old one before it
            // follows the new one.
            if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = window();
            // A filter that is its own window needs no event filter, as resizeEvent already covers
            // it.
            if (m_watchedWindow != this) m_watchedWindow->installEventFilter(this);
        }
        // Runs even if the window is the same: from Show on isVisible is true, so the filter's own
        // width counts for the first time.
        arrange();
    }
    return QWidget::event(event);
}

bool PeriodFilter::eventFilter(QObject *watched, QEvent *event) {
    // Both cases only react; the event then goes on to its receiver through the base class.
    if (watched == m_rangeText && event->type() == QEvent::Resize) elideRangeText();
    if (watched == m_watchedWindow && watched != this && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}
