#pragma once
// The client list of the main window: one row per connected peer (address and port), with the
// time of its last activity and an image that tells new, active and idle rows apart. Rows are
// added, marked and removed from the connection threads and the controller thread; the
// presentation hears of every change through the listener.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/Network.h"

namespace vantrel {

class ControllerListener;

namespace client_row_image {
inline constexpr int kIdle = 0;
inline constexpr int kNew = 1;
inline constexpr int kActive = 5;
}  // namespace client_row_image

struct ClientRow {
    std::string type = "TCP";
    std::string address;  // "a.b.c.d"
    int port = 0;
    int image = client_row_image::kNew;
    std::int64_t lastActivity = 0;  // seconds

    bool operator==(const ClientRow&) const = default;
};

class ClientRows {
public:
    // A row's image changed: address, port, image.
    using ImageChanged = std::function<void(const std::string&, int, int)>;

    explicit ClientRows(ControllerListener* listener, ImageChanged imageChanged = {});

    // The peer's row, marked active at now, or a new row at the end. Returns the row index.
    int Ensure(const SocketAddress& peer, std::int64_t now);
    // Removes the peer's row; false when it had none.
    bool Remove(const SocketAddress& peer);
    // Every row whose last activity is older than now turns idle.
    void MarkIdle(std::int64_t now);
    // When the rows do not match the clients one to one, removes the first row that belongs to
    // none of them; one row per call. Returns whether a row went.
    bool DropOneStale(const std::vector<SocketAddress>& clients);

    std::vector<ClientRow> Rows() const;
    std::size_t Count() const;

private:
    int FindLocked(const std::string& address, int port) const;
    void SetImageLocked(ClientRow& row, int image);

    ControllerListener* listener_;
    ImageChanged imageChanged_;
    mutable std::mutex mutex_;
    std::vector<ClientRow> rows_;
};

}  // namespace vantrel
