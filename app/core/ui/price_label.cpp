#include "core/ui/price_label.h"

#include <QLabel>
#include <QLineEdit>

#include "core/ui/shown_text.h"
#include "core/utils/formatters.h"

namespace ui {

namespace {

// The property that keeps a widget's own style sheet while a mark's colour is added to it.
constexpr char kOwnStyleProperty[] = "priceOwnStyle";

// `w`'s own style sheet, with the mark's colour after it when `marked`.
void setMarkColour(QWidget *w, bool marked) {
    QVariant own = w->property(kOwnStyleProperty);
    if (!own.isValid()) {
        own = w->styleSheet();
        w->setProperty(kOwnStyleProperty, own);
    }
    QString sheet = own.toString();
    if (marked) {
        if (!sheet.trimmed().isEmpty() && !sheet.trimmed().endsWith(QLatin1Char(';'))) sheet += QLatin1Char(';');
        sheet += QStringLiteral(" color: %1;").arg(QColor(kInvalidPriceRgb).name());
    }
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

// The reason as tooltip and accessible description; an empty one takes back only what a mark set.
void setWhy(QWidget *w, const QString &why) {
    const QString previous = w->property("priceWhy").toString();
    if (why.isEmpty()) {
        if (!previous.isEmpty() && w->toolTip() == previous) w->setToolTip(QString());
        if (!previous.isEmpty() && w->accessibleDescription() == previous) w->setAccessibleDescription(QString());
    } else {
        w->setToolTip(why);
        w->setAccessibleDescription(why);
    }
    w->setProperty("priceWhy", why);
}

} // namespace

void showPrice(QLabel *label, std::optional<double> price) {
    showPrice(label, Formatters::price(price), Formatters::priceWhy(price));
}

void showPrice(QLabel *label, const QString &text, const QString &why) {
    const QString shown = shownText(text); // it may hold a server's text beside the price
    label->setText(shown);
    label->setAccessibleName(shown);
    setWhy(label, why);
    setMarkColour(label, !why.isEmpty());
}

void markPriceField(QLineEdit *field, bool marked) {
    setWhy(field, marked ? Formatters::kInvalidPriceWhy : QString());
    setMarkColour(field, marked);
    if (marked) {
        if (field->placeholderText().isEmpty()) field->setPlaceholderText(Formatters::kInvalidPrice);
        // Typing a price takes the mark away; the form checks what is typed.
        QObject::connect(field, &QLineEdit::textEdited, field, [field] { markPriceField(field, false); },
                         Qt::SingleShotConnection);
    } else if (field->placeholderText() == Formatters::kInvalidPrice) {
        field->setPlaceholderText(QString());
    }
}

} // namespace ui
