/*
 * Builds a scrollable page with the configured addresses, a test button and a result card, and
 * runs one connection test at a time. The constructor creates the fixed widgets once. After that,
 * what changes on screen is drawn by apply() from two members, the running flag and the optional
 * result. A click starts _testConnection(), which sets those members, calls apply(), awaits the
 * ping and calls apply() again. Any new code that changes either member has to call apply()
 * afterwards, or the page keeps showing the old state.
 */
#include "screens/settings/diagnostic_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "screens/settings/settings_widgets.h"

using settings_ui::plainLabel;

namespace {

// The text can be selected with the mouse, so an address or an error message can be copied from
// the screen. Word wrap lets a long message grow downwards instead of widening the page.
QLabel *wrapped(const QString &objectName, const QString &text, QWidget *parent) {
    QLabel *label = plainLabel(objectName, text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return label;
}

} // namespace

DiagnosticScreen::DiagnosticScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("diagnosticScreen"));
    // A plain child widget paints no background of its own, so without this the page below would
    // show through.
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title bar with the back control.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("diagnosticTitleBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 16, 10);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("diagnosticBackButton"));
    back->setToolTip(QStringLiteral("Kembali"));
    back->setAccessibleName(QStringLiteral("Kembali"));
    back->setAutoRaise(true);
    ui::setButtonIcon(back, QStringLiteral("arrow_back"), 22);
    // Without a surrounding navigator the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    });
    barRow->addWidget(back);
    auto *title = plainLabel(QStringLiteral("diagnosticTitle"), QStringLiteral("Diagnosa Koneksi"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, which is what makes the wrapped labels break
    // their lines instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    auto *config = ui::cardFrame(QStringLiteral("apiConfigCard"), page, 12);
    auto *configRows = new QVBoxLayout(config);
    configRows->setContentsMargins(16, 14, 16, 14);
    configRows->setSpacing(6);
    auto *heading = plainLabel(QStringLiteral("apiConfigHeading"), QStringLiteral("Konfigurasi API"), config);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; border: none;"));
    configRows->addWidget(heading);
    configRows->addWidget(wrapped(QStringLiteral("baseUrlText"), QStringLiteral("Base URL: ") + ApiConstants::baseUrl(), config));
    configRows->addWidget(wrapped(QStringLiteral("apiEndpointText"), QStringLiteral("API Endpoint: ") + ApiConstants::apiBase(), config));
    column->addWidget(config);

    m_testButton = new QPushButton(QStringLiteral("Test Koneksi ke Backend"), page);
    m_testButton->setObjectName(QStringLiteral("testConnectionButton"));
    m_testButton->setMinimumHeight(44);
    // The spinner sits in a layout inside the button, on top of the button's own label. That is
    // why apply() empties the label while the spinner is visible.
    auto *buttonBox = new QHBoxLayout(m_testButton);
    buttonBox->setContentsMargins(0, 0, 0, 0);
    m_testSpinner = settings_ui::smallSpinner(QStringLiteral("testConnectionSpinner"), m_testButton, 40);
    m_testSpinner->hide();
    buttonBox->addWidget(m_testSpinner, 0, Qt::AlignCenter);
    // The task is dropped on purpose: a QCoro task starts running at once and goes on after its
    // handle is gone.
    connect(m_testButton, &QPushButton::clicked, this, [this] { (void)_testConnection(); });
    column->addWidget(m_testButton);

    m_resultCard = new QFrame(page);
    m_resultCard->setObjectName(QStringLiteral("diagnosticResultCard"));
    m_resultCard->setAttribute(Qt::WA_StyledBackground, true);
    // The contents of this layout belong to apply(), which empties and refills it; a widget added
    // here would vanish at the next call.
    m_resultLayout = new QVBoxLayout(m_resultCard);
    m_resultLayout->setContentsMargins(16, 14, 16, 14);
    m_resultLayout->setSpacing(6);
    column->addWidget(m_resultCard);
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    // Sets the starting state: button enabled, spinner hidden and, as there is no result yet, no
    // result card.
    apply();
}

// A second call during a running test returns at once and leaves that test alone.
QCoro::Task<> DiagnosticScreen::_testConnection() {
    if (_isTesting) co_return;
    ui::ScreenGuard self(this);
    _isTesting = true;
    _result.reset();
    apply();
    const Json result = co_await ApiService::instance().ping();
    // The screen may have been closed during the ping. The guard has to be tested before any
    // member is touched, since they go with the screen.
    if (!self) co_return;
    _isTesting = false;
    _result = result;
    apply();
}

// Redraws everything from the current state, so it can be called at any time and repeatedly.
void DiagnosticScreen::apply() {
    m_testButton->setEnabled(!_isTesting);
    m_testButton->setText(_isTesting ? QString() : QStringLiteral("Test Koneksi ke Backend"));
    m_testSpinner->setVisible(_isTesting);

    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The widget is hidden first because deleteLater() only acts once control is back in the event
    // loop; until then the old row would stay visible over the new ones.
    while (QLayoutItem *item = m_resultLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_resultCard->setVisible(_result.has_value());
    if (!_result) return;

    const Json &r = *_result;
    // Only the exact text "success" counts; any other status is drawn as a failure.
    const bool ok = json::textOf(r, "status") == QLatin1String("success");
    const QString color = ok ? QStringLiteral("16, 185, 129") : QStringLiteral("239, 68, 68");
    // The single argument fills both %1 markers, so fill and border share a colour and differ in
    // opacity: a success gives rgba(16, 185, 129, 0.10) inside and 0.45 on the edge. The object
    // name in the selector keeps the border off the labels inside, which are QFrames too.
    m_resultCard->setStyleSheet(QStringLiteral("QFrame#diagnosticResultCard { background-color: rgba(%1, 0.10);"
                                               " border: 1px solid rgba(%1, 0.45); border-radius: 12px; }")
                                    .arg(color));
    auto *outcome = new QWidget(m_resultCard);
    auto *line = new QHBoxLayout(outcome);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(8);
    const QColor tone = QColor::fromRgba(ok ? settings_ui::kGreen : settings_ui::kRed);
    line->addWidget(ui::iconLabel(ok ? QStringLiteral("check_circle") : QStringLiteral("error"), 22, outcome, tone));
    auto *word = plainLabel(QStringLiteral("diagnosticOutcome"), ok ? QStringLiteral("Berhasil") : QStringLiteral("Gagal"), outcome);
    word->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1; border: none;").arg(tone.name()));
    line->addWidget(word, 1);
    m_resultLayout->addWidget(outcome);
    m_resultLayout->addWidget(wrapped(QStringLiteral("diagnosticUrl"), QStringLiteral("URL: ") + json::textOf(r, "url"), m_resultCard));
    m_resultLayout->addWidget(
        wrapped(QStringLiteral("diagnosticMessage"), QStringLiteral("Pesan: ") + json::textOf(r, "message"), m_resultCard));
    // The row is left out when the result has no status code or a null one.
    const Json *code = json::member(r, "statusCode");
    if (code && !code->is_null())
        m_resultLayout->addWidget(
            wrapped(QStringLiteral("diagnosticStatusCode"), QStringLiteral("Status Code: ") + json::text(*code), m_resultCard));
    // Rows added to a card that is already visible start hidden, and the layout shows them only
    // through a queued call. Showing them here makes them appear together with the card.
    for (int i = 0; i < m_resultLayout->count(); ++i)
        if (QWidget *w = m_resultLayout->itemAt(i)->widget()) w->show();
}
