#pragma once
// Splits the bytes the ICP device sends into its messages. The device writes a byte stream: one
// read may hold two messages, or the first half of one whose rest comes with the next read.
// Messages are told apart by their forms:
//   "@4LCD" + selector                        6 bytes, a line request
//   "$6[" nn x d x                            8 bytes, a key event
//   "#6[" nn x nn                             8 bytes, a wheel event
// Bytes that start no message are skipped; an unfinished message is kept for the next read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct IcpMessage {
    enum class Kind { LineRequest, Key, Wheel };
    Kind kind = Kind::LineRequest;
    char selector = 0; // line requests
    int number = 0;    // key or wheel
    int value = 0;     // key state or wheel position
};

class IcpMessageStream {
public:
    // Appends the bytes of one read and returns every message they complete, in order.
    std::vector<IcpMessage> Feed(const std::uint8_t* data, std::size_t length);
    std::size_t PendingBytes() const { return pending_.size(); }

private:
    std::string pending_;
};

// Reads a number the way the device's digits are read: optional leading space and sign, then
// digits up to the first byte that is not one; no digits read as 0.
int ReadIcpNumber(std::string_view bytes);

} // namespace vantrel
