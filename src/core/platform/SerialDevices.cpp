/*
 * Gives the default reading of a failed open: the two serial codes it knows become a failure kind,
 * and every other code stays Other.
 */
#include "core/platform/SerialDevices.h"

#include "core/platform/SerialCodes.h"

namespace vantrel {

SerialOpenFailure SerialDevices::ExplainOpenFailure(const std::string&, std::uint32_t code) {
    SerialOpenFailure failure;
    if (code == serial::kNotFound) failure.kind = SerialOpenFailure::Kind::NotFound;
    else if (code == serial::kAccessDenied) failure.kind = SerialOpenFailure::Kind::NoPermission;
    else failure.detail = "error " + std::to_string(code);
    return failure;
}

} // namespace vantrel
