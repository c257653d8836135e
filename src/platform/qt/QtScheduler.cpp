/*
 * Runs timers and posted tasks on the thread that owns this object, with one QTimer per id that is
 * made on the first Arm and reused after that. Each timeout goes through Fire, which passes the id
 * to the handler set by SetTimerHandler. Post queues a task to the same thread's event loop.
 */
#include "platform/qt/QtScheduler.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>

namespace vantrel {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_) delete timer;
}

void QtScheduler::SetTimerHandler(TimerHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void QtScheduler::Arm(int id, Duration delay, bool repeating) {
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { Fire(id); });
    }
    timer->setSingleShot(!repeating);
    timer->start(static_cast<int>(delay.count()));
}

void QtScheduler::Kill(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool QtScheduler::IsArmed(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void QtScheduler::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtScheduler::Sleep(Duration duration) { QThread::msleep(static_cast<unsigned long>(duration.count())); }

void QtScheduler::Fire(int id) {
    TimerHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    if (handler) handler(id);
}

}  // namespace vantrel
