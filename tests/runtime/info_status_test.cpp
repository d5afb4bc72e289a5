// Information queries by number and by name, the value lists they hand over, and the texts of
// the statuses the runtime reports.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/info_queries.h"
#include "tests/runtime/operators_fixture.h"

namespace {

using kshost::InfoAnswer;
using kshost::Value;

// Checks what the runtime answers about an interface and about its own statuses and values.
// kshost::Info takes a query by number or by name, has the interface answer it, copies text and
// values into an InfoAnswer and frees the list the interface allocated; the memory statistics show
// whether that happened on success and on failure alike. The fake's info_query records which
// number reached it. The tests without the fixture cover the plain lookups: query names, status
// texts and the parsing of words into values.
TEST_F(OperatorsTest, InfoCopiesTheAnswerAndTakesBackTheList) {
  InfoAnswer answer;
  const kshost::Result result = kshost::Info(*interface_, kQueryParameters, &answer);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(answer.text, fake::kInfoText);
  EXPECT_EQ(answer.values, (std::vector<Value>{std::string("alpha"), std::string("beta")}));
  const kshost::MemoryStats stats = kshost::GetMemoryStats();
  EXPECT_EQ(stats.allocations, 1);
  EXPECT_EQ(stats.blocks_outstanding, 0) << "the host frees the lists handed to it";
}

TEST_F(OperatorsTest, TheDefaultsQueryAnswersTheRecordsDefaults) {
  InfoAnswer answer;
  ASSERT_TRUE(kshost::Info(*interface_, "defaults", &answer).ok());
  const fake::Defaults d;
  // The order is part of the answer, as the vectors are compared element by element. Integers are
  // widened to int64_t and the gain to double, the types the answer's values carry; the eleventh
  // value is the text "true".
  const std::vector<Value> expected = {int64_t{d.horizontal_resolution},
                                       int64_t{d.vertical_resolution},
                                       int64_t{d.image_width},
                                       int64_t{d.image_height},
                                       int64_t{d.start_row},
                                       int64_t{d.start_col},
                                       int64_t{d.field},
                                       int64_t{d.bits_per_channel},
                                       std::string(d.color_space),
                                       static_cast<double>(d.gain),
                                       std::string("true"),
                                       std::string(d.camera_type),
                                       std::string(d.device),
                                       int64_t{d.port},
                                       int64_t{d.line_in}};
  EXPECT_EQ(answer.values, expected);
}

TEST_F(OperatorsTest, AQueryWithoutValuesAnswersItsTextAlone) {
  InfoAnswer answer;
  // A value left from earlier use: a query that brings no values must clear the list, not leave it
  // as it was.
  answer.values = {int64_t{1}};
  ASSERT_TRUE(kshost::Info(*interface_, 7, &answer).ok());
  EXPECT_EQ(answer.text, fake::kInfoText);
  EXPECT_TRUE(answer.values.empty());
}

TEST_F(OperatorsTest, ACountBeyondTheListIsTheInterfacesFaultAndTheListStillGoesBack) {
  InfoAnswer answer;
  // For this query the fake claims more values than its list holds. The host must reject the count
  // before it reads that many cells.
  const kshost::Result result = kshost::Info(*interface_, kQueryInfoBoards, &answer);
  EXPECT_EQ(result.status, kshost::kHostBadInterfaceAnswer);
  EXPECT_TRUE(answer.values.empty());
  // The rejected list was still allocated by the interface for the host, so it has to be freed on
  // this path too.
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0);
}

TEST_F(OperatorsTest, AFailedQueryKeepsItsTextAndStatus) {
  fake::behaviour().info_status = kshost::kHostInjectedFault;
  InfoAnswer answer;
  const kshost::Result result = kshost::Info(*interface_, kQueryParameters, &answer);
  EXPECT_EQ(result.status, kshost::kHostInjectedFault);
  // A query asked by number is named by it in the message: "info ", the number, then the text of
  // the status.
  EXPECT_EQ(result.message, "info 4: Injected fault");
  // The text is handed over in spite of the failure, so a caller may show it beside the status.
  EXPECT_EQ(answer.text, fake::kInfoText);
}

TEST_F(OperatorsTest, SweepOverAllocationFailuresOfAQuery) {
  int failing_runs = 0;
  // Runs until the armed fault no longer fires. This query allocates once, so n = 1 fails and n =
  // 2 completes, which gives the one failing run expected below.
  for (int n = 1;; ++n) {
    kshost::FailNthAllocation(n);
    // A new answer for each run, so the values checked at the end come from the run that
    // succeeded.
    InfoAnswer answer;
    const kshost::Result result = kshost::Info(*interface_, kQueryBitsPerChannel, &answer);
    if (!kshost::InjectedFaultFired()) {
      ASSERT_TRUE(result.ok()) << result.message;
      EXPECT_EQ(answer.values, (std::vector<Value>{int64_t{8}, int64_t{10}, int64_t{12}}));
      break;
    }
    ++failing_runs;
    EXPECT_EQ(result.status, kshost::kHostInjectedFault);
    EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0);
  }
  // The fault armed for a second allocation is still waiting; it is cleared before the test goes
  // on.
  kshost::FailNthAllocation(0);
  EXPECT_EQ(failing_runs, 1);
}

// By its name in any letter case, a query asks the interface the number the name stands for.
TEST_F(OperatorsTest, QueryNamesReachTheirNumbers) {
  // With an empty table the loop would check nothing and the test would pass.
  ASSERT_FALSE(kshost::InfoQueryNames().empty());
  for (const kshost::InfoQueryName& row : kshost::InfoQueryNames()) {
    std::string upper(row.name);
    // std::toupper is undefined for negative values, which a plain char may hold, so the character
    // goes through unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& name : {std::string(row.name), upper}) {
      SCOPED_TRACE(name);
      // Cleared before each query: otherwise a name that never reached the interface could pass on
      // the number left by the previous one.
      fake::seen().info_query = -1;
      InfoAnswer answer;
      // The result is not looked at, since some queries are answered with a failure by the fake.
      // What counts is the number it was asked.
      kshost::Info(*interface_, name, &answer);
      EXPECT_EQ(fake::seen().info_query, row.query);
    }
  }
}

TEST_F(OperatorsTest, AnUnknownQueryNameIsRefusedWithoutAsking) {
  InfoAnswer answer;
  const kshost::Result result = kshost::Info(*interface_, "parameter", &answer);
  EXPECT_EQ(result.status, kshost::kHostUnknownInfoQuery);
  EXPECT_EQ(result.message, "info: unknown information query \"parameter\"");
  // Still the value from before any query, so the name was refused by the host without a call to
  // the interface.
  EXPECT_EQ(fake::seen().info_query, -1);
}

TEST(InfoQueryNames, EveryListedNameLooksUpToItsQuery) {
  ASSERT_FALSE(kshost::InfoQueryNames().empty());
  for (const kshost::InfoQueryName& row : kshost::InfoQueryNames()) {
    EXPECT_EQ(kshost::InfoQueryNumber(row.name), row.query) << row.name;
  }
  EXPECT_EQ(kshost::InfoQueryNumber(""), std::nullopt);
}

TEST(StatusText, NamesTheHostsAndTheRuntimesStatuses) {
  struct Case {
    Herror status;
    const char* text;
  };
  // Statuses of the host library and of the runtime go through the same lookup. One that has no
  // text is answered with its number, as 12345 shows.
  const Case cases[] = {
      {H_MSG_OK, "No error"},
      {H_ERR_FGTIMEOUT, "Timeout while grabbing an image"},
      {H_ERR_FGPARAM, "Unknown parameter"},
      {H_ERR_FGDV, "Camera already open in another instance"},
      {H_ERR_FGWP, "Acquisition window outside the sensor"},
      {kshost::kHostInjectedFault, "Injected fault"},
      {kshost::kHostInterfaceNotFound, "Interface module not found"},
      {12345, "Unknown status 12345"},
  };
  for (const Case& c : cases) EXPECT_EQ(kshost::StatusText(c.status), c.text) << c.status;
}

TEST(StatusText, EveryStatusTheRuntimeUsesHasItsOwnText) {
  // The list is kept by hand: a status added to the runtime is covered here once it is entered.
  const Herror statuses[] = {H_MSG_OK,
                             H_MSG_VOID,
                             H_MSG_FAIL,
                             H_ERR_FGWD,
                             H_ERR_FGNV,
                             H_ERR_FGWP,
                             H_ERR_FGDV,
                             H_ERR_FGPARAM,
                             H_ERR_FGTIMEOUT,
                             H_ERR_FGPART,
                             H_ERR_FGPARV,
                             H_ERR_FGFNS,
                             kshost::kHostOutOfMemory,
                             kshost::kHostUnknownBlock,
                             kshost::kHostInvalidArgument,
                             kshost::kHostInjectedFault,
                             kshost::kHostInterfaceNotFound,
                             kshost::kHostInterfaceNotLoadable,
                             kshost::kHostNoInitEntry,
                             kshost::kHostNoFreeInstance,
                             kshost::kHostWrongOpenArgument,
                             kshost::kHostUnknownInfoQuery,
                             kshost::kHostMissingOperation,
                             kshost::kHostBadInterfaceAnswer,
                             kshost::kHostInstanceClosed};
  std::set<std::string> texts;
  for (Herror status : statuses) {
    const std::string text = kshost::StatusText(status);
    // The set below cannot find a missing text, because the fallback contains the number and so
    // differs for each status. This check catches it.
    EXPECT_EQ(text.find("Unknown status"), std::string::npos) << status;
    // insert gives false in second when the text is already in the set, that is, when two statuses
    // could not be told apart by their text.
    EXPECT_TRUE(texts.insert(text).second) << "two statuses share \"" << text << "\"";
  }
}

TEST(Values, WordsParseAsTheNarrowestValue) {
  struct Case {
    const char* word;
    Value value;
  };
  // A word counts as a number if all of it reads as one: "12" is an integer, "1e3" the floating
  // value 1000.0, while "12px" stays text.
  const Case cases[] = {
      {"12", int64_t{12}},
      {"-3", int64_t{-3}},
      {"1.5", 1.5},
      {"1e3", 1000.0},
      {"abc", std::string("abc")},
      {"", std::string("")},
      {"12px", std::string("12px")},
      {"default", std::string("default")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kshost::ParseValue(c.word), c.value) << c.word;
    // Writing a value out and parsing it again must give the same value, though not the same
    // spelling: "1e3" may come back in another form as long as that parses to 1000.0.
    EXPECT_EQ(kshost::ParseValue(kshost::ValueText(c.value)), c.value) << c.word;
  }
  EXPECT_TRUE(kshost::IsDefault(kshost::ParseValue("default")));
  // Unlike the query names, the word for a default is matched in its exact letter case.
  EXPECT_FALSE(kshost::IsDefault(kshost::ParseValue("Default")));
}

}  // namespace
