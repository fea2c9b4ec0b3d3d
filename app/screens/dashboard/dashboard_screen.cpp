/*
 * Shows the signed-in user either the admin figures of a period or the cashier's own shift, and
 * replaces that whole view whenever its inputs change. A preset or picked range goes from the
 * period bar through loadDashboard to the sign-in state, and the outcome is read back from there
 * when rebuild next runs buildAdminView. The sign-in state's change signal, a resize that alters
 * layoutKey and a show after a missed change all end in rebuild. The period bar is made once and
 * moved from view to view, so it must leave the old view before that view is deleted.
 */
#include "screens/dashboard/dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "core/ui/widgets.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"

using namespace reports;

namespace {

// A view that scrolls up and down, its content ("contentName") a column within the page's
// padding (none above); the column goes to `column`.
QScrollArea *scrollingView(const QString &objectName, const QString &contentName, const QMargins &pad, QWidget *parent,
                           QVBoxLayout **column) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget;
    host->setObjectName(contentName);
    *column = new QVBoxLayout(host);
    (*column)->setContentsMargins(pad.left(), 0, pad.right(), pad.bottom());
    (*column)->setSpacing(0);
    // The scroll area becomes the owner of the host, which was created without a parent. The host
    // needs its layout before this call, or its content would not show.
    scroll->setWidget(host);
    return scroll;
}

const QString kAdminPermission = QStringLiteral("bump_report.view");

} // namespace

DashboardScreen::DashboardScreen(AuthProvider *auth, Navigate onNavigate, QWidget *parent,
                                 std::function<QDateTime()> clock)
    : QWidget(parent), m_auth(auth), m_onNavigate(std::move(onNavigate)), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    // The admin period bar: "Bulan Ini" on opening, picker from 2020-01-01, a picked range
    // selects the preset it equals, the narrow arrangement below 600 with equal buttons.
    PeriodFilterOptions period;
    period.initialPreset = QStringLiteral("month");
    period.firstDate = QDate(2020, 1, 1);
    period.pickedRange = PickedRangePreset::Detect;
    period.narrowBelow = kAdminNarrowBelow;
    period.buttonHeight = 46;
    period.wideLayout = PeriodWideLayout::FixedButtons;
    period.narrowLayout = PeriodNarrowLayout::EqualShares;
    period.now = m_clock;
    m_filter = new PeriodFilter(period, this);
    // Stays hidden until buildAdminView places it; its dates and preset can be read all the same.
    m_filter->hide();
    m_filter->setChangeHandler([this]() -> QCoro::Task<> {
        loadDashboard(); // not awaited: the view follows the sign-in state
        co_return;
    });

    // Without a sign-in state there is no signal to follow, and showsAdminView is false, so the
    // page keeps to the cashier view.
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, [this] {
            // A page the shell keeps hidden catches up when it is shown again.
            if (isVisible()) rebuild();
            else m_stale = true;
        });
    // Needs m_body and m_filter, both made above: rebuild moves the one and fills the other.
    rebuild();

    // The first load runs after the first frame, for a user who holds the key.
    QTimer::singleShot(0, this, [this] {
        // The permission is read when the timer fires, not when the page is made. With the page as
        // context object, the call is dropped if the page is destroyed first.
        if (m_auth && m_auth->hasPermission(kAdminPermission)) loadDashboard();
    });
}

// The result of presetRange is dereferenced unchecked, so only the three known keys may reach it:
// "custom" or an empty key ends up as "month".
std::pair<QDate, QDate> DashboardScreen::rangeForPreset(const QString &key, QDate today) {
    if (key == QLatin1String("today") || key == QLatin1String("week")) return *PeriodFilter::presetRange(key, today);
    return *PeriodFilter::presetRange(QStringLiteral("month"), today);
}

QString DashboardScreen::detectRange(QDate start, QDate end, QDate today) {
    return PeriodFilter::detectRange(start, end, today);
}

QString DashboardScreen::formatDate(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString DashboardScreen::formatTime(const QString &text) {
    const QDateTime at = parseReportDateTime(text, /*toUtc=*/false);
    if (!at.isValid()) return text;
    return at.time().toString(QStringLiteral("HH:mm"));
}

bool DashboardScreen::showsAdminView() const { return m_auth && m_auth->hasPermission(kAdminPermission); }

QString DashboardScreen::preset() const {
    const QString key = m_filter->preset();
    return key.isEmpty() ? QStringLiteral("custom") : key;
}

QDate DashboardScreen::startDate() const { return m_filter->startDate(); }
QDate DashboardScreen::endDate() const { return m_filter->endDate(); }

void DashboardScreen::applyPreset(const QString &key) { m_filter->applyPreset(key); }

QCoro::Task<> DashboardScreen::pickDateRange() { return m_filter->pickDateRange(); }

// Only starts the request. The loading flag, the data and the failure message are read from m_auth
// by buildAdminView at a later rebuild.
void DashboardScreen::loadDashboard() {
    if (!m_auth) return;
    // The earlier date goes first; the state keeps the two as they are.
    QDate start = m_filter->startDate();
    QDate end = m_filter->endDate();
    // Swaps the local copies only: a range held as 2025-03-10 to 2025-03-01 is requested as
    // 2025-03-01 to 2025-03-10.
    if (start > end) std::swap(start, end);
    m_auth->loadAdminDashboard(formatDate(start), formatDate(end)); // not awaited
}

double DashboardScreen::spacer(double size) const { return Responsive::spacer(this, size); }

// Packs what the built view depends on into one number: bit 0 for a narrow window, bit 1 for a low
// one, the left padding from bit 2 and the bottom padding from bit 8. A left padding up to 63
// stays clear of the bottom one. A window 500 wide and 800 high with paddings 16 and 24 gives 1 +
// 64 + 6144 = 6209.
int DashboardScreen::layoutKey() const {
    const QSizeF window = Responsive::windowSize(this);
    const QMargins pad = Responsive::padding(this);
    return (window.width() < kAdminNarrowBelow ? 1 : 0) | (window.height() < 700 ? 2 : 0) | (pad.left() << 2) |
           (pad.bottom() << 8);
}

void DashboardScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_stale) rebuild();
}

void DashboardScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resizing within the same layout class keeps the view, and with it the scroll position; only
    // a changed key pays for a new one.
    if (layoutKey() != m_builtKey) rebuild();
}

void DashboardScreen::rebuild() {
    // The period bar outlives the views: take it out of the old one first.
    m_filter->hide();
    // As a child of the old view the bar would be deleted along with it, leaving m_filter
    // dangling.
    m_filter->setParent(this);
    if (m_view) {
        m_body->removeWidget(m_view);
        m_view->hide();
        m_view->setParent(nullptr); // out of the page now; deleted once its events are done
        m_view->deleteLater();
    }
    // Recorded before the view is built, so later resizes are compared with the layout this view
    // was made for.
    m_builtKey = layoutKey();
    m_stale = false;
    m_view = showsAdminView() ? buildAdminView() : buildCashierView();
    m_body->addWidget(m_view);
}

// Uses m_auth unchecked: rebuild comes here only after showsAdminView has found it set.
QWidget *DashboardScreen::buildAdminView() {
    // The bar is not placed while loading, so it stays hidden as rebuild left it.
    if (m_auth->isDashboardLoading()) {
        QWidget *page = ui::loadingPage(QStringLiteral("dashboardLoading"), this);
        page->setObjectName(QStringLiteral("dashboardAdminView"));
        return page;
    }
    const bool narrow = Responsive::windowSize(this).width() < kAdminNarrowBelow;
    const QMargins pad = Responsive::padding(this);

    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = scrollingView(QStringLiteral("dashboardAdminView"), QStringLiteral("dashboardAdminContent"), pad, this, &column);
    QWidget *host = scroll->widget();

    const Json &data = m_auth->adminDashboardData();
    if (!data.is_object()) {
        // Without data the period bar stays, so a preset or a pick tries again.
        m_filter->setParent(host);
        // Changing the parent hides a widget, so the bar has to be shown again after each move.
        m_filter->show();
        column->addWidget(m_filter);
        column->addStretch(1);
        auto *failure = textLabel(QStringLiteral("Tidak dapat memuat data dashboard"), host, 15, false,
                                  QColor::fromRgba(kMutedText));
        failure->setObjectName(QStringLiteral("dashboardFailure"));
        failure->setAlignment(Qt::AlignCenter);
        column->addWidget(failure);
        const QString reason = m_auth->adminDashboardMessage();
        if (!reason.isEmpty()) {
            auto *message = textLabel(reason, host, 12, false, QColor::fromRgba(kGrey));
            message->setObjectName(QStringLiteral("dashboardFailureMessage"));
            message->setAlignment(Qt::AlignCenter);
            message->setWordWrap(true);
            column->addSpacing(6);
            column->addWidget(message);
        }
        // Twice the stretch above the message: of 300 spare pixels, 100 go above it and 200 below.
        column->addStretch(2);
        return scroll;
    }

    if (m_auth->hasActiveShift()) {
        column->addWidget(buildShiftBanner(QStringLiteral("Shift Aktif"), QStringLiteral("Buka Terminal"), host));
        column->addSpacing(int(spacer(16)));
    }
    m_filter->setParent(host);
    m_filter->show();
    column->addWidget(m_filter);
    column->addSpacing(int(spacer(16)));
    addAdminSections(column, data, narrow, host);
    // Takes up the spare height, so short content stays at the top.
    column->addStretch(1);
    return scroll;
}

QWidget *DashboardScreen::buildShiftBanner(const QString &title, const QString &buttonText, QWidget *parent) {
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("shiftBanner"));
    banner->setAttribute(Qt::WA_StyledBackground, true);
    const QColor green = QColor::fromRgba(kGreen);
    // The selector names the object because QLabel is a QFrame too: a plain QFrame rule would draw
    // the border around each label in the banner.
    banner->setStyleSheet(QStringLiteral("QFrame#shiftBanner { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(cssColor(green, 0.10), cssColor(green, 0.30)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(ui::iconLabel(QStringLiteral("storefront"), 28, banner, green));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = textLabel(title, banner, 15, true, green);
    name->setObjectName(QStringLiteral("shiftBannerTitle"));
    texts->addWidget(name);
    QString status = QStringLiteral("Shift sedang aktif");
    const Json &shift = m_auth->activeShift();
    const Json *opened = json::member(shift, "opened_at");
    // A shift whose "opened_at" is missing or null keeps the general status text; one that is no
    // date is shown as it was sent.
    if (opened && !opened->is_null())
        status = QStringLiteral("Shift terbuka sejak: ") + formatTime(json::text(*opened));
    auto *line = new ui::ElidedLabel(status, banner);
    line->setObjectName(QStringLiteral("shiftBannerStatus"));
    line->setProperty("fullText", status);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *button = new QPushButton(buttonText, banner);
    button->setObjectName(QStringLiteral("shiftBannerButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton#shiftBannerButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 10px; padding: 10px 16px; font-weight: bold; }")
                              .arg(green.name()));
    connect(button, &QPushButton::clicked, this, [this] {
        // The button does nothing when the page was given no navigation callback.
        if (m_onNavigate) m_onNavigate(1);
    });
    row->addWidget(button);
    return banner;
}

QWidget *DashboardScreen::buildCashierView() {
    const QMargins pad = Responsive::padding(this);
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = scrollingView(QStringLiteral("dashboardCashierView"), QStringLiteral("dashboardCashierContent"), pad, this, &column);
    QWidget *host = scroll->widget();
    addCashierSections(column, host);
    column->addStretch(1);
    return scroll;
}
