// The tuple functions as a program's tuple macros reach them: where each element sits, how a set
// grows and mixes a tuple, what the readers answer for the wrong type or index, the checked
// forms' reports, and the memory behind it all.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/c_interface/c_interface_fixture.h"

namespace {

using kscapitest::Tuple;

class TupleTest : public kscapitest::CInterfaceTest {};

// The record's members as the header's length_tuple and get_type read them.
TEST_F(TupleTest, OneElementSitsInPlaceAndLongerTuplesInTheirArray) {
  Tuple integer(Hlong{-7});
  EXPECT_EQ(integer.get().num, 1);
  EXPECT_EQ(integer.get().type, LONG_PAR);
  EXPECT_EQ(integer.get().val.l, -7);
  EXPECT_EQ(F_get_i(&integer.get(), 0), -7);

  Tuple pure;
  for (Hlong i = 0; i < 5; ++i) F_set_d(pure.out(), 0.5 * static_cast<double>(i), i);
  ASSERT_EQ(pure.get().num, 5);
  EXPECT_EQ(pure.get().type, FLOAT_PAR);
  EXPECT_GE(pure.get().capacity, 5);
  ASSERT_NE(pure.get().elem.d, nullptr);
  EXPECT_EQ(pure.get().elem.d[4], 2.0);
  EXPECT_EQ(F_get_d(&pure.get(), 3), 1.5);

  Tuple mixed;
  kscapitest::Fill(mixed.out(), {{LONG_PAR, 1}, {STRING_PAR, 0, 0, "two"}, {FLOAT_PAR, 0, 3.5}});
  ASSERT_EQ(mixed.get().type, MIXED_PAR);
  ASSERT_EQ(mixed.get().num, 3);
  EXPECT_EQ(mixed.get().elem.cpar[1].type, STRING_PAR);
  EXPECT_STREQ(mixed.get().elem.cpar[1].par.s, "two");
  EXPECT_EQ(F_get_i(&mixed.get(), 0), 1);
  EXPECT_STREQ(F_get_s(&mixed.get(), 1), "two");
  EXPECT_EQ(F_get_d(&mixed.get(), 2), 3.5);
  EXPECT_EQ(Mget_type(&mixed.get(), 2, __FILE__, __LINE__), FLOAT_PAR);
  EXPECT_EQ(Mget_type(&mixed.get(), 3, __FILE__, __LINE__), UNDEF_PAR);
  EXPECT_EQ(Mlength_tuple(&mixed.get(), __FILE__, __LINE__), 3);
}

TEST_F(TupleTest, SettingChangesOnlyTheElementAndKeepsTheOthers) {
  struct Case {
    const char* what;
    std::vector<kscapitest::Element> start;
    Hlong index;
    kscapitest::Element value;
    int type;  // of the tuple afterwards
    Hlong length;
  };
  const Case cases[] = {
      {"the in-place element replaced", {{LONG_PAR, 5}}, 0, {STRING_PAR, 0, 0, "x"}, STRING_PAR, 1},
      {"appended to a pure tuple", {{LONG_PAR, 5}, {LONG_PAR, 6}}, 2, {LONG_PAR, 7}, LONG_PAR, 3},
      {"another type mixes it",
       {{LONG_PAR, 5}, {LONG_PAR, 6}},
       1,
       {FLOAT_PAR, 0, 1.5},
       MIXED_PAR,
       2},
      {"past the end leaves a gap", {{LONG_PAR, 5}}, 3, {LONG_PAR, 8}, MIXED_PAR, 4},
      {"a text over a text",
       {{STRING_PAR, 0, 0, "a"}, {STRING_PAR, 0, 0, "b"}},
       0,
       {STRING_PAR, 0, 0, "c"},
       STRING_PAR,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tuple t;
    kscapitest::Fill(t.out(), c.start);
    kscapitest::Fill(t.out(), c.start);  // filling again frees what the first fill made
    if (c.value.type == LONG_PAR) F_set_i(t.out(), c.value.l, c.index);
    if (c.value.type == FLOAT_PAR) F_set_d(t.out(), c.value.d, c.index);
    if (c.value.type == STRING_PAR) F_set_s(t.out(), c.value.s, c.index);
    EXPECT_EQ(t.get().type, c.type);
    ASSERT_EQ(t.length(), c.length);
    for (Hlong i = 0; i < c.length; ++i) {
      const kscapitest::Element& want =
          i == c.index ? c.value
                       : (static_cast<size_t>(i) < c.start.size() ? c.start[i]
                                                                  : kscapitest::Element{UNDEF_PAR});
      ASSERT_EQ(Mget_type(&t.get(), i, __FILE__, __LINE__), want.type) << i;
      if (want.type == LONG_PAR) {
        EXPECT_EQ(F_get_i(&t.get(), i), want.l) << i;
      } else if (want.type == FLOAT_PAR) {
        EXPECT_EQ(F_get_d(&t.get(), i), want.d) << i;
      } else if (want.type == STRING_PAR) {
        EXPECT_STREQ(F_get_s(&t.get(), i), want.s) << i;
      }
    }
  }
}

TEST_F(TupleTest, TextsAreCopiedInAndBelongToTheTuple) {
  char text[] = "camera";
  Tuple t(text);
  F_set_s(t.out(), text, 1);
  std::strcpy(text, "ZZZZZZ");
  EXPECT_STREQ(F_get_s(&t.get(), 0), "camera");
  EXPECT_STREQ(F_get_s(&t.get(), 1), "camera");
  EXPECT_NE(F_get_s(&t.get(), 0), F_get_s(&t.get(), 1));
  const kshost::MemoryStats held = kshost::GetProgramMemoryStats();
  F_destroy_tuple(t.out());
  EXPECT_EQ(t.get().num, 0);
  EXPECT_EQ(t.get().type, UNDEF_PAR);
  EXPECT_EQ(t.get().elem.l, nullptr);
  // Both texts and the array went back.
  EXPECT_EQ(kshost::GetProgramMemoryStats().blocks_outstanding, held.blocks_outstanding - 3);
}

TEST_F(TupleTest, ReadersAnswerNothingForTheWrongTypeOrIndex) {
  Tuple t;
  kscapitest::Fill(t.out(), {{LONG_PAR, 4}, {STRING_PAR, 0, 0, "s"}});
  EXPECT_EQ(F_get_d(&t.get(), 0), 0.0);
  EXPECT_EQ(F_get_i(&t.get(), 1), 0);
  EXPECT_EQ(F_get_s(&t.get(), 0), nullptr);
  EXPECT_EQ(F_get_h(&t.get(), 0), nullptr);
  EXPECT_EQ(F_get_i(&t.get(), 2), 0);
  EXPECT_EQ(F_get_i(&t.get(), -1), 0);
  EXPECT_EQ(F_get_i(nullptr, 0), 0);
  // A record that claims elements it has no array for is read as nothing.
  Htuple forged{};
  forged.type = LONG_PAR;
  forged.num = 1000;
  EXPECT_EQ(F_get_i(&forged, 999), 0);
  EXPECT_EQ(Mget_type(&forged, 0, __FILE__, __LINE__), UNDEF_PAR);
}

TEST_F(TupleTest, CheckedFormsNameTheCallersFileAndLineOnAFailure) {
  Tuple t(Hlong{3});
  testing::internal::CaptureStderr();
  EXPECT_EQ(Mget_s(&t.get(), 0, "program.c", 17), nullptr);
  EXPECT_EQ(Mget_i(&t.get(), 5, "program.c", 18), 0);
  Mset_i(t.out(), 1, -1, "program.c", 19);
  EXPECT_EQ(Mget_i(&t.get(), 0, "program.c", 20), 3);  // no failure, no report
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("program.c:17: get_s"), std::string::npos) << reports;
  EXPECT_NE(reports.find("program.c:18: get_i: index 5 outside a tuple of 1"), std::string::npos)
      << reports;
  EXPECT_NE(reports.find("program.c:19: set_i"), std::string::npos) << reports;
  EXPECT_EQ(reports.find("program.c:20"), std::string::npos) << reports;
}

TEST_F(TupleTest, CreatedTuplesHaveTheirLengthAndType) {
  Tuple untyped;
  Mcreate_tuple(untyped.out(), 3, __FILE__, __LINE__);
  EXPECT_EQ(untyped.get().type, MIXED_PAR);
  EXPECT_EQ(untyped.length(), 3);
  EXPECT_EQ(Mget_type(&untyped.get(), 1, __FILE__, __LINE__), UNDEF_PAR);
  Tuple texts;
  F_create_tuple_type(texts.out(), 2, STRING_PAR);
  EXPECT_EQ(texts.get().type, STRING_PAR);
  EXPECT_STREQ(F_get_s(&texts.get(), 1), "");
  // A length no array can have leaves the tuple empty, whether made or reached by a set.
  Tuple huge;
  F_create_tuple(huge.out(), Hlong{1} << 61);
  EXPECT_EQ(huge.length(), 0);
  F_set_i(huge.out(), 1, 0);
  F_set_i(huge.out(), 2, Hlong{1} << 61);
  F_set_i(huge.out(), 3, std::numeric_limits<Hlong>::max());
  EXPECT_EQ(huge.length(), 1);
  Tuple handles;
  Mset_h(handles.out(), reinterpret_cast<Hphandle>(0x40), 0, __FILE__, __LINE__);
  EXPECT_EQ(handles.get().type, HANDLE_PAR);
  EXPECT_EQ(Mget_h(&handles.get(), 0, __FILE__, __LINE__), reinterpret_cast<Hphandle>(0x40));
}

// The program's allocations are counted with the source the checked forms name, and a failed one
// leaves the tuple as it was.
TEST_F(TupleTest, AllocationsAreCountedAndAFailedOneChangesNothing) {
  Tuple t;
  Mset_s(t.out(), "first", 0, "leaky.c", 31);
  EXPECT_NE(kshost::ProgramLeakReport().find("allocated at leaky.c:31"), std::string::npos)
      << kshost::ProgramLeakReport();
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    kshost::FailNthProgramAllocation(n);  // the text copy, then the array
    testing::internal::CaptureStderr();
    Mset_s(t.out(), "second", 1, "program.c", 40);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kshost::InjectedFaultFired());
    EXPECT_NE(report.find("program.c:40: set_s: Injected fault"), std::string::npos) << report;
    ASSERT_EQ(t.length(), 1);
    EXPECT_STREQ(F_get_s(&t.get(), 0), "first");
  }
}

}  // namespace
