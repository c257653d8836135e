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

    // Waits up to `patience` ms for a modal widget other than `except`, then runs `action` on it.
    void Arm(Action action, QWidget* except = nullptr, int patience = 5000) {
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
        const char* seenClass = nullptr;
    };

    static void Poll(const std::shared_ptr<State>& state, int patience) {
        QTimer::singleShot(10, [state, patience] {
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
