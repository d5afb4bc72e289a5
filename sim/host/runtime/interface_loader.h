// Loading an interface module and registering it: the module's FGInit fills a fresh interface
// record, and the record with its host context stays alive as long as the Interface object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/host_status.h"

namespace kshost {

// The environment variable naming the directories (separated by ':') searched for a module name.
inline constexpr const char* kInterfacePathVariable = "KESTROLANE_INTERFACE_PATH";
// The host's own folder and architecture, where the host keeps its interfaces:
// $HALCONROOT/lib/$HALCONARCH (Windows: %HALCONROOT%\bin\%HALCONARCH%). Without HALCONARCH the
// architecture is this build's (x64-linux, x64-win64).
inline constexpr const char* kHostRootVariable = "HALCONROOT";
inline constexpr const char* kHostArchVariable = "HALCONARCH";

// A registered interface. Its proc_id is the handle the runtime passes to every call of the
// interface; the record is the one FGInit filled. Close every instance before dropping it.
class KS_HOST_CPP_API Interface {
 public:
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  FGClass& record() { return *record_; }
  const FGClass& record() const { return *record_; }
  Hproc_handle proc_id() { return this; }
  // The module file it came from; empty for an interface attached in-process.
  const std::string& path() const { return path_; }

 private:
  Interface();
  friend Result LoadInterface(const std::string&, std::unique_ptr<Interface>*, const std::string&);
  friend Result AttachInterface(FGInitFn, std::unique_ptr<Interface>*);

  std::unique_ptr<FGClass> record_;
  void* library_ = nullptr;  // the platform layer's handle of the module, if loaded from a file
  std::string path_;
};

// What the host's edition adds to an interface's name in its file name: "" for the host's library
// halcon, "xl" for the large-image edition's halconxl (hAcqKestrolanexl.so, which FGInit is
// told is "Kestrolane" all the same).
KS_HOST_CPP_API const char* InterfaceEditionSuffix();

// The module files tried for `name_or_path`: the path itself when it holds a '/', else
// "hAcq" + name + edition suffix + ".so" in `directory`, or in each directory of
// KESTROLANE_INTERFACE_PATH, or else in the host's interface folder (when HALCONROOT is set) and
// then beside the runtime library.
KS_HOST_CPP_API std::vector<std::string> InterfaceCandidates(const std::string& name_or_path,
                                                             const std::string& directory = "");
// The directory holding the runtime library itself.
KS_HOST_CPP_API std::string RuntimeLibraryDirectory();

// Loads the first candidate that exists, calls its FGInit and on status 2 hands the registered
// interface to *loaded. Failures: kHostInterfaceNotFound, kHostInterfaceNotLoadable (with the
// system's text), kHostNoInitEntry, or FGInit's own status; nothing stays loaded then.
KS_HOST_CPP_API Result LoadInterface(const std::string& name_or_path,
                                     std::unique_ptr<Interface>* loaded,
                                     const std::string& directory = "");

// Registers an interface whose FGInit lives in this process (tests, embedded interfaces).
KS_HOST_CPP_API Result AttachInterface(FGInitFn init, std::unique_ptr<Interface>* attached);

}  // namespace kshost
