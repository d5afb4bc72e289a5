// The module against the committed statement of what it answers the host
// (tests/integration/host_answers.txt), line by line: every catalogue query of every name the
// interface knows, every information query, the open defaults and the message texts the host
// sees in the module's language. The file is written from the interface's contract, so a row
// moved, a text mistyped or a range changed in the module shows here with the line it breaks.
#include "tests/support/host_answers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

constexpr int32_t kEnglish = 0;

std::vector<AnswerCell> CellsOf(const Hcpar* cells, int32_t count) {
  std::vector<AnswerCell> read;
  for (int32_t i = 0; i < count; ++i) {
    AnswerCell cell;
    cell.type = cells[i].type;
    if (cell.type == LONG_PAR) cell.integer = cells[i].par.l;
    if (cell.type == DOUBLE_PAR) cell.real = cells[i].par.d;
    if (cell.type == STRING_PAR && cells[i].par.s != nullptr) cell.text = cells[i].par.s;
    read.push_back(cell);
  }
  return read;
}

std::string Where(const AnswerLine& line) {
  std::string text = "host_answers.txt:" + std::to_string(line.number) + ":";
  for (const AnswerWord& word : line.words) text += " " + word.text;
  return text;
}

class HostAnswersTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    if (HasFatalFailure()) return;
    lines_ = ReadHostAnswers();
  }

  std::vector<const AnswerLine*> Lines(const std::string& kind) const {
    std::vector<const AnswerLine*> found;
    for (const AnswerLine& line : lines_) {
      if (line.kind() == kind) found.push_back(&line);
    }
    EXPECT_FALSE(found.empty()) << "no '" << kind << "' line";
    return found;
  }

  // The text of message `row` in English, as the file states it.
  std::string Message(int row) const {
    for (const AnswerLine* line : Lines("message")) {
      if (std::stoi(line->words[1].text) == row && std::stoi(line->words[2].text) == kEnglish) {
        return line->words[3].text;
      }
    }
    ADD_FAILURE() << "no English text of message " << row;
    return "";
  }

  struct Info {
    Herror status;
    std::string text;
    Hcpar* values;
    int32_t count;
  };
  Info Ask(int32_t query) {
    char* text = nullptr;
    Info info{0, "", nullptr, -1};
    info.status = record().Info(proc_id(), query, &text, &info.values, &info.count);
    info.text = text == nullptr ? "<null>" : text;
    return info;
  }

  // An information query line: `query N text "..." [values TYPE ... | values host-defaults]`.
  void ExpectQueryAnswers(const AnswerLine& line) {
    SCOPED_TRACE(Where(line));
    const Info info = Ask(std::stoi(line.words[1].text));
    ASSERT_EQ(info.status, H_MSG_OK);
    EXPECT_EQ(info.text, line.words[3].text);
    const size_t values = 4;
    if (line.words.size() <= values) {
      EXPECT_EQ(info.values, nullptr);
      EXPECT_EQ(info.count, 0);
      return;
    }
    ASSERT_EQ(line.words[values].text, "values");
    ASSERT_NE(info.values, nullptr);
    // The defaults list is the host's own, made from the record registration filled.
    if (line.words[values + 1].text != "host-defaults") {
      EXPECT_EQ(CellsOf(info.values, info.count), CellsFrom(line, values + 1));
      HXFree(proc_id(), info.values);
    }
  }

  std::vector<AnswerLine> lines_;
};

TEST_F(HostAnswersTest, EveryCatalogueQueryAnswersAsStated) {
  FGInstance* instance = OpenCamera();
  for (const char* kind : {"range", "values", "description"}) {
    for (const AnswerLine* line : Lines(kind)) {
      SCOPED_TRACE(Where(*line));
      const std::string query = line->words[1].text + "_" + kind;
      const GetAnswer answer = Get(instance, query.c_str(), 1);
      if (line->words[2].text == "refused") {
        EXPECT_EQ(answer.status, static_cast<Herror>(std::stoul(line->words[3].text)));
        EXPECT_EQ(answer.cells[0].type, kUntouchedType) << "a refused query wrote a cell";
        continue;
      }
      ASSERT_EQ(answer.status, H_MSG_OK);
      EXPECT_EQ(CellsOf(answer.cells.data(), answer.count), CellsFrom(*line, 2));
    }
  }
}

// The answers stand for every instance: without a camera they are the same.
TEST_F(HostAnswersTest, CatalogueAnswersNeedNoCamera) {
  FGInstance* instance = Unopened();
  for (const AnswerLine* line : Lines("range")) {
    if (line->words[2].text == "refused") continue;
    SCOPED_TRACE(Where(*line));
    const std::string query = line->words[1].text + "_range";
    const GetAnswer answer = Get(instance, query.c_str(), 1);
    ASSERT_EQ(answer.status, H_MSG_OK);
    EXPECT_EQ(CellsOf(answer.cells.data(), answer.count), CellsFrom(*line, 2));
  }
}

TEST_F(HostAnswersTest, EveryInformationQueryAnswersAsStated) {
  KsSimSetDeviceRecords(nullptr, 0);  // the camera list's line is its answer without a camera
  for (const AnswerLine* line : Lines("query")) ExpectQueryAnswers(*line);
}

TEST_F(HostAnswersTest, TheCameraListCountsInTheStatedText) {
  ConfigureCameras(R"({"cameras": [{"name": "First"}, {"name": "Second"}]})");
  for (const AnswerLine* line : Lines("cameras")) {
    SCOPED_TRACE(Where(*line));
    const Info info = Ask(12);
    ASSERT_EQ(info.status, H_MSG_OK);
    EXPECT_EQ(info.count, std::stoi(line->words[1].text));
    EXPECT_EQ(info.text, line->words[3].text);
    if (info.values != nullptr) HXFree(proc_id(), info.values);
  }
}

TEST_F(HostAnswersTest, RegistrationWritesTheStatedOpenDefaults) {
  const FGClass& r = record();
  struct Member {
    const char* name;
    AnswerCell cell;
  };
  auto integer = [](int64_t value) { return AnswerCell{1, value, 0, ""}; };
  const Member members[] = {
      {"horizontal_resolution", integer(r.horizontal_resolution)},
      {"vertical_resolution", integer(r.vertical_resolution)},
      {"image_width", integer(r.image_width)},
      {"image_height", integer(r.image_height)},
      {"start_row", integer(r.start_row)},
      {"start_col", integer(r.start_col)},
      {"field", integer(r.field)},
      {"bits_per_channel", integer(r.bits_per_channel)},
      {"color_space", AnswerCell{4, 0, 0, r.color_space}},
      {"gain", AnswerCell{2, 0, r.gain, ""}},
      {"external_trigger", integer(r.external_trigger)},
      {"camera_type", AnswerCell{4, 0, 0, r.camera_type}},
      {"device", AnswerCell{4, 0, 0, r.device}},
      {"port", integer(r.port)},
      {"line_in", integer(r.line_in)},
  };
  std::vector<std::string> stated;
  for (const AnswerLine* line : Lines("default")) {
    SCOPED_TRACE(Where(*line));
    stated.push_back(line->words[1].text);
    const Member* member = nullptr;
    for (const Member& m : members) {
      if (line->words[1].text == m.name) member = &m;
    }
    ASSERT_NE(member, nullptr) << "no such member of the interface record";
    EXPECT_EQ(std::vector<AnswerCell>{member->cell}, CellsFrom(*line, 2));
  }
  EXPECT_EQ(stated.size(), std::size(members)) << "every default is stated";
}

// The texts the host sees in the module's language (English here): the two information texts
// and the two open refusals' message boxes.
TEST_F(HostAnswersTest, MessagesComeAsStated) {
  EXPECT_EQ(Ask(1).text, Message(38));
  ConfigureCameras(R"({"cameras": [{"name": "Two", "trigger_modes": 2, "media_bits": [8, 12]}]})");
  const Info listed = Ask(12);
  std::string count_text = Message(70);
  count_text.replace(count_text.find("%d"), 2, "1");
  EXPECT_EQ(listed.text, count_text);
  if (listed.values != nullptr) HXFree(proc_id(), listed.values);

  OpenArgs external;
  external.external_trigger = true;
  EXPECT_EQ(Open(external), H_ERR_FGPARV);
  OpenArgs bits;
  bits.color_space = "BGR24";
  bits.bits_per_channel = 12;
  EXPECT_EQ(Open(bits), H_ERR_FGPARV);
  EXPECT_EQ(TakeMessageBoxes(), (std::vector<std::string>{"\t" + Message(71), "\t" + Message(72)}));
}

}  // namespace
}  // namespace kstest
