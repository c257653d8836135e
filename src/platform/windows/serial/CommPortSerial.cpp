#include "platform/windows/serial/CommPortSerial.h"

#include "core/platform/SerialCodes.h"
#include "platform/windows/WideText.h"

#include <chrono>

namespace vantrel::windows_platform {
namespace {

// The serial layer's numbers are Windows' own, so the values pass through unchanged.
static_assert(serial::kEventRxChar == EV_RXCHAR && serial::kEventCts == EV_CTS && serial::kEventDsr == EV_DSR &&
              serial::kEventRlsd == EV_RLSD && serial::kEventBreak == EV_BREAK && serial::kEventErr == EV_ERR &&
              serial::kEventRing == EV_RING);
static_assert(serial::kErrorRxOver == CE_RXOVER && serial::kErrorOverrun == CE_OVERRUN &&
              serial::kErrorParity == CE_RXPARITY && serial::kErrorFrame == CE_FRAME &&
              serial::kErrorBreak == CE_BREAK && serial::kErrorTxFull == CE_TXFULL && serial::kErrorIo == CE_IOE &&
              serial::kErrorMode == CE_MODE);
static_assert(serial::kModemCts == MS_CTS_ON && serial::kModemDsr == MS_DSR_ON && serial::kModemRing == MS_RING_ON &&
              serial::kModemRlsd == MS_RLSD_ON);

// How long one read waits for a first byte before the listener looks at the lines again.
constexpr DWORD kFirstByteWaitMs = 500;
// What a write "at once" may take: the driver's moment to take the bytes, plus their time on the line.
constexpr DWORD kWriteGraceMs = 100;

std::uint32_t FromWin32(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
        return serial::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return serial::kAccessDenied;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return serial::kInvalidParameter;
    case ERROR_INVALID_HANDLE:
        return serial::kInvalidHandle;
    default:
        return serial::kGeneralFailure;
    }
}

// Raw bytes both ways at 8N1 without flow control; the baud rate stays as it is.
void MakeRaw(DCB& dcb) {
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // The board's native USB port counts the port as open while DTR is up.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (dcb.BaudRate == 0) dcb.BaudRate = CBR_9600;
}

class Event {
public:
    Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

CommPortSerial::CommPortSerial() : stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CommPortSerial::~CommPortSerial() {
    StopListener();
    Close();
    if (stopEvent_ != nullptr) ::CloseHandle(stopEvent_);
}

std::uint32_t CommPortSerial::Open(const std::string& device, std::size_t inputQueue, std::size_t outputQueue,
                                   bool overlapped) {
    if (IsOpen()) return Fail(serial::kAlreadyInitialized);
    if (stopEvent_ == nullptr) return Fail(serial::kGeneralFailure);
    // No sharing: the port belongs to one program at a time, as the driver wants anyway.
    HANDLE port = ::CreateFileW(Widen(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) return Fail(FromWin32(::GetLastError()));
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) {
        ::CloseHandle(port);
        return Fail(serial::kInvalidParameter);  // a file or device that is no serial port
    }
    if (inputQueue != 0 || outputQueue != 0)
        ::SetupComm(port, static_cast<DWORD>(inputQueue ? inputQueue : 4096), static_cast<DWORD>(outputQueue ? outputQueue : 4096));
    MakeRaw(dcb);
    // A read returns at once with what is buffered, else waits for the first byte a while.
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, kFirstByteWaitMs, 0, 0};
    if (!::SetCommState(port, &dcb) || !::SetCommTimeouts(port, &timeouts)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(port);
        return Fail(FromWin32(error));
    }
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    overlapped_ = overlapped;
    lastModem_ = 0;
    port_.store(port);
    SetEventMask(serial::kEventBreak | serial::kEventErr | serial::kEventRxChar);
    SetReadMode(0);
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::Close() {
    HANDLE port = port_.exchange(INVALID_HANDLE_VALUE);
    if (port == INVALID_HANDLE_VALUE) return Fail(serial::kOk);
    ::CancelIoEx(port, nullptr);
    ::CloseHandle(port);
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::Configure(std::uint32_t baud, int dataBits, int parity, int stopBits) {
    HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) return Fail(serial::kInvalidHandle);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) return Fail(FromWin32(::GetLastError()));
    dcb.BaudRate = baud;
    dcb.ByteSize = static_cast<BYTE>(dataBits >= 5 && dataBits <= 8 ? dataBits : 8);
    // 0..4: none, odd, even, mark, space; as Windows numbers them.
    dcb.Parity = static_cast<BYTE>(parity >= 0 && parity <= 4 ? parity : NOPARITY);
    dcb.fParity = parity != 0;
    // 0, 1, 2: one, one and a half, two.
    dcb.StopBits = static_cast<BYTE>(stopBits >= 0 && stopBits <= 2 ? stopBits : ONESTOPBIT);
    if (!::SetCommState(port, &dcb)) return Fail(FromWin32(::GetLastError()));
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::SetEventMask(std::uint32_t mask) {
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    eventMask_.store(mask);
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::SetHandshake(int mode) {
    if (mode < 0 || mode > 2) return Fail(serial::kInvalidArgument);
    HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) return Fail(serial::kInvalidHandle);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) return Fail(FromWin32(::GetLastError()));
    dcb.fOutxCtsFlow = mode == 1;
    dcb.fRtsControl = mode == 1 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = mode == 2;
    dcb.fInX = mode == 2;
    if (mode == 2) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        dcb.XonLim = 2048;
        dcb.XoffLim = 512;
    }
    if (!::SetCommState(port, &dcb)) return Fail(FromWin32(::GetLastError()));
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::SetReadMode(int mode) {
    if (mode < 0 || mode > 1) return Fail(serial::kInvalidArgument);
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    readMode_.store(mode);
    return Fail(serial::kOk);
}

bool CommPortSerial::ReadLineSettings(DCB& dcb) {
    HANDLE port = port_.load();
    dcb = DCB{};
    dcb.DCBlength = sizeof dcb;
    if (port == INVALID_HANDLE_VALUE || !::GetCommState(port, &dcb)) {
        Fail(port == INVALID_HANDLE_VALUE ? serial::kInvalidHandle : FromWin32(::GetLastError()));
        return false;
    }
    Fail(serial::kOk);
    return true;
}

std::uint32_t CommPortSerial::BaudRate() {
    DCB dcb;
    if (!ReadLineSettings(dcb)) return 0xFFFFFFFF;
    return dcb.BaudRate;
}

std::uint32_t CommPortSerial::Handshake() {
    DCB dcb;
    if (!ReadLineSettings(dcb)) return 0xFFFFFFFF;
    if (dcb.fOutxCtsFlow) return 1;
    if (dcb.fOutX && dcb.fInX) return 2;
    return 0;
}

std::uint32_t CommPortSerial::Write(const std::uint8_t* data, std::size_t length, std::size_t* written,
                                    int timeoutMs) {
    if (written) *written = 0;
    HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) return Fail(serial::kInvalidHandle);
    if (!overlapped_ && timeoutMs >= 0) return Fail(serial::kInvalidFunction);
    if (length == 0) return Fail(serial::kOk);
    Event done;
    if (done.Get() == nullptr) return Fail(serial::kGeneralFailure);
    OVERLAPPED ov{};
    ov.hEvent = done.Get();
    if (!::WriteFile(port, data, static_cast<DWORD>(length), nullptr, &ov) && ::GetLastError() != ERROR_IO_PENDING)
        return Fail(FromWin32(::GetLastError()));
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs) + kWriteGraceMs;
    std::uint32_t code = serial::kOk;
    if (::WaitForSingleObject(done.Get(), limit) != WAIT_OBJECT_0) {
        // Not taken in time (flow control holding it back, a stalled device): cancelled, and
        // whatever is still queued is dropped.
        ::CancelIoEx(port, &ov);
        ::PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
        code = serial::kTimeout;
    }
    DWORD moved = 0;
    if (!::GetOverlappedResult(port, &ov, &moved, TRUE) && code == serial::kOk) code = FromWin32(::GetLastError());
    if (written) *written = moved;
    if (code == serial::kOk && moved != length) code = serial::kTimeout;
    return Fail(code);
}

std::uint32_t CommPortSerial::ReadOnce(HANDLE port, std::uint8_t* data, std::size_t length, DWORD* got, DWORD waitMs,
                                       bool stoppable) {
    *got = 0;
    Event done;
    if (done.Get() == nullptr) return serial::kGeneralFailure;
    OVERLAPPED ov{};
    ov.hEvent = done.Get();
    if (!::ReadFile(port, data, static_cast<DWORD>(length), nullptr, &ov) && ::GetLastError() != ERROR_IO_PENDING)
        return FromWin32(::GetLastError());
    HANDLE waits[2] = {done.Get(), stopEvent_};
    const DWORD woke = ::WaitForMultipleObjects(stoppable ? 2 : 1, waits, FALSE, waitMs);
    std::uint32_t code = serial::kOk;
    if (woke != WAIT_OBJECT_0) {
        ::CancelIoEx(port, &ov);
        if (woke == WAIT_TIMEOUT) code = serial::kTimeout;
    }
    DWORD moved = 0;
    if (!::GetOverlappedResult(port, &ov, &moved, TRUE)) {
        const DWORD error = ::GetLastError();
        // A read that was cancelled or ran out of its own time is no failure of the port.
        if (error != ERROR_OPERATION_ABORTED && error != ERROR_TIMEOUT && error != WAIT_TIMEOUT && code == serial::kOk)
            code = FromWin32(error);
    }
    *got = moved;
    return code;
}

std::uint32_t CommPortSerial::Read(std::uint8_t* data, std::size_t length, std::size_t* read, int timeoutMs) {
    if (read) *read = 0;
    HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) return Fail(serial::kInvalidHandle);
    if (!overlapped_ && timeoutMs >= 0) return Fail(serial::kInvalidFunction);
    if (length == 0) return Fail(serial::kOk);
    if (readMode_.load() == 0) {
        // Mode 0: what is buffered now, however little (a read of nothing waits for nothing).
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port, &errors, &status)) return Fail(FromWin32(::GetLastError()));
        if (status.cbInQue == 0) return Fail(serial::kOk);
        DWORD got = 0;
        const std::size_t take = status.cbInQue < length ? status.cbInQue : length;
        const std::uint32_t code = ReadOnce(port, data, take, &got, INFINITE, false);
        if (read) *read = got;
        return Fail(code);
    }
    // Mode 1: the whole count, within the time limit.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::size_t done = 0;
    while (done < length) {
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Fail(serial::kTimeout);
            wait = static_cast<DWORD>(left);
        }
        DWORD got = 0;
        const std::uint32_t code = ReadOnce(port, data + done, length - done, &got, wait, false);
        done += got;
        if (read) *read = done;
        if (code != serial::kOk) return Fail(code);
    }
    return Fail(serial::kOk);
}

std::uint32_t CommPortSerial::LineErrors() {
    HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) {
        Fail(serial::kInvalidHandle);
        return 0;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port, &errors, &status)) return 0;
    return errors;
}

std::uint32_t CommPortSerial::ModemStatus() {
    HANDLE port = port_.load();
    DWORD status = 0;
    // Ports without modem lines (Wine's pseudo-terminals) answer with an error: no lines up.
    if (port == INVALID_HANDLE_VALUE || !::GetCommModemStatus(port, &status)) return 0;
    return status;
}

std::uint32_t CommPortSerial::PendingLineEvents(std::uint32_t& errorWord, std::uint32_t& modem) {
    errorWord = LineErrors();
    modem = ModemStatus();
    const std::uint32_t events = serial::LineEvents(errorWord, modem, lastModem_);
    lastModem_ = modem;
    return events;
}

std::uint32_t CommPortSerial::StartListener() {
    if (!IsOpen()) return Fail(serial::kInvalidHandle);
    if (listener_.joinable()) {
        if (listenerRunning_.load()) return Fail(serial::kAlreadyInitialized);
        listener_.join();
    }
    stop_.store(0);
    ::ResetEvent(stopEvent_);
    listenerRunning_.store(true);
    // The lines as they are now; only later changes are events.
    std::uint32_t word = 0, modem = 0;
    PendingLineEvents(word, modem);
    listener_ = std::thread([this] { Listen(); });
    return Fail(serial::kOk);
}

void CommPortSerial::StopListener() {
    stop_.exchange(1);
    if (stopEvent_ != nullptr) ::SetEvent(stopEvent_);
    if (listener_.joinable()) {
        if (listener_.get_id() == std::this_thread::get_id()) return;  // asked from a handler: it ends by itself
        listener_.join();
    }
}

void CommPortSerial::Listen() {
    std::uint32_t result = serial::kOk;
    std::uint8_t buffer[101];
    auto call = [this](std::uint32_t event, const std::uint8_t* data, std::size_t length) {
        SerialEventHandler handler = Handler();
        if (handler && handler(event, data, length) == 0) stop_.exchange(1);
    };
    // A port that keeps answering reads with nothing at once, instead of waiting for a byte,
    // has lost its device (a hung-up pseudo-terminal under Wine reads as an endless end of file).
    int emptyAtOnce = 0;
    while (stop_.load() == 0) {
        HANDLE port = port_.load();
        if (port == INVALID_HANDLE_VALUE) {
            result = serial::kInvalidHandle;
            break;
        }
        const auto started = std::chrono::steady_clock::now();
        // One byte is waited for, then the rest that is buffered is taken: Wine ends a longer
        // read only when the whole count came, whatever the time-outs say.
        DWORD got = 0;
        std::uint32_t code = ReadOnce(port, buffer, 1, &got, INFINITE, true);
        if (code == serial::kOk && got == 1 && stop_.load() == 0) {
            DWORD errors = 0;
            COMSTAT status{};
            if (::ClearCommError(port, &errors, &status) && status.cbInQue > 0) {
                DWORD more = 0;
                code = ReadOnce(port, buffer + 1, status.cbInQue < 99 ? status.cbInQue : 99, &more, INFINITE, true);
                got += more;
            }
        }
        if (stop_.load() != 0) break;
        if (code != serial::kOk) {
            result = code;
            break;
        }
        if (got == 0 && std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kFirstByteWaitMs / 4)) {
            if (++emptyAtOnce >= 20) {
                result = serial::kGeneralFailure;
                break;
            }
        } else {
            emptyAtOnce = 0;
        }

        std::uint32_t errorWord = 0, modem = 0;
        std::uint32_t events = PendingLineEvents(errorWord, modem);
        if (got > 0) events |= serial::kEventRxChar;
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
        // Without a handler (or with the event masked) the bytes are dropped.
        if (events & serial::kEventRxChar) {
            buffer[got] = 0;
            call(serial::kEventRxChar, buffer, got);
        }
    }
    // Stopped, or the device went away (unplugged, hung up): either way the port is closed, so
    // that an unplugged device is not held open.
    Close();
    if (stop_.load() != 0) result = serial::kOk;
    listenerResult_.store(result);
    listenerRunning_.store(false);
}

} // namespace vantrel::windows_platform
