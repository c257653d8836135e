#pragma once
// A stand-in for the kernel's uinput device at its system-call boundary. This test program
// defines ioctl() and write() itself, so every call that libevdev makes on a descriptor handed
// out by NewDescriptor() lands here and is decoded the way the uinput driver reads it; calls on
// any other descriptor go on to the C library.
#include <linux/uinput.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vantrel::test {

struct UinputRecord {
    std::set<int> eventTypes;
    std::set<int> keys;
    std::set<int> absAxes;
    std::set<int> properties;
    std::map<int, input_absinfo> absInfo;
    std::string name;
    input_id id{};
    int creates = 0;
    int destroys = 0;
    std::vector<input_event> events;      // written after the device was created
    std::vector<std::string> unexpected;  // calls the driver would refuse
};

namespace uinput_kernel {
// A fresh descriptor whose calls are recorded.
int NewDescriptor();
// What was recorded for every descriptor handed out, in order.
std::vector<UinputRecord> Records();
bool IsOpen(int fd);
void Reset();
}  // namespace uinput_kernel

}  // namespace vantrel::test
