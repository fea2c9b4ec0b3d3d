/*
 * Turns one notification record, a JSON object, into a card widget for the notification list.
 * Fields are read as text with a fallback, and the severity and type texts then decide colour,
 * label and icon. The two card builders choose a look and pass it to a shared builder, which lays
 * out stripe, icon, title, severity chip and message; they then add what stands at the right end
 * of the row. Nothing is stored between calls, so a changed record needs a new card.
 */
#include "screens/notification/notification_cards.h"

#include "core/ui/shown_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/widgets.h"
#include "core/utils/formatters.h"

namespace notification_cards {

namespace {

const QColor kRed(0xFFEF4444);
const QColor kOrange(0xFFF97316);
const QColor kBlue(0xFF3B82F6);
const QColor kGrey(0xFF9E9E9E);

// The severity as it arrives: "info" stands in for an absent one when it is drawn.
QString severityText(const Json &item) {
    const Json *v = json::member(item, "severity");
    return v && !v->is_null() ? json::text(*v) : QStringLiteral("info");
}

// The fallback replaces a missing member or a JSON null and nothing else: an empty string in the
// record does not get it.
QString textOr(const Json &item, const char *key, const QString &fallback) {
    const Json *v = json::member(item, key);
    return v && !v->is_null() ? json::text(*v) : fallback;
}

// For style sheets that need transparency, since QColor::name() gives "#rrggbb" without alpha.
// kRed with 0.35 becomes "rgba(239,68,68,0.35)".
QString rgba(const QColor &c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

using Card = ui::TapFrame;

// What differs between an alert, an unread and a read notification. The callers fill it by
// position, so a new or moved field must be matched in their brace lists.
struct CardLook {
    QColor stripe;
    QColor icon;
    bool boldTitle = true;
    bool muted = false;
    QColor border;
};

// Stripe, icon, title with the severity chip, and the message; callers add what ends the row.
Card *buildCard(const Json &item, const QString &objectName, const CardLook &look, QWidget *parent) {
    auto *card = new Card(parent);
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the border and background do not spread to the labels
    // inside, which are frames too.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(objectName, look.muted ? QStringLiteral("palette(alternate-base)") : QStringLiteral("palette(base)"),
                                 look.border.isValid() ? rgba(look.border, 0.35) : QStringLiteral("palette(midlight)")));
    // Callers cast this layout back to QHBoxLayout to append their own widget, so its type must
    // stay.
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 14, 0);
    row->setSpacing(12);

    auto *stripe = new QFrame(card);
    stripe->setObjectName(QStringLiteral("cardStripe"));
    stripe->setFixedWidth(4);
    stripe->setStyleSheet(QStringLiteral("background-color: %1; border: none; border-radius: 2px;").arg(look.stripe.name()));
    row->addWidget(stripe);

    QLabel *icon = ui::iconLabel(_iconForType(item), 22, card, look.icon);
    icon->setObjectName(QStringLiteral("cardIcon"));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 12, 0, 12);
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // A long title ends in "…" before the severity chip, with its whole text as tooltip.
    auto *title = new ui::ElidedLabel(titleOf(item), card);
    title->setObjectName(QStringLiteral("cardTitle"));
    // With its width hint ignored, a long title cannot widen the card; the stretch of 1 gives it
    // what the chip leaves.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A read notification is muted, its message fainter still than its title, in either theme.
    const ThemeData &theme = AppTheme::of(parent);
    title->setStyleSheet(look.boldTitle ? QStringLiteral("font-weight: bold; font-size: 14px;")
                                        : QStringLiteral("font-weight: normal; font-size: 14px; color: %1;").arg(theme.hintText.name()));
    titleRow->addWidget(title, 1);
    ui::PillStyle chipStyle;
    // The chip takes its colour from the record and not from the look, so a read card, grey
    // elsewhere, still shows a red chip for "danger".
    chipStyle.color = _colorForSeverity(item);
    auto *chip = new ui::Pill(_labelForSeverity(item).toUpper(), chipStyle, QString(), card);
    chip->setObjectName(QStringLiteral("cardSeverity"));
    titleRow->addWidget(chip);
    texts->addLayout(titleRow);
    // At most two lines, the rest cut to "…" (a height cap alone would cut a third line through
    // its letters).
    auto *message = new ui::ClampedLabel(messageOf(item), 2, card);
    message->setObjectName(QStringLiteral("cardMessage"));
    message->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                               .arg((look.muted ? theme.fadedText : QColor::fromRgba(AppTheme::slate500)).name()));
    texts->addWidget(message);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// The screen's kTabs table repeats the three named severities with the same colours and labels, so
// a change here must be made there too.
QColor _colorForSeverity(const Json &item) {
    const QString s = severityText(item);
    if (s == QLatin1String("danger")) return kRed;
    if (s == QLatin1String("warning")) return kOrange;
    if (s == QLatin1String("info")) return kBlue;
    return kGrey;
}

QString _labelForSeverity(const Json &item) {
    const QString s = severityText(item);
    if (s == QLatin1String("danger")) return QStringLiteral("Kritis");
    if (s == QLatin1String("warning")) return QStringLiteral("Peringatan");
    if (s == QLatin1String("info")) return QStringLiteral("Informasi");
    return QStringLiteral("Umum");
}

QString typeOf(const Json &item) { return textOr(item, "type", QStringLiteral("general")); }
// Cut as a screen shows a text from the server (ui::shownText).
QString titleOf(const Json &item) { return ui::shownText(textOr(item, "title", QStringLiteral("-"))); }
QString messageOf(const Json &item) { return ui::shownText(textOr(item, "message", QStringLiteral("-"))); }

QString _iconForType(const Json &item) {
    const QString type = typeOf(item);
    if (type == QLatin1String("low_stock")) return QStringLiteral("inventory");
    if (type == QLatin1String("consignment")) return QStringLiteral("handshake");
    if (type == QLatin1String("shift")) return QStringLiteral("schedule");
    if (type == QLatin1String("settlement")) return QStringLiteral("payments");
    return QStringLiteral("notifications");
}

// The value must be a number: true or the text "1" leaves the entry unread, with its dot and tap
// handler.
bool isRead(const Json &item) {
    const Json *v = json::member(item, "is_read");
    return v && v->is_number() && *v == Json(1);
}

QFrame *_buildAlertCard(const Json &alert, QWidget *parent) {
    const QColor color = _colorForSeverity(alert);
    Card *card = buildCard(alert, QStringLiteral("alertCard"), {color, color, true, false, QColor()}, parent);
    const QString type = typeOf(alert);
    const Json *amount = json::member(alert, "amount");
    const bool money = type == QLatin1String("consignment") || type == QLatin1String("settlement");
    // An amount of 0 still gets a label; a missing or null one does not, and other types show none
    // even when they carry an amount.
    if (money && amount && !amount->is_null()) {
        auto *label = new QLabel(Formatters::currency(*amount), card);
        label->setObjectName(QStringLiteral("cardAmount"));
        label->setTextFormat(Qt::PlainText);
        const QColor tint = type == QLatin1String("consignment") ? QColor::fromRgba(AppTheme::accent) : kOrange;
        label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px; color: %1;").arg(tint.name()));
        static_cast<QHBoxLayout *>(card->layout())->addWidget(label);
    }
    return card;
}

QFrame *_buildPersistentCard(const Json &notification, QWidget *parent, std::function<void()> onTap) {
    const bool read = isRead(notification);
    const QColor color = _colorForSeverity(notification);
    // A read card loses the severity tint of stripe, icon and border; an unread one passes the
    // same colour for all three.
    CardLook look = read ? CardLook{kGrey, kGrey, false, true, QColor()} : CardLook{color, color, true, false, color};
    Card *card = buildCard(notification, QStringLiteral("persistentCard"), look, parent);
    card->setProperty("isRead", read);
    if (!read) {
        auto *dot = new QLabel(card);
        dot->setObjectName(QStringLiteral("cardUnreadDot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;").arg(QColor::fromRgba(AppTheme::accent).name()));
        static_cast<QHBoxLayout *>(card->layout())->addWidget(dot);
        // Set for unread cards alone: the handler given for a read card is dropped, so a tap does
        // not mark the notification a second time.
        card->onTap = std::move(onTap);
        card->setCursor(Qt::PointingHandCursor);
    }
    return card;
}

} // namespace notification_cards
