#pragma once

#include <QIcon>

namespace vantrel {

// The application icon at every size it is drawn in (window, tray, dialogs).
// Calling it also keeps the icon resource linked into programs that use the static ui library.
QIcon AppIcon();

}  // namespace vantrel
