/*
 * Rewrites the line edit's text to ASCII digits after each change and puts the cursor back where
 * it was among them; the number is parsed only on request.
 */
#include "core/ui/digits_field.h"

namespace ui {

DigitsField::DigitsField(QWidget *parent) : QLineEdit(parent) {
    setInputMethodHints(Qt::ImhDigitsOnly);
    // Filtering the edit (rather than a validator) lets a pasted "Rp 1.500" become "1500".
    connect(this, &QLineEdit::textChanged, this, &DigitsField::keepDigits);
}

DigitsField::DigitsField(const QString &text, QWidget *parent) : DigitsField(parent) { setText(text); }

QString DigitsField::digitsOf(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

void DigitsField::keepDigits() {
    const QString current = text();
    const QString digits = digitsOf(current);
    // setText below emits textChanged again; this return ends that second pass.
    if (digits == current) return;
    const int cursor = cursorPosition();
    // "1a2" with the cursor at 2 loses one character before it, so "12" gets the cursor at 1.
    const int removedBefore = int(current.left(cursor).size() - digitsOf(current.left(cursor)).size());
    setText(digits);
    setCursorPosition(cursor - removedBefore);
}

std::optional<qint64> DigitsField::value() const {
    bool ok = false;
    const qint64 v = text().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace ui
