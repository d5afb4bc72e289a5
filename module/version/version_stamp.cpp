// The module's version as a text in its file, for `strings` and for ksacq --version: the module
// exports FGInit alone, so its version is read from the file, not asked through a call. A
// section of its own keeps the text apart (readelf -p .ksver) and the attribute keeps it in.
#include "ks_version.h"

namespace {

[[gnu::used, gnu::section(".ksver")]] constexpr char kVersionStamp[] =
    KS_MODULE_FILE_STEM " version " KS_VERSION;

}  // namespace
