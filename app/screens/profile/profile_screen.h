#pragma once
// The signed-in user's profile: personal information, and three changes saved on the server
// through "bump/profile/save" (one key per save): the photo, the full name and the password.
// A changed photo or name goes into the signed-in user record. The old password is proven by a
// sign-in request that stores nothing. Page 16 of the shell, and also opened over the settings
// page with a back control.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"

class AuthProvider;
class QDialog;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    // With `showBack` the title row starts with a back button that closes the screen.
    explicit ProfileScreen(AuthProvider *auth, bool showBack = false, QWidget *parent = nullptr);

    // Asks for one image file: the path, an empty text when the picker gave no path, or
    // nullopt when it was cancelled.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
    static void setImagePickerForTesting(ImagePicker picker);

    QCoro::Task<> _pickAndUploadImage();
    QCoro::Task<> _showEditNameDialog();
    QCoro::Task<> _showPasswordDialog();
    // The password change of the dialog's three fields; true when it was saved.
    QCoro::Task<bool> _changePassword(QString oldPassword, QString newPassword, QString confirmPassword);

    bool isSaving() const { return _isSaving; }

    static inline const QString kSaveFailedPhoto = QStringLiteral("Gagal mengunggah foto profil.");
    static inline const QString kSaveFailedName = QStringLiteral("Gagal memperbarui nama.");
    static inline const QString kSaveFailedPassword = QStringLiteral("Gagal mengubah password");

private:
    void redraw();
    QWidget *_buildPersonalInfoRow(const QString &key, const QString &icon, const QString &title,
                                   const QString &subtitle, QWidget *trailing, std::function<void()> onTap);
    void setSaving(bool saving);
    QPushButton *saveButton(QDialog *dialog);
    void _showError(const QString &text);
    void showSuccess(const QString &text);
    QCoro::Task<> saveName(QPointer<QDialog> dialog, QString typed);

    AuthProvider *m_auth;
    bool m_showBack;

    // State, in this order (the password fields live in their dialog and are emptied with it).
    bool _isSaving = false;
    bool _obscureOld = true;
    bool _obscureNew = true;
    bool _obscureConfirm = true;

    QVBoxLayout *m_cardLayout = nullptr;
    QWidget *m_rows = nullptr;
    QList<QPointer<QPushButton>> m_saveButtons;
};
