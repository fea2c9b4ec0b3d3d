#pragma once
// The status strip under the page on wide windows: online or offline, the sales waiting in the
// outbox, the version and the integration line. It refreshes at start, every 10 seconds and at
// every change of connectivity: a change to offline shows at once, a change to online reads the
// pending count again as well. It only reads; it sends nothing.

#include <QCoroTask>
#include <QFrame>

class QLabel;
class QTimer;
class SyncService;
namespace platform {
class Connectivity;
}

class Footer : public QFrame {
    Q_OBJECT
public:
    explicit Footer(QWidget *parent = nullptr);
    ~Footer() override;

    bool isOnline() const { return _isOnline; }
    int pendingCount() const { return _pendingCount; }

    // Reads connectivity and the pending count and shows them.
    QCoro::Task<> _refresh();

private:
    void apply();

    SyncService *_syncService;
    int _connectivitySubscription = 0;
    QTimer *_refreshTimer = nullptr;
    bool _isOnline = true;
    int _pendingCount = 0;

    platform::Connectivity *m_connectivity = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_online = nullptr;
    QLabel *m_separator = nullptr;
    QLabel *m_pending = nullptr;
};
