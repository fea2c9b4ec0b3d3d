#pragma once
// The signed-in shell: a side menu of the pages the user may open and the page area.
// Pages are addressed by their index (0 to 33); a page is built the first time it is
// visited, kept while other pages are shown, and built afresh on every navigation to it.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <map>

class AuthProvider;
class CartProvider;
class QLabel;
class QListWidget;
class QStackedWidget;

class MainLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 34;  // pages::kPageCount

    MainLayout(AuthProvider *auth, CartProvider *cart, QWidget *parent = nullptr);

    // Selects page `index` and builds it afresh; any index outside 0..33 does nothing.
    void onNavigate(int index);
    int currentIndex() const { return m_current; }
    QWidget *currentPage() const;

    static QString pageTitle(int index);
    // The pages the side menu lists for a user with these permission keys, in menu order.
    static QList<int> menuPages(const QStringList &permissions);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildPage(int index);
    void refreshMenu();
    void askToLeave();
    void logout();
    QCoro::Task<> checkForUpdate();

    AuthProvider *m_auth;
    CartProvider *m_cart;
    QListWidget *m_menu = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_user = nullptr;
    std::map<int, QPointer<QWidget>> m_built;
    int m_current = 0;
};
