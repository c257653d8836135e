#pragma once
#include <cstdint>
#include <functional>

#include "core/contract/Service.h"
#include "core/bms/FalconReader.h"

namespace vantrel {

// Falcon BMS follows the run check: the reader runs while neither DCS World nor its updater
// does, and starts again whenever they have gone, so a pilot may fly one simulator after the
// other in one run.
class FalconService final : public Service {
public:
    FalconService(FalconSharedMemory& source, FalconMirror& mirror, std::function<void(std::int64_t)> onPlaneChanged,
                  FalconReaderTiming timing = {})
        : reader_(source, mirror, std::move(onPlaneChanged), timing) {}

    std::string_view Name() const override { return "falcon"; }
    int Step() const override { return 0; }
    void Start(ServiceHost&) override {}
    int TeardownOrder() const override { return teardown_order::kFalcon; }
    void Stop(ServiceHost&) override { reader_.StopFalconReader(); }
    void OnRunCheck(ServiceHost& host, const RunCheckTick& tick) override;

    FalconReader& Reader() { return reader_; }

private:
    FalconReader reader_;
};

}  // namespace vantrel
