#include "core/cockpit/PageRenderLock.h"

namespace vantrel {

std::mutex& pageRenderLock() {
    static std::mutex lock;
    return lock;
}

} // namespace vantrel
