#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/RecordingLog.h"
#include "platform/linux/AvahiAnnouncer.h"

namespace vantrel {
namespace {

TEST(AvahiAnnouncer, WithoutTheDaemonItSaysSoOnceAndGoesOn) {
    // Where a system bus exists, a daemon behind it would announce for real: only without one.
    if (std::filesystem::exists("/run/dbus/system_bus_socket") ||
        std::filesystem::exists("/var/run/dbus/system_bus_socket"))
        GTEST_SKIP() << "a system bus is present; the announcement could leave this machine";
    RecordingLog log;
    {
        linux_platform::AvahiAnnouncer announcer(Logger(log, "web"));
        announcer.AnnounceWeb("Vantrel on test", 9100);
        announcer.AnnounceWeb("Vantrel on test", 9101);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].subsystem, "web");
    EXPECT_NE(log.Lines()[0].text.find("Avahi is not available"), std::string::npos) << log.Lines()[0].text;
}

} // namespace
} // namespace vantrel
