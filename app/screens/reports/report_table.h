#pragma once
// The data table of the report pages, as model and view, and the card that holds it.
//
//   ReportTableModel  rows of cell texts (and optional cell colours) under column descriptions.
//   ReportTableView   the table: tinted heading row, headers in capitals (small, bold, grey,
//                     letter spacing 0.5), numeric columns right-aligned and bold, rows in the
//                     order given; no sorting, paging, selection or export. Exactly as wide as
//                     its viewport; with a minimum width it scrolls sideways below it. A column
//                     may draw its text in a chip, or above a bar filled to a share.
//                     Every column first takes the width its content needs, the rest of the
//                     room is shared by weight; short of room, the columns of text give way
//                     (the least important first) while the figures keep their width, then
//                     the table scrolls sideways. A cell cut short ends in "…" and shows its
//                     whole text as tooltip.
//   ReportTableCard   the card around it. Its pull-to-refresh (ui::RefreshAction: F5 and the
//                     refresh button) is offered only where a pull would act: the table has
//                     rows, a reload is given, the card is not sized to its content, and the
//                     table overflows the card or the card is "always scrollable".
//
// Usage:
//     auto *card = new ReportTableCard({{"Tanggal"}, {"Transaksi", true}, {"Omzet", true}},
//                                      {.reload = [this]() -> QCoro::Task<> { co_await load(); }});
//     card->setRows(rows);   // QList<ReportRow>

#include <QAbstractTableModel>
#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>

namespace ui {
class RefreshAction;
}

namespace reports {

struct ReportColumn {
    QString header;
    bool numeric = false;                 // right-aligned and bold unless the two below say otherwise
    std::optional<Qt::Alignment> align;   // the column's own alignment
    std::optional<bool> bold;             // the column's own weight: bold or regular
    std::optional<QFont::Weight> fontWeight; // any other weight (semi-bold); wins over `bold`
    int pixelSize = 0;                    // 0: the page's text size
    int weight = 1;                       // share of spare width (3 : 1 : 2 tables)
    QString fontFamily;                   // empty: the page's font (also the fallback)
    int minWidth = 0;                     // least width of the column
    bool chip = false;                    // the text stands in a small rounded grey chip
    bool chipTint = false;                // with `chip`: the chip in the cell's colour at 10 % (a badge)
    int barHeight = 0;                    // > 0: a bar below the text, filled to the row's fraction
    int blockWidth = 0;                   // width of the text and bar block (0: the cell's)
    QColor barColor;                      // invalid: the accent
    int extraWidth = 0;                   // room a cell's painter needs beyond its text (badges)
    // Short of room, the columns of text (a name, a code, a reason, a note) give way, with an
    // ellipsis, before the table scrolls sideways; the figures keep their width. 0 never; the
    // highest gives way first, down to its header's width. Unset: a column whose cells stand at
    // the right (figures) never, nor one of chips or badges (`chip`, `extraWidth`), which keep
    // their size; any other 1.
    std::optional<int> givesWay;
    // 0: never; else a column of less weight (an operator, a reference) that folds away (hidden)
    // short of room once the columns giving way at this rank and above have, before a column of
    // a lower rank (a code) is cut (ui::ColumnNeed::folds).
    int folds = 0;
    // Texts as wide as the shorter forms of the column's cells (rich cells' `shorter`), the
    // longest first. Short of room the column stands at the widest form that fits in what it is
    // given (the rest goes back to the texts that gave way before it), and no narrower than the
    // last form.
    QStringList shorterForms;
    // Where a cell's text too long for the column is cut: at its end, or in its middle
    // (Qt::ElideMiddle, for a column of codes: a code keeps its end, which tells it from the
    // codes of the rows beside it).
    Qt::TextElideMode elide = Qt::ElideRight;
};

struct ReportRow {
    QStringList cells;
    QList<QColor> colors; // per cell; missing or invalid: the palette's text colour
    QList<double> fractions; // per cell of a bar column, 0..1 (clamped); missing: 0
};

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The filled share (0..1) of a bar cell.
    static constexpr int FractionRole = Qt::UserRole + 1;

    explicit ReportTableModel(QList<ReportColumn> columns, QObject *parent = nullptr);

    void setRows(QList<ReportRow> rows);
    const QList<ReportRow> &rows() const { return m_rows; }
    const QList<ReportColumn> &columns() const { return m_columns; }
    // The font of a column's cells (over the view's).
    const QFont &columnFont(int column) const { return m_columnFonts[column]; }
    // Headers in capitals (default) or as given.
    void setCapitalHeaders(bool on) { m_capitalHeaders = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ReportColumn> m_columns;
    QList<ReportRow> m_rows;
    bool m_capitalHeaders = true;
    QFont m_boldFont;
    QList<QFont> m_columnFonts;
};

class ReportTableView : public QTableView {
    Q_OBJECT
public:
    // A model without a parent becomes the view's own.
    explicit ReportTableView(ReportTableModel *model, QWidget *parent = nullptr);

    ReportTableModel *reportModel() const { return m_model; }
    // The least width of the table as a whole (its vertical scroll bar included); below it the
    // table scrolls sideways (0: none).
    void setMinimumTableWidth(int width);
    int minimumTableWidth() const { return m_minWidth; }
    // Height fitted to all rows, no vertical scrolling (tables inside a page that scrolls whole).
    void setFitToContent(bool on);
    bool fitsContent() const { return m_fit; }
    // The rows it keeps in view at least (its heading above them, and the sideways scroll bar
    // below them when the table can scroll sideways): a page that scrolls as a whole scrolls
    // rather than squeeze it. At most as many as it has; 0 (the default): none.
    void setLeastRows(int rows);
    // Column widths by their weights (3 : 1 : 2), each still as wide as its content needs.
    void setProportionalColumns(bool on);
    // Header letters' pixel size (11 by default).
    void setHeaderPixelSize(int size);
    // Height of the rows and of the heading row (44 by default).
    void setRowHeight(int height);
    // Sets the column widths for the current viewport.
    void layoutColumns();
    // Measures the cells again (their typeface changed) and sets the column widths.
    void remeasure();
    // The width the column's content needs: its widest cell as the delegate draws it (the rows in
    // view and an even sample of the rest), its header, its least width.
    int neededWidth(int column) const;
    // Whether the cell shows less than its whole text.
    bool isCut(const QModelIndex &index) const;
    // The rows whose cell the body's right edge cuts while the table scrolls sideways: each
    // marked there with "…", so that a figure cut by the edge never reads as a smaller one.
    QList<int> rowsCutAtTheEdge() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();
    int cellWidth(const QModelIndex &index) const;
    // The width a cell of the column needs for `text` (a shorter form of its cells).
    int formWidth(int column, const QString &text) const;
    ReportTableModel *m_model;
    mutable QList<int> m_needed; // neededWidth per column, until the rows, fonts or style change
    int m_minWidth = 0;
    bool m_fit = false;
    bool m_proportional = false;
    int m_headerPixelSize = 11;
    int m_styledInset = -1; // the headings' inset in the style sheet
    int m_rowHeight = 44;
    int m_leastRows = 0;
};

class ReportTableCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        std::function<QCoro::Task<>()> reload; // the pull's action; none: no pull
        bool alwaysScrollable = false;         // a pull also reloads a table that fits
        int minTableWidth = 0;
        bool fitToContent = false;             // sized to its rows; the page scrolls (no pull)
        bool capitalHeaders = true;
        bool proportionalColumns = false;      // widths by weight alone
        bool flat = false;                     // no card look: the table stands on the page
        QString title;                         // optional header row: icon tile and bold title
        QString icon;
        QColor titleColor;                     // the icon's colour; invalid: the accent
        QString objectName = QStringLiteral("reportTableCard");
    };

    ReportTableCard(QList<ReportColumn> columns, Options options, QWidget *parent = nullptr);

    void setRows(QList<ReportRow> rows);
    ReportTableView *view() const { return m_view; }
    ReportTableModel *model() const { return m_model; }
    ui::RefreshAction *refreshAction() const { return m_refresh; }
    // Whether a pull (F5 or the button) reloads now.
    bool offersRefresh() const;

protected:
    bool event(QEvent *event) override;

private:
    void updateRefresh();

    Options m_options;
    ReportTableModel *m_model = nullptr;
    ReportTableView *m_view = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    QWidget *m_refreshBand = nullptr; // the row above the table when it holds only the button
};

} // namespace reports
