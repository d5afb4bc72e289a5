// The interface's information queries: parameter names, open defaults, revision, accepted open
// values, and the cameras found.
#include <cstdio>
#include <span>

#include "acq/catalogue.h"
#include "acq/device_table.h"
#include "acq/guarded_call.h"
#include "acq/hAcqKestrolane.h"
#include "camlib/camera_library.h"
#include "camlib/messages.h"
#include "host/info_queries.h"

namespace {

constexpr const char* kUnused = "Unused.";
constexpr const char* kUnsupported = "Unsupported query!";

// The camera list handed to the host points into these; every camera-list query overwrites
// them, so earlier answers show the latest names. Each host thread has its own: the host reads
// an answer after the query has returned, and a list in another thread must not rewrite it
// meanwhile. An answer stays as it is until the same thread asks for the camera list again.
constexpr size_t kCameraListNameSize = 128;
thread_local char g_CameraNames[kDeviceTableSize][kCameraListNameSize];
thread_local char g_CameraListText[64];

constexpr const char* kNoCameraInfo[] = {""};
constexpr const char* kRevision[] = {"13.0.0.0"};
constexpr const char* kExternalTriggerValues[] = {"false", "true"};

using InfoFill = Herror (*)(Hproc_handle proc_id, const char** info, Hcpar** values,
                            int32_t* num_values);

// A value list of count cells from the host's allocator, handed to the host. The list is
// written only when the allocation succeeds.
Herror AllocateList(Hproc_handle proc_id, int32_t count, Hcpar** list) {
  Hcpar* cells = nullptr;
  KS_GUARDED_ALLOC(proc_id, sizeof(Hcpar) * static_cast<size_t>(count), &cells);
  *list = cells;
  return H_MSG_OK;
}

template <typename List, typename Fill>
Herror AnswerList(Hproc_handle proc_id, const List& list, Fill fill, Hcpar** values,
                  int32_t* num_values) {
  const auto count = static_cast<int32_t>(std::size(list));
  Hcpar* cells = nullptr;
  if (const Herror status = AllocateList(proc_id, count, &cells); status != H_MSG_OK) {
    return status;
  }
  for (int32_t i = 0; i < count; ++i) fill(cells[i], list[i]);
  *values = cells;
  *num_values = count;
  return H_MSG_OK;
}

template <const auto& list>
Herror Names(Hproc_handle proc_id, const char**, Hcpar** values, int32_t* num_values) {
  return AnswerList(
      proc_id, list, [](Hcpar& cell, const char* name) { PutTextCell(cell, name); }, values,
      num_values);
}

template <const auto& list>
Herror EnumTexts(Hproc_handle proc_id, const char**, Hcpar** values, int32_t* num_values) {
  return AnswerList(
      proc_id, list, [](Hcpar& cell, const EnumText& entry) { PutTextCell(cell, entry.text); },
      values, num_values);
}

template <const auto& list>
Herror Integers(Hproc_handle proc_id, const char**, Hcpar** values, int32_t* num_values) {
  return AnswerList(
      proc_id, list, [](Hcpar& cell, int64_t value) { PutIntegerCell(cell, value); }, values,
      num_values);
}

Herror Defaults(Hproc_handle proc_id, const char**, Hcpar** values, int32_t* num_values) {
  KS_GUARDED("HFgGetDefaults(proc_id,fgClass,values,numValues)",
             HFgGetDefaults(proc_id, fgClass, values, num_values));
  return H_MSG_OK;
}

// Enumerates now. No camera, or a library that cannot enumerate, leaves the no-camera text.
// The answer is made from this query's own enumeration, which opens and lists in other threads
// do not change; no lock is held meanwhile.
Herror CameraList(Hproc_handle proc_id, const char** info, Hcpar** values, int32_t* num_values) {
  const Enumeration& found = EnumerateDevices();
  if (found.status != kCameraStatusSuccess || found.count <= 0) {
    *values = nullptr;
    *num_values = 0;
    return H_MSG_OK;
  }
  const int32_t count = found.count;
  std::snprintf(g_CameraListText, sizeof g_CameraListText,
                MessageText(kMessageCameraCount, g_MessageLanguage), count);
  *info = g_CameraListText;

  Hcpar* cells = nullptr;
  if (const Herror status = AllocateList(proc_id, count, &cells); status != H_MSG_OK) {
    return status;
  }
  for (int32_t i = 0; i < count; ++i) {
    BuildDeviceName(found.records[i], g_CameraNames[i], kCameraListNameSize);
    PutTextCell(cells[i], g_CameraNames[i]);
  }
  *values = cells;
  *num_values = count;
  return H_MSG_OK;
}

struct QueryRow {
  int32_t query;     // the named query the row answers, or kUnnamed
  const char* text;  // null: the message-table row gives the text
  int message_row;
  InfoFill fill;  // null: no values
};

constexpr int32_t kUnnamed = -1;

constexpr QueryRow Plain(int32_t query, const char* text) {
  return {query, text, -1, nullptr};
}
constexpr QueryRow Unused() {
  return Plain(kUnnamed, kUnused);
}
constexpr QueryRow Unsupported() {
  return Plain(kUnnamed, kUnsupported);
}

// Queries 0 to 23, in order.
constexpr QueryRow kQueries[] = {
    Plain(kQueryPort, kUnused),
    {kQueryInfoNoDevice, nullptr, kMessageNoDevice, nullptr},
    Plain(kQueryGeneral, "HALCON image acquisition interface for Kestrolane."),
    {kQueryDefaults, "Default values (as used for open_framegrabber).", -1, Defaults},
    {kQueryParameters, "Additional parameters for this image acquisition interface.", -1,
     Names<g_ParamsList>},
    {kQueryCameraType, "Info about installed cameras.", -1, Names<kNoCameraInfo>},
    {kQueryRevision, "Current interface revision.", -1, Names<kRevision>},
    Unsupported(),
    Unused(),
    {kQueryBitsPerChannel, "Value list for BitsPerChannel parameter.", -1,
     Integers<kBitsPerChannelValues>},
    {kQueryColorSpace, "Value list for ColorSpace parameter.", -1, EnumTexts<kColorSpaces>},
    {kQueryExternalTrigger, "Value list for ExternalTrigger parameter.", -1,
     Names<kExternalTriggerValues>},
    // The count text when cameras are found.
    {kQueryInfoBoards, nullptr, kMessageNoDevice, CameraList},
    {kQueryParametersReadOnly, "Additional read-only parameters for this interface.", -1,
     Names<g_ReadOnlyParamsList>},
    {kQueryParametersWriteOnly, "Additional write-only parameters for this interface.", -1,
     Names<g_WriteOnlyParamsList>},
    Unsupported(),
    Unsupported(),
    Unsupported(),
    Unsupported(),
    Unused(),
    Unused(),
    Unsupported(),
    Unsupported(),
    Plain(kQueryGeneric, kUnused),
};
static_assert(std::size(kQueries) == kInfoQueryCount);

// A named row stands at its query's number.
constexpr bool NamedRowsInPlace() {
  for (size_t i = 0; i < std::size(kQueries); ++i) {
    if (kQueries[i].query != kUnnamed && kQueries[i].query != static_cast<int32_t>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(NamedRowsInPlace());

constexpr QueryRow kUnsupportedQuery = Unsupported();

}  // namespace

Herror FGInfo(Hproc_handle proc_id, HINT query, char** info, Hcpar** values, HINT* num_values) {
  const auto index = static_cast<uint32_t>(query);
  const QueryRow& entry = index < std::size(kQueries) ? kQueries[index] : kUnsupportedQuery;
  const char* text =
      entry.text != nullptr ? entry.text : MessageText(entry.message_row, g_MessageLanguage);
  Herror status = H_MSG_OK;
  if (entry.fill != nullptr) {
    status = entry.fill(proc_id, &text, values, num_values);
  } else {
    *values = nullptr;
    *num_values = 0;
  }
  // The host's slot takes a writable pointer; the texts are the module's own and stay as they are.
  *info = const_cast<char*>(text);
  return status;
}
