/*
 * Runs the second step of sign-in: the user picks an offered method, proves it with a one-time
 * code or a card token, and a confirmed reply opens "/home". A code takes two requests, one to
 * send it and one to check it, while a card goes straight to the check; both checks end in
 * submitVerification(). Requests are coroutines that share one busy flag, raised before the first
 * wait and lowered when the reply or an exception arrives, so one request runs at a time. Handlers
 * change the state fields and then call refresh(), which derives the tiles, the code section and
 * the buttons from them.
 */
#include "screens/auth/mfa_screen.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/errors.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "screens/auth/auth_widgets.h"

namespace {

// These keys are matched against the lower-cased method names given to the constructor. The e-mail
// and phone keys also travel in requests, as the argument of sendMfaOtp() and as "otp_method", so
// changing one changes what is sent.
const QString kRfid = QStringLiteral("rfid");
const QString kEmail = QStringLiteral("email");
const QString kPhone = QStringLiteral("phone");

QString errorText(const std::exception_ptr &error) {
    return errors::text(error, QStringLiteral("kesalahan tidak dikenal"), errors::EmptyText::UseFallback);
}

} // namespace

namespace mfa_detail {

// One offered method: icon badge, title, subtitle, and an arrow or a progress indicator.
class MethodTile : public QAbstractButton {
public:
    // The key serves only to name the object. The tile doesn't keep it; the screen finds a tile
    // through its own map and captures the key in the click handler.
    MethodTile(const QString &key, const QString &title, const QString &subtitle, QWidget *parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("mfaTile_") + key);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(68);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("mfaTileTitle"));
        m_title->setProperty("textStyle", QStringLiteral("title"));
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("mfaTileSubtitle"));
        m_subtitle->setProperty("textStyle", QStringLiteral("secondary"));
        m_subtitle->setStyleSheet(QStringLiteral("font-size: 12px;"));
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        m_arrow = ui::iconLabel(QStringLiteral("chevron_right"), 22, this);
        m_arrow->setObjectName(QStringLiteral("mfaTileArrow"));
        row->addWidget(m_arrow);
        m_busy = new auth_ui::BusyIndicator(20, this);
        m_busy->hide();
        row->addWidget(m_busy);
        // The labels cover most of the button, so they let the mouse through and a click on the
        // text counts as a click on the tile. The progress indicator is left out because it is
        // visible only while the tile is disabled.
        for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_subtitle),
                           static_cast<QWidget *>(m_arrow)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);

        // The effect applies to the whole tile with its child widgets, so text, icon and border
        // fade together. The widget takes ownership of the effect, and the animation drives its
        // "opacity" property.
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(1.0);
        setGraphicsEffect(m_opacity);
        m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
        m_fade->setDuration(250);
    }

    // busy: no tile reacts; the active one is highlighted with a progress indicator, the
    // others fade to 45 %.
    void setState(bool busy, bool active) {
        // A disabled button emits no clicked(), which blocks all tiles during a request, the
        // active one included.
        setEnabled(!busy);
        m_highlighted = busy && active;
        m_arrow->setVisible(!busy);
        m_busy->setVisible(busy && active);
        // With an e-mail request running, the e-mail tile has the target 1.0 and the others 0.45;
        // once idle, every tile goes back to 1.0.
        const double target = busy && !active ? 0.45 : 1.0;
        // refresh() also runs on each countdown tick, so an unchanged target must not restart the
        // fade. A changed one starts from the current opacity: a tile caught at 0.7 on its way
        // down returns from 0.7 without a jump.
        if (!qFuzzyCompare(m_target, target)) {
            m_target = target;
            m_fade->stop();
            m_fade->setStartValue(m_opacity->opacity());
            m_fade->setEndValue(target);
            m_fade->start();
        }
        // The highlight is read only while painting, so a change of it needs a repaint even when
        // no fade runs.
        update();
    }
    bool isHighlighted() const { return m_highlighted; }
    double targetOpacity() const { return m_target; }

protected:
    // QAbstractButton draws nothing itself and leaves this method pure virtual. Only the frame and
    // the tint are painted here; the child labels then appear on top.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = auth_ui::accentOf(this);
        const QColor border = m_highlighted ? accent : palette().color(QPalette::Mid);
        const qreal width = m_highlighted ? 2.0 : 1.0;
        p.setPen(QPen(border, width));
        QColor fill = accent;
        fill.setAlphaF(m_highlighted || underMouse() ? 0.08 : 0.0);
        p.setBrush(fill);
        // The pen is centred on the outline, so the rectangle is inset by the full pen width: at 2
        // px the stroke reaches 1 px outwards and still leaves 1 px to the edge, and is not
        // clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(width, width, -width, -width), 12, 12);
    }

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_arrow = nullptr;
    auth_ui::BusyIndicator *m_busy = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_highlighted = false;
    // Where the fade is heading, not the opacity at this moment. It starts equal to the effect's
    // initial 1.0, so the first idle setState() animates nothing.
    double m_target = 1.0;
};

// A round badge in the accent at 15 % with a padlock.
class LockBadge : public QWidget {
public:
    explicit LockBadge(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("mfaBadge"));
        setFixedSize(72, 72);
    }

protected:
    // The coordinates assume the fixed size of 72 by 72. The body is 24 wide from x = 24, so it is
    // centred on 36. Arc angles are in sixteenths of a degree, hence 180 * 16 for the upper half;
    // the arc ends at y = 32, and the two short lines carry its legs to 35, just inside the body
    // that begins at 34.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = auth_ui::accentOf(this);
        QColor fill = accent;
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(24, 34, 24, 18), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 3.5));
        p.drawArc(QRectF(28, 21, 16, 22), 0, 180 * 16);
        p.drawLine(QPointF(28, 32), QPointF(28, 35));
        p.drawLine(QPointF(44, 32), QPointF(44, 35));
    }
};

} // namespace mfa_detail

using mfa_detail::MethodTile;

// Anything but a JSON object is replaced by an empty object, so displayName() can look up keys
// without checking the type and falls back to "User".
MfaScreen::MfaScreen(AuthProvider *auth, Json user, QStringList methods, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_user(user.is_object() ? std::move(user) : Json::object()) {
    setObjectName(QStringLiteral("mfaScreen"));
    setAutoFillBackground(true);
    // Lower-casing lets "EMAIL" match the key "email" in the exact comparisons below.
    for (const QString &m : methods) m_methods << m.toLower();

    m_cooldownTimer = new QTimer(this);
    m_cooldownTimer->setInterval(1000);
    // From 2, the first tick gives 1 and the second gives 0 and stops the timer. The refresh after
    // each tick updates the number on the resend button and, at 0, enables it.
    connect(m_cooldownTimer, &QTimer::timeout, this, [this] {
        if (m_cooldown <= 1) {
            m_cooldownTimer->stop();
            m_cooldown = 0;
        } else {
            --m_cooldown;
        }
        refresh();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the size of the viewport, which lets the stretches centre the card; in a
    // window too small for the content the area scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);

    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("mfaCard"));
    card->setProperty("role", QStringLiteral("card"));
    card->setMaximumWidth(460);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The factor of 100 against 1 on each side gives the card nearly all the width until it
    // reaches its maximum of 460; the rest is then split evenly and keeps it centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 20);
    layout->setSpacing(12);

    // Header.
    auto *badge = new mfa_detail::LockBadge(card);
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Verifikasi Keamanan"), card);
    title->setObjectName(QStringLiteral("mfaTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("textStyle", QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 22px;"));
    layout->addWidget(title);
    auto *greeting = new QLabel(QStringLiteral("Halo ") + displayName() +
                                    QStringLiteral(", silakan verifikasi identitas Anda untuk melanjutkan login."),
                                card);
    greeting->setObjectName(QStringLiteral("mfaGreeting"));
    greeting->setAlignment(Qt::AlignCenter);
    greeting->setWordWrap(true);
    greeting->setProperty("textStyle", QStringLiteral("secondary"));
    layout->addWidget(greeting);
    layout->addSpacing(8);

    // The tiles and the code section are built only when methods were given. refresh() and
    // verifyOtp() therefore test the section's pointers before using them.
    if (!m_methods.isEmpty()) {
        struct Offer {
            QString key, title, subtitle;
        };
        // The order of this array sets the order on screen, whatever order the methods arrived in.
        // The key "phone" is offered to the user as WhatsApp.
        const Offer offers[] = {
            {kRfid, QStringLiteral("Tap Kartu RFID"), QStringLiteral("Gunakan kartu Brevolan Anda")},
            {kEmail, QStringLiteral("Kirim OTP ke Email"), QStringLiteral("Kode dikirim ke email terdaftar")},
            {kPhone, QStringLiteral("Kirim OTP ke WhatsApp"), QStringLiteral("Kode dikirim via WhatsApp")},
        };
        for (const Offer &offer : offers) {
            if (!m_methods.contains(offer.key)) continue;
            auto *tile = new MethodTile(offer.key, offer.title, offer.subtitle, card);
            m_tiles[offer.key] = tile;
            layout->addWidget(tile);
            // The handler outlives this local array, so it captures a copy of the key and not a
            // reference to the offer.
            const QString key = offer.key;
            connect(tile, &QAbstractButton::clicked, this, [this, key] {
                // showRfidDialog() doesn't test the busy flag before it opens, so the test is made
                // here. The discarded task keeps running, because a QCoro task starts at once and
                // isn't cancelled when its handle goes away.
                if (m_busy) return;
                if (key == kRfid)
                    (void)showRfidDialog();
                else
                    (void)sendOtp(key);
            });
        }

        // Code section.
        m_otpSection = new QWidget(card);
        m_otpSection->setObjectName(QStringLiteral("mfaOtpSection"));
        auto *otp = new QVBoxLayout(m_otpSection);
        otp->setContentsMargins(0, 12, 0, 0);
        otp->setSpacing(10);
        m_otpPrompt = new QLabel(m_otpSection);
        m_otpPrompt->setObjectName(QStringLiteral("mfaOtpPrompt"));
        m_otpPrompt->setAlignment(Qt::AlignCenter);
        m_otpPrompt->setWordWrap(true);
        otp->addWidget(m_otpPrompt);
        m_otpField = new QLineEdit(m_otpSection);
        m_otpField->setObjectName(QStringLiteral("mfaOtpField"));
        m_otpField->setMaxLength(6);
        // The pattern accepts an incomplete code on purpose of use: QLineEdit emits
        // returnPressed() only for acceptable input, so Enter after three digits still reaches
        // verifyOtp(), which then asks for six.
        m_otpField->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_otpField));
        m_otpField->setPlaceholderText(QStringLiteral("000000"));
        m_otpField->setAlignment(Qt::AlignCenter);
        m_otpField->setInputMethodHints(Qt::ImhDigitsOnly);
        m_otpField->setMinimumHeight(52);
        m_otpField->setStyleSheet(QStringLiteral("font-size: 24px; letter-spacing: 8px;"));
        connect(m_otpField, &QLineEdit::returnPressed, this, [this] { (void)verifyOtp(); });
        otp->addWidget(m_otpField);
        m_verify = new QPushButton(m_otpSection);
        m_verify->setObjectName(QStringLiteral("mfaVerifyButton"));
        m_verify->setMinimumHeight(48);
        // The indicator sits in a layout inside the button itself; refresh() empties the button's
        // text while it is visible, so the two don't overlap.
        auto *verifyLayout = new QHBoxLayout(m_verify);
        verifyLayout->setContentsMargins(0, 0, 0, 0);
        m_verifyBusy = new auth_ui::BusyIndicator(20, m_verify);
        m_verifyBusy->setColor(Qt::white);
        m_verifyBusy->hide();
        verifyLayout->addWidget(m_verifyBusy, 0, Qt::AlignCenter);
        connect(m_verify, &QPushButton::clicked, this, [this] { (void)verifyOtp(); });
        otp->addWidget(m_verify);
        auto *resendRow = new QHBoxLayout;
        resendRow->addStretch();
        auto *notReceived = new QLabel(QStringLiteral("Belum menerima kode?"), m_otpSection);
        notReceived->setObjectName(QStringLiteral("mfaNotReceived"));
        notReceived->setProperty("textStyle", QStringLiteral("secondary"));
        resendRow->addWidget(notReceived);
        m_resend = new QPushButton(m_otpSection);
        m_resend->setObjectName(QStringLiteral("mfaResendButton"));
        m_resend->setProperty("variant", QStringLiteral("text"));
        // Resending uses the same method as before, so sendOtp() keeps the code section open and
        // leaves the typed digits in place.
        connect(m_resend, &QPushButton::clicked, this, [this] {
            if (!m_codeMethod.isEmpty()) (void)sendOtp(m_codeMethod);
        });
        resendRow->addWidget(m_resend);
        resendRow->addStretch();
        otp->addLayout(resendRow);
        layout->addWidget(m_otpSection);
    } else {
        m_noMethods = new QWidget(card);
        m_noMethods->setObjectName(QStringLiteral("mfaNoMethods"));
        auto *l = new QVBoxLayout(m_noMethods);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        auto *head = new QLabel(QStringLiteral("Tidak Ada Metode Verifikasi"), m_noMethods);
        head->setObjectName(QStringLiteral("mfaNoMethodsTitle"));
        head->setAlignment(Qt::AlignCenter);
        head->setProperty("textStyle", QStringLiteral("title"));
        l->addWidget(head);
        auto *body = new QLabel(QStringLiteral("Akun Anda tidak memiliki nomor WhatsApp atau Email terdaftar untuk "
                                               "pengiriman OTP cadangan."),
                                m_noMethods);
        body->setObjectName(QStringLiteral("mfaNoMethodsText"));
        body->setAlignment(Qt::AlignCenter);
        body->setWordWrap(true);
        l->addWidget(body);
        auto *box = new QLabel(QStringLiteral("Silakan hubungi manajer toko atau administrator POS Anda untuk mereset "
                                              "data MFA."),
                               m_noMethods);
        box->setObjectName(QStringLiteral("mfaNoMethodsHelp"));
        box->setAlignment(Qt::AlignCenter);
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("background-color: rgba(148,163,184,0.18); border-radius: 10px; padding: 12px;"));
        l->addWidget(box);
        layout->addWidget(m_noMethods);
    }

    auto *divider = new QFrame(card);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    layout->addSpacing(8);
    layout->addWidget(divider);
    m_back = new QPushButton(QStringLiteral("Kembali ke Login"), card);
    m_back->setObjectName(QStringLiteral("mfaBackButton"));
    m_back->setProperty("variant", QStringLiteral("text"));
    // Leaving is refused while a request runs, in line with the disabled state set by refresh().
    // Without a navigator above this widget the click does nothing.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_busy) return;
        if (ui::Navigator *navigator = ui::Navigator::of(this)) navigator->pop();
    });
    layout->addWidget(m_back, 0, Qt::AlignHCenter);

    // Gives the widgets their first state: until this call the verify and resend buttons have no
    // text and the code section isn't hidden.
    refresh();
}

// Ends the ticks before the members go away. The timer is a child of the screen, so QObject
// deletes it later.
MfaScreen::~MfaScreen() { m_cooldownTimer->stop(); }

QString MfaScreen::displayName() const {
    if (const Json *v = json::firstPresent(m_user, {"name", "full_name", "username"})) return json::text(*v);
    return QStringLiteral("User");
}

// Seconds to wait before a resend. A missing value, or one that can't be read as an integer, gives
// 60. The result is clamped to the range of int: -5 becomes 0, which allows a resend at once, and
// 5000000000 becomes INT_MAX instead of overflowing in the cast.
int MfaScreen::cooldownOf(const Json &reply) {
    const Json *v = json::member(reply, "cooldown");
    qint64 seconds = 60;
    if (v && v->is_number_integer())
        seconds = v->get<qint64>();
    else if (v)
        seconds = json::strictInt(Json(json::text(*v).toStdString())).value_or(60);
    return int(std::clamp<qint64>(seconds, 0, INT_MAX));
}

QString MfaScreen::messageOr(const Json &reply, const QString &fallback) {
    const Json *message = json::member(reply, "message");
    const QString text = message ? json::text(*message) : QString();
    return text.isEmpty() ? fallback : text;
}

// The kind is a ui::SnackKind passed as an int and cast back here, so callers must pass only
// values of that enum.
void MfaScreen::showFloating(const QString &text, int kind) {
    ui::showSnackBar(this, text, static_cast<ui::SnackKind>(kind), 4000);
}

// Writes the state fields to the widgets. Call it after every change of the busy flag, the active
// or code method, the sent flag or the cooldown, or the screen shows old state. It starts no
// request and no countdown.
void MfaScreen::refresh() {
    // The active method isn't cleared after a request; that does no harm, as setState() highlights
    // a tile only while busy.
    for (auto &[key, tile] : m_tiles) tile->setState(m_busy, key == m_activeMethod);

    if (m_otpSection) {
        // During the first request for a method the sent flag is still false, so the section stays
        // hidden until the code is confirmed as sent. During a resend it stays visible.
        const bool shown = m_codeSent && !m_codeMethod.isEmpty();
        m_otpSection->setVisible(shown);
        m_otpPrompt->setText(QStringLiteral("Masukkan kode OTP yang telah dikirim ke ") +
                             (m_codeMethod == kEmail ? QStringLiteral("Email") : QStringLiteral("WhatsApp")) +
                             QStringLiteral(" Anda."));
        m_otpField->setEnabled(!m_busy);
        m_verify->setEnabled(!m_busy);
        // True for sending as well as checking a code, so the button also spins during a resend. A
        // card check shows its progress on the card's tile instead.
        const bool verifySpinner = m_busy && m_activeMethod != kRfid;
        m_verify->setText(verifySpinner ? QString() : QStringLiteral("VERIFIKASI OTP"));
        m_verifyBusy->setVisible(verifySpinner);
        m_resend->setText(m_cooldown < 1 ? QStringLiteral("Kirim Ulang")
                                         : QStringLiteral("Kirim ulang (%1 d)").arg(m_cooldown));
        m_resend->setEnabled(!m_busy && m_cooldown == 0 && !m_codeMethod.isEmpty());
        // Focus moves only when the section turns from hidden to shown. Without the flag every
        // countdown tick would pull the focus back to the code field. The field has been enabled
        // above, as a disabled widget can't take focus.
        if (shown && !m_otpSectionWasShown) {
            m_otpSectionWasShown = true;
            m_otpField->setFocus();
        }
        if (!shown) m_otpSectionWasShown = false;
    }
    m_back->setEnabled(!m_busy);
}

// Uses the cooldown already stored in the field, so set that first. Restarting gives the new
// countdown a full first second; at 0 the timer stays stopped.
void MfaScreen::startCooldownTimer() {
    m_cooldownTimer->stop();
    if (m_cooldown > 0) m_cooldownTimer->start();
}

// The method is taken by value because the coroutine goes on after the caller has returned, when a
// reference could dangle.
QCoro::Task<> MfaScreen::sendOtp(QString method) {
    if (m_busy) co_return;
    m_busy = true;
    // A code belongs to the method it was sent by. When e-mail is followed by WhatsApp, the
    // section closes and the typed digits are cleared.
    if (method != m_codeMethod) {
        m_codeSent = false;
        if (m_otpField) m_otpField->clear();
    }
    m_activeMethod = method;
    m_codeMethod = method;
    refresh();

    // The screen can be destroyed while the reply is awaited. The guard is created before the wait
    // and tested right after it, ahead of any use of a member.
    ui::ScreenGuard self(this);
    QPointer<AuthProvider> auth = m_auth;
    Json reply;
    std::exception_ptr error;
    try {
        // Throwing here sends a vanished provider down the same path as a failed request, so the
        // busy flag is lowered and the error is shown in one place.
        if (!auth) throw std::runtime_error("status masuk tidak tersedia");
        reply = co_await auth->sendMfaOtp(method);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    m_busy = false;
    refresh();
    if (error) {
        showFloating(QStringLiteral("Terjadi kesalahan: ") + errorText(error), int(ui::SnackKind::Error));
        co_return;
    }

    // Both tests must pass: a reply with status "success" whose verdict isn't done is handled as a
    // refusal.
    if (json::textOf(reply, "status") == QLatin1String("success") && writes::verdictOf(reply).done()) {
        m_codeSent = true;
        m_cooldown = cooldownOf(reply);
        refresh();
        startCooldownTimer();
        showFloating(messageOr(reply, QStringLiteral("Kode OTP telah dikirim.")), int(ui::SnackKind::Success));
    } else {
        // A refusal may carry its own wait: with "cooldown": 45 the resend button shows "Kirim
        // ulang (45 d)". Presence is tested first because cooldownOf() would turn a missing value
        // into 60; without one, a running countdown goes on unchanged.
        const Json *cooldown = json::member(reply, "cooldown");
        if (cooldown && !cooldown->is_null()) {
            m_cooldown = cooldownOf(reply);
            refresh();
            startCooldownTimer();
        }
        showFloating(messageOr(reply, QStringLiteral("Gagal mengirim OTP.")), int(ui::SnackKind::Error));
    }
}

QCoro::Task<> MfaScreen::verifyOtp() {
    if (m_busy || !m_otpField) co_return;
    const QString code = m_otpField->text().trimmed();
    // The validator admits only digits, so the length is all that is left to check. This comes
    // before the busy flag is raised, since returning later would leave the screen locked.
    if (code.size() != 6) {
        showFloating(QStringLiteral("Masukkan kode OTP 6 digit."), int(ui::SnackKind::Normal));
        co_return;
    }
    m_busy = true;
    // A card attempt in between may have left the active method at "rfid"; setting it again makes
    // the spinner appear on the verify button.
    m_activeMethod = m_codeMethod;
    refresh();

    Json payload = Json::object();
    // Sent as text, so leading zeros survive: "004217" doesn't become 4217.
    payload["otp_code"] = json::str(code);
    payload["otp_method"] = json::str(m_codeMethod);
    const QString failureText = QStringLiteral("Kode salah.");
    co_await submitVerification(std::move(payload), failureText);
}

QCoro::Task<> MfaScreen::showRfidDialog() {
    // The dialog belongs to the window and may be deleted with it during the wait; the QPointer
    // then turns null, which is tested before the field is read.
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("mfaRfidDialog"));
    dialog->setWindowTitle(QStringLiteral("Scan Kartu RFID"));
    dialog->setMinimumWidth(380);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("Scan Kartu RFID"), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(title);
    auto *text = new QLabel(
        QStringLiteral("Tempelkan kartu Brevolan Anda pada reader terminal POS atau masukkan token di bawah."), dialog);
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("mfaRfidTokenField"));
    field->setPlaceholderText(QStringLiteral("Masukkan token kartu RFID"));
    field->setMinimumHeight(44);
    // The card's token is a credential: never shown on screen.
    auth_ui::setMasked(field, true);
    field->clear();
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *ok = new QPushButton(QStringLiteral("Verifikasi"), dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();

    ui::ScreenGuard self(this);
    const int result = co_await ui::awaitDialog(dialog);
    // The token is copied out before the dialog is released, because the field is its child.
    // deleteLater() postpones the deletion to the event loop, as this code may be resumed from one
    // of the dialog's own signals.
    const QString token = dialog ? field->text() : QString();
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    co_await verifyRfid(token);
}

QCoro::Task<> MfaScreen::verifyRfid(QString token) {
    const QString trimmed = token.trimmed();
    // The busy flag isn't raised while the dialog is open, so it is tested again here. An empty or
    // blank token ends the attempt without a message or a request.
    if (trimmed.isEmpty() || m_busy) co_return;
    m_busy = true;
    m_activeMethod = kRfid;
    refresh();

    Json payload = Json::object();
    payload["rfid_token"] = json::str(trimmed);
    const QString failureText = QStringLiteral("Verifikasi gagal.");
    co_await submitVerification(std::move(payload), failureText);
}

// Sends a code or card verification; a success opens the signed-in area, a refusal shows
// the reply's message or `failureText`. The caller has set the busy state.
QCoro::Task<> MfaScreen::submitVerification(Json payload, QString failureText) {
    ui::ScreenGuard self(this);
    QPointer<AuthProvider> auth = m_auth;
    Json reply;
    std::exception_ptr error;
    try {
        if (!auth) throw std::runtime_error("status masuk tidak tersedia");
        reply = co_await auth->completeMfa(std::move(payload));
    } catch (...) {
        error = std::current_exception();
    }
    // The order matters: first make sure the screen still exists, then lower the busy flag, which
    // covers success, refusal and exception alike.
    if (!self) co_return;
    m_busy = false;
    refresh();
    if (error) {
        showFloating(QStringLiteral("Terjadi kesalahan: ") + errorText(error), int(ui::SnackKind::Error));
        co_return;
    }
    if (json::textOf(reply, "status") == QLatin1String("success") && writes::verdictOf(reply).done()) {
        // Removing all pages may take this screen with it, so the state is updated beforehand and
        // nothing uses the screen after this call.
        if (ui::Navigator *navigator = ui::Navigator::of(this)) navigator->pushAndRemoveAll(QStringLiteral("/home"));
    } else {
        showFloating(messageOr(reply, failureText), int(ui::SnackKind::Error));
    }
}
