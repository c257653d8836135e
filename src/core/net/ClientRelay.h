#pragma once
// The companion-client side of the server: the table of connected clients and what each asked
// for, the relay of simulator data to them (value sets, UFC text, CDU and DED pages), their
// inputs back to the export script or to the virtual joystick, link status notices, the client
// list of the main window and the shutdown notice at teardown.
//
// The controller owns one and forwards its socket callbacks here. Every walk or change of the
// table happens under the client lock. Sending to a client queues a whole message on its
// connection, which writes it at once, non-blocking, when nothing waits before it, and otherwise
// leaves it to the network thread; so no client can hold up the datagram thread, the controller
// or another client. Pages, value sets and link notices are queued after the lock is released.
#include "core/bms/FalconMirror.h"
#include "core/net/ClientRows.h"
#include "core/protocol/MessageHeader.h"
#include "core/net/PageModel.h"
#include "core/net/ScriptChannel.h"
#include "core/platform/Network.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

class ControllerListener;
class IndicationList;
class VirtualJoystick;
struct ClientMessage;

class ClientRelay {
public:
    // What the relay needs from its owner. Every function may be called from any of the threads
    // that enter the relay, so each must be safe there (atomics, or posting to the controller).
    struct Dependencies {
        std::function<bool()> running;       // false once teardown has begun
        std::function<bool()> joystickReady; // the driver answered at start-up
        // The export script's link: the aircraft, the link state, commands, another aircraft.
        ScriptChannel* script = nullptr;
        ControllerListener* listener = nullptr; // client rows appear and go
        VirtualJoystick* joystick = nullptr;    // null: joystick messages take the script path

        // Optional.
        std::function<void()> receiveActivity;     // the receive animation
        std::function<void(PageKind)> pageChanged; // the page model holds a new page
        std::function<void(const std::string&, int, int)> clientRowImageChanged;
        // Every indication that parsed, with its header as received (the status recorder).
        std::function<void(const MessageHeader&, const IndicationList&, std::string_view)> indicationSeen;
        std::function<std::int64_t()> nowSeconds; // default: the wall clock
        // An ICP key (the device's key index, state 1 pressed or 0 released) a client pressed
        // for Falcon BMS, which takes keystrokes rather than the script's commands.
        std::function<void(int, int)> falconKey;
    };

    // key of SendLinkStatus meaning every client.
    static constexpr std::int64_t kAllClients = -1;

    explicit ClientRelay(Dependencies dependencies);
    ClientRelay(const ClientRelay&) = delete;
    ClientRelay& operator=(const ClientRelay&) = delete;

    // Network thread. Gives the connection its message framer and a record with no aircraft
    // and no subscriptions; while running, a row too. A client that arrives after the shutdown
    // notices went out gets its own notice at once.
    void OnClientAccepted(const std::shared_ptr<ClientConnection>& client);
    // Network thread: one read. False ends the connection (not running, or a message that is
    // not a client message of this protocol).
    bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                      std::size_t count);
    // Network thread: the record goes; while running, the row goes too.
    void OnClientClosed(const std::shared_ptr<ClientConnection>& client);

    // Datagram thread: a validated message from the export script. payload holds payloadLength
    // bytes actually received. False only when not running.
    bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload, std::size_t payloadLength);

    // The link status digit, with the current aircraft, to every client (key kAllClients) or to
    // the client whose connection key equals key.
    void SendLinkStatus(char statusDigit, std::int64_t key);

    // Controller thread, after each discovery broadcast: rows without activity in this second turn
    // idle; a row left by a client that is gone is removed (one per call).
    void RefreshClientList();
    // The client's row, marked active; added when missing. Returns its index.
    int EnsureClientRow(const ClientConnection& client);

    // Teardown, after running went false and before the client server closes: each client gets
    // the shutdown notice queued once, and its connection is reset when the notice has arrived
    // (the client server's Close lets that take at most its close flush in all). The table is
    // empty afterwards. Later calls do nothing.
    void SendShutdownNotices();

    // The connections of clients registered for aircraft that subscribed to a number (101 and 102
    // for the frames of the two displays), copied under the lock for a sender that sends outside it.
    std::vector<std::shared_ptr<ClientConnection>> SubscribersOf(std::uint32_t subscription,
                                                                 std::int64_t aircraft) const;
    // Both frame lists of one tick in one walk under the lock (appended; capacity is reused).
    void CollectFrameSubscribers(std::int64_t aircraft, std::vector<std::shared_ptr<ClientConnection>>& first,
                                 std::vector<std::shared_ptr<ClientConnection>>& second) const;
    // Any thread (the frame pacing thread): queues frame, a whole message built once, to every
    // client of aircraft that subscribed to subscription (101 or 102). On each connection it
    // replaces an unsent frame of the same display: a slow client gets fewer frames, never a
    // longer queue.
    void SendFrame(std::uint32_t subscription, std::int64_t aircraft, const SharedMessage& frame);

    // The Falcon BMS reader thread: the DED was copied. When its page differs from the last one,
    // it goes to every client registered for Falcon BMS that subscribed to the DED (device 6);
    // such a client that registers later gets the last page at once.
    void RelayFalconDed(const FalconMirror::Buffer& mirror);

    struct ClientInfo {
        std::uint64_t key = 0;
        SocketAddress peer;
        std::int32_t aircraft = 0;
        std::vector<std::uint32_t> subscriptions;
    };
    std::vector<ClientInfo> Clients() const;

    const PageModel& Page() const { return page_; }
    // The simulator went: the page model empties and its readers hear of it.
    void ClearPage();
    const ClientRows& Rows() const { return rows_; }

private:
    struct ClientRecord {
        std::shared_ptr<ClientConnection> connection;
        std::int32_t aircraft = 0;
        std::vector<std::uint32_t> subscriptions; // sorted

        bool Subscribed(std::uint32_t number) const;
    };

    void HandleClientMessage(const std::shared_ptr<ClientConnection>& client, const ClientMessage& message);
    void RegisterLocked(const ClientConnection& client, const MessageHeader& header,
                        std::span<const std::uint8_t> payload);
    void RelayValueSet(const MessageHeader& header, std::string_view payload);
    void RelayIndication(const MessageHeader& header, std::string_view text);
    void SendNoticeLocked(ClientConnection& client);
    void QueueFalconPageLocked(const std::shared_ptr<ClientConnection>& client);
    void PressFalconKey(std::span<const std::uint8_t> payload);
    static void QueueToEach(const std::vector<std::shared_ptr<ClientConnection>>& clients,
                            const SharedMessage& message);
    bool IsRunning() const;
    std::int64_t CurrentAircraft() const;

    Dependencies deps_;
    ClientRows rows_;
    PageModel page_;

    mutable std::mutex clientLock_;
    std::vector<ClientRecord> clients_; // connection order
    bool shutdownSent_ = false;

    std::mutex falconLock_; // taken after clientLock_ where both are held
    SharedMessage falconPage_; // the last Falcon BMS DED page message, or none
};

} // namespace vantrel
