#pragma once
// A price where a page shows one: its money text, or a mark in its place (Formatters::price)
// that reads alike on every page: the same words, the warning colour, and why as the tooltip
// and the accessible description. The terminal's painted tiles mark theirs in the same colour.

#include <QColor>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

namespace ui {

// The colour of a price shown in place of one that is not money.
inline constexpr QRgb kInvalidPriceRgb = 0xFFF44336;

// Shows `price` in `label` as Formatters::price gives it, marked when it is not money.
void showPrice(QLabel *label, std::optional<double> price);
// Shows `text` (a price's text, or one that holds it; cut as ui::shownText cuts) in `label`,
// marked with `why` (Formatters::priceWhy, or another reason it is no money text); an empty `why`
// shows it unmarked. The label's accessible name is the text; its own style sheet (bare
// declarations) stays, the mark's colour after it.
void showPrice(QLabel *label, const QString &text, const QString &why);

// A form field that starts from a stored price which is not money (`marked`): its text stays as
// it came, so that the form asks for a price rather than saving another over the server's; it is
// drawn in the warning colour, says Formatters::kInvalidPrice where it is empty, and carries
// why as its tooltip and accessible description, until the user edits it.
void markPriceField(QLineEdit *field, bool marked);

} // namespace ui
