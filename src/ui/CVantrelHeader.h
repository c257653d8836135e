#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>

class QMenu;
class QToolButton;

namespace vantrel {

class CVantrelController;

// The drawn header of the main window: the header picture, the export-settings icon with its
// pulse (red while the left Ctrl key is held), the five help icons with their menus, the
// product and version line, the capture rate and its up-down.
class CVantrelHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpIcons = 5;
    static constexpr int kPulseLength = 100;
    static constexpr int kPulseMs = 50;
    // The left Ctrl key's X11 keysym; the right one is 0xffe4.
    static constexpr quint32 kLeftControlKeysym = 0xffe3;
    static constexpr quint32 kRightControlKeysym = 0xffe4;

    explicit CVantrelHeader(CVantrelController& controller, QWidget* parent = nullptr);
    ~CVantrelHeader() override;

    // The display scale still to apply to the drawing coordinates, in percent.
    void SetScale(int percent);
    // Runs the pulse only while the header is on screen (shown, not minimised) and an
    // installation is known; hidden in the notification area the program paints nothing.
    void UpdatePulse();

    // 2 over the export icon, 1 elsewhere over the header, 0 outside.
    int HoverState() const { return hover_; }
    bool LeftCtrlHeld() const { return leftCtrl_; }
    bool PulseRunning() const { return pulse_.isActive(); }
    int PulsePosition() const { return pulsePosition_; }
    // Entries 0 to 49 rise as k / 50, 50 to 99 fall as 1 - (k - 50) / 50.
    static double PulseOpacity(int position);
    QString CaptureRateText() const;
    // Red above 10 captures per second, dark grey otherwise.
    QColor CaptureRateColor() const;
    QString ProductLine() const;
    QRect ExportIconRect() const;
    QRect HelpIconRect(int index) const;
    QRect CaptureRateRect() const;
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    QWidget* UpDown() const { return upDown_; }
    // The help icon's popup menu (owned by the caller): a disabled first line, a separator and
    // two web addresses.
    QMenu* BuildHelpMenu(int index);
    // The web addresses behind help icon index's two items.
    static std::array<QString, 2> HelpAddresses(int index);

signals:
    // A click on the export icon with an installation known; extended while the left Ctrl
    // key is held.
    void exportClicked(bool extended);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int S(int value) const;
    bool ExportEnabled() const;
    void SetHover(int hover);
    void SetLeftCtrl(bool held);
    void ChangeCaptureRate(int delta);
    void PlaceUpDown();

    CVantrelController& controller_;
    int scale_ = 100;
    int hover_ = 0;
    bool leftCtrl_ = false;
    int pulsePosition_ = 0;
    QTimer pulse_;
    QImage exportIcon_;
    QImage exportIconRed_;
    std::array<QImage, kHelpIcons> helpIcons_;
    QWidget* upDown_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

}  // namespace vantrel
