/*
 * Keeps the main window's client rows, one per peer matched by IP text and port, behind a single
 * mutex. Ensure adds or refreshes a row, Remove and DropOneStale take rows out, and MarkIdle ages
 * them; each change reaches the listener or the image callback while the lock is still held. Rows
 * and Count read under the same lock. The Locked helpers expect mutex_ to be held already.
 */
#include "core/net/ClientRows.h"

#include "core/contract/ControllerListener.h"

#include <algorithm>

namespace vantrel {

ClientRows::ClientRows(ControllerListener* listener, ImageChanged imageChanged)
    : listener_(listener), imageChanged_(std::move(imageChanged)) {}

// Linear search on both address text and port; -1 when no row matches.
int ClientRows::FindLocked(const std::string& address, int port) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].address == address && rows_[i].port == port) return static_cast<int>(i);
    return -1;
}

void ClientRows::SetImageLocked(ClientRow& row, int image) {
    // Only a real change notifies, so repeated activity on an active row stays silent.
    if (row.image == image) return;
    row.image = image;
    if (imageChanged_) imageChanged_(row.address, row.port, image);
}

// Listener calls are made under the rows' lock so that the presentation sees additions and
// removals of one peer in the order they happened.
int ClientRows::Ensure(const SocketAddress& peer, std::int64_t now) {
    const std::string address = peer.IpText();
    const int port = peer.port;
    std::lock_guard lock(mutex_);
    const int found = FindLocked(address, port);
    if (found >= 0) {
        ClientRow& row = rows_[static_cast<std::size_t>(found)];
        SetImageLocked(row, client_row_image::kActive);
        row.lastActivity = now;
        return found;
    }
    // A new row starts as kNew; only a later Ensure for the same peer turns it active.
    rows_.push_back(ClientRow{"TCP", address, port, client_row_image::kNew, now});
    if (listener_) listener_->ClientAdded(address, port);
    // The index holds only until a row before it is removed.
    return static_cast<int>(rows_.size() - 1);
}

bool ClientRows::Remove(const SocketAddress& peer) {
    const std::string address = peer.IpText();
    std::lock_guard lock(mutex_);
    const int found = FindLocked(address, peer.port);
    if (found < 0) return false;
    rows_.erase(rows_.begin() + found);
    if (listener_) listener_->ClientRemoved(address, peer.port);
    return true;
}

void ClientRows::MarkIdle(std::int64_t now) {
    std::lock_guard lock(mutex_);
    for (ClientRow& row : rows_)
        if (row.lastActivity < now) SetImageLocked(row, client_row_image::kIdle);
}

bool ClientRows::DropOneStale(const std::vector<SocketAddress>& clients) {
    std::lock_guard lock(mutex_);
    // Equal counts skip the walk entirely.
    if (rows_.size() == clients.size()) return false;
    for (auto row = rows_.begin(); row != rows_.end(); ++row) {
        const bool belongs = std::any_of(clients.begin(), clients.end(), [&](const SocketAddress& peer) {
            return peer.port == row->port && peer.IpText() == row->address;
        });
        if (belongs) continue;
        // The row is copied before erase because erase invalidates the iterator; returning right
        // after keeps the loop from touching it.
        const ClientRow gone = *row;
        rows_.erase(row);
        if (listener_) listener_->ClientRemoved(gone.address, gone.port);
        return true;
    }
    return false;
}

std::vector<ClientRow> ClientRows::Rows() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it without the lock.
    return rows_;
}

std::size_t ClientRows::Count() const {
    std::lock_guard lock(mutex_);
    return rows_.size();
}

} // namespace vantrel
