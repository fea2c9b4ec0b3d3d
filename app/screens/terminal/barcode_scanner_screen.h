#pragma once
// The camera barcode page: returns the text of the first code it reads (popped with it as
// the route result), or nothing when the cashier leaves it. Without a usable camera it
// shows its error panel, from which the cashier goes back.
//
// The camera itself is a small interface of our own (CameraScanner). This desktop build has
// no camera support, so the default scanner offers no view and the error panel shows.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

// One code of a detection.
struct ScannedCode {
    std::optional<QString> text;
};

// The camera scanner view of the platform: it starts the camera by itself when its view is
// shown (back camera, every format), toggles the torch, and reports detections.
class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    // The camera picture (scaled to cover the view), or nullptr when no camera can be used.
    virtual QWidget *createView(QWidget *parent) = 0;
    // Toggles the torch while the camera runs and has one; otherwise nothing.
    virtual void toggleTorch() = 0;
    // Called with the codes of one camera frame.
    std::function<void(const QList<ScannedCode> &)> onDetect;
};

using CameraScannerFactory = std::function<std::unique_ptr<CameraScanner>()>;
// The factory the page uses; empty restores the default (no camera support).
void setCameraScannerFactory(CameraScannerFactory factory);

class BarcodeScannerScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("/barcode-scanner");

    explicit BarcodeScannerScreen(QWidget *parent = nullptr);
    ~BarcodeScannerScreen() override;

    // The detection callback handed to the scanner view.
    void onDetect(const QList<ScannedCode> &capture);
    bool hasScanned() const { return m_hasScanned; }
    bool isTorchOn() const { return m_isTorchOn; }
    bool showsErrorPanel() const { return m_errorPanel != nullptr; }

private:
    void leave();
    void toggleTorch();

    std::unique_ptr<CameraScanner> m_scanner;
    QWidget *m_errorPanel = nullptr;
    QPushButton *m_torch = nullptr;
    bool m_hasScanned = false;
    bool m_isTorchOn = false;
};
