/*
 * Builds a page from its factory on sign-in and tears it down on sign-out. The constructor and the
 * notifier's changed() signal both lead to rebuild(), which brings m_child in line with the
 * current state. When signed out, it also queues a move to the login route, which reads the state
 * again before it acts.
 */
#include "widgets/common/auth_guard.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "providers/auth_provider.h"

SignInState SignInState::of(AuthProvider *auth) {
    QPointer<AuthProvider> guard(auth);
    // Once the provider is destroyed the weak pointer is null, so the state reads as signed out.
    return SignInState{auth, [guard] { return guard && guard->isAuthenticated(); }};
}

AuthGuard::AuthGuard(SignInState signIn, PageFactory page, QWidget *parent)
    : QWidget(parent), m_signIn(std::move(signIn)), m_factory(std::move(page)) {
    setObjectName(QStringLiteral("authGuard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (m_signIn.notifier) connect(m_signIn.notifier.data(), SIGNAL(changed()), this, SLOT(rebuild()));
    rebuild();
}

void AuthGuard::rebuild() {
    const bool signedIn = m_signIn.signedIn();
    if (signedIn) {
        if (!m_child && m_factory) {
            m_child = m_factory();
            if (m_child) {
                m_child->setParent(this);
                m_layout->addWidget(m_child);
                m_child->show();
            }
        }
        return;
    }
    // Not signed in: the page goes away at once.
    if (m_child) {
        m_layout->removeWidget(m_child);
        m_child->setProperty(ui::kDisposedProperty, true);
        m_child->hide();
        m_child->deleteLater();
        // Cleared now because deleteLater() waits for the event loop; a sign-in before then builds
        // a fresh page.
        m_child = nullptr;
    }
    // Several changes before the timer fires share one redirect.
    if (m_redirectPending) return;
    m_redirectPending = true;
    QPointer<AuthGuard> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_redirectPending = false;
        if (!ui::isAlive(self) || self->m_signIn.signedIn()) return;
        ui::Navigator *navigator = ui::Navigator::of(self);
        if (!navigator) return;
        // Only while this guard's route is still part of the navigator.
        for (QWidget *p = self; p; p = p->parentWidget())
            if (p->parentWidget() == navigator) {
                navigator->pushAndRemoveAll(QStringLiteral("/login"));
                return;
            }
    });
}
