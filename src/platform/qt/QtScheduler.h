#pragma once
#include <QObject>
#include <QTimer>
#include <map>
#include <mutex>

#include "core/platform/Scheduler.h"

namespace vantrel {

// Timers of the controller thread on QTimer; the thread that owns this object (the GUI or
// the headless main thread) is the controller thread.
class QtScheduler : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    void SetTimerHandler(TimerHandler handler) override;
    void Arm(int id, Duration delay, bool repeating) override;
    void Kill(int id) override;
    bool IsArmed(int id) const override;
    void Post(std::function<void()> task) override;
    void Sleep(Duration duration) override;

private:
    void Fire(int id);
    std::map<int, QTimer*> timers_;
    mutable std::mutex handlerMutex_;
    TimerHandler handler_;
};

}  // namespace vantrel
