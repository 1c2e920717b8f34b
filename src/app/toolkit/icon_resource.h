#pragma once

// The programs' icon, shared by their resource scripts and their code.

#define IDI_TALVOR 1
