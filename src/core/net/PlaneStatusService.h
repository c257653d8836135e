#pragma once
#include "core/contract/Service.h"

namespace vantrel {

class RelayService;

// Row 7, the aircraft: "Success" with image 1 for a known aircraft, otherwise "N/A" with image
// 0, and the aircraft's display name. The row is written on the controller thread, posted from
// whichever thread saw the change; a language change writes it again once the row exists.
class PlaneStatusService final : public Service {
public:
    explicit PlaneStatusService(RelayService& relay) : relay_(relay) {}

    std::string_view Name() const override { return "plane status"; }
    int Step() const override { return 0; }
    void Start(ServiceHost&) override {}
    void OnPlaneChanged(ServiceHost& host, std::int64_t aircraft) override;
    void OnLanguageChanged(ServiceHost& host) override;

private:
    void Post(ServiceHost& host, bool known);

    RelayService& relay_;
};

}  // namespace vantrel
