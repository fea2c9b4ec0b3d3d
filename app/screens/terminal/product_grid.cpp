/*
 * Draws a scrolling grid of product tiles, narrows it by search text and category, and reports the
 * tile that was tapped. The model keeps every loaded product plus a list of indexes for the rows
 * that pass the filter, so a row number always goes through that list before it reaches a product.
 * Painting drives the pictures: the delegate asks the loader while it draws, the first ask starts
 * a download, and the loader's signal makes the view paint again with the result. The view works
 * out the tile size from its width and font and hands it to the delegate together with the pressed
 * row. The model and the loader are passed in from outside, and the view and delegate keep using
 * them through plain pointers, so both must outlive the grid.
 */
#include "screens/terminal/product_grid.h"

#include "core/ui/shown_text.h"
#include "core/utils/trace.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/ui/icons.h"
#include "core/ui/price_label.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/image_request.h"
#include "core/tls_config.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/cart_provider.h"

// Ids start at 1, hence the minus one: id 1 takes the first colour, id 7 the last, and id 9 gives
// (9 - 1) % 7 = 1, the second. The test for 0 or less also keeps the array index from going
// negative.
QColor categoryColor(qint64 categoryId) {
    static const QRgb cycle[] = {0xFF2196F3, 0xFFF44336, 0xFF9E9E9E, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFFE91E63};
    if (categoryId <= 0) return QColor(0xFF4CAF50);
    return QColor(cycle[(categoryId - 1) % 7]);
}

// ------------------------------------------------------------------ model

ProductGridModel::ProductGridModel(QObject *parent) : QAbstractListModel(parent) {}

// The lower-case names and codes run parallel to the products and share their index, so all three
// must be rebuilt together. Lowering them once here spares that work on every keystroke.
// References and pointers to products handed out earlier are invalid after this call.
void ProductGridModel::setProducts(std::vector<ProductModel> products) {
    beginResetModel();
    m_products = std::move(products);
    m_lowerNames.clear();
    m_lowerCodes.clear();
    m_lowerNames.reserve(m_products.size());
    m_lowerCodes.reserve(m_products.size());
    for (const ProductModel &p : m_products) {
        m_lowerNames.push_back(p.productName.toLower());
        m_lowerCodes.push_back(p.productCode.toLower());
    }
    m_rows.clear();
    refilter();
    endResetModel();
}

// The text and the category must both pass; for the text, a hit in either the name or the code is
// enough. The argument is an index into the products, not a shown row.
bool ProductGridModel::matches(size_t i) const {
    if (!m_query.isEmpty() && !m_lowerNames[i].contains(m_query) && !m_lowerCodes[i].contains(m_query)) return false;
    if (m_category && *m_category != 0 && m_products[i].categoryId != *m_category) return false;
    return true;
}

// Scans in source order, so the rows stay ascending and the grid keeps the order in which the
// products were received. It sends no model signals: callers wrap it in a begin and end reset.
void ProductGridModel::refilter() {
    m_rows.clear();
    m_rows.reserve(m_products.size());
    for (size_t i = 0; i < m_products.size(); ++i)
        if (matches(i)) m_rows.push_back(int(i));
}

void ProductGridModel::setFilter(const QString &query, std::optional<qint64> categoryId) {
    const QString q = query.toLower();
    // An unchanged filter with rows on show returns early and spares the views a model reset.
    if (q == m_query && categoryId == m_category && !m_rows.empty()) return;
    // Text that contains the new query also contains its beginning, so going from "ko" to "kop"
    // can only drop rows. From "kop" back to "ko", or with another category, hidden rows may
    // return and the whole list is scanned again. This must be worked out before the two members
    // are overwritten.
    const bool narrowing = categoryId == m_category && q.startsWith(m_query);
    beginResetModel();
    m_query = q;
    m_category = categoryId;
    if (narrowing) {
        // Typing one more letter only narrows the rows already shown.
        std::vector<int> kept;
        kept.reserve(m_rows.size());
        for (int i : m_rows)
            if (matches(size_t(i))) kept.push_back(i);
        m_rows = std::move(kept);
    } else {
        refilter();
    }
    endResetModel();
}

// The list is flat, so a valid parent has no children. Only filtered rows are counted.
int ProductGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ProductGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const ProductModel &p = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return p.productName;
    // Maps a shown row back to its place in the full list: with rows {2, 5}, row 1 answers 5.
    case SourceIndexRole: return m_rows[size_t(index.row())];
    case ProductIdRole: return p.productId;
    case ProductCodeRole: return p.productCode;
    // A tile whose price is marked says why, as a price label does.
    case Qt::ToolTipRole: {
        const QString why = CartProvider::shownPriceWhy(p);
        // An invalid variant means there is no tooltip for this tile.
        return why.isEmpty() ? QVariant() : QVariant(why);
    }
    default: return {};
    }
}

// The pointers lead into the model's own storage. They survive a change of filter, but not the
// next replacement of the products.
std::vector<const ProductModel *> ProductGridModel::filteredProducts() const {
    std::vector<const ProductModel *> out;
    out.reserve(m_rows.size());
    for (int i : m_rows) out.push_back(&m_products[size_t(i)]);
    return out;
}

// ------------------------------------------------------------------ pictures

ProductImageLoader::ProductImageLoader(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    tls::configureTlsPolicy(*m_network);
}

ProductImageLoader::~ProductImageLoader() = default;

bool ProductImageLoader::sameOrigin(const QUrl &a, const QUrl &b) { return images::sameOrigin(a, b); }

// Called from painting, so it never waits: it answers with what is there now. The pointer leads
// into the hash, where a later insert can move the entries, so use it before asking for another
// product and don't store it.
const QPixmap *ProductImageLoader::pixmap(qint64 productId) {
    auto it = m_entries.find(productId);
    if (it == m_entries.end()) {
        // The entry goes in before the request, so repaints during the download find it in the
        // loading state and start no second fetch. A failed entry stays as well, and later asks
        // return null without trying again.
        m_entries.insert(productId, Entry{});
        request(productId, QUrl(ApiConstants::productImageUrl(productId)), 0);
        return nullptr;
    }
    return it->state == State::Loaded ? &it->pixmap : nullptr;
}

bool ProductImageLoader::hasFailed(qint64 productId) const {
    auto it = m_entries.constFind(productId);
    return it != m_entries.constEnd() && it->state == State::Failed;
}

void ProductImageLoader::request(qint64 productId, const QUrl &url, int redirects) {
    // Pictures carry the bearer header alone, and only to the back-office itself.
    images::Headers credentials;
    if (!m_token.isEmpty()) credentials.append({"Authorization", "Bearer " + m_token.toUtf8()});
    QNetworkReply *reply = images::get(*m_network, images::request(url, credentials));
    // With this object as the context, the connection ends when the loader is destroyed and the
    // lambda can't run on a dead loader.
    connect(reply, &QNetworkReply::finished, this,
            [this, productId, reply, redirects] { finished(productId, reply, redirects); });
}

void ProductImageLoader::finished(qint64 productId, QNetworkReply *reply, int redirects) {
    // Deletion waits for the event loop, so the reply can still be read throughout this method,
    // including on the early returns.
    reply->deleteLater();
    auto it = m_entries.find(productId);
    if (it == m_entries.end()) return;
    // Without an HTTP answer the attribute is empty and the status becomes 0, which skips the
    // redirect branch and leaves the outcome to the error check below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // Each hop is checked again: the header goes with it only while it stays at home.
        const std::optional<QUrl> target = images::redirectTarget(reply);
        // The count starts at 0 for the first request, so five redirects are followed and a sixth
        // marks the picture as failed. While a hop is under way the entry stays in the loading
        // state and no signal is sent.
        if (target && redirects < kMaxRedirects) {
            request(productId, *target, redirects + 1);
            return;
        }
        it->state = State::Failed;
        emit imageReady(productId);
        return;
    }
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    // A network error and a body that can't be decoded both leave the image null, so one test
    // covers the two.
    if (image.isNull()) {
        it->state = State::Failed;
    } else {
        // Large pictures are reduced before they are kept, which bounds the memory each entry
        // takes: 1280 by 960 becomes 320 by 240. Smaller ones keep their size.
        if (image.width() > 320 || image.height() > 320)
            image = image.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        it->pixmap = QPixmap::fromImage(image);
        it->state = State::Loaded;
    }
    emit imageReady(productId);
}

// ------------------------------------------------------------------ tile

ProductTileDelegate::ProductTileDelegate(ProductGridModel *model, ProductImageLoader *images, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_images(images) {}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return m_tileSize; }

namespace {

constexpr double kTextInsetX = 8;
constexpr double kTextInsetY = 6;
constexpr double kPriceGap = 2;

struct TileFonts {
    QFont name;
    QFont price; // before it is shrunk to fit the width
    QFont stock;
};

// A font sized in pixels reports a point size of -1, so fixed sizes stand in for it. A base of 10
// points gives a price of 11 and a stock of 9. Measuring and painting both take their fonts from
// here, which keeps the minimum width in step with what is drawn.
TileFonts tileFonts(const QFont &base) {
    TileFonts f{base, base, base};
    f.name.setBold(true);
    f.price.setBold(true);
    f.price.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() + 1 : 11);
    f.stock.setPointSizeF(base.pointSizeF() > 1 ? base.pointSizeF() - 1 : 8);
    return f;
}

// The lower half's height for the name (two lines), the price and the stock, its insets
// included.
double lowerHalfNeed(const TileFonts &f) {
    // With line heights of 16 for the name, 18 for the price and 14 for the stock this is 12 + 32
    // + 2 + 18 + 14 = 78.
    return 2 * kTextInsetY + 2 * QFontMetricsF(f.name).height() + kPriceGap + QFontMetricsF(f.price).height() +
           QFontMetricsF(f.stock).height();
}

// Up to two lines of the name broken at words (or anywhere in a word too long for a line), the
// second ending in an ellipsis when the name goes on.
QStringList nameLines(const QString &text, const QFont &font, double width) {
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QStringList lines;
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The second line is given all the remaining text, not just what the layout put on it, so
        // the ellipsis appears exactly when the rest is too wide. Line breaks in the rest are
        // turned into spaces first.
        if (n == 1)
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

int ProductTileDelegate::minimumTileWidth(const QFont &font) {
    // Two halves of equal height, the lower one holding its three lines; 0.85 times as wide.
    const double height = 2 * std::ceil(lowerHalfNeed(tileFonts(font)));
    // A lower half of 78 makes a tile 156 high, and 0.85 * 156 = 132.6 is rounded up to 133 so
    // that the lines still fit.
    return int(std::ceil(0.85 * height));
}

// The tile never exceeds the item's rectangle, and any spare room is split evenly around it.
// Painting and line layout both use this rectangle and so agree on where the tile lies.
QRectF ProductTileDelegate::tileRect(const QStyleOptionViewItem &option) const {
    QRectF tile(0, 0, std::min(m_tileSize.width(), option.rect.width()),
                std::min(m_tileSize.height(), option.rect.height()));
    tile.moveCenter(QRectF(option.rect).center());
    return tile;
}

// Works out the text, fonts and rectangles of the lower half without drawing, and paint() draws
// exactly these. The order is a contract: one or two name lines, then the price, then the stock,
// which is always last.
ui::PaintedItem ProductTileDelegate::paintedLines(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    ui::PaintedItem item;
    if (!index.isValid() || index.row() >= m_model->rowCount()) return item;
    const ProductModel &p = m_model->productAt(index.row());
    const QRectF tile = tileRect(option);
    item.room = QRectF(tile.left(), tile.top() + tile.height() / 2, tile.width(), tile.height() / 2);
    const QRectF text = item.room.adjusted(kTextInsetX, kTextInsetY, -kTextInsetX, -kTextInsetY);
    TileFonts fonts = tileFonts(option.font);

    // Name: two lines' room, whether it takes one or two.
    const double nameLineHeight = QFontMetricsF(fonts.name).height();
    double y = text.top();
    // Laid out from its start only: two lines of a tile hold far fewer characters than this.
    for (const QString &line : nameLines(ui::shownText(p.productName, 160), fonts.name, text.width())) {
        item.lines.append({line, fonts.name, QRectF(text.left(), y, text.width(), nameLineHeight)});
        y += nameLineHeight;
    }

    // Price: shrunk until it fits the width. A price that is not sold is marked in its place,
    // and so is a product whose id could not be read.
    const QString price = CartProvider::shownPrice(p);
    // Steps down by half a point until the price fits or its font is at 6 points or less, the
    // limit that ends the loop for very long prices.
    while (QFontMetricsF(fonts.price).horizontalAdvance(price) > text.width() && fonts.price.pointSizeF() > 6)
        fonts.price.setPointSizeF(fonts.price.pointSizeF() - 0.5);
    // Counted from the top with two name lines whatever the name took, so prices line up across
    // tiles with short and long names.
    const double priceTop = text.top() + 2 * nameLineHeight + kPriceGap;
    const double priceHeight = QFontMetricsF(fonts.price).height();
    // Still too wide at the least size: cut with "…", never clipped at both ends.
    item.lines.append({QFontMetricsF(fonts.price).elidedText(price, Qt::ElideRight, text.width()), fonts.price,
                       QRectF(text.left(), priceTop, text.width(), priceHeight)});

    // A stock that is no count (unreadable, beyond any shop's) reads as unknown, not as its
    // lenient reading.
    const QString stock = p.unreadableStock ? Formatters::kUnknown : Formatters::quantity(double(p.stock));
    item.lines.append({QFontMetricsF(fonts.stock).elidedText(QStringLiteral("Stok: ") + stock, Qt::ElideRight, text.width()),
                       fonts.stock,
                       QRectF(text.left(), priceTop + priceHeight, text.width(), QFontMetricsF(fonts.stock).height())});
    return item;
}

void ProductTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= m_model->rowCount()) return;
    const ProductModel &p = m_model->productAt(index.row());
    // The theme is judged from the window colour's lightness, on a scale of 0 to 255, and only
    // selects the accent used for the price.
    const bool dark = option.palette.color(QPalette::Window).lightness() < 128;
    const QColor accent(dark ? AppTheme::darkAccent : AppTheme::accent);
    const QColor tint = categoryColor(p.categoryId);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect(option);
    if (index.row() == m_pressedRow) {
        // Pressed tiles shrink a little about their centre.
        const QPointF c = tile.center();
        // Moving the centre to the origin, scaling and moving back keeps the tile in place while
        // it shrinks. The transform applies to everything drawn until the last restore, the badge
        // included.
        painter->translate(c);
        painter->scale(0.96, 0.96);
        painter->translate(-c);
    }

    QPainterPath card;
    card.addRoundedRect(tile, 12, 12);
    painter->fillPath(card, option.palette.color(QPalette::Base));
    painter->setPen(QPen(option.palette.color(QPalette::Mid), 0.6));
    painter->drawPath(card);

    const QRectF upper(tile.left(), tile.top(), tile.width(), tile.height() / 2);
    // This inner save limits the clip to the upper half's drawing. Without the clip the square
    // corners of the wash would stick out past the rounded card.
    painter->save();
    painter->setClipPath(card);
    QColor wash = tint;
    wash.setAlphaF(0.10);
    painter->fillRect(upper, wash);
    const QPixmap *picture = nullptr;
    // A picture is asked by the product's id: one that could not be read would fetch another's.
    if (p.idReadable() && p.productImage && !p.productImage->isEmpty()) picture = m_images->pixmap(p.productId);
    if (picture && !picture->isNull()) {
        // Leaves at least 4 pixels free on each side and keeps the proportions; small pictures are
        // enlarged too. In a 200 by 235 tile the room is 192 by 109.5, so a 320 by 240 picture is
        // drawn at 146 by 109.5.
        const QSizeF fitted = QSizeF(picture->size()).scaled(upper.size() - QSizeF(8, 8), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(upper.center());
        painter->drawPixmap(target, *picture, QRectF(picture->rect()));
    } else {
        // No picture: the product icon in the category colour.
        const int s = int(std::min(upper.width(), upper.height()) * 0.42);
        QRect box(0, 0, s, s);
        box.moveCenter(upper.center().toPoint());
        ui::icon(QStringLiteral("inventory_2"), tint).paint(painter, box);
    }
    painter->restore();

    // Lower half: name (two lines), price, stock.
    const ui::PaintedItem lower = paintedLines(option, index);
    // Counted from the end because the name may take one line or two. For an empty item this is -2
    // and the loop doesn't run.
    const qsizetype priceLine = lower.lines.size() - 2;
    for (qsizetype i = 0; i < lower.lines.size(); ++i) {
        const ui::PaintedLine &line = lower.lines[i];
        painter->setPen(i == priceLine       ? (CartProvider::shownPriceWhy(p).isEmpty() ? accent : QColor(ui::kInvalidPriceRgb))
                        : i == priceLine + 1 ? QColor(0xFF9E9E9E)
                                             : option.palette.color(QPalette::Text));
        painter->setFont(line.font);
        painter->drawText(line.rect, Qt::AlignCenter, line.text);
    }

    if (p.hasVariants()) {
        QFont badgeFont = option.font;
        badgeFont.setBold(true);
        badgeFont.setPointSizeF(tileFonts(option.font).stock.pointSizeF());
        const QString label = QStringLiteral("Varian");
        const QFontMetricsF fm(badgeFont);
        const double h = fm.height() + 4;
        // The height is the room for the icon at the left and 6 is the padding. With a text height
        // of 14 and a label 40 wide, the badge is 18 high and 64 wide, and the label gets the 42
        // pixels between 18 and 60.
        const double w = fm.horizontalAdvance(label) + h + 6;
        const QRectF badge(tile.right() - 6 - w, tile.top() + 6, w, h);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFF673AB7));
        painter->drawRoundedRect(badge, h / 2, h / 2);
        const QRectF mark(badge.left() + 3, badge.top() + 2, h - 4, h - 4);
        ui::icon(QStringLiteral("style"), Qt::white).paint(painter, mark.toAlignedRect());
        painter->setPen(Qt::white);
        painter->setFont(badgeFont);
        painter->drawText(badge.adjusted(h, 0, -4, 0), Qt::AlignCenter, label);
    }
    painter->restore();
}

// ------------------------------------------------------------------ view

ProductGridView::ProductGridView(ProductGridModel *model, ProductImageLoader *images, QWidget *parent)
    : QListView(parent), m_delegate(new ProductTileDelegate(model, images, this)) {
    setObjectName(QStringLiteral("productGrid"));
    trace::markPaints(viewport(), [model] { return QStringLiteral("terminal: grid painted, %1 tiles").arg(model->rowCount()); }, 3);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // Every tile has the delegate's one size, so the view needn't ask for the size of each item.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // scrolls even when short
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setModel(model);
    setItemDelegate(m_delegate);
    verticalScrollBar()->setSingleStep(24);
    // The signal carries a product id and not a row, so the whole viewport is repainted. Using the
    // viewport as context ends the connection when it goes away.
    connect(images, &ProductImageLoader::imageReady, viewport(), [this] { viewport()->update(); });
    // Comes last because it needs the delegate and the scroll bar policy in place. As the bar is
    // always on, the viewport's width doesn't change with the number of rows, and filtering can't
    // alter the column count.
    updateTileSize();
}

void ProductGridView::updateTileSize() {
    // Columns by the window's width, but never so many that a tile's lower half cannot hold
    // its lines: fewer where the column beside the cart is narrow. The view wraps a row whose
    // cells fill its width to the last pixel: the cells leave that pixel free.
    const int available = std::max(120, viewport()->width() - 1);
    // Take a least tile width of 133, so a least cell of 145, and 500 pixels for 4 columns: 125 is
    // too narrow, so 3 columns of 166 are used. The tile is then 154 by 181 in a grid cell of 166
    // by 193. A single column is accepted even below the minimum.
    const int minimumCell = ProductTileDelegate::minimumTileWidth(font()) + kGap;
    int columns = Responsive::gridColumns(this);
    while (columns > 1 && available / columns < minimumCell) --columns;
    const int cell = available / columns;
    const int tileWidth = std::max(60, cell - kGap);
    const int tileHeight = int(tileWidth / 0.85);
    const QSize tile(tileWidth, tileHeight);
    // Both sizes are compared, so a resize that changes neither sets nothing and causes no new
    // layout.
    if (m_delegate->tileSize() == tile && gridSize() == QSize(cell, tileHeight + kGap)) return;
    m_delegate->setTileSize(tile);
    setGridSize(QSize(cell, tileHeight + kGap));
}

void ProductGridView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateTileSize();
}

// Any button shrinks the tile under it; the release decides whether it was a tap. A press between
// tiles stores -1.
void ProductGridView::mousePressEvent(QMouseEvent *event) {
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = index.isValid() ? index.row() : -1;
    m_delegate->setPressedRow(m_pressedRow);
    viewport()->update();
}

void ProductGridView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The pressed row is copied and cleared before the signal goes out, so a receiver that changes
    // the model or opens another screen leaves no tile drawn as pressed.
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    m_delegate->setPressedRow(-1);
    viewport()->update();
    // A tap needs the left button and a release on the row that was pressed, so dragging to
    // another tile cancels it. The row sent is a filtered row, to be looked up with the model's
    // productAt().
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == pressed) emit productTapped(index.row());
}
