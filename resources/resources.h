// The program's resources: the About box template ABOUTBOX and the icons
// ICON_1 (also the window's icon), ICON_2 and ICON_3.
#pragma once

#include "platform/dialog_template.h"

extern const DialogTemplate kAboutBox;
extern const IconImage kIcon1;
extern const IconImage kIcon2;
extern const IconImage kIcon3;

// Registers the template and the icons by name; later calls do nothing.
void RegisterResources();
