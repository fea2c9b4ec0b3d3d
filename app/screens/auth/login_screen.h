#pragma once
// The page of "/login": sign-in with an identifier and a password, or with a cashier's card
// and PIN; leads to "/home", or to "/mfa" when the server asks for a second factor.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/json.h"

class AuthProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;
namespace auth_ui {
class BusyIndicator;
}

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kModePassword = QStringLiteral("password");
    static inline const QString kModeRfid = QStringLiteral("rfid");

    explicit LoginScreen(AuthProvider *auth, QWidget *parent = nullptr);

    QString mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    // Whether the password and the PIN are shown as "•".
    bool isObscured() const { return m_obscured; }

    void setMode(const QString &mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> handleLogin();
    QCoro::Task<> handleRfidLogin();
    QCoro::Task<> showForgotPassword();
    void setBusy(bool busy);
    void setObscured(bool obscured);
    void refresh();
    // The reply's `message` when it is a non-empty text, else `fallback`.
    static QString messageOr(const Json &reply, const QString &fallback);
    void showError(const QString &text);

    QPointer<AuthProvider> m_auth;
    QString m_mode = kModePassword;
    bool m_busy = false;
    bool m_obscured = true;

    QWidget *m_logo = nullptr;
    QPushButton *m_modePassword = nullptr;
    QPushButton *m_modeRfid = nullptr;
    QWidget *m_passwordSection = nullptr;
    QWidget *m_rfidSection = nullptr;
    QLineEdit *m_identifier = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_rfid = nullptr;
    QLineEdit *m_pin = nullptr;
    QAction *m_passwordVisibility = nullptr;
    QAction *m_pinVisibility = nullptr;
    QPushButton *m_submit = nullptr;
    auth_ui::BusyIndicator *m_submitBusy = nullptr;
    QPushButton *m_forgot = nullptr;
    QWidget *m_page = nullptr;
};
