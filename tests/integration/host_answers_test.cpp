// The module against the committed statement of what it answers the host
// (tests/integration/host_answers.txt), line by line: every catalogue query of every name the
// interface knows, every information query, the open defaults, the status of every stated
// condition of the operations and the message texts the host sees in the module's language.
// The file is written from the interface's contract, so a row moved, a text mistyped or a range
// changed in the module shows here with the line it breaks.
#include "tests/support/host_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

// Plays the host against the module and compares each answer with the words of one stated line.
// SetUp reads the statement into lines_ once, Lines picks the lines of one kind, and the tests
// build a query, an open or a condition from the words of each line. Cells from the module go
// through CellsOf and cells from the file through CellsFrom, so both sides meet as AnswerCell
// vectors. Statuses take another path: a map from condition name to function, run in the order of
// the file and then checked the other way for conditions the file leaves out.
constexpr int32_t kEnglish = 0;

// Reads only the member of par that the type tag names and leaves the other fields at their
// initial values, so that whole cells can be compared. A null string reads as an empty text, an
// unknown type keeps just its number, and a count of 0 or less gives an empty vector.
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

// Lines are read by word position: words[1] is the name or number asked for, and the stated answer
// begins at words[2] or words[3] depending on the kind. A change in the layout of a line has to be
// followed in the tests that read it.
class HostAnswersTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    lines_ = ReadHostAnswers();
  }

  // The pointers lead into lines_ and hold only while that vector is unchanged; after SetUp
  // nothing here alters it. The order is that of the file.
  std::vector<const AnswerLine*> Lines(const std::string& kind) const {
    std::vector<const AnswerLine*> found;
    for (const AnswerLine& line : lines_) {
      if (line.kind() == kind) found.push_back(&line);
    }
    // Without this check a kind missing from the file would let the loops over it pass with
    // nothing compared. It is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(found.empty()) << "no '" << kind << "' line";
    return found;
  }

  // The text of message `row` in English, as the file states it.
  std::string Message(int row) const {
    // The words are row, language and text, so Message(38) takes the line whose two numbers are 38
    // and 0.
    for (const AnswerLine* line : Lines("message")) {
      if (std::stoi(line->words[1].text) == row && std::stoi(line->words[2].text) == kEnglish) {
        return line->words[3].text;
      }
    }
    ADD_FAILURE() << "no English text of message " << row;
    return "";
  }

  // A list that is not null belongs to the caller, who frees it with HXFree, except the defaults
  // list, which stays the host's.
  struct Info {
    Herror status;
    std::string text;
    Hcpar* values;
    int32_t count;
  };
  Info Ask(int32_t query) {
    char* text = nullptr;
    // The count starts at -1, so a query that leaves it unwritten cannot pass for one that answers
    // 0. The list starts as null, so here an unwritten list looks the same as a null one.
    Info info{0, "", nullptr, -1};
    info.status = record().Info(proc_id(), query, &text, &info.values, &info.count);
    // A std::string must not be built from a null pointer, and "<null>" keeps a missing text apart
    // from an empty one.
    info.text = text == nullptr ? "<null>" : text;
    return info;
  }

  // An information query line: `query N text "..." [values TYPE ... | values host-defaults]`.
  void ExpectQueryAnswers(const AnswerLine& line) {
    SCOPED_TRACE(Where(line));
    const Info info = Ask(std::stoi(line.words[1].text));
    ASSERT_EQ(info.status, H_MSG_OK);
    EXPECT_EQ(info.text, line.words[3].text);
    // The index of the optional word `values`. A line `query N text "..."` has the words 0 to 3,
    // so a size of 4 or less states that there is no list.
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
      // Frees the list only after its cells were read; the host-defaults branch skips both the
      // comparison and the release.
      HXFree(proc_id(), info.values);
    }
  }

  std::vector<AnswerLine> lines_;
};

TEST_F(HostAnswersTest, EveryCatalogueQueryAnswersAsStated) {
  FGInstance* instance = OpenCamera();
  // The kind is also the suffix of the query: a line `range X ...` asks for X_range, and a
  // `description` line for X_description.
  for (const char* kind : {"range", "values", "description"}) {
    for (const AnswerLine* line : Lines(kind)) {
      SCOPED_TRACE(Where(*line));
      const std::string query = line->words[1].text + "_" + kind;
      const GetAnswer answer = Get(instance, query.c_str(), 1);
      // A refused line carries the status number in words[3] and no cells, so the cell comparison
      // is skipped for it.
      if (line->words[2].text == "refused") {
        EXPECT_EQ(answer.status, static_cast<Herror>(std::stoul(line->words[3].text)));
        EXPECT_EQ(answer.cells[0].type, kUntouchedType) << "a refused query wrote a cell";
        continue;
      }
      // ASSERT leaves the whole test, so after one bad status the lines behind it are not compared
      // in this run.
      ASSERT_EQ(answer.status, H_MSG_OK);
      // Only the first `count` cells are compared, and the stated ones start at word 2, so a wrong
      // number of cells fails as well as a wrong value.
      EXPECT_EQ(CellsOf(answer.cells.data(), answer.count), CellsFrom(*line, 2));
    }
  }
}

// The answers stand for every instance: without a camera they are the same.
TEST_F(HostAnswersTest, CatalogueAnswersNeedNoCamera) {
  FGInstance* instance = Unopened();
  for (const AnswerLine* line : Lines("range")) {
    // Only the answered ranges are repeated on an instance that was never opened.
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
  // Each line gets its own call, so an ASSERT that fails inside ends only that line and the loop
  // goes on to the next.
  for (const AnswerLine* line : Lines("query")) ExpectQueryAnswers(*line);
}

TEST_F(HostAnswersTest, TheCameraListCountsInTheStatedText) {
  ConfigureCameras(R"({"cameras": [{"name": "First"}, {"name": "Second"}]})");
  for (const AnswerLine* line : Lines("cameras")) {
    SCOPED_TRACE(Where(*line));
    // Each pass asks anew and gets a list of its own, which is why the release stands inside the
    // loop.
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
  // The first field is the cell's type: 1 for an integer, 2 for a real and 4 for a text, the
  // numbers of LONG_PAR, DOUBLE_PAR and STRING_PAR. The value goes into the field that CellsOf
  // would fill for that type.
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
    // Stays null when the file names a member that the table above does not have; the ASSERT then
    // stops before it is dereferenced.
    const Member* member = nullptr;
    for (const Member& m : members) {
      if (line->words[1].text == m.name) member = &m;
    }
    ASSERT_NE(member, nullptr) << "no such member of the interface record";
    // The member is wrapped in a vector of one cell, so a line that states two values fails too.
    EXPECT_EQ(std::vector<AnswerCell>{member->cell}, CellsFrom(*line, 2));
  }
  // Each stated name was found in the table, so the sizes agree when there are 15 `default` lines
  // for the 15 members. A member added to the table needs its line in the file.
  EXPECT_EQ(stated.size(), std::size(members)) << "every default is stated";
}

// The texts the host sees in the module's language (English here): the two information texts
// and the two open refusals' message boxes.
TEST_F(HostAnswersTest, MessagesComeAsStated) {
  EXPECT_EQ(Ask(1).text, Message(38));
  ConfigureCameras(R"({"cameras": [{"name": "Two", "trigger_modes": 2, "media_bits": [8, 12]}]})");
  const Info listed = Ask(12);
  std::string count_text = Message(70);
  // Puts the number of cameras, 1, in place of the two characters "%d". The text must contain
  // them, since replace throws std::out_of_range when find has no match.
  count_text.replace(count_text.find("%d"), 2, "1");
  EXPECT_EQ(listed.text, count_text);
  if (listed.values != nullptr) HXFree(proc_id(), listed.values);

  OpenArgs external;
  external.external_trigger = true;
  EXPECT_EQ(Open(external), H_ERR_FGPARV);
  OpenArgs bits;
  bits.color_space = "BGR24";
  // 12 is among the camera's media_bits, and the open with BGR24 is still expected to be refused.
  bits.bits_per_channel = 12;
  EXPECT_EQ(Open(bits), H_ERR_FGPARV);
  // The order of the boxes is that of the two opens above: the external trigger gives message 71
  // and the bits give message 72.
  EXPECT_EQ(TakeMessageBoxes(), (std::vector<std::string>{"\t" + Message(71), "\t" + Message(72)}));
}

// Each condition of a status line, met through the host's operations; the file states the status.
class StatusesTest : public HostAnswersTest {
 protected:
  // Two small cameras whose frames come when asked for; the first admits a second
  // initialisation, so that an open of it in another instance reaches the camera-in-use test.
  static constexpr const char* kCameras = R"({"cameras": [
    {"name": "First", "width": 64, "height": 8, "frame_rate": 0, "second_init": "admit"},
    {"name": "Second", "width": 64, "height": 8, "frame_rate": 0}]})";

  void SetUp() override {
    HostAnswersTest::SetUp();
    if (HasFatalFailure()) return;
    // Replaces whatever cameras the base fixture set up; the conditions below rely on the names
    // First and Second and on the 64 by 8 size.
    ConfigureCameras(kCameras);
  }

  // Names the device and leaves the other arguments at their defaults, so a condition changes just
  // the one it is about.
  static OpenArgs On(const char* device) {
    OpenArgs args;
    args.device = device;
    return args;
  }
  // An open of the second camera; the test closes it when it is done with it.
  FGInstance* Opened() {
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(On("Second"), &instance), H_MSG_OK);
    return instance;
  }
  Herror Grab(FGInstance* instance) {
    Himage images[3] = {};
    int32_t count = 0;
    const Herror status = record().Grab(proc_id(), instance, images, &count);
    // Gives back the images of the grab whatever its status, so conditions that grab leave none
    // behind for the next one.
    kshost::ReleaseImages();
    return status;
  }
  // Both slots take the same outputs, and the asynchronous one a delay besides. The outputs are
  // dropped because only the status is stated.
  Herror GrabData(FGInstance* instance, bool asynchronous) {
    Himage* images = nullptr;
    HINT* channels = nullptr;
    HINT count = 0;
    Hrlregion** regions = nullptr;
    HINT region_count = 0;
    Hcont** contours = nullptr;
    HINT contour_count = 0;
    Hcpar* data = nullptr;
    HINT data_count = 0;
    return asynchronous
               ? record().GrabDataAsync(proc_id(), instance, -1.0, &images, &channels, &count,
                                        &regions, &region_count, &contours, &contour_count, &data,
                                        &data_count)
               : record().GrabData(proc_id(), instance, &images, &channels, &count, &regions,
                                   &region_count, &contours, &contour_count, &data, &data_count);
  }
  // Runs `body` on an open instance of the second camera, which is closed afterwards.
  Herror OnOpened(const std::function<Herror(FGInstance*)>& body) {
    FGInstance* instance = Opened();
    // Taken before the close, so the answer of the body is what returns and the close is checked
    // on its own.
    const Herror status = body(instance);
    EXPECT_EQ(Close(instance), H_MSG_OK);
    return status;
  }
  Herror OpenAndClose(const OpenArgs& args) {
    FGInstance* instance = nullptr;
    const Herror status = Open(args, &instance);
    // A refused open leaves no instance to close.
    if (status == H_MSG_OK) {
      EXPECT_EQ(Close(instance), H_MSG_OK);
    }
    // Drops the boxes a refused open may have shown, so that they do not pile up from one
    // condition to the next.
    TakeMessageBoxes();
    return status;
  }
};

TEST_F(StatusesTest, EveryStatedConditionIsAnsweredWithItsStatus) {
  // Each entry brings about its condition and returns the status without judging it. The entries
  // run in the order of the file's lines, not of this table, so each one must leave the cameras
  // configured and its instances closed.
  const std::map<std::string, std::function<Herror()>> conditions = {
      {"open", [&] { return OpenAndClose(On("First")); }},
      {"open_no_camera",
       [&] {
         KsSimSetDeviceRecords(nullptr, 0);
         const Herror status = OpenAndClose(OpenArgs{});
         // Brings the two cameras back, because the conditions after this one open them by name.
         ConfigureCameras(kCameras);
         return status;
       }},
      {"open_unknown_device", [&] { return OpenAndClose(On("Nobody")); }},
      {"open_window_outside_sensor",
       [&] {
         OpenArgs args = On("Second");
         // One column more than the sensor's width of 64.
         args.image_width = 65;
         return OpenAndClose(args);
       }},
      {"open_camera_in_use",
       [&] {
         FGInstance* first = nullptr;
         EXPECT_EQ(Open(On("First"), &first), H_MSG_OK);
         // The second open comes while the first instance still holds the camera, and it spells
         // the name in lower case.
         const Herror status = OpenAndClose(On("first"));
         EXPECT_EQ(Close(first), H_MSG_OK);
         return status;
       }},
      {"open_generic_not_text",
       [&] {
         OpenArgs args = On("Second");
         // One integer cell stands where the condition calls for a text.
         args.generic = {IntCell(5)};
         return OpenAndClose(args);
       }},
      {"open_colour_space_not_listed",
       [&] {
         OpenArgs args = On("Second");
         args.color_space = "RGB24";
         return OpenAndClose(args);
       }},
      {"open_port_outside",
       [&] {
         OpenArgs args = On("Second");
         args.port = 4;
         return OpenAndClose(args);
       }},
      {"close",
       [&] {
         FGInstance* instance = Opened();
         return Close(instance);
       }},
      {"grab", [&] { return OnOpened([&](FGInstance* i) { return Grab(i); }); }},
      {"grab_without_camera",
       [&] {
         FGInstance* instance = Opened();
         EXPECT_EQ(Close(instance), H_MSG_OK);
         // The instance pointer is used again after the close, so its record has to outlive the
         // close.
         return Grab(instance);
       }},
      {"grab_no_frame_in_time",
       [&] {
         return OnOpened([&](FGInstance* i) {
           EXPECT_EQ(Set(i, "trigger_mode", IntCell(2)), H_MSG_OK);
           // Lowers the timeout so that the grab that gets no frame gives up soon.
           EXPECT_EQ(Set(i, "grab_timeout", IntCell(30)), H_MSG_OK);
           return Grab(i);
         });
       }},
      {"grab_above_16_bits",
       [&] {
         return OnOpened([&](FGInstance* i) {
           // Written straight into the instance record, past the set slot, which takes only listed
           // bit depths.
           i->bits_per_channel = 17;
           return Grab(i);
         });
       }},
      {"async_grab_not_started",
       [&] {
         return OnOpened([&](FGInstance* i) {
           Himage images[3] = {};
           int32_t count = 0;
           // Asks for an asynchronous grab with no GrabStartAsync before it on this instance.
           return record().GrabAsync(proc_id(), i, -1.0, images, &count);
         });
       }},
      {"grab_start",
       [&] {
         return OnOpened(
             [&](FGInstance* i) { return record().GrabStartAsync(proc_id(), i, -1.0); });
       }},
      {"grab_data", [&] { return OnOpened([&](FGInstance* i) { return GrabData(i, false); }); }},
      {"grab_data_async",
       [&] { return OnOpened([&](FGInstance* i) { return GrabData(i, true); }); }},
      {"set_lut",
       [&] {
         return OnOpened([&](FGInstance* i) {
           INT4_8 table[1] = {};
           return record().SetLut(proc_id(), i, table, table, table, 1);
         });
       }},
      {"get_lut",
       [&] {
         return OnOpened([&](FGInstance* i) {
           HINT count = 7;
           return record().GetLut(proc_id(), i, nullptr, nullptr, nullptr, &count);
         });
       }},
      {"set_callback",
       [&] {
         return OnOpened([&](FGInstance* i) {
           // A writable array, because a string literal cannot be passed as a plain char pointer.
           char type[] = "exception";
           return record().SetCallback(proc_id(), i, type, nullptr, nullptr);
         });
       }},
      {"get_callback",
       [&] {
         return OnOpened([&](FGInstance* i) {
           char type[] = "exception";
           HAcqCallback callback = nullptr;
           void* context = nullptr;
           return record().GetCallback(proc_id(), i, type, &callback, &context);
         });
       }},
      {"set",
       [&] { return OnOpened([&](FGInstance* i) { return Set(i, "contrast", IntCell(150)); }); }},
      {"set_without_camera", [&] { return Set(Unopened(), "contrast", IntCell(150)); }},
      {"set_unknown_name",
       [&] { return OnOpened([&](FGInstance* i) { return Set(i, "no_such_name", IntCell(1)); }); }},
      {"set_read_only_parameter",
       [&] { return OnOpened([&](FGInstance* i) { return Set(i, "GPI0", IntCell(1)); }); }},
      {"set_wrong_value_type",
       [&] { return OnOpened([&](FGInstance* i) { return Set(i, "rotate", IntCell(90)); }); }},
      {"set_text_not_listed",
       [&] { return OnOpened([&](FGInstance* i) { return Set(i, "rotate", TextCell("45")); }); }},
      {"set_bits_not_listed",
       [&] {
         // 9 lies between the listed depths 8 and 10, so a check of the range alone would let it
         // through.
         return OnOpened([&](FGInstance* i) { return Set(i, "bits_per_channel", IntCell(9)); });
       }},
      {"get",
       [&] { return OnOpened([&](FGInstance* i) { return Get(i, "grab_timeout").status; }); }},
      {"get_unknown_name",
       [&] { return OnOpened([&](FGInstance* i) { return Get(i, "no_such_name").status; }); }},
      {"get_write_only_parameter",
       [&] { return OnOpened([&](FGInstance* i) { return Get(i, "camera_play").status; }); }},
  };
  std::vector<std::string> stated;
  for (const AnswerLine* line : Lines("status")) {
    SCOPED_TRACE(Where(*line));
    const std::string& condition = line->words[1].text;
    stated.push_back(condition);
    const auto found = conditions.find(condition);
    ASSERT_NE(found, conditions.end()) << "no way to meet the condition here";
    // The condition is met only here, once for each line that names it.
    EXPECT_EQ(found->second(), static_cast<Herror>(std::stoul(line->words[2].text)));
  }
  // The other direction: a condition that can be met but has no line in the file fails, so neither
  // side can grow alone.
  for (const auto& [condition, meet] : conditions) {
    EXPECT_NE(std::find(stated.begin(), stated.end(), condition), stated.end())
        << condition << " has no status line";
  }
}

}  // namespace
}  // namespace kstest
