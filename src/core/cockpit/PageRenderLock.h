#pragma once
#include <mutex>

namespace vantrel {

// One lock for every page renderer (CDU and DED), so renders never interleave.
std::mutex& PageRenderLock();

} // namespace vantrel
