/*
 * Supports replacing the program file and starting a program again: CanReplaceProgram checks
 * access beforehand, ReplaceProgramFile swaps a new file in with a rename inside the target's
 * folder, WaitForProcessEnd waits for a process to exit, and StartDetached launches a program in
 * its own session. Failures come back as text in an error string built from errno or the spawn
 * result.
 */
#include "platform/linux/ProgramReplacement.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace vantrel::linux_platform {
namespace {

// Reads errno at the moment it is called, so it must be evaluated before any later system call can
// change it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath follows symlinks to the real file; when it fails, as for a missing path, the given
    // path is used unchanged.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool CopyInto(int from, int to) {
    // Copies until read returns 0 at end of file; short writes resume at done, and EINTR retries
    // the interrupted call.
    char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

bool CanReplaceProgram(const std::string& programPath) {
    std::string target = ResolvedPath(programPath);
    std::string folder = std::filesystem::path(target).parent_path().string();
    // Needs write access to the file, and write plus search access to its folder, which creating
    // the temporary file and renaming over the target require.
    return ::access(target.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool WaitForProcessEnd(int pid, std::chrono::milliseconds timeout) {
    // A pidfd becomes readable when the process exits; ESRCH from pidfd_open means there is no
    // such process, which counts as ended.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;  // already gone
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (rc < 0 && errno == EINTR);
    ::close(fd);
    // rc 0 is a timeout and a negative rc is a failed poll; both give false.
    return rc > 0;
}

bool ReplaceProgramFile(const std::string& newFile, const std::string& programPath,
                        const std::function<bool(const std::string& copy)>& verify, std::string& error) {
    std::string target = ResolvedPath(programPath);
    std::filesystem::path targetPath(target);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        error = Errno("cannot read " + target);
        return false;
    }
    int in = ::open(newFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Errno("cannot open " + newFile);
        return false;
    }
    // The temporary file sits in the target's folder so the rename stays on one filesystem; e.g.
    // /opt/v/app gives /opt/v/.app.update-XXXXXX, whose X's mkostemp replaces inside temp's
    // buffer, so temp then holds the created name.
    std::string temp = (targetPath.parent_path() / ("." + targetPath.filename().string() + ".update-XXXXXX")).string();
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        error = Errno("cannot create a file beside " + target);
        ::close(in);
        return false;
    }
    // Arguments such as Errno(...) are evaluated before the lambda closes and unlinks, so the
    // message keeps the errno of the call that failed.
    auto fail = [&](const std::string& why) {
        ::close(out);
        ::unlink(temp.c_str());
        error = why;
        return false;
    };
    bool copied = CopyInto(in, out);
    ::close(in);
    if (!copied) return fail(Errno("cannot copy the new program"));
    // 07777 keeps the old file's permission, setuid, setgid and sticky bits and drops its
    // file-type bits.
    if (::fchmod(out, old.st_mode & 07777) != 0) return fail(Errno("cannot set the program's permissions"));
    // Synced before verify and the rename, so the name never points at bytes not yet on disk.
    if (::fsync(out) != 0) return fail(Errno("cannot write the new program"));
    if (verify && !verify(temp)) return fail("the new program does not verify");
    // close can report a write error that was deferred until then.
    if (::close(out) != 0) {
        ::unlink(temp.c_str());
        error = Errno("cannot write the new program");
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // The message is built before unlink, so errno still belongs to rename.
        error = Errno("cannot replace " + target);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is not reported because
    // the swap has already happened.
    int dir = ::open(targetPath.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    // The strings outlive the spawn call, so argv borrows their buffers; the list ends in nullptr
    // as exec requires.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0 and 1 go to /dev/null; standard error is inherited as it is.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn takes program as a path with no PATH search, and it returns the error number
    // instead of setting errno.
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    return true;
}

}  // namespace vantrel::linux_platform
