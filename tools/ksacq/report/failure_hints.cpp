#include "tools/ksacq/report/failure_hints.h"

#include <string_view>

#include "platform/registry_file_check.h"
#include "platform/system_conventions.h"

namespace ksacq {
namespace {

// A row for every status the operation answers but those of the rows before it.
constexpr Herror kAnyStatus = 0;

// "{}" in a fix stands for the subject, "{registry}" for the state of the registry file.
struct FixRow {
  Operation operation;
  Herror status;
  std::string_view fix;
  std::string_view windows_fix = {};  // the fix on Windows, where it differs
  // The fix when the registry file cannot be read (missing, a folder, unreadable, an unknown
  // encoding): the file, not what it would say, is then what to mend.
  std::string_view unread_registry_fix = {};
};

constexpr FixRow kFixes[] = {
    {Operation::kLoad,
     H_MSG_FAIL,
     "the module could not load the camera library{registry}: point KESTROLANE_REGISTRY at a "
     "registry file whose SdkPath names the folder of KSCAMSDK_X64.so (see docs/registry.md)",
     {},
     "the module found no readable registry{registry}: put a registry file there, or "
     "point KESTROLANE_REGISTRY at one (a registry export in UTF-8 or UTF-16LE; see "
     "docs/registry.md)"},
    // A module that cannot load its camera library fails its own load on Windows.
    {Operation::kLoad, kAnyStatus,
     "put hAcq{}.so in the host's folder (the stand-in host also searches "
     "KESTROLANE_INTERFACE_PATH), or give the module's path with --interface",
     "put hAcq{}.dll in the host's folder (the stand-in host also searches "
     "KESTROLANE_INTERFACE_PATH), or give the module's path with --interface; check that the "
     "registry's SdkPath (HKEY_LOCAL_MACHINE\\Software\\<Company>\\Settings_X64) names the "
     "folder of KSCAMSDK_X64.dll (see docs/windows.md)"},
    {Operation::kOpen, H_ERR_FGWD, "check --device against `ksacq list`"},
    {Operation::kOpen, H_ERR_FGWP,
     "--start-row, --start-column, --image-width and --image-height must keep the window on "
     "the sensor"},
    {Operation::kOpen, H_ERR_FGDV, "the camera is open in another instance: close that first"},
    {Operation::kOpen, H_ERR_FGPART, "--generic takes texts only"},
    {Operation::kOpen, H_ERR_FGPARV,
     "check --color-space (Gray, RAW or BGR24), --bits-per-channel (one the camera offers; 8 "
     "for BGR24), --port (0 to 3), --line-in (0) and --external-trigger against the camera"},
    {Operation::kSet, H_ERR_FGPARAM,
     "`ksacq params` lists the parameters; read-only ones cannot be set"},
    {Operation::kSet, H_ERR_FGPARV,
     "`ksacq get {}_range` or `ksacq get {}_values` shows what it accepts"},
    {Operation::kSet, H_ERR_FGPART,
     "give the value's type with --int, --float or --string (`ksacq params` shows each type)"},
    {Operation::kGet, H_ERR_FGPARAM,
     "`ksacq params` lists the parameters; write-only ones cannot be read, and only some have "
     "a _range, _values or _description"},
    {Operation::kGrab, H_ERR_FGTIMEOUT,
     "no frame came within grab_timeout: with trigger_mode 2 the camera waits for a hardware "
     "trigger; otherwise raise grab_timeout (`set grab_timeout 5000`)"},
    {Operation::kGrabAsync, H_ERR_FGNV, "put a `start` step before `grab --async`"},
    {Operation::kGrabAsync, H_ERR_FGTIMEOUT,
     "no frame came within grab_timeout: raise it (`set grab_timeout 5000`) or check "
     "trigger_mode"},
};

// Which registry file the module read, and why it could not, when it could not: the module
// itself says nothing about a registry it cannot read.
std::string RegistryFileState() {
  const std::optional<platform::RegistryFileCheck> check = platform::CheckRegistryFileIfAny();
  // Without a result the marker vanishes, and the sentence closes up around it: "could not load
  // the camera library: point ...".
  if (!check) return {};
  // The text starts with a space and is in parentheses because it is set directly behind a word.
  // For a file that reads well it gives "camera library (the registry file <path> reads): point
  // ...".
  std::string text = " (the registry file " + check->path;
  if (check->is_default) text += ", the default while KESTROLANE_REGISTRY is unset,";
  if (check->problem.empty()) return text + " reads)";
  return text + " cannot be read: " + check->problem + ")";
}

// Copies `fix` character by character and replaces each marker where it stands. The subject "gain"
// turns "{}_range` or `ksacq get {}_values" into "gain_range` or `ksacq get gain_values". Inserted
// text is not scanned again, so a subject that contains braces stays as it is.
std::string WithSubject(std::string_view fix, const std::string& subject) {
  constexpr std::string_view kRegistry = "{registry}";
  std::string text;
  for (size_t i = 0; i < fix.size(); ++i) {
    // Near the end of the text compare() looks at fewer characters and finds no match, so no
    // length check is needed.
    if (fix.compare(i, 2, "{}") == 0) {
      text += subject;
      ++i;
    } else if (fix.compare(i, kRegistry.size(), kRegistry) == 0) {
      text += RegistryFileState();
      // The loop adds the last step: the marker has 10 characters, so 9 are skipped here.
      i += kRegistry.size() - 1;
    } else {
      text += fix[i];
    }
  }
  return text;
}

}  // namespace

std::string FixFor(Operation operation, Herror status, const std::string& subject) {
  for (const FixRow& row : kFixes) {
    if (row.operation == operation && (row.status == status || row.status == kAnyStatus)) {
      const bool windows = platform::kSystem == platform::System::kWindows;
      if (!row.unread_registry_fix.empty()) {
        const std::optional<platform::RegistryFileCheck> check = platform::CheckRegistryFileIfAny();
        if (check && !check->problem.empty()) return WithSubject(row.unread_registry_fix, subject);
      }
      return WithSubject(windows && !row.windows_fix.empty() ? row.windows_fix : row.fix, subject);
    }
  }
  return {};
}

}  // namespace ksacq
