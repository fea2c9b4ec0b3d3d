#pragma once
// A text field that takes digits only (typed or pasted; anything else is left out), for
// quantities, stock figures and limits.

#include <QLineEdit>
#include <optional>

namespace ui {

class DigitsField : public QLineEdit {
    Q_OBJECT
public:
    explicit DigitsField(QWidget *parent = nullptr);
    DigitsField(const QString &text, QWidget *parent);

    // The digits as a number; nullopt when empty or too large.
    std::optional<qint64> value() const;

    // The digits of `text`, everything else dropped.
    static QString digitsOf(const QString &text);

private:
    void keepDigits();
};

} // namespace ui
