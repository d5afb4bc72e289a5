// The acquisition and image operators on the probe interface: the host's checks of each control
// tuple, the statuses of handles and objects that are not (or no longer) the program's, the
// maximum delay as the slot receives it, and the tuples and images handed back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "host/host_services.h"
#include "host/info_queries.h"
#include "platform/platform.h"
#include "platform/system_conventions.h"
#include "sim/host/c_interface/stand_in_extras.h"
#include "sim/host/runtime/interface_loader.h"
#include "tests/c_interface/c_interface_fixture.h"
#include "tests/support/env_var_scope.h"

namespace {

using kscapitest::OpenTuples;
using kscapitest::ProbeBehaviour;
using kscapitest::ProbeSeen;
using kscapitest::Tuple;

// Gives each test its own open handle on the probe. Tests that need a second handle, or a failing
// open, make their own tuples and leave this one alone.
class ProbeTest : public kscapitest::CInterfaceTest {
 protected:
  void SetUp() override {
    CInterfaceTest::SetUp();
    OpenTuples open(kscapitest::kProbe);
    ASSERT_EQ(open.Open(handle_.out()), H_MSG_TRUE);
  }
  void TearDown() override {
    // The tuple is empty if the open in SetUp failed, and then there is nothing to close. The
    // status is not checked, and the close comes before the base's TearDown, the reverse of the
    // order in SetUp.
    if (handle_.length() == 1) T_close_framegrabber(handle_);
    CInterfaceTest::TearDown();
  }
  Tuple handle_;
};

TEST_F(ProbeTest, HandleIsOneHandleElementThatTheOperatorsTake) {
  ASSERT_EQ(handle_.length(), 1);
  EXPECT_EQ(handle_.get().type, HANDLE_PAR);
  EXPECT_NE(F_get_h(&handle_.get(), 0), nullptr);
  Tuple value;
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple("int"), value.out()), H_MSG_TRUE);
  EXPECT_EQ(F_get_i(&value.get(), 0), 42);
  // The simple mode's integer, put in a tuple as the host's own examples do, is the same handle.
  Tuple as_integer(static_cast<Hlong>(reinterpret_cast<uintptr_t>(F_get_h(&handle_.get(), 0))));
  // The handle element's pointer value, cast to an integer, names the same instance. That the name
  // "gain" arrives at the probe shows the call got through to the interface and was not merely
  // accepted by the host.
  EXPECT_EQ(T_set_framegrabber_param(as_integer, Tuple("gain"), Tuple(2)), H_MSG_TRUE);
  EXPECT_EQ(ProbeSeen().set_name, "gain");
}

TEST_F(ProbeTest, ControlTuplesOfTheWrongCountOrTypeAreRefusedBeforeTheInterface) {
  Tuple two_names;
  kscapitest::Fill(two_names.out(), {{STRING_PAR, 0, 0, "int"}, {STRING_PAR, 0, 0, "float"}});
  Tuple two_handles;
  kscapitest::Fill(two_handles.out(), {{LONG_PAR, 1}, {LONG_PAR, 2}});
  Tuple empty;
  Tuple value;
  Hobject image = nullptr;
  // Each call in this group has one bad tuple among good ones, so the status can only come from
  // that tuple. Too many values and no value give the same count status, while a single value of
  // the wrong kind gives the type status.
  EXPECT_EQ(T_get_framegrabber_param(handle_, two_names, value.out()),
            kshost::kHostWrongValueCount);
  EXPECT_EQ(T_get_framegrabber_param(handle_, empty, value.out()), kshost::kHostWrongValueCount);
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple(3), value.out()), kshost::kHostWrongValueType);
  EXPECT_EQ(T_set_framegrabber_param(handle_, Tuple("gain"), empty), kshost::kHostWrongValueCount);
  EXPECT_EQ(T_grab_image(&image, two_handles), kshost::kHostWrongValueCount);
  EXPECT_EQ(T_grab_image(&image, Tuple("handle")), kshost::kHostWrongValueType);
  EXPECT_EQ(T_grab_image(&image, Tuple(1.0)), kshost::kHostWrongValueType);
  EXPECT_EQ(T_grab_image_async(&image, handle_, Tuple("now")), kshost::kHostWrongValueType);
  EXPECT_EQ(T_grab_image_start(handle_, empty), kshost::kHostWrongValueCount);
  EXPECT_EQ(T_close_framegrabber(empty), kshost::kHostWrongValueCount);
  // The refused T_set_framegrabber_param call above named "gain"; had it reached the probe, that
  // name would be recorded here.
  EXPECT_EQ(ProbeSeen().set_name, "");  // nothing reached the interface
  EXPECT_EQ(image, nullptr);
  // The failure's text names the operator and the parameter.
  char message[1024] = {};
  // Reads the text of the latest failure, which is the close with an empty tuple. Another failing
  // operator placed between that call and this one would replace the text the check looks for.
  kshost_last_error_message(message, sizeof message);
  EXPECT_NE(std::string(message).find("T_close_framegrabber: AcqHandle has 0 value(s)"),
            std::string::npos)
      << message;
}

TEST_F(ProbeTest, OpenChecksEachOfItsSixteenTuples) {
  struct Case {
    const char* what;
    // A pointer to member lets a table row choose which of the open's tuples to spoil; the others
    // keep the values OpenTuples gave them.
    Tuple OpenTuples::*member;
    int type;  // of the one value put there, or UNDEF_PAR for two values
    Herror status;
  };
  // The statuses differ by argument: a name that is a number is a wrong value type, but a width
  // that is a text or a colour space that is a number is a wrong open argument. A wrong count
  // gives the same status for either kind.
  const Case cases[] = {
      {"a name that is no text", &OpenTuples::name, LONG_PAR, kshost::kHostWrongValueType},
      {"two widths", &OpenTuples::width, UNDEF_PAR, kshost::kHostWrongValueCount},
      {"no device", &OpenTuples::device, MIXED_PAR, kshost::kHostWrongValueCount},
      {"a width that is a text", &OpenTuples::width, STRING_PAR, kshost::kHostWrongOpenArgument},
      {"a colour space that is a number", &OpenTuples::color_space, FLOAT_PAR,
       kshost::kHostWrongOpenArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTuples open(kscapitest::kProbe);
    Htuple& t = (open.*c.member).get();
    if (c.type == LONG_PAR) kscapitest::Fill(&t, {{LONG_PAR, 3}});
    if (c.type == FLOAT_PAR) kscapitest::Fill(&t, {{FLOAT_PAR, 0, 1.5}});
    if (c.type == STRING_PAR) kscapitest::Fill(&t, {{STRING_PAR, 0, 0, "wide"}});
    if (c.type == UNDEF_PAR) kscapitest::Fill(&t, {{LONG_PAR, 3}, {LONG_PAR, 4}});
    // MIXED_PAR stands for no value at all in this table: the tuple is filled from an empty list,
    // as in the "no device" row.
    if (c.type == MIXED_PAR) kscapitest::Fill(&t, {});
    // The fixture has already opened a handle, so the probe's counter is not zero. Each case
    // compares it with its own starting value to show that the refused open never got to the
    // interface.
    const int opens = ProbeSeen().opens;
    Tuple handle;
    EXPECT_EQ(open.Open(handle.out()), c.status);
    EXPECT_EQ(handle.length(), 0);
    EXPECT_EQ(ProbeSeen().opens, opens);
  }
  // An open with no place for its handle opens nothing.
  const int opens = ProbeSeen().opens;
  // The handle pointer is the last argument. The unchanged counter afterwards shows the refusal
  // comes before the interface opens anything, so no instance is left that the program could not
  // name.
  EXPECT_EQ(open_framegrabber(kscapitest::kProbe, 1, 1, 0, 0, 0, 0, "default", 8, "default", -1,
                              "false", "default", "default", 0, 0, nullptr),
            kshost::kHostInvalidArgument);
  EXPECT_EQ(ProbeSeen().opens, opens);
  // Several generic values reach the interface as its list.
  OpenTuples open(kscapitest::kProbe);
  kscapitest::Fill(open.generic.out(), {{STRING_PAR, 0, 0, "num_buffers"}, {LONG_PAR, 4}});
  Tuple handle;
  ASSERT_EQ(open.Open(handle.out()), H_MSG_TRUE);
  ASSERT_EQ(ProbeSeen().generic.size(), 2u);
  // The generic values arrive as variants that keep their type: index 0 is the text "num_buffers"
  // and index 1 the integer 4. std::get throws if the integer was turned into a float or a text on
  // the way.
  EXPECT_EQ(std::get<int64_t>(ProbeSeen().generic[1]), 4);
  EXPECT_EQ(T_close_framegrabber(handle), H_MSG_TRUE);
}

// Keeps two answers apart: a handle that was once open is reported as closed, and a number that
// was never handed out is reported as unknown.
TEST_F(ProbeTest, HandlesAfterCloseAndForeignHandlesAreAnsweredApart) {
  Tuple closed;
  {
    OpenTuples open(kscapitest::kProbe);
    ASSERT_EQ(open.Open(closed.out()), H_MSG_TRUE);
  }
  // The open's argument tuples are already gone here, as their block has ended; the handle tuple
  // outlives them and is used on its own.
  ASSERT_EQ(T_close_framegrabber(closed), H_MSG_TRUE);
  Tuple value;
  Hobject image = nullptr;
  EXPECT_EQ(T_close_framegrabber(closed), kshost::kHostInstanceClosed);
  EXPECT_EQ(T_grab_image(&image, closed), kshost::kHostInstanceClosed);
  EXPECT_EQ(T_get_framegrabber_param(closed, Tuple("int"), value.out()),
            kshost::kHostInstanceClosed);
  // Hlong{1} makes the shift happen in Hlong, because 1 << 40 would overflow an int. The result,
  // 1099511627776, is used as a handle this program was never given.
  Tuple never(Hlong{1} << 40);
  EXPECT_EQ(T_grab_image(&image, never), kshost::kHostUnknownHandle);
  EXPECT_EQ(close_framegrabber(-3), kshost::kHostUnknownHandle);
  // The other handle is untouched.
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple("int"), value.out()), H_MSG_TRUE);
  // A close the interface refuses leaves the handle open.
  ProbeBehaviour().close_status = H_ERR_FGWD;
  // The interface's own status comes back to the program unchanged, and the handle has to go on
  // working afterwards.
  EXPECT_EQ(T_close_framegrabber(handle_), H_ERR_FGWD);
  // Puts the probe back to accepting closes, so that TearDown can close the handle, which is still
  // open.
  ProbeBehaviour().close_status = H_MSG_OK;
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple("int"), value.out()), H_MSG_TRUE);
}

// The host hands the maximum delay to the slot as the program gave it, an integer as a float.
TEST_F(ProbeTest, MaxDelayReachesTheSlotsAsGiven) {
  // An integer 250 has to arrive as the floating-point 250.0. The delays in this test (250, -1,
  // 12.5 and 0.25) are exact in binary, which is why plain equality is enough.
  EXPECT_EQ(T_grab_image_start(handle_, Tuple(250)), H_MSG_TRUE);
  EXPECT_EQ(ProbeSeen().max_delay, 250.0);
  Hobject image = nullptr;
  // A negative delay is passed on as it stands: the host neither refuses it nor replaces it with a
  // default.
  EXPECT_EQ(T_grab_image_async(&image, handle_, Tuple(-1.0)), H_MSG_TRUE);
  EXPECT_EQ(ProbeSeen().max_delay, -1.0);
  EXPECT_EQ(clear_obj(image), H_MSG_TRUE);
  const Hlong simple = static_cast<Hlong>(reinterpret_cast<uintptr_t>(F_get_h(&handle_.get(), 0)));
  EXPECT_EQ(grab_image_async(&image, simple, 12.5), H_MSG_TRUE);
  EXPECT_EQ(ProbeSeen().max_delay, 12.5);
  EXPECT_EQ(clear_obj(image), H_MSG_TRUE);
  EXPECT_EQ(grab_image_start(simple, 0.25), H_MSG_TRUE);
  EXPECT_EQ(ProbeSeen().max_delay, 0.25);
}

TEST_F(ProbeTest, ParameterValuesComeBackInTheirTypes) {
  struct Case {
    const char* name;
    int type;
    Hlong length;
  };
  // The list is MIXED_PAR because its elements differ in type: element 1 is a text and element 2 a
  // float. The other three names answer one value each, with the tuple typed after that value.
  const Case cases[] = {{"int", LONG_PAR, 1},
                        {"float", FLOAT_PAR, 1},
                        {"text", STRING_PAR, 1},
                        {"list", MIXED_PAR, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tuple value;
    ASSERT_EQ(T_get_framegrabber_param(handle_, Tuple(c.name), value.out()), H_MSG_TRUE);
    EXPECT_EQ(value.get().type, c.type);
    EXPECT_EQ(value.length(), c.length);
  }
  Tuple list;
  ASSERT_EQ(T_get_framegrabber_param(handle_, Tuple("list"), list.out()), H_MSG_TRUE);
  EXPECT_STREQ(F_get_s(&list.get(), 1), "two");
  EXPECT_EQ(F_get_d(&list.get(), 2), 3.5);
  // The interface's own refusal passes through unchanged.
  Tuple unknown;
  // H_ERR_FGPARAM is the probe's answer and not one of the host's own statuses. The output tuple
  // stays empty, so a caller can't mistake an old or partial value for a result.
  EXPECT_EQ(T_get_framegrabber_param(handle_, Tuple("nothing"), unknown.out()), H_ERR_FGPARAM);
  EXPECT_EQ(unknown.length(), 0);
  // Several values reach SetParam as one list.
  Tuple values;
  kscapitest::Fill(values.out(), {{LONG_PAR, 1}, {FLOAT_PAR, 0, 2.5}, {STRING_PAR, 0, 0, "x"}});
  ASSERT_EQ(T_set_framegrabber_param(handle_, Tuple("list"), values), H_MSG_TRUE);
  ASSERT_EQ(ProbeSeen().set_values.size(), 3u);
  // Element 2 is still a text after the trip through the mixed tuple, so the values are not
  // converted to one common type.
  EXPECT_EQ(std::get<std::string>(ProbeSeen().set_values[2]), "x");
  // The simple form holds a single value only.
  char text[MAX_STRING] = {};
  const Hlong simple = static_cast<Hlong>(reinterpret_cast<uintptr_t>(F_get_h(&handle_.get(), 0)));
  // The simple form writes the value as text into the caller's buffer, so the float 2.5 comes back
  // as "2.5". The three-element list has no such form and is refused by its count.
  EXPECT_EQ(get_framegrabber_param(simple, "float", text), H_MSG_TRUE);
  EXPECT_STREQ(text, "2.5");
  EXPECT_EQ(get_framegrabber_param(simple, "list", text), kshost::kHostWrongValueCount);
}

TEST_F(ProbeTest, InfoAnswersByTheHostsQueryName) {
  Tuple information;
  Tuple values;
  ASSERT_EQ(T_info_framegrabber(Tuple(kscapitest::kProbe), Tuple("parameters"), information.out(),
                                values.out()),
            H_MSG_TRUE);
  // The host turns the text "parameters" into the query number that the interface's slot expects,
  // so the probe records a constant and not the name.
  EXPECT_EQ(ProbeSeen().info_query, kQueryParameters);
  EXPECT_STREQ(F_get_s(&information.get(), 0), fake::kInfoText);
  ASSERT_EQ(values.length(), 2);
  EXPECT_STREQ(F_get_s(&values.get(), 1), "beta");
  // The list the interface allocated went back to it.
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0);

  Tuple by_number_information;
  Tuple by_number_values;
  // The query may also be given by its number, and the same operator then skips the need for a
  // name.
  ASSERT_EQ(T_info_framegrabber(Tuple(kscapitest::kProbe), Tuple(kQueryBitsPerChannel),
                                by_number_information.out(), by_number_values.out()),
            H_MSG_TRUE);
  EXPECT_EQ(F_get_i(&by_number_values.get(), 2), 12);

  Tuple none_information;
  Tuple none_values;
  // Two different failures: here the interface is found but the query name is not known, and in
  // the next call the interface itself can't be found.
  EXPECT_EQ(T_info_framegrabber(Tuple(kscapitest::kProbe), Tuple("no_such_query"),
                                none_information.out(), none_values.out()),
            kshost::kHostUnknownInfoQuery);
  EXPECT_EQ(T_info_framegrabber(Tuple("NoSuchInterface"), Tuple("parameters"),
                                none_information.out(), none_values.out()),
            kshost::kHostInterfaceNotFound);
  char message[2048] = {};
  // The latest failure is the missing interface. Its text has to hold the module file's stem,
  // which is "hAcq" put before the name the program gave.
  kshost_last_error_message(message, sizeof message);
  EXPECT_NE(std::string(message).find("hAcqNoSuchInterface"), std::string::npos) << message;
}

TEST_F(ProbeTest, GrabbedImagesAreTheProgramsUntilCleared) {
  struct Case {
    int32_t kind;
    int32_t channels;
    const char* type;
  };
  const Case cases[] = {
      {BYTE_IMAGE, 1, "byte"}, {UINT2_IMAGE, 1, "uint2"}, {BYTE_IMAGE, 3, "byte"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " x" + std::to_string(c.channels));
    // The probe is told its pixel type and channel count before the grabs of each case; the handle
    // stays open throughout, so one handle delivers all three kinds.
    ProbeBehaviour().grab_kind = c.kind;
    ProbeBehaviour().grab_images = c.channels;
    Hobject first = nullptr;
    Hobject second = nullptr;
    ASSERT_EQ(T_grab_image(&first, handle_), H_MSG_TRUE);
    // The second grab comes before the first image is read. If the objects shared the interface's
    // buffer, the first one would now show the second grab's pixels.
    ASSERT_EQ(T_grab_image(&second, handle_), H_MSG_TRUE);
    EXPECT_NE(first, second);
    Tuple pointer, type, width, height, channels;
    ASSERT_EQ(T_get_image_pointer1(first, pointer.out(), type.out(), width.out(), height.out()),
              H_MSG_TRUE);
    EXPECT_STREQ(F_get_s(&type.get(), 0), c.type);
    EXPECT_EQ(F_get_i(&width.get(), 0), ProbeBehaviour().grab_width);
    EXPECT_EQ(F_get_i(&height.get(), 0), ProbeBehaviour().grab_height);
    ASSERT_EQ(T_count_channels(first, channels.out()), H_MSG_TRUE);
    EXPECT_EQ(F_get_i(&channels.get(), 0), c.channels);
    // The first grab's pixels stay as they were after the second grab: each object has its own.
    const auto* pixels = reinterpret_cast<const uint8_t*>(F_get_i(&pointer.get(), 0));
    Tuple second_pointer, unused_type, unused_width, unused_height;
    ASSERT_EQ(T_get_image_pointer1(second, second_pointer.out(), unused_type.out(),
                                   unused_width.out(), unused_height.out()),
              H_MSG_TRUE);
    const auto* later = reinterpret_cast<const uint8_t*>(F_get_i(&second_pointer.get(), 0));
    // The probe's fill value goes up by one with each grab. The cast back to uint8_t keeps the
    // check right at the wrap, where 255 is followed by 0.
    EXPECT_EQ(later[0], static_cast<uint8_t>(pixels[0] + 1));
    EXPECT_EQ(kshost_image_bits(first), c.kind == UINT2_IMAGE ? 16 : 8);
    Tuple red, green, blue, type3, width3, height3;
    // Called for every case, since a one-channel image has to be refused with kHostWrongImage and
    // only the three-channel case may give pointers.
    const Herror three = T_get_image_pointer3(first, red.out(), green.out(), blue.out(),
                                              type3.out(), width3.out(), height3.out());
    if (c.channels == 3) {
      ASSERT_EQ(three, H_MSG_TRUE);
      // The probe fills channel i with its grab number plus i.
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(F_get_i(&blue.get(), 0))[0], pixels[0] + 2);
    } else {
      EXPECT_EQ(three, kshost::kHostWrongImage);
    }
    EXPECT_EQ(clear_obj(first), H_MSG_TRUE);
    EXPECT_EQ(clear_obj(second), H_MSG_TRUE);
    // The runtime's images went back to its pool; the objects held copies.
    EXPECT_EQ(kshost::ImagesCreated(), c.channels);
  }
}

TEST_F(ProbeTest, ObjectKeysNotHandedOutAreRefused) {
  Hobject empty = nullptr;
  ASSERT_EQ(gen_empty_obj(&empty), H_MSG_TRUE);
  Tuple channels;
  // An empty object is a valid key with zero channels, so counting works. Asking for its size
  // fails as a wrong image, which is a different answer from an unknown key.
  ASSERT_EQ(T_count_channels(empty, channels.out()), H_MSG_TRUE);
  EXPECT_EQ(F_get_i(&channels.get(), 0), 0);
  Tuple width, height;
  EXPECT_EQ(T_get_image_size(empty, width.out(), height.out()), kshost::kHostWrongImage);
  EXPECT_EQ(clear_obj(empty), H_MSG_TRUE);
  EXPECT_EQ(clear_obj(empty), kshost::kHostUnknownObject);  // cleared twice
  long on_stack = 0;
  // A real address that the host never handed out as an object. The variable starts at 0 and has
  // to stay 0, which shows that the operators did not write through the pointer.
  EXPECT_EQ(clear_obj(&on_stack), kshost::kHostUnknownObject);
  EXPECT_EQ(T_get_image_size(&on_stack, width.out(), height.out()), kshost::kHostUnknownObject);
  EXPECT_EQ(on_stack, 0);  // looked up, never followed
  EXPECT_EQ(clear_obj(reinterpret_cast<Hobject>(static_cast<uintptr_t>(NO_OBJECTS))), H_MSG_TRUE);
  // Filled beforehand, so that the check below can tell a refused call that leaves its output
  // alone from one that clears it.
  char type[MAX_STRING] = "unchanged";
  EXPECT_EQ(get_image_type(nullptr, type), kshost::kHostUnknownObject);
  EXPECT_STREQ(type, "unchanged");
}

TEST_F(ProbeTest, FailedGrabLeavesNoObjectAndNoImage) {
  // Makes the probe's grab fail with a timeout. The status has to pass through to the program,
  // with the object pointer still null and no runtime image counted.
  ProbeBehaviour().grab_status = H_ERR_FGTIMEOUT;
  Hobject image = nullptr;
  EXPECT_EQ(T_grab_image(&image, handle_), H_ERR_FGTIMEOUT);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

TEST(ErrorText, StatusesReadAsTheHostsTexts) {
  // This test has no fixture to set the check mode, so it does so itself. Under "give_error" the
  // first failing operator would end the whole test program instead of returning its status.
  ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
  const Herror statuses[] = {H_MSG_OK,
                             H_ERR_FGTIMEOUT,
                             kshost::kHostInstanceClosed,
                             kshost::kHostUnknownHandle,
                             kshost::kHostUnknownObject,
                             kshost::kHostWrongValueCount,
                             kshost::kHostWrongValueType,
                             kshost::kHostWrongImage,
                             kshost::kHostUnknownSetting,
                             12345};
  std::set<std::string> texts;
  for (Herror status : statuses) {
    SCOPED_TRACE(status);
    char text[MAX_STRING] = {};
    ASSERT_EQ(get_error_text(status, text), H_MSG_TRUE);
    EXPECT_EQ(text, kshost::StatusText(status));
    // insert answers false for a text already in the set, so two statuses that read the same fail
    // here. The number 12345 takes part too and needs a text of its own.
    EXPECT_TRUE(texts.insert(text).second) << text;
    Htuple message{};
    ASSERT_EQ(T_get_error_text(Tuple(static_cast<Hlong>(status)), &message), H_MSG_TRUE);
    EXPECT_STREQ(F_get_s(&message, 0), text);
    // A plain Htuple has no owner to free it, unlike the Tuple wrapper, so each round has to
    // destroy its message.
    F_destroy_tuple(&message);
  }
  Htuple message{};
  // A text that looks like a number is not converted: the status has to be given as an integer.
  EXPECT_EQ(T_get_error_text(Tuple("5322"), &message), kshost::kHostWrongValueType);
}

TEST(SystemSettings, InitNewImageAndDoLowErrorAreTheHostsGlobals) {
  ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
  // The settings are shared by the whole process, so the services are reset here to start from
  // known values and again at the end to keep the changes out of later tests.
  kshost::ResetServices();
  Htuple value{};
  ASSERT_EQ(T_set_system(Tuple("init_new_image"), Tuple("false")), H_MSG_TRUE);
  // The program sets the text "false", the interface side sees the global as 0, and T_get_system
  // turns it back into the text.
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), 0);
  ASSERT_EQ(T_get_system(Tuple("init_new_image"), &value), H_MSG_TRUE);
  EXPECT_STREQ(F_get_s(&value, 0), "false");
  F_destroy_tuple(&value);
  ASSERT_EQ(T_set_system(Tuple("do_low_error"), Tuple("true")), H_MSG_TRUE);
  ASSERT_EQ(T_get_system(Tuple("do_low_error"), &value), H_MSG_TRUE);
  EXPECT_STREQ(F_get_s(&value, 0), "true");
  F_destroy_tuple(&value);
  // An integer 1 is not taken for "true". These settings accept texts only, and a wrong type is
  // told apart from an unknown setting's name.
  EXPECT_EQ(T_set_system(Tuple("init_new_image"), Tuple(1)), kshost::kHostWrongValueType);
  EXPECT_EQ(T_set_system(Tuple("no_such_setting"), Tuple("true")), kshost::kHostUnknownSetting);
  EXPECT_EQ(set_check("no_such_check"), kshost::kHostUnknownSetting);
  kshost::ResetServices();
}

// The host's default for a C program: the first failing operator prints its error and ends it.
TEST(CheckMode, GiveErrorPrintsTheFailureAndEndsTheProgram) {
  // The statement runs in a child process, so neither the changed mode nor the exit touches this
  // one. The pattern is matched against the child's error output. If the failing close returned,
  // the exit code would be 0 and the check would fail.
  EXPECT_EXIT(
      {
        set_check("give_error");
        close_framegrabber(-3);
        std::_Exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "error 9010 in close_framegrabber: .*Unknown acquisition handle");
  // Sets this process's own mode, as the child's change did not reach it; later tests rely on
  // failing operators returning their status.
  ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
}

}  // namespace

namespace {

// Without the build tree's override the host looks in its own folder under HALCONROOT, then
// beside its library's file, for the edition's file name.
TEST(InterfaceSearch, HostLooksInItsFolderAndBesideItsLibrary) {
  ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
  kstest::EnvVarScope no_override(kshost::kInterfacePathVariable, nullptr);
  // The folder need not exist. The test lets the search fail and reads the tried paths from the
  // error text, so no interface has to be installed there.
  kstest::EnvVarScope root(kshost::kHostRootVariable, "/opt/host");
  kstest::EnvVarScope arch(kshost::kHostArchVariable, nullptr);
  Htuple information{};
  Htuple values{};
  EXPECT_EQ(T_info_framegrabber(Tuple("Absent"), Tuple("revision"), &information, &values),
            kshost::kHostInterfaceNotFound);
  char message[4096] = {};
  kshost_last_error_message(message, sizeof message);
  const bool windows = platform::kSystem == platform::System::kWindows;
  const std::string file =
      std::string("hAcqAbsent") + kshost::InterfaceEditionSuffix() + platform::kLibrarySuffix;
  // With the architecture variable unset, the host uses its default folder: on Linux the path is
  // /opt/host/lib/x64-linux, on Windows the parts are bin and x64-win64.
  const std::string host_folder = std::string("/opt/host") + platform::kPathSeparator +
                                  (windows ? "bin" : "lib") + platform::kPathSeparator +
                                  (windows ? "x64-win64" : "x64-linux");
  const std::string tried = message;
  const size_t in_host = tried.find(host_folder + platform::kPathSeparator + file);
  const size_t beside =
      tried.find(kshost::RuntimeLibraryDirectory() + platform::kPathSeparator + file);
  EXPECT_NE(in_host, std::string::npos) << tried;
  EXPECT_NE(beside, std::string::npos) << tried;
  // The text lists the paths in the order they were tried, so a smaller position means an earlier
  // try. npos is the largest value and would pass this check for a missing second path, which is
  // why both are first checked to be present.
  EXPECT_LT(in_host, beside) << tried;
}

// A name with a folder in it is the module file itself, wherever it is.
TEST(InterfaceSearch, NameWithAFolderIsThePath) {
  ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
  kstest::EnvVarScope no_override(kshost::kInterfacePathVariable, nullptr);
  Htuple information{};
  Htuple values{};
  // ProbePath is a full path, so no search folder is needed even with the override removed. The
  // probe's own info text in the answer proves that this very file was loaded.
  ASSERT_EQ(T_info_framegrabber(Tuple(kscapitest::ProbePath().c_str()), Tuple("revision"),
                                &information, &values),
            H_MSG_TRUE);
  EXPECT_STREQ(F_get_s(&information, 0), fake::kInfoText);
  F_destroy_tuple(&information);
  F_destroy_tuple(&values);
}

}  // namespace
