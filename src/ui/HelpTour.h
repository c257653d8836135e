#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vantrel {

// The guided tour of F1: the mouse moves from control to control and a tip names each one.
// The first step comes after 100 ms, the others 1500 ms apart.
class HelpTour : public QObject {
    Q_OBJECT
public:
    struct Step {
        QPointer<QWidget> over;          // the control the tip is about
        std::function<QPoint()> at;      // where the mouse goes, in global coordinates
        QString tip;                     // empty: no tip
        std::function<void()> action;    // done before the mouse moves (may be empty)
    };
    static constexpr int kFirstMs = 100;
    static constexpr int kStepMs = 1500;

    explicit HelpTour(QObject* parent = nullptr);
    void Start(std::vector<Step> steps);
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // The index of the next step to run.
    int NextStep() const { return next_; }
    // The tip shown by the last step (empty when none is shown).
    QString ShownTip() const { return shownTip_; }

signals:
    void stepShown(int index);
    void finished();

private:
    void RunStep();

    QTimer timer_;
    std::vector<Step> steps_;
    int next_ = 0;
    QString shownTip_;
};

}  // namespace vantrel
