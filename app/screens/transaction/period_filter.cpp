#include "screens/transaction/period_filter.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include "core/app_theme.h"
#include "core/utils/responsive.h"
#include "screens/transaction/history_icons.h"

namespace {

constexpr int kControlHeight = 46;
constexpr int kWideButtonWidth = 120;

QString buttonStyle(bool active) {
    if (active)
        return QStringLiteral(
            "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
            " border-radius: 12px; font-weight: bold; padding: 0 14px; }");
    return QStringLiteral(
        "QPushButton { background: transparent; color: palette(text); border: 1.5px solid #E2E8F0;"
        " border-radius: 12px; font-weight: 600; padding: 0 14px; }"
        "QPushButton:hover { border-color: palette(highlight); }");
}

} // namespace

PeriodFilter::PeriodFilter(PeriodFilterOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("periodFilter"));

    const QDate today = now().date();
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

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);

    auto makePreset = [this](const char *name, const QString &label, const QString &key) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(QLatin1String(name));
        b->setProperty("presetKey", key);
        b->setFixedHeight(kControlHeight);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, key] { applyPreset(key); });
        b->setVisible(m_options.hasPresets);
        return b;
    };
    m_today = makePreset("presetToday", QStringLiteral("Hari Ini"), QStringLiteral("today"));
    m_week = makePreset("presetWeek", QStringLiteral("Minggu Ini"), QStringLiteral("week"));
    m_month = makePreset("presetMonth", QStringLiteral("Bulan Ini"), QStringLiteral("month"));

    m_rangeField = new QPushButton(this);
    m_rangeField->setObjectName(QStringLiteral("periodRangeField"));
    m_rangeField->setFixedHeight(kControlHeight);
    m_rangeField->setCursor(Qt::PointingHandCursor);
    m_rangeField->setStyleSheet(QStringLiteral(
        "#periodRangeField { background: palette(base); border: 1.5px solid #E2E8F0; border-radius: 12px; }"
        "#periodRangeField:hover { border-color: palette(highlight); }"));
    auto *fieldRow = new QHBoxLayout(m_rangeField);
    fieldRow->setContentsMargins(14, 0, 12, 0);
    fieldRow->setSpacing(10);
    const QColor accent = palette().color(QPalette::Highlight);
    auto *lead = new QLabel(m_rangeField);
    lead->setPixmap(history_icons::pixmap(history_icons::Shape::Calendar, accent, 20, devicePixelRatioF()));
    lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rangeText = new QLabel(m_rangeField);
    m_rangeText->setObjectName(QStringLiteral("periodRangeText"));
    m_rangeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_rangeText->font();
    f.setWeight(QFont::DemiBold);
    m_rangeText->setFont(f);
    auto *trail = new QLabel(m_rangeField);
    trail->setPixmap(history_icons::pixmap(history_icons::Shape::ChevronDown, QColor::fromRgba(AppTheme::slate400), 18,
                                           devicePixelRatioF()));
    trail->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(lead);
    fieldRow->addWidget(m_rangeText, 1);
    fieldRow->addWidget(trail);
    connect(m_rangeField, &QPushButton::clicked, this, [this] { pickDateRange(); });

    arrange();
    refresh();
}

QDateTime PeriodFilter::now() const {
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

std::optional<std::pair<QDate, QDate>> PeriodFilter::presetRange(const QString &key, QDate today) {
    if (key == QLatin1String("today")) return std::make_pair(today, today);
    if (key == QLatin1String("week")) return std::make_pair(today.addDays(-(today.dayOfWeek() - 1)), today);
    if (key == QLatin1String("month")) return std::make_pair(QDate(today.year(), today.month(), 1), today);
    return std::nullopt;
}

QString PeriodFilter::rangeText() const {
    return m_start.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
           m_end.toString(QStringLiteral("dd/MM/yyyy"));
}

void PeriodFilter::applyPreset(const QString &key) {
    const auto range = presetRange(key, now().date());
    if (!range) return;
    m_start = range->first;
    m_end = range->second;
    m_preset = key;
    refresh();
    emit periodChanged();
    if (m_onChange) m_onChange(); // started, not awaited
}

ui::DateRangeOptions PeriodFilter::pickerOptions() const {
    ui::DateRangeOptions o;
    const QDateTime opened = now();
    o.firstDate = m_options.firstDate;
    o.lastDate = m_options.lastDate ? m_options.lastDate(opened) : opened.addSecs(31536000).date();
    o.initialRange = std::make_pair(m_start, m_end);
    o.language = m_options.pickerLanguage;
    return o;
}

QCoro::Task<> PeriodFilter::pickDateRange() {
    QPointer<PeriodFilter> self(this);
    const auto picked = co_await ui::pickDateRange(this, pickerOptions());
    if (!self || !picked) co_return;
    m_start = picked->first;
    m_end = picked->second;
    if (m_options.pickClearsPreset) m_preset.clear();
    refresh();
    emit periodChanged();
    if (m_onChange) co_await m_onChange();
}

void PeriodFilter::refresh() {
    for (QPushButton *b : {m_today, m_week, m_month}) {
        const bool active = b->property("presetKey").toString() == m_preset;
        b->setProperty("active", active);
        b->setStyleSheet(buttonStyle(active));
    }
    m_rangeText->setText(rangeText());
}

void PeriodFilter::arrange() {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_arrangedNarrow) return;
    m_arrangedNarrow = narrow;
    for (QWidget *w : {static_cast<QWidget *>(m_today), static_cast<QWidget *>(m_week),
                       static_cast<QWidget *>(m_month), static_cast<QWidget *>(m_rangeField)})
        m_grid->removeWidget(w);
    for (int c = 0; c < 4; ++c) m_grid->setColumnStretch(c, 0);

    if (!m_options.hasPresets) {
        m_grid->addWidget(m_rangeField, 0, 0, 1, 4);
        m_grid->setColumnStretch(0, 1);
        return;
    }
    const QList<QPushButton *> buttons{m_today, m_week, m_month};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = buttons[i];
        if (narrow) {
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
            b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            b->setFixedWidth(kWideButtonWidth);
        }
        m_grid->addWidget(b, 0, i);
    }
    if (narrow) {
        m_grid->setColumnStretch(3, 1);
        m_grid->addWidget(m_rangeField, 1, 0, 1, 4);
    } else {
        m_grid->addWidget(m_rangeField, 0, 3);
        m_grid->setColumnStretch(3, 1);
    }
}

void PeriodFilter::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool PeriodFilter::event(QEvent *event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) arrange();
    return QWidget::event(event);
}
