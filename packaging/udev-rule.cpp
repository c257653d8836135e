// Writes the package's udev rule: the logged-in user may create virtual joysticks through
// /dev/uinput and open the ICP board's serial port, without groups or a new login. The board's
// ids come from the table the program finds the board with.
#include <cstdio>

#include "core/platform/IcpBoardIds.h"

int main() {
    std::puts("# Vantrel: access for the user at the seat (uaccess; applied before 73-seat-late.rules).");
    std::puts("KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", OPTIONS+=\"static_node=uinput\"");
    for (const vantrel::UsbId& id : vantrel::kIcpBoardUsbIds)
        std::printf("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                    id.vendor, id.product);
    return 0;
}
