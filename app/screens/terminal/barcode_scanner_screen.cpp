/*
 * Stacks the camera picture, or an error panel, under an aiming frame and two hint bars in one
 * grid cell, and turns the first readable code into the route's result. The constructor takes a
 * scanner from the factory, hooks its onDetect to the page and asks it for a view; a null view
 * leads to the error panel. After that, a detection reaches onDetect, which pops the page with the
 * code at most once, while the close and back buttons pop it without a result through leave. The
 * page owns the scanner, whose callback points back at the page.
 */
#include "screens/terminal/barcode_scanner_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/json.h"
#include "core/ui/navigator.h"
#include "core/ui/icons.h"

namespace {

// This desktop build registers no camera support.
class NoCameraScanner : public CameraScanner {
public:
    // The null view is what sends the page's constructor into its error panel branch.
    QWidget *createView(QWidget *) override { return nullptr; }
    void toggleTorch() override {}
};

// A local static is built on first use, so the setter and the page share one factory whatever the
// order of static initialisation.
CameraScannerFactory &factory() {
    static CameraScannerFactory f;
    return f;
}

// The radius is half of the fixed 40 pixel side, which makes the button a circle. toggleTorch
// repeats this style sheet with another colour, so a change here belongs there too.
QPushButton *overlayButton(const QString &objectName, QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0,0,0,110); color: white;"
                                    " border-radius: 20px; border: none; padding: 0; }"));
    return b;
}

} // namespace

// The factory is read once per page, in the constructor: a page that is already open keeps the
// scanner it has.
void setCameraScannerFactory(CameraScannerFactory f) { factory() = std::move(f); }

BarcodeScannerScreen::BarcodeScannerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barcodeScannerScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#barcodeScannerScreen { background-color: black; }"));
    m_scanner = factory() ? factory()() : std::make_unique<NoCameraScanner>();
    // A factory may itself return null; the rest of the page uses m_scanner without testing it.
    if (!m_scanner) m_scanner = std::make_unique<NoCameraScanner>();
    // Set before createView, so that a scanner which reports as soon as its view exists finds the
    // handler in place.
    m_scanner->onDetect = [this](const QList<ScannedCode> &capture) { onDetect(capture); };

    // The layers share cell (0, 0). Later siblings are painted over earlier ones, so the order of
    // creation below puts the bars above the picture.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    // 1. The camera picture, or the error panel when no camera can be used.
    if (QWidget *view = m_scanner->createView(this)) {
        view->setObjectName(QStringLiteral("cameraView"));
        grid->addWidget(view, 0, 0);
    } else {
        m_errorPanel = new QWidget(this);
        m_errorPanel->setObjectName(QStringLiteral("scannerErrorPanel"));
        auto *col = new QVBoxLayout(m_errorPanel);
        col->addStretch();
        auto *icon = ui::iconLabel(QStringLiteral("no_photography"), 64, m_errorPanel, QColor(0xFFBDBDBD));
        col->addWidget(icon);
        auto *text = new QLabel(QStringLiteral("Tidak dapat mengakses kamera.\nPastikan izin kamera diaktifkan."),
                                m_errorPanel);
        text->setObjectName(QStringLiteral("scannerErrorText"));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: white;"));
        col->addWidget(text);
        auto *back = new QPushButton(QStringLiteral("Kembali"), m_errorPanel);
        back->setObjectName(QStringLiteral("scannerBackButton"));
        col->addWidget(back, 0, Qt::AlignHCenter);
        col->addStretch();
        connect(back, &QPushButton::clicked, this, &BarcodeScannerScreen::leave);
        grid->addWidget(m_errorPanel, 0, 0);
    }

    // 2. The aiming frame (a guide only: codes are read anywhere in the picture).
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("scannerFrame"));
    frame->setFixedSize(280, 180);
    // Clicks in the aiming frame go through to the camera view beneath it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setStyleSheet(QStringLiteral("QFrame#scannerFrame { border: 2px solid #4CAF50; border-radius: 12px;"
                                        " background: transparent; }"));
    // Without a camera the frame stays out of the layout and must be hidden, or it would appear in
    // the page's top left corner as an unplaced child.
    if (!m_errorPanel) grid->addWidget(frame, 0, 0, Qt::AlignCenter);
    else frame->hide();

    // 3. Top bar: close, hint, torch.
    auto *top = new QWidget(this);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(16, 16, 16, 16);
    auto *close = overlayButton(QStringLiteral("scannerCloseButton"), top);
    ui::setButtonIcon(close, QStringLiteral("close"), 22, QColor(Qt::white));
    close->setToolTip(QStringLiteral("Tutup"));
    close->setAccessibleName(QStringLiteral("Tutup"));
    auto *hint = new QLabel(QStringLiteral("Arahkan ke barcode"), top);
    hint->setObjectName(QStringLiteral("scannerHint"));
    hint->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background-color: rgba(0,0,0,110);"
                                       " border-radius: 12px; padding: 6px 12px;"));
    m_torch = overlayButton(QStringLiteral("torchButton"), top);
    ui::setButtonIcon(m_torch, QStringLiteral("flash_off"), 22, QColor(Qt::white));
    m_torch->setToolTip(QStringLiteral("Senter"));
    m_torch->setAccessibleName(QStringLiteral("Senter"));
    topRow->addWidget(close);
    topRow->addStretch();
    topRow->addWidget(hint);
    topRow->addStretch();
    topRow->addWidget(m_torch);
    grid->addWidget(top, 0, 0, Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, &BarcodeScannerScreen::leave);
    connect(m_torch, &QPushButton::clicked, this, &BarcodeScannerScreen::toggleTorch);

    // 4. The bottom hint, 40 logical pixels above the lower edge.
    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 0, 0, 40);
    auto *bottomHint = new QLabel(QStringLiteral("Barcode produk akan otomatis terdeteksi"), bottom);
    bottomHint->setObjectName(QStringLiteral("scannerBottomHint"));
    bottomHint->setStyleSheet(QStringLiteral("color: #E0E0E0; background-color: rgba(0,0,0,110);"
                                             " border-radius: 8px; padding: 6px 12px;"));
    bottomRow->addStretch();
    bottomRow->addWidget(bottomHint);
    bottomRow->addStretch();
    grid->addWidget(bottom, 0, 0, Qt::AlignBottom);
    m_torch->setProperty("torchOn", false);
}

// Members go before the QWidget base deletes the child widgets, so the scanner is destroyed while
// a view parented to the page still exists.
BarcodeScannerScreen::~BarcodeScannerScreen() = default;

void BarcodeScannerScreen::leave() {
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

void BarcodeScannerScreen::toggleTorch() {
    m_scanner->toggleTorch();
    // The flag follows the clicks on the button; the scanner's toggleTorch returns no state to
    // compare it with.
    m_isTorchOn = !m_isTorchOn;
    m_torch->setProperty("torchOn", m_isTorchOn);
    ui::setButtonIcon(m_torch, m_isTorchOn ? QStringLiteral("flash_on") : QStringLiteral("flash_off"), 22,
                      m_isTorchOn ? QColor(0xFFFFEB3B) : QColor(Qt::white));
    // setStyleSheet replaces the whole sheet, so the round shape and background are written out
    // again and just the colour differs.
    m_torch->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0,0,0,110); color: %1;"
                                          " border-radius: 20px; border: none; padding: 0; }")
                               .arg(m_isTorchOn ? QStringLiteral("#FFEB3B") : QStringLiteral("white")));
}

void BarcodeScannerScreen::onDetect(const QList<ScannedCode> &capture) {
    // The camera can report the same barcode in several frames; a second pop could take away the
    // page underneath.
    if (m_hasScanned) return;
    // Only the first code of a frame is looked at.
    if (capture.isEmpty() || !capture.first().text || capture.first().text->isEmpty()) return;
    // Set after the text check, so an unreadable frame does not end the scan. A frame holding a
    // code without text followed by "899" is skipped, and the next frame gets its chance.
    m_hasScanned = true;
    const QString code = *capture.first().text;
    if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop(json::str(code));
}
