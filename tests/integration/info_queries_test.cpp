// The information queries through the module's info slot: answer texts, value lists from the
// host's allocator, the camera list, and what failing host calls do. The cases ask by the host's
// numbers, not by the names of host/info_queries.h, so that a misnumbered name shows here.
#include "host/info_queries.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/integration/params_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_file.h"

namespace kstest {
namespace {

// Puts numbered queries to the info slot with marker values in the list and count, so that a null
// answer and an output left alone can be told apart. Query makes the call, turns the cells into
// texts while the list is alive and then frees it, so most tests compare plain strings and
// numbers. Ask supplies the fixture's record and process id. Injected faults, the call spy and the
// device table live in the simulations outside the tests, so they are set just before the query
// they are meant for, and the order of arranging, asking and reading statistics matters.
Hcpar* const kUnwrittenList = reinterpret_cast<Hcpar*>(uintptr_t{0x1234});
// Negative, so it cannot be mistaken for the length of a list.
constexpr int32_t kUnwrittenCount = -7;

// After a release `values` is only an address to compare with null or the marker. The cells were
// copied as texts and stay readable.
struct InfoResult {
  Herror status;
  std::string text;
  Hcpar* values;
  int32_t count;
  std::vector<std::string> cells;  // "int 8", "text \"x\""
};

// An integer 8 becomes `int 8` and a text Gray becomes `text "Gray"`, so the type is compared
// along with the value. A cell of another type gives its type number alone.
std::string CellText(const Hcpar& cell) {
  if (cell.type == LONG_PAR) return "int " + std::to_string(cell.par.l);
  if (cell.type == STRING_PAR) return "text \"" + TextOf(cell) + "\"";
  return "type " + std::to_string(cell.type);
}

// One query on the interface record's info slot; the list the host received is read, then
// released as the host would.
InfoResult Query(FGClass& record, Hproc_handle proc_id, int32_t query, bool release = true) {
  char* text = nullptr;
  InfoResult result{0, "", kUnwrittenList, kUnwrittenCount, {}};
  result.status = record.Info(proc_id, query, &text, &result.values, &result.count);
  result.text = text == nullptr ? "<null>" : text;
  // The marker is not a real address, so reading cells through it would crash; a failed query must
  // leave the list unread as well.
  if (result.status == H_MSG_OK && result.values != nullptr && result.values != kUnwrittenList) {
    for (int32_t i = 0; i < result.count; ++i) result.cells.push_back(CellText(result.values[i]));
    // The defaults list belongs to the host and is not freed. With release off, the caller has to
    // free the list.
    if (release && query != kQueryDefaults) HXFree(proc_id, result.values);
  }
  return result;
}

// Writes the expected cells in the form CellText gives: GPI0 becomes `text "GPI0"`.
std::vector<std::string> TextCells(const std::vector<std::string>& texts) {
  std::vector<std::string> cells;
  for (const std::string& text : texts) cells.push_back("text \"" + text + "\"");
  return cells;
}

class InfoQueries : public ParamsTest {
 protected:
  void TearDown() override {
    // Injected camera statuses outlive a test, so they are cleared before the base class tears
    // down and the next test starts.
    KsSimClearInjections();
    ParamsTest::TearDown();
  }
  InfoResult Ask(int32_t query, bool release = true) {
    return Query(record(), proc_id(), query, release);
  }
};

struct NoValueCase {
  int32_t query;
  const char* text;
};

// GoogleTest finds this by the argument's type and prints the query number instead of the bytes of
// the struct.
void PrintTo(const NoValueCase& c, std::ostream* out) {
  *out << "query " << c.query;
}

class QueriesWithoutValues : public InfoQueries, public testing::WithParamInterface<NoValueCase> {};

// A null list and a count of 0 differ from both markers, so the module must have written them. An
// unknown number is no failure to the host: it gets H_MSG_OK and a text.
TEST_P(QueriesWithoutValues, AnswerTheTextWithANullList) {
  const InfoResult result = Ask(GetParam().query);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, GetParam().text);
  EXPECT_EQ(result.values, nullptr);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(kshost::GetMemoryStats().allocations, 0);
}

constexpr const char* kUnused = "Unused.";
constexpr const char* kUnsupported = "Unsupported query!";

// The unsupported numbers include gaps between known queries, such as 7 and 15 to 18, and values
// beyond both ends, down to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Numbers, QueriesWithoutValues,
    testing::Values(NoValueCase{0, kUnused}, NoValueCase{8, kUnused}, NoValueCase{19, kUnused},
                    NoValueCase{20, kUnused}, NoValueCase{23, kUnused},
                    NoValueCase{2, "HALCON image acquisition interface for Kestrolane."},
                    NoValueCase{7, kUnsupported}, NoValueCase{15, kUnsupported},
                    NoValueCase{16, kUnsupported}, NoValueCase{17, kUnsupported},
                    NoValueCase{18, kUnsupported}, NoValueCase{21, kUnsupported},
                    NoValueCase{22, kUnsupported}, NoValueCase{24, kUnsupported},
                    NoValueCase{1000, kUnsupported}, NoValueCase{-1, kUnsupported},
                    NoValueCase{INT32_MIN, kUnsupported}));

struct ListCase {
  int32_t query;
  const char* text;
  std::vector<std::string> cells;
};

void PrintTo(const ListCase& c, std::ostream* out) {
  *out << "query " << c.query;
}

class QueriesWithValues : public InfoQueries, public testing::WithParamInterface<ListCase> {};

// The list comes from the host's allocator, 16 bytes per cell, and stays with the host.
TEST_P(QueriesWithValues, AnswerTextAndListFromTheHostsAllocator) {
  // The list is kept so that its block is still outstanding when the statistics are read; the test
  // frees it at the end.
  const InfoResult result = Ask(GetParam().query, /*release=*/false);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, GetParam().text);
  EXPECT_EQ(result.cells, GetParam().cells);
  EXPECT_EQ(result.count, static_cast<int32_t>(GetParam().cells.size()));
  const kshost::MemoryStats stats = kshost::GetMemoryStats();
  // One block for the whole list: the texts its cells point to take no host memory of their own.
  EXPECT_EQ(stats.blocks_outstanding, 1);
  // The three cells of query 9 make 48 bytes, so a list allocated larger than its count fails
  // here.
  EXPECT_EQ(stats.bytes_outstanding, static_cast<int64_t>(16 * GetParam().cells.size()));
  HXFree(proc_id(), result.values);
}

// Query 5 answers one cell with an empty text, which is a count of 1 and 16 bytes, not an empty
// list.
INSTANTIATE_TEST_SUITE_P(
    Numbers, QueriesWithValues,
    testing::Values(
        ListCase{5, "Info about installed cameras.", TextCells({""})},
        ListCase{6, "Current interface revision.", TextCells({"13.0.0.0"})},
        ListCase{9, "Value list for BitsPerChannel parameter.", {"int 8", "int 10", "int 12"}},
        ListCase{10, "Value list for ColorSpace parameter.", TextCells({"BGR24", "Gray"})},
        ListCase{11, "Value list for ExternalTrigger parameter.", TextCells({"false", "true"})},
        ListCase{13, "Additional read-only parameters for this interface.",
                 TextCells({"GPI0", "GPI1", "serial_number"})},
        ListCase{
            14, "Additional write-only parameters for this interface.",
            TextCells({"camera_play", "camera_pause", "show_camera_settings", "software_trig"})}));

TEST_F(InfoQueries, ListAllocationIsAGuardedHostCall) {
  kshost::SetSpyProcCall(true);
  // Ask also frees the list while the spy is on, and the trace is still expected to hold one
  // record, that of the allocation.
  const InfoResult result = Ask(9);
  kshost::SetSpyProcCall(false);
  ASSERT_EQ(result.status, H_MSG_OK);
  const std::vector<kshost::TraceRecord> trace = kshost::TraceLog();
  ASSERT_EQ(trace.size(), 1u);
  // The trace holds the call as it is written in the source, with __FILE__ and __LINE__
  // unexpanded, so even a respelled argument in the module's allocation changes this text.
  EXPECT_EQ(trace[0].text,
            "HTraceMemory ? HXAllocMemCheck(proc_id,size,__FILE__,__LINE__,-112,&pointer) : "
            "HXAlloc(proc_id,size,&pointer)");
  EXPECT_EQ(trace[0].file, "hAcqKestrolane");
}

// A failed allocation: the processed status, the text already set, list and count unwritten.
TEST_F(InfoQueries, FailedAllocationAnswersTheProcessedStatus) {
  // Query 3 is absent because its list comes from HFgGetDefaults. Query 12 allocates only when
  // cameras are found, so it relies on those of the fixture.
  for (const int32_t query : {4, 5, 6, 9, 10, 11, 12, 13, 14}) {
    SCOPED_TRACE(query);
    kshost::FailNthAllocation(1);
    InfoResult result = Ask(query);
    // Shows that the query really reached an allocation; a fault still pending would hit a later
    // one.
    EXPECT_TRUE(kshost::InjectedFaultFired());
    EXPECT_EQ(result.status, kshost::kHostInjectedFault);
    EXPECT_NE(result.text, "<null>");
    EXPECT_EQ(result.values, kUnwrittenList);
    EXPECT_EQ(result.count, kUnwrittenCount);

    // The module has to return what the host's error processing answers, not the raw status: the
    // same fault now gives 5555.
    kshost::SetProcessErrAnswer(5555);
    kshost::FailNthAllocation(1);
    result = Ask(query);
    EXPECT_EQ(result.status, 5555);
    EXPECT_EQ(result.values, kUnwrittenList);
    // Put back so that the first half of the next pass sees the injected status again.
    kshost::SetProcessErrAnswer(H_MSG_OK);
  }
  const std::vector<kshost::ProcessedError> errors = kshost::ProcessedErrors();
  // front() on an empty vector is undefined, so the test must stop here if nothing was processed.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().status, kshost::kHostInjectedFault);
  EXPECT_EQ(errors.front().file, "hAcqKestrolane");
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0);
}

TEST_F(InfoQueries, DefaultsComeFromTheHostWithTheRegisteredRecord) {
  kshost::SetSpyProcCall(true);
  const InfoResult result = Ask(3);
  // Switched off before the test's own HFgGetDefaults call below, so that the trace holds only the
  // call made by the module.
  kshost::SetSpyProcCall(false);
  ASSERT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, "Default values (as used for open_framegrabber).");

  std::vector<std::string> expected;
  Hcpar* values = nullptr;
  int32_t count = 0;
  // The expected cells come from the host itself, asked with the same record, so no default value
  // is repeated here.
  ASSERT_EQ(HFgGetDefaults(proc_id(), &record(), &values, &count), H_MSG_OK);
  for (int32_t i = 0; i < count; ++i) expected.push_back(CellText(values[i]));
  EXPECT_EQ(result.cells, expected);
  // Two empty lists would compare equal and prove nothing.
  EXPECT_GT(count, 0);

  const std::vector<kshost::TraceRecord> trace = kshost::TraceLog();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].text, "HFgGetDefaults(proc_id,fgClass,values,numValues)");
  EXPECT_EQ(trace[0].file, "hAcqKestrolane");
}

TEST_F(InfoQueries, NoCameraTextDoesNotEnumerate) {
  const InfoResult result = Ask(1);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, "No device was found!");
  EXPECT_EQ(result.values, nullptr);
  EXPECT_EQ(result.count, 0);
  // The fixture has two cameras, yet the text says there is none: query 1 answers without a single
  // camera call.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(InfoQueries, CameraListNamesEveryCameraFound) {
  const InfoResult result = Ask(12);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, "Cameras available:2");
  // The second camera carries a suffix made from its port and the first has none.
  EXPECT_EQ(result.cells, TextCells({"KS-C1280", "KS-M1440@ETH1"}));
  const std::vector<LoggedCall> calls = Calls();
  // One enumeration serves both the count in the text and the names in the list.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "CameraEnumerateDevice");
}

// The arrangement is a plain function pointer, so the lambdas in the table must not capture
// anything.
struct NoCameraCase {
  const char* name;
  void (*arrange)();
};

void PrintTo(const NoCameraCase& c, std::ostream* out) {
  *out << c.name;
}

class CameraListWithoutCameras : public InfoQueries,
                                 public testing::WithParamInterface<NoCameraCase> {};

// No camera, or an enumeration that fails, is no failure: the no-camera text and no list.
TEST_P(CameraListWithoutCameras, AnswersTheNoCameraText) {
  // Has to come before the query, as the list is enumerated when it is asked for.
  GetParam().arrange();
  const InfoResult result = Ask(12);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, "No device was found!");
  EXPECT_EQ(result.values, nullptr);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(kshost::GetMemoryStats().allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraListWithoutCameras,
    testing::Values(NoCameraCase{"none connected", [] { KsSimSetDeviceRecords(nullptr, 0); }},
                    NoCameraCase{"enumeration fails",
                                 [] { KsSimInjectStatus("CameraEnumerateDevice", -1, 0, 1); }},
                    NoCameraCase{"enumeration fails silently",
                                 [] { KsSimInjectStatus("CameraEnumerateDevice", -1, 0, 0); }}));

// snprintf cuts a text to fit and always ends it with a zero, so a field of 32 bytes takes at most
// 31 characters. The other fields are zero.
CameraDeviceInfo Device(const std::string& name, const std::string& port) {
  CameraDeviceInfo record{};
  std::snprintf(record.friendly_name, sizeof record.friendly_name, "%s", name.c_str());
  std::snprintf(record.port_type, sizeof record.port_type, "%s", port.c_str());
  return record;
}

// As many names as the device table holds, in its order.
TEST_F(InfoQueries, CameraListHoldsAFullDeviceTable) {
  std::vector<CameraDeviceInfo> records;
  std::vector<std::string> expected;
  for (int i = 0; i < 256; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Cam%03d", i);
    // Even cameras have a port without '@' and show the bare name. Odd ones show what follows
    // "@if" behind "@ETH": camera 3 with "GigE@if3" is listed as Cam003@ETH3, camera 4 as Cam004.
    records.push_back(Device(name, i % 2 == 0 ? "USB3" : "GigE@if" + std::to_string(i)));
    expected.push_back("text \"" + std::string(name) + (i % 2 == 0 ? "" : "@ETH") +
                       (i % 2 == 0 ? "" : std::to_string(i)) + "\"");
  }
  KsSimSetDeviceRecords(records.data(), static_cast<int>(records.size()));
  const InfoResult result = Ask(12);
  EXPECT_EQ(result.status, H_MSG_OK);
  EXPECT_EQ(result.text, "Cameras available:256");
  EXPECT_EQ(result.cells, expected);
}

// Texts that fill their 32 bytes without a terminator still give a bounded, whole name.
TEST_F(InfoQueries, CameraListNamesUnterminatedRecordTexts) {
  CameraDeviceInfo record{};
  // Fills the whole field and leaves no terminator, which Device could not do.
  std::memset(record.friendly_name, 'N', sizeof record.friendly_name);
  // 5 characters and 27 more fill the 32 bytes exactly. The two characters after '@' are dropped
  // and the rest follows "@ETH", so the name is 32 + 4 + 28 = 64 characters long.
  const std::string port = "p@ab7" + std::string(27, 'z');
  std::memcpy(record.port_type, port.data(), sizeof record.port_type);
  KsSimSetDeviceRecords(&record, 1);
  const InfoResult result = Ask(12);
  EXPECT_EQ(result.cells,
            TextCells({(std::string(32, 'N') + "@ETH7" + std::string(27, 'z')).c_str()}));
}

// The cells point into the module's name table: an earlier list shows the latest names.
TEST_F(InfoQueries, EarlierCameraListsShowTheLatestNames) {
  // Kept unreleased, because its cells are read again after the second query.
  const InfoResult first = Ask(12, /*release=*/false);
  // The cells 0 and 1 are read below, so a shorter list must end the test here.
  ASSERT_EQ(first.count, 2);
  const CameraDeviceInfo replacement[] = {Device("Other", "USB3"), Device("Third", "USB3")};
  KsSimSetDeviceRecords(replacement, 2);
  const InfoResult second = Ask(12);
  EXPECT_EQ(second.cells, TextCells({"Other", "Third"}));
  // Nothing wrote to the first list in between; the texts behind its pointers changed. Whoever
  // needs the names beyond the next query 12 has to copy them.
  EXPECT_STREQ(first.values[0].par.s, "Other");
  EXPECT_STREQ(first.values[1].par.s, "Third");
  // Only the first list is left to free, since the second was released inside Ask.
  HXFree(proc_id(), first.values);
}

}  // namespace
}  // namespace kstest
