#pragma once
// Tests that start the program need a PID namespace of their own: the program's run check
// follows any "DCS.exe" it can see, and would adopt a simulator (or another run's stand-in)
// running elsewhere on the machine. A test program linked with vantrel_test_private_pids enters
// one by itself (the test runner's namespace counts too); where that is not allowed, every test
// of the program is skipped with kPrivatePidsHint.

namespace vantrel::test {

// True when this process runs in a PID namespace made for the tests.
bool InPrivatePidNamespace();

inline constexpr const char* kPrivatePidsHint =
    "needs a PID namespace of its own: run it through scripts/test, or as a user who may run "
    "`unshare -p -f --mount-proc` (root, or with unprivileged user namespaces)";

}  // namespace vantrel::test
