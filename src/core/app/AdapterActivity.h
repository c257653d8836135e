#pragma once
#include <mutex>
#include <optional>

namespace vantrel {

// The activity animation of the adapter rows: received messages run the frames down from 10,
// a discovery broadcast runs them up from 0. Starts come from any thread (datagrams, clients,
// the discovery timer); Tick runs on the window's 30 ms timer.
class AdapterActivity {
public:
    static constexpr int kFrames = 11;  // images 0 to 10
    static constexpr int kIdleCounter = 0;

    // A simulator or client message arrived: true when this started the animation (it was idle).
    bool ReceiveStart();
    // A discovery broadcast went out: a running receive animation is left alone. True when this
    // started the animation (it was idle).
    bool SendStart();

    struct Frame {
        std::optional<int> image;  // the image every adapter row now shows; none: unchanged
        bool idle = false;         // nothing more to draw until the next start
    };
    // One step of the animation.
    Frame Tick();

    bool Active() const;
    int Counter() const;

private:
    enum class Direction { Receive, Send };
    mutable std::mutex mutex_;
    bool active_ = false;
    Direction direction_ = Direction::Receive;
    int counter_ = kIdleCounter;
};

}  // namespace vantrel
