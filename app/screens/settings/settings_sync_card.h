#pragma once
// The synchronisation card of the settings page: three figure tiles, the status line with its
// reload button, the conflict banner, four action rows and the card sales whose debt waits
// for the server. It only shows what it is given and reports taps.

#include <QFrame>
#include <QString>
#include <vector>

#include "core/json.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace settings_ui {
class ActionRow;
class MetricTile;
}

class SyncCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        Json summary = Json::object();
        bool online = true;
        bool syncingProducts = false;
        bool syncingTransactions = false;
        bool provisioning = false;
        QString deviceId;
        std::vector<Json> pendingDebts;
    };

    explicit SyncCard(QWidget *parent = nullptr);
    void apply(const State &state);

    settings_ui::ActionRow *productRow() const { return m_productRow; }
    settings_ui::ActionRow *uploadRow() const { return m_uploadRow; }
    settings_ui::ActionRow *diagnosticRow() const { return m_diagnosticRow; }
    settings_ui::ActionRow *provisionRow() const { return m_provisionRow; }

signals:
    void refreshRequested();
    void reviewConflictsRequested();

private:
    settings_ui::MetricTile *m_products = nullptr;
    settings_ui::MetricTile *m_pending = nullptr;
    settings_ui::MetricTile *m_conflicts = nullptr;
    QLabel *m_statusLine = nullptr;
    QToolButton *m_refresh = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    settings_ui::ActionRow *m_productRow = nullptr;
    settings_ui::ActionRow *m_uploadRow = nullptr;
    settings_ui::ActionRow *m_diagnosticRow = nullptr;
    settings_ui::ActionRow *m_provisionRow = nullptr;
    QWidget *m_debtSection = nullptr;
    QLabel *m_debtHeading = nullptr;
    QVBoxLayout *m_debtRows = nullptr;
};
