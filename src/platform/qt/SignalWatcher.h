#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vantrel {

// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a Qt signal on the thread that created the
// watcher, so the teardown runs on the controller thread and not inside a signal handler.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vantrel
