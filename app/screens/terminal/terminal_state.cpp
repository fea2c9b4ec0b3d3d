/*
 * Drives the cashier terminal without touching its widgets: the coroutines fetch data, store it in
 * members and in the grid's model, and announce changes by signals, after which listeners read the
 * getters. Product loads and code lookups share one time stamp, m_unreachableAtMs. A load or
 * lookup that finds the server unreachable sets it, a load the server answers clears it, and
 * lookups consult it to skip the server for a while. The morning pull ends by running the ordinary
 * product and category loads and then the cache check, which lets the gate change.
 */
#include "screens/terminal/terminal_state.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <exception>
#include <functional>
#include <limits>

#include "core/api_service.h"
#include "core/storage_service.h"
#include "core/ui/screen_guard.h"
#include "core/utils/deferred_resume.h"
#include "core/utils/errors.h"
#include "providers/auth_provider.h"
#include "providers/cart_network.h"
#include "providers/cart_provider.h"
#include "repositories/product_repository.h"
#include "screens/terminal/product_grid.h"
#include "screens/terminal/terminal_screen.h"
#include "services/sync/sync_service.h"
#include "services/transaction_service.h"

namespace {

// In milliseconds and shared by all instances in the process, so a value set by one test stays
// until it is set again.
int g_recheckDelayMs = 1200;

QString errorText(const std::exception_ptr &error) { return errors::text(error, QStringLiteral("unknown error")); }

// A monotonic clock for the unreachable-server hold; tests may set their own.
std::function<qint64()> &holdClock() {
    // Returned by reference so that the test setter can replace it; while it is empty,
    // monotonicMs() falls through to the steady clock.
    static std::function<qint64()> clock;
    return clock;
}

qint64 monotonicMs() {
    if (const std::function<qint64()> &own = holdClock()) return own();
    // Starts on the first call, so the first reading can be 0. That is why "none" is stored as -1
    // and the hold is tested with >= 0.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// category_id of a category entry: a whole number as it is, numeric text converted, else 0.
qint64 categoryIdOf(const Json &entry) {
    // An entry whose id is missing or unreadable gets the same id as "Semua": the text "12" gives
    // 12, while 1.5 or null gives 0.
    const Json *id = json::member(entry, "category_id");
    if (!id) return 0;
    if (id->is_number_integer() || id->is_number_unsigned()) return id->get<qint64>();
    if (id->is_string()) return json::strictInt(*id).value_or(0);
    return 0;
}

} // namespace

void TerminalState::setCacheRecheckDelayForTesting(int milliseconds) { g_recheckDelayMs = milliseconds; }

void TerminalState::setHoldClockForTesting(std::function<qint64()> clock) { holdClock() = std::move(clock); }

TerminalState::TerminalState(QWidget *screen, AuthProvider *auth, CartProvider *cart)
    : QObject(screen), m_screen(screen), m_auth(auth), m_cart(cart), m_model(new ProductGridModel(this)),
      m_images(new ProductImageLoader(this)) {
    // Puts "Semua" into the list before any request, so categoryChoices() has an entry even if the
    // first load fails. The cart must outlive this object, because addToCart uses the pointer
    // without a check.
    setCategories(Json::array());
    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &TerminalState::gateChanged);
}

// ------------------------------------------------------------------ gate

bool TerminalState::isPermitted() const {
    const QStringList permissions = m_auth ? m_auth->permissions() : QStringList();
    // No list at all (an offline sign-in) lets the cashier in; a list that cannot be read does not.
    if (permissions.isEmpty()) return !m_auth || !m_auth->permissionsUnreadable();
    // Reached only with a non-empty list, which implies that m_auth is set.
    return m_auth->hasPermission(QStringLiteral("bump.terminal"));
}

// Without a provider no shift counts as open, whereas isPermitted() lets the cashier in.
bool TerminalState::hasOpenShift() const { return m_auth && m_auth->hasActiveShift(); }

void TerminalState::checkCache() {
    if (!ui::isAlive(m_screen)) return;
    SyncService &sync = SyncService::instance();
    // One missing copy is enough to require the morning pull. Both flags are set before the signal
    // because needsMorningSync() combines them: until the first check it is false.
    m_hasCache = sync.hasProductCache() && sync.hasCustomerCache() && sync.hasStaffCache();
    m_cacheChecked = true;
    emit gateChanged();
}

// ------------------------------------------------------------------ categories and filter

void TerminalState::setCategories(const Json &categories) {
    // The list is cleared first, so the argument must not be m_categories itself. Anything but an
    // array leaves "Semua" alone, and entries that are not objects are dropped.
    m_categories = Json::array();
    m_categories.push_back(Json{{"category_id", 0}, {"category_name", "Semua"}});
    if (categories.is_array())
        for (const Json &c : categories)
            if (c.is_object()) m_categories.push_back(c);
    emit categoriesChanged();
}

std::vector<TerminalState::CategoryChoice> TerminalState::categoryChoices() const {
    std::vector<CategoryChoice> choices;
    for (const Json &entry : m_categories) {
        const Json *name = json::member(entry, "category_name");
        const QString label = (name && !name->is_null()) ? json::text(*name) : QStringLiteral("Lainnya");
        choices.push_back({label, categoryIdOf(entry)});
    }
    return choices;
}

void TerminalState::selectCategory(qint64 id) {
    // Narrows the list already in the model; no request is made here.
    m_selectedCategoryId = id;
    applyFilter();
}

void TerminalState::setSearchText(const QString &text) {
    m_searchText = text;
    applyFilter();
}

void TerminalState::applyFilter() {
    // Search text and category are handed over together, so changing one keeps the other in force.
    m_model->setFilter(m_searchText, m_selectedCategoryId);
    emit gridChanged();
}

void TerminalState::setUsesLocalCopy(bool local) {
    m_usesLocalCopy = local;
    emit usesLocalCopyChanged();
}

// ------------------------------------------------------------------ loads

QCoro::Task<> TerminalState::loadAuthToken() {
    ui::ScreenGuard self(m_screen);
    std::optional<QString> token;
    try {
        token = co_await StorageService::secureRead();
    } catch (...) {
        co_return; // no token: pictures are requested without the header
    }
    if (!self) co_return;
    if (token && !token->isEmpty()) m_images->setAuthToken(*token);
}

QCoro::Task<> TerminalState::loadCategories() {
    ui::ScreenGuard self(m_screen);
    Json list;
    try {
        list = co_await TransactionService::instance().getCategories();
    } catch (...) {
        co_return; // the dropdown keeps what it had
    }
    if (!self) co_return;
    setCategories(list);
}

QCoro::Task<std::vector<ProductModel>> TerminalState::readLocalProducts() {
    // 0 stands for "Semua" and becomes "no category" for the store: a choice of 7 reads category
    // 7, while 0 or no choice reads them all.
    const std::optional<qint64> category =
        (m_selectedCategoryId && *m_selectedCategoryId != 0) ? m_selectedCategoryId : std::nullopt;
    const QString everything;
    // The local store's rows as products, from its worker-side copy: no stored JSON is
    // decoded for the grid.
    co_return co_await SyncService::instance().searchLocalProducts(everything, category);
}

QCoro::Task<> TerminalState::loadProducts() {
    ui::ScreenGuard self(m_screen);
    QPointer<TerminalState> state(this);
    // Counts separately from m_isLoading, which drops as soon as the list is shown. This count
    // drops when the coroutine's locals are destroyed, so a slot called directly by
    // productsLoaded() still sees isBusy() as true.
    ++m_loadsRunning;
    // Counted down however the load ends (the page may be gone by then).
    const auto done = qScopeGuard([state] {
        if (state) --state->m_loadsRunning;
    });
    m_isLoading = true;
    emit gridChanged();
    std::exception_ptr failure;
    try {
        const bool offline = co_await sell::probeOffline();
        if (!self) co_return;
        std::vector<ProductModel> products;
        bool local = offline;
        if (!offline) {
            // The facade's product list, taken as records (its maps are their JSON form), so
            // 20,000 products are not turned into maps and back before the first paint.
            ProductRepository repository(ApiService::instance());
            const std::optional<qint64> category = m_selectedCategoryId;
            try {
                // Only an unreachable server leads to the local copy. Any other error is rethrown
                // and ends the load as a failure.
                products = co_await repository.searchProducts(category);
            } catch (const ProductLoadError &e) {
                // The network is up but the server is not there: sell from the local copy.
                if (!e.unreachable()) throw;
                local = true;
            }
            if (!self) co_return;
            // Set only when the server was actually asked; an offline probe leaves an earlier mark
            // as it is. An answer from the server clears the mark, so lookups go online again at
            // once.
            if (local) m_unreachableAtMs = monotonicMs();
            else m_unreachableAtMs = -1;
        }
        if (local) {
            products = co_await readLocalProducts();
            if (!self) co_return;
        }
        // Being plainly offline raises no notice; only a server that fails while the network is up
        // does.
        const bool fellBack = local && !offline;

        m_model->setProducts(std::move(products));
        // The list was moved into the model, so the later write has to read it from there.
        const std::vector<ProductModel> *shown = &m_model->products();
        // Uses the current text and category, which the cashier may have changed while the load
        // was waiting.
        m_model->setFilter(m_searchText, m_selectedCategoryId);
        m_isLoading = false;
        emit gridChanged();
        setUsesLocalCopy(local);
        emit productsShown();
        if (fellBack) emit notice(TerminalScreen::kLocalCopyNotice, ui::SnackKind::Warning, 5000);

        // What the server sent is kept in the local store. The grid does not wait for the
        // write (20,000 rows take a while on the database's worker); a failed write still
        // ends the load as a failure below.
        if (!local && !shown->empty()) {
            // The JSON copy is complete before the wait, because another load may replace the
            // model's list during it. Local rows are not written back, and an empty answer leaves
            // the store untouched.
            Json list = Json::array();
            for (const ProductModel &p : *shown) list.push_back(p.toJson());
            co_await SyncService::instance().cacheProductsFromApi(std::move(list));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed after the catch as well: an exception can arrive when the page is already gone.
    if (!self) co_return;
    if (failure) {
        m_model->setProducts({});
        m_isLoading = false;
        emit gridChanged();
        emit notice(QStringLiteral("Gagal memuat produk: ") + errorText(failure), ui::SnackKind::Normal, 5000);
    }
    emit productsLoaded();
}

// ------------------------------------------------------------------ code lookup

const ProductModel *TerminalState::loadedProductWithCode(const QString &code, bool *ambiguous) const {
    const std::vector<ProductModel> &products = m_model->products();
    const product_values::CodeChoice choice =
        product_values::chooseByCode(products, [](const ProductModel &p) { return p.productCode; }, code);
    if (ambiguous) *ambiguous = choice.ambiguous;
    // Points into the model's list, so use it before the next wait; a load that finishes meanwhile
    // replaces the products.
    return choice.index ? &products[size_t(*choice.index)] : nullptr;
}

QCoro::Task<TerminalState::Lookup> TerminalState::lookUpCode(QString code) {
    ui::ScreenGuard self(m_screen);
    // Starts as Gone, so each early return below tells the caller that the screen has vanished.
    Lookup outcome;
    ++m_lookups;
    emit lookupsChanged();
    // Tells the failure path whether this lookup is still in m_lookups. If the store write fails
    // after the count was lowered, lowering it again would take 1 to -1 instead of 0.
    bool counted = true;
    std::exception_ptr failure;
    try {
        const bool offline = co_await sell::probeOffline();
        if (!self) co_return outcome;
        // Shortly after the server was found unreachable, lookups go to the local copy at once
        // (a barcode reader does not wait for a time-out on every code).
        bool local = offline || (m_unreachableAtMs >= 0 &&
                                 monotonicMs() - m_unreachableAtMs < TerminalScreen::kUnreachableHoldMs);
        std::optional<Json> found;
        if (!local) {
            try {
                found = co_await TransactionService::instance().getProductByCode(code);
            } catch (const ProductLoadError &e) {
                if (!e.unreachable()) throw;
                local = true;
            }
            if (!self) co_return outcome;
            if (local) m_unreachableAtMs = monotonicMs();
        }
        if (local) {
            found = co_await SyncService::instance().getProductByCode(code);
            if (!self) co_return outcome;
            if (!offline) setUsesLocalCopy(true);
        }
        // Lowered before the store write, so isLookingUp() does not cover that write.
        --m_lookups;
        counted = false;
        emit lookupsChanged();
        if (found && found->is_object()) {
            // A product that came from the local store is not written back to it.
            if (!local) co_await SyncService::instance().cacheProductFromApi(*found);
            if (!self) co_return outcome;
            outcome.result = Lookup::Result::Found;
            outcome.product = ProductModel::fromJson(*found);
            co_return outcome;
        }
        outcome.result = Lookup::Result::NotFound;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return outcome;
    if (failure) {
        if (counted) --m_lookups;
        emit lookupsChanged();
        outcome.result = Lookup::Result::Failed;
        outcome.error = errorText(failure);
    }
    co_return outcome;
}

// ------------------------------------------------------------------ cart

TerminalState::CartAdd TerminalState::addToCart(const QString &productId, const QString &name, qint64 stock,
                                                std::optional<double> price, std::optional<qint64> variantId,
                                                std::optional<QString> variantName) {
    const QString key = CartItem::keyFor(productId, variantId);
    // Summed over all lines with the same key, so the stock limit applies to the product or
    // variant as a whole.
    qint64 inCart = 0;
    for (const CartItem &item : m_cart->items())
        if (item.cartKey() == key) inCart += item.quantity;
    CartAdd result;
    result.display =
        variantId ? name + QStringLiteral(" (") + variantName.value_or(QString()) + QStringLiteral(")") : name;
    // Checked before the stock, so a product that cannot be sold reports its reason even when its
    // stock is used up.
    result.refusal = CartProvider::refusal(result.display, productId, price, variantId);
    if (result.refusal) return result;
    // Returns with neither `added` nor `refusal` set, which is how the caller recognises the stock
    // limit. With stock 3 and 3 in the cart nothing is added, and stock 0 never adds.
    if (inCart >= stock) return result;
    // Clamped before narrowing to int: a stock of 3000000000 becomes 2147483647 rather than
    // overflowing.
    const int cap = int(std::min<qint64>(stock, std::numeric_limits<int>::max()));
    result.added = m_cart->addItem(productId, result.display, price, cap, variantId, variantName);
    return result;
}

// ------------------------------------------------------------------ morning pull

QCoro::Task<> TerminalState::runMorningSync() {
    ui::ScreenGuard self(m_screen);
    Json branchId = nullptr;
    if (m_auth) {
        if (const Json *b = json::member(m_auth->currentUser(), "branch_id")) branchId = *b;
    }
    bool offline = false;
    try {
        offline = co_await sell::probeOffline();
    } catch (...) {
        // A probe that fails counts as online, so the pull is tried and reports its own error.
        offline = false;
    }
    if (!self) co_return;
    if (offline) {
        // Leaves before any sync field changes, so the result of an earlier pull stays readable.
        emit syncNeedsConnection();
        co_return;
    }
    m_isSyncing = true;
    m_syncProgress = 0.05;
    m_syncStatus = QStringLiteral("Menghubungkan ke server VELMOR...");
    m_syncError.reset();
    m_syncSuccess.reset();
    emit syncChanged();

    std::exception_ptr failure;
    try {
        QPointer<TerminalState> state(this);
        std::function<void(const QString &, double)> onProgress = [state](const QString &text, double fraction) {
            // The callback holds a weak pointer because progress may still arrive after the page
            // has closed.
            if (!state || !ui::isAlive(state->m_screen)) return;
            state->m_syncStatus = text;
            state->m_syncProgress = fraction;
            emit state->syncChanged();
        };
        const Json result = co_await SyncService::instance().pullMorningCache(branchId, onProgress);
        const auto count = [&result](const char *key) -> qint64 {
            const Json *entry = json::member(result, key);
            // A section missing from the result counts as 0 in the success text.
            return entry ? json::toInt(json::member(*entry, "synced"), 0) : 0;
        };
        const qint64 staff = count("staff"), customers = count("customers"), products = count("products");
        if (self) {
            m_syncProgress = 1.0;
            m_syncStatus = QStringLiteral("Sinkronisasi berhasil!");
            m_syncSuccess = QString::number(products) + QStringLiteral(" produk, ") + QString::number(customers) +
                            QStringLiteral(" santri & RFID, ") + QString::number(staff) +
                            QStringLiteral(" staf kasir berhasil disimpan.");
            emit syncChanged();
        }
        // The page may close during any of these waits, so each step checks again. Both loads
        // handle their own errors, so a failed reload does not turn the finished pull into a
        // failed one.
        if (self) co_await loadProducts();
        if (self) co_await loadCategories();
        // The gate is re-checked only after this pause, so the success text stays readable until
        // then.
        coro::Pause pause{g_recheckDelayMs};
        if (self) co_await pause;
        if (self) checkCache();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // After a failed pull checkCache() has not run, so the gate keeps its earlier answer.
        // m_isSyncing stays true up to here, covering the reloads and the pause too.
        if (failure) m_syncError = QStringLiteral("Gagal sinkronisasi: ") + errorText(failure);
        m_isSyncing = false;
        emit syncChanged();
        emit morningSyncFinished();
    }
}
