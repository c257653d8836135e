/*
 * Picks services from the registry for the controller: those due at a supervision step, all of
 * them in the order they were registered, or the order in which they stop.
 */
#include "core/contract/ServiceRegistry.h"

#include <algorithm>

namespace vantrel {

std::vector<Service*> ServiceRegistry::AtStep(int step) const {
    std::vector<Service*> out;
    for (const auto& s : services_)
        if (s->StartsAt(step)) out.push_back(s.get());
    return out;
}

std::vector<Service*> ServiceRegistry::InTeardownOrder() const {
    std::vector<Service*> out;
    // Reversed first so the stable sort leaves services of equal TeardownOrder in reverse
    // registration order: two kDefault services registered A then B stop B then A.
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) out.push_back(it->get());
    std::stable_sort(out.begin(), out.end(),
                     [](const Service* a, const Service* b) { return a->TeardownOrder() < b->TeardownOrder(); });
    return out;
}

std::vector<Service*> ServiceRegistry::All() const {
    std::vector<Service*> out;
    for (const auto& s : services_) out.push_back(s.get());
    return out;
}

}  // namespace vantrel
