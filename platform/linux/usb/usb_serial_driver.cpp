/*
 * Drives USB serial ports through libusb. SerialDevice::open picks the bridge kind from the ids,
 * opens the device at the wanted address, looks for a fitting interface in its descriptors, claims
 * it and runs the chip's start-up requests. After that setLine sets rate and framing in the form
 * that chip takes, and write sends bytes to the bulk output endpoint found during open. The handle
 * and the claimed interfaces belong to the SerialDevice until close, and its shared Context keeps
 * the libusb session alive for that time.
 */
#include "usb_serial_driver.h"

#include <libusb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::usb {

namespace {

// Must stay above zero: libusb takes a timeout of 0 as no limit, and a silent device would then
// block the caller for good.
constexpr unsigned kControlTimeoutMs = 1000;

struct IdEntry {
    std::uint16_t vendor;
    std::uint16_t product;
};

constexpr IdEntry kCp210xIds[] = {
    {0x10C4, 0xEA60}, {0x10C4, 0xEA61}, {0x10C4, 0xEA63}, {0x10C4, 0xEA70},
    {0x10C4, 0xEA71}, {0x10C4, 0xEA7A}, {0x10C4, 0xEA7B}, {0x10C4, 0xEA80},
};
constexpr IdEntry kPl2303Ids[] = {
    {0x067B, 0x2303}, {0x067B, 0x23A3}, {0x067B, 0x23B3}, {0x067B, 0x23C3},
    {0x067B, 0x23D3}, {0x067B, 0x23E3}, {0x067B, 0x23F3},
};
constexpr IdEntry kCh34xIds[] = {
    {0x1A86, 0x7523}, {0x1A86, 0x7522}, {0x1A86, 0x5523}, {0x1A86, 0xE523},
};

// The length is deduced from the array, so entries can be added to a table without changing a
// count.
template <std::size_t N>
bool inTable(const IdEntry (&table)[N], int vendorId, int productId) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const IdEntry &e) { return e.vendor == vendorId && e.product == productId; });
}

// The mask limits the result to four digits, which fits the buffer: 0x67B becomes "067b".
std::string hex4(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v & 0xFFFF);
    return buf;
}

std::string describe(const DeviceEntry &d) {
    return "USB device " + hex4(d.vendorId) + ":" + hex4(d.productId) + " (bus " + std::to_string(d.busNumber) +
           ", address " + std::to_string(d.address) + ")";
}

std::string usbErrorText(int rc) { return libusb_error_name(rc); }

// Serial line coding as CDC and PL2303 take it: rate (little endian), stop bits, parity, data bits.
void lineCoding(const LineSettings &line, std::uint8_t out[7]) {
    // 115200 is 0x0001C200 and goes out as 00 C2 01 00.
    const auto rate = static_cast<std::uint32_t>(line.baudRate);
    out[0] = rate & 0xFF;
    out[1] = (rate >> 8) & 0xFF;
    out[2] = (rate >> 16) & 0xFF;
    out[3] = (rate >> 24) & 0xFF;
    out[4] = line.stopBits == UsbStopBits::One ? 0 : line.stopBits == UsbStopBits::OnePointFive ? 1 : 2;
    switch (line.parity) {
    case UsbParity::None: out[5] = 0; break;
    case UsbParity::Odd: out[5] = 1; break;
    case UsbParity::Even: out[5] = 2; break;
    case UsbParity::Mark: out[5] = 3; break;
    case UsbParity::Space: out[5] = 4; break;
    }
    out[6] = static_cast<std::uint8_t>(line.dataBits);
}

// Interfaces of the device that carry the serial data, from its first configuration.
struct SerialLayout {
    // A value of -1 means not found. For the vendor-specific bridges both fields hold the same
    // interface number; CDC-ACM has one for each role.
    int controlInterface = -1;
    int dataInterface = -1;
    std::uint8_t outEndpoint = 0;
};

// Returns 0 when there is no such endpoint. That can't clash with a real result, since endpoint 0
// is the USB control endpoint and never a bulk one.
std::uint8_t bulkOutEndpoint(const libusb_interface_descriptor &alt) {
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const auto &ep = alt.endpoint[e];
        if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK &&
            (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT)
            return ep.bEndpointAddress;
    }
    return 0;
}

// For the bridges the first fitting interface ends the search. CDC-ACM needs a pair, so the loop
// goes on through all interfaces and collects the two halves in whatever order they come.
SerialLayout findLayout(const libusb_config_descriptor *config, BridgeKind kind) {
    SerialLayout layout;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &itf = config->interface[i];
        if (itf.num_altsetting < 1) continue;
        // Only the first alternate setting is considered, as nothing in this driver switches an
        // interface to another one.
        const libusb_interface_descriptor &alt = itf.altsetting[0];
        if (kind != BridgeKind::CdcAcm) {
            // The bridges speak on a vendor-specific interface with a bulk output endpoint.
            const std::uint8_t ep = bulkOutEndpoint(alt);
            if (alt.bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC && ep != 0) {
                layout.controlInterface = layout.dataInterface = alt.bInterfaceNumber;
                layout.outEndpoint = ep;
                return layout;
            }
            continue;
        }
        // The checks for a negative number keep the first match, so a second ACM port on the same
        // device does not replace the first.
        if (alt.bInterfaceClass == LIBUSB_CLASS_COMM && alt.bInterfaceSubClass == 0x02 /* ACM */ &&
            layout.controlInterface < 0) {
            layout.controlInterface = alt.bInterfaceNumber;
        } else if (alt.bInterfaceClass == LIBUSB_CLASS_DATA && layout.dataInterface < 0) {
            const std::uint8_t ep = bulkOutEndpoint(alt);
            if (ep != 0) {
                layout.dataInterface = alt.bInterfaceNumber;
                layout.outEndpoint = ep;
            }
        }
    }
    // Half a pair is reported as nothing found, which makes open refuse the device before it
    // claims anything.
    if (kind == BridgeKind::CdcAcm && (layout.controlInterface < 0 || layout.dataInterface < 0)) return {};
    return layout;
}

// Returns a handle the caller must close, or null when no device fits or the matching one can't be
// opened. It throws only when the device list itself is unavailable.
libusb_device_handle *openExact(libusb_context *ctx, const DeviceEntry &want) {
    // The usual case, one printer of its kind: open by vendor and product id.
    libusb_device_handle *handle = libusb_open_device_with_vid_pid(ctx, static_cast<std::uint16_t>(want.vendorId),
                                                                   static_cast<std::uint16_t>(want.productId));
    if (handle) {
        libusb_device *dev = libusb_get_device(handle);
        // Opening by ids yields the first match, which may be a twin of the wanted device, so its
        // address is compared as well. A bus number of 0 matches every bus.
        if (libusb_get_device_address(dev) == want.address &&
            (want.busNumber == 0 || libusb_get_bus_number(dev) == want.busNumber))
            return handle;
        libusb_close(handle);
        handle = nullptr;
    }
    // Several devices share the ids: open the one at the chosen address.
    libusb_device **list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    if (n < 0) throw UsbError("Cannot list USB devices: " + usbErrorText(static_cast<int>(n)));
    // Starts as an error so that a loop without a match ends in the null return below.
    int rc = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device *dev = list[i];
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != 0) continue;
        // The ids are compared along with the address because addresses are handed out anew after
        // replugging, and the old one may now belong to a different device.
        if (desc.idVendor != want.vendorId || desc.idProduct != want.productId) continue;
        if (libusb_get_device_address(dev) != want.address) continue;
        if (want.busNumber != 0 && libusb_get_bus_number(dev) != want.busNumber) continue;
        rc = libusb_open(dev, &handle);
        break;
    }
    // The 1 drops the list's reference to each device. An opened handle holds a reference of its
    // own and stays valid.
    libusb_free_device_list(list, 1);
    if (rc != 0) return nullptr;
    return handle;
}

} // namespace

// Ids found in no table count as CDC-ACM. This is an assumption that findLayout tests later
// against the descriptors.
BridgeKind bridgeKindFor(int vendorId, int productId) {
    if (inTable(kCp210xIds, vendorId, productId)) return BridgeKind::Cp210x;
    if (inTable(kPl2303Ids, vendorId, productId)) return BridgeKind::Pl2303;
    if (inTable(kCh34xIds, vendorId, productId)) return BridgeKind::Ch34x;
    return BridgeKind::CdcAcm;
}

const char *bridgeKindName(BridgeKind kind) {
    switch (kind) {
    case BridgeKind::Cp210x: return "CP210x";
    case BridgeKind::Pl2303: return "PL2303";
    case BridgeKind::Ch34x: return "CH34x";
    case BridgeKind::CdcAcm: return "CDC-ACM";
    }
    return "?";
}

// Tries clock dividers from 4 up to 4096 and takes the first whose divisor fits. For 9600 baud, 4
// and 8 give 1250 and 625, which are too large; 32 gives 156, so the result is 0x6486 and the real
// rate about 9615. Rates below 46 or above 8000000 give -1.
int ch34xBaudRegister(int baudRate) {
    if (baudRate <= 0) return -1;
    constexpr double kClock = 48000000.0;
    // Finest clock first: prescaler 3 with the extra factor gives a divider of 4.
    for (int ps = 3; ps >= 0; --ps) {
        for (int fact = 1; fact >= 0; --fact) {
            // The smallest divider leaves the largest divisor, and so the smallest rounding error;
            // hence the loops count down.
            const int clockDiv = 1 << (12 - 3 * ps - fact);
            const long div = std::lround(kClock / (static_cast<double>(clockDiv) * baudRate));
            // The divisor is stored as 256 - div in one byte, so 256 becomes 0 and 2 becomes 254.
            if (div >= 2 && div <= 256) {
                // Bit 7 makes the chip send at once instead of waiting for a full packet.
                return static_cast<int>(((256 - div) << 8) | (fact << 2) | ps | 0x80);
            }
        }
    }
    return -1;
}

Context::Context() {
    const int rc = libusb_init(&m_ctx);
    if (rc != 0) {
        m_ctx = nullptr;
        throw UsbError("Cannot start USB access: " + usbErrorText(rc));
    }
}

Context::~Context() {
    if (m_ctx) libusb_exit(m_ctx);
}

std::vector<DeviceEntry> Context::listDevices() const {
    libusb_device **list = nullptr;
    const ssize_t n = libusb_get_device_list(m_ctx, &list);
    // Checked before reserve, where a negative count would turn into a huge unsigned size.
    if (n < 0) throw UsbError("Cannot list USB devices: " + usbErrorText(static_cast<int>(n)));
    std::vector<DeviceEntry> out;
    out.reserve(static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc{};
        // A device whose descriptor can't be read is left out instead of failing the whole
        // listing.
        if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
        DeviceEntry e;
        e.busNumber = libusb_get_bus_number(list[i]);
        e.address = libusb_get_device_address(list[i]);
        e.vendorId = desc.idVendor;
        e.productId = desc.idProduct;
        out.push_back(e);
    }
    libusb_free_device_list(list, 1);
    return out;
}

std::unique_ptr<SerialDevice> SerialDevice::open(std::shared_ptr<Context> context, const DeviceEntry &device) {
    // Held by a unique_ptr from the start, so every throw below runs the destructor, and close
    // gives back whatever was opened or claimed up to then. The constructor is private, which
    // rules out make_unique.
    std::unique_ptr<SerialDevice> port(new SerialDevice);
    // The session has to outlive the handle: the destructor calls close first, and the context
    // reference is dropped afterwards with the members.
    port->m_context = std::move(context);
    port->m_kind = bridgeKindFor(device.vendorId, device.productId);

    port->m_handle = openExact(port->m_context->get(), device);
    if (!port->m_handle) throw UsbError("Cannot open " + describe(device));

    libusb_config_descriptor *config = nullptr;
    int rc = libusb_get_config_descriptor(libusb_get_device(port->m_handle), 0, &config);
    if (rc != 0) throw UsbError("Cannot read the descriptors of " + describe(device) + ": " + usbErrorText(rc));
    // The layout holds copied numbers, not pointers, so the descriptor can be freed right away,
    // before the check that may throw.
    const SerialLayout layout = findLayout(config, port->m_kind);
    libusb_free_config_descriptor(config);
    if (layout.dataInterface < 0)
        throw UsbError(describe(device) + " offers no " + bridgeKindName(port->m_kind) +
                       " serial interface; it was left untouched");
    port->m_controlInterface = layout.controlInterface;
    port->m_dataInterface = layout.dataInterface;
    port->m_outEndpoint = layout.outEndpoint;

    // Only the serial interfaces found above are taken over from a kernel driver
    // (and handed back when released).
    libusb_set_auto_detach_kernel_driver(port->m_handle, 1);
    // The bridges use one interface for both roles, and it is claimed once; CDC-ACM claims two.
    std::vector<int> wanted{port->m_controlInterface};
    if (port->m_dataInterface != port->m_controlInterface) wanted.push_back(port->m_dataInterface);
    for (int itf : wanted) {
        rc = libusb_claim_interface(port->m_handle, itf);
        if (rc != 0)
            throw UsbError("Cannot claim interface " + std::to_string(itf) + " of " + describe(device) + ": " +
                           usbErrorText(rc));
        // Recorded one at a time, so that if the second claim fails, close still releases the
        // first.
        port->m_claimed.push_back(itf);
    }
    port->startBridge();
    return port;
}

SerialDevice::~SerialDevice() { close(); }

// Sends a host-to-device request; callers must pass a requestType with the top bit clear. The
// buffer is then only read, which is why casting away const is allowed.
void SerialDevice::controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, const std::uint8_t *data, std::uint16_t length) {
    if (!m_handle) throw UsbError("The USB serial port is closed");
    const int rc = libusb_control_transfer(m_handle, requestType, request, value, index,
                                           const_cast<unsigned char *>(data), length, kControlTimeoutMs);
    if (rc < 0)
        throw UsbError(std::string(bridgeKindName(m_kind)) + " control request " + hex4(request) +
                       " failed: " + usbErrorText(rc));
}

// Reads one byte with a vendor request to the device; the top bit of 0xC0 marks the direction
// towards the host.
std::uint8_t SerialDevice::vendorRead(std::uint16_t value) {
    unsigned char byte = 0;
    const int rc = libusb_control_transfer(m_handle, 0xC0, 0x01, value, 0, &byte, 1, kControlTimeoutMs);
    if (rc < 0) throw UsbError("PL2303 vendor read " + hex4(value) + " failed: " + usbErrorText(rc));
    return byte;
}

// Called by open once the interfaces are claimed. A step that fails throws, and open then gives
// the device up. CDC-ACM needs no request here.
void SerialDevice::startBridge() {
    switch (m_kind) {
    case BridgeKind::Cp210x:
        // Request type 0x41 is a vendor request aimed at an interface, so the index carries the
        // interface number. Value 1 enables it; close sends 0.
        controlOut(0x41, 0x00 /* IFC_ENABLE */, 0x0001, static_cast<std::uint16_t>(m_dataInterface));
        break;
    // The order matters, and the reads belong to the sequence even though their results are not
    // used.
    case BridgeKind::Pl2303: {
        // The chip's start-up handshake: vendor reads and writes of its setup registers.
        vendorRead(0x8484);
        controlOut(0x40, 0x01, 0x0404, 0);
        vendorRead(0x8484);
        vendorRead(0x8383);
        vendorRead(0x8484);
        controlOut(0x40, 0x01, 0x0404, 1);
        vendorRead(0x8484);
        vendorRead(0x8383);
        controlOut(0x40, 0x01, 0x0000, 1);
        controlOut(0x40, 0x01, 0x0001, 0);
        controlOut(0x40, 0x01, 0x0002, 0x44);
        break;
    }
    case BridgeKind::Ch34x:
        controlOut(0x40, 0xA1 /* serial init */, 0, 0);
        break;
    case BridgeKind::CdcAcm:
        break;
    }
}

void SerialDevice::setLine(const LineSettings &line) {
    // Checked before the switch, so every kind gets 5 to 8. The CH34x branch relies on this when
    // it subtracts 5.
    if (line.dataBits < 5 || line.dataBits > 8) throw UsbError("Unsupported data bits: " + std::to_string(line.dataBits));
    switch (m_kind) {
    case BridgeKind::Cp210x: {
        const auto rate = static_cast<std::uint32_t>(line.baudRate);
        const std::uint8_t rateBytes[4] = {static_cast<std::uint8_t>(rate & 0xFF), static_cast<std::uint8_t>((rate >> 8) & 0xFF),
                                           static_cast<std::uint8_t>((rate >> 16) & 0xFF), static_cast<std::uint8_t>((rate >> 24) & 0xFF)};
        controlOut(0x41, 0x1E /* SET_BAUDRATE */, 0, static_cast<std::uint16_t>(m_dataInterface), rateBytes, 4);
        std::uint16_t stop = line.stopBits == UsbStopBits::One ? 0 : line.stopBits == UsbStopBits::OnePointFive ? 1 : 2;
        std::uint16_t parity = 0;
        switch (line.parity) {
        case UsbParity::None: parity = 0; break;
        case UsbParity::Odd: parity = 1; break;
        case UsbParity::Even: parity = 2; break;
        case UsbParity::Mark: parity = 3; break;
        case UsbParity::Space: parity = 4; break;
        }
        // Stop bits sit in the low four bits, parity in the next four and data bits in the high
        // byte: 8 data bits, no parity and one stop bit give 0x0800; 7, even and two give 0x0722.
        const auto value = static_cast<std::uint16_t>(stop | (parity << 4) | (line.dataBits << 8));
        controlOut(0x41, 0x03 /* SET_LINE_CTL */, value, static_cast<std::uint16_t>(m_dataInterface));
        break;
    }
    case BridgeKind::Pl2303:
    case BridgeKind::CdcAcm: {
        std::uint8_t coding[7];
        lineCoding(line, coding);
        // The index names the interface that the class request is for: the CDC control interface,
        // not the data one, and 0 on a PL2303.
        const auto index = static_cast<std::uint16_t>(m_kind == BridgeKind::CdcAcm ? m_controlInterface : 0);
        controlOut(0x21, 0x20 /* SET_LINE_CODING */, 0, index, coding, sizeof coding);
        break;
    }
    case BridgeKind::Ch34x: {
        // Worked out before anything is sent, so an unreachable rate throws with the chip's
        // settings unchanged.
        const int baud = ch34xBaudRegister(line.baudRate);
        if (baud < 0) throw UsbError("CH34x cannot run at " + std::to_string(line.baudRate) + " baud");
        std::uint16_t lcr = 0x80 | 0x40;                   // receiver and transmitter on
        // 5 to 8 data bits become 0 to 3 in the lowest two bits. With 8 bits, no parity and one
        // stop bit the register is 0xC3; with 7 bits and even parity it is 0xDA.
        lcr |= static_cast<std::uint16_t>(line.dataBits - 5);
        switch (line.parity) {
        case UsbParity::None: break;
        case UsbParity::Odd: lcr |= 0x08; break;
        case UsbParity::Even: lcr |= 0x08 | 0x10; break;
        case UsbParity::Mark: lcr |= 0x08 | 0x20; break;
        case UsbParity::Space: lcr |= 0x08 | 0x30; break;
        }
        // A single bit stands for both settings longer than one stop bit.
        if (line.stopBits != UsbStopBits::One) lcr |= 0x04;
        controlOut(0x40, 0x9A /* write register */, 0x1312, static_cast<std::uint16_t>(baud));
        controlOut(0x40, 0x9A, 0x2518, lcr);
        break;
    }
    }
}

void SerialDevice::write(const std::uint8_t *data, std::size_t size) {
    if (!m_handle) throw UsbError("The USB serial port is closed");
    // Comes after the handle check, so a closed port is reported even for empty data. An open one
    // sends nothing, not even a zero-length packet.
    if (size == 0) return;
    // libusb takes the length as an int; the limit keeps the cast below from overflowing.
    if (size > static_cast<std::size_t>(INT32_MAX)) throw UsbError("Too much data for one USB write");
    // Room for the bridge to pass the bytes on at serial speed before the transfer gives up.
    const unsigned timeoutMs = 5000 + static_cast<unsigned>(size / 10);
    int transferred = 0;
    const int rc = libusb_bulk_transfer(m_handle, m_outEndpoint, const_cast<unsigned char *>(data),
                                        static_cast<int>(size), &transferred, timeoutMs);
    if (rc != 0) throw UsbError("USB write failed: " + usbErrorText(rc));
    if (static_cast<std::size_t>(transferred) != size)
        throw UsbError("USB write incomplete: " + std::to_string(transferred) + " of " + std::to_string(size) + " bytes");
}

// Can be called again, or by the destructor after an explicit call: the null handle ends it at
// once.
void SerialDevice::close() {
    if (!m_handle) return;
    // Calls libusb directly and ignores the result, because controlOut throws and this also runs
    // in the destructor. With nothing claimed, open failed before enabling the chip, so there is
    // nothing to switch off.
    if (m_kind == BridgeKind::Cp210x && !m_claimed.empty()) {
        libusb_control_transfer(m_handle, 0x41, 0x00, 0x0000, static_cast<std::uint16_t>(m_dataInterface), nullptr, 0,
                                kControlTimeoutMs);
    }
    // Released in reverse order of claiming and before the handle is closed; the release is also
    // what lets libusb reattach a kernel driver it had detached.
    for (auto it = m_claimed.rbegin(); it != m_claimed.rend(); ++it) libusb_release_interface(m_handle, *it);
    m_claimed.clear();
    libusb_close(m_handle);
    m_handle = nullptr;
}

} // namespace platform::usb
