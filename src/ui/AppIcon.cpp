#include "ui/AppIcon.h"

#include <array>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitIconResource() { Q_INIT_RESOURCE(vantrel_icons); }

namespace vantrel {

QIcon AppIcon() {
    InitIconResource();
    QIcon icon;
    for (int size : std::array{16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace vantrel
