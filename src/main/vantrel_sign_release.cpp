// Makes the release key pair and signs program files for the update server.
//   vantrel-sign-release keygen DIR                 -> DIR/release.key (secret), DIR/release.pub
//   vantrel-sign-release sign KEY FILE VERSION URL  -> prints the information file
#include <fcntl.h>
#include <gcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/Base64.h"
#include "core/update/PackedVersion.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/UpdateInfo.h"
#include "core/update/UpdateVerifier.h"

namespace {

// Misuse exits with status 2, which is distinct from the 1 that failures return.
int Usage() {
    std::fputs(
        "usage: sign-release keygen DIR\n"
        "       sign-release sign KEYFILE FILE VERSION URL\n"
        "keygen writes DIR/release.key (secret, keep it out of any repository) and DIR/release.pub\n"
        "(the base64 public key). sign prints the update information file for FILE.\n",
        stderr);
    return 2;
}

// Secret bytes are cleared before their memory is given back.
void Wipe(void* data, std::size_t size) {
    // Writing through volatile keeps the compiler from dropping stores to memory that is about to
    // be freed.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

// Written with O_EXCL so an existing key is never overwritten.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode) {
    // With O_EXCL the open fails if the path exists; mode applies only on creation, narrowed by
    // the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        std::perror(path.c_str());
        return false;
    }
    // A short write counts as failure, and fsync has to succeed before the file is reported
    // written.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and a failed close also fails the whole
    // call.
    ok = ::close(fd) == 0 && ok;
    if (!ok) std::perror(path.c_str());
    return ok;
}

// Encodes the secret and derives the public half before wiping the secret. release.pub is written
// only if release.key, mode 0600, was written.
int Keygen(const std::string& dir) {
    std::optional<vantrel::ReleaseSecretKey> secretKey = vantrel::MakeReleaseSecretKey();
    if (!secretKey) {
        std::fputs("sign-release: cannot make a key pair\n", stderr);
        return 1;
    }
    std::string secret = vantrel::EncodeBase64(secretKey->data(), secretKey->size()) + "\n";
    vantrel::ReleaseKey publicKey = vantrel::PublicHalf(*secretKey);
    Wipe(secretKey->data(), secretKey->size());
    std::error_code ec;
    // Errors are ignored here; a missing directory then shows up as a failure of WriteNewFile.
    std::filesystem::create_directories(dir, ec);
    bool written = WriteNewFile(dir + "/release.key", secret, 0600);
    Wipe(secret.data(), secret.size());
    if (!written) return 1;
    if (!WriteNewFile(dir + "/release.pub", vantrel::EncodeBase64(publicKey.data(), publicKey.size()) + "\n", 0644))
        return 1;
    std::printf("%s/release.key\n%s/release.pub\n", dir.c_str(), dir.c_str());
    return 0;
}

bool FourNumbers(const std::string& version) {
    int dots = 0;
    bool digit = false;
    for (char c : version) {
        if (c == '.') {
            if (!digit) return false;
            ++dots;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return dots == 3 && digit;
}

int Sign(const std::string& keyFile, const std::string& file, const std::string& version, const std::string& url) {
    if (!FourNumbers(version)) {
        std::fprintf(stderr, "sign-release: the version must be four numbers separated by periods: %s\n",
                     version.c_str());
        return 2;
    }
    // A version that does not come back unchanged through packing and formatting is refused, and
    // the message names numbers above 255.
    if (vantrel::FormatPackedVersion(vantrel::PackVersion(version)) != version) {
        std::fprintf(stderr, "sign-release: each version number must be 0 to 255: %s\n", version.c_str());
        return 2;
    }
    std::ifstream in(keyFile);
    std::stringstream keyText;
    keyText << in.rdbuf();
    std::string text = keyText.str();
    // The key file's text is wiped as soon as it has been decoded.
    std::optional<std::vector<uint8_t>> bytes = vantrel::DecodeBase64(text, true);
    Wipe(text.data(), text.size());
    vantrel::ReleaseSecretKey secretKey{};
    // A missing file, text that does not decode and a wrong length all get the same message.
    if (!in || !bytes || bytes->size() != secretKey.size()) {
        if (bytes) Wipe(bytes->data(), bytes->size());
        std::fprintf(stderr, "sign-release: %s is not a release key\n", keyFile.c_str());
        return 1;
    }
    std::copy(bytes->begin(), bytes->end(), secretKey.begin());
    Wipe(bytes->data(), bytes->size());
    std::optional<std::string> hash = vantrel::Sha256OfFile(file);
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!hash || ec) {
        // The key is wiped on this early return as on every other path after it was copied.
        Wipe(secretKey.data(), secretKey.size());
        std::fprintf(stderr, "sign-release: cannot read %s\n", file.c_str());
        return 1;
    }
    // The signature covers the text built from the file's hash and the version, not the file's
    // bytes; the key is wiped whether signing succeeds or not.
    std::optional<vantrel::ReleaseSignature> signature =
        vantrel::SignReleaseText(secretKey, vantrel::SignedReleaseText(*hash, version));
    Wipe(secretKey.data(), secretKey.size());
    if (!signature) {
        std::fputs("sign-release: signing failed\n", stderr);
        return 1;
    }

    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The date is written in UTC as year-month-day, which fits easily in 32 bytes.
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    vantrel::UpdateInfo info;
    info.date = date;
    info.name = url;
    info.size = static_cast<int64_t>(size);
    info.version = version;
    info.sha256 = *hash;
    info.signature = vantrel::EncodeBase64(signature->data(), signature->size());
    std::fputs(vantrel::FormatUpdateInfo(info).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The secret key passes through libgcrypt: its secure memory (locked, wiped on release).
    if (!gcry_check_version(GCRYPT_VERSION)) return 1;
    // Reserves 65536 bytes of secure memory and finishes initialization before any other libgcrypt
    // call.
    gcry_control(GCRYCTL_INIT_SECMEM, 65536, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    // The argument counts have to match exactly; anything else prints the usage text.
    if (argc == 3 && std::string(argv[1]) == "keygen") return Keygen(argv[2]);
    if (argc == 6 && std::string(argv[1]) == "sign") return Sign(argv[2], argv[3], argv[4], argv[5]);
    return Usage();
}
