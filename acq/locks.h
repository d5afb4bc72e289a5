// The module's two lasting locks (grab.cpp has a third, of its own). Each is held only for a few
// table or host operations, never across a frame wait, a message box or a camera initialisation,
// and never while the other is held.
#pragma once

#include "acq/mutex.h"

// The module-wide tables that opens, closes and camera lists in different host threads share:
// the instance table's board links, the board records' camera names, the open-camera counter,
// and the device table with giCameraCounts.
extern Mutex g_TablesMutex;

// Every instance's grab gate (acq/grab_gate.h): the record that holds the slot, the grabs inside,
// whether a close waits for them, and the acquisition-started flag.
extern Mutex g_GrabGateMutex;
