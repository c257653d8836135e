#pragma once

namespace vantrel {

// libgcrypt started once for the process (the release signature and hashes, on every system).
// A program that keeps secret keys starts it itself first, with secure memory; this then leaves
// its set-up alone. False when the library is older than the headers it was built with.
bool GcryptReady();

}  // namespace vantrel
