#pragma once

// Shared by the resource script and the code.

#include "../toolkit/icon_resource.h"

// The window's controls, in the order they are created, for automation and screen readers.
#define IDC_LABEL 1001
#define IDC_MAIN_FRAME 1002
#define IDC_STATUS_TEXT 1003
#define IDC_RESULTS 1004
#define IDC_REC_BOX 1005
#define IDC_RUN_BTN 1006
