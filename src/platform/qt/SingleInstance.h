#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>

namespace vantrel {

// One running instance per user: a lock file in the runtime folder marks it, and a local
// server beside it lets a second start ask the running one to show itself.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the base name of the lock file and the local server (default "vantrel").
    explicit SingleInstance(const QString& name = QStringLiteral("vantrel"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only instance; the lock is then held until destruction.
    bool Acquire();
    // Asks the running instance to activate itself; false when it could not be reached.
    bool SignalRunningInstance(int timeoutMs = 2000);
    // Called on this (the running) instance when another start asks it to show itself.
    void OnActivation(std::function<void()> handler) { onActivation_ = std::move(handler); }

    static QString RuntimeFolder();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onActivation_;
};

}  // namespace vantrel
