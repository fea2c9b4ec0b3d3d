// The libusb serial driver against emulated USB devices: umockdev lists the devices and
// passes the driver's usbfs calls to the fake device below, which answers them and keeps
// the control requests and the bulk bytes it saw. Runs under umockdev-wrapper.
#include "usb_serial_driver.h"
#include "usb_serial_linux.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <cstddef>
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

namespace {

using platform::usb::BridgeKind;

// QCoro::waitFor never returns for a task that throws: catch inside a coroutine instead.
QCoro::Task<bool> throwsRuntimeError(QCoro::Task<> task) {
    try {
        // The task's exception comes out of this co_await, which is why the catch works here. Task
        // can only be moved, hence std::move. An exception of another type is not caught and
        // leaves the coroutine.
        co_await std::move(task);
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}

// One control transfer as the fake saw it. The length field is not kept, and data stays empty for
// input requests, so an expected input request is written with {}.
struct ControlRequest {
    int requestType;
    int request;
    int value;
    int index;
    std::vector<std::uint8_t> data;   // the bytes sent with an output request

    // Compares member by member, which lets the tests compare whole request lists with EXPECT_EQ.
    bool operator==(const ControlRequest &) const = default;
};

// Lets gtest print a mismatch in readable form. The bytes are cast to int because they would
// otherwise print as characters, and std::dec puts the stream back for whatever is written next.
std::ostream &operator<<(std::ostream &os, const ControlRequest &c) {
    os << std::hex << "{" << c.requestType << " " << c.request << " " << c.value << " " << c.index << " [";
    for (auto b : c.data) os << int(b) << " ";
    return os << "]}" << std::dec;
}

// One emulated device: answers the usbfs requests of the driver.
struct FakeDevice {
    // handleIoctl holds this for a whole request, and readers take it too, so no one sees a
    // half-written record. It is not recursive: a test that holds it must not call sawAny or
    // clear.
    std::mutex mutex;
    std::vector<ControlRequest> control;
    std::vector<std::uint8_t> bulkOut;
    // Interface numbers in the order of the calls, with one entry for each claim, so a double
    // claim shows up as two entries.
    std::vector<int> claimed;
    std::vector<int> released;
    // The code of each ioctl, stored before it is examined, so requests that the fake turns down
    // are included.
    std::vector<unsigned long> requests;
    // Submitted transfers that have not been collected yet, oldest first. Each entry owns a
    // reference, which the reap gives back.
    std::deque<UMockdevIoctlData *> finished;
    bool failBulk = false;

    void clear() {
        std::lock_guard lock(mutex);
        control.clear();
        bulkOut.clear();
        claimed.clear();
        released.clear();
        requests.clear();
        // Reset along with the records, so the test that makes bulk transfers fail does not affect
        // the next one.
        failBulk = false;
    }
    bool sawAny(std::initializer_list<unsigned long> codes) {
        std::lock_guard lock(mutex);
        for (auto r : requests)
            for (auto c : codes)
                if (r == c) return true;
        return false;
    }
};

// Answers one usbfs call. Each path completes the client exactly once and returns TRUE to say that
// the call was handled. A case that cannot resolve its argument leaves the switch with break and
// ends in EFAULT at the bottom.
gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer userData) {
    auto *dev = static_cast<FakeDevice *>(userData);
    std::lock_guard lock(dev->mutex);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    // This holds the caller's pointer. Resolving it gives a local copy of the memory it points to,
    // and changes made there go back to the caller when the call completes.
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    dev->requests.push_back(request);
    GError *error = nullptr;

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), &error);
        if (!caps) break;
        // libusb reads these flags to decide how it splits bulk transfers. Without a packet size
        // limit it need not cut a long write into small pieces.
        const guint32 value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        memcpy(caps->data, &value, sizeof value);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        UMockdevIoctlData *itf = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), &error);
        if (!itf) break;
        unsigned int number = 0;
        memcpy(&number, itf->data, sizeof number);
        (request == USBDEVFS_CLAIMINTERFACE ? dev->claimed : dev->released).push_back(static_cast<int>(number));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Detaches a driver and claims the interface in a single call. It goes into the same list as a
    // plain claim, so claims and releases balance whichever call libusb uses.
    case USBDEVFS_DISCONNECT_CLAIM: {
        UMockdevIoctlData *dc = umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_disconnect_claim), &error);
        if (!dc) break;
        dev->claimed.push_back(static_cast<int>(reinterpret_cast<struct usbdevfs_disconnect_claim *>(dc->data)->interface));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // ENODATA is what the kernel answers for an interface without a driver, and libusb takes it to
    // mean that there is nothing to detach.
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to any interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return TRUE;
    // The transfer is carried out at once but only queued here. As with real usbfs, the submit
    // call just accepts it, and the outcome is read from the URB when it is reaped.
    case USBDEVFS_SUBMITURB: {
        UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_urb), &error);
        if (!urbData) break;
        auto *urb = reinterpret_cast<struct usbdevfs_urb *>(urbData->data);
        UMockdevIoctlData *buffer = nullptr;
        if (urb->buffer_length > 0) {
            // Follows the pointer stored inside the URB, hence the offset of its buffer member.
            buffer = umockdev_ioctl_data_resolve(urbData, offsetof(struct usbdevfs_urb, buffer),
                                                 static_cast<gsize>(urb->buffer_length), &error);
            if (!buffer) break;
        }
        urb->status = 0;
        urb->actual_length = 0;
        // A control buffer starts with the 8-byte setup packet and its data comes after, so
        // anything shorter cannot be decoded.
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && buffer && buffer->data_len >= 8) {
            const std::uint8_t *setup = buffer->data;
            // The 16-bit fields arrive low byte first: value bytes 0x12 and 0x13 become 0x1312.
            ControlRequest c{setup[0], setup[1], setup[2] | (setup[3] << 8), setup[4] | (setup[5] << 8), {}};
            const int length = setup[6] | (setup[7] << 8);
            // The top bit of the request type means device to host. Such reads are answered with
            // zeros, bounded by both the requested length and the buffer, so what the driver does
            // after a read is tested for a zero answer only.
            if (setup[0] & 0x80) {
                for (int i = 0; i < length && 8 + i < buffer->data_len; ++i) buffer->data[8 + i] = 0x00;
            } else {
                c.data.assign(setup + 8, setup + 8 + std::min(length, buffer->data_len - 8));
            }
            // Counts the data alone, without the 8 setup bytes.
            urb->actual_length = length;
            dev->control.push_back(c);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && !(urb->endpoint & 0x80) && buffer) {
            // The submit call still succeeds. The stall is reported in the URB's status, so the
            // driver meets it on completion, as it would with real hardware.
            if (dev->failBulk) {
                urb->status = -EPIPE;
            } else {
                // Appended, so a write that is split over several transfers still reads back as
                // one stream.
                dev->bulkOut.insert(dev->bulkOut.end(), buffer->data, buffer->data + buffer->data_len);
                urb->actual_length = buffer->data_len;
            }
        }
        // The queue takes its own reference, because the URB has to outlive this call until it is
        // reaped.
        dev->finished.push_back(UMOCKDEV_IOCTL_DATA(g_object_ref(urbData)));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Nothing has finished yet. EAGAIN tells libusb to try again later and is not treated as a
        // failed transfer.
        if (dev->finished.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        }
        UMockdevIoctlData *urbData = dev->finished.front();
        dev->finished.pop_front();
        UMockdevIoctlData *slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), &error);
        if (!slot) break;
        // Reaping hands back the address of the URB that was submitted, which is how libusb finds
        // the transfer it belongs to.
        umockdev_ioctl_data_set_ptr(slot, 0, urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        // Dropped only after the completion, which still has to copy the status and the data back
        // to the caller.
        g_object_unref(urbData);
        return TRUE;
    }
    default:
        // The kernel's usual answer for an ioctl it does not support.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    // Reached only by break, after a failed resolve. The error is checked because it may not have
    // been set.
    if (error) g_error_free(error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return TRUE;
}

// Descriptors as the kernel shows them in sysfs: the device descriptor, then the
// configuration with its interfaces and endpoints.
std::string hex(const std::vector<int> &bytes) {
    std::string out;
    char buf[4];
    for (int b : bytes) {
        // The mask keeps a value to two digits; with the closing zero that is three of the four
        // characters in the buffer.
        std::snprintf(buf, sizeof buf, "%02x", b & 0xFF);
        out += buf;
    }
    return out;
}

// The 18-byte USB device descriptor (0x12 is its length). Ids are stored low byte first, so 0x10C4
// becomes C4 10. A class of 0 leaves the class to the interfaces.
std::vector<int> deviceDescriptor(int vid, int pid, int cls) {
    return {0x12, 0x01, 0x00, 0x02, cls, 0x00, 0x00, 0x40, vid & 0xFF, vid >> 8, pid & 0xFF, pid >> 8,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
}

// Puts the 9-byte configuration header before the parts, with the total length worked out. For
// cp210x that is 9 + 9 + 7 + 7 = 32. The interface count is not derived, so it must match the itf
// parts passed in.
std::vector<int> config(const std::vector<std::vector<int>> &parts, int interfaces) {
    std::vector<int> body;
    for (const auto &p : parts) body.insert(body.end(), p.begin(), p.end());
    const int total = 9 + static_cast<int>(body.size());
    std::vector<int> out{0x09, 0x02, total & 0xFF, total >> 8, interfaces, 0x01, 0x00, 0x80, 0x32};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<int> itf(int number, int endpoints, int cls, int sub, int proto) {
    return {0x09, 0x04, number, 0x00, endpoints, cls, sub, proto, 0x00};
}
// The top bit of the address marks an input endpoint. Type 2 is bulk and 3 is interrupt, and only
// the latter gets a polling interval. The packet size is 64 bytes.
std::vector<int> ep(int address, int type) { return {0x07, 0x05, address, type, 0x40, 0x00, type == 3 ? 0x10 : 0x00}; }

// The name is the key in fakes(). The address goes into the sysfs path, the device node and the
// listed entry, so it must be unique among the devices.
struct EmulatedDevice {
    const char *name;
    int address;
    int vid;
    int pid;
    std::vector<int> descriptors;
};

std::vector<EmulatedDevice> emulatedDevices() {
    // Takes its first list by value, so it can append to that copy and return it.
    auto plus = [](std::vector<int> a, const std::vector<int> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"cp210x", 2, 0x10C4, 0xEA60,
         plus(deviceDescriptor(0x10C4, 0xEA60, 0), config({itf(0, 2, 0xFF, 0, 0), ep(0x81, 2), ep(0x01, 2)}, 1))},
        {"pl2303", 3, 0x067B, 0x2303,
         plus(deviceDescriptor(0x067B, 0x2303, 0),
              config({itf(0, 3, 0xFF, 0, 0), ep(0x81, 3), ep(0x02, 2), ep(0x83, 2)}, 1))},
        {"ch34x", 4, 0x1A86, 0x7523,
         plus(deviceDescriptor(0x1A86, 0x7523, 0xFF),
              config({itf(0, 3, 0xFF, 1, 2), ep(0x82, 2), ep(0x02, 2), ep(0x81, 3)}, 1))},
        {"cdc", 5, 0x0483, 0x5740,
         plus(deviceDescriptor(0x0483, 0x5740, 0x02),
              config({itf(0, 1, 0x02, 0x02, 0x01), ep(0x82, 3), itf(1, 2, 0x0A, 0, 0), ep(0x01, 2), ep(0x81, 2)}, 2))},
        {"keyboard", 6, 0x046D, 0xC31C,
         plus(deviceDescriptor(0x046D, 0xC31C, 0), config({itf(0, 1, 0x03, 0x01, 0x01), ep(0x81, 3)}, 1))},
        {"disk", 7, 0x0781, 0x5567,
         plus(deviceDescriptor(0x0781, 0x5567, 0), config({itf(0, 2, 0x08, 0x06, 0x50), ep(0x81, 2), ep(0x02, 2)}, 1))},
    };
}

// Writes the device in umockdev's record format: P is the sysfs path, N the node, E a property, A
// a text attribute and H a binary one in hex. The doubled backslash puts a literal \n into the
// record, which umockdev turns into a line break. The node number must match the one
// SetUpTestSuite attaches.
std::string deviceRecord(const EmulatedDevice &d) {
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "P: /devices/pci0000:00/0000:00:14.0/usb1/1-%d\n"
                  "N: bus/usb/001/%03d\n"
                  "E: SUBSYSTEM=usb\n"
                  "E: DEVTYPE=usb_device\n"
                  "E: DEVNAME=/dev/bus/usb/001/%03d\n"
                  "E: BUSNUM=001\n"
                  "E: DEVNUM=%03d\n"
                  "E: PRODUCT=%x/%x/100\n"
                  "A: busnum=1\\n\n"
                  "A: devnum=%d\\n\n"
                  "A: idVendor=%04x\\n\n"
                  "A: idProduct=%04x\\n\n"
                  "A: bConfigurationValue=1\\n\n"
                  "A: bNumConfigurations=1\\n\n"
                  "A: speed=12\\n\n",
                  d.address, d.address, d.address, d.address, d.vid, d.pid, d.address, d.vid, d.pid);
    // The descriptors are added outside the fixed buffer, so their length is not bounded by its
    // size.
    return std::string(buf) + "H: descriptors=" + hex(d.descriptors) + "\n";
}

class UsbSerialUmockdevTest : public ::testing::Test {
protected:
    // Runs once for all tests here, and so before any of them creates a libusb context. A device
    // that cannot be added is reported and passed over, and the rest are still set up.
    static void SetUpTestSuite() {
        testbed = umockdev_testbed_new();
        for (const auto &d : emulatedDevices()) {
            GError *error = nullptr;
            const std::string record = deviceRecord(d);
            if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
                ADD_FAILURE() << "cannot add " << d.name << ": " << (error ? error->message : "?");
                continue;
            }
            auto *fake = new FakeDevice;
            auto *handler = umockdev_ioctl_base_new();
            // The handler gets the fake as a bare pointer and does not own it, which sets the
            // order of the teardown.
            g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), fake);
            char node[64];
            std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", d.address);
            if (!umockdev_testbed_attach_ioctl(testbed, node, handler, &error))
                ADD_FAILURE() << "cannot attach " << node << ": " << (error ? error->message : "?");
            fakes()[d.name] = fake;
            handlers.push_back(handler);
        }
    }
    static void TearDownTestSuite() {
        // Handlers and testbed go first and the fakes last, so no handler is left with a pointer
        // to a deleted fake.
        for (auto *h : handlers) g_object_unref(h);
        handlers.clear();
        g_clear_object(&testbed);
        for (auto &[name, fake] : fakes()) delete fake;
        fakes().clear();
    }
    void SetUp() override {
        if (!umockdev_in_mock_environment()) GTEST_SKIP() << "needs umockdev-wrapper";
        // The fakes are shared by the tests, so their records are emptied before each one.
        for (auto &[name, fake] : fakes()) fake->clear();
    }

    static std::map<std::string, FakeDevice *> &fakes() {
        static std::map<std::string, FakeDevice *> map;
        return map;
    }
    // Bus 1 matches the "001" of the device records. An unknown name gives a default entry that
    // belongs to no emulated device.
    static platform::usb::DeviceEntry entry(const char *name) {
        for (const auto &d : emulatedDevices())
            if (std::string(d.name) == name) return {1, d.address, d.vid, d.pid};
        return {};
    }

    static inline UMockdevTestbed *testbed = nullptr;
    static inline std::vector<UMockdevIoctlBase *> handlers;
};

TEST_F(UsbSerialUmockdevTest, ListsEveryDeviceWithAddressAndIds) {
    auto context = std::make_shared<platform::usb::Context>();
    const auto devices = context->listDevices();
    for (const auto &want : emulatedDevices()) {
        // Searches instead of comparing lists, so neither the order nor further devices such as
        // hubs matter.
        const bool found = std::any_of(devices.begin(), devices.end(), [&](const platform::usb::DeviceEntry &d) {
            return d.address == want.address && d.vendorId == want.vid && d.productId == want.pid && d.busNumber == 1;
        });
        EXPECT_TRUE(found) << want.name;
    }
}

// openAndLine is only the beginning of the expected traffic; requests sent after it are not
// compared. dataInterface is the interface with the bulk endpoints.
struct BridgeCase {
    const char *device;
    BridgeKind kind;
    std::vector<ControlRequest> openAndLine;   // control requests of open and the 115200 8N1 line
    int dataInterface;
};

TEST_F(UsbSerialUmockdevTest, EachBridgeGetsItsOwnLineSettingAndTheBulkBytes) {
    // 115200 is 0x0001C200, sent low byte first as 00 C2 01 00.
    const std::vector<std::uint8_t> coding{0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x08};   // 115200, 1 stop, none, 8
    // Expected requests stand in the order they are sent. cp210x sends the rate as the same four
    // bytes, pl2303 and cdc send the whole coding, and ch34x sends the register value 0x9887 that
    // the last test checks. Only cdc has its bulk endpoints on interface 1; its interface 0
    // carries the control side.
    const std::vector<BridgeCase> cases = {
        {"cp210x", BridgeKind::Cp210x,
         {{0x41, 0x00, 0x0001, 0, {}}, {0x41, 0x1E, 0, 0, {0x00, 0xC2, 0x01, 0x00}}, {0x41, 0x03, 0x0800, 0, {}}}, 0},
        {"pl2303", BridgeKind::Pl2303,
         {{0xC0, 0x01, 0x8484, 0, {}}, {0x40, 0x01, 0x0404, 0, {}}, {0xC0, 0x01, 0x8484, 0, {}},
          {0xC0, 0x01, 0x8383, 0, {}}, {0xC0, 0x01, 0x8484, 0, {}}, {0x40, 0x01, 0x0404, 1, {}},
          {0xC0, 0x01, 0x8484, 0, {}}, {0xC0, 0x01, 0x8383, 0, {}}, {0x40, 0x01, 0x0000, 1, {}},
          {0x40, 0x01, 0x0001, 0, {}}, {0x40, 0x01, 0x0002, 0x44, {}}, {0x21, 0x20, 0, 0, coding}},
         0},
        {"ch34x", BridgeKind::Ch34x,
         {{0x40, 0xA1, 0, 0, {}}, {0x40, 0x9A, 0x1312, 0x9887, {}}, {0x40, 0x9A, 0x2518, 0x00C3, {}}}, 0},
        {"cdc", BridgeKind::CdcAcm, {{0x21, 0x20, 0, 0, coding}}, 1},
    };
    // Holds a zero byte in the middle, so a write that stopped at a string end would be noticed.
    const std::vector<std::uint8_t> payload{0x1B, 0x40, 'O', 'K', 0x00, 0x0A, 0x1B, 0x64, 0x03};

    auto context = std::make_shared<platform::usb::Context>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        FakeDevice *fake = fakes()[c.device];
        auto port = platform::usb::SerialDevice::open(context, entry(c.device));
        EXPECT_EQ(port->kind(), c.kind);
        port->setLine({115200, 8, platform::UsbStopBits::One, platform::UsbParity::None});
        port->write(payload.data(), payload.size());
        // Closed before the checks, so the releases are already on record.
        port->close();

        // Taken only after the driver has finished: handleIoctl needs the same lock, so holding it
        // during a driver call would block that call for good.
        std::lock_guard lock(fake->mutex);
        EXPECT_EQ(fake->control.size() >= c.openAndLine.size(), true);
        // The shorter length is used, so too few requests give a readable mismatch and not a read
        // past the end.
        const std::vector<ControlRequest> firstRequests(fake->control.begin(),
                                                        fake->control.begin() + std::min(fake->control.size(), c.openAndLine.size()));
        EXPECT_EQ(firstRequests, c.openAndLine);
        EXPECT_EQ(fake->bulkOut, payload);
        EXPECT_NE(std::find(fake->claimed.begin(), fake->claimed.end(), c.dataInterface), fake->claimed.end());
        // Compared without order: interfaces may be released in another sequence, but each claim
        // needs its release.
        EXPECT_EQ(std::multiset<int>(fake->claimed.begin(), fake->claimed.end()),
                  std::multiset<int>(fake->released.begin(), fake->released.end()));
    }
}

TEST_F(UsbSerialUmockdevTest, DevicesWithoutASerialInterfaceAreNeverClaimed) {
    auto context = std::make_shared<platform::usb::Context>();
    for (const char *name : {"keyboard", "disk"}) {
        SCOPED_TRACE(name);
        // Caught by hand, not with EXPECT_THROW, because the message is checked as well.
        try {
            platform::usb::SerialDevice::open(context, entry(name));
            ADD_FAILURE() << "opened a device without a serial interface";
        } catch (const platform::usb::UsbError &e) {
            EXPECT_NE(std::string(e.what()).find("offers no CDC-ACM serial interface"), std::string::npos) << e.what();
        }
        // The refusal has to come from the descriptors alone: no claim, no driver detached and no
        // transfer, so a keyboard or disk in use is not disturbed.
        EXPECT_FALSE(fakes()[name]->sawAny({USBDEVFS_CLAIMINTERFACE, USBDEVFS_DISCONNECT_CLAIM, USBDEVFS_IOCTL,
                                            USBDEVFS_SUBMITURB}));
    }
}

TEST_F(UsbSerialUmockdevTest, FailedBulkTransferIsAnError) {
    auto context = std::make_shared<platform::usb::Context>();
    auto port = platform::usb::SerialDevice::open(context, entry("cp210x"));
    // Set after the open, so the failure falls on the write.
    fakes()["cp210x"]->failBulk = true;
    const std::uint8_t bytes[] = {'x'};
    EXPECT_THROW(port->write(bytes, sizeof bytes), platform::usb::UsbError);
}

TEST_F(UsbSerialUmockdevTest, ServiceOpensWritesAndRefusesThroughThePlatformInterface) {
    platform::LinuxUsbSerial serial;
    QCoro::waitFor(serial.init());
    const auto devices = QCoro::waitFor(serial.listDevices());
    auto find = [&](int vid) {
        // Dereferenced without a check, so it may be called only with the vendor id of an emulated
        // device.
        return *std::find_if(devices.begin(), devices.end(), [&](const platform::UsbDevice &d) { return d.vendorId == vid; });
    };
    const platform::UsbDevice printer = find(0x1A86);
    // The id is the device's bus address as decimal text; ch34x sits at address 4.
    EXPECT_EQ(printer.deviceId, QStringLiteral("4"));

    auto port = serial.createPort(printer);
    ASSERT_TRUE(QCoro::waitFor(port->open()));
    QCoro::waitFor(port->setPortParameters(115200, 8, platform::UsbStopBits::One, platform::UsbParity::None));
    QCoro::waitFor(port->write(QByteArray("\x1b@receipt", 9)));
    QCoro::waitFor(port->close());
    EXPECT_FALSE(port->isOpen());
    {
        FakeDevice *fake = fakes()["ch34x"];
        std::lock_guard lock(fake->mutex);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(fake->bulkOut.data()), int(fake->bulkOut.size())),
                  QByteArray("\x1b@receipt", 9));
    }

    auto keyboard = serial.createPort(find(0x046D));
    // The driver throws for this device, but the platform port answers false and keeps the reason
    // in errorString.
    EXPECT_FALSE(QCoro::waitFor(keyboard->open()));
    EXPECT_TRUE(keyboard->errorString().contains(QStringLiteral("offers no"))) << keyboard->errorString().toStdString();
    // Writing to a port that never opened throws inside the task, so the helper awaits it and
    // turns the exception into an answer.
    EXPECT_TRUE(QCoro::waitFor(throwsRuntimeError(keyboard->write(QByteArray("x")))));
}

TEST(Ch34xBaud, RegisterValueOfCommonRates) {
    // The high byte 0x98 is 152 = 256 - 104, and 48 MHz / (4 * 104) = 115385 baud, within 0.2 % of
    // the rate asked for.
    EXPECT_EQ(platform::usb::ch34xBaudRegister(115200), 0x9887);
    EXPECT_EQ(platform::usb::ch34xBaudRegister(9600), 0x6486);   // 48 MHz / (32 * 156) = 9615 baud
    // A rate of 0 has no divisor. The answer -1 lies outside the 16-bit register values, so it
    // cannot be mistaken for one.
    EXPECT_EQ(platform::usb::ch34xBaudRegister(0), -1);
}

} // namespace
