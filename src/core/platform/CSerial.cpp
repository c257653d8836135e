/*
 * Stores and hands out the serial event handler under its own mutex; Handler returns a copy taken
 * under that lock.
 */
#include "core/platform/CSerial.h"

namespace vantrel {

void CSerial::SetHandler(SerialEventHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

SerialEventHandler CSerial::Handler() const {
    std::lock_guard lock(handlerMutex_);
    return handler_;
}

} // namespace vantrel
