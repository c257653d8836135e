/*
 * Records each uinput call a joystick makes on a descriptor, by defining ioctl, write and close in
 * the test program itself. NewDescriptor takes a real eventfd number and maps it to a fresh
 * UinputRecord. On a mapped number, ioctl and write are decoded by FakeIoctl and FakeWrite the way
 * the uinput driver reads them, and anything else goes to the next definition found by dlsym.
 * close removes the mapping before closing, and one mutex guards the record list and the map.
 */
#include "UinputKernel.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace vantrel::test {
namespace {

std::mutex gMutex;
// gOpen holds indexes rather than pointers because gAll grows and may move its elements; Reset
// clears both together.
std::vector<UinputRecord> gAll;
std::map<int, std::size_t> gOpen;  // descriptor -> its record, until closed

// The caller must hold gMutex; the pointer stays good only until gAll next grows.
UinputRecord* RecordOf(int fd) {
    auto it = gOpen.find(fd);
    return it == gOpen.end() ? nullptr : &gAll[it->second];
}

// Keeps the reason for the checks and fails the call with EINVAL and -1, as a refused system call
// returns.
int Refuse(UinputRecord& r, const std::string& what) {
    r.unexpected.push_back(what);
    errno = EINVAL;
    return -1;
}

int FakeIoctl(UinputRecord& r, unsigned long request, void* arg) {
    // The bit-setting requests pass an int by value in the pointer argument, so it is read back
    // from the pointer's bits.
    const int value = static_cast<int>(reinterpret_cast<long>(arg));
    // Bits may be set only before the device is created, as in the driver.
    auto setBit = [&](std::set<int>& bits, int max) {
        // A refused bit is not recorded, so the checks on keys or axes will find it missing.
        if (r.creates > 0) return Refuse(r, "bit set after create");
        if (value < 0 || value > max) return Refuse(r, "bit out of range");
        bits.insert(value);
        return 0;
    };
    switch (request) {
    case UI_SET_EVBIT: return setBit(r.eventTypes, EV_MAX);
    case UI_SET_KEYBIT: return setBit(r.keys, KEY_MAX);
    case UI_SET_ABSBIT: return setBit(r.absAxes, ABS_MAX);
    case UI_SET_PROPBIT: return setBit(r.properties, INPUT_PROP_MAX);
    case UI_DEV_SETUP: {
        const auto* setup = static_cast<const uinput_setup*>(arg);
        // strnlen bounds the copy when the name fills UINPUT_MAX_NAME_SIZE with no terminating
        // zero.
        r.name.assign(setup->name, strnlen(setup->name, UINPUT_MAX_NAME_SIZE));
        r.id = setup->id;
        return 0;
    }
    case UI_ABS_SETUP: {
        const auto* abs = static_cast<const uinput_abs_setup*>(arg);
        if (abs->code > ABS_MAX) return Refuse(r, "abs setup out of range");
        r.absInfo[abs->code] = abs->absinfo;
        return 0;
    }
    case UI_DEV_CREATE:
        if (r.creates > 0) return Refuse(r, "second create");
        ++r.creates;
        return 0;
    case UI_DEV_DESTROY: ++r.destroys; return 0;
    case UI_GET_VERSION: *static_cast<unsigned*>(arg) = 5; return 0;
    default: break;
    }
    // UI_GET_SYSNAME encodes the buffer length in its request, so it is matched by type and number
    // alone. The name is cut to that length and then lacks its terminator.
    if (_IOC_TYPE(request) == UINPUT_IOCTL_BASE && _IOC_NR(request) == _IOC_NR(UI_GET_SYSNAME(0))) {
        const char sysname[] = "input-recorded";
        std::memcpy(arg, sysname, std::min<std::size_t>(sizeof sysname, _IOC_SIZE(request)));
        return 0;
    }
    // Any other request is noted as unexpected and refused.
    return Refuse(r, "ioctl " + std::to_string(request));
}

ssize_t FakeWrite(UinputRecord& r, const void* buffer, std::size_t count) {
    if (r.creates == 0) {
        // Before creation the driver takes a whole legacy device description.
        if (count != sizeof(uinput_user_dev)) return Refuse(r, "short device description");
        const auto* dev = static_cast<const uinput_user_dev*>(buffer);
        r.name.assign(dev->name, strnlen(dev->name, UINPUT_MAX_NAME_SIZE));
        r.id = dev->id;
        for (int code : r.absAxes) {
            input_absinfo info{};
            info.minimum = dev->absmin[code];
            info.maximum = dev->absmax[code];
            info.fuzz = dev->absfuzz[code];
            info.flat = dev->absflat[code];
            r.absInfo[code] = info;
        }
        return static_cast<ssize_t>(count);
    }
    // After creation only whole input_event arrays are accepted, and each event is kept exactly as
    // written.
    if (count == 0 || count % sizeof(input_event) != 0) return Refuse(r, "partial event");
    const auto* events = static_cast<const input_event*>(buffer);
    r.events.insert(r.events.end(), events, events + count / sizeof(input_event));
    return static_cast<ssize_t>(count);
}

} // namespace

namespace uinput_kernel {
int NewDescriptor() {
    // eventfd supplies a real, unused descriptor number, so the real close later succeeds and no
    // two open records share a number.
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    std::lock_guard lock(gMutex);
    gAll.emplace_back();
    gOpen[fd] = gAll.size() - 1;
    return fd;
}
// Returns a copy so callers can inspect it without holding the lock.
std::vector<UinputRecord> Records() {
    std::lock_guard lock(gMutex);
    return gAll;
}
bool IsOpen(int fd) {
    std::lock_guard lock(gMutex);
    return gOpen.count(fd) != 0;
}
void Reset() {
    std::lock_guard lock(gMutex);
    gAll.clear();
    gOpen.clear();
}
}  // namespace uinput_kernel

} // namespace vantrel::test

using vantrel::test::gMutex;

extern "C" int ioctl(int fd, unsigned long request, ...) __THROW {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    {
        std::lock_guard lock(gMutex);
        // RecordOf and FakeIoctl run under the lock, so calls on recorded descriptors from several
        // threads are serialised.
        if (auto* record = vantrel::test::RecordOf(fd)) return vantrel::test::FakeIoctl(*record, request, arg);
    }
    using Real = int (*)(int, unsigned long, ...);
    // The real ioctl is looked up once, as the next definition after this one, and gets the single
    // argument read above.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, arg);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    {
        std::lock_guard lock(gMutex);
        if (auto* record = vantrel::test::RecordOf(fd)) return vantrel::test::FakeWrite(*record, buffer, count);
    }
    using Real = ssize_t (*)(int, const void*, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, buffer, count);
}

// A closed descriptor number may come back for an ordinary file, which must not be recorded.
extern "C" int close(int fd) {
    {
        std::lock_guard lock(gMutex);
        // The number is unmapped before the real close, because once closed it may be handed out
        // again for a file that must not be recorded.
        vantrel::test::gOpen.erase(fd);
    }
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "close"));
    return real(fd);
}
