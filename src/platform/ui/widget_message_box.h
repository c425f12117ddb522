#pragma once

#include "core/message_box.h"

// Shows the system's message boxes as Qt message boxes: always on top and
// brought to the foreground. Installed by the programs at start.
MessageBoxResult showWidgetMessageBox(const MessageBoxRequest &request);
void installWidgetMessageBoxes();
