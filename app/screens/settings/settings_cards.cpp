// The appearance, about and account cards of the settings page: dark mode, the version with
// the manual update check, the signed-in user with the profile and the logout.

#include "screens/settings/settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "core/constants/app_constants.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "providers/auth_provider.h"
#include "providers/dark_mode_provider.h"
#include "screens/settings/settings_widgets.h"
#include "services/update_service.h"
#include "widgets/common/update_dialog.h"

using namespace settings_ui;

namespace {

// Used by the card and by the "already up to date" dialog, so both name the same version.
QString runningVersionText() { return QStringLiteral("Brevolan ") + AppConstants::versionWithBuild(); }

// Gives the icon its glyph and colour for the mode: orange in dark mode, green in light mode. The
// colour goes into the palette, the style sheet and the "tint" property, and the three have to
// stay equal.
void tintDarkIcon(ui::IconLabel *icon, bool dark) {
    icon->setIcon(dark ? ui::iconName("dark_mode") : ui::iconName("light_mode"));
    const QColor color = QColor::fromRgba(dark ? 0xFFF97316 : kGreen);
    QPalette pal = icon->palette();
    pal.setColor(QPalette::WindowText, color);
    icon->setPalette(pal);
    // A new style sheet replaces the previous one entirely, so the icon font and the size are
    // written again along with the colour. For dark mode name() yields "#f97316", without the
    // alpha part.
    icon->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 22px; color: %2;").arg(ui::iconFamily(), color.name()));
    icon->setProperty("tint", color.name());
}

} // namespace

// ---------------------------------------------------------------- appearance

QWidget *SettingsScreen::_buildAppearanceCard() {
    // Builds the row and ties it to the dark mode provider. The card keeps no state of its own:
    // the lambda below reads the provider each time and sets the switch and icon from it.
    auto *card = ui::cardFrame(QStringLiteral("appearanceCard"), this, 16);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    // The glyph given here is provisional; the first show() below replaces it to suit the mode.
    m_darkIcon = ui::iconLabel(QStringLiteral("dark_mode"), 22, card);
    m_darkIcon->setObjectName(QStringLiteral("darkModeIcon"));
    row->addWidget(m_darkIcon);
    auto *title = plainLabel(QStringLiteral("darkModeTitle"), QStringLiteral("Mode Gelap"), card);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; border: none;"));
    row->addWidget(title, 1);
    m_darkSwitch = new QCheckBox(card);
    m_darkSwitch->setObjectName(QStringLiteral("darkModeSwitch"));
    m_darkSwitch->setAccessibleName(QStringLiteral("Mode Gelap"));
    row->addWidget(m_darkSwitch);

    const auto show = [this] {
        const bool dark = m_darkMode->isDarkMode();
        // setChecked() does not emit clicked(), the signal connected below, so updating the switch
        // from the provider cannot trigger another toggle.
        m_darkSwitch->setChecked(dark);
        tintDarkIcon(m_darkIcon, dark);
    };
    show();
    // The switch only asks for the flip; what it shows follows the provider, wherever the
    // flip was made.
    connect(m_darkSwitch, &QCheckBox::clicked, this, [this, show] {
        // The checkbox has already flipped itself by the time clicked() arrives. The show() after
        // the toggle puts it back in line with the provider, also when the mode did not change.
        m_darkMode->toggle();
        show();
    });
    connect(m_darkMode, &DarkModeProvider::changed, this, show);
    // Covers a stored setting whose loading ends after the card was built.
    connect(m_darkMode, &DarkModeProvider::loadFinished, this, show);
    return card;
}

// ---------------------------------------------------------------- about

QWidget *SettingsScreen::_buildAboutCard() {
    // The update button and its spinner are placed one below the other and take turns; which one
    // is visible is decided by applyAbout(), not here.
    auto *card = ui::cardFrame(QStringLiteral("aboutCard"), this, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *title = plainLabel(QStringLiteral("aboutTitle"), QStringLiteral("Versi Aplikasi Brevolan"), card);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; border: none;"));
    column->addWidget(title);
    auto *version = plainLabel(QStringLiteral("appVersionText"), runningVersionText(), card);
    version->setStyleSheet(QStringLiteral("color: #64748B; border: none;"));
    column->addWidget(version);
    column->addSpacing(8);
    m_updateButton = new QPushButton(QStringLiteral("Periksa Update"), card);
    m_updateButton->setObjectName(QStringLiteral("checkUpdateButton"));
    ui::setButtonIcon(m_updateButton, QStringLiteral("system_update"), 18);
    m_updateButton->setMinimumHeight(40);
    column->addWidget(m_updateButton);
    m_updateSpinner = smallSpinner(QStringLiteral("checkUpdateSpinner"), card, 40);
    column->addWidget(m_updateSpinner, 0, Qt::AlignHCenter);
    connect(m_updateButton, &QPushButton::clicked, this, [this] { (void)_handleCheckUpdate(); });
    return card;
}

// Does nothing until the card exists. Testing the button is enough, because the same builder
// creates the spinner right after it.
void SettingsScreen::applyAbout() {
    if (!m_updateButton) return;
    m_updateButton->setVisible(!_isCheckingUpdate);
    m_updateSpinner->setVisible(_isCheckingUpdate);
}

// Runs the manual check and ends in one of four ways: a notice that the check failed, a dialog
// that the version is current, the update dialog, or an error notice after an exception. The
// button is hidden from the start of the check until its answer is in.
QCoro::Task<> SettingsScreen::_handleCheckUpdate() {
    if (_isCheckingUpdate) co_return; // one check at a time
    ui::ScreenGuard self(this);
    _isCheckingUpdate = true;
    applyAbout();
    QString failure;
    try {
        const std::optional<UpdateInfo> info = co_await UpdateService::instance().checkForUpdate();
        // The screen may be gone after the wait, so the guard comes before the flag and the
        // widgets.
        if (!self) co_return;
        // The flag is cleared before any dialog opens, so the button is back while the user reads
        // it and does not depend on how the dialog ends.
        _isCheckingUpdate = false;
        applyAbout();
        // An empty optional means the check itself failed, which is different from an answer
        // saying that there is no update. The service's own reason is appended when it has one;
        // otherwise the text points to the internet connection.
        if (!info) {
            const QString why = UpdateService::instance().failureForUser();
            ui::showSnackBar(this,
                             why.isEmpty() ? QStringLiteral("Gagal memeriksa pembaruan. Pastikan terhubung ke internet.")
                                           : QStringLiteral("Gagal memeriksa pembaruan. ") + why,
                             ui::SnackKind::Normal);
            co_return;
        }
        if (!info->isUpdateAvailable) {
            co_await ui::showMessageDialog(this, QStringLiteral("Aplikasi Sudah Versi Terbaru"),
                                           runningVersionText() + QStringLiteral(" adalah versi terbaru saat ini."),
                                           QStringLiteral("OK"));
            co_return;
        }
        const UpdateInfo offer = *info;
        co_await AppUpdateDialog::show(this, offer);
        co_return;
    } catch (const std::exception &e) {
        // The handlers only record the text. Every normal path above has already returned, so the
        // lines after the try block run for exceptions alone.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("kesalahan tidak dikenal");
    }
    // An exception can also arrive after the screen has closed, so the guard is tested again.
    // Clearing the flag here brings the button back when the check itself threw.
    if (!self) co_return;
    _isCheckingUpdate = false;
    applyAbout();
    ui::showSnackBar(this, QStringLiteral("Terjadi kesalahan: ") + failure, ui::SnackKind::Normal);
}

// ---------------------------------------------------------------- account

QWidget *SettingsScreen::_buildAccountCard() {
    // Builds the user row and the logout row. The three account labels start empty and get their
    // text from applyAccount(), so that has to run after this and whenever the user changes.
    auto *card = ui::cardFrame(QStringLiteral("accountCard"), this, 16);
    auto *column = new QVBoxLayout(card);
    // No side margins here, so the divider and the logout row reach the card's edges; the user row
    // brings its own 16 pixels.
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    auto *user = new QWidget(card);
    auto *row = new QHBoxLayout(user);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_accountInitial = plainLabel(QStringLiteral("accountInitial"), QString(), user);
    m_accountInitial->setFixedSize(44, 44);
    m_accountInitial->setAlignment(Qt::AlignCenter);
    m_accountInitial->setStyleSheet(QStringLiteral("background-color: rgba(16, 185, 129, 0.12); color: #10B981;"
                                                   " border-radius: 10px; font-size: 18px; font-weight: bold;"));
    row->addWidget(m_accountInitial);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_accountName = plainLabel(QStringLiteral("accountName"), QString(), user);
    m_accountName->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    m_accountLine = plainLabel(QStringLiteral("accountLine"), QString(), user);
    m_accountLine->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    texts->addWidget(m_accountName);
    texts->addWidget(m_accountLine);
    row->addLayout(texts, 1);
    auto *edit = new QPushButton(QStringLiteral("Edit Profil"), user);
    edit->setObjectName(QStringLiteral("editProfileButton"));
    ui::setButtonIcon(edit, QStringLiteral("edit"), 16);
    connect(edit, &QPushButton::clicked, this, [this] { _openProfile(); });
    row->addWidget(edit);
    column->addWidget(user);
    column->addWidget(divider(card));

    auto *logout = new ActionRow(QStringLiteral("logoutRow"), QStringLiteral("logout"), QColor::fromRgba(kRed),
                                 QStringLiteral("Keluar dari Aplikasi"),
                                 QStringLiteral("Akhiri sesi aktif kasir di perangkat ini"), card);
    logout->titleLabel()->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #EF4444;"));
    connect(logout, &ActionRow::tapped, this, [this] { (void)_logout(); });
    column->addWidget(logout);
    return card;
}

// Returns early while the card has not been built; the name label stands for all three, which are
// created together. Without an auth provider the texts are made from a JSON null, the same call as
// for a real user.
void SettingsScreen::applyAccount() {
    if (!m_accountName) return;
    const settings_texts::AccountTexts t = settings_texts::accountTexts(m_auth ? m_auth->currentUser() : Json(nullptr));
    m_accountInitial->setText(t.initial);
    m_accountName->setText(t.displayName);
    m_accountLine->setText(t.accountLine);
}

// Without a surrounding navigator this does nothing.
void SettingsScreen::_openProfile() {
    if (ui::Navigator *nav = ui::Navigator::of(this)) (void)nav->push(QStringLiteral("/profile"));
}

// Asks first, then awaits the provider's logout, and moves to the login page only if no error was
// reported. After an error the user stays here and sees the message.
QCoro::Task<> SettingsScreen::_logout() {
    ui::ScreenGuard self(this);
    const bool leave = co_await ui::confirm(
        this, QStringLiteral("Konfirmasi Keluar"),
        QStringLiteral("Apakah Anda yakin ingin keluar dari akun aplikasi kasir Brevolan?"), QStringLiteral("Keluar"),
        ui::ConfirmStyle::danger());
    // The order matters: the guard is tested before m_auth, because reading a member of a screen
    // that closed during the question would be invalid.
    if (!leave || !self || !m_auth) co_return;
    // Looked up while the screen is known to exist. The QPointer turns null if the navigator is
    // destroyed during the logout, which the last line tests.
    QPointer<ui::Navigator> nav = ui::Navigator::of(this);
    QString failure;
    try {
        co_await m_auth->logout();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        // The notice needs a living screen to attach to; if it is gone, the failure ends silently.
        if (self) ui::showSnackBar(this, QStringLiteral("Terjadi kesalahan: ") + failure, ui::SnackKind::Error);
        co_return;
    }
    // The sign-in guard may already have left for the login page; otherwise go there now,
    // with nothing of the signed-in area left behind it.
    if (self && nav) nav->pushAndRemoveAll(QStringLiteral("/login"));
}
