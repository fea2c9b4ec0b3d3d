#pragma once
// The modal dialog that offers a newer build, downloads it with a progress bar
// and hands it to the update service for installing.

#include "services/update_service.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

class AppUpdateDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::show;

    // Opens the dialog modally over `context`'s window; completes when it closes.
    static QCoro::Task<> show(QWidget *context, const UpdateInfo &info);

    explicit AppUpdateDialog(const UpdateInfo &info, QWidget *parent = nullptr);

    const UpdateInfo &info() const { return m_info; }
    QString statusText() const { return m_statusText; }
    double progress() const { return m_progress; }
    bool isDownloading() const { return m_isDownloading; }

    // "Versi baru v0.1.1 (Build 19) telah tersedia!"
    static QString offerText(const UpdateInfo &info);

    // What the dialog says when this user's copy cannot be installed on this machine: why, that
    // the program goes on, and what takes it away: for a full folder the room to free, else the
    // command with which IT installs the release's package.
    static QString blockedText(const InstallBlocker &blocker);

    // Says blockedText in full, selectable (IT copies the command), the dialog grown to show it
    // within the screen (the text scrolls only where the screen is too short). "Perbarui
    // Sekarang" stays only for a full folder, to try again once room is freed.
    void showBlocked(const InstallBlocker &blocker);

    // Runs the download and the install; the "Perbarui Sekarang" button calls it.
    QCoro::Task<> startUpdate();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();

    UpdateInfo m_info;
    QString m_statusText;
    double m_progress = 0.0;
    bool m_isDownloading = false;

    QLabel *m_status = nullptr;
    QScrollArea *m_statusBox = nullptr;
    QScrollArea *m_notesBox = nullptr;
    QWidget *m_progressArea = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressText = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_updateNow = nullptr;
};
