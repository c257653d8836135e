/*
 * Drives one client session over a stream connection. It registers first, for the chosen aircraft,
 * or with an empty registration for aircraft 0. It then sends the clicks, joystick inputs and
 * master caution query from the options, and reads until the session ends. Received bytes are
 * split into messages by a ServerMessageStream, and each message is formatted and handed to print,
 * with unchanged repeats held back. The return code tells whether the connection ended, the stream
 * was bad, or a heartbeat or the message count stopped the loop.
 */
#include "client/ReferenceClient.h"

#include "core/protocol/ClientMessageBuilders.h"
#include "client/ServerMessageStream.h"
#include "client/ServerMessageText.h"
#include "core/files/AtomicFile.h"

#include <map>
#include <tuple>
#include <vector>

namespace vantrel {
namespace {

bool SendAll(StreamConnection& connection, const std::vector<std::uint8_t>& bytes) {
    return connection.Send(bytes.data(), bytes.size());
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// In JSON mode the result is an object with type and detail. Otherwise only ASCII a to z are
// upper-cased, so "sent" with "click x" gives "SENT click x".
std::string Note(const ReferenceClientOptions& o, const std::string& what, const std::string& detail) {
    if (o.json) return "{\"type\":" + JsonString(what) + ",\"detail\":" + JsonString(detail) + "}";
    std::string upper = what;
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper + " " + detail;
}

} // namespace

int RunReferenceClient(StreamConnection& connection, const ReferenceClientOptions& o,
                       const std::function<void(const std::string&)>& print) {
    using namespace reference_client_exit;
    if (o.aircraft != 0) {
        std::vector<std::uint8_t> registration;
        // An explicit list wins. A single device uses the single-device form. Otherwise the
        // devices are joined, so devices 3 and 7 give "d3,d7", and no devices give an empty list.
        if (!o.list.empty()) {
            registration = BuildSubscribeList(o.aircraft, o.list);
        } else if (o.devices.size() == 1) {
            registration = BuildSubscribeSingle(o.aircraft, o.devices[0]);
        } else {
            std::string list;
            for (std::uint16_t d : o.devices)
                list += (list.empty() ? "d" : ",d") + std::to_string(d);
            registration = BuildSubscribeList(o.aircraft, list);
        }
        // A failed send at any step returns at once, before the step's line is printed.
        if (!SendAll(connection, registration)) return kConnectionEnded;
        print(
            Note(o, "registered", "aircraft " + std::to_string(o.aircraft) + ", " + DescribeRegistration(o)));
    } else if (!SendAll(connection, BuildSubscribeSingle(0, 0))) {
        // Listening only: a client speaks first, and a registration for no aircraft asks for
        // nothing but the link status.
        return kConnectionEnded;
    }
    for (const ClickAction& click : o.clicks) {
        if (!SendAll(connection, BuildClientMessage(Dtype::Input, o.aircraft, DeviceNo::ClickableAction,
                                                    Bytes(click.text))))
            return kConnectionEnded;
        print(Note(o, "sent", "click " + click.text));
    }
    for (const JoystickInput& input : o.joystick) {
        const auto message = BuildJoystickMessage(o.aircraft, input);
        if (!connection.Send(message.data(), message.size())) return kConnectionEnded;
        print(Note(o, "sent",
                   "joystick " + std::to_string(input.device) + "," + std::to_string(input.code) + "," +
                       std::to_string(input.value)));
    }
    if (o.queryCaution) {
        if (!SendAll(connection,
                     BuildClientMessage(Dtype::Query, o.aircraft, DeviceNo::A10MasterCautionQuery, {})))
            return kConnectionEnded;
        print(Note(o, "sent", "master caution query"));
    }

    ServerMessageStream stream;
    // A read may end inside a message; Next answers NeedMore until enough bytes have been fed.
    std::vector<std::uint8_t> buffer(64 * 1024);
    int printed = 0;
    // The last text printed per kind of message, aircraft and display. The server resends a page
    // several times a second; printing each copy would scroll the page away.
    std::map<std::tuple<int, int, int>, std::string> lastShown;
    for (;;) {
        // A negative count is taken as the end of the connection, and zero as nothing yet.
        const long got = connection.Receive(buffer.data(), buffer.size(), -1);
        if (got < 0) {
            print(Note(o, "closed", "the connection ended"));
            return kConnectionEnded;
        }
        if (got == 0) continue;
        stream.Feed({buffer.data(), static_cast<std::size_t>(got)});
        ServerMessage message;
        // Every complete message fed so far is handled before the next receive.
        for (;;) {
            const ServerStreamStep step = stream.Next(message);
            if (step == ServerStreamStep::NeedMore) break;
            if (step == ServerStreamStep::Bad) {
                print(Note(o, "error", "the server sent bytes that are no message of the protocol"));
                return kBadStream;
            }
            const std::string text = FormatServerMessage(message, o.json);
            // Messages of the same type for the same plane and device share one entry, so a
            // changed page replaces the text kept for it.
            const auto key = std::tuple<int, int, int>(static_cast<int>(message.header.dtype),
                                                       message.header.plane_id, message.header.deviceno);
            const auto shown = lastShown.find(key);
            // Frames are new pictures every time, but their line says only their size.
            const bool repeat = shown != lastShown.end() &&
                                (message.header.dtype == Dtype::Frame || shown->second == text);
            // With every set, each message is printed. Otherwise only new text is printed, and the
            // stored text changes only when a line is printed.
            if (o.every || !repeat) {
                print(text);
                // After a change of the link, the simulator may have started again: the same page
                // is news once more.
                if (message.header.dtype == Dtype::LinkStatus) lastShown.clear();
                lastShown[key] = text;
            }
            // Frame payloads are written as JPEG files only for the two MFCD devices, and only
            // when a folder was given.
            if (message.header.dtype == Dtype::Frame && !o.framesFolder.empty() &&
                (message.header.deviceno == DeviceNo::Mfcd1 || message.header.deviceno == DeviceNo::Mfcd2)) {
                // Replaced whole, so a viewer watching the file never reads half a picture.
                const auto path = std::filesystem::path(o.framesFolder) /
                                  ("mfcd" + std::to_string(message.header.deviceno) + ".jpg");
                const std::string_view bytes(reinterpret_cast<const char*>(message.payload.data()),
                                             message.payload.size());
                if (!WriteFileAtomically(path, bytes))
                    print(Note(o, "error", "cannot write " + path.string()));
            }
            // A heartbeat ends the session after its line has been handled. The exitAfter count
            // also includes messages held back as repeats, so exitAfter 3 stops at the third
            // message handled.
            if (message.header.dtype == Dtype::Heartbeat) return kShutdownNotice;
            if (o.exitAfter > 0 && ++printed >= o.exitAfter) return kShutdownNotice;
        }
    }
}

} // namespace vantrel
