/*
 * Drives a ten-image activity animation, images 0 to 9, under one mutex. A receive runs the
 * counter down from 10 and a send runs it up from 0. Each Tick moves one step, names the image to
 * show and reports when everything is back at rest.
 */
#include "core/app/AdapterActivity.h"

namespace vantrel {

bool AdapterActivity::ReceiveStart() {
    std::lock_guard lock(mutex_);
    if (active_) return false;
    direction_ = Direction::Receive;
    counter_ = 10;
    active_ = true;
    return true;
}

bool AdapterActivity::SendStart() {
    std::lock_guard lock(mutex_);
    // A send cannot interrupt a receive. A send that is already running restarts from 0 but
    // returns false.
    if (active_ && direction_ == Direction::Receive) return false;
    const bool started = !active_;
    direction_ = Direction::Send;
    counter_ = 0;
    active_ = true;
    return started;
}

AdapterActivity::Frame AdapterActivity::Tick() {
    std::lock_guard lock(mutex_);
    Frame frame;
    if (active_) {
        if (direction_ == Direction::Receive) {
            // A receive ends with the counter at 10, outside 0..9, so no image is set. The next
            // Tick resets the counter to 0 and shows image 0.
            if (--counter_ < 0) {
                counter_ = 10;
                active_ = false;
            }
        } else if (++counter_ > 9) {
            counter_ = 0;
            active_ = false;
        }
        if (counter_ >= 0 && counter_ <= 9) frame.image = counter_;
    } else if (counter_ != 0) {
        counter_ = 0;
        frame.image = 0;
    }
    // Idle once it stopped and the rows are back at image 0 (the next tick would do nothing).
    frame.idle = !active_ && counter_ == 0;
    return frame;
}

bool AdapterActivity::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

int AdapterActivity::Counter() const {
    std::lock_guard lock(mutex_);
    return counter_;
}

}  // namespace vantrel
