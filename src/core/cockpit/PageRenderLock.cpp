#include "core/cockpit/PageRenderLock.h"

namespace vantrel {

// Function-local static mutex, constructed on first call and shared by all callers.
std::mutex& PageRenderLock() {
    static std::mutex lock;
    return lock;
}

} // namespace vantrel
