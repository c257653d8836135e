#pragma once
#include <memory>
#include <vector>

#include "core/contract/Service.h"

namespace vantrel {

// The services of one program run, in registration order. Services sharing a step start in
// the order they were added; Stop runs in teardown order (then reverse registration order).
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    // The last registered goes first: a service may use those registered before it.
    ~ServiceRegistry() {
        while (!services_.empty()) services_.pop_back();
    }
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // Registers a service and returns it, so the builder may hand it to services added later.
    template <class S>
    S& Add(std::unique_ptr<S> service) {
        S& ref = *service;
        services_.push_back(std::move(service));
        return ref;
    }

    // The first service of that type, or null.
    template <class S>
    S* Find() const {
        for (const auto& s : services_)
            if (auto* found = dynamic_cast<S*>(s.get())) return found;
        return nullptr;
    }

    std::vector<Service*> AtStep(int step) const;
    std::vector<Service*> InTeardownOrder() const;
    std::vector<Service*> All() const;
    bool Empty() const { return services_.empty(); }

private:
    std::vector<std::unique_ptr<Service>> services_;
};

}  // namespace vantrel
