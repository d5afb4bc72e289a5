// The lock over the module-wide tables that opens, closes and camera lists in different host
// threads share: the instance table's board links, the board records' camera names, the
// open-camera counter, and the device table with giCameraCounts. Held only while those are read
// or written (with the host's allocation and release of a board record and its frame buffers),
// never across a frame wait, a message box or a camera initialisation.
#pragma once

#include <mutex>

extern std::mutex g_TablesMutex;
