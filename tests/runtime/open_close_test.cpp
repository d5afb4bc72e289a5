// Open and close through the operators: the host's argument order with "default" replaced from
// the interface record, the instance cell and count, and the cleanup of a refused open.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/operators_fixture.h"

namespace {

using kshost::OpenArguments;
using kshost::Value;

TEST_F(OperatorsTest, DefaultArgumentsTakeTheRecordsDefaults) {
  auto instance = OpenOrFail();
  ASSERT_NE(instance, nullptr);
  // The fake interface keeps a copy of what its open was handed, so the checks compare the values
  // that arrived rather than those the test passed.
  const FGInstance& seen = fake::seen().opened;
  const fake::Defaults d;
  EXPECT_EQ(seen.fgclass, &record());
  EXPECT_EQ(seen.horizontal_resolution, d.horizontal_resolution);
  EXPECT_EQ(seen.vertical_resolution, d.vertical_resolution);
  EXPECT_EQ(seen.image_width, d.image_width);
  EXPECT_EQ(seen.image_height, d.image_height);
  EXPECT_EQ(seen.start_row, d.start_row);
  EXPECT_EQ(seen.start_col, d.start_col);
  EXPECT_EQ(seen.field, d.field);
  EXPECT_EQ(seen.bits_per_channel, d.bits_per_channel);
  EXPECT_STREQ(seen.color_space, d.color_space);
  EXPECT_FLOAT_EQ(seen.gain, d.gain);
  EXPECT_EQ(seen.external_trigger, d.external_trigger);
  EXPECT_STREQ(seen.camera_type, d.camera_type);
  EXPECT_STREQ(seen.device, "default") << "the interface picks its first camera for it";
  EXPECT_EQ(seen.port, d.port);
  EXPECT_EQ(seen.line_in, d.line_in);
  // For the generic list the default arrives as a list holding the single integer -1, not as an
  // empty list.
  EXPECT_EQ(fake::seen().generic, std::vector<Value>{Value(int64_t{-1})});
  EXPECT_EQ(fake::seen().proc_id, interface_->proc_id());
}

// Neighbouring arguments get different values, such as 640 and 480 or start row 5 and start column
// 7, so a swapped pair would show. The trigger text "false" has to arrive as a boolean.
TEST_F(OperatorsTest, GivenArgumentsReachTheInstanceRecordInTheirPositions) {
  OpenArguments arguments;
  arguments.horizontal_resolution = int64_t{1};
  arguments.vertical_resolution = 2.0;  // a whole float is an integer argument too
  arguments.image_width = int64_t{640};
  arguments.image_height = int64_t{480};
  arguments.start_row = int64_t{5};
  arguments.start_column = int64_t{7};
  arguments.field = int64_t{0};
  arguments.bits_per_channel = int64_t{12};
  arguments.color_space = std::string("BGR24");
  arguments.generic = {std::string("a"), std::string("b")};
  arguments.external_trigger = std::string("false");
  arguments.camera_type = std::string("auto");
  arguments.device = std::string("CamA@ETH7r");
  arguments.port = int64_t{1};
  arguments.line_in = int64_t{0};
  auto instance = OpenOrFail(arguments);

  const FGInstance& seen = fake::seen().opened;
  EXPECT_EQ(seen.horizontal_resolution, 1);
  EXPECT_EQ(seen.vertical_resolution, 2);
  EXPECT_EQ(seen.image_width, 640);
  EXPECT_EQ(seen.image_height, 480);
  EXPECT_EQ(seen.start_row, 5);
  EXPECT_EQ(seen.start_col, 7);
  EXPECT_EQ(seen.field, 0);
  EXPECT_EQ(seen.bits_per_channel, 12);
  EXPECT_STREQ(seen.color_space, "BGR24");
  EXPECT_FALSE(seen.external_trigger);
  EXPECT_STREQ(seen.camera_type, "auto");
  EXPECT_STREQ(seen.device, "CamA@ETH7r");
  EXPECT_EQ(seen.port, 1);
  EXPECT_EQ(seen.line_in, 0);
  EXPECT_EQ(fake::seen().generic, (std::vector<Value>{std::string("a"), std::string("b")}));
}

TEST_F(OperatorsTest, GenericListsPassAsGivenUnlessDefault) {
  struct Case {
    const char* label;
    std::vector<Value> given;
    std::vector<Value> passed;
  };
  // The replacement applies only when "default" is the sole element. Next to another value it is
  // passed on as plain text, and an empty list stays empty.
  const Case cases[] = {
      {"default alone", {std::string("default")}, {int64_t{-1}}},
      {"one integer", {int64_t{5}}, {int64_t{5}}},
      {"one float", {-1.0}, {-1.0}},
      {"default among others",
       {std::string("default"), int64_t{1}},
       {std::string("default"), int64_t{1}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OpenArguments arguments;
    arguments.generic = c.given;
    // The instance is dropped at the end of each pass, which closes it, so every case opens with a
    // free slot.
    auto instance = OpenOrFail(arguments);
    EXPECT_EQ(fake::seen().generic, c.passed);
    // The count describes the list after the replacement: 1 for "default" alone, 0 for the empty
    // list.
    EXPECT_EQ(fake::seen().opened.num_generic, static_cast<int32_t>(c.passed.size()));
  }
}

TEST_F(OperatorsTest, ExternalTriggerTakesTextsOrZeroAndOne) {
  struct Case {
    Value given;
    bool passed;
  };
  // Texts and integers map to the same two states, and "default" takes whatever the fake's record
  // declares. Other values, such as "yes" or 2, are refused, as the test of wrong arguments
  // checks.
  for (const Case& c :
       {Case{std::string("true"), true}, Case{std::string("false"), false}, Case{int64_t{1}, true},
        Case{int64_t{0}, false}, Case{std::string("default"), fake::Defaults{}.external_trigger}}) {
    SCOPED_TRACE(kshost::ValueText(c.given));
    OpenArguments arguments;
    arguments.external_trigger = c.given;
    auto instance = OpenOrFail(arguments);
    EXPECT_EQ(fake::seen().opened.external_trigger, c.passed);
  }
}

TEST_F(OperatorsTest, WrongArgumentsAreRefusedBeforeTheInterfaceIsAsked) {
  struct Case {
    const char* argument;  // as the message names it
    // A plain function pointer is enough because the lambdas capture nothing. Each one spoils a
    // single argument of a fresh set, so the refusal can only stem from that argument.
    void (*set)(OpenArguments&);
  };
  // Besides wrong types, the cases probe limits: 1.5 is not whole, 1 << 40 needs more than 32
  // bits, and a text of MAX_STRING characters leaves no room for its terminating null.
  const Case cases[] = {
      {"image width", [](OpenArguments& a) { a.image_width = std::string("wide"); }},
      {"image height", [](OpenArguments& a) { a.image_height = 1.5; }},
      {"start row", [](OpenArguments& a) { a.start_row = int64_t{1} << 40; }},
      {"bits per channel", [](OpenArguments& a) { a.bits_per_channel = std::string("8"); }},
      {"color space", [](OpenArguments& a) { a.color_space = int64_t{3}; }},
      {"color space", [](OpenArguments& a) { a.color_space = std::string(MAX_STRING + 300, 'x'); }},
      {"device", [](OpenArguments& a) { a.device = int64_t{0}; }},
      {"device", [](OpenArguments& a) { a.device = std::string(MAX_STRING, 'd'); }},
      {"external trigger", [](OpenArguments& a) { a.external_trigger = std::string("yes"); }},
      {"external trigger", [](OpenArguments& a) { a.external_trigger = int64_t{2}; }},
      {"port", [](OpenArguments& a) { a.port = std::string("first"); }},
      {"line-in", [](OpenArguments& a) { a.line_in = 0.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    OpenArguments arguments;
    c.set(arguments);
    std::unique_ptr<kshost::Instance> instance;
    const kshost::Result result = kshost::Open(*interface_, arguments, &instance);
    EXPECT_EQ(result.status, kshost::kHostWrongOpenArgument);
    EXPECT_NE(result.message.find(c.argument), std::string::npos) << result.message;
    EXPECT_EQ(instance, nullptr);
  }
  // Checked once after the loop, so it covers all twelve cases: none of them got as far as asking
  // the interface for an instance.
  EXPECT_EQ(fake::seen().open_requests, 0);
}

// The accepted side of the length limit: MAX_STRING - 1 characters and the terminating null fill
// MAX_STRING exactly, while one character more is refused above.
TEST_F(OperatorsTest, TheLongestTextThatFitsIsAccepted) {
  OpenArguments arguments;
  arguments.device = std::string(MAX_STRING - 1, 'd');
  auto instance = OpenOrFail(arguments);
  // Building a string reads up to the terminating null, so a text cut short would fail the
  // comparison.
  EXPECT_EQ(std::string(fake::seen().opened.device), std::string(MAX_STRING - 1, 'd'));
}

// Both instances are kept alive until the checks are done, since dropping the first would clear
// its cell and lower the count. The cells hold the addresses of the instances' own records, not
// copies.
TEST_F(OperatorsTest, AnOpenTakesTheCellAndIsCounted) {
  auto first = OpenOrFail();
  auto second = OpenOrFail();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(record().instance[0], &first->record());
  EXPECT_EQ(record().instance[1], &second->record());
  EXPECT_EQ(record().instances_num, 2);
  EXPECT_EQ(first->record().fgclass, &record());
  EXPECT_TRUE(first->is_open());
}

TEST_F(OperatorsTest, ARefusedOpenClearsTheCellAndIsNotCounted) {
  fake::behaviour().open_status = H_ERR_FGWD;
  std::unique_ptr<kshost::Instance> instance;
  const kshost::Result result = kshost::Open(*interface_, {}, &instance);
  EXPECT_EQ(result.status, H_ERR_FGWD);
  // The message is made of the operation's name and the text of the status, so a caller sees which
  // step was refused.
  EXPECT_EQ(result.message, "open: " + kshost::StatusText(H_ERR_FGWD));
  EXPECT_EQ(instance, nullptr);
  // A refused open must undo the cell as well as withhold the instance; a cell left set would
  // point at a record nobody holds and keep the slot taken.
  EXPECT_EQ(record().instance[0], nullptr);
  EXPECT_EQ(record().instances_num, 0);

  // The slot is free again: the next open is handed the same cell.
  fake::behaviour().open_status = H_MSG_OK;
  auto next = OpenOrFail();
  EXPECT_EQ(record().instance[0], &next->record());
}

TEST_F(OperatorsTest, NoFreeInstanceIsReportedWithoutAnOpen) {
  std::vector<std::unique_ptr<kshost::Instance>> open;
  // The vector keeps every instance alive. Without it each one would close as soon as it was
  // dropped, and the slots would never run out.
  for (int i = 0; i < fake::kSlots; ++i) open.push_back(OpenOrFail());
  std::unique_ptr<kshost::Instance> extra;
  const kshost::Result result = kshost::Open(*interface_, {}, &extra);
  EXPECT_EQ(result.status, kshost::kHostNoFreeInstance);
  EXPECT_EQ(result.message, "open: No free instance in the interface");
  EXPECT_EQ(extra, nullptr);
  // The opens stay at kSlots, so the extra attempt was turned away before the interface's open
  // operation was called.
  EXPECT_EQ(fake::seen().opens, fake::kSlots);
  EXPECT_EQ(record().instances_num, fake::kSlots);

  // Closing one frees its slot for the next open.
  ASSERT_TRUE(open[2]->Close().ok());
  auto again = OpenOrFail();
  // The freed cell lies in the middle, which shows that a new open reuses the gap at index 2
  // instead of needing one at the end.
  EXPECT_EQ(record().instance[2], &again->record());
}

TEST_F(OperatorsTest, CloseClearsTheCellUncountsAndRefusesASecondClose) {
  auto instance = OpenOrFail();
  ASSERT_TRUE(instance->Close().ok());
  EXPECT_FALSE(instance->is_open());
  EXPECT_EQ(record().instance[0], nullptr);
  EXPECT_EQ(record().instances_num, 0);
  EXPECT_EQ(fake::seen().closes, 1);

  // The object outlives its close and must answer for itself: the interface sees no second call,
  // so closes stays at 1, and reading a parameter or grabbing is refused with the same status.
  const kshost::Result again = instance->Close();
  EXPECT_EQ(again.status, kshost::kHostInstanceClosed);
  EXPECT_EQ(fake::seen().closes, 1);
  std::vector<kshost::Value> values;
  EXPECT_EQ(instance->GetParam("int", &values).status, kshost::kHostInstanceClosed);
  EXPECT_EQ(instance->Grab().status, kshost::kHostInstanceClosed);
}

TEST_F(OperatorsTest, AFailingCloseLeavesTheInstanceOpen) {
  auto instance = OpenOrFail();
  fake::behaviour().close_status = kshost::kHostInjectedFault;
  const kshost::Result result = instance->Close();
  EXPECT_EQ(result.status, kshost::kHostInjectedFault);
  EXPECT_EQ(result.message, "close: Injected fault");
  // A failed close changes nothing on the host's side: the instance stays open, its cell stays set
  // and it is still counted. That is what makes trying again possible, as the soak does up to
  // eight times per close.
  EXPECT_TRUE(instance->is_open());
  EXPECT_EQ(record().instance[0], &instance->record());
  EXPECT_EQ(record().instances_num, 1);

  fake::behaviour().close_status = H_MSG_OK;
  EXPECT_TRUE(instance->Close().ok());
}

// Destroying the object takes the same route as an explicit close: the interface's close is called
// once, then the cell and the count are cleared.
TEST_F(OperatorsTest, DroppingAnOpenInstanceClosesIt) {
  auto instance = OpenOrFail();
  instance.reset();
  EXPECT_EQ(fake::seen().closes, 1);
  EXPECT_EQ(record().instance[0], nullptr);
  EXPECT_EQ(record().instances_num, 0);
}

// Unlike an explicit close that fails, dropping cannot leave the instance open for another try.
// Its record goes away with the object, so the cell and the count are cleared whatever the
// interface answers; otherwise the cell would dangle.
TEST_F(OperatorsTest, DroppingAnInstanceWhoseCloseFailsStillLetsGoOfIt) {
  auto instance = OpenOrFail();
  fake::behaviour().close_status = H_ERR_FGFNS;
  instance.reset();
  EXPECT_EQ(record().instance[0], nullptr);
  EXPECT_EQ(record().instances_num, 0);
}

TEST_F(OperatorsTest, InstanceRecordsAreNotTheInterfacesMemory) {
  auto instance = OpenOrFail();
  // The total also counts blocks already released, so 0 while the instance is open shows that
  // opening took nothing from the allocation services the interface uses.
  EXPECT_EQ(kshost::GetMemoryStats().allocations, 0);
}

TEST_F(OperatorsTest, AnInterfaceWithoutAnOpenSlotCannotBeOpened) {
  // The operation is removed after the interface was attached, so its absence has to be noticed by
  // the open itself.
  record().Open = nullptr;
  std::unique_ptr<kshost::Instance> instance;
  EXPECT_EQ(kshost::Open(*interface_, {}, &instance).status, kshost::kHostMissingOperation);
}

}  // namespace
