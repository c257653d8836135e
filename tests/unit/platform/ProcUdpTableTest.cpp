/*
 * Feeds ParseProcNetUdp a table in the /proc/net/udp layout. Checks that it returns only the local
 * address and port of each row that parses, in row order, and nothing for empty text.
 */
#include "platform/linux/net/ProcUdpTable.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

TEST(ParseProcNetUdp, ReadsLocalEndpointsAndSkipsWhatDoesNotParse) {
    const char* text =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode "
        "ref "
        "pointer drops\n"
        "  123: 0100007F:238C 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 41 2 "
        "0000000000000000 0\n"
        " 4567: 00000000:C351 0100007F:238C 01 00000000:00000000 00:00000000 00000000  1000        0 42 2 "
        "0000000000000000 0\n"
        "    9: 0101A8C0:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 43 2\n"
        "   10: 0100007G:0035 00000000:0000 07\n"
        "   11: 0100007F:10000 00000000:0000 07\n"
        "   12 0100007F:0035 00000000:0000 07\n"
        "   13: 100007F:0035 00000000:0000 07\n"
        "garbage\n"
        "   14: 0100007F:0001";
    // Addresses come back as the printed hex with its bytes reversed, so 0100007F:238C gives
    // 0x7F000001 and port 9100. Rows with a non-hex digit, a five-digit port, no colon, or a
    // seven-digit address are skipped.
    const std::vector<SocketAddress> expected = {
        {0x7F000001, 9100}, {0, 50001}, {0xC0A80101, 53}, {0x7F000001, 1}};
    EXPECT_EQ(posix::ParseProcNetUdp(text), expected);
    EXPECT_TRUE(posix::ParseProcNetUdp("").empty());
}

} // namespace
} // namespace vantrel::test
