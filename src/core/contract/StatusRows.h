#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace vantrel {

class ControllerListener;

// The status list of the main window: rows are appended with "..." up to the row set, never
// removed; empty texts leave a column as it was.
class StatusRows {
public:
    struct Row {
        int image = 0;
        std::string item = "...";
        std::string status = "...";
        std::string description = "...";
    };

    explicit StatusRows(ControllerListener* listener = nullptr) : listener_(listener) {}
    void SetListener(ControllerListener* listener);

    void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                      const std::string& description);
    std::vector<Row> Snapshot() const;
    size_t Count() const;

private:
    mutable std::mutex mutex_;
    ControllerListener* listener_;
    std::vector<Row> rows_;
};

}  // namespace vantrel
