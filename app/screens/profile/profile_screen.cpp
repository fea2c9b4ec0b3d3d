/*
 * Draws the profile card from the AuthProvider's user record and runs the three changes started
 * from it: photo, name and password. A change checks its input, posts one key and reads the
 * verdict of the reply; photo and name then go into the user record, whose `changed` signal
 * rebuilds the rows. The changes are coroutines, and the page or its dialog can be destroyed at a
 * co_await, so they test a ScreenGuard or QPointer before they touch widgets again. They share one
 * saving flag, which setSaving carries to the save buttons of the open dialogs.
 */
#include "screens/profile/profile_screen.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "screens/profile/profile_info.h"
#include "services/auth_service.h"
#include "widgets/common/user_avatar.h"

using namespace profile_info;

namespace {

// Shared by all profile screens of the process. While it is empty, the file dialog is used.
ProfileScreen::ImagePicker pickerOverride;

// The desktop's file dialog for one image.
QCoro::Task<std::optional<QString>> pickWithDialog(QWidget *parent) {
    // The dialog is a child of the page and dies with it, even while this coroutine waits; the
    // QPointer then turns null and the result is nullopt, the same as a cancel.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Pilih Foto Profil"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Gambar (*.bmp *.gif *.jpeg *.jpg *.png *.webp)"));
    const int result = co_await ui::awaitDialog(dialog);
    std::optional<QString> picked;
    if (dialog) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) picked = files.first();
        dialog->deleteLater();
    }
    co_return picked;
}

// The reply's value of a saved key: `data.<key>` when `data` is a map, else `<key>`.
std::optional<QString> savedValue(const Json &reply, const char *key) {
    const Json *data = json::member(reply, "data");
    // Once `data` is a map the top level is not looked at, even when the key is missing from
    // `data`: {"data": {}, "full_name": "Siti"} gives nullopt.
    const Json *v = data && data->is_object() ? json::member(*data, key) : json::member(reply, key);
    if (!v || v->is_null()) return std::nullopt;
    return json::text(*v);
}

QString replyMessage(const Json &reply, const QString &fallback) {
    const Json *m = json::member(reply, "message");
    // An empty message in the reply is used as it is; the fallback covers an absent or null one.
    return m && !m->is_null() ? json::text(*m) : fallback;
}

QLabel *dialogTitle(const QString &icon, const QString &text, QDialog *dialog, QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(ui::iconLabel(icon, 24, dialog, QColor::fromRgba(AppTheme::accent)));
    auto *title = new QLabel(text, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    row->addWidget(title, 1);
    column->addLayout(row);
    return title;
}

} // namespace

// Passing an empty function brings the file dialog back.
void ProfileScreen::setImagePickerForTesting(ImagePicker picker) { pickerOverride = std::move(picker); }

// The scroll area, title and card are built once here; redraw later replaces just the rows inside
// the card. `auth` may be null, and the rows then show their default texts.
ProfileScreen::ProfileScreen(AuthProvider *auth, bool showBack, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_showBack(showBack) {
    setObjectName(QStringLiteral("profileScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    if (m_showBack) {
        auto *back = new QToolButton(page);
        back->setObjectName(QStringLiteral("profileBackButton"));
        back->setToolTip(QStringLiteral("Kembali"));
        back->setAccessibleName(QStringLiteral("Kembali"));
        back->setAutoRaise(true);
        ui::setButtonIcon(back, QStringLiteral("arrow_back"), 22);
        connect(back, &QToolButton::clicked, this, [this] {
            // Outside a Navigator the click does nothing.
            if (auto *nav = ui::Navigator::of(this)) nav->pop();
        });
        titleRow->addWidget(back);
    }
    auto *title = new QLabel(QStringLiteral("Profil"), page);
    title->setObjectName(QStringLiteral("profileTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    // One card, centred and at most 600 wide.
    auto *card = ui::cardFrame(QStringLiteral("personalInfoCard"), page, 16);
    card->setMaximumWidth(600);
    m_cardLayout = new QVBoxLayout(card);
    m_cardLayout->setContentsMargins(20, 16, 20, 12);
    m_cardLayout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Info Pribadi"), card);
    heading->setObjectName(QStringLiteral("personalInfoHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; border: none;"));
    m_cardLayout->addWidget(heading);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    // The stretch of 100 against 1 on either side gives the card nearly the whole width, about 490
    // of 500. Once it reaches its maximum of 600, the side stretches share the rest and keep it
    // centred.
    centre->addWidget(card, 100);
    centre->addStretch(1);
    column->addLayout(centre);
    column->addStretch(1);
    scroll->setWidget(page);

    // The page is the receiver, so Qt drops the connection when the page is destroyed.
    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &ProfileScreen::redraw);
    redraw();
}

// Rebuilds the rows from the current record instead of changing labels in place, so the texts
// cannot drift apart from the record. It runs once from the constructor and again on each
// `changed`.
void ProfileScreen::redraw() {
    // The old rows may be the sender of the event being handled, so they are deleted later, from
    // the event loop. Hiding them first keeps two sets of rows from showing together until then.
    if (m_rows) {
        m_rows->hide();
        m_rows->deleteLater();
    }
    // A missing record, or one that is not a map, becomes an empty map. The rows then read "User",
    // "Kasir" and "@-" rather than failing on a key lookup.
    const Json user = m_auth && m_auth->currentUser().is_object() ? m_auth->currentUser() : Json::object();
    const std::optional<QString> token = m_auth ? m_auth->authToken() : std::nullopt;
    const QString name = displayName(user);

    // Must be set before the rows are built: the divider, the arrow and _buildPersonalInfoRow use
    // m_rows as the parent of what they create.
    m_rows = new QWidget(m_cardLayout->parentWidget());
    m_rows->setObjectName(QStringLiteral("personalInfoRows"));
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto divider = [&] {
        auto *line = new QFrame(m_rows);
        line->setProperty("role", QStringLiteral("divider"));
        rows->addWidget(line);
    };

    auto *tile = new UserAvatar(name, UserAvatar::photoUrl(user, token), UserAvatar::photoHeaders(token), 24, 12, 16, m_rows);
    tile->setObjectName(QStringLiteral("profilePhotoTile"));
    tile->setInitialsText(initials(name));
    // A function and not one shared label, because a widget can sit in one row at a time and two
    // rows need an arrow.
    auto arrow = [this] { return ui::iconLabel(QStringLiteral("chevron_right"), 20, m_rows, QColor(0xFF94A3B8)); };

    // The returned task is dropped. A QCoro task starts at once and runs on to its end without its
    // Task object, so nothing has to keep it here.
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("photo"), QStringLiteral("photo_camera"), QStringLiteral("Foto profil"),
                                          QString(), tile, [this] { _pickAndUploadImage(); }));
    divider();
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("name"), QStringLiteral("person"), QStringLiteral("Nama"), name,
                                          arrow(), [this] { _showEditNameDialog(); }));
    divider();
    // A null handler makes an information row: it gets no pointing hand and no action. The user
    // name and portal rows work the same way.
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("role"), QStringLiteral("admin_panel_settings"),
                                          QStringLiteral("Hak Akses"), roleLabel(user), nullptr, nullptr));
    divider();
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("username"), QStringLiteral("alternate_email"),
                                          QStringLiteral("Username"), userNameLabel(user), nullptr, nullptr));
    divider();
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("portal"), QStringLiteral("apps"), QStringLiteral("Portal Aplikasi"),
                                          portalLabel(user), nullptr, nullptr));
    divider();
    rows->addWidget(_buildPersonalInfoRow(QStringLiteral("password"), QStringLiteral("lock"), QStringLiteral("Password"),
                                          QStringLiteral("Ubah password keamanan"), arrow(), [this] { _showPasswordDialog(); }));
    m_cardLayout->addWidget(m_rows);
    // Children added to a parent that is already on screen start hidden, so rows rebuilt after the
    // first showing have to be shown explicitly.
    m_rows->show();
}

// Builds one row under m_rows; the caller places it in the layout. `key` becomes part of the
// object name and of the style selector, so it has to be a plain word that a style sheet accepts.
QWidget *ProfileScreen::_buildPersonalInfoRow(const QString &key, const QString &icon, const QString &title,
                                              const QString &subtitle, QWidget *trailing, std::function<void()> onTap) {
    auto *row = new ui::TapFrame(m_rows);
    row->setObjectName(QStringLiteral("row_") + key);
    // The selector names this one frame, so the rule does not spread to the labels inside, which
    // set their own border.
    row->setStyleSheet(QStringLiteral("QFrame#row_%1 { border: none; }").arg(key));
    row->onTap = std::move(onTap);
    if (row->onTap) row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(14);
    QLabel *box = ui::iconLabel(icon, 20, row, QColor::fromRgba(AppTheme::accent));
    box->setFixedSize(36, 36);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(box->styleSheet() + QStringLiteral(" background-color: rgba(16,185,129,0.10); border-radius: 10px;"));
    line->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-weight: bold; border: none;"));
    texts->addWidget(titleLabel);
    // The photo row passes no subtitle. A value equal to the title is also left out, so a user
    // called "Nama" sees that word once.
    if (!subtitle.isEmpty() && subtitle != title) {
        auto *second = new QLabel(subtitle, row);
        second->setObjectName(QStringLiteral("rowValue"));
        // The value can be a name typed by a user; as plain text, a name such as "<b>Siti</b>"
        // shows its characters instead of being read as markup.
        second->setTextFormat(Qt::PlainText);
        second->setProperty("textStyle", QStringLiteral("secondary"));
        second->setStyleSheet(QStringLiteral("border: none;"));
        texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    if (trailing) {
        // The widget was created under m_rows; from here the row owns it and deletes it.
        trailing->setParent(row);
        line->addWidget(trailing);
    }
    return row;
}

void ProfileScreen::_showError(const QString &text) { ui::showSnackBar(this, text, ui::SnackKind::Error); }

void ProfileScreen::showSuccess(const QString &text) { ui::showSnackBar(this, text, ui::SnackKind::Success); }

// Switches the saving state for the whole page, including save buttons in dialogs that are open
// now. Whoever sets it to true has to set it back to false on each way out, or the buttons stay
// disabled.
void ProfileScreen::setSaving(bool saving) {
    _isSaving = saving;
    for (const QPointer<QPushButton> &button : m_saveButtons) {
        // The button went away together with its dialog.
        if (!button) continue;
        button->setEnabled(!saving);
        // The text makes room for the progress bar in the middle of the button. The restored word
        // has to match the one given in saveButton.
        button->setText(saving ? QString() : QStringLiteral("Simpan"));
        if (auto *spinner = button->findChild<QProgressBar *>()) spinner->setVisible(saving);
    }
}

// Makes the save button of a dialog and registers it in m_saveButtons, which is how setSaving
// reaches it. The dialog owns the button.
QPushButton *ProfileScreen::saveButton(QDialog *dialog) {
    auto *save = new QPushButton(QStringLiteral("Simpan"), dialog);
    save->setObjectName(QStringLiteral("dialogSave"));
    save->setMinimumWidth(110);
    auto *spinner = new QProgressBar(save);
    // An empty range makes the bar run without a percentage, as the length of a request is not
    // known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 4);
    auto *centre = new QHBoxLayout(save);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    // Entries of destroyed dialogs have turned null; dropping them here keeps the list from
    // growing with each dialog opened.
    m_saveButtons.removeAll(nullptr);
    m_saveButtons << save;
    // A dialog can be opened while a photo is still being sent. setSaving ran before this button
    // existed, so the button takes over the current state itself.
    spinner->setVisible(_isSaving);
    save->setEnabled(!_isSaving);
    if (_isSaving) save->setText(QString());
    return save;
}

// Picks a file, checks it on this machine, posts it as a data text and then updates the user
// record. Refusals and failures end in a message on the page; a cancelled picker ends silently.
QCoro::Task<> ProfileScreen::_pickAndUploadImage() {
    ui::ScreenGuard self(this);
    // Copied into the coroutine, so the function stays alive during the wait even if the override
    // is replaced meanwhile.
    const ImagePicker picker = pickerOverride ? pickerOverride : ImagePicker(pickWithDialog);
    const std::optional<QString> picked = co_await picker(this);
    if (!picked || !self) co_return;
    // Taken out of the page now, because m_auth cannot be read once the page is gone while the
    // record must still be updated. The AuthProvider therefore has to outlive the request.
    AuthProvider *auth = m_auth;
    // Null means no failure. An exception with an empty text still gives a non-null string, so the
    // isNull test at the end catches it too.
    QString failure;
    try {
        const QString path = *picked;
        if (path.isEmpty()) {
            _showError(QStringLiteral("Gagal membaca data file."));
            co_return;
        }
        const QString extension = extensionOf(QFileInfo(path).fileName());
        QFile file(path);
        // Thrown to the handler below, so a file that cannot be opened is reported in the same
        // form as a failed request.
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        // Nothing larger than the limit is read or sent.
        const QByteArray bytes = file.size() > kMaxPhotoBytes ? QByteArray() : file.readAll();
        // A file over the limit arrives here as an empty array, which the check refuses, so it
        // gets the same message as a file that is no image.
        if (!isAcceptablePhoto(extension, bytes)) {
            _showError(kPhotoRefused);
            co_return;
        }
        // Set after the local checks, so the early returns above have nothing to undo.
        setSaving(true);
        Json body = Json::object();
        body["profile_photo"] = json::str(photoDataText(extension, bytes));
        const QString url = ApiConstants::profileSave();
        const Json reply = co_await ApiService::instance().post(url, std::move(body));
        // Cleared before the verdict is read, so both a refusal and a success leave the buttons
        // usable. If the post throws, the block at the end clears it.
        if (self) setSaving(false);
        if (!writes::verdictOf(reply).done()) {
            if (self) _showError(replyMessage(reply, kSaveFailedPhoto));
            co_return;
        }
        // The server has the photo: the user record takes it even when the page was left.
        Json user = auth && auth->currentUser().is_object() ? auth->currentUser() : Json::object();
        // The record takes the value the server sent back, not the data text that was posted.
        // Without one in the reply the old photo value stays.
        if (const std::optional<QString> photo = savedValue(reply, "profile_photo")) user["profile_photo"] = json::str(*photo);
        user["updated_date"] = json::str(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
        // Awaited before the success message, so an exception from the update is reported as an
        // error instead.
        if (auth) co_await auth->updateUser(std::move(user));
        if (self) showSuccess(QStringLiteral("Foto profil berhasil diperbarui."));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Reached with a text only after an exception. The saving state may still be set then, so it
    // is cleared before the message.
    if (!failure.isNull() && self) {
        setSaving(false);
        _showError(QStringLiteral("Terjadi kesalahan: ") + failure);
    }
}

// Shows the name dialog and waits until it closes. The saving itself runs in saveName, started by
// the button, so a refused name leaves the dialog open for another try.
QCoro::Task<> ProfileScreen::_showEditNameDialog() {
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    // `current` points into `user`, so this copy has to live until the field is filled. The field
    // gets the stored spelling: for "siti" the row shows "Siti" and the field "siti".
    const Json *current = json::firstPresent(user, {"full_name", "name"});
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("nameDialog"));
    dialog->setWindowTitle(QStringLiteral("Ubah Nama"));
    dialog->setMinimumWidth(380);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);
    dialogTitle(QStringLiteral("edit"), QStringLiteral("Ubah Nama"), dialog, column);
    auto *label = new QLabel(QStringLiteral("Nama Lengkap"), dialog);
    auto *field = new QLineEdit(json::text(current), dialog);
    field->setObjectName(QStringLiteral("nameField"));
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    QPushButton *save = saveButton(dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The text is read at the click and passed by value, because saveName goes on after this
    // handler has returned and the field may be gone by then.
    connect(save, &QPushButton::clicked, this, [this, dialog, field] { saveName(dialog, field->text()); });
    (void)co_await ui::awaitDialog(dialog);
    // Null when the page was destroyed during the wait and took the dialog along. No member is
    // used after the wait, so no guard on the page is needed.
    if (dialog) dialog->deleteLater();
}

// Saves the typed name and closes the dialog on success. Both parameters are values: they live in
// the coroutine, and the QPointer tells whether the dialog is still there after a wait.
QCoro::Task<> ProfileScreen::saveName(QPointer<QDialog> dialog, QString typed) {
    ui::ScreenGuard self(this);
    // Outer blanks are not sent, and a name made of blanks counts as empty.
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        _showError(QStringLiteral("Nama tidak boleh kosong"));
        co_return;
    }
    AuthProvider *auth = m_auth;
    QString failure;
    try {
        setSaving(true);
        Json body = Json::object();
        body["full_name"] = json::str(name);
        const QString url = ApiConstants::profileSave();
        const Json reply = co_await ApiService::instance().post(url, std::move(body));
        if (self) setSaving(false);
        if (!writes::verdictOf(reply).done()) {
            if (self) _showError(replyMessage(reply, kSaveFailedName));
            co_return;
        }
        // The server's spelling wins over the typed one: for "siti a" answered with "SITI A" the
        // record gets "SITI A". The typed name is used when the reply carries none.
        const QString saved = savedValue(reply, "full_name").value_or(name);
        // The server has the name: the user record takes it even when the page was left.
        Json user = auth && auth->currentUser().is_object() ? auth->currentUser() : Json::object();
        // Both keys get the same value, since the name dialog accepts either one as the current
        // name.
        user["full_name"] = json::str(saved);
        user["name"] = json::str(saved);
        if (auth) co_await auth->updateUser(std::move(user));
        // If the dialog was cancelled and deleted during the request, the record above has still
        // been updated, but no success message appears.
        if (self && dialog) {
            dialog->accept();
            showSuccess(QStringLiteral("Nama berhasil diperbarui."));
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isNull() && self) {
        setSaving(false);
        _showError(QStringLiteral("Terjadi kesalahan: ") + failure);
    }
}

// Builds the password dialog with its three fields and waits for it to close. The order of the
// fields matters: the save handler reads them by position as old, new and confirmation.
QCoro::Task<> ProfileScreen::_showPasswordDialog() {
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("passwordDialog"));
    dialog->setWindowTitle(QStringLiteral("Ubah Password"));
    dialog->setMinimumWidth(420);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    dialogTitle(QStringLiteral("lock"), QStringLiteral("Ubah Password"), dialog, column);
    auto *note = new QLabel(QStringLiteral("Perbarui password masuk Anda secara teratur untuk mencegah penyalahgunaan akun."),
                            dialog);
    note->setWordWrap(true);
    note->setProperty("textStyle", QStringLiteral("secondary"));
    column->addWidget(note);

    struct Field {
        const char *name;
        const char *label;
        // A pointer to member, so one loop can build the three fields while each keeps its own
        // show or hide flag on the page.
        bool ProfileScreen::*obscure;
    };
    const Field fields[] = {{"oldPasswordField", "Password Lama", &ProfileScreen::_obscureOld},
                            {"newPasswordField", "Password Baru", &ProfileScreen::_obscureNew},
                            {"confirmPasswordField", "Konfirmasi Password Baru", &ProfileScreen::_obscureConfirm}};
    QList<QLineEdit *> edits;
    for (const Field &f : fields) {
        auto *label = new QLabel(QString::fromUtf8(f.label), dialog);
        auto *edit = new QLineEdit(dialog);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));  // "•"
        label->setBuddy(edit);
        bool ProfileScreen::*flag = f.obscure;
        auto *eye = new QAction(edit);
        eye->setObjectName(QString::fromLatin1(f.name) + QStringLiteral("Eye"));
        // Brings the field and its eye in line with the flag. The captures are copies because the
        // function runs on later clicks, after the loop variables are gone.
        auto apply = [this, edit, eye, flag] {
            const bool hidden = this->*flag;
            edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
            eye->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), QColor(0xFF94A3B8), 20));
            // Its text is the name the icon button is read by.
            eye->setText(hidden ? QStringLiteral("Tampilkan") : QStringLiteral("Sembunyikan"));
            eye->setToolTip(eye->text());
        };
        // Without this first call the field would start in the normal echo mode and show what is
        // typed until the eye is clicked.
        apply();
        connect(eye, &QAction::triggered, this, [this, flag, apply] {
            this->*flag = !(this->*flag);
            apply();
        });
        edit->addAction(eye, QLineEdit::TrailingPosition);
        column->addWidget(label);
        column->addWidget(edit);
        edits << edit;
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    QPushButton *save = saveButton(dialog);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<ProfileScreen> screen(this);
    connect(save, &QPushButton::clicked, this, [screen, dialog, edits] {
        // This inner lambda is a coroutine without captures. Parameters are copied into the
        // coroutine and survive its waits, while captures belong to the lambda object, which is
        // destroyed as soon as the call returns.
        [](QPointer<ProfileScreen> s, QPointer<QDialog> d, QString oldPassword, QString newPassword,
           QString confirmation) -> QCoro::Task<> {
            // The click has just come from the page, so `s` is alive here; after the wait it has
            // to be tested again.
            s->setSaving(true);
            const bool saved = co_await s->_changePassword(oldPassword, newPassword, confirmation);
            // _changePassword does not touch the saving state, so this one call covers each of its
            // results.
            if (s) s->setSaving(false);
            // On false the dialog stays open with its fields filled, so the user can correct them.
            if (saved && d) d->accept();
        }(screen, dialog, edits[0]->text(), edits[1]->text(), edits[2]->text());
    });
    // The typed passwords do not outlive the dialog.
    connect(dialog, &QDialog::finished, dialog, [edits] {
        for (QLineEdit *edit : edits) edit->clear();
    });
    (void)co_await ui::awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

// Checks the new password locally, proves the old one with a request and then posts the new one.
// The local checks come first, so a typing slip costs no request. It shows its own messages; the
// result tells the caller whether to close the dialog.
QCoro::Task<bool> ProfileScreen::_changePassword(QString oldPassword, QString newPassword, QString confirmPassword) {
    ui::ScreenGuard self(this);
    if (newPassword != confirmPassword) {
        _showError(QStringLiteral("Konfirmasi password tidak cocok"));
        co_return false;
    }
    // Counts code points, not UTF-16 units. "abc" with two emoji has a size() of 7 but counts as 5
    // and is refused.
    if (newPassword.toUcs4().size() < 6) {
        _showError(QStringLiteral("Password minimal 6 karakter"));
        co_return false;
    }
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    const Json *id = json::firstPresent(user, {"username", "email"});
    // Taken as a text before the first wait. `id` points into the local copy of the record, so a
    // later change of the signed-in user does not affect it.
    const QString identifier = json::text(id);
    QString failure;
    try {
        // A sign-in that proves the old password and stores nothing.
        const Json check = co_await AuthService::instance().checkPassword(identifier, oldPassword);
        // "mfa_required" is accepted beside "success": a request for the second factor also counts
        // as proof of the old password.
        const QString status = json::textOf(check, "status");
        // A reply that also says failure (`success` false beside the status, a no inside `data`)
        // proves nothing.
        if ((status != QLatin1String("success") && status != QLatin1String("mfa_required")) || writes::marksFailure(check)) {
            if (self) _showError(QStringLiteral("Password lama salah"));
            co_return false;
        }
        Json body = Json::object();
        body["password"] = json::str(newPassword);
        const QString url = ApiConstants::profileSave();
        const Json reply = co_await ApiService::instance().post(url, std::move(body));
        // Nothing goes into the user record here, unlike the photo and the name; the verdict alone
        // decides the result.
        if (!writes::verdictOf(reply).done()) {
            if (self) _showError(replyMessage(reply, kSaveFailedPassword));
            co_return false;
        }
        if (self) showSuccess(QStringLiteral("Password berhasil diubah"));
        co_return true;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Reached only after an exception, as each path inside the try block returns.
    if (self) _showError(QStringLiteral("Terjadi kesalahan: ") + failure);
    co_return false;
}
