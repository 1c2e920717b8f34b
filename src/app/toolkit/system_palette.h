#pragma once

#include "appearance.h"

// The colours that the window takes from the system: the system's own where the user has a High
// Contrast theme on, else the selected mode and theme.
appearance::Palette system_palette();
