/*
 * Draws products as cards and places them by hand in a fixed number of columns inside a scroll
 * area. The grid takes over the tiles it is given, computes their geometry from the viewport width
 * and sizes the host widget to match, again at each resize. A tile in turn refits its name to the
 * new width and reports clicks through two callbacks, which do nothing while unset.
 */
#include "screens/products/product_grid.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/ui/price_label.h"
#include "core/ui/shown_text.h"
#include "core/utils/formatters.h"
#include "providers/cart_provider.h"
#include "screens/transaction/history_icons.h"

namespace {
constexpr int kSpacing = 12;
constexpr int kMargin = 4;
} // namespace

ProductTile::ProductTile(const ProductModel &product, const QColor &tint, QWidget *parent)
    : QFrame(parent), m_name(ui::shownText(product.productName)) { // measured at every resize
    setObjectName(QStringLiteral("productTile"));
    setProperty("productId", product.productId);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#productTile { background: palette(base); border: 1px solid palette(mid);"
                                 " border-radius: 12px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);

    auto *top = new QLabel(this);
    top->setObjectName(QStringLiteral("productTileImage"));
    // The style sheet needs the tint as numbers, so the alpha is set on a copy and read back on
    // the 0 to 255 scale. The icon keeps the full tint.
    QColor soft = tint;
    soft.setAlphaF(0.12);
    top->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-top-left-radius: 12px;"
                                      " border-top-right-radius: 12px;")
                           .arg(soft.red())
                           .arg(soft.green())
                           .arg(soft.blue())
                           .arg(soft.alpha()));
    top->setAlignment(Qt::AlignCenter);
    top->setPixmap(history_icons::pixmap(history_icons::Shape::Package, tint, 40, devicePixelRatioF()));
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(top, 1);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("productTileName"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setToolTip(m_name);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_nameLabel->setContentsMargins(8, 0, 8, 0);
    m_nameLabel->setText(m_name);
    column->addWidget(m_nameLabel);

    // A price that is not sold is marked in its place, and so is an id that could not be read;
    // "Tambah" then says why it adds nothing.
    auto *price = new QLabel(this);
    price->setObjectName(QStringLiteral("productTilePrice"));
    price->setAlignment(Qt::AlignCenter);
    price->setFont(bold);
    price->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    ui::showPrice(price, CartProvider::shownPrice(product), CartProvider::shownPriceWhy(product));
    column->addWidget(price);

    auto *add = new QPushButton(QStringLiteral("Tambah"), this);
    add->setObjectName(QStringLiteral("productTileAdd"));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 8px; padding: 6px; font-weight: bold; margin: 0 8px; }"));
    connect(add, &QPushButton::clicked, this, [this] {
        if (onAdd) onAdd();
    });
    column->addWidget(add);

    // Clicks on the picture, name or price go to the tile itself and can open the product. The
    // button is not a label, so it keeps its own clicks and does not open anything.
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Looks for the last blank at which the first line still fits. If "Teh Botol Sosro" fits only up
// to "Teh Botol S", cut moves from 3 to 9, giving "Teh Botol" above "Sosro". Text that fits whole
// is returned unchanged, and so is any text at a width of zero or less.
QString ProductTile::twoLines(const QString &text, const QFontMetrics &metrics, int width) {
    if (width <= 0) return text;
    if (metrics.horizontalAdvance(text) <= width) return text;
    int cut = -1;
    for (int i = 1; i <= text.size(); ++i) {
        if (metrics.horizontalAdvance(text.left(i)) > width) break;
        // The end of the text is tested first, since at(i) is out of range there.
        if (i == text.size() || text.at(i).isSpace()) cut = i;
    }
    if (cut <= 0) { // one long word: break it where it stops fitting
        // At least one character goes to the first line, however narrow the label is.
        cut = 1;
        while (cut < text.size() && metrics.horizontalAdvance(text.left(cut + 1)) <= width) ++cut;
    }
    // The first line ends at the last blank that fits; the rest is cut with an ellipsis.
    const QString first = text.left(cut).trimmed();
    const QString rest = text.mid(cut).trimmed();
    return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

void ProductTile::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    const int width = m_nameLabel->contentsRect().width();
    // Starts from the full m_name and not from the label's text, so a tile that grows gets back
    // the words cut at a smaller width.
    m_nameLabel->setText(twoLines(m_name, m_nameLabel->fontMetrics(), width));
}

void ProductTile::mouseReleaseEvent(QMouseEvent *event) {
    // The pressed widget keeps receiving the mouse until release, so the pointer may have left the
    // tile by then. The rectangle test lets a user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) onOpen();
    QFrame::mouseReleaseEvent(event);
}

ProductGrid::ProductGrid(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("productGrid"));
    setFrameShape(QFrame::NoFrame);
    // relayout sizes the host itself; automatic resizing would compete with it.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("productGridHost"));
    setWidget(m_host);
}

void ProductGrid::setTiles(const QList<ProductTile *> &tiles) {
    // Deferred deletion keeps an old tile alive until control returns to the event loop, so a
    // rebuild reached from a tile's own handler does not destroy it while it runs. Tiles already
    // in the grid must not be passed in again.
    for (ProductTile *t : m_tiles) t->deleteLater();
    m_tiles = tiles;
    for (ProductTile *t : m_tiles) {
        t->setParent(m_host);
        // A widget added to a parent that is already visible stays hidden until it is shown.
        t->show();
    }
    relayout();
}

void ProductGrid::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

// With a viewport of 444 px, 436 are available and each tile is (436 - 36) / 4 = 100 wide and
// int(100 / 0.85) = 117 high. Five tiles need (5 + 3) / 4 = 2 rows, so the host is 8 + 234 + 12 =
// 254 high. The viewport width already excludes a visible scroll bar.
void ProductGrid::relayout() {
    const int available = viewport()->width() - 2 * kMargin;
    const int tileWidth = qMax(40, (available - (kColumns - 1) * kSpacing) / kColumns);
    const int tileHeight = int(tileWidth / kAspect);
    const int rows = int((m_tiles.size() + kColumns - 1) / kColumns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int r = i / kColumns;
        const int c = i % kColumns;
        m_tiles[i]->setGeometry(kMargin + c * (tileWidth + kSpacing), kMargin + r * (tileHeight + kSpacing), tileWidth,
                                tileHeight);
    }
    // Without tiles the height is 0; the formula alone would give a negative value.
    const int height = rows > 0 ? 2 * kMargin + rows * tileHeight + (rows - 1) * kSpacing : 0;
    m_host->resize(viewport()->width(), height);
}
