#include "screens/terminal/terminal_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "core/utils/deferred_resume.h"
#include "core/app_theme.h"
#include "core/storage_service.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "providers/cart_network.h"
#include "providers/cart_provider.h"
#include "screens/terminal/barcode_scanner_screen.h"
#include "screens/terminal/cart_panel.h"
#include "screens/terminal/product_grid.h"
#include "services/sync/sync_service.h"
#include "core/api_service.h"
#include "repositories/product_repository.h"
#include "services/transaction_service.h"

namespace {

int g_recheckDelayMs = 1200;

const QColor kAccent(AppTheme::accent);
const QColor kRedAccent(0xFFFF5252);
const QColor kOrange(0xFFFF9800);
const QColor kGreen(0xFF4CAF50);
const QColor kGrey(0xFF9E9E9E);

QString errorText(const std::exception_ptr &error) { return errors::text(error, QStringLiteral("unknown error")); }

// A monotonic clock for the unreachable-server hold.
qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// category_id of a category entry: a whole number as it is, numeric text converted, else 0.
qint64 categoryIdOf(const Json &entry) {
    const Json *id = json::member(entry, "category_id");
    if (!id) return 0;
    if (id->is_number_integer() || id->is_number_unsigned()) return id->get<qint64>();
    if (id->is_string()) return json::strictInt(*id).value_or(0);
    return 0;
}

QLabel *makeLabel(const QString &objectName, const QString &text, const QString &css, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

QWidget *centredCard(QWidget *content, int maxWidth, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *row = new QHBoxLayout(holder);
    row->addStretch();
    auto *col = new QVBoxLayout;
    col->addStretch();
    content->setMaximumWidth(maxWidth);
    col->addWidget(content);
    col->addStretch();
    row->addLayout(col, 1);
    row->addStretch();
    scroll->setWidget(holder);
    return scroll;
}

QFrame *cardFrame(const QString &objectName, QWidget *parent) { return ui::cardFrame(objectName, parent, 16); }

QString buttonCss(const QColor &background) {
    return QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; border-radius: 8px;"
                          " padding: 10px; } QPushButton:disabled { background-color: %2; }")
        .arg(background.name(), background.lighter(130).name());
}

} // namespace

void TerminalScreen::setCacheRecheckDelayForTesting(int milliseconds) { g_recheckDelayMs = milliseconds; }

TerminalScreen::TerminalScreen(NavigateCallback onNavigate, AuthProvider *auth, CartProvider *cart, QWidget *parent)
    : QWidget(parent), m_onNavigate(std::move(onNavigate)), m_auth(auth), m_cart(cart) {
    setObjectName(QStringLiteral("terminalScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gates = new QStackedWidget(this);
    m_gates->setObjectName(QStringLiteral("terminalGates"));
    layout->addWidget(m_gates);

    m_denied = buildDeniedView();
    m_syncCard = buildSyncRequiredScreen();
    m_shiftCard = buildShiftClosedContent();
    m_terminal = buildTerminal();
    m_gates->addWidget(m_denied);
    m_gates->addWidget(m_syncCard);
    m_gates->addWidget(m_shiftCard);
    m_gates->addWidget(m_terminal);

    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &TerminalScreen::updateGate);

    // At creation: token, categories, products and the cache check, none waiting for another.
    (void)loadAuthToken();
    (void)loadCategories();
    (void)loadProducts();
    checkCache();
    updateArrangement();
}

TerminalScreen::~TerminalScreen() = default;

// ------------------------------------------------------------------ gates

TerminalScreen::Gate TerminalScreen::gate() const {
    const QStringList permissions = m_auth ? m_auth->permissions() : QStringList();
    if (!permissions.isEmpty() && !m_auth->hasPermission(QStringLiteral("bump.terminal"))) return Gate::Denied;
    if (m_cacheChecked && !m_hasCache) return Gate::SyncRequired;
    if (!m_auth || !m_auth->hasActiveShift()) return Gate::ShiftClosed;
    return Gate::Terminal;
}

void TerminalScreen::updateGate() {
    switch (gate()) {
    case Gate::Denied: m_gates->setCurrentWidget(m_denied); break;
    case Gate::SyncRequired: m_gates->setCurrentWidget(m_syncCard); break;
    case Gate::ShiftClosed: m_gates->setCurrentWidget(m_shiftCard); break;
    case Gate::Terminal:
        m_gates->setCurrentWidget(m_terminal);
        if (isVisible()) focusSearch();
        break;
    }
    updateSyncCard();
}

QWidget *TerminalScreen::buildDeniedView() {
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("deniedView"));
    auto *col = new QVBoxLayout(page);
    col->addStretch();
    auto *icon = ui::iconLabel(QStringLiteral("block"), 64, page, QColor(0xFFF44336));
    icon->setObjectName(QStringLiteral("deniedIcon"));
    col->addWidget(icon);
    auto *title = makeLabel(QStringLiteral("deniedTitle"), QStringLiteral("Akses Ditolak"),
                            QStringLiteral("font-size: 20px; font-weight: bold;"), page);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = makeLabel(QStringLiteral("deniedText"),
                           QStringLiteral("Anda tidak memiliki izin untuk mengakses Terminal Kasir."),
                           QStringLiteral("color: #9E9E9E;"), page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *back = new QPushButton(QStringLiteral("Kembali"), page);
    back->setObjectName(QStringLiteral("deniedBackButton"));
    col->addWidget(back, 0, Qt::AlignHCenter);
    col->addStretch();
    connect(back, &QPushButton::clicked, this, [this] {
        // The terminal usually sits in the shell, the only route of the navigator: there the
        // way back leads to the first page, which every user may see.
        ui::Navigator *nav = ui::Navigator::of(this);
        if (nav && nav->canPop() && nav->currentPage() && nav->currentPage()->isAncestorOf(this)) {
            nav->pop();
        } else if (m_onNavigate) {
            m_onNavigate(0);
        }
    });
    return page;
}

QWidget *TerminalScreen::buildShiftGuideItem(const QString &iconName, const QString &text) {
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 2, 0, 2);
    auto *icon = ui::iconLabel(iconName, 18, row, kAccent);
    icon->setFixedWidth(22);
    auto *label = new QLabel(text, row);
    label->setWordWrap(true);
    l->addWidget(icon);
    l->addWidget(label, 1);
    return row;
}

QWidget *TerminalScreen::buildShiftClosedContent() {
    auto *card = cardFrame(QStringLiteral("shiftClosedCard"), nullptr);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    auto *icon = ui::iconLabel(QStringLiteral("schedule"), 32, card, QColor(0xFFFFB300));
    icon->setObjectName(QStringLiteral("shiftIcon"));
    icon->setStyleSheet(QStringLiteral("color: #FFB300; background-color: #FFF8E1; border-radius: 12px; padding: 12px;"));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = makeLabel(QStringLiteral("shiftClosedTitle"), QStringLiteral("Shift Belum Dibuka"),
                            QStringLiteral("font-size: 20px; font-weight: bold;"), card);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = makeLabel(
        QStringLiteral("shiftClosedText"),
        QStringLiteral("Anda perlu membuka shift terlebih dahulu sebelum dapat menggunakan terminal kasir."), QString(),
        card);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    col->addWidget(buildShiftGuideItem(ui::iconName("account_balance_wallet"),
                                       QStringLiteral("Buka shift dengan saldo awal kasir")));
    col->addWidget(buildShiftGuideItem(ui::iconName("receipt_long"),
                                       QStringLiteral("Transaksi penjualan akan tercatat ke shift aktif")));
    col->addWidget(buildShiftGuideItem(ui::iconName("lock"), QStringLiteral("Tutup shift di akhir sesi untuk rekap")));
    auto *open = new QPushButton(QStringLiteral("Buka Shift Sekarang"), card);
    open->setObjectName(QStringLiteral("openShiftButton"));
    open->setStyleSheet(buttonCss(kAccent));
    col->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_onNavigate) m_onNavigate(2);
    });
    auto *page = centredCard(card, 460, this);
    page->setObjectName(QStringLiteral("shiftClosedView"));
    return page;
}

// ------------------------------------------------------------------ cache gate and morning pull

void TerminalScreen::checkCache() {
    if (!ui::isAlive(this)) return;
    SyncService &sync = SyncService::instance();
    m_hasCache = sync.hasProductCache() && sync.hasCustomerCache() && sync.hasStaffCache();
    m_cacheChecked = true;
    updateGate();
}

QWidget *TerminalScreen::buildStepChip(const QString &objectName, const QString &label) {
    auto *chip = new QFrame;
    chip->setObjectName(objectName);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto *icon = ui::iconLabel(QStringLiteral("radio_button_unchecked"), 14, chip);
    icon->setObjectName(QStringLiteral("stepChipIcon"));
    row->addWidget(icon);
    auto *text = new QLabel(label, chip);
    text->setObjectName(QStringLiteral("stepChipText"));
    row->addWidget(text);
    return chip;
}

void TerminalScreen::updateStepChip(QWidget *chip, bool reached, bool active) {
    QString state;
    QColor color;
    auto *icon = chip->findChild<ui::IconLabel *>(QStringLiteral("stepChipIcon"));
    if (active) {
        state = QStringLiteral("active");
        icon->setIcon(QStringLiteral("sync"));
        color = kAccent;
    } else if (reached) {
        state = QStringLiteral("done");
        icon->setIcon(QStringLiteral("check_circle"));
        color = kGreen;
    } else {
        state = QStringLiteral("pending");
        icon->setIcon(QStringLiteral("radio_button_unchecked"));
        color = kGrey;
    }
    chip->setProperty("chipState", state);
    QColor wash = color;
    wash.setAlpha(26);
    chip->setStyleSheet(QStringLiteral("QFrame#%3 { background-color: %2; border: 1px solid %1; border-radius: 12px; }"
                                       " QLabel { color: %1; font-size: 12px; border: none; background: transparent; }")
                            .arg(color.name(), wash.name(QColor::HexArgb), chip->objectName()));
    icon->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(color.name()));
}

QWidget *TerminalScreen::buildSyncRequiredScreen() {
    auto *card = cardFrame(QStringLiteral("syncRequiredCard"), nullptr);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    m_syncIcon = ui::iconLabel(QStringLiteral("sync"), 48, card);
    m_syncIcon->setObjectName(QStringLiteral("syncIcon"));
    col->addWidget(m_syncIcon);
    m_syncTitle = makeLabel(QStringLiteral("syncTitle"), QString(), QStringLiteral("font-size: 20px; font-weight: bold;"),
                            card);
    m_syncTitle->setAlignment(Qt::AlignCenter);
    m_syncTitle->setWordWrap(true);
    col->addWidget(m_syncTitle);
    m_syncText = makeLabel(QStringLiteral("syncText"), QString(), QString(), card);
    m_syncText->setAlignment(Qt::AlignCenter);
    m_syncText->setWordWrap(true);
    col->addWidget(m_syncText);

    m_syncProgressBox = new QWidget(card);
    auto *progressCol = new QVBoxLayout(m_syncProgressBox);
    progressCol->setContentsMargins(0, 0, 0, 0);
    m_syncBar = new QProgressBar(m_syncProgressBox);
    m_syncBar->setObjectName(QStringLiteral("syncProgressBar"));
    m_syncBar->setTextVisible(false);
    m_syncBar->setMaximumHeight(8);
    progressCol->addWidget(m_syncBar);
    auto *statusRow = new QHBoxLayout;
    m_syncStatusLabel = makeLabel(QStringLiteral("syncStatusLabel"), QString(), QStringLiteral("color: #757575;"),
                                  m_syncProgressBox);
    m_syncStatusLabel->setMinimumWidth(1);
    m_syncPercent = makeLabel(QStringLiteral("syncPercent"), QString(), QStringLiteral("font-weight: bold;"),
                              m_syncProgressBox);
    statusRow->addWidget(m_syncStatusLabel, 1);
    statusRow->addWidget(m_syncPercent);
    progressCol->addLayout(statusRow);
    auto *chips = new QHBoxLayout;
    chips->addStretch();
    m_chips[0] = buildStepChip(QStringLiteral("stepChip1"), QStringLiteral("1. Staf Kasir"));
    m_chips[1] = buildStepChip(QStringLiteral("stepChip2"), QStringLiteral("2. Santri & RFID"));
    m_chips[2] = buildStepChip(QStringLiteral("stepChip3"), QStringLiteral("3. Produk & Stok"));
    for (QWidget *chip : m_chips) {
        chip->setParent(m_syncProgressBox);
        chips->addWidget(chip);
    }
    chips->addStretch();
    progressCol->addLayout(chips);
    col->addWidget(m_syncProgressBox);

    m_syncButton = new QPushButton(card);
    m_syncButton->setObjectName(QStringLiteral("syncButton"));
    m_syncButton->setMinimumHeight(44);
    col->addWidget(m_syncButton);
    connect(m_syncButton, &QPushButton::clicked, this, [this] { (void)handleMorningSync(); });

    auto *page = centredCard(card, 480, this);
    page->setObjectName(QStringLiteral("syncRequiredView"));
    return page;
}

void TerminalScreen::updateSyncCard() {
    if (!m_syncTitle) return;
    QString title, text, icon;
    QColor color;
    if (m_syncSuccess) {
        title = QStringLiteral("Sinkronisasi Berhasil!");
        text = *m_syncSuccess;
        icon = ui::iconName("check_circle");
        color = kGreen;
    } else if (m_syncError) {
        title = QStringLiteral("Sinkronisasi Terkendala");
        text = *m_syncError;
        icon = ui::iconName("warning");
        color = kRedAccent;
    } else if (m_isSyncing) {
        title = QStringLiteral("Menyinkronkan Data Kasir...");
        text = m_syncStatus;
        icon = ui::iconName("sync");
        color = kAccent;
    } else {
        title = QStringLiteral("Sinkronisasi Diperlukan");
        text = QStringLiteral("Data produk, santri RFID, dan staf kasir masih kosong di perangkat ini. Hubungkan "
                              "internet dan lakukan sinkronisasi data.");
        icon = ui::iconName("cloud_download");
        color = kOrange;
    }
    m_syncIcon->setIcon(icon);
    m_syncIcon->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_syncIcon->setProperty("iconColor", color.name());
    m_syncTitle->setText(title);
    m_syncText->setText(text);

    m_syncProgressBox->setVisible(m_isSyncing);
    const double p = m_syncProgress;
    if (p > 0) {
        m_syncBar->setRange(0, 1000);
        m_syncBar->setValue(int(p * 1000));
    } else {
        m_syncBar->setRange(0, 0); // running without a value
    }
    m_syncStatusLabel->setToolTip(m_syncStatus);
    m_syncStatusLabel->setText(m_syncStatusLabel->fontMetrics().elidedText(
        m_syncStatus, Qt::ElideRight, std::max(60, m_syncStatusLabel->width())));
    m_syncStatusLabel->setProperty("fullText", m_syncStatus);
    m_syncPercent->setText(QString::number(qint64(p * 100)) + QStringLiteral("%"));
    updateStepChip(m_chips[0], p >= 0.1, p < 0.35);
    updateStepChip(m_chips[1], p >= 0.35, p >= 0.35 && p < 0.75);
    updateStepChip(m_chips[2], p >= 0.75, p >= 0.75 && p < 1.0);

    if (m_isSyncing) {
        m_syncButton->setEnabled(false);
        m_syncButton->setText(QStringLiteral("Sedang Menyinkronkan..."));
        ui::setButtonIcon(m_syncButton, QStringLiteral("hourglass_top"), 18, QColor(Qt::white));
        m_syncButton->setStyleSheet(buttonCss(kAccent));
    } else {
        m_syncButton->setEnabled(true);
        ui::setButtonIcon(m_syncButton, QStringLiteral("sync"), 18, QColor(Qt::white));
        m_syncButton->setText(m_syncError ? QStringLiteral("Coba Lagi") : QStringLiteral("Sync Sekarang"));
        m_syncButton->setStyleSheet(buttonCss(m_syncError ? kRedAccent : kAccent));
    }
}

QCoro::Task<> TerminalScreen::handleMorningSync() {
    ui::ScreenGuard self(this);
    Json branchId = nullptr;
    if (m_auth) {
        if (const Json *b = json::member(m_auth->currentUser(), "branch_id")) branchId = *b;
    }
    bool offline = false;
    try {
        offline = co_await sell::probeOffline();
    } catch (...) {
        offline = false;
    }
    if (!self) co_return;
    if (offline) {
        ui::showSnackBar(this, QStringLiteral("Butuh koneksi online untuk sync cache."), kRedAccent, 4000);
        co_return;
    }
    m_isSyncing = true;
    m_syncProgress = 0.05;
    m_syncStatus = QStringLiteral("Menghubungkan ke server VELMOR...");
    m_syncError.reset();
    m_syncSuccess.reset();
    updateSyncCard();

    std::exception_ptr failure;
    try {
        QPointer<TerminalScreen> page(this);
        std::function<void(const QString &, double)> onProgress = [page](const QString &text, double fraction) {
            if (!page || !ui::isAlive(page)) return;
            page->m_syncStatus = text;
            page->m_syncProgress = fraction;
            page->updateSyncCard();
        };
        const Json result = co_await SyncService::instance().pullMorningCache(branchId, onProgress);
        const auto count = [&result](const char *key) -> qint64 {
            const Json *entry = json::member(result, key);
            return entry ? json::toInt(json::member(*entry, "synced"), 0) : 0;
        };
        const qint64 staff = count("staff"), customers = count("customers"), products = count("products");
        if (self) {
            m_syncProgress = 1.0;
            m_syncStatus = QStringLiteral("Sinkronisasi berhasil!");
            m_syncSuccess = QString::number(products) + QStringLiteral(" produk, ") + QString::number(customers) +
                            QStringLiteral(" santri & RFID, ") + QString::number(staff) +
                            QStringLiteral(" staf kasir berhasil disimpan.");
            updateSyncCard();
        }
        if (self) co_await loadProducts();
        if (self) co_await loadCategories();
        coro::Pause pause{g_recheckDelayMs};
        if (self) co_await pause;
        if (self) checkCache();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (failure) m_syncError = QStringLiteral("Gagal sinkronisasi: ") + errorText(failure);
        m_isSyncing = false;
        updateSyncCard();
        emit morningSyncFinished();
    }
}

// ------------------------------------------------------------------ terminal

QWidget *TerminalScreen::buildSearchBar() {
    m_searchCard = cardFrame(QStringLiteral("searchBar"), nullptr);
    m_searchCard->setStyleSheet(QStringLiteral("QFrame#searchBar { background-color: palette(base);"
                                               " border: 1px solid palette(mid); border-radius: 12px; }"));
    m_searchLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_searchCard);
    m_searchLayout->setContentsMargins(8, 6, 8, 6);

    // Search field: icon in front, scan button (or the lookup indicator) at the end.
    auto *field = new QWidget(m_searchCard);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = ui::iconLabel(QStringLiteral("search"), 20, field, kGrey);
    fieldRow->addWidget(icon);
    m_search = new QLineEdit(field);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Cari produk atau scan barcode..."));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setFrame(false);
    m_search->setMinimumHeight(36);
    fieldRow->addWidget(m_search, 1);
    m_lookupIndicator = new QProgressBar(field);
    m_lookupIndicator->setObjectName(QStringLiteral("lookupIndicator"));
    m_lookupIndicator->setRange(0, 0);
    m_lookupIndicator->setFixedSize(24, 6);
    m_lookupIndicator->setTextVisible(false);
    m_lookupIndicator->hide();
    fieldRow->addWidget(m_lookupIndicator);
    m_scanButton = new QToolButton(field);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    ui::setButtonIcon(m_scanButton, QStringLiteral("qr_code_scanner"), 22, kAccent);
    m_scanButton->setToolTip(QStringLiteral("Scan Barcode"));
    m_scanButton->setAccessibleName(m_scanButton->toolTip());
    m_scanButton->setAutoRaise(true);
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    fieldRow->addWidget(m_scanButton);
    m_searchLayout->addWidget(field, 3);

    m_searchDivider = new QFrame(m_searchCard);
    m_searchDivider->setFrameShape(QFrame::VLine);
    m_searchLayout->addWidget(m_searchDivider);

    // Category dropdown in a bordered box.
    m_categoryBox = new QComboBox(m_searchCard);
    m_categoryBox->setObjectName(QStringLiteral("categoryDropdown"));
    m_categoryBox->setPlaceholderText(QStringLiteral("Semua Kategori"));
    m_categoryBox->setAccessibleName(QStringLiteral("Kategori"));
    m_categoryBox->setFocusPolicy(Qt::NoFocus);
    m_categoryBox->setMinimumHeight(36);
    m_searchLayout->addWidget(m_categoryBox, 2);
    setCategories(Json::array());

    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { (void)handleSearchSubmit(m_search->text()); });
    connect(m_scanButton, &QToolButton::clicked, this, [this] { (void)openScanner(); });
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        m_selectedCategoryId = m_categoryBox->itemData(index).toLongLong();
        applyFilter();
    });
    return m_searchCard;
}

QWidget *TerminalScreen::buildTerminal() {
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("terminalView"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *products = new QWidget(page);
    products->setObjectName(QStringLiteral("productColumn"));
    auto *col = new QVBoxLayout(products);
    col->setContentsMargins(16, 16, 16, 0);
    col->setSpacing(12);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(buildSearchBar(), 1);
    col->addLayout(searchRow);
    m_offlineBadge = makeLabel(QStringLiteral("offlineBadge"), QString(),
                               QStringLiteral("color: #E65100; background-color: #FFF3E0; border-radius: 8px;"
                                              " padding: 4px 10px; font-weight: 600;"),
                               products);
    m_offlineBadge->setText(QStringLiteral("Mode offline: data produk lokal"));
    m_offlineBadge->setTextFormat(Qt::PlainText);
    m_offlineBadge->hide();
    col->addWidget(m_offlineBadge, 0, Qt::AlignLeft);

    m_gridStack = new QStackedWidget(products);
    m_gridStack->setObjectName(QStringLiteral("gridStack"));
    m_loadingView = new QWidget(m_gridStack);
    m_loadingView->setObjectName(QStringLiteral("productsLoading"));
    {
        auto *l = new QVBoxLayout(m_loadingView);
        l->addStretch();
        auto *bar = new QProgressBar(m_loadingView);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(160);
        l->addWidget(bar, 0, Qt::AlignHCenter);
        l->addStretch();
    }
    m_model = new ProductGridModel(this);
    m_images = new ProductImageLoader(this);
    m_grid = new ProductGridView(m_model, m_images, m_gridStack);
    m_emptyView = new QWidget(m_gridStack);
    m_emptyView->setObjectName(QStringLiteral("productsEmpty"));
    {
        auto *l = new QVBoxLayout(m_emptyView);
        l->addStretch();
        auto *icon = ui::iconLabel(QStringLiteral("search_off"), 56, m_emptyView, QColor(0xFFBDBDBD));
        l->addWidget(icon);
        auto *text = makeLabel(QStringLiteral("productsEmptyText"), QStringLiteral("Produk tidak ditemukan"),
                               QStringLiteral("color: #9E9E9E;"), m_emptyView);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        l->addStretch();
    }
    m_gridStack->addWidget(m_loadingView);
    m_gridStack->addWidget(m_grid);
    m_gridStack->addWidget(m_emptyView);
    col->addWidget(m_gridStack, 1);

    // Pull-to-refresh of the grid: F5 or the refresh button, only while the grid shows tiles.
    QPointer<TerminalScreen> guard(this);
    m_refresh = new ui::RefreshAction(products, [guard]() -> QCoro::Task<> {
        if (guard && guard->m_model->rowCount() > 0 && !guard->m_isLoading) co_await guard->loadProducts();
    });
    searchRow->addWidget(m_refresh->button());

    m_payBar = new PayBar(m_cart, products);
    col->addWidget(m_payBar);
    row->addWidget(products, 8);

    m_cartPanel = new CartPanel(m_cart, page);
    row->addWidget(m_cartPanel, 4);

    connect(m_grid, &ProductGridView::productTapped, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount()) addProductToCart(m_model->productAt(row));
    });
    updateGridState();
    return page;
}

void TerminalScreen::updateArrangement() {
    const bool wide = Responsive::isWide(this);
    m_cartPanel->setVisible(wide);
    m_payBar->setNarrow(!wide);
    m_searchLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_searchDivider->setVisible(wide);
    m_grid->updateTileSize();
}

void TerminalScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateArrangement();
}

void TerminalScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateArrangement();
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        QTimer::singleShot(0, this, [this] { focusSearch(); });
    }
}

void TerminalScreen::focusSearch() {
    if (m_gates->currentWidget() == m_terminal) m_search->setFocus(Qt::OtherFocusReason);
}

void TerminalScreen::updateGridState() {
    if (m_isLoading)
        m_gridStack->setCurrentWidget(m_loadingView);
    else if (m_model->rowCount() > 0)
        m_gridStack->setCurrentWidget(m_grid);
    else
        m_gridStack->setCurrentWidget(m_emptyView);
    m_refresh->button()->setVisible(!m_isLoading && m_model->rowCount() > 0);
}

void TerminalScreen::setUsesLocalCopy(bool local) {
    m_usesLocalCopy = local;
    m_offlineBadge->setVisible(local);
}

QCoro::Task<std::vector<ProductModel>> TerminalScreen::readLocalProducts() {
    const std::optional<qint64> category =
        (m_selectedCategoryId && *m_selectedCategoryId != 0) ? m_selectedCategoryId : std::nullopt;
    const QString everything;
    // The local store's rows as products, from its worker-side copy: no stored JSON is
    // decoded for the grid.
    co_return co_await SyncService::instance().searchLocalProducts(everything, category);
}

void TerminalScreen::applyFilter() {
    m_model->setFilter(m_search->text(), m_selectedCategoryId);
    updateGridState();
}

void TerminalScreen::updateLookupIndicator() {
    m_lookupIndicator->setVisible(m_lookups > 0);
    m_scanButton->setVisible(m_lookups == 0);
}

// ------------------------------------------------------------------ loads

QCoro::Task<> TerminalScreen::loadAuthToken() {
    ui::ScreenGuard self(this);
    std::optional<QString> token;
    try {
        token = co_await StorageService::secureRead();
    } catch (...) {
        co_return; // no token: pictures are requested without the header
    }
    if (!self) co_return;
    if (token && !token->isEmpty()) m_images->setAuthToken(*token);
}

void TerminalScreen::setCategories(const Json &categories) {
    m_categories = Json::array();
    m_categories.push_back(Json{{"category_id", 0}, {"category_name", "Semua"}});
    if (categories.is_array())
        for (const Json &c : categories)
            if (c.is_object()) m_categories.push_back(c);
    m_categoryBox->clear();
    int selected = -1;
    for (const Json &entry : m_categories) {
        const qint64 id = categoryIdOf(entry);
        const Json *name = json::member(entry, "category_name");
        const QString label = (name && !name->is_null()) ? json::text(*name) : QStringLiteral("Lainnya");
        m_categoryBox->addItem(label, QVariant::fromValue<qlonglong>(id));
        if (selected < 0 && m_selectedCategoryId && *m_selectedCategoryId == id) selected = m_categoryBox->count() - 1;
    }
    m_categoryBox->setCurrentIndex(selected);
}

QCoro::Task<> TerminalScreen::loadCategories() {
    ui::ScreenGuard self(this);
    Json list;
    try {
        list = co_await TransactionService::instance().getCategories();
    } catch (...) {
        co_return; // the dropdown keeps what it had
    }
    if (!self) co_return;
    setCategories(list);
}

QCoro::Task<> TerminalScreen::loadProducts() {
    ui::ScreenGuard self(this);
    QPointer<TerminalScreen> page(this);
    ++m_loadsRunning;
    // Counted down however the load ends (the page may be gone by then).
    const auto done = qScopeGuard([page] {
        if (page) --page->m_loadsRunning;
    });
    m_isLoading = true;
    updateGridState();
    std::exception_ptr failure;
    try {
        const bool offline = co_await sell::probeOffline();
        if (!self) co_return;
        std::vector<ProductModel> products;
        bool local = offline;
        if (!offline) {
            // The facade's product list, taken as records (its maps are their JSON form), so
            // 20,000 products are not turned into maps and back before the first paint.
            ProductRepository repository(ApiService::instance());
            const std::optional<qint64> category = m_selectedCategoryId;
            try {
                products = co_await repository.searchProducts(category);
            } catch (const ProductLoadError &e) {
                // The network is up but the server is not there: sell from the local copy.
                if (!e.unreachable()) throw;
                local = true;
            }
            if (!self) co_return;
            if (local) m_unreachableAtMs = monotonicMs();
            else m_unreachableAtMs = -1;
        }
        if (local) {
            products = co_await readLocalProducts();
            if (!self) co_return;
        }
        const bool fellBack = local && !offline;

        m_model->setProducts(std::move(products));
        const std::vector<ProductModel> *shown = &m_model->products();
        m_model->setFilter(m_search->text(), m_selectedCategoryId);
        m_isLoading = false;
        updateGridState();
        setUsesLocalCopy(local);
        emit productsShown();
        if (fellBack) ui::showSnackBar(this, kLocalCopyNotice, ui::SnackKind::Warning, 5000);

        // What the server sent is kept in the local store. The grid does not wait for the
        // write (20,000 rows take a while on the database's worker); a failed write still
        // ends the load as a failure below.
        if (!local && !shown->empty()) {
            Json list = Json::array();
            for (const ProductModel &p : *shown) list.push_back(p.toJson());
            co_await SyncService::instance().cacheProductsFromApi(std::move(list));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        m_model->setProducts({});
        m_isLoading = false;
        updateGridState();
        ui::showSnackBar(this, QStringLiteral("Gagal memuat produk: ") + errorText(failure), ui::SnackKind::Normal,
                         5000);
    }
    emit productsLoaded();
}

// ------------------------------------------------------------------ adding

void TerminalScreen::addProductToCart(const ProductModel &product) {
    if (product.stock <= 0) {
        ui::showSnackBar(this, product.productName + QStringLiteral(" stok habis"), ui::SnackKind::Error, 2000);
        return;
    }
    if (product.hasVariants()) {
        (void)showVariantPicker(product);
        return;
    }
    addToCartDirect(QString::number(product.productId), product.productName, product.stock, product.sellingPrice);
}

void TerminalScreen::addToCartDirect(const QString &productId, const QString &name, qint64 stock, double price,
                                     std::optional<qint64> variantId, std::optional<QString> variantName) {
    const QString key = CartItem::keyFor(productId, variantId);
    qint64 inCart = 0;
    for (const CartItem &item : m_cart->items())
        if (item.cartKey() == key) inCart += item.quantity;
    if (inCart < stock) {
        const QString display =
            variantId ? name + QStringLiteral(" (") + variantName.value_or(QString()) + QStringLiteral(")") : name;
        const int cap = int(std::min<qint64>(stock, std::numeric_limits<int>::max()));
        m_cart->addItem(productId, display, price, cap, variantId, variantName);
        ui::showSnackBar(this, display + QStringLiteral(" ditambahkan ke keranjang"), ui::SnackKind::Normal, 1000);
    } else {
        ui::showSnackBar(this,
                         name + QStringLiteral(" stok tidak mencukupi (tersisa ") + QString::number(stock) +
                             QStringLiteral(")"),
                         ui::SnackKind::Warning, 2000);
    }
}

QCoro::Task<> TerminalScreen::showVariantPicker(ProductModel product) {
    ui::ScreenGuard self(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("variantPicker"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 4, 16, 16);
    col->addWidget(makeLabel(QStringLiteral("variantProductName"), product.productName,
                             QStringLiteral("font-size: 18px; font-weight: bold;"), content));
    col->addWidget(makeLabel(QStringLiteral("variantHint"), QStringLiteral("Pilih varian:"),
                             QStringLiteral("color: #9E9E9E;"), content));
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    for (int i = 0; i < product.variants.size(); ++i) {
        const ProductVariant &v = product.variants[i];
        const bool empty = v.stock < 1;
        const double price = v.sellingPrice > 0 ? v.sellingPrice : product.sellingPrice;
        auto *row = new QPushButton(content);
        row->setObjectName(QStringLiteral("variantRow_") + QString::number(i));
        row->setFlat(true);
        row->setMinimumHeight(52);
        row->setEnabled(!empty);
        auto *r = new QHBoxLayout(row);
        const QColor tint = empty ? QColor(0xFFF44336) : kAccent;
        auto *badge = ui::iconLabel(QStringLiteral("style"), 18, row, tint);
        badge->setFixedSize(30, 30);
        badge->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 15px;")
                                 .arg(tint.name(), QColor(tint.red(), tint.green(), tint.blue(), 38).name(QColor::HexArgb)));
        r->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->addWidget(makeLabel(QStringLiteral("variantName"), v.variantName, QStringLiteral("font-weight: bold;"), row));
        texts->addWidget(makeLabel(QStringLiteral("variantStock"), QStringLiteral("Stok: ") + QString::number(v.stock),
                                   empty ? QStringLiteral("color: #F44336;") : QStringLiteral("color: #9E9E9E;"), row));
        r->addLayout(texts, 1);
        r->addWidget(makeLabel(QStringLiteral("variantPrice"), Formatters::currency(price),
                               QStringLiteral("color: %1; font-weight: bold;").arg(kAccent.name()), row));
        connect(row, &QPushButton::clicked, content, [content, i] {
            if (ui::BottomSheet *sheet = ui::BottomSheet::of(content)) sheet->closeWith(i);
        });
        col->addWidget(row);
    }
    col->addSpacing(12);
    const Json chosen = co_await ui::BottomSheet::show(this, content);
    if (!self || !chosen.is_number_integer()) co_return;
    const int i = chosen.get<int>();
    if (i < 0 || i >= product.variants.size()) co_return;
    const ProductVariant &v = product.variants[i];
    const double price = v.sellingPrice > 0 ? v.sellingPrice : product.sellingPrice;
    addToCartDirect(QString::number(product.productId), product.productName, v.stock, price, v.variantId,
                    v.variantName);
}

// ------------------------------------------------------------------ code lookup and scanner

QCoro::Task<> TerminalScreen::handleSearchSubmit(QString text) {
    co_await runSearchSubmit(std::move(text));
    if (ui::isAlive(this)) emit lookupFinished();
}

QCoro::Task<> TerminalScreen::runSearchSubmit(QString text) {
    ui::ScreenGuard self(this);
    if (text.isEmpty()) co_return;
    // A product already loaded is added without asking anyone.
    for (const ProductModel &p : m_model->products()) {
        if (p.productCode.compare(text, Qt::CaseInsensitive) == 0) {
            addProductToCart(p);
            m_search->clear();
            focusSearch();
            co_return;
        }
    }
    ++m_lookups;
    updateLookupIndicator();
    bool counted = true;
    std::exception_ptr failure;
    try {
        const bool offline = co_await sell::probeOffline();
        if (!self) co_return;
        // Shortly after the server was found unreachable, lookups go to the local copy at once
        // (a barcode reader does not wait for a time-out on every code).
        bool local = offline || (m_unreachableAtMs >= 0 && monotonicMs() - m_unreachableAtMs < kUnreachableHoldMs);
        std::optional<Json> found;
        if (!local) {
            try {
                found = co_await TransactionService::instance().getProductByCode(text);
            } catch (const ProductLoadError &e) {
                if (!e.unreachable()) throw;
                local = true;
            }
            if (!self) co_return;
            if (local) m_unreachableAtMs = monotonicMs();
        }
        if (local) {
            found = co_await SyncService::instance().getProductByCode(text);
            if (!self) co_return;
            if (!offline) setUsesLocalCopy(true);
        }
        --m_lookups;
        counted = false;
        updateLookupIndicator();
        if (found && found->is_object()) {
            if (!local) co_await SyncService::instance().cacheProductFromApi(*found);
            if (!self) co_return;
            addProductToCart(ProductModel::fromJson(*found));
            m_search->clear();
            focusSearch();
            co_return;
        }
        ui::showSnackBar(this,
                         QStringLiteral("Produk dengan kode \"") + text + QStringLiteral("\" tidak ditemukan"),
                         ui::SnackKind::Normal, 2000);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        if (counted) --m_lookups;
        updateLookupIndicator();
        ui::showSnackBar(this, QStringLiteral("Gagal mencari produk: ") + errorText(failure), ui::SnackKind::Error,
                         3000);
    }
    focusSearch();
}

QCoro::Task<> TerminalScreen::openScanner() {
    ui::ScreenGuard self(this);
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav) co_return;
    const QString route = BarcodeScannerScreen::kRouteName;
    const Json noArguments = nullptr;
    const Json result = co_await nav->push(route, noArguments);
    if (!self) co_return;
    if (result.is_string() && !result.get<std::string>().empty()) {
        const QString code = json::qstr(result.get<std::string>());
        co_await handleSearchSubmit(code);
    }
}
