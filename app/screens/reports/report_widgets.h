#pragma once
// The frame every report page stands on, and the small pieces the report pages share.
//
//   ReportScaffold   the page: light slate background (the theme's page colour when dark),
//                    content inset 24 left/right/bottom and 0 at the top, an optional floating
//                    button at the lower right corner.
//   MiniMetric       a grey chip "label: value".
//   CardRow          cards side by side that wrap onto further rows rather than cut what
//                    they show: rows of equal widths 12 apart, as many cards a row as show
//                    their headings and figures whole (the rows as even as they can be: 2 + 2
//                    rather than 3 + 1), 8 apart; stacked one a row when the window is narrower
//                    than 720 (a page may set both). For the cards a page builds in its own look.
//   SummaryCardRow   the summary cards (SummaryCard) in such a row.
//   EmptyReportCard  the card shown in place of a table without rows: icon, text and an
//                    optional muted line (the reason of a failed load).
//   ShareBar         a label and an amount, a bar filled to a share (clamped to 0..1) and the
//                    share as text (not clamped): "62.5% dari total".
//   ReportSectionHeader  a tinted square with an icon and a bold title.
//
// Tables: report_table.h. The load-by-period page template: report_page.h.
// Badges: ui::Pill (core/ui/pill.h).

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;

namespace reports {

// Colours of the report pages.
inline constexpr QRgb kBlue = 0xFF3B82F6;
inline constexpr QRgb kGreen = 0xFF10B981;
inline constexpr QRgb kDarkGreen = 0xFF16A34A;
inline constexpr QRgb kOrange = 0xFFF97316;
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kDeepRed = 0xFFDC2626;
inline constexpr QRgb kPurple = 0xFF8B5CF6;
inline constexpr QRgb kGrey = 0xFF94A3B8;
inline constexpr QRgb kMutedText = 0xFF64748B;
inline constexpr QRgb kLightPage = 0xFFF8FAFC;

// The colour of a profit or margin: `loss` below 0, `gain` from 0 up; kGrey for a figure that
// is not finite (a sum that overflowed), which is neither.
QColor signTone(double amount, QRgb gain, QRgb loss);
// True when the widget's palette is a dark one (the dark theme).
bool isDarkTheme(const QWidget *widget);
// "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor &color, qreal alpha = 1.0);
// A plain-text label in a pixel size, optionally bold and coloured; with `elides`, one that
// gives way with an ellipsis.
QLabel *textLabel(const QString &text, QWidget *parent, int pixelSize, bool bold = false, const QColor &color = QColor(),
                  bool elides = false);
// A card: base colour, rounded corners, a soft shadow (elevation 2), contents clipped.
QFrame *reportCard(const QString &objectName, QWidget *parent, int radius = 16);

class ReportScaffold : public QWidget {
    Q_OBJECT
public:
    // `content` is required; `floatingButton` may be nullptr. Both become children.
    explicit ReportScaffold(QWidget *content, QWidget *floatingButton = nullptr, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *floatingButton() const { return m_floating; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyBackground();
    void placeFloatingButton();

    QWidget *m_content = nullptr;
    QWidget *m_floating = nullptr;
};

class MiniMetric : public QFrame {
    Q_OBJECT
public:
    MiniMetric(const QString &label, const QString &value, QWidget *parent = nullptr);
    // "label: value" as shown.
    QString text() const;

private:
    QLabel *m_text = nullptr;
};

// The marks of a summary card, whatever builds it (SummaryCard, or a page's own card in a
// CardRow): the card carries kSummaryCardProperty (true), its heading and its figure
// kSummaryPartProperty ("heading", "figure"). A summary card shows both whole: the row it stands
// in wraps instead of cutting them.
inline constexpr char kSummaryCardProperty[] = "summaryCard";
inline constexpr char kSummaryPartProperty[] = "summaryPart";
void markSummaryCard(QWidget *card, QLabel *heading, QLabel *figure);

// The width that shows what `card` holds whole: its labels' texts on one line (the whole text a
// label keeps as its "fullText" property, when it shows a shorter one; a label that wraps its
// words and is no figure, its widest word), side by side in a row layout and the widest of a
// column, with the layouts' margins and spacing; a widget of a fixed width, that width.
int wholeWidthOf(const QWidget *card);

class CardRow : public QWidget {
    Q_OBJECT
public:
    // `whole` gives the width that shows a card whole (wholeWidthOf when none). The cards become
    // children of the row.
    explicit CardRow(const QList<QWidget *> &cards, QWidget *parent = nullptr,
                     std::function<int(const QWidget *)> whole = {});
    QList<QWidget *> cardWidgets() const { return m_widgets; }
    // One card a row.
    bool isStacked() const { return m_perRow == 1; }
    int cardsPerRow() const { return m_perRow; }
    // Room between the cards of a row, and between the rows (12 and 8 unless set).
    void setSpacing(int across, int down);
    // On a window narrower than `below` (Responsive::narrowBelow unless set), at most `most`
    // cards a row (1 unless set).
    void setNarrowLayout(double below, int most);
    // What the cards show changed (a figure loaded): as many a row as show it whole.
    void refit();

protected:
    bool event(QEvent *event) override;

private:
    // How many cards a row holds at `width`.
    int perRowAt(int width) const;
    void arrange();
    QList<QWidget *> m_widgets;
    std::function<int(const QWidget *)> m_whole;
    double m_narrowBelow;
    int m_narrowMost = 1;
    QGridLayout *m_layout = nullptr;
    int m_perRow = -1;
};

struct SummaryCardData {
    QString objectName;  // of the card; its parts are "summaryLabel", "summaryValue", "summaryCaption", "summarySubLabel"
    QString icon;        // Material icon name
    QString label;       // shown in capitals
    QString value;
    QColor color;        // icon and value
    QString caption;     // optional line under the value
    QString subLabel;    // optional small line under the label
    bool elideValue = false; // the value stays on one line, cut with an ellipsis
};

class SummaryCard : public QFrame {
    Q_OBJECT
public:
    explicit SummaryCard(const SummaryCardData &info, QWidget *parent = nullptr);
    QString value() const;
    QColor color() const { return m_color; }
    // The figure's label (named "summaryValue" unless a page names it).
    QLabel *valueLabel() const { return m_value; }
    // A figure loaded after the card was built, in the card's colour or `color` when valid; the
    // row the card stands in spreads its cards anew.
    void setValue(const QString &value, const QColor &color = QColor());
    // The width that shows its heading, figure and lines whole.
    int wholeWidth() const;

signals:
    // What the card shows changed (a figure loaded).
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QLabel *m_value = nullptr;
    QString m_fullValue;
    bool m_elide = false;
    QColor m_color;
};

class SummaryCardRow : public CardRow {
    Q_OBJECT
public:
    explicit SummaryCardRow(const QList<SummaryCardData> &cards, QWidget *parent = nullptr);
    QList<SummaryCard *> cards() const { return m_cards; }

private:
    QList<SummaryCard *> m_cards;
};

class EmptyReportCard : public QFrame {
    Q_OBJECT
public:
    static inline const QString kDefaultText = QStringLiteral("Belum ada data untuk periode ini");

    // `message`: a muted line under the text (empty: none). The icon is `iconSize` pixels,
    // `gap` above the text.
    EmptyReportCard(const QString &icon, const QString &text = kDefaultText, const QString &message = QString(),
                    QWidget *parent = nullptr, int iconSize = 48, int gap = 12);
    QString text() const;
    void setText(const QString &text);
    QString message() const;
    // The icon in a colour of its own (light grey by default); the text in bold.
    void setIconColor(const QColor &color);
    void setTextBold(bool bold);

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_message = nullptr;
};

class ShareBar : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int barHeight = 6;
        int barRadius = 4;
        int gapAboveBar = 6;
        int gapBelowBar = 4;
        QString shareSuffix = QStringLiteral(" dari total"); // after "62.5%"
        int labelPixelSize = 13;
        int amountPixelSize = 14;
        bool amountInColor = true;
    };
    // `share` in percent (not clamped for the text; the bar shows 0..100). A share that is not
    // finite (of an amount that could not be read) leaves the bar empty and reads as unknown.
    ShareBar(const QString &label, const QString &amountText, double share, const QColor &color, const Style &style,
             QWidget *parent = nullptr);
    ShareBar(const QString &label, const QString &amountText, double share, const QColor &color,
             QWidget *parent = nullptr);

    // The filled fraction of the bar, 0..1.
    double fraction() const;
    QString shareText() const;
    QString amountText() const;

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_share = nullptr;
    QLabel *m_amount = nullptr;
};

class ReportSectionHeader : public QWidget {
    Q_OBJECT
public:
    ReportSectionHeader(const QString &icon, const QString &title, const QColor &color, QWidget *parent = nullptr);
};

} // namespace reports
