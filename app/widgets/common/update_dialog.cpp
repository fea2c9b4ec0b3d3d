#include "widgets/common/update_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/ui/dialogs.h"
#include "core/ui/screen_room.h"
#include "core/utils/disk_room.h"

namespace {

const QColor kAccent(0x10, 0xB9, 0x81);

// A round download mark in the accent colour.
QPixmap updateMark(int size, const QColor &color, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const qreal m = size * 0.1;
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    const qreal cx = size / 2.0;
    p.drawLine(QPointF(cx, size * 0.28), QPointF(cx, size * 0.68));
    QPainterPath head;
    head.moveTo(size * 0.34, size * 0.52);
    head.lineTo(cx, size * 0.68);
    head.lineTo(size * 0.66, size * 0.52);
    p.drawPath(head);
    return pm;
}

// A scroll area as tall as its text at the width it gets (its layout reads that height), so a
// dialog grows with its text; given less, it scrolls.
class TextScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->heightForWidth(width - frame) + frame : QScrollArea::heightForWidth(width);
    }
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

} // namespace

QString AppUpdateDialog::offerText(const UpdateInfo &info) {
    const QString version = info.version.startsWith(QLatin1Char('v')) ? info.version : QStringLiteral("v") + info.version;
    const QString build = info.buildNumber > 0 ? QStringLiteral(" (Build %1)").arg(info.buildNumber) : QString();
    return QStringLiteral("Versi baru ") + version + build + QStringLiteral(" telah tersedia!");
}

QString AppUpdateDialog::blockedText(const InstallBlocker &blocker) {
    // A long folder breaks after its separators where the line is full.
    const QString &folder = blocker.folder;
    QString why;
    switch (blocker.kind) {
    case InstallBlocker::Kind::NotWritable:
        why = QStringLiteral("folder %1 tidak dapat ditulisi (%2)").arg(folder, blocker.reason);
        break;
    case InstallBlocker::Kind::CannotRun:
        why = blocker.reason.isEmpty()
                  ? QStringLiteral("folder %1 tidak mengizinkan program dijalankan (noexec)").arg(folder)
                  : QStringLiteral("folder %1 tidak menyimpan mode berkas (FAT?), jadi program tidak dapat dipasang di "
                                   "sana (%2)")
                        .arg(folder, blocker.reason);
        break;
    case InstallBlocker::Kind::NoRoom:
        why = disk_room::shortOfRoom(folder, blocker.freeBytes, blocker.neededBytes);
        break;
    }
    const QString said = QStringLiteral("Pembaruan tidak dapat dipasang di komputer ini: %1. Brevolan tetap berjalan.\n\n").arg(why);
    // A full disk is mended by freeing room, which the package would need as well.
    if (blocker.kind == InstallBlocker::Kind::NoRoom)
        return said + disk_room::freeSome(blocker.freeBytes, blocker.neededBytes) +
               QStringLiteral(", lalu tekan \"Perbarui Sekarang\" lagi.");
    return said + QStringLiteral("Di komputer ini pembaruan dipasang lewat paket Brevolan. Minta IT menjalankan, sebagai "
                                 "root di folder rilis:\napt install ./%1")
                      .arg(blocker.package);
}

AppUpdateDialog::AppUpdateDialog(const UpdateInfo &info, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_info(info), m_statusText(offerText(info)) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Pembaruan Tersedia"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("updateDialogCard"));
    card->setStyleSheet(QStringLiteral("#updateDialogCard { background: palette(base); border-radius: 16px; }"));
    outer->addWidget(card);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(0);

    // Title row.
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("updateTitleIcon"));
    icon->setPixmap(updateMark(24, kAccent, devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Pembaruan Tersedia"), card);
    title->setObjectName(QStringLiteral("updateTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(18);
    title->setFont(titleFont);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addSpacing(16);

    // Status line: as many lines as its text takes at the dialog's width; it scrolls only where
    // the screen leaves the dialog too short for them.
    m_statusBox = new TextScroll(card);
    m_statusBox->setObjectName(QStringLiteral("updateStatusBox"));
    m_statusBox->setWidgetResizable(true);
    m_statusBox->setFrameShape(QFrame::NoFrame);
    m_statusBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_statusBox->setStyleSheet(QStringLiteral("#updateStatusBox, #updateStatusText { background: transparent; }"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("updateStatusText"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont statusFont = m_status->font();
    statusFont.setWeight(QFont::DemiBold);
    m_status->setFont(statusFont);
    m_statusBox->setWidget(m_status);
    column->addWidget(m_statusBox);
    column->addSpacing(8);

    // Release notes, when there are any.
    if (!m_info.releaseNotes.isEmpty()) {
        m_notesBox = new QScrollArea(card);
        m_notesBox->setObjectName(QStringLiteral("updateReleaseNotes"));
        m_notesBox->setWidgetResizable(true);
        m_notesBox->setFrameShape(QFrame::NoFrame);
        m_notesBox->setMaximumHeight(120);
        m_notesBox->setStyleSheet(QStringLiteral(
            "#updateReleaseNotes { background: rgba(128,128,128,26); border-radius: 8px; }"
            "#updateReleaseNotesText { background: transparent; padding: 10px; }"));
        auto *notes = new QLabel(m_info.releaseNotes);
        notes->setObjectName(QStringLiteral("updateReleaseNotesText"));
        notes->setWordWrap(true);
        notes->setTextFormat(Qt::PlainText);
        notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont notesFont = notes->font();
        notesFont.setPixelSize(12);
        notes->setFont(notesFont);
        m_notesBox->setWidget(notes);
        column->addWidget(m_notesBox);
        column->addSpacing(12);
    }

    // Progress while downloading.
    m_progressArea = new QWidget(card);
    auto *progressColumn = new QVBoxLayout(m_progressArea);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    m_progressBar = new QProgressBar(m_progressArea);
    m_progressBar->setObjectName(QStringLiteral("updateProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { background: rgba(16,185,129,51); border: none; border-radius: 3px; }"
        "QProgressBar::chunk { background: #10B981; border-radius: 3px; }"));
    m_progressText = new QLabel(m_progressArea);
    m_progressText->setObjectName(QStringLiteral("updateProgressText"));
    QFont progressFont = m_progressText->font();
    progressFont.setPixelSize(12);
    m_progressText->setFont(progressFont);
    m_progressText->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    progressColumn->addWidget(m_progressBar);
    progressColumn->addWidget(m_progressText);
    column->addWidget(m_progressArea);

    // Actions while not downloading.
    m_actions = new QWidget(card);
    auto *actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 16, 0, 0);
    actionRow->addStretch(1);
    m_later = new QPushButton(QStringLiteral("Nanti Saja"), m_actions);
    m_later->setObjectName(QStringLiteral("updateLaterButton"));
    m_later->setFlat(true);
    m_later->setCursor(Qt::PointingHandCursor);
    m_later->setStyleSheet(QStringLiteral(
        "QPushButton { color: #10B981; font-weight: bold; padding: 10px 16px; border: none; border-radius: 8px; }"
        "QPushButton:hover { background: rgba(16,185,129,20); }"));
    m_updateNow = new QPushButton(QStringLiteral("Perbarui Sekarang"), m_actions);
    m_updateNow->setObjectName(QStringLiteral("updateNowButton"));
    m_updateNow->setIcon(QIcon(updateMark(18, Qt::white, devicePixelRatioF())));
    m_updateNow->setCursor(Qt::PointingHandCursor);
    m_updateNow->setStyleSheet(QStringLiteral(
        "QPushButton { font-weight: bold; padding: 10px 18px; border: none; border-radius: 12px; }"
        "QPushButton:enabled { background: #10B981; color: white; }"));
    m_updateNow->setEnabled(m_info.downloadUrl.has_value());
    actionRow->addWidget(m_later);
    actionRow->addWidget(m_updateNow);
    column->addWidget(m_actions);

    connect(m_later, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(m_updateNow, &QPushButton::clicked, this, [this] { startUpdate(); });

    setMinimumWidth(420);
    refresh();
}

void AppUpdateDialog::refresh() {
    if (m_status->text() != m_statusText) {
        m_status->setText(m_statusText);
        // The box's layout keeps the height it read for the former text until told.
        m_statusBox->updateGeometry();
    }
    m_progressArea->setVisible(m_isDownloading);
    m_actions->setVisible(!m_isDownloading);
    if (m_progress > 0) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(int(qBound(0.0, m_progress, 1.0) * 1000));
    } else {
        m_progressBar->setRange(0, 0); // endless until the size is known
    }
    m_progressText->setText(QString::number(m_progress * 100, 'f', 0) + QStringLiteral("% mengunduh..."));
}

QCoro::Task<> AppUpdateDialog::startUpdate() {
    if (!m_info.downloadUrl || m_isDownloading) co_return;
    QPointer<AppUpdateDialog> self(this);
    m_isDownloading = true;
    m_progress = 0.0;
    m_statusText = QStringLiteral("Mengunduh pembaruan...");
    refresh();

    // What can be known before the download (a folder that takes no files or runs no program)
    // refuses it before a byte is fetched.
    const UpdateInfo offered = m_info;
    const std::optional<InstallBlocker> early = co_await UpdateService::instance().offerBlocker(offered);
    if (!self) co_return;
    if (early) {
        showBlocked(*early);
        co_return;
    }

    const QString url = *m_info.downloadUrl;
    const QString fileName = m_info.fileName;
    // A named callback: a lambda built inside the co_await expression would be destroyed twice
    // by this compiler.
    const std::function<void(double)> onProgress = [self](double fraction) {
        if (!self) return;
        self->m_progress = fraction;
        self->refresh();
    };
    const std::optional<QString> file = co_await UpdateService::instance().downloadUpdate(url, fileName, onProgress);

    if (!file) {
        if (!self) co_return;
        m_isDownloading = false;
        m_statusText = QStringLiteral("Gagal mengunduh pembaruan. Silakan coba lagi.");
        // Why, where that is more than a failed download (a clock far off).
        if (const QString why = UpdateService::instance().failureForUser(); !why.isEmpty())
            m_statusText += QStringLiteral("\n\n") + why;
        refresh();
        // Sized again for the longer text.
        ui::fitToScreen(this);
        co_return;
    }
    if (self) {
        m_statusText = QStringLiteral("Memasang pembaruan...");
        refresh();
    }
    std::optional<InstallBlocker> blocked;
    co_await UpdateService::instance().applyUpdate(*file, offered, &blocked);
    // Only reached when the installer was not started.
    if (!self) co_return;
    m_isDownloading = false;
    if (blocked) {
        // The installer could not install here, so the program did not end: the dialog stays and
        // says how this machine gets the update.
        showBlocked(*blocked);
        co_return;
    }
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void AppUpdateDialog::showBlocked(const InstallBlocker &blocker) {
    m_isDownloading = false;
    m_statusText = blockedText(blocker);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Trying again here would end the same way, unless room has been freed in the meantime.
    m_updateNow->setEnabled(blocker.kind == InstallBlocker::Kind::NoRoom && m_info.downloadUrl.has_value());
    refresh();
    // Sized again for the longer text (the dialog was sized for the offer when it was shown).
    ui::fitToScreen(this);
}

void AppUpdateDialog::reject() {
    if (m_isDownloading) return; // no way out while the download runs
    QDialog::reject();
}

void AppUpdateDialog::closeEvent(QCloseEvent *event) {
    if (m_isDownloading) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QCoro::Task<> AppUpdateDialog::show(QWidget *context, const UpdateInfo &info) {
    QWidget *parent = context ? context->window() : nullptr;
    QPointer<AppUpdateDialog> dialog = new AppUpdateDialog(info, parent);
    co_await ui::awaitDialog(dialog.data());
    if (dialog) dialog->deleteLater();
}
