#pragma once
// The page of "/mfa": the second step of a password sign-in. The user asks for a one-time
// code by e-mail or WhatsApp and types it, or checks in with a card token; success opens
// "/home".

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>

#include "core/json.h"

class AuthProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace auth_ui {
class BusyIndicator;
}
namespace mfa_detail {
class MethodTile;
}

class MfaScreen : public QWidget {
    Q_OBJECT
public:
    // `user`: the pending user record (a map; anything else counts as empty);
    // `methods`: the offered method keys ("rfid", "email", "phone"; any case).
    MfaScreen(AuthProvider *auth, Json user, QStringList methods, QWidget *parent = nullptr);
    ~MfaScreen() override;

    // "name", else "full_name", else "username", else "User".
    QString displayName() const;
    const QStringList &methods() const { return m_methods; }
    bool isBusy() const { return m_busy; }
    int cooldown() const { return m_cooldown; }
    bool isCodeSent() const { return m_codeSent; }
    // The method of the last code request ("email" or "phone"); empty before the first.
    QString codeMethod() const { return m_codeMethod; }

    // The cooldown value of a code request's reply: an integer, else its text as a decimal
    // integer, else 60; never below 0.
    static int cooldownOf(const Json &reply);

private:
    QCoro::Task<> sendOtp(QString method);
    QCoro::Task<> verifyOtp();
    QCoro::Task<> showRfidDialog();
    QCoro::Task<> verifyRfid(QString token);
    QCoro::Task<> submitVerification(Json payload, QString failureText);
    void startCooldownTimer();
    void refresh();
    void showFloating(const QString &text, int kind);
    static QString messageOr(const Json &reply, const QString &fallback);

    QPointer<AuthProvider> m_auth;
    Json m_user;
    QStringList m_methods;
    // The method shown as running (the tile with the progress indicator).
    QString m_activeMethod;
    // The channel of the last code request: what the code section names, the check
    // carries and the resend asks for again.
    QString m_codeMethod;
    bool m_codeSent = false;
    bool m_busy = false;
    int m_cooldown = 0;
    QTimer *m_cooldownTimer = nullptr;
    bool m_otpSectionWasShown = false;

    std::map<QString, mfa_detail::MethodTile *> m_tiles;
    QWidget *m_noMethods = nullptr;
    QWidget *m_otpSection = nullptr;
    QLabel *m_otpPrompt = nullptr;
    QLineEdit *m_otpField = nullptr;
    QPushButton *m_verify = nullptr;
    auth_ui::BusyIndicator *m_verifyBusy = nullptr;
    QPushButton *m_resend = nullptr;
    QPushButton *m_back = nullptr;
};
