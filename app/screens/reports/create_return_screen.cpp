/*
 * Builds the return wizard's page and redraws it from the state held in its members: the type, the
 * step, the matches, the chosen transaction and its items. The constructor makes all three step
 * pages once and setStep shows one of them, so what was found or typed survives moving back and
 * forth. Control leaves here through the buttons, which start the search, detail and submit
 * coroutines; these change the state, call fillStep2 or fillStep3 to rebuild the rows, and then
 * change the step. The item list and the quantity fields run in parallel by index, and the
 * estimate and the submit button follow from them in refreshEstimate. The fill and refresh methods
 * use the widgets without checking them, so the build methods have to run first.
 */
#include "screens/reports/create_return_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/price_label.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/returns_data.h"

using reports::cssColor;
using reports::textLabel;

namespace {

// Opaque ARGB values. The accent is also written out as #10B981 in the button style sheets below,
// and the step grey as #94A3B8 for the step labels, so a change of either colour has to be made in
// both places.
constexpr QRgb kAccent = 0xFF10B981;
constexpr QRgb kCheckGreen = 0xFF16A34A;
constexpr QRgb kStepGrey = 0xFF94A3B8;

// A type other than "sales" counts as a purchase, the same split that typeIcon, refreshType,
// fillStep3 and searchEndpoint make; a third type would need a branch in all of them.
QColor typeColor(const QString &type) { return QColor::fromRgba(type == QLatin1String("sales") ? returns::kIndigo : returns::kTeal); }
QString typeIcon(const QString &type) {
    return type == QLatin1String("sales") ? ui::iconName("shopping_cart") : ui::iconName("local_shipping");
}

// A small endless progress bar shown inside a button in place of its icon or text.
QWidget *busyIn(QPushButton *button, Qt::Alignment where) {
    // The bar sits in a layout on the button itself, so it stays in place when the button is
    // resized. The range 0 to 0 is what makes it endless. It is hidden explicitly, so showing the
    // page does not bring it up; setLoading and setSubmitting turn it on and off.
    auto *bar = new QProgressBar(button);
    bar->setObjectName(QStringLiteral("busyIndicator"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 4);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 0, 14, 0);
    row->addWidget(bar, 0, where | Qt::AlignVCenter);
    bar->hide();
    return bar;
}

// The card has no parent yet; the constructor adopts it when it adds the step pages to their
// layout.
QFrame *card(const QString &objectName) {
    QFrame *c = reports::reportCard(objectName, nullptr);
    return c;
}

QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #10B981; font-weight: bold; border: none; padding: 6px 10px; }"));
    return b;
}

// Empties a column whose entries are widgets, as the result and item columns are. Widgets inside a
// nested layout would not be reached: the layout would go and they would stay on the page.
void clearLayout(QVBoxLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop, so without hiding them the old rows could
            // still show beside the new ones that the caller adds straight away.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over to the caller; deleting it frees the layout's entry, not the
        // widget it pointed to.
        delete item;
    }
}

} // namespace

// The order matters: the stepper and the pages have to exist before setStep colours the circles
// and shows a page, and before refreshType checks the type buttons and words the keyword field.
CreateReturnScreen::CreateReturnScreen(AuthProvider *auth, std::function<void()> onSuccess, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_onSuccess(std::move(onSuccess)) {
    setObjectName(QStringLiteral("createReturnScreen"));
    setAutoFillBackground(true);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QFrame#appBar { background-color: palette(base); border-bottom: 1px solid rgba(15, 23, 42, 0.08); }"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Kembali"));
    back->setAccessibleName(back->toolTip());
    ui::setButtonIcon(back, QStringLiteral("arrow_back"), 22);
    // The arrow goes one step back; it closes the page on the first step.
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    barRow->addWidget(back);
    QLabel *title = textLabel(QStringLiteral("Tambah Transaksi Retur"), bar, 18, true);
    title->setObjectName(QStringLiteral("appBarTitle"));
    barRow->addWidget(title, 1);
    page->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("wizardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    buildStepper(column);
    column->addSpacing(24);
    auto *steps = new QWidget(content);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    m_stepPages = {buildStep1(), buildStep2(), buildStep3()};
    // Adding the pages gives them their parent. This has to come before setStep makes one visible,
    // since a widget without a parent would open as a window of its own.
    for (QWidget *p : m_stepPages) stepColumn->addWidget(p);
    column->addWidget(steps);
    column->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    // Until this call no page has been hidden, and the circles have neither colours nor a choice
    // between number and check mark.
    setStep(1);
    refreshType();
}

// ---- steps and stepper -------------------------------------------------------------------------

void CreateReturnScreen::buildStepper(QVBoxLayout *column) {
    auto *stepper = new QWidget;
    stepper->setObjectName(QStringLiteral("stepper"));
    auto *row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList labels{QStringLiteral("Cari"), QStringLiteral("Pilih"), QStringLiteral("Proses")};
    for (int i = 0; i < 3; ++i) {
        // Lines go between circles, so three steps get two lines.
        if (i > 0) {
            auto *line = new QFrame(stepper);
            line->setObjectName(QStringLiteral("stepLine"));
            line->setFixedHeight(2);
            line->setMinimumWidth(24);
            line->setStyleSheet(QStringLiteral("background-color: palette(dark);"));
            row->addWidget(line, 1, Qt::AlignVCenter);
        }
        // A finished step shows a check mark, the others their number.
        auto *circle = new QFrame(stepper);
        circle->setObjectName(QStringLiteral("stepCircle%1").arg(i + 1));
        circle->setFixedSize(32, 32);
        auto *face = new QHBoxLayout(circle);
        face->setContentsMargins(0, 0, 0, 0);
        // Number and check mark share the circle's layout; refreshStepper shows one and hides the
        // other, so whichever is visible has the whole circle to itself.
        auto *number = new QLabel(QString::number(i + 1), circle);
        number->setObjectName(QStringLiteral("stepNumber"));
        number->setAlignment(Qt::AlignCenter);
        face->addWidget(number);
        auto *check = ui::iconLabel(QStringLiteral("check"), 18, circle, Qt::white);
        check->setObjectName(QStringLiteral("stepCheck"));
        check->setAccessibleName(labels[i] + QStringLiteral(" selesai"));
        face->addWidget(check);
        auto *label = textLabel(labels[i], stepper, 12, false);
        label->setObjectName(QStringLiteral("stepLabel%1").arg(i + 1));
        row->addWidget(circle);
        row->addWidget(label);
        // Position i in both lists belongs to step i + 1, which is how refreshStepper pairs a
        // circle with its label.
        m_stepCircles << circle;
        m_stepLabels << label;
    }
    column->addWidget(stepper);
}

void CreateReturnScreen::refreshStepper() {
    // A later step's grey circle: slate under a white number in the light theme; on the dark one
    // the theme's disabled fill under its muted text, where the slate would glare.
    const ThemeData &theme = AppTheme::of(this);
    // At step 2, for example, circle 1 is green with a check mark, circle 2 has the accent colour
    // with a white "2", and circle 3 has the later-step fill with a "3". Everything is set again
    // on each call, so stepping back undoes the marks of the steps left behind.
    for (int i = 0; i < m_stepCircles.size(); ++i) {
        QWidget *circle = m_stepCircles[i];
        const int number = i + 1;
        QColor fill = theme.dark ? theme.disabledFill : QColor::fromRgba(kStepGrey);
        QColor digit = theme.dark ? theme.secondaryText : QColor(Qt::white);
        if (number <= m_step) digit = Qt::white;
        if (number < m_step) fill = QColor::fromRgba(kCheckGreen);
        else if (number == m_step) fill = QColor::fromRgba(kAccent);
        // The three circles use the same names for their inner labels, so the lookup has to start
        // from the circle and not from the page. The result is used unchecked: renaming the labels
        // in buildStepper means renaming them here.
        auto *numberLabel = circle->findChild<QLabel *>(QStringLiteral("stepNumber"));
        numberLabel->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(digit.name()));
        numberLabel->setVisible(number >= m_step);
        circle->findChild<QLabel *>(QStringLiteral("stepCheck"))->setVisible(number < m_step);
        circle->setProperty("state", number < m_step ? "done" : number == m_step ? "current" : "later");
        // The rule names the circle by its id because QLabel is itself a QFrame: a plain QFrame
        // selector would also paint the number and the check mark inside. The radius of 16 is half
        // the fixed size of 32, which makes the square a circle.
        circle->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 16px; }")
                                  .arg(circle->objectName(), fill.name()));
        QLabel *label = m_stepLabels[i];
        QFont lf = label->font();
        lf.setBold(number == m_step);
        label->setFont(lf);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(number == m_step ? QColor::fromRgba(kAccent).name() : QStringLiteral("#94A3B8")));
    }
}

// Shows a page but neither loads nor fills it: the coroutines fill step 2 or 3 before they come
// here, and going back finds the earlier rows and quantities as they were.
void CreateReturnScreen::setStep(int step) {
    m_step = step;
    // A step other than 2 or 3 falls back to the first page, so one page is always shown. m_step
    // keeps the number as given, and the stepper is drawn from that.
    const int shown = step == 3 ? 3 : step == 2 ? 2 : 1;
    for (int i = 0; i < m_stepPages.size(); ++i) m_stepPages[i]->setVisible(i + 1 == shown);
    refreshStepper();
}

// From step 3 this leads to 2, then to 1, and then out of the page. No result, quantity or reason
// is cleared on the way.
void CreateReturnScreen::goBack() {
    if (m_step <= 1) {
        closePage();
        return;
    }
    setStep(m_step - 1);
}

void CreateReturnScreen::closePage() {
    emit closeRequested();
    // Pops only while this page is the current one: if a listener to the signal has already taken
    // it off, or another page lies on top, an unconditional pop would remove the wrong page.
    // Without a navigator the signal is all that happens.
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->currentPage() == this) nav->pop();
}

QWidget *CreateReturnScreen::buildStep1() {
    QFrame *c = card(QStringLiteral("step1"));
    auto *column = new QVBoxLayout(c);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(textLabel(QStringLiteral("Pilih Jenis Transaksi"), c, 14, true));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_typeSales = new QPushButton(QStringLiteral("Retur Penjualan"), c);
    m_typeSales->setObjectName(QStringLiteral("typeSales"));
    m_typePurchase = new QPushButton(QStringLiteral("Retur Pembelian"), c);
    m_typePurchase->setObjectName(QStringLiteral("typePurchase"));
    ui::makeSegments({m_typeSales, m_typePurchase});
    for (QPushButton *b : {m_typeSales, m_typePurchase}) {
        b->setMinimumHeight(42);
        b->setCursor(Qt::PointingHandCursor);
        segments->addWidget(b, 1);
    }
    // The type is stored first, since refreshType reads it back to set the buttons. Matches listed
    // earlier are left alone; the next search empties them, and it is the one way from step 1 to
    // step 2.
    connect(m_typeSales, &QPushButton::clicked, this, [this] {
        m_returnType = QStringLiteral("sales");
        refreshType();
    });
    connect(m_typePurchase, &QPushButton::clicked, this, [this] {
        m_returnType = QStringLiteral("purchase");
        refreshType();
    });
    column->addLayout(segments);
    column->addSpacing(8);
    QLabel *keywordCaption = textLabel(QStringLiteral("Kata Kunci Pencarian"), c, 14, true);
    column->addWidget(keywordCaption);
    m_keyword = new QLineEdit(c);
    m_keyword->setObjectName(QStringLiteral("keywordField"));
    m_keyword->setMinimumHeight(42);
    keywordCaption->setBuddy(m_keyword);
    // The icon is an action of the field, and its text gives it a name beside the bare picture.
    m_keyword->addAction(ui::icon(QStringLiteral("search"), QColor::fromRgba(reports::kGrey)), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Cari"));
    // Enter works even while the search button is disabled. A second search then takes a newer
    // request number, and the reply to the first is dropped when it arrives. The returned task is
    // not kept: the coroutine runs on by itself and checks after its wait whether the page still
    // exists.
    connect(m_keyword, &QLineEdit::returnPressed, this, [this] { searchTransactions(); });
    column->addWidget(m_keyword);
    m_searchButton = new QPushButton(QStringLiteral("Cari Transaksi"), c);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setMinimumHeight(44);
    m_searchButton->setCursor(Qt::PointingHandCursor);
    // Disabled while searching: the theme's disabled fill and label.
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; border: none; border-radius: 10px; padding: 0 16px; }"
                                                 "QPushButton:enabled { background-color: #10B981; color: white; }"));
    ui::setButtonIcon(m_searchButton, QStringLiteral("search"), 20, Qt::white);
    // On the left, where the icon is: setLoading takes the icon away when it shows the bar and
    // puts it back afterwards.
    m_searchBusy = busyIn(m_searchButton, Qt::AlignLeft);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { searchTransactions(); });
    column->addWidget(m_searchButton);
    return c;
}

// Makes the buttons and the placeholder follow m_returnType. Both checks are set outright, so the
// pair cannot disagree with the stored type after a click.
void CreateReturnScreen::refreshType() {
    const bool sales = m_returnType == QLatin1String("sales");
    m_typeSales->setChecked(sales);
    m_typePurchase->setChecked(!sales);
    m_keyword->setPlaceholderText(sales ? QStringLiteral("Cari No. Nota / Nama / No. HP Customer...")
                                        : QStringLiteral("Cari No. Invoice / Nama / No. HP Supplier..."));
}

// Builds the frame of the result list alone. The heading has no text and the column no rows until
// the first search calls fillStep2.
QWidget *CreateReturnScreen::buildStep2() {
    QFrame *c = card(QStringLiteral("step2"));
    auto *column = new QVBoxLayout(c);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    m_resultsHeading = textLabel(QString(), c, 14, true);
    m_resultsHeading->setObjectName(QStringLiteral("resultsHeading"));
    head->addWidget(m_resultsHeading, 1);
    QPushButton *change = textButton(QStringLiteral("Ubah Pencarian"), QStringLiteral("changeSearchButton"), c);
    connect(change, &QPushButton::clicked, this, [this] { setStep(1); });
    head->addWidget(change);
    column->addLayout(head);
    m_resultsColumn = new QVBoxLayout;
    m_resultsColumn->setSpacing(0);
    column->addLayout(m_resultsColumn);
    return c;
}

// Rebuilds the list from m_results. A search calls this twice: with the list just emptied, which
// takes the old matches away and shows a count of 0 during the wait, and again when a usable reply
// is in.
void CreateReturnScreen::fillStep2() {
    clearLayout(m_resultsColumn);
    m_resultsHeading->setText(QStringLiteral("Hasil Pencarian Transaksi (%1)").arg(m_results.size()));
    QWidget *host = m_resultsHeading->parentWidget();
    const QColor color = typeColor(m_returnType);
    const QColor muted = QColor::fromRgba(reports::kMutedText);
    // The divider goes before a row and is skipped for the first, so three matches get two
    // dividers and a single match none.
    bool first = true;
    for (const Json &match : m_results) {
        if (!first) {
            auto *divider = new QFrame(host);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(15, 23, 42, 0.08);"));
            m_resultsColumn->addWidget(divider);
        }
        first = false;
        auto *row = new QFrame(host);
        row->setObjectName(QStringLiteral("matchRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *badge = ui::iconLabel(typeIcon(m_returnType), 20, row, color);
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 20px; }").arg(cssColor(color, 0.12)));
        line->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *code = textLabel(returns::textOr(match, "code"), row, 14, true, QColor(), true);
        code->setObjectName(QStringLiteral("matchCode"));
        texts->addWidget(code);
        QLabel *date = textLabel(QStringLiteral("Tanggal: ") + returns::shortDateTime(json::member(match, "date")), row, 12, false, muted, true);
        date->setObjectName(QStringLiteral("matchDate"));
        texts->addWidget(date);
        // With a phone number the line reads like "Pihak: Umum (0812)"; without one the brackets
        // are left out and it ends after the party.
        QString party = QStringLiteral("Pihak: ") + returns::textOr(match, "entity", QStringLiteral("Umum")) + QLatin1Char(' ');
        const QString phone = returns::textOr(match, "phone", QString());
        if (!phone.isEmpty()) party += QStringLiteral("(") + phone + QStringLiteral(")");
        QLabel *partyLabel = textLabel(party, row, 12, false, muted, true);
        partyLabel->setObjectName(QStringLiteral("matchParty"));
        texts->addWidget(partyLabel);
        line->addLayout(texts, 1);
        QLabel *total = textLabel(Formatters::currency(match, "total"), row, 14, true);
        total->setObjectName(QStringLiteral("matchTotal"));
        line->addWidget(total);
        auto *pick = new QPushButton(QStringLiteral("Pilih"), row);
        pick->setObjectName(QStringLiteral("pickMatch"));
        pick->setCursor(Qt::PointingHandCursor);
        pick->setStyleSheet(QStringLiteral("QPushButton { background-color: #10B981; color: white; font-weight: bold; border: none;"
                                           " border-radius: 8px; padding: 8px 16px; }"));
        // The button keeps its own copy. The loop's reference points into m_results, which the
        // next search replaces, and a click comes long after this loop has ended.
        const Json chosen = match;
        connect(pick, &QPushButton::clicked, this, [this, chosen] { fetchTransactionDetails(chosen); });
        line->addWidget(pick);
        m_resultsColumn->addWidget(row);
    }
}

// The page has two faces, the loading bar and the content, and fillStep3 picks one by whether a
// transaction is held. Widgets that depend on the transaction or its type are kept in members, so
// that fillStep3 can recolour and reword them without building them again.
QWidget *CreateReturnScreen::buildStep3() {
    QFrame *c = card(QStringLiteral("step3"));
    auto *outer = new QVBoxLayout(c);
    outer->setContentsMargins(24, 20, 24, 24);
    auto *loading = new QProgressBar(c);
    loading->setObjectName(QStringLiteral("detailLoading"));
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setFixedSize(120, 6);
    m_detailLoading = loading;
    outer->addWidget(loading, 0, Qt::AlignCenter);

    m_detailContent = new QWidget(c);
    outer->addWidget(m_detailContent);
    auto *column = new QVBoxLayout(m_detailContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(textLabel(QStringLiteral("Konfirmasi Detail Item Retur"), m_detailContent, 14, true), 1);
    QPushButton *other = textButton(QStringLiteral("Pilih Transaksi Lain"), QStringLiteral("otherTransactionButton"), m_detailContent);
    connect(other, &QPushButton::clicked, this, [this] { setStep(2); });
    head->addWidget(other);
    column->addLayout(head);

    auto *box = new QFrame(m_detailContent);
    box->setObjectName(QStringLiteral("referenceBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    m_referenceBox = box;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(16, 12, 16, 12);
    boxRow->setSpacing(12);
    // The icon is a placeholder: fillStep3 sets the one for the current type, and its colour.
    m_referenceIcon = ui::iconLabel(QStringLiteral("shopping_cart"), 24, box);
    boxRow->addWidget(m_referenceIcon);
    auto *boxTexts = new QVBoxLayout;
    boxTexts->setSpacing(2);
    m_referenceCode = textLabel(QString(), box, 15, true, QColor(), true);
    m_referenceCode->setObjectName(QStringLiteral("referenceCode"));
    m_referenceEntity = textLabel(QString(), box, 12, false, QColor::fromRgba(reports::kMutedText), true);
    m_referenceEntity->setObjectName(QStringLiteral("referenceEntity"));
    boxTexts->addWidget(m_referenceCode);
    boxTexts->addWidget(m_referenceEntity);
    boxRow->addLayout(boxTexts, 1);
    column->addWidget(box);

    column->addWidget(textLabel(QStringLiteral("Daftar Item Transaksi"), m_detailContent, 14, true));
    m_itemsColumn = new QVBoxLayout;
    m_itemsColumn->setSpacing(8);
    column->addLayout(m_itemsColumn);

    QLabel *reasonCaption = textLabel(QStringLiteral("Alasan / catatan retur"), m_detailContent, 12, true,
                                      QColor::fromRgba(reports::kMutedText));
    column->addWidget(reasonCaption);
    m_reason = new QPlainTextEdit(m_detailContent);
    reasonCaption->setBuddy(m_reason);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPlaceholderText(QStringLiteral("Alasan / catatan retur"));
    // Tab moves on to the next control instead of typing a tab into the reason.
    m_reason->setTabChangesFocus(true);
    // Room for two lines of text plus 20 pixels for the frame and margins: with a line spacing of
    // 16 the field is 52 high.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 20);
    column->addWidget(m_reason);

    auto *bar = new QFrame(m_detailContent);
    bar->setObjectName(QStringLiteral("summaryBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    m_summaryBar = bar;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 14, 14, 14);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    figures->addWidget(textLabel(QStringLiteral("ESTIMASI REFUND"), bar, 11, true, Qt::white));
    m_estimate = textLabel(Formatters::currency(0.0), bar, 20, true, Qt::white);
    m_estimate->setObjectName(QStringLiteral("estimateValue"));
    figures->addWidget(m_estimate);
    barRow->addLayout(figures, 1);
    m_process = new QPushButton(QStringLiteral("PROSES RETUR"), bar);
    m_process->setObjectName(QStringLiteral("processButton"));
    // The minimum size also holds the button's shape during sending, when setSubmitting empties
    // its text and leaves just the bar.
    m_process->setMinimumSize(160, 44);
    m_process->setCursor(Qt::PointingHandCursor);
    // White on the band in the light theme; on the dark one the card's colour, where a white
    // button would be the brightest thing on the page. Disabled, the theme's disabled fill and
    // label.
    const ThemeData &theme = AppTheme::of(this);
    m_process->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; border: none; border-radius: 10px; padding: 0 18px; }"
                                            "QPushButton:enabled { background-color: %1; color: %2; }")
                                 .arg(theme.dark ? theme.card.name() : QStringLiteral("white"),
                                      theme.dark ? theme.titleText.name() : QStringLiteral("#0F172A")));
    // Centred, because setSubmitting removes the text and the bar takes its place.
    m_processBusy = busyIn(m_process, Qt::AlignHCenter);
    connect(m_process, &QPushButton::clicked, this, [this] { submitReturn(); });
    barRow->addWidget(m_process);
    column->addWidget(bar);
    // Has to come last: fillStep3 reaches the reference box, the item column and the summary bar,
    // and through refreshEstimate also the estimate and the process button.
    fillStep3();
    return c;
}

// Rebuilds the step from m_reference, m_entity and m_items, so those are set before the call.
// Typing a quantity does not come through here: it would delete the field being typed in, so
// updateQty changes the item and the field directly.
void CreateReturnScreen::fillStep3() {
    const bool held = m_reference.is_object();
    m_detailLoading->setVisible(!held);
    m_detailContent->setVisible(held);
    clearLayout(m_itemsColumn);
    // The fields go with their rows. Keeping the pointers would leave updateQty writing to deleted
    // widgets once the event loop has removed them.
    m_qtyFields.clear();
    const bool sales = m_returnType == QLatin1String("sales");
    const QColor color = typeColor(m_returnType);
    m_referenceBox->setStyleSheet(QStringLiteral("QFrame#referenceBox { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                                      .arg(cssColor(color, 0.08), cssColor(color, 0.30)));
    m_referenceIcon->setIcon(typeIcon(m_returnType));
    m_referenceIcon->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_summaryBar->setStyleSheet(QStringLiteral("QFrame#summaryBar { background-color: %1; border-radius: 12px; }").arg(color.name()));
    // No transaction is held, as at the start and while a new detail is being fetched. The
    // estimate is still refreshed, so that the sum and the button of the previous transaction do
    // not linger.
    if (!held) {
        refreshEstimate();
        return;
    }
    // setText is not virtual in QLabel, so the call has to go through the ElidedLabel type to
    // reach that class's own version. The cast is unchecked: buildStep3 must go on creating these
    // two labels as ElidedLabel.
    static_cast<ui::ElidedLabel *>(m_referenceCode)->setText(returns::textOr(m_reference, sales ? "sale_code" : "purchase_code"));
    static_cast<ui::ElidedLabel *>(m_referenceEntity)->setText(m_entity);

    QWidget *host = m_detailContent;
    const QColor muted = QColor::fromRgba(reports::kMutedText);
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Json &item = m_items[size_t(i)];
        const std::optional<qint64> available = returns::returnableQty(item);
        const std::optional<double> price = returns::returnPrice(item);
        const double qty = returns::numVal(json::member(item, "return_qty"));
        auto *row = new QFrame(host);
        row->setObjectName(QStringLiteral("itemRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("QFrame#itemRow { border: 1px solid rgba(15, 23, 42, 0.08); border-radius: 10px; }"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The name in the snapshot field wins over the product's other name; an item with neither
        // shows "-".
        const Json *name = json::firstPresent(item, {"product_name_snapshot", "product_name"});
        QLabel *nameLabel = textLabel(name ? json::text(*name) : QStringLiteral("-"), row, 14, true, QColor(), true);
        nameLabel->setObjectName(QStringLiteral("itemName"));
        texts->addWidget(nameLabel);
        const QString variant = returns::textOr(item, "variant_name", QString());
        if (!variant.isEmpty()) texts->addWidget(textLabel(variant, row, 11, false, muted, true));
        // A price that could not be read is marked in its place; the item cannot be returned.
        QLabel *info = textLabel(QString(), row, 12, false, muted);
        info->setObjectName(QStringLiteral("itemInfo"));
        // Price and stock can each be unknown on their own. With a readable price and 3 left, the
        // text starts with "Harga: " and ends with "Tersedia: 3 pcs"; without a price the caption
        // is dropped and the marker stands alone in front.
        ui::showPrice(info,
                      (price ? QStringLiteral("Harga: ") : QString()) + Formatters::price(price) +
                          QStringLiteral(" • Tersedia: ") +
                          (available ? QString::number(*available) : Formatters::kUnknown) + QStringLiteral(" pcs"),
                      Formatters::priceWhy(price));
        texts->addWidget(info);
        line->addLayout(texts, 1);

        auto *qtyColumn = new QVBoxLayout;
        qtyColumn->setSpacing(2);
        qtyColumn->addWidget(textLabel(QStringLiteral("Qty Retur"), row, 11, false, muted));
        auto *field = new QLineEdit(row);
        field->setObjectName(QStringLiteral("qtyField"));
        // Every item has one: each reads as the quantity of its own item.
        field->setAccessibleName(QStringLiteral("Qty Retur ") + nameLabel->text());
        field->setFixedWidth(100);
        field->setPlaceholderText(QStringLiteral("0"));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Up to nine digits, then optionally a point and up to four decimals; a comma or a tenth
        // digit is refused. Decimals are let through although whole units are stored, so that
        // "2.5" reaches updateQty and the user is told about the fraction instead of seeing a dead
        // key.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,4})?")), field));
        // A quantity of 0 leaves the field empty with its placeholder, so a newly fetched item has
        // nothing to erase before typing.
        if (qty > 0) field->setText(returns::wholeText(qty));
        // textEdited fires for the user's typing and not for setText, so the corrected value that
        // updateQty writes back does not call it again. The index stays valid because m_items and
        // the rows are replaced together.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { updateQty(i, text); });
        qtyColumn->addWidget(field);
        line->addLayout(qtyColumn);
        // An unknown quantity counts as 0 here, so that row is disabled as well, along with its
        // field, although its text shows the unknown mark and not a 0.
        if (available.value_or(0) <= 0) row->setEnabled(false); // greyed: nothing left to return
        // Here the row stays enabled and just the field is locked, with the reason as its tooltip.
        // updateQty holds to the same rule by storing 0 for an item without a price.
        if (!price) {
            field->setEnabled(false);
            field->setToolTip(Formatters::kInvalidPrice);
        }
        // Disabled fields are added too: leaving one out would shift the later ones, and updateQty
        // would correct the field of another item.
        m_qtyFields << field;
        m_itemsColumn->addWidget(row);
    }
    refreshEstimate();
}

double CreateReturnScreen::estimate() const { return returns::estimate(m_items); }

// Called after a change to the items or to the sending state, since the button depends on both: it
// is enabled when nothing is being sent and the estimate is above 0. With no quantity entered it
// stays disabled, and submitReturn checks the items and the sending state again itself.
void CreateReturnScreen::refreshEstimate() {
    const double sum = estimate();
    m_estimate->setText(Formatters::currency(sum));
    m_process->setEnabled(!m_submitting && sum > 0);
}
