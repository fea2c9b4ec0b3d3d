#pragma once
// The connection test ("Diagnosa Koneksi"), opened over the shell from the settings page:
// the server addresses fixed into the build and an on-demand test of whether the back-office
// answers (ApiService::ping). Nothing is stored; the result goes with the screen.

#include <QCoroTask>
#include <QWidget>
#include <optional>

#include "core/json.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class DiagnosticScreen : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticScreen(QWidget *parent = nullptr);

    // One connection test: the old result goes, the button waits, the new result shows.
    QCoro::Task<> _testConnection();

    bool isTesting() const { return _isTesting; }
    const std::optional<Json> &result() const { return _result; }

private:
    void apply();

    // State, in this order.
    bool _isTesting = false;
    std::optional<Json> _result;

    QPushButton *m_testButton = nullptr;
    QProgressBar *m_testSpinner = nullptr;
    QWidget *m_resultCard = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
};
