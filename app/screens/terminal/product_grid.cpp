#include "screens/terminal/product_grid.h"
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

#include "core/ui/icons.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/image_request.h"
#include "core/tls_config.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"

QColor categoryColor(qint64 categoryId) {
    static const QRgb cycle[] = {0xFF2196F3, 0xFFF44336, 0xFF9E9E9E, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFFE91E63};
    if (categoryId <= 0) return QColor(0xFF4CAF50);
    return QColor(cycle[(categoryId - 1) % 7]);
}

// ------------------------------------------------------------------ model

ProductGridModel::ProductGridModel(QObject *parent) : QAbstractListModel(parent) {}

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

bool ProductGridModel::matches(size_t i) const {
    if (!m_query.isEmpty() && !m_lowerNames[i].contains(m_query) && !m_lowerCodes[i].contains(m_query)) return false;
    if (m_category && *m_category != 0 && m_products[i].categoryId != *m_category) return false;
    return true;
}

void ProductGridModel::refilter() {
    m_rows.clear();
    m_rows.reserve(m_products.size());
    for (size_t i = 0; i < m_products.size(); ++i)
        if (matches(i)) m_rows.push_back(int(i));
}

void ProductGridModel::setFilter(const QString &query, std::optional<qint64> categoryId) {
    const QString q = query.toLower();
    if (q == m_query && categoryId == m_category && !m_rows.empty()) return;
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

int ProductGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ProductGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const ProductModel &p = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return p.productName;
    case SourceIndexRole: return m_rows[size_t(index.row())];
    case ProductIdRole: return p.productId;
    case ProductCodeRole: return p.productCode;
    default: return {};
    }
}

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

const QPixmap *ProductImageLoader::pixmap(qint64 productId) {
    auto it = m_entries.find(productId);
    if (it == m_entries.end()) {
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
    QNetworkReply *reply = m_network->get(images::request(url, credentials));
    connect(reply, &QNetworkReply::finished, this,
            [this, productId, reply, redirects] { finished(productId, reply, redirects); });
}

void ProductImageLoader::finished(qint64 productId, QNetworkReply *reply, int redirects) {
    reply->deleteLater();
    auto it = m_entries.find(productId);
    if (it == m_entries.end()) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // Each hop is checked again: the header goes with it only while it stays at home.
        const std::optional<QUrl> target = images::redirectTarget(reply);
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
    if (image.isNull()) {
        it->state = State::Failed;
    } else {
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

// Up to two lines of text centred in `rect`, the second ending in an ellipsis when cut.
void drawTwoLines(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font) {
    QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        if (n == 1) {
            lines << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
        } else {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(consumed);
    painter->setFont(font);
    const double lineHeight = fm.height();
    double y = rect.top();
    for (const QString &line : lines) {
        painter->drawText(QRectF(rect.left(), y, rect.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace

void ProductTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= m_model->rowCount()) return;
    const ProductModel &p = m_model->productAt(index.row());
    const bool dark = option.palette.color(QPalette::Window).lightness() < 128;
    const QColor accent(dark ? AppTheme::darkAccent : AppTheme::accent);
    const QColor tint = categoryColor(p.categoryId);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRectF tile(0, 0, std::min(m_tileSize.width(), option.rect.width()),
                std::min(m_tileSize.height(), option.rect.height()));
    tile.moveCenter(QRectF(option.rect).center());
    if (index.row() == m_pressedRow) {
        // Pressed tiles shrink a little about their centre.
        const QPointF c = tile.center();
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
    const QRectF lower(tile.left(), upper.bottom(), tile.width(), tile.height() / 2);
    painter->save();
    painter->setClipPath(card);
    QColor wash = tint;
    wash.setAlphaF(0.10);
    painter->fillRect(upper, wash);
    const QPixmap *picture = nullptr;
    if (p.productImage && !p.productImage->isEmpty()) picture = m_images->pixmap(p.productId);
    if (picture && !picture->isNull()) {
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

    // Lower half: name (two lines), price (shrunk to fit), stock.
    const QRectF text = lower.adjusted(8, 6, -8, -6);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setPen(option.palette.color(QPalette::Text));
    const double nameHeight = QFontMetricsF(nameFont).height() * 2;
    drawTwoLines(painter, QRectF(text.left(), text.top(), text.width(), nameHeight), p.productName, nameFont);

    QFont priceFont = option.font;
    priceFont.setBold(true);
    priceFont.setPointSizeF(option.font.pointSizeF() > 0 ? option.font.pointSizeF() + 1 : 11);
    const QString price = Formatters::currency(p.sellingPrice);
    while (QFontMetricsF(priceFont).horizontalAdvance(price) > text.width() && priceFont.pointSizeF() > 6)
        priceFont.setPointSizeF(priceFont.pointSizeF() - 0.5);
    painter->setFont(priceFont);
    painter->setPen(accent);
    const double priceTop = text.top() + nameHeight + 2;
    const double priceHeight = QFontMetricsF(priceFont).height();
    painter->drawText(QRectF(text.left(), priceTop, text.width(), priceHeight), Qt::AlignCenter, price);

    QFont stockFont = option.font;
    stockFont.setPointSizeF(option.font.pointSizeF() > 1 ? option.font.pointSizeF() - 1 : 8);
    painter->setFont(stockFont);
    painter->setPen(QColor(0xFF9E9E9E));
    painter->drawText(QRectF(text.left(), priceTop + priceHeight, text.width(), QFontMetricsF(stockFont).height()),
                      Qt::AlignCenter, QStringLiteral("Stok: ") + QString::number(p.stock));

    if (p.hasVariants()) {
        QFont badgeFont = option.font;
        badgeFont.setBold(true);
        badgeFont.setPointSizeF(stockFont.pointSizeF());
        const QString label = QStringLiteral("Varian");
        const QFontMetricsF fm(badgeFont);
        const double h = fm.height() + 4;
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
    connect(images, &ProductImageLoader::imageReady, viewport(), [this] { viewport()->update(); });
    updateTileSize();
}

void ProductGridView::updateTileSize() {
    const int columns = Responsive::gridColumns(this);
    const int available = std::max(120, viewport()->width());
    const int cell = available / columns;
    const int tileWidth = std::max(60, cell - kGap);
    const int tileHeight = int(tileWidth / 0.85);
    const QSize tile(tileWidth, tileHeight);
    if (m_delegate->tileSize() == tile && gridSize() == QSize(cell, tileHeight + kGap)) return;
    m_delegate->setTileSize(tile);
    setGridSize(QSize(cell, tileHeight + kGap));
}

void ProductGridView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateTileSize();
}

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
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    m_delegate->setPressedRow(-1);
    viewport()->update();
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == pressed) emit productTapped(index.row());
}
