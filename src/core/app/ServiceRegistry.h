#pragma once
#include <memory>
#include <vector>

#include "core/app/Service.h"

namespace vantrel {

// The services of one program run, in registration order. Services sharing a step start in
// the order they were added; Stop runs in teardown order (then reverse registration order).
class ServiceRegistry {
public:
    // Registers a service and returns it, so the builder may hand it to services added later.
    template <class S>
    S& Add(std::unique_ptr<S> service) {
        S& ref = *service;
        services_.push_back(std::move(service));
        return ref;
    }

    std::vector<Service*> AtStep(int step) const;
    std::vector<Service*> InTeardownOrder() const;
    std::vector<Service*> All() const;
    bool Empty() const { return services_.empty(); }

private:
    std::vector<std::unique_ptr<Service>> services_;
};

}  // namespace vantrel
