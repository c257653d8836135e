/*
 * Relays traffic between the simulator script and connected clients. The network thread reports
 * connections, data and closes, and simulator value sets and indications arrive through
 * OnSimulatorData. clients_, guarded by clientLock_, holds each connection's aircraft and sorted
 * subscriptions. Most relays gather their recipients under the lock and queue outside it through
 * QueueToEach, while registration answers and shutdown notices are queued under the lock to keep
 * their order. The latest Falcon DED page is cached under falconLock_ so a newly registered client
 * gets it at once.
 */
#include "core/net/ClientRelay.h"

#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationFlatten.h"
#include "core/cockpit/IndicationParser.h"
#include "core/cockpit/PlaneIdentification.h"
#include "core/devices/JoystickFeed.h"
#include "core/protocol/ClientMessageFramer.h"
#include "core/protocol/ClientPayloads.h"
#include "core/net/ClientRegistration.h"
#include "core/protocol/MessageBuilders.h"
#include "core/net/ScriptCommands.h"

#include <algorithm>
#include <charconv>

namespace vantrel {
namespace {

// The link state in which value sets are relayed: heartbeats are arriving.
constexpr int kLinkConnected = 1;

// One immutable buffer is shared by every client it is queued to.
template <std::size_t N> SharedMessage Share(const std::array<std::uint8_t, N>& bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// The default clock for client-row timestamps, used when no nowSeconds was given.
std::int64_t WallClockSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Relies on the subscriptions being sorted, which RegistrationFrom guarantees.
bool ClientRelay::ClientRecord::Subscribed(std::uint32_t number) const {
    return std::binary_search(subscriptions.begin(), subscriptions.end(), number);
}

ClientRelay::ClientRelay(Dependencies dependencies)
    : deps_(std::move(dependencies)), rows_(deps_.listener, deps_.clientRowImageChanged) {
    if (!deps_.nowSeconds) deps_.nowSeconds = WallClockSeconds;
}

bool ClientRelay::IsRunning() const {
    // Without a running callback the relay counts as stopped and refuses client data.
    return deps_.running && deps_.running();
}

std::int64_t ClientRelay::CurrentAircraft() const {
    return deps_.script ? deps_.script->CurrentAircraft() : 0;
}

void ClientRelay::OnClientAccepted(const std::shared_ptr<ClientConnection>& client) {
    // The framer lives with the connection: only this connection's thread touches it.
    client->SetContext(std::make_shared<ClientMessageFramer>());
    {
        std::lock_guard lock(clientLock_);
        // Such a connection gets only the notice and no record, so no relay ever reaches it.
        if (shutdownSent_) {
            // Arrived while teardown was under way: it still hears that the server is going.
            SendNoticeLocked(*client);
            return;
        }
        // Recorded even when teardown has just begun, so that the notices still reach it.
        clients_.push_back(ClientRecord{client, 0, {}});
    }
    // The row after the record: a list refresh in between never takes the row for a leftover.
    if (IsRunning()) EnsureClientRow(*client);
}

bool ClientRelay::OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                               std::size_t count) {
    // A false result ends the connection.
    if (!IsRunning()) return false;
    if (deps_.receiveActivity) deps_.receiveActivity();
    EnsureClientRow(*client);
    // An empty read ends the connection, after the row has been refreshed.
    if (count == 0 || bytes == nullptr) return false;
    auto* framer = client->ContextAs<ClientMessageFramer>();
    // Re-created if missing so that framing can always proceed.
    if (framer == nullptr) {
        client->SetContext(std::make_shared<ClientMessageFramer>());
        framer = client->ContextAs<ClientMessageFramer>();
    }
    framer->Feed({bytes, count});
    ClientMessage message;
    // Handles every complete message in the read, in order, until the framer needs more bytes or
    // rejects the stream.
    for (;;) {
        switch (framer->Next(message)) {
        case FramerStep::Message:
            HandleClientMessage(client, message);
            break;
        case FramerStep::NeedMore:
            return true;
        case FramerStep::EndConnection:
            return false;
        }
    }
}

void ClientRelay::HandleClientMessage(const std::shared_ptr<ClientConnection>& client,
                                      const ClientMessage& message) {
    const MessageHeader& header = message.header;
    // Every register message gets the in-cockpit answer, whether or not it changed the
    // registration.
    if (header.dtype == Dtype::Register) {
        // The answer is queued under the lock too: no page for the new registration can be
        // picked and sent before it.
        std::lock_guard lock(clientLock_);
        if (IsRegistrationRequest(header, message.payload)) RegisterLocked(*client, header, message.payload);
        if (const std::int64_t aircraft = CurrentAircraft(); aircraft != 0) {
            const auto notice =
                BuildLinkStatusMessage(static_cast<std::uint16_t>(aircraft), LinkStatus::InCockpit);
            client->Queue(Share(notice));
            if (aircraft == PlaneId::F16Bms) QueueFalconPageLocked(client);
        }
        return;
    }
    // Joystick input that cannot be parsed, or arrives while the feed is not ready, falls through
    // and is treated like any other message.
    if (header.dtype == Dtype::Joystick && deps_.joystick != nullptr && deps_.joystickReady &&
        deps_.joystickReady()) {
        if (auto input = ParseJoystickPayload(message.payload)) {
            FeedJoystick(*deps_.joystick, *input);
            return;
        }
    }
    // Messages for an aircraft other than the current one are dropped.
    if (static_cast<std::int64_t>(header.plane_id) != CurrentAircraft()) return;
    if (header.plane_id == PlaneId::F16Bms && header.dtype == Dtype::Input) {
        PressFalconKey(message.payload);
        return;
    }
    if (deps_.script) deps_.script->SendTo(FormatRelayedClientMessage(header, message.payload));
}

void ClientRelay::RegisterLocked(const ClientConnection& client, const MessageHeader& header,
                                 std::span<const std::uint8_t> payload) {
    auto record = std::find_if(clients_.begin(), clients_.end(),
                               [&](const ClientRecord& r) { return r.connection.get() == &client; });
    // A connection with no record, for example after the shutdown notices, is ignored.
    if (record == clients_.end()) return;
    // The new registration replaces the old one; it is not merged with it.
    ClientRegistration registration = RegistrationFrom(header, payload);
    record->aircraft = registration.aircraft;
    record->subscriptions = std::move(registration.subscriptions);
}

void ClientRelay::PressFalconKey(std::span<const std::uint8_t> payload) {
    // "<key>,<state>": an ICP key index and 1 or 0. Anything else is dropped: a client names a
    // key of the ICP, never a keystroke of its own.
    constexpr int kLastIcpKey = 28;
    const char* at = reinterpret_cast<const char*>(payload.data());
    const char* end = at + payload.size();
    int key = -1;
    int state = -1;
    // For example, "12,1" gives key 12 and state 1. "12,1x" fails because characters remain after
    // the state, and " 12,1" fails because from_chars does not skip spaces.
    auto parsed = std::from_chars(at, end, key);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ',') return;
    parsed = std::from_chars(parsed.ptr + 1, end, state);
    if (parsed.ec != std::errc() || parsed.ptr != end) return;
    if (key < 0 || key > kLastIcpKey || (state != 0 && state != 1) || !deps_.falconKey) return;
    deps_.falconKey(key, state);
}

void ClientRelay::RelayFalconDed(const FalconMirror::Buffer& mirror) {
    MessageHeader header = InitMessageHeader();
    header.dtype = Dtype::Indication;
    header.deviceno = DeviceNo::F16Ded;
    std::array<std::uint8_t, kPageSize> page{};
    FalconDedScreen(mirror).WritePagePayload(page);
    const SharedMessage message = Share(BuildPageMessage(header, PlaneId::F16Bms, page));
    {
        std::lock_guard lock(falconLock_);
        // An unchanged page is neither cached again nor sent.
        if (falconPage_ && *falconPage_ == *message) return;
        falconPage_ = message;
    }
    // The cache is updated even while another aircraft is current, so a client registering later
    // still gets it.
    if (CurrentAircraft() != PlaneId::F16Bms) return;
    QueueToEach(SubscribersOf(DeviceNo::F16Ded, PlaneId::F16Bms), message);
}

// The caller holds clientLock_, and falconLock_ is taken inside it. RelayFalconDed releases
// falconLock_ before SubscribersOf takes clientLock_, so the two locks are never taken in reverse
// order.
void ClientRelay::QueueFalconPageLocked(const std::shared_ptr<ClientConnection>& client) {
    auto record = std::find_if(clients_.begin(), clients_.end(),
                               [&](const ClientRecord& r) { return r.connection == client; });
    if (record == clients_.end() || record->aircraft != PlaneId::F16Bms || !record->Subscribed(DeviceNo::F16Ded))
        return;
    SharedMessage page;
    {
        std::lock_guard lock(falconLock_);
        page = falconPage_;
    }
    if (page) client->Queue(page);
}

void ClientRelay::OnClientClosed(const std::shared_ptr<ClientConnection>& client) {
    if (IsRunning()) rows_.Remove(client->PeerAddress());
    std::lock_guard lock(clientLock_);
    auto record = std::find_if(clients_.begin(), clients_.end(),
                               [&](const ClientRecord& r) { return r.connection == client; });
    // A client removed by SendShutdownNotices has no record left, so nothing is erased.
    if (record != clients_.end()) clients_.erase(record);
}

bool ClientRelay::OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload,
                                  std::size_t payloadLength) {
    if (!IsRunning()) return false;
    if (deps_.receiveActivity) deps_.receiveActivity();
    // A null payload is treated as empty text.
    const std::string_view text(reinterpret_cast<const char*>(payload), payload ? payloadLength : 0);
    switch (header.dtype) {
    case Dtype::Values:
        RelayValueSet(header, text);
        break;
    case Dtype::Indication:
        RelayIndication(header, text);
        break;
    default:
        break;
    }
    // Any other dtype is ignored but still counts as accepted data.
    return true;
}

void ClientRelay::RelayValueSet(const MessageHeader& header, std::string_view payload) {
    if (!deps_.script || deps_.script->GetLinkState() != kLinkConnected) return;
    const std::int64_t aircraft = CurrentAircraft();
    // Sized to the payload: a value set of any length goes out whole.
    auto message = std::make_shared<std::vector<std::uint8_t>>();
    BuildValueSetRelay(header, payload, *message);
    const SharedMessage shared = std::move(message);
    std::vector<std::shared_ptr<ClientConnection>> to;
    {
        std::lock_guard lock(clientLock_);
        for (const ClientRecord& client : clients_)
            if (client.aircraft == aircraft) to.push_back(client.connection);
    }
    QueueToEach(to, shared);
}

void ClientRelay::RelayIndication(const MessageHeader& header, std::string_view text) {
    const std::optional<IndicationList> list = ParseIndicationText(text);
    if (!list) return;
    const int device = header.deviceno;
    std::int64_t aircraft = header.plane_id;
    // When the header names no aircraft, the aircraft is identified from the indication's
    // contents.
    if (aircraft == PlaneId::Unknown) aircraft = IdentifyPlane(*list, device);
    // The observer sees every parsed indication, including ones that could not be identified.
    if (deps_.indicationSeen) deps_.indicationSeen(header, *list, text);
    if (aircraft == PlaneId::Unknown) return;
    // Only a plane change is requested; this indication is not relayed, and later ones are relayed
    // once the script reports the new aircraft.
    if (aircraft != CurrentAircraft()) {
        if (deps_.script) deps_.script->ChangePlane(aircraft);
        return;
    }

    // The page is rendered once; the model and every subscriber get the same screen.
    std::array<std::uint8_t, kPageSize> page{};
    bool pageReady = false;
    // The screen is stored, and pageChanged fires, even when rendering reports the page as not
    // ready.
    if (aircraft == PlaneId::A10C && device == DeviceNo::A10Cdu) {
        CduScreen screen;
        pageReady = RenderCduPage(*list, screen);
        page_.StoreCdu(screen);
        screen.WritePagePayload(page);
        if (deps_.pageChanged) deps_.pageChanged(PageKind::Cdu);
    } else if (aircraft == PlaneId::F16C && device == DeviceNo::F16Ded) {
        DedScreen screen;
        pageReady = RenderDedPage(*list, screen);
        page_.StoreDed(screen);
        screen.WritePagePayload(page);
        if (deps_.pageChanged) deps_.pageChanged(PageKind::Ded);
    }

    // F/A-18C UFC indications are sent as flattened text with the header's encoding rather than as
    // a rendered page.
    const bool ufc = aircraft == PlaneId::FA18C && device == DeviceNo::Fa18Ufc;
    if (!ufc && !pageReady) return;
    std::vector<std::shared_ptr<ClientConnection>> to;
    {
        std::lock_guard lock(clientLock_);
        for (const ClientRecord& client : clients_)
            if (client.aircraft == aircraft && client.Subscribed(static_cast<std::uint32_t>(device)))
                to.push_back(client.connection);
    }
    // No message is built when nobody subscribes.
    if (to.empty()) return;
    const SharedMessage message =
        ufc ? std::make_shared<const std::vector<std::uint8_t>>(FlattenIndication(*list, EncodeMessageHeader(header)))
            : Share(BuildPageMessage(header, static_cast<std::uint16_t>(aircraft), page));
    QueueToEach(to, message);
}

void ClientRelay::SendLinkStatus(char statusDigit, std::int64_t key) {
    const SharedMessage message =
        Share(BuildLinkStatusMessage(static_cast<std::uint16_t>(CurrentAircraft()), statusDigit));
    std::vector<std::shared_ptr<ClientConnection>> to;
    {
        std::lock_guard lock(clientLock_);
        for (const ClientRecord& client : clients_) {
            // kAllClients selects every client; any other key selects only the first connection
            // whose key matches.
            if (key == kAllClients) {
                to.push_back(client.connection);
            } else if (static_cast<std::int64_t>(client.connection->Key()) == key) {
                to.push_back(client.connection);
                break;
            }
        }
    }
    QueueToEach(to, message);
}

void ClientRelay::QueueToEach(const std::vector<std::shared_ptr<ClientConnection>>& clients,
                              const SharedMessage& message) {
    // Outside the client lock: queueing may write the socket (non-blocking). A client that went
    // meanwhile refuses the message; one that got its shutdown notice refuses it too, so nothing
    // ever follows the notice.
    for (const auto& client : clients)
        client->Queue(message);
}

void ClientRelay::ClearPage() {
    page_.Clear();
    if (deps_.pageChanged) deps_.pageChanged(PageKind::None);
}

int ClientRelay::EnsureClientRow(const ClientConnection& client) {
    return rows_.Ensure(client.PeerAddress(), deps_.nowSeconds());
}

void ClientRelay::RefreshClientList() {
    // Rows are marked idle first, then DropOneStale receives the peers that are still connected.
    rows_.MarkIdle(deps_.nowSeconds());
    std::vector<SocketAddress> peers;
    {
        std::lock_guard lock(clientLock_);
        peers.reserve(clients_.size());
        for (const ClientRecord& client : clients_)
            peers.push_back(client.connection->PeerAddress());
    }
    rows_.DropOneStale(peers);
}

void ClientRelay::SendNoticeLocked(ClientConnection& client) {
    // Built once and shared by every notice.
    static const SharedMessage notice = Share(BuildShutdownMessage());
    // The network thread sends it and resets the connection once it has arrived.
    client.Queue(notice);
    client.CloseWhenSent();
}

void ClientRelay::SendShutdownNotices() {
    std::lock_guard lock(clientLock_);
    // A second call does nothing.
    if (shutdownSent_) return;
    shutdownSent_ = true;
    for (ClientRecord& client : clients_)
        SendNoticeLocked(*client.connection);
    // Clearing the list means no relay reaches a client after its notice.
    clients_.clear();
}

std::vector<std::shared_ptr<ClientConnection>> ClientRelay::SubscribersOf(std::uint32_t subscription,
                                                                          std::int64_t aircraft) const {
    std::vector<std::shared_ptr<ClientConnection>> out;
    std::lock_guard lock(clientLock_);
    for (const ClientRecord& client : clients_)
        if (client.aircraft == aircraft && client.Subscribed(subscription)) out.push_back(client.connection);
    return out;
}

void ClientRelay::CollectFrameSubscribers(std::int64_t aircraft,
                                          std::vector<std::shared_ptr<ClientConnection>>& first,
                                          std::vector<std::shared_ptr<ClientConnection>>& second) const {
    std::lock_guard lock(clientLock_);
    for (const ClientRecord& client : clients_) {
        if (client.aircraft != aircraft) continue;
        // A single pass fills both lists, and a client subscribed to both MFCDs appears in each.
        if (client.Subscribed(kMfcd1Subscription)) first.push_back(client.connection);
        if (client.Subscribed(kMfcd2Subscription)) second.push_back(client.connection);
    }
}

void ClientRelay::SendFrame(std::uint32_t subscription, std::int64_t aircraft, const SharedMessage& frame) {
    std::lock_guard lock(clientLock_);
    // Unlike QueueToEach, frames are queued while the client lock is held.
    for (const ClientRecord& client : clients_)
        if (client.aircraft == aircraft && client.Subscribed(subscription))
            client.connection->QueueFrame(subscription, frame);
}

std::vector<ClientRelay::ClientInfo> ClientRelay::Clients() const {
    std::vector<ClientInfo> out;
    std::lock_guard lock(clientLock_);
    // Copies each record's details, so the result stays valid after the lock is released.
    for (const ClientRecord& client : clients_)
        out.push_back(ClientInfo{client.connection->Key(), client.connection->PeerAddress(), client.aircraft,
                                 client.subscriptions});
    return out;
}

} // namespace vantrel
