/*
 * Builds the sign-in card and carries an attempt from the typed fields to the next route. The card
 * has two forms, password and RFID with PIN, of which refresh() shows the one that m_mode names.
 * The submit button and the Enter key both lead to handleLogin, which handles the password form
 * itself and passes the other to handleRfidLogin. While the provider is awaited, m_busy locks out
 * a second attempt. A success replaces the navigation stack with "/home", a password login that
 * needs a further factor opens "/mfa", and other replies end in an error message.
 */
#include "screens/auth/login_screen.h"
#include "core/utils/trace.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "core/app_theme.h"
#include "core/ui/assets.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/auth/auth_widgets.h"

namespace {

const QString kFieldsRequired = QStringLiteral("ID dan Password wajib diisi.");
const QString kRfidFieldsRequired = QStringLiteral("RFID kasir dan PIN wajib diisi.");
const QString kLoginFailed = QStringLiteral("Gagal masuk ke sistem.");
const QString kRfidLoginFailed = QStringLiteral("Login RFID gagal.");

// The logo in a white rounded box.
class LogoBox : public QWidget {
public:
    // The picture is loaded once here and scaled on each paint. If it cannot be loaded, the box is
    // still drawn, as a plain white shape.
    explicit LogoBox(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("loginLogo"));
        m_logo.load(ui::assetPath(QStringLiteral("assets/img/logo.png")));
        setSide(120);
    }
    void setSide(int side) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        // The corner radius follows the size: 24 at a side of 120, 16 at a side of 80.
        const qreal radius = width() * 0.2;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        p.fillPath(path, Qt::white);
        if (!m_logo.isNull()) {
            // The clip keeps the picture inside the rounded corners.
            p.setClipPath(path);
            // A margin of 12% on every side: a box of 120 leaves 91.2 for the picture.
            const QRectF inner = box.adjusted(width() * 0.12, height() * 0.12, -width() * 0.12, -height() * 0.12);
            // Scaled in device pixels to stay sharp on high-density screens. At a ratio of 2 the
            // 91.2 is rounded to 91 and the picture is fitted into 182 by 182 pixels.
            const QPixmap scaled = m_logo.scaled(inner.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
            // Back to logical units, because the painter's coordinates are logical: 182 device
            // pixels at a ratio of 2 are drawn 91 wide. Without this division the picture would
            // come out too large.
            QSizeF drawn = scaled.size() / devicePixelRatioF();
            p.drawPixmap(QRectF(inner.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), scaled,
                         QRectF(scaled.rect()));
        }
    }

private:
    QPixmap m_logo;
};

// An eye, crossed out when `crossed` (the text is shown and can be hidden again).
QIcon eyeIcon(const QColor &color, bool crossed) {
    // The coordinates below are fixed to this 40 by 40 canvas. The two curves meet at (4,20) and
    // (36,20) and form the outline, with the pupil at the centre (20,20).
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    QPainterPath eye;
    eye.moveTo(4, 20);
    eye.quadTo(20, 4, 36, 20);
    eye.quadTo(20, 36, 4, 20);
    p.drawPath(eye);
    p.setBrush(color);
    p.drawEllipse(QPointF(20, 20), 5, 5);
    if (crossed) p.drawLine(QPointF(7, 33), QPointF(33, 7));
    return QIcon(pm);
}

// A field read by the name of its caption.
QLineEdit *makeField(const QString &objectName, const QString &name, const QString &hint, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(48);
    return field;
}

} // namespace

// Creates both forms at once and leaves the choice between them to refresh(). The final
// setObscured and refresh calls use the action icons, both sections and the submit button, so they
// have to come after everything has been created.
LoginScreen::LoginScreen(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("loginScreen"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("loginPage"));
    scroll->setWidget(m_page);
    // The margins of this layout are set in resizeEvent, since they depend on the width of the
    // screen.
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);

    auto *card = new QFrame(m_page);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setProperty("role", QStringLiteral("card"));
    card->setMaximumWidth(500);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With a stretch of 100 against 1 on either side the card takes nearly the whole width of a
    // small window. Once it reaches its maximum of 500, the two outer stretches share the rest and
    // keep it centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    // The screen itself is covered by its scroll area and gets no paint of its own.
    trace::markPaints(card, [] { return QStringLiteral("start: login screen painted"); });

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);

    auto *logo = new LogoBox(card);
    m_logo = logo;
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("Selamat Datang"), card);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("textStyle", QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 24px;"));
    layout->addWidget(title);
    layout->addSpacing(8);

    // Mode selector.
    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    m_modePassword = new QPushButton(QStringLiteral("Password"), card);
    m_modePassword->setObjectName(QStringLiteral("loginModePassword"));
    m_modeRfid = new QPushButton(QStringLiteral("RFID Kasir"), card);
    m_modeRfid->setObjectName(QStringLiteral("loginModeRfid"));
    for (QPushButton *b : {m_modePassword, m_modeRfid}) {
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        modes->addWidget(b, 1);
    }
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_modePassword);
    group->addButton(m_modeRfid);
    // The `clicked` signal comes from the user only, not from setChecked, so refresh() can set the
    // buttons without calling setMode again.
    connect(m_modePassword, &QPushButton::clicked, this, [this] { setMode(kModePassword); });
    connect(m_modeRfid, &QPushButton::clicked, this, [this] { setMode(kModeRfid); });
    layout->addLayout(modes);
    layout->addSpacing(8);

    const QColor iconColor(AppTheme::slate500);

    // Password mode.
    m_passwordSection = new QWidget(card);
    m_passwordSection->setObjectName(QStringLiteral("loginPasswordSection"));
    {
        auto *l = new QVBoxLayout(m_passwordSection);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(auth_ui::fieldLabel(QStringLiteral("ID PENGGUNA"), m_passwordSection));
        m_identifier = makeField(QStringLiteral("loginIdentifier"), QStringLiteral("ID Pengguna"), QStringLiteral("ID / Email / Nomor Induk"),
                                 m_passwordSection);
        l->addWidget(m_identifier);
        // Where the field is on the screen, for typing into it from outside (bench/outside_pull).
        trace::markPaints(m_identifier, [field = m_identifier] {
            const QPoint at = field->mapToGlobal(QPoint(0, 0));
            return QStringLiteral("login: identifier field at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(field->width()).arg(field->height());
        });
        l->addSpacing(8);
        l->addWidget(auth_ui::fieldLabel(QStringLiteral("PASSWORD"), m_passwordSection));
        m_password = makeField(QStringLiteral("loginPassword"), QStringLiteral("Password"), QStringLiteral("Masukkan password"), m_passwordSection);
        m_passwordVisibility = m_password->addAction(eyeIcon(iconColor, false), QLineEdit::TrailingPosition);
        m_passwordVisibility->setObjectName(QStringLiteral("loginPasswordVisibility"));
        l->addWidget(m_password);
    }
    layout->addWidget(m_passwordSection);

    // Card mode.
    m_rfidSection = new QWidget(card);
    m_rfidSection->setObjectName(QStringLiteral("loginRfidSection"));
    {
        auto *l = new QVBoxLayout(m_rfidSection);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(auth_ui::fieldLabel(QStringLiteral("RFID KASIR"), m_rfidSection));
        m_rfid = makeField(QStringLiteral("loginRfidToken"), QStringLiteral("RFID Kasir"), QStringLiteral("Scan kartu kasir"), m_rfidSection);
        // The card's token is a credential: never shown on screen.
        auth_ui::setMasked(m_rfid, true);
        l->addWidget(m_rfid);
        l->addSpacing(8);
        l->addWidget(auth_ui::fieldLabel(QStringLiteral("PIN OFFLINE"), m_rfidSection));
        m_pin = makeField(QStringLiteral("loginPin"), QStringLiteral("PIN Offline"), QStringLiteral("****"), m_rfidSection);
        m_pinVisibility = m_pin->addAction(eyeIcon(iconColor, false), QLineEdit::TrailingPosition);
        m_pinVisibility->setObjectName(QStringLiteral("loginPinVisibility"));
        l->addWidget(m_pin);
    }
    layout->addWidget(m_rfidSection);
    layout->addSpacing(12);

    // Both eyes switch the same flag, so revealing the password also reveals the PIN, and the
    // choice survives a change of mode.
    for (QAction *a : {m_passwordVisibility, m_pinVisibility})
        connect(a, &QAction::triggered, this, [this] { setObscured(!m_obscured); });
    // Enter in any of the four fields submits the form of the current mode, not the field's own;
    // the hidden form cannot be typed into.
    for (QLineEdit *f : {m_identifier, m_password, m_rfid, m_pin})
        connect(f, &QLineEdit::returnPressed, this, [this] { (void)handleLogin(); });

    // Submit.
    m_submit = new QPushButton(card);
    m_submit->setObjectName(QStringLiteral("loginSubmit"));
    m_submit->setFixedHeight(52);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *submitLayout = new QHBoxLayout(m_submit);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    // The arc sits in a layout inside the button, which keeps it centred over the place where the
    // text was.
    m_submitBusy = new auth_ui::BusyIndicator(22, m_submit);
    m_submitBusy->setColor(Qt::white);
    m_submitBusy->hide();
    submitLayout->addWidget(m_submitBusy, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this, [this] { (void)handleLogin(); });
    layout->addWidget(m_submit);

    m_forgot = new QPushButton(QStringLiteral("Lupa Password?"), card);
    m_forgot->setObjectName(QStringLiteral("loginForgotPassword"));
    m_forgot->setProperty("variant", QStringLiteral("text"));
    connect(m_forgot, &QPushButton::clicked, this, [this] { (void)showForgotPassword(); });
    layout->addWidget(m_forgot, 0, Qt::AlignHCenter);

    // Gives the eye actions their first text and tooltip and masks the password and PIN fields,
    // which makeField creates in plain text.
    setObscured(true);
    refresh();
}

void LoginScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The cast relies on m_logo holding the LogoBox that the constructor put there; giving it
    // another kind of widget would break this line.
    static_cast<LogoBox *>(m_logo)->setSide(Responsive::isNarrow(this) ? 80 : 120);
    const QMargins padding = Responsive::padding(this);
    if (m_page->layout()) m_page->layout()->setContentsMargins(padding);
}

void LoginScreen::setMode(const QString &mode) {
    // An unknown mode is ignored, so m_mode keeps its last valid value and one of the two forms
    // stays visible.
    if (mode != kModePassword && mode != kModeRfid) return;
    m_mode = mode;
    refresh();
}

// Goes through refresh() so that the flag, the button's enabled state and the arc change together.
void LoginScreen::setBusy(bool busy) {
    m_busy = busy;
    refresh();
}

// Applies one state to the password and PIN fields. The RFID field is left out on purpose, as it
// stays masked whatever the eyes say.
void LoginScreen::setObscured(bool obscured) {
    m_obscured = obscured;
    auth_ui::setMasked(m_password, obscured);
    auth_ui::setMasked(m_pin, obscured);
    const QColor iconColor(AppTheme::slate500);
    // The icon shows the current state and the tooltip the next action: while the text is readable
    // the eye is crossed out and the tip reads "Sembunyikan".
    m_passwordVisibility->setIcon(eyeIcon(iconColor, !obscured));
    m_pinVisibility->setIcon(eyeIcon(iconColor, !obscured));
    const QString tip = obscured ? QStringLiteral("Tampilkan") : QStringLiteral("Sembunyikan");
    // Its text is the name the icon button is read by.
    for (QAction *eye : {m_passwordVisibility, m_pinVisibility}) {
        eye->setText(tip);
        eye->setToolTip(tip);
    }
}

// Derives the look of the mode buttons, the visible form and the submit button from m_mode and
// m_busy alone. Code that changes either of them has to call this afterwards, as setMode and
// setBusy do.
void LoginScreen::refresh() {
    const bool rfid = m_mode == kModeRfid;
    // The button group is exclusive, and Qt refuses to uncheck its checked button directly.
    // Checking the other one is what moves the mark, so both calls are made.
    m_modePassword->setChecked(!rfid);
    m_modeRfid->setChecked(rfid);
    const QString on = QStringLiteral(
        "QPushButton { background-color: %1; color: white; border-radius: 10px; padding: 10px; font-weight: bold; }");
    const QString off = QStringLiteral(
        "QPushButton { background-color: transparent; color: %1; border-radius: 10px; padding: 10px; }");
    const QString accent = auth_ui::accentOf(this).name();
    m_modePassword->setStyleSheet(!rfid ? on.arg(accent) : off.arg(QColor(AppTheme::slate500).name()));
    m_modeRfid->setStyleSheet(rfid ? on.arg(accent) : off.arg(QColor(AppTheme::slate500).name()));

    m_passwordSection->setVisible(!rfid);
    m_rfidSection->setVisible(rfid);
    // The password reset hint belongs to the password form and disappears with it.
    m_forgot->setVisible(!rfid);

    m_submit->setEnabled(!m_busy);
    // The text is emptied while busy so that the arc stands alone on the button; the fixed height
    // keeps the button from shrinking.
    m_submit->setText(m_busy ? QString() : rfid ? QStringLiteral("MASUK DENGAN RFID") : QStringLiteral("MASUK KE SISTEM"));
    m_submitBusy->setVisible(m_busy);
}

// A missing message and one whose text is empty are treated alike, so the user never gets a blank
// error.
QString LoginScreen::messageOr(const Json &reply, const QString &fallback) {
    const Json *message = json::member(reply, "message");
    const QString text = message ? json::text(*message) : QString();
    return text.isEmpty() ? fallback : text;
}

void LoginScreen::showError(const QString &text) { ui::showSnackBar(this, text, ui::SnackKind::Error); }

// Started by signals that do not wait for it, so it has to report its own failures. The busy test
// is needed besides the disabled button, because Enter in a field still arrives here during a
// running attempt.
QCoro::Task<> LoginScreen::handleLogin() {
    if (!ui::isAlive(this) || m_busy) co_return;
    if (m_mode == kModeRfid) {
        co_await handleRfidLogin();
        co_return;
    }
    // Copied before the wait, so later typing does not alter the attempt. Neither value is
    // trimmed; a field with only a space counts as filled in.
    const QString identifier = m_identifier->text();
    const QString password = m_password->text();
    if (identifier.isEmpty() || password.isEmpty()) {
        ui::showSnackBar(this, kFieldsRequired, ui::SnackKind::Normal, 4000);
        co_return;
    }

    // The screen can be destroyed while the login is awaited. This guard tells afterwards whether
    // it still exists, and the QPointer below becomes null if the provider is deleted.
    ui::ScreenGuard self(this);
    QPointer<AuthProvider> auth = m_auth;
    setBusy(true);
    Json reply;
    QString error;
    try {
        // Thrown inside the try block so that a missing provider takes the same route to the user
        // as a failed login.
        if (!auth) throw std::runtime_error("status masuk tidak tersedia");
        reply = co_await auth->login(identifier, password);
    } catch (...) {
        // The fallback text keeps `error` from being empty after an exception, since an empty
        // `error` is what means "no failure" below.
        error = errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal"),
                             errors::EmptyText::UseFallback);
    }
    // Has to come before anything that touches a member: setBusy and showError would otherwise
    // work on a destroyed screen.
    if (!self) co_return;
    setBusy(false);
    if (!error.isEmpty()) {
        showError(QStringLiteral("Terjadi kesalahan: ") + error);
        co_return;
    }

    const QString status = json::textOf(reply, "status");
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (status == QLatin1String("success")) {
        // Clears the whole stack, so the login page cannot be reached by going back from the home
        // page.
        if (navigator) navigator->pushAndRemoveAll(QStringLiteral("/home"));
    } else if (status == QLatin1String("mfa_required")) {
        // Packs the reply into the arguments of "/mfa". Missing parts still get a value: null for
        // the user and the session id, an empty list for the methods, also when the reply holds
        // null there.
        Json arguments = Json::object();
        const Json *user = json::member(reply, "user");
        arguments["user"] = user ? *user : Json(nullptr);
        const Json *methods = json::member(reply, "methods");
        arguments["methods"] = methods && !methods->is_null() ? *methods : Json::array();
        const Json *session = json::member(reply, "session_id");
        arguments["session_id"] = session ? *session : Json(nullptr);
        // A plain push, in contrast to the success case: the login screen stays on the stack below
        // the next page.
        if (navigator) (void)navigator->push(QStringLiteral("/mfa"), std::move(arguments));
    } else {
        showError(messageOr(reply, kLoginFailed));
    }
}

// Runs with the same guards as the password login, but leaves the test for a running attempt to
// handleLogin, which makes it before delegating here.
QCoro::Task<> LoginScreen::handleRfidLogin() {
    // Spaces and line ends around the scanned token are removed, so a token of blanks only counts
    // as missing. The PIN is taken exactly as typed.
    const QString token = m_rfid->text().trimmed();
    const QString pin = m_pin->text();
    if (token.isEmpty() || pin.isEmpty()) {
        ui::showSnackBar(this, kRfidFieldsRequired, ui::SnackKind::Normal, 4000);
        co_return;
    }

    ui::ScreenGuard self(this);
    QPointer<AuthProvider> auth = m_auth;
    setBusy(true);
    Json reply;
    QString error;
    try {
        if (!auth) throw std::runtime_error("status masuk tidak tersedia");
        reply = co_await auth->loginRfid(token, pin);
    } catch (...) {
        error = errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal"),
                             errors::EmptyText::UseFallback);
    }
    // The same order as in handleLogin: first make sure the screen exists, then release the
    // button, then show the outcome.
    if (!self) co_return;
    setBusy(false);
    if (!error.isEmpty()) {
        showError(QStringLiteral("Terjadi kesalahan: ") + error);
        co_return;
    }

    // There is no branch for a further factor here; a status other than "success" is shown as an
    // error with the reply's message or the RFID fallback.
    if (json::textOf(reply, "status") == QLatin1String("success")) {
        if (ui::Navigator *navigator = ui::Navigator::of(this)) navigator->pushAndRemoveAll(QStringLiteral("/home"));
    } else {
        showError(messageOr(reply, kRfidLoginFailed));
    }
}

// Only informs the user and sends nothing. The three texts are locals of the coroutine, so they
// stay alive until the dialog has been closed.
QCoro::Task<> LoginScreen::showForgotPassword() {
    const QString title = QStringLiteral("Lupa Password");
    const QString text = QStringLiteral("Silakan hubungi admin atau manager untuk melakukan reset password akun Anda.");
    const QString close = QStringLiteral("Tutup");
    co_await ui::showMessageDialog(this, title, text, close);
}
