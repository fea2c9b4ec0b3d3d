#pragma once
// The look of the notification centre's entries: severity colours and labels, type icons and
// the two kinds of card.

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

#include "core/json.h"

namespace notification_cards {

// By the `severity` text, with letter case: "danger" red, "warning" orange, "info" or absent
// blue, anything else grey.
QColor _colorForSeverity(const Json &item);
// "Kritis", "Peringatan", "Informasi" (also when absent) or "Umum".
QString _labelForSeverity(const Json &item);
// The icon font name of the `type`: its own for "low_stock", "consignment", "shift" and
// "settlement", one general icon for every other type.
QString _iconForType(const Json &item);
// `type` in text form, "general" when absent.
QString typeOf(const Json &item);
// `title` / `message` in text form, "-" when absent.
QString titleOf(const Json &item);
QString messageOf(const Json &item);
// Read when `is_read` is the number 1.
bool isRead(const Json &item);

// An alert: stripe and icon in the severity colour, title, severity chip, message and, for
// consignment and settlement alerts with an `amount`, the amount as money. Not tappable.
QFrame *_buildAlertCard(const Json &alert, QWidget *parent);
// A persistent notification; an unread one is marked and calls onTap when tapped.
QFrame *_buildPersistentCard(const Json &notification, QWidget *parent, std::function<void()> onTap);

} // namespace notification_cards
