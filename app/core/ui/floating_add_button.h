#pragma once
// The floating add button of the list screens: a plus icon and the label "Tambah" in the accent
// colour, kept at the lower right of its parent (the page). While the user scrolls the watched
// list towards its end the label folds away (icon only); scrolling back towards the start
// brings it back. Scrolling the program does (setValue, a reload) changes nothing. The page's
// content ends above the button (keepPageClear), so no row, figure or action ever lies under
// it. objectName "addButton"; property "extended" follows the label.

#include <QPointer>
#include <QPushButton>

class QAbstractScrollArea;
class QScrollBar;

namespace ui {

// Keeps the page under `button`, a button floating at the page's lower edge (its parent), clear
// of it: the page's layout (a column) ends with a spacer as tall as the button reaches into
// the page's content, and a gap, whenever either moves or changes size (a narrow window, a
// folded label); a hidden button takes no room. Marks the button as floating (kFloatsProperty).
// Floating buttons of the kit do it themselves; a screen with a button of its own calls it once.
void keepPageClear(QWidget *button);

class FloatingAddButton : public QPushButton {
    Q_OBJECT
public:
    explicit FloatingAddButton(QWidget *parent, const QString &label = QStringLiteral("Tambah"));

    // Follows the user's scrolling of `area` (its vertical scroll bar); one area at a time.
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
