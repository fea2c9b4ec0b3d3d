/*
 * Loads one user's sales for the filter's period and shows them as cards that unfold. The
 * constructor, the filter's change handler and the refresh button all go through loadTransactions,
 * which fills m_transactions and then rebuilds the cards from it. Two nested stacks show the
 * state, both set by showState: the outer one swaps progress and content, the inner one the empty
 * panel and the list. The unfolded sale is remembered by its id and not by its card, so it
 * outlives a rebuild; updateExpansion carries that id over to the cards.
 */
#include "screens/transaction/history_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/pill.h"
#include "core/ui/price_label.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/transaction/history_icons.h"
#include "services/transaction_service.h"

namespace {

const QColor kGrey = QColor::fromRgba(AppTheme::slate400);
const QColor kMuted = QColor::fromRgba(AppTheme::slate500);

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// Qt style sheets take the alpha as 0 to 255, which is what alpha() gives, while withAlpha takes a
// fraction: 0.1 comes out here as roughly 25.
QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QLabel *label(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false, const QColor &color = {},
              bool elides = false) {
    QLabel *l = ui::sizedLabel(text, parent, pixelSize, bold, elides); // codes and product names from the server
    // A default QColor is invalid; the label then gets no colour of its own and keeps the one it
    // inherits.
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color)));
    return l;
}

} // namespace

// The expand indicator: a chevron that turns a quarter turn while its row is unfolded.
class HistoryChevron : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle)
public:
    explicit HistoryChevron(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("historyRowChevron"));
        setFixedSize(20, 20);
        // Presses on the chevron go to the card under it, which does the toggling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal angle() const { return m_angle; }
    void setAngle(qreal a) {
        m_angle = a;
        update();
    }
    void turn(bool open, bool animate) {
        const qreal target = open ? 90.0 : 0.0;
        // A running animation would write its next angle over the one set below, so it stops first
        // in both cases.
        if (m_animation) m_animation->stop();
        if (!animate) {
            setAngle(target);
            return;
        }
        if (!m_animation) m_animation = new QPropertyAnimation(this, "angle", this);
        m_animation->setDuration(200);
        // Starting from the present angle keeps a quick second press smooth: closed again at 45
        // degrees, the chevron runs from 45 back to 0 without jumping to 90 first.
        m_animation->setStartValue(m_angle);
        m_animation->setEndValue(target);
        m_animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the middle so that the turn is about the centre; the 20 pixel image
        // drawn from -10, -10 then covers the widget exactly when it is not turned.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        const QPixmap pm = history_icons::pixmap(history_icons::Shape::ChevronRight, kGrey, 20, devicePixelRatioF());
        p.drawPixmap(QPointF(-10, -10), pm);
    }

private:
    qreal m_angle = 0.0;
    QPropertyAnimation *m_animation = nullptr;
};

// One sale's card; a press anywhere on it toggles its unfolding.
class HistoryRow : public QFrame {
    Q_OBJECT
public:
    explicit HistoryRow(QWidget *parent) : QFrame(parent) {
        setObjectName(QStringLiteral("historyRow"));
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onTap;
    // Both are set by buildRow before it hands the card out; updateExpansion uses them without a
    // null check.
    HistoryChevron *chevron = nullptr;
    QWidget *details = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        // Only a left release inside the card counts, so a press dragged out of it does nothing.
        // The base handler still runs on this card after onTap, so a handler that removes the card
        // has to use deleteLater, as rebuildList does.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
        QFrame::mouseReleaseEvent(e);
    }
};

TransactionHistoryScreen::TransactionHistoryScreen(AuthProvider *auth, QWidget *parent,
                                                   std::function<QDateTime()> clock)
    : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("transactionHistoryScreen"));
    m_stack = new QStackedLayout(this);

    // Loading: a centred progress indicator only.
    m_loadingPage = ui::loadingPage(QStringLiteral("historyLoading"), this);
    m_stack->addWidget(m_loadingPage);

    // Content: the period filter, then the card with the list.
    m_contentPage = new QWidget(this);
    auto *content = new QVBoxLayout(m_contentPage);
    const QMargins pad = Responsive::padding(this);
    content->setContentsMargins(pad);
    content->setSpacing(16);

    PeriodFilterOptions options; // presets, none on opening, from 1 January 2024, English picker
    // An empty clock is handed on as it is; the filter then reads the system's time.
    options.now = std::move(clock);
    m_filter = new PeriodFilter(options, m_contentPage);
    // The filter stores the new period before it calls this, so the load reads the new dates from
    // startText and endText.
    m_filter->setChangeHandler([this]() -> QCoro::Task<> { co_await loadTransactions(); });
    content->addWidget(m_filter);

    auto *card = new QFrame(m_contentPage);
    card->setObjectName(QStringLiteral("historyCard"));
    card->setStyleSheet(QStringLiteral("#historyCard { background: palette(base); border-radius: 16px; }"));
    content->addWidget(card, 1);
    m_listStack = new QStackedLayout(card);

    m_emptyPanel = new QWidget(card);
    m_emptyPanel->setObjectName(QStringLiteral("historyEmpty"));
    auto *emptyLayout = new QVBoxLayout(m_emptyPanel);
    emptyLayout->addStretch(1);
    auto *emptyIcon = new QLabel(m_emptyPanel);
    emptyIcon->setPixmap(history_icons::pixmap(history_icons::Shape::Receipt, kGrey, 64, devicePixelRatioF()));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *emptyTitle = label(QStringLiteral("Belum ada transaksi"), m_emptyPanel, 16, true);
    emptyTitle->setObjectName(QStringLiteral("historyEmptyTitle"));
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto *emptyText = label(QStringLiteral("Transaksi yang sudah dilakukan akan muncul di sini"), m_emptyPanel, 13,
                            false, kGrey);
    emptyText->setObjectName(QStringLiteral("historyEmptyText"));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_listStack->addWidget(m_emptyPanel);

    m_listPage = new QWidget(card);
    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 4, 0, 0);
    listLayout->setSpacing(0);
    m_refresh = new ui::RefreshAction(m_listPage, [this]() -> QCoro::Task<> { co_await loadTransactions(); });
    listLayout->addWidget(m_refresh->button(), 0, Qt::AlignRight);
    m_scroll = new QScrollArea(m_listPage);
    m_scroll->setObjectName(QStringLiteral("historyList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#historyList { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *rowsHost = new QWidget(m_scroll);
    rowsHost->setObjectName(QStringLiteral("historyRows"));
    rowsHost->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(12, 4, 12, 12);
    m_rows->setSpacing(10);
    // The stretch keeps a short list at the top. It has to stay the last item: rebuildList clears
    // down to it and inserts the cards before it.
    m_rows->addStretch(1);
    m_scroll->setWidget(rowsHost);
    listLayout->addWidget(m_scroll, 1);
    m_listStack->addWidget(m_listPage);

    m_stack->addWidget(m_contentPage);

    showState();
    // The task starts at once and runs on without its handle being kept. It uses the filter, both
    // stacks and the rows' layout before its first wait, so this call has to come after they are
    // all made.
    loadTransactions();
}

TransactionHistoryScreen::PaymentMeta TransactionHistoryScreen::paymentMeta(const QString &method) {
    // Lower case is used for comparing only: "CASH" and "Tunai" both give "Tunai", while an
    // unknown "Debit" comes back as written.
    const QString m = method.toLower();
    if (m == QLatin1String("cash") || m == QLatin1String("tunai")) return {QStringLiteral("Tunai"), QColor(0x10, 0xB9, 0x81)};
    if (m == QLatin1String("transfer")) return {QStringLiteral("Transfer"), QColor(0x3B, 0x82, 0xF6)};
    if (m == QLatin1String("qris")) return {QStringLiteral("QRIS"), QColor(0xF9, 0x73, 0x16)};
    return {method, QColor(0x94, 0xA3, 0xB8)};
}

QString TransactionHistoryScreen::rowDateText(const QDateTime &createdAt) {
    // The locale is fixed so that the month does not follow the system's language: 5 March 2024 at
    // 14:07 gives "05 Mar 2024, 14:07".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(createdAt, QStringLiteral("dd MMM yyyy, HH:mm"));
}

QString TransactionHistoryScreen::currentUserId() const {
    // m_auth is a QPointer and turns null if the provider is destroyed before this screen. No
    // provider, no member and a JSON null all give an empty text, which loadTransactions takes as
    // nobody signed in.
    if (!m_auth) return {};
    const Json &user = m_auth->currentUser();
    const Json *id = json::member(user, "user_id");
    if (!id || id->is_null()) return {};
    return json::text(*id);
}

QCoro::Task<> TransactionHistoryScreen::loadTransactions() {
    // The screen may be closed while the request runs. After the wait, self is tested before any
    // member is touched, on the good path and on the failing one.
    ui::ScreenGuard self(this);
    m_isLoading = true;
    showState();

    const QString userId = currentUserId();
    if (userId.isEmpty()) {
        // Without a user the old sales are dropped, so that those of the user before do not stay
        // on view.
        m_transactions.clear();
        m_isLoading = false;
        rebuildList();
        showState();
        co_return;
    }
    // The period is read before the wait, so the request keeps these dates even if the filter
    // changes while it runs.
    const QString start = m_filter->startText();
    const QString end = m_filter->endText();
    QString failure;
    try {
        // The count is written through a pointer during the wait; as a local of the coroutine it
        // lives on in its frame until then.
        int skipped = 0;
        const Json maps = co_await TransactionService::instance().getTransactions(userId, start, end, &skipped);
        // The sales are gathered in a local list first. If fromJson throws at the third of five,
        // m_transactions still holds the former list whole. An answer that is not an array gives
        // an empty list, and so the empty panel.
        QList<TransactionModel> sales;
        if (maps.is_array())
            for (const Json &map : maps) sales.append(TransactionModel::fromJson(map));
        if (!self) co_return;
        m_transactions = sales;
        m_isLoading = false;
        // The cards are rebuilt while the progress page still covers them, so the old ones do not
        // show for a moment. m_transactions has to be set before both calls, as both read it.
        rebuildList();
        showState();
        // Rows that could not be read are left out; the list says how many.
        if (skipped > 0)
            ui::showSnackBar(this, QString::number(skipped) + QStringLiteral(" transaksi tidak dapat dibaca dan dilewati."),
                             ui::SnackKind::Warning);
        co_return;
    } catch (const std::exception &e) {
        // The text is copied out because the exception ends with this block, and the message is
        // shown only after the screen is known to be still there.
        failure = QString::fromUtf8(e.what());
    }
    // A row that cannot be read: the list shown before stays.
    if (!self) co_return;
    m_isLoading = false;
    showState();
    ui::showSnackBar(this, QStringLiteral("Gagal memuat transaksi: ") + failure, ui::SnackKind::Error);
}

void TransactionHistoryScreen::toggleExpand(const QString &id) {
    // With "7" open, a press on "9" stores "9", which also folds "7"; a second press on "9" stores
    // nothing and folds it. The id is not looked up in the list, so an unknown one simply leaves
    // every card folded.
    if (m_expandedId == id) m_expandedId.reset();
    else m_expandedId = id;
    updateExpansion(true);
}

void TransactionHistoryScreen::showState() {
    // Call this after each change of m_isLoading or m_transactions, as nothing else switches the
    // pages. The inner stack is set during loading too, by the sales of the load before, though
    // the progress page hides it then.
    m_stack->setCurrentWidget(m_isLoading ? m_loadingPage : m_contentPage);
    m_listStack->setCurrentWidget(m_transactions.isEmpty() ? m_emptyPanel : m_listPage);
}

void TransactionHistoryScreen::rebuildList() {
    // Stops at one item, the stretch at the end.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *w = item->widget()) {
            // Taking the item out of the layout leaves the card a child of its host, and
            // deleteLater removes it only once control is back in the event loop. Hiding it keeps
            // it from being painted over the new cards until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item to the caller. Deleting it does not delete the card, which is done
        // above.
        delete item;
    }
    // Three sales go to places 0, 1 and 2, which pushes the stretch to 3.
    for (int i = 0; i < m_transactions.size(); ++i) m_rows->insertWidget(i, buildRow(m_transactions[i]));
    // Opens the remembered sale again, without the turning chevron. If that sale is not in the new
    // list no card opens, but the id is kept and the card unfolds when a later load brings it
    // back.
    updateExpansion(false);
}

QWidget *TransactionHistoryScreen::buildRow(const TransactionModel &sale) {
    const QString id = QString::number(sale.saleId);
    const PaymentMeta meta = paymentMeta(sale.paymentMethod);
    // The colour is read once per build, so a change of palette reaches the totals only with the
    // next rebuild.
    const QColor accent = palette().color(QPalette::Highlight);

    auto *row = new HistoryRow(m_rows->parentWidget());
    // updateExpansion finds the open card by comparing this text with m_expandedId, so it has to
    // be the same text that onTap passes on.
    row->setProperty("saleId", id);
    row->setStyleSheet(QStringLiteral("#historyRow { background: palette(base); border: 1px solid palette(mid);"
                                      " border-radius: 12px; }"));
    // The id is captured as a copy. sale refers into m_transactions, which the next load replaces.
    row->onTap = [this, id] { toggleExpand(id); };
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(12);
    auto *badge = new QLabel(row);
    badge->setObjectName(QStringLiteral("historyRowBadge"));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(history_icons::pixmap(history_icons::Shape::Receipt, meta.color, 22, devicePixelRatioF()));
    // A radius of half the 40 pixel side makes the badge a circle, tinted with a tenth of the
    // method's colour.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(rgba(withAlpha(meta.color, 0.1))));
    header->addWidget(badge, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout();
    middle->setSpacing(4);
    auto *top = new QHBoxLayout();
    top->setSpacing(8);
    // The code gives way with "…"; the method keeps a badge's size; the total stays in view.
    // A code that could not be read shows "-", as on the other pages.
    auto *code = label(sale.saleCode.isEmpty() ? QStringLiteral("-") : sale.saleCode, row, 14, true, {}, true);
    code->setObjectName(QStringLiteral("historyRowCode"));
    top->addWidget(code);
    ui::PillStyle chipStyle;
    chipStyle.color = meta.color;
    chipStyle.borderAlpha = 0;
    chipStyle.radius = 6;
    chipStyle.pixelSize = 11;
    auto *chip = new ui::Pill(meta.label, chipStyle, QString(), row);
    chip->layout()->setContentsMargins(8, 2, 8, 2);
    chip->label()->setObjectName(QStringLiteral("historyRowPayment"));
    chip->label()->setProperty("paymentColor", meta.color);
    top->addWidget(chip);
    top->addStretch(1);
    middle->addLayout(top);
    // This counts the sale's lines, not its pieces: 3 of one product and 1 of another show as "2
    // item". A sale without a readable date shows "-" in its place.
    auto *when = label((sale.dated ? rowDateText(sale.createdAt) : QStringLiteral("-")) + QStringLiteral(" · ") + QString::number(sale.items.size()) +
                           QStringLiteral(" item"),
                       row, 12, false, kGrey);
    when->setObjectName(QStringLiteral("historyRowMeta"));
    middle->addWidget(when);
    header->addLayout(middle, 1);

    auto *right = new QVBoxLayout();
    right->setSpacing(4);
    auto *total = label(Formatters::currency(sale.total), row, 14, true, accent);
    total->setObjectName(QStringLiteral("historyRowTotal"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(total, 0, Qt::AlignRight);
    row->chevron = new HistoryChevron(row);
    right->addWidget(row->chevron, 0, Qt::AlignRight);
    header->addLayout(right);
    column->addLayout(header);

    row->details = buildExpandedContent(sale);
    // The details come without a parent, so the card takes ownership here. They are hidden
    // explicitly so that they stay folded when the card itself is shown.
    row->details->setParent(row);
    row->details->setVisible(false);
    column->addWidget(row->details);
    // The labels would otherwise be what the mouse hits instead of the card. This runs last
    // because findChildren has to reach the chip's label and those of the details, which become
    // children only above.
    for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QWidget *TransactionHistoryScreen::buildExpandedContent(const TransactionModel &sale) {
    auto *box = new QWidget();
    box->setObjectName(QStringLiteral("historyRowDetails"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *divider = new QFrame(box);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: palette(mid);"));
    column->addWidget(divider);
    column->addSpacing(8);

    // Each line has a grid of its own, so the columns stand under each other only because every
    // line uses the same margins, gaps and shares. The heading's index is -1, the items count from
    // 0.
    auto addLine = [&](const QStringList &cells, bool headerLine, int index) -> QFrame * {
        auto *line = new QFrame(box);
        line->setObjectName(headerLine ? QStringLiteral("historyItemsHeader") : QStringLiteral("historyItemLine"));
        if (headerLine)
            line->setStyleSheet(QStringLiteral("#historyItemsHeader { background: %1; border-radius: 6px; }")
                                    .arg(rgba(withAlpha(kGrey, 0.12))));
        else
            line->setStyleSheet(QStringLiteral("#historyItemLine { border-bottom: 1px solid palette(mid); }"));
        line->setProperty("itemIndex", index);
        auto *grid = new QGridLayout(line);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(8);
        // The shares add up to 9: of 360 pixels left after margins and gaps the columns get 160,
        // 40, 80 and 80, as long as no cell needs more than its share.
        const int stretch[4] = {4, 1, 2, 2};
        const Qt::Alignment align[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
        for (int c = 0; c < 4; ++c) {
            QColor color;
            if (headerLine) color = kMuted;
            else if (c == 2) color = kGrey;
            // A product's name gives way with "…"; the columns follow their shares alone, so that
            // every line's stand under the heading's.
            const bool name = c == 0 && !headerLine;
            auto *cell = label(cells[c], line, headerLine ? 11 : 13, headerLine, color, name);
            if (name) cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
            cell->setAlignment(align[c] | Qt::AlignVCenter);
            cell->setObjectName(QStringLiteral("historyItemCell%1").arg(c));
            grid->addWidget(cell, 0, c);
            grid->setColumnStretch(c, stretch[c]);
        }
        column->addWidget(line);
        return line;
    };
    addLine({QStringLiteral("PRODUK"), QStringLiteral("QTY"), QStringLiteral("HARGA"), QStringLiteral("SUBTOTAL")}, true,
            -1);
    for (int i = 0; i < sale.items.size(); ++i) {
        const TransactionItemModel &item = sale.items[i];
        // The subtotal is worked out here from price and quantity, 12500 times 3 giving 37500. The
        // price cell is left empty for showPrice to fill.
        QFrame *line = addLine({item.productName, QString::number(item.qty), QString(),
                                Formatters::currency(item.price * double(item.qty))},
                               false, i);
        // The cell is found by the name addLine gives to column 2, so moving the price column
        // means changing this name too.
        ui::showPrice(line->findChild<QLabel *>(QStringLiteral("historyItemCell2")), item.price);
    }
    return box;
}

void TransactionHistoryScreen::updateExpansion(bool animate) {
    // Every card is visited, not just the pressed one, so the card that was open folds in the same
    // pass. The stretch has no widget and is passed over.
    for (int i = 0; i < m_rows->count(); ++i) {
        auto *row = qobject_cast<HistoryRow *>(m_rows->itemAt(i)->widget());
        if (!row) continue;
        const bool open = m_expandedId && row->property("saleId").toString() == *m_expandedId;
        row->details->setVisible(open);
        row->chevron->turn(open, animate);
        row->setProperty("expanded", open);
    }
}

#include "history_screen.moc"
