#pragma once
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/contract/ControllerListener.h"

namespace vantrel {

// A presentation that writes down what the controller tells it, for tests. Calls may come from
// any thread. Events read as lines: "+ <addr>:<port>", "- <addr>:<port>", "plane <code>",
// "link <state>", "message <string id>", "activate"; status rows are kept apart, the last
// texts of each row, and so are the dialogs asked for.
class RecordingListener : public ControllerListener {
public:
    struct Row {
        int image = 0;
        std::string item, status, description;
    };

    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override {
        std::lock_guard lock(mutex_);
        rows_[row] = Row{image, item, status, description};
        ++rowChanges_;
    }
    void ClientAdded(const std::string& address, int port) override {
        Add("+ " + address + ":" + std::to_string(port));
    }
    void ClientRemoved(const std::string& address, int port) override {
        Add("- " + address + ":" + std::to_string(port));
    }
    void PlaneChanged(int code, const std::string&) override {
        std::lock_guard lock(mutex_);
        planes_.push_back(code);
        events_.push_back("plane " + std::to_string(code));
    }
    void LinkStateChanged(int state) override { Add("link " + std::to_string(state)); }
    void ShowMessage(int stringId, const std::string&, MessageIcon) override {
        Add("message " + std::to_string(stringId));
    }
    void ActivateRequested() override { Add("activate"); }
    void RestartNoticeRequested(Language language) override {
        std::lock_guard lock(mutex_);
        restartNotices_.push_back(language);
    }
    void ChangeHistoryRequested(Language language) override {
        std::lock_guard lock(mutex_);
        changeHistories_.push_back(language);
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The events since the last Take.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        restartNotices_.clear();
        changeHistories_.clear();
        return std::exchange(events_, {});
    }
    bool Has(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    // Every aircraft code reported, in order.
    std::vector<int> Planes() const {
        std::lock_guard lock(mutex_);
        return planes_;
    }
    std::map<int, Row> Rows() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    // The dialogs asked for, each in the language it is to be shown in; Take clears them too.
    std::vector<Language> RestartNotices() const {
        std::lock_guard lock(mutex_);
        return restartNotices_;
    }
    std::vector<Language> ChangeHistories() const {
        std::lock_guard lock(mutex_);
        return changeHistories_;
    }
    // How many status row changes arrived in all.
    std::size_t RowChanges() const {
        std::lock_guard lock(mutex_);
        return rowChanges_;
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex mutex_;
    std::map<int, Row> rows_;
    std::size_t rowChanges_ = 0;
    std::vector<int> planes_;
    std::vector<std::string> events_;
    std::vector<Language> restartNotices_;
    std::vector<Language> changeHistories_;
};

}  // namespace vantrel
