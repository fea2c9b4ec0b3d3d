#pragma once
// Shows its page only while a sign-in is active. Without one it shows nothing and, right
// after, opens "/login" with every other page removed from its navigator.

#include <QPointer>
#include <QWidget>
#include <functional>

class AuthProvider;
class QVBoxLayout;

// The sign-in state as the guard and the splash read it: whether a sign-in is active, and
// the object whose changed() signal announces every change.
struct SignInState {
    QPointer<QObject> notifier;
    std::function<bool()> isAuthenticated;

    static SignInState of(AuthProvider *auth);
    bool signedIn() const { return isAuthenticated && isAuthenticated(); }
};

class AuthGuard : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    AuthGuard(SignInState signIn, PageFactory page, QWidget *parent = nullptr);

    // The protected page while it is shown, else nullptr.
    QWidget *child() const { return m_child; }

private slots:
    void rebuild();

private:
    SignInState m_signIn;
    PageFactory m_factory;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_child;
    bool m_redirectPending = false;
};
