#pragma once

// Shared by the resource script and the code.

#include "../toolkit/icon_resource.h"

// The visual styles of the common controls (version 6), for the Save dialog alone: the window's
// own controls draw themselves in the classic way, which takes its colours, and do without
// loading the common-controls library at start-up.
#define IDR_COMMON_CONTROLS_MANIFEST 3

// The window's controls, for automation and screen readers. The speakers' check boxes follow
// IDC_SYNC_SPEAKER_FIRST, one each, in the order the system lists the outputs.
#define IDC_SYNC_HEADER 2001
#define IDC_SYNC_STATUS 2002
#define IDC_SYNC_PROGRESS 2003
#define IDC_SYNC_MIC_CAPTION 2004
#define IDC_SYNC_MIC_LIST 2005
#define IDC_SYNC_MIC_NOTE 2006
#define IDC_SYNC_SPEAKERS_CAPTION 2007
#define IDC_SYNC_PLAN 2008
#define IDC_SYNC_TIMELINE 2009
#define IDC_SYNC_TABLE 2010
#define IDC_SYNC_COPY 2011
#define IDC_SYNC_SAVE 2012
#define IDC_SYNC_SETUP 2013
#define IDC_SYNC_MEASURE 2014
#define IDC_SYNC_VERDICT 2015
#define IDC_SYNC_IDENTIFY 2016
#define IDC_SYNC_LEAVE_OUT 2017
#define IDC_SYNC_SAVE_LAST 2018
#define IDC_SYNC_SPEAKER_FIRST 2100
