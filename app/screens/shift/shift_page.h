#pragma once
// The cashier's shift page in its least form: open a shift with an opening amount, or
// close the active one with the closing amount.

#include <QWidget>

class AuthProvider;
class QLabel;
class QLineEdit;
class QPushButton;

class ShiftPage : public QWidget {
    Q_OBJECT
public:
    explicit ShiftPage(AuthProvider *auth, QWidget *parent = nullptr);

private:
    void refresh();
    QCoro::Task<> submit();

    AuthProvider *m_auth;
    QLabel *m_status = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_button = nullptr;
    bool m_busy = false;
};
