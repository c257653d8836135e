#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vantrel::test {

// Acts on the next modal widget once it is on screen: a modal exec() blocks the test, so the
// action is queued before the call that opens it. Records what it saw for the test to check.
class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;

    ModalDriver() = default;
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;
    // A driver that never saw its widget must not act on a later test's.
    ~ModalDriver() {
        if (state_) state_->cancelled = true;
    }

    // Waits up to `patience` ms for a modal widget other than `except`, then runs `action` on it.
    void Arm(Action action, QWidget* except = nullptr, int patience = 5000) {
        if (state_) state_->cancelled = true;
        state_ = std::make_shared<State>();
        state_->action = std::move(action);
        state_->except = except;
        state_->clock.start();
        Poll(state_, patience);
    }

    bool Acted() const { return state_ && state_->acted; }
    // The class name of the widget acted on.
    const char* SeenClass() const { return state_ ? state_->seenClass : nullptr; }

private:
    struct State {
        Action action;
        QPointer<QWidget> except;
        QElapsedTimer clock;
        bool acted = false;
        bool cancelled = false;
        const char* seenClass = nullptr;
    };

    static void Poll(const std::shared_ptr<State>& state, int patience) {
        QTimer::singleShot(10, [state, patience] {
            if (state->cancelled) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != state->except && modal->isVisible()) {
                state->acted = true;
                state->seenClass = modal->metaObject()->className();
                state->action(modal);
                return;
            }
            if (state->clock.elapsed() < patience) Poll(state, patience);
        });
    }

    std::shared_ptr<State> state_;
};

} // namespace vantrel::test
