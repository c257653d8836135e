#include "core/update/GcryptLibrary.h"

#include <gcrypt.h>

namespace vantrel {

bool GcryptReady() {
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        // Only public keys and hashes pass through here: no secure memory, and no warning about it.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

}  // namespace vantrel
