#pragma once
#include "core/contract/StringTable.h"
#include "core/sim/InstallationDiscovery.h"

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

namespace vantrel {

// "Select installed games": one tile per installation (source, Saved Games folder, install
// path); OK is enabled only while a tile is selected. Operations that act on one installation
// open it when there are two or more.
class CDialogSelector : public QDialog {
    Q_OBJECT
public:
    CDialogSelector(const std::vector<InstallationSelectorTile>& tiles, Language language,
                    QWidget* parent = nullptr);

    // The chosen tile, or -1 when the list is empty or the dialog was not confirmed.
    static int Choose(const std::vector<InstallationSelectorTile>& tiles, Language language,
                      QWidget* parent = nullptr);

    // Index of the tile last selected (-1 before any); only meaningful after OK.
    int ChosenIndex() const { return chosen_; }

    QListWidget* TileList() const { return tiles_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    int exec() override;
    void accept() override;

private:
    void OnSelectionChanged();

    QListWidget* tiles_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int chosen_ = -1;
};

} // namespace vantrel
