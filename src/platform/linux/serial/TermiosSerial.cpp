#include "platform/linux/serial/TermiosSerial.h"

#include "core/platform/SerialCodes.h"

// termios2 and BOTHER live in the kernel's headers, which clash with glibc's <termios.h>;
// everything here goes through ioctl() instead.
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vantrel {
namespace {

std::uint32_t FromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return serial::kNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
        return serial::kAccessDenied;
    case EINVAL:
        return serial::kInvalidParameter;
    default:
        return serial::kGeneralFailure;
    }
}

bool GetAttributes(int fd, termios2& t) { return ioctl(fd, TCGETS2, &t) == 0; }
bool SetAttributes(int fd, const termios2& t) { return ioctl(fd, TCSETS2, &t) == 0; }

// Raw bytes in both directions: no line editing, echo, signals or character translation.
void MakeRaw(termios2& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

// The loop Write and Read share: `move` is one write() or read() from byte `done` on; the
// running total goes to `*moved`. When the driver moves nothing, `wait` says whether to try
// again (nothing) or to end with a code.
template <typename Move, typename Wait>
std::uint32_t MoveBytes(std::size_t length, std::size_t* moved, bool endAfterData, Move move, Wait wait) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = move(done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            if (moved) *moved = done;
            if (endAfterData) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO (a general failure): the other end is gone (a pseudo-terminal's master closed, a
        // USB port unplugged).
        if (n < 0 && errno != EAGAIN) return FromErrno(errno);
        if (const std::optional<std::uint32_t> end = wait()) return *end;
    }
    return serial::kOk;
}

} // namespace

TermiosSerial::~TermiosSerial() {
    StopListener();
    Close();
    int wake = wakeFd_.exchange(-1);
    if (wake >= 0) ::close(wake);
}

std::uint32_t TermiosSerial::Open(const std::string& device, std::size_t, std::size_t, bool overlapped) {
    if (IsOpen()) return Fail(serial::kAlreadyInitialized);
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(FromErrno(errno));
    // No sharing: a second opener of the port is refused by the driver.
    ioctl(fd, TIOCEXCL);
    termios2 t{};
    if (!GetAttributes(fd, t)) {
        int e = errno;
        ::close(fd);
        return Fail(e == ENOTTY ? serial::kInvalidParameter : FromErrno(e));
    }
    MakeRaw(t);
    SetAttributes(fd, t);
    // The wake descriptor lives as long as the object: a stop may signal it while the listener
    // is closing the port.
    if (wakeFd_.load() < 0) {
        int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            int e = errno;
            ::close(fd);
            return Fail(FromErrno(e));
        }
        wakeFd_.store(wake);
    }
    overlapped_ = overlapped;
    fd_.store(fd);
    counts_ = {};
    lastModem_ = 0;
    SetEventMask(serial::kEventBreak | serial::kEventErr | serial::kEventRxChar);
    SetReadMode(0);
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::Close() {
    int fd = fd_.exchange(-1);
    if (fd < 0) return Fail(serial::kOk);
    ::close(fd);
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::Configure(std::uint32_t baud, int dataBits, int parity, int stopBits) {
    int fd = fd_.load();
    if (fd < 0) return Fail(serial::kInvalidHandle);
    termios2 t{};
    if (!GetAttributes(fd, t)) return Fail(FromErrno(errno));
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= BOTHER;
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    switch (dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // Parity errors are checked exactly when there is parity.
    if (parity != 0)
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    // One and a half stop bits do not exist here; it is sent as two, as the UARTs do.
    if (stopBits != 0) t.c_cflag |= CSTOPB;
    if (!SetAttributes(fd, t)) return Fail(FromErrno(errno));
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::SetEventMask(std::uint32_t mask) {
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    eventMask_.store(mask);
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::SetHandshake(int mode) {
    if (mode < 0 || mode > 2) return Fail(serial::kInvalidArgument);
    int fd = fd_.load();
    if (fd < 0) return Fail(serial::kInvalidHandle);
    termios2 t{};
    if (!GetAttributes(fd, t)) return Fail(FromErrno(errno));
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    if (mode == 1) t.c_cflag |= CRTSCTS;
    if (mode == 2) t.c_iflag |= IXON | IXOFF;
    if (!SetAttributes(fd, t)) return Fail(FromErrno(errno));
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::SetReadMode(int mode) {
    if (mode < 0 || mode > 1) return Fail(serial::kInvalidArgument);
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    readMode_.store(mode);
    return Fail(serial::kOk);
}

std::uint32_t TermiosSerial::BaudRate() {
    int fd = fd_.load();
    termios2 t{};
    if (fd < 0 || !GetAttributes(fd, t)) {
        Fail(fd < 0 ? serial::kInvalidHandle : FromErrno(errno));
        return 0xFFFFFFFF;
    }
    Fail(serial::kOk);
    return t.c_ospeed;
}

std::uint32_t TermiosSerial::Handshake() {
    int fd = fd_.load();
    termios2 t{};
    if (fd < 0 || !GetAttributes(fd, t)) {
        Fail(fd < 0 ? serial::kInvalidHandle : FromErrno(errno));
        return 0xFFFFFFFF;
    }
    Fail(serial::kOk);
    if (t.c_cflag & CRTSCTS) return 1;
    if ((t.c_iflag & IXON) && (t.c_iflag & IXOFF)) return 2;
    return 0;
}

std::uint32_t TermiosSerial::Write(const std::uint8_t* data, std::size_t length, std::size_t* written,
                                   int timeoutMs) {
    if (written) *written = 0;
    int fd = fd_.load();
    if (fd < 0) return Fail(serial::kInvalidHandle);
    if (!overlapped_ && timeoutMs >= 0) return Fail(serial::kInvalidFunction);
    return Fail(MoveBytes(
        length, written, false, [&](std::size_t done) { return ::write(fd, data + done, length - done); },
        [&]() -> std::optional<std::uint32_t> {
            // The driver's queue is full: wait for room within the time limit, else cancel.
            pollfd p{fd, POLLOUT, 0};
            const int ready = timeoutMs == 0 ? 0 : ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) return std::nullopt;
            if (ready > 0 && !(p.revents & (POLLERR | POLLHUP))) return std::nullopt;
            ioctl(fd, TCFLSH, TCOFLUSH);
            return serial::kTimeout;
        }));
}

std::uint32_t TermiosSerial::Read(std::uint8_t* data, std::size_t length, std::size_t* read, int timeoutMs) {
    if (read) *read = 0;
    int fd = fd_.load();
    if (fd < 0) return Fail(serial::kInvalidHandle);
    if (!overlapped_ && timeoutMs >= 0) return Fail(serial::kInvalidFunction);
    // Mode 0: a read returns what is buffered now, however little.
    const bool atOnce = readMode_.load() == 0;
    return Fail(MoveBytes(
        length, read, atOnce, [&](std::size_t done) { return ::read(fd, data + done, length - done); },
        [&]() -> std::optional<std::uint32_t> {
            // Nothing buffered (a raw tty reads 0 bytes then).
            if (atOnce) return serial::kOk;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) == 0) return serial::kTimeout;
            return std::nullopt;
        }));
}

std::uint32_t TermiosSerial::LineErrors() {
    int fd = fd_.load();
    if (fd < 0) {
        Fail(serial::kInvalidHandle);
        return 0;
    }
    serial_icounter_struct c{};
    if (ioctl(fd, TIOCGICOUNT, &c) != 0) return 0; // the driver keeps no counters (pseudo-terminals)
    std::uint32_t word = 0;
    if (counts_.known) {
        if (c.frame != counts_.frame) word |= serial::kErrorFrame;
        if (c.overrun != counts_.overrun) word |= serial::kErrorOverrun;
        if (c.parity != counts_.parity) word |= serial::kErrorParity;
        if (c.brk != counts_.brk) word |= serial::kErrorBreak;
        if (c.buf_overrun != counts_.bufOverrun) word |= serial::kErrorRxOver;
    }
    counts_ = {c.frame, c.overrun, c.parity, c.brk, c.buf_overrun, true};
    return word;
}

std::uint32_t TermiosSerial::ModemStatus() {
    int fd = fd_.load();
    int lines = 0;
    if (fd < 0 || ioctl(fd, TIOCMGET, &lines) != 0) return 0;
    std::uint32_t status = 0;
    if (lines & TIOCM_CTS) status |= serial::kModemCts;
    if (lines & TIOCM_DSR) status |= serial::kModemDsr;
    if (lines & TIOCM_RI) status |= serial::kModemRing;
    if (lines & TIOCM_CD) status |= serial::kModemRlsd;
    return status;
}

std::uint32_t TermiosSerial::PendingLineEvents(std::uint32_t& errorWord, std::uint32_t& modem) {
    errorWord = LineErrors();
    modem = ModemStatus();
    const std::uint32_t events = serial::LineEvents(errorWord, modem, lastModem_);
    lastModem_ = modem;
    return events;
}

std::uint32_t TermiosSerial::StartListener() {
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    if (listener_.joinable()) {
        if (listenerRunning_.load()) return Fail(serial::kAlreadyInitialized);
        listener_.join();
    }
    stop_.store(0);
    listenerRunning_.store(true);
    // The counters and modem lines as they are now; only later changes are events.
    std::uint32_t word, modem;
    PendingLineEvents(word, modem);
    listener_ = std::thread([this] { Listen(); });
    return Fail(serial::kOk);
}

void TermiosSerial::Wake() {
    int wake = wakeFd_.load();
    if (wake >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
}

void TermiosSerial::StopListener() {
    stop_.exchange(1);
    Wake();
    if (listener_.joinable()) {
        if (listener_.get_id() == std::this_thread::get_id()) return; // asked from a handler: it ends by itself
        listener_.join();
    }
}

void TermiosSerial::Listen() {
    std::uint32_t result = serial::kOk;
    std::uint8_t buffer[101];
    auto call = [this](std::uint32_t event, const std::uint8_t* data, std::size_t length) {
        SerialEventHandler handler = Handler();
        if (handler && handler(event, data, length) == 0) stop_.exchange(1);
    };
    while (stop_.load() == 0) {
        pollfd p[2] = {{fd_.load(), POLLIN | POLLPRI, 0}, {wakeFd_.load(), POLLIN, 0}};
        int ready = ::poll(p, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            result = FromErrno(errno);
            break;
        }
        if (p[1].revents & POLLIN) {
            std::uint64_t drained;
            [[maybe_unused]] ssize_t n = ::read(p[1].fd, &drained, sizeof drained);
        }
        if (stop_.load() != 0) break;

        std::uint32_t errorWord = 0, modem = 0;
        std::uint32_t events = PendingLineEvents(errorWord, modem);
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) events |= serial::kEventRxChar;
        events &= eventMask_.load();
        std::uint32_t modemWord = modem;
        if (events & serial::kEventBreak) call(serial::kEventBreak, nullptr, 0);
        if (events & serial::kEventCts) call(serial::kEventCts, nullptr, 0);
        if (events & serial::kEventDsr)
            call(serial::kEventDsr, reinterpret_cast<const std::uint8_t*>(&modemWord), sizeof modemWord);
        if (events & serial::kEventErr)
            call(serial::kEventErr, reinterpret_cast<const std::uint8_t*>(&errorWord), sizeof errorWord);
        if (events & serial::kEventRing) call(serial::kEventRing, nullptr, 0);
        if (events & serial::kEventRlsd) call(serial::kEventRlsd, nullptr, 0);

        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            // Everything buffered is read now; without a handler the bytes are dropped.
            bool failed = false;
            for (bool first = true;; first = false) {
                std::size_t n = 0;
                std::uint32_t code = Read(buffer, 100, &n, -1);
                if (code == serial::kOk && n == 0 && first && (p[0].revents & (POLLHUP | POLLERR)))
                    code = serial::kGeneralFailure; // hung up with nothing left to read
                if (code != serial::kOk) {
                    result = code;
                    failed = true;
                    break;
                }
                if (n == 0) break;
                buffer[n] = 0;
                if (events & serial::kEventRxChar) call(serial::kEventRxChar, buffer, n);
            }
            if (failed) break;
        }
    }
    // Stopped, or the device went away (hung up, unplugged): either way the port is closed, so
    // that an unplugged device's node is not held open.
    Close();
    if (stop_.load() != 0) result = serial::kOk;
    listenerResult_.store(result);
    listenerRunning_.store(false);
}

} // namespace vantrel
