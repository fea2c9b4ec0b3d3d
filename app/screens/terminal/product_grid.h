#pragma once
// The terminal's product grid: a list model over the loaded products with the search and
// category filter computed off the paint path, a delegate that paints one tile, the view
// (icon mode, only the tiles in view are painted) and the picture loader.

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUrl>
#include <optional>
#include <vector>

#include "core/ui/painted_lines.h"
#include "models/product_model.h"

class QNetworkAccessManager;
class QNetworkReply;

// Colour of a category: by id the cycle blue, red, grey, orange, purple, teal, pink;
// green for 0 or less.
QColor categoryColor(qint64 categoryId);

// The loaded products and the filtered rows the grid shows.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { SourceIndexRole = Qt::UserRole + 1, ProductIdRole, ProductCodeRole };

    explicit ProductGridModel(QObject *parent = nullptr);

    // Replaces the whole list (in the order received) and applies the current filter.
    void setProducts(std::vector<ProductModel> products);
    const std::vector<ProductModel> &products() const { return m_products; }

    // q is matched in lower case against the name and the code; a category of none or 0
    // matches every product.
    void setFilter(const QString &query, std::optional<qint64> categoryId);
    QString query() const { return m_query; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const ProductModel &productAt(int row) const { return m_products[size_t(m_rows[size_t(row)])]; }
    // The filtered products in grid order.
    std::vector<const ProductModel *> filteredProducts() const;

private:
    bool matches(size_t source) const;
    void refilter();

    std::vector<ProductModel> m_products;
    std::vector<QString> m_lowerNames;
    std::vector<QString> m_lowerCodes;
    std::vector<int> m_rows; // source indexes of the shown rows
    QString m_query;         // lower case
    std::optional<qint64> m_category;
};

// Fetches product pictures per tile shown. The bearer header is sent only to the
// back-office's own origin (scheme, host and port of the base URL); a redirect elsewhere is
// followed without it.
class ProductImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 5;

    explicit ProductImageLoader(QObject *parent = nullptr);
    ~ProductImageLoader() override;

    void setAuthToken(const QString &token) { m_token = token; }
    QString authToken() const { return m_token; }

    // The picture when it has loaded; nullptr while it loads or when it failed. The first
    // ask starts the fetch.
    const QPixmap *pixmap(qint64 productId);
    bool hasFailed(qint64 productId) const;

    static bool sameOrigin(const QUrl &a, const QUrl &b);

signals:
    void imageReady(qint64 productId);

private:
    enum class State { Loading, Loaded, Failed };
    struct Entry {
        State state = State::Loading;
        QPixmap pixmap;
    };
    void request(qint64 productId, const QUrl &url, int redirects);
    void finished(qint64 productId, QNetworkReply *reply, int redirects);

    QNetworkAccessManager *m_network = nullptr;
    QHash<qint64, Entry> m_entries;
    QString m_token;
};

// Paints one tile: the picture half tinted by category, then name, price and stock.
class ProductTileDelegate : public QStyledItemDelegate, public ui::PaintsLines {
    Q_OBJECT
public:
    ProductTileDelegate(ProductGridModel *model, ProductImageLoader *images, QObject *parent = nullptr);

    // The narrowest tile whose lower half holds the name's two lines, the price and the stock
    // in `font` (the view's).
    static int minimumTileWidth(const QFont &font);

    void setTileSize(const QSize &size) { m_tileSize = size; }
    QSize tileSize() const { return m_tileSize; }
    void setPressedRow(int row) { m_pressedRow = row; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    ui::PaintedItem paintedLines(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QRectF tileRect(const QStyleOptionViewItem &option) const;

    ProductGridModel *m_model;
    ProductImageLoader *m_images;
    QSize m_tileSize{200, 235};
    int m_pressedRow = -1;
};

// The grid view: columns by the window width (4 from 1200, 3 from 900, else 2), fewer when
// the view is too narrow for tiles that hold their lines; 12 logical pixels between tiles,
// each tile 0.85 times as wide as high. It never takes the keyboard focus, so a barcode
// reader keeps typing into the search field.
class ProductGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    ProductGridView(ProductGridModel *model, ProductImageLoader *images, QWidget *parent = nullptr);
    ProductTileDelegate *tileDelegate() const { return m_delegate; }
    // Recomputes the tile size from the window and viewport widths.
    void updateTileSize();

signals:
    void productTapped(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProductTileDelegate *m_delegate;
    int m_pressedRow = -1;
};
