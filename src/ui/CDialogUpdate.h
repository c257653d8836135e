#pragma once
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/contract/StringTable.h"
#include "core/platform/SettingsStore.h"
#include "core/update/UpdateSession.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel {

// The update dialog: checks the update server, offers a newer release, downloads and verifies
// it. It runs as a chain of one-shot timers; the fetch and the download run on a worker thread
// so the dialog keeps painting. Accepted when a verified download is ready and the user
// confirmed it with "Ok"; DownloadedPath() then names the file.
class CDialogUpdate : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        UpdateTransport* transport = nullptr;
        SettingsStore* settings = nullptr;  // "AutoUpdate", "UpdateURL", "UpdatePublicKey"
        uint32_t programVersion = 0;
        bool canReplaceProgram = true;  // false: the package manager owns the program file
        Language language = Language::English;
    };
    explicit CDialogUpdate(const Setup& setup, QWidget* parent = nullptr);
    ~CDialogUpdate() override;

    const std::filesystem::path& DownloadedPath() const { return downloadedPath_; }
    bool Expanded() const;

    QLabel* StatusLine() const { return status_; }
    QProgressBar* Progress() const { return progress_; }
    QPushButton* UpdateButton() const { return updateButton_; }
    QPushButton* LaterButton() const { return laterButton_; }
    QPushButton* OkButton() const { return okButton_; }
    QCheckBox* AutoUpdateBox() const { return autoUpdate_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Arm(int timer, int milliseconds);
    void OnTimer(int timer);
    void SetStatus(StringId textId);
    void SetStatusText(const QString& text);
    void Collapse();
    void Expand();
    void StopMarquee();
    void ShowFailed();
    // Runs work on the worker thread and then done(result) on the GUI thread.
    void InBackground(std::function<bool()> work, std::function<void(bool)> done);

    Setup setup_;
    std::unique_ptr<UpdateSession> session_;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    bool failed_ = false;
    std::filesystem::path downloadedPath_;
    int collapsedHeight_ = 0;
    int expandedHeight_ = 0;

    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* lower_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QCheckBox* autoUpdate_ = nullptr;
};

}  // namespace vantrel
