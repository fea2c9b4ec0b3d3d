#pragma once
// The floating add button of the list screens: a plus icon and the label "Tambah" in the accent
// colour, kept at the lower right of its parent. While the user scrolls the watched list
// towards its end the label folds away (icon only); scrolling back towards the start brings
// it back. Scrolling the program does (setValue, a reload) changes nothing. The watched list
// ends with room for the button (keepListClear), so that scrolled to its end no row lies under
// it. objectName "addButton"; property "extended" follows the label.

#include <QPointer>
#include <QPushButton>

class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;

namespace ui {

// Keeps the end of `list` clear of `button`, a button floating over it: the bottom margin of
// the list's rows grows to the height by which the button reaches into the list, and a gap,
// whenever either moves or changes size (a narrow window, a folded label, a hidden button).
// The margin the rows had before is the least they keep. Floating buttons of the kit do it for
// the list they watch; a screen with a button of its own calls it once.
void keepListClear(QScrollArea *list, QWidget *button);

class FloatingAddButton : public QPushButton {
    Q_OBJECT
public:
    explicit FloatingAddButton(QWidget *parent, const QString &label = QStringLiteral("Tambah"));

    // Follows the user's scrolling of `area` (its vertical scroll bar); one area at a time. A
    // QScrollArea's rows also end with room for the button (keepListClear).
    void watch(QAbstractScrollArea *area);
    bool isExtended() const { return m_extended; }
    // Another label or icon (a button that is not an add button: "Settlement (2)").
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setIconName(const QString &name);
    void setExtended(bool extended);
    // Distance from the parent's right and bottom edges.
    void setMargin(int margin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onUserAction(int action);
    void applyLabel();
    void place();

    QString m_label;
    bool m_extended = true;
    int m_margin = 16;
    QPointer<QScrollBar> m_bar;
};

} // namespace ui
