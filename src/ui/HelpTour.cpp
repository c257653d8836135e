/*
 * Drives a timed tour. Start stores the steps and schedules the first one after kFirstMs. Each
 * RunStep switches the repeating timer to kStepMs, runs the step's action, moves the cursor and
 * shows the tip. One extra tick after the last step stops the tour and emits finished.
 */
#include "ui/HelpTour.h"

#include <QCursor>
#include <QToolTip>

namespace vantrel {

HelpTour::HelpTour(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &HelpTour::RunStep);
}

void HelpTour::Start(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    shownTip_.clear();
    timer_.start(kFirstMs);
}

void HelpTour::Stop() {
    timer_.stop();
    QToolTip::hideText();
    shownTip_.clear();
}

void HelpTour::RunStep() {
    if (next_ >= static_cast<int>(steps_.size())) {
        Stop();
        emit finished();
        return;
    }
    timer_.setInterval(kStepMs);
    const int index = next_++;
    const Step& step = steps_[index];
    if (step.action) step.action();
    const QPoint at = step.at ? step.at() : QCursor::pos();
    QCursor::setPos(at);
    // Each tip replaces the one before.
    QToolTip::hideText();
    shownTip_ = step.tip;
    if (!step.tip.isEmpty() && step.over) {
        // The tip stays up for 3000 ms while the cursor is over the widget or within a 3 by 3
        // pixel square around the point, which may lie outside the widget.
        const QRect area(step.over->mapFromGlobal(at) - QPoint(1, 1), QSize(3, 3));
        QToolTip::showText(at, step.tip, step.over, step.over->rect().united(area), 3000);
    }
    emit stepShown(index);
}

}  // namespace vantrel
