/*
 * Builds the shared widgets of the report pages: the page frame with its floating button, cards,
 * card rows, share bars and section headers. A CardRow measures how wide each card must be to show
 * its texts whole, derives the number of cards per row from that, and refills its grid only when
 * the number changes or a refit is asked for. SummaryCard keeps its whole figure apart from the
 * possibly shortened label text, so measuring does not depend on what is currently shown. When a
 * figure changes, the card emits contentChanged and SummaryCardRow answers with a refit. The
 * wholeWidthOf helpers do the same measuring for cards of any class by walking their layouts.
 */
#include "screens/reports/report_widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include <QPixmap>
#include "core/ui/pill.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/reports/report_utils.h"

namespace reports {

// Zero counts as a gain; an amount that is not finite gets a neutral grey, since its sign says
// nothing.
QColor signTone(double amount, QRgb gain, QRgb loss) {
    if (!std::isfinite(amount)) return QColor::fromRgba(kGrey);
    return QColor::fromRgba(amount < 0 ? loss : gain);
}

bool isDarkTheme(const QWidget *widget) { return AppTheme::isDark(widget); }

// `alpha` is multiplied by the colour's own opacity: 0.12 on a half transparent colour gives 0.06.
// The result is held within 0 to 1.
QString cssColor(const QColor &c, qreal alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(qBound(0.0, alpha * c.alphaF(), 1.0));
}

// An invalid `color` leaves the label's palette alone, so callers pass QColor() to keep the normal
// text colour.
QLabel *textLabel(const QString &text, QWidget *parent, int pixelSize, bool bold, const QColor &color, bool elides) {
    QLabel *l = ui::sizedLabel(text, parent, pixelSize, bold, elides);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    return l;
}

// The style rule selects by object name, so frames inside the card are not given its border.
// Renaming the card afterwards would take its look away.
QFrame *reportCard(const QString &objectName, QWidget *parent, int radius) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // A hairline stands for the elevation: a shadow effect would repaint the whole card (and
    // its table) off-screen on every scroll step.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                       " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: %2px; }")
                            .arg(objectName)
                            .arg(radius));
    return card;
}

// ---------------------------------------------------------------------------------------------

ReportScaffold::ReportScaffold(QWidget *content, QWidget *floatingButton, QWidget *parent)
    : QWidget(parent), m_content(content), m_floating(floatingButton) {
    setObjectName(QStringLiteral("reportScaffold"));
    // Makes the widget paint the Window colour that applyBackground puts into the palette.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->setSpacing(0);
    if (m_content) layout->addWidget(m_content, 1);
    // The button is a plain child outside the layout, so it floats over the content and takes no
    // room from it; placeFloatingButton has to position it by hand.
    if (m_floating) {
        m_floating->setParent(this);
        m_floating->raise();
    }
    applyBackground();
}

void ReportScaffold::applyBackground() {
    // Starts from the parent's palette and not from its own, which may already carry the light
    // page colour of an earlier call. Only light themes get that colour; a dark Window colour is
    // kept.
    QPalette p = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    if (p.color(QPalette::Window).lightness() >= 128) p.setColor(QPalette::Window, QColor::fromRgba(kLightPage));
    setPalette(p);
}

void ReportScaffold::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // setPalette raises PaletteChange, which is not answered here; reacting to it would make
    // applyBackground call itself over and over.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::ApplicationPaletteChange) applyBackground();
}

void ReportScaffold::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void ReportScaffold::placeFloatingButton() {
    if (!m_floating) return;
    // The size hint, but no smaller than an explicit minimum size. The button then sits 16 pixels
    // from the right and bottom edges: 56 x 56 on a page of 1000 x 700 goes to (928, 628).
    const QSize s = m_floating->sizeHint().expandedTo(m_floating->minimumSize());
    m_floating->resize(s);
    m_floating->move(width() - s.width() - 16, height() - s.height() - 16);
    // Raised again at each placement, so a sibling stacked above it since then does not cover it.
    m_floating->raise();
}

// ---------------------------------------------------------------------------------------------

MiniMetric::MiniMetric(const QString &label, const QString &value, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("miniMetric"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#miniMetric { background-color: palette(midlight); border-radius: 8px; }"));
    // Its size hint is the most it takes across: the chip may shrink but does not stretch to fill
    // a row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    m_text = textLabel(label + QStringLiteral(": ") + value, this, 11, false, QColor(0xFF, 0x42, 0x42, 0x42), true);
    m_text->setObjectName(QStringLiteral("miniMetricText"));
    QFont f = m_text->font();
    f.setWeight(QFont::DemiBold);
    m_text->setFont(f);
    ui::keepChipSize(m_text, 40);
    // Dark grey on the light band; the theme's text on the dark one.
    m_text->setStyleSheet(isDarkTheme(this) ? QStringLiteral("color: palette(text);") : QStringLiteral("color: #424242;"));
    row->addWidget(m_text);
}

QString MiniMetric::text() const { return m_text->text(); }

// ---------------------------------------------------------------------------------------------

SummaryCard::SummaryCard(const SummaryCardData &info, QWidget *parent)
    : QFrame(parent), m_fullValue(ui::shownText(info.value)), m_elide(info.elideValue), m_color(info.color) {
    // The name is also the selector of the style sheet below, so the fallback is settled before
    // either is set.
    const QString name = info.objectName.isEmpty() ? QStringLiteral("summaryCard") : info.objectName;
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#%1 { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                 " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }")
                      .arg(name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);

    auto *tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("summaryIconTile"));
    // wholeWidth counts this tile as a fixed 40 pixels; change both together.
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("QFrame#summaryIconTile { background-color: %1; border-radius: 10px; }")
                            .arg(cssColor(info.color, 0.12)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(ui::iconLabel(info.icon, 22, tile, info.color), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // Captions give way with an ellipsis in a narrow card.
    auto *label = textLabel(info.label.toUpper(), this, 11, true, QColor::fromRgba(kMutedText), true);
    label->setObjectName(QStringLiteral("summaryLabel"));
    column->addWidget(label);
    if (!info.subLabel.isEmpty()) {
        auto *sub = textLabel(info.subLabel, this, 10, false, QColor::fromRgba(kGrey), true);
        sub->setObjectName(QStringLiteral("summarySubLabel"));
        column->addWidget(sub);
    }
    m_value = textLabel(info.value, this, 18, true, info.color);
    m_value->setObjectName(QStringLiteral("summaryValue"));
    // Keeps the whole figure on the label itself, where labelWholeWidth finds it when the visible
    // text has been shortened.
    m_value->setProperty("fullText", m_fullValue);
    // With the width ignored, the label's text does not hold the card wide: the card can shrink
    // and elide() cuts the figure to the room left. Otherwise the figure wraps.
    if (m_elide) m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    else m_value->setWordWrap(true);
    column->addWidget(m_value);
    if (!info.caption.isEmpty()) {
        auto *caption = textLabel(info.caption, this, 11, false, QColor::fromRgba(kGrey), true);
        caption->setObjectName(QStringLiteral("summaryCaption"));
        column->addWidget(caption);
    }
    row->addLayout(column, 1);
    markSummaryCard(this, label, m_value);
}

QString SummaryCard::value() const { return m_fullValue; }

// The whole value is stored first because elide() cuts from it, and the signal goes out last so
// that a listening row measures the new figure. An invalid colour brings back the one given at
// construction, not the one of the previous call.
void SummaryCard::setValue(const QString &value, const QColor &color) {
    m_fullValue = ui::shownText(value);
    m_value->setText(m_fullValue);
    m_value->setProperty("fullText", m_fullValue);
    QPalette p = m_value->palette();
    p.setColor(QPalette::WindowText, color.isValid() ? color : m_color);
    m_value->setPalette(p);
    elide();
    emit contentChanged();
}

// The width at which no text of the card is cut or wrapped. With a widest text of 100 pixels it is
// 32 for the margins, 40 for the tile, 12 for the gap, 102 for the text and 2 for the border: 188.
int SummaryCard::wholeWidth() const {
    int text = 0;
    for (const QLabel *l : findChildren<QLabel *>()) {
        // The search is recursive and also finds the icon in the tile; it must not be measured as
        // text, as the tile is added separately below.
        if (!l->pixmap().isNull() || dynamic_cast<const ui::IconLabel *>(l)) continue;
        // The value label may hold a shortened text, so its figure is taken from m_fullValue.
        // Measuring the shortened one would let the row keep a card too narrow.
        const QString whole = l == m_value ? m_fullValue : l->text();
        text = std::max(text, l->fontMetrics().horizontalAdvance(whole) + 2);
    }
    const QMargins m = layout()->contentsMargins();
    // The icon's tile and the gap beside it, the frame's border.
    return m.left() + m.right() + 40 + static_cast<QBoxLayout *>(layout())->spacing() + text + 2;
}

void SummaryCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // The room changes with the card, so the cut is made anew from the whole value each time; a
    // wider card gets its full figure back.
    elide();
}

void SummaryCard::elide() {
    if (!m_elide) return;
    const int room = m_value->width();
    // Before the first layout the label may have no width; the whole text is then shown instead of
    // a bare ellipsis.
    const QString shown = room > 0 ? m_value->fontMetrics().elidedText(m_fullValue, Qt::ElideRight, room) : m_fullValue;
    m_value->setText(shown);
    // A figure cut short is read whole from its tooltip.
    m_value->setToolTip(shown == m_fullValue ? QString() : m_fullValue);
}

// ---------------------------------------------------------------------------------------------

void markSummaryCard(QWidget *card, QLabel *heading, QLabel *figure) {
    card->setProperty(kSummaryCardProperty, true);
    if (heading) heading->setProperty(kSummaryPartProperty, QStringLiteral("heading"));
    if (figure) figure->setProperty(kSummaryPartProperty, QStringLiteral("figure"));
}

namespace {

// Declared ahead because itemWholeWidth and layoutWholeWidth call each other for nested layouts.
int layoutWholeWidth(const QLayout *layout);

int labelWholeWidth(const QLabel *l) {
    // Icons come first: an icon label's width is that of its glyph, not of a text.
    if (const auto *icon = dynamic_cast<const ui::IconLabel *>(l)) return std::max(icon->glyphSize(), icon->minimumWidth());
    if (!l->pixmap().isNull()) return l->pixmap().deviceIndependentSize().toSize().width();
    // The "fullText" property wins over the visible text, which may already be cut with an
    // ellipsis.
    const QVariant full = l->property("fullText");
    const QString text = full.isValid() ? full.toString() : l->text();
    const bool figure = l->property(kSummaryPartProperty).toString() == QLatin1String("figure");
    const QFontMetrics fm(l->font());
    int need = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A wrapping label can break between words, so its longest word is enough. A figure is
        // measured by whole lines even if it may wrap, because its digits should stay together.
        if (l->wordWrap() && !figure) {
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                need = std::max(need, fm.horizontalAdvance(word));
        } else {
            need = std::max(need, fm.horizontalAdvance(line));
        }
    }
    const QMargins m = l->contentsMargins();
    // An indent that was never set is -1 and must not shorten the result. The last 2 pixels are
    // spare room against rounding.
    return need + m.left() + m.right() + 2 * l->margin() + std::max(0, l->indent()) + 2;
}

// Returns -1 for what takes no part (hidden widgets and spacers), so the caller can leave out its
// gap too; 0 is a real width.
int itemWholeWidth(QLayoutItem *item) {
    if (QWidget *w = item->widget()) return w->isHidden() ? -1 : wholeWidthOf(w);
    if (item->spacerItem()) return -1;
    if (QLayout *inner = item->layout()) return layoutWholeWidth(inner);
    return item->sizeHint().width();
}

// In a horizontal box the widths add up, in a vertical one the widest counts, and in any other
// layout the widest single item does. Horizontal items of 40, 100 and 60 with a spacing of 12 need
// 224, plus the margins.
int layoutWholeWidth(const QLayout *layout) {
    const QMargins m = layout->contentsMargins();
    int need = 0;
    if (const auto *box = qobject_cast<const QBoxLayout *>(layout)) {
        const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        int items = 0;
        for (int i = 0; i < box->count(); ++i) {
            const int width = itemWholeWidth(box->itemAt(i));
            if (width < 0) continue;
            need = across ? need + width : std::max(need, width);
            ++items;
        }
        // Gaps lie only between items that were counted, and a negative spacing adds nothing.
        if (across && items > 1) need += (items - 1) * std::max(0, box->spacing());
    } else {
        for (int i = 0; i < layout->count(); ++i) need = std::max(need, itemWholeWidth(layout->itemAt(i)));
    }
    return need + m.left() + m.right();
}

} // namespace

// The order of the tests matters: a fixed width is taken as it is without looking inside (an icon
// tile), a label is measured by its text, and a widget without a layout has only its size hint.
// Everything else is measured through its layout, which comes back here for each child widget.
// Null gives 0.
int wholeWidthOf(const QWidget *card) {
    if (!card) return 0;
    if (card->minimumWidth() > 0 && card->minimumWidth() == card->maximumWidth()) return card->minimumWidth();
    if (const auto *l = qobject_cast<const QLabel *>(card)) return labelWholeWidth(l);
    if (!card->layout()) return card->sizeHint().width();
    int need = layoutWholeWidth(card->layout());
    // A frame's border (a style sheet's among them) stands outside its layout's margins.
    if (const auto *frame = qobject_cast<const QFrame *>(card)) need += 2 * frame->frameWidth();
    return need;
}

CardRow::CardRow(const QList<QWidget *> &cards, QWidget *parent, std::function<int(const QWidget *)> whole)
    : QWidget(parent), m_widgets(cards), m_whole(whole ? std::move(whole) : [](const QWidget *w) { return wholeWidthOf(w); }),
      m_narrowBelow(Responsive::narrowBelow) {
    setObjectName(QStringLiteral("cardRow"));
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(8);
    for (QWidget *card : m_widgets) {
        // The row becomes the Qt parent and so deletes the cards with itself; callers may hand
        // them over without a parent.
        card->setParent(this);
        // Equal widths in a row: the width hint of the content must not tip the shares.
        card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
        // A minimum width left on a card would hold its column wider than the others.
        card->setMinimumWidth(0);
    }
    // As high as its rows (the grid's hint follows the arrangement).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    arrange();
}

void CardRow::setSpacing(int across, int down) {
    m_layout->setHorizontalSpacing(across);
    m_layout->setVerticalSpacing(down);
    // The horizontal gap enters the count of cards per row, so that count has to be worked out
    // again.
    refit();
}

void CardRow::setNarrowLayout(double below, int most) {
    m_narrowBelow = below;
    // At least one card per row, whatever the caller passes.
    m_narrowMost = std::max(1, most);
    refit();
}

// No count is ever -1, as perRowAt gives at least 1, so arrange() cannot return early and fills
// the grid anew. Needed when contents or gaps change while the row's width does not.
void CardRow::refit() {
    m_perRow = -1;
    arrange();
}

bool CardRow::event(QEvent *event) {
    // Show and a new parent count as well as a resize, because perRowAt also looks at the window's
    // width, which can differ once the row stands in another window.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        arrange();
    return QWidget::event(event);
}

// Finds the largest number of equal columns in which the widest card fits, then evens out the
// rows. Five cards, the widest 200, in 900 pixels with gaps of 12: five columns give 170 each,
// four give 216, so four fit. That takes two rows, and the result is 3, standing as 3 + 2 and not
// as 4 + 1.
int CardRow::perRowAt(int width) const {
    const int n = int(m_widgets.size());
    const int most = Responsive::windowSize(this).width() < m_narrowBelow ? std::min(n, m_narrowMost) : n;
    // Also covers an empty row: the result stays 1, so arrange() never divides by zero.
    if (most <= 1) return 1;
    int widest = 0;
    for (const QWidget *card : m_widgets) widest = std::max(widest, m_whole(card));
    int fits = 1;
    // Counts down and stops at the first number that fits; if none does, `fits` stays 1 and the
    // cards stand below one another.
    for (int k = most; k > 1 && fits == 1; --k)
        if ((width - (k - 1) * m_layout->horizontalSpacing()) / k >= widest) fits = k;
    // As even as the rows can be: as many rows as needed, the cards spread over them alike.
    const int rows = (n + fits - 1) / fits;
    return (n + rows - 1) / rows;
}

void CardRow::arrange() {
    const int perRow = perRowAt(width());
    // Most resizes end here, which spares the grid a rebuild at each step of a drag.
    if (perRow == m_perRow) return;
    m_perRow = perRow;
    for (QWidget *card : m_widgets) m_layout->removeWidget(card);
    // A grid layout does not drop columns once used. Without the reset, going from four per row to
    // three would leave the fourth, now empty, with a share of the width.
    for (int c = 0; c < m_layout->columnCount(); ++c) m_layout->setColumnStretch(c, 0);
    for (int i = 0; i < int(m_widgets.size()); ++i) m_layout->addWidget(m_widgets[i], i / perRow, i % perRow);
    for (int c = 0; c < perRow; ++c) m_layout->setColumnStretch(c, 1);
    // The cards where they now stand at once (this comes from a resize, after the layout placed
    // them as they stood); the row's new height goes to its parent's layout.
    m_layout->activate();
    updateGeometry();
}

namespace {

// The cards start without a parent; the CardRow constructor they are passed to takes them over.
QList<QWidget *> summaryCards(const QList<SummaryCardData> &cards) {
    QList<QWidget *> out;
    for (const SummaryCardData &info : cards) out << new SummaryCard(info);
    return out;
}

} // namespace

// Measures with SummaryCard's own wholeWidth in place of the general wholeWidthOf. The casts here
// and below hold because the row is filled by summaryCards alone.
SummaryCardRow::SummaryCardRow(const QList<SummaryCardData> &cards, QWidget *parent)
    : CardRow(summaryCards(cards), parent, [](const QWidget *w) { return static_cast<const SummaryCard *>(w)->wholeWidth(); }) {
    setObjectName(QStringLiteral("summaryCards"));
    for (QWidget *w : cardWidgets()) {
        auto *card = static_cast<SummaryCard *>(w);
        m_cards.append(card);
        // A longer figure may no longer fit beside the others, and a shorter one may let more
        // cards into a row.
        connect(card, &SummaryCard::contentChanged, this, &CardRow::refit);
    }
}

// ---------------------------------------------------------------------------------------------

EmptyReportCard::EmptyReportCard(const QString &icon, const QString &text, const QString &message, QWidget *parent,
                                 int iconSize, int gap)
    : QFrame(parent) {
    setObjectName(QStringLiteral("reportEmptyCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#reportEmptyCard { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                 " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the block in the
    // middle of a tall card.
    column->addStretch(1);
    m_icon = ui::iconLabel(icon, iconSize, this, QColor(0xFFBDBDBD));
    m_icon->setObjectName(QStringLiteral("reportEmptyIcon"));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(gap);
    m_text = textLabel(text, this, 14, false, QColor(0xFF9E9E9E));
    m_text->setObjectName(QStringLiteral("reportEmptyText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    // The second label is made only when there is a message, so message() has to allow for its
    // absence.
    if (!message.isEmpty()) {
        m_message = textLabel(message, this, 12, false, QColor::fromRgba(kGrey));
        m_message->setObjectName(QStringLiteral("reportEmptyMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        column->addSpacing(6);
        column->addWidget(m_message);
    }
    column->addStretch(1);
}

QString EmptyReportCard::text() const { return m_text->text(); }
void EmptyReportCard::setText(const QString &text) { m_text->setText(ui::shownText(text)); }
QString EmptyReportCard::message() const { return m_message ? m_message->text() : QString(); }

void EmptyReportCard::setIconColor(const QColor &color) {
    QPalette p = m_icon->palette();
    p.setColor(QPalette::WindowText, color);
    m_icon->setPalette(p);
    // A colour in a style sheet beats the palette, so it is set there too. It is appended because
    // the last of several declarations counts; the icon's other declarations stay. name() leaves
    // out any transparency.
    m_icon->setStyleSheet(m_icon->styleSheet() + QStringLiteral(" color: %1;").arg(color.name()));
}

void EmptyReportCard::setTextBold(bool bold) {
    QFont f = m_text->font();
    f.setBold(bold);
    m_text->setFont(f);
}

// ---------------------------------------------------------------------------------------------

ShareBar::ShareBar(const QString &label, const QString &amountText, double share, const QColor &color,
                   QWidget *parent)
    : ShareBar(label, amountText, share, color, Style{}, parent) {}

// `share` is in percent. The bar is clamped to its track while the text below keeps the real
// figure: 130 fills the bar and still reads "130.0%".
ShareBar::ShareBar(const QString &label, const QString &amountText, double share, const QColor &color,
                   const Style &style, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shareBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    auto *name = textLabel(label, this, style.labelPixelSize, false);
    name->setObjectName(QStringLiteral("shareLabel"));
    QFont f = name->font();
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    // The name takes the spare width, which pushes the amount to the right edge.
    top->addWidget(name, 1);
    m_amount = textLabel(amountText, this, style.amountPixelSize, true, style.amountInColor ? color : QColor());
    m_amount->setObjectName(QStringLiteral("shareAmount"));
    top->addWidget(m_amount);
    column->addLayout(top);
    column->addSpacing(style.gapAboveBar);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("shareTrack"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1000);
    // A share that is not finite draws an empty bar, and the text below says it is unknown.
    // Otherwise the bar moves in thousandths: 62.5 becomes 0.625 and the value 625.
    const double clamped = std::isfinite(share) ? qBound(0.0, share / 100.0, 1.0) : 0.0;
    m_bar->setValue(int(std::lround(clamped * 1000)));
    m_bar->setFixedHeight(style.barHeight);
    // The first arg call fills %1, the radius, in both rules; the pair after it fills %2 with the
    // share's colour and %3 with the track's. Swapping the calls would mix them up.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: %3; border: none; border-radius: %1px; }"
                                        "QProgressBar::chunk { background-color: %2; border-radius: %1px; }")
                             .arg(style.barRadius)
                             .arg(color.name(), cssColor(AppTheme::of(this).track)));
    column->addWidget(m_bar);
    column->addSpacing(style.gapBelowBar);
    m_share = textLabel(std::isfinite(share) ? percentText(share) + style.shareSuffix : Formatters::kUnknown, this, 11, false,
                        QColor(0xFF9E9E9E));
    m_share->setObjectName(QStringLiteral("shareText"));
    column->addWidget(m_share);
}

double ShareBar::fraction() const { return m_bar->value() / 1000.0; }
QString ShareBar::shareText() const { return m_share->text(); }
QString ShareBar::amountText() const { return m_amount->text(); }

// ---------------------------------------------------------------------------------------------

ReportSectionHeader::ReportSectionHeader(const QString &icon, const QString &title, const QColor &color,
                                         QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reportSectionHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("sectionIconTile"));
    // The fixed size lets wholeWidthOf take the tile as 32 pixels without measuring the icon
    // inside.
    tile->setFixedSize(32, 32);
    tile->setStyleSheet(QStringLiteral("QFrame#sectionIconTile { background-color: %1; border-radius: 8px; }")
                            .arg(cssColor(color, 0.12)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(ui::iconLabel(icon, 18, tile, color), 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto *name = textLabel(title, this, 15, true);
    name->setObjectName(QStringLiteral("sectionTitle"));
    // The title takes all the width beside the tile, so both stay at the left.
    row->addWidget(name, 1);
}

} // namespace reports
