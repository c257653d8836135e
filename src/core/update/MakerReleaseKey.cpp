#include "core/update/UpdateSettings.h"

namespace vantrel {

// The public half of the key the maker signs releases with; the secret half never enters the
// repository.
const char* const kMakerReleaseKey = "ZiQuyvRuFwvjN+kKpDEVvT/SSrA5T+deefq8euJsJKg=";

}  // namespace vantrel
