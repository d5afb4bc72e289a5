// Any bytes as a trace (a trace is outside input: it comes from a customer's site): read
// record by record, shown and added up as `ksacq trace show` and `stats` do, and replayed into
// targets sized as the module sizes them. Nothing may crash, read or write out of bounds, or
// put a control character on the terminal.
//
// The record checksums are repaired before the reading (and each record's length cut to what
// is left), so that mutations reach the decoders instead of ending at the first checksum; an
// input whose reserved header byte 12 has bit 0 set is read as it is, for the checksum path.
//
// Each recorded call is replayed as the module would make it: its values as recorded (so that
// it can match), each output a heap block of its type's exact size, the device table the
// module's 256 entries, the processed image's buffer three bytes per pixel of the frame header
// passed in, the weights and windows null as the module passes them, and null wherever the
// recorded call had null. Frames larger than
// kLargestFrame are skipped: a module's frame buffer is sized for its camera.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "acq/device_table.h"
#include "fuzz/require.h"
#include "tools/ksacq/trace/trace_stats.h"
#include "tools/trace/call_codec.h"
#include "tools/trace/call_text.h"
#include "tools/trace/replayer.h"
#include "tools/trace/report_json.h"

namespace {

using namespace kstrace;

constexpr uint64_t kLargestFrame = 16u << 20;
// A parameter's text: an escaped text of kMaxTextBytes (four bytes each at most), or an array
// of at most kDefaultMaxElements entries, before the call and after it.
constexpr size_t kLongestParamText = 2 * (4 * kMaxTextBytes + kDefaultMaxElements * 40 + 256);

std::string Repaired(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < kFileHeaderSize || (static_cast<uint8_t>(bytes[12]) & 1) != 0) return bytes;
  size_t at = kFileHeaderSize;
  while (bytes.size() - at >= kRecordOverhead) {
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at, sizeof length);
    length = static_cast<uint32_t>(std::min<size_t>(length, bytes.size() - at - kRecordOverhead));
    std::memcpy(bytes.data() + at, &length, sizeof length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 1);
    const auto checksum = static_cast<uint32_t>(crc);
    std::memcpy(bytes.data() + at + 5 + length, &checksum, sizeof checksum);
    at += kRecordOverhead + length;
  }
  return bytes;
}

bool Printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// What one replayed call points at; alive until the call's outputs are written.
struct Targets {
  std::vector<std::shared_ptr<void>> blocks;
  uint8_t* last_frame = nullptr;  // the frame the replay handed out last

  template <typename T>
  T* Block(size_t count = 1) {
    std::shared_ptr<T[]> block(new T[count]());
    blocks.push_back(block);
    return block.get();
  }
};

const Param* ParamAt(const CallRecord& recorded, size_t index) {
  return index < recorded.params.size() ? &recorded.params[index] : nullptr;
}

// The recorded input block as the bytes of a T, when it has that size.
template <typename T>
void CopyRecordedInput(const Param* recorded, T* target) {
  std::vector<uint8_t> bytes;
  if (recorded != nullptr && recorded->in && recorded->in->size == sizeof(T) &&
      recorded->in->Decode(&bytes)) {
    std::memcpy(target, bytes.data(), sizeof(T));
  }
}

// Argument I of function Id as the module passes it; false when the call is too large to make.
template <CallId Id, size_t I, typename T>
bool MakeArg(const CallRecord& recorded, Targets& t, const CameraFrameHeader* header, T* arg) {
  const Param* p = ParamAt(recorded, I);
  if constexpr (std::is_pointer_v<T>) {
    // Null where the module passed null.
    if (p != nullptr && p->pointer() && p->value == 0) {
      *arg = nullptr;
      return true;
    }
  }
  if constexpr (std::is_arithmetic_v<T>) {
    uint64_t bits = p != nullptr && !p->pointer() ? p->value : 0;
    std::memcpy(arg, &bits, sizeof(T));
  } else if constexpr (std::is_same_v<T, const char*>) {
    std::vector<uint8_t> text;
    if (p != nullptr && p->in) p->in->DecodePrefix(kMaxTextBytes, &text);
    char* copy = t.Block<char>(text.size() + 1);
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    *arg = copy;
  } else if constexpr (std::is_same_v<T, uint8_t*>) {
    if constexpr ((Id == CallId::CameraImageProcess && I == 2) ||
                  (Id == CallId::CameraImageOverlay && I == 1)) {
      // The module's converted frame: three bytes a pixel of the frame it passes in.
      if (header == nullptr || header->width <= 0 || header->height <= 0) {
        *arg = nullptr;
        return true;
      }
      const uint64_t room = uint64_t{3} * static_cast<uint64_t>(header->width) *
                            static_cast<uint64_t>(header->height);
      if (room > kLargestFrame) return false;
      *arg = t.Block<uint8_t>(static_cast<size_t>(room));
    } else {
      *arg = t.last_frame;
    }
  } else if constexpr (std::is_same_v<T, uint8_t**>) {
    *arg = t.Block<uint8_t*>();
  } else if constexpr (std::is_same_v<T, CameraDeviceInfo*> &&
                       Id == CallId::CameraEnumerateDevice) {
    *arg = t.Block<CameraDeviceInfo>(kDeviceTableSize);
  } else if constexpr (std::is_same_v<T, int*> && Id == CallId::CameraEnumerateDevice) {
    int* count = t.Block<int>();
    *count = kDeviceTableSize;
    *arg = count;
  } else if constexpr (std::is_same_v<T, float*> || std::is_same_v<T, void*> ||
                       std::is_same_v<T, CameraPageCallback>) {
    *arg = nullptr;
  } else if constexpr (std::is_pointer_v<T>) {
    using Target = std::remove_const_t<std::remove_pointer_t<T>>;
    Target* target = t.Block<Target>();
    CopyRecordedInput(p, target);
    *arg = target;
  }
  return true;
}

// The frame header a call passes in (the recorded input), for the sizes of its image buffers.
CameraFrameHeader* HeaderOf(const CallRecord& recorded, Targets& t) {
  for (const Param& p : recorded.params) {
    if (p.type == ValueType::kFrameHeader && p.pointer()) {
      CameraFrameHeader* header = t.Block<CameraFrameHeader>();
      CopyRecordedInput(&p, header);
      return header;
    }
  }
  return nullptr;
}

template <CallId Id, typename... A, size_t... I>
void Drive(const CallRecord& recorded, Replayer& replayer, Targets& t, std::index_sequence<I...>) {
  using Codec = CallCodec<Id, A...>;
  const CameraFrameHeader* header = HeaderOf(recorded, t);
  std::tuple<A...> args{};
  if (!(MakeArg<Id, I>(recorded, t, header, &std::get<I>(args)) && ...)) return;
  if constexpr (Id == CallId::CameraGetImageBuffer) {
    const Param* frame = ParamAt(recorded, 2);
    if (frame != nullptr && !frame->extras.empty() && frame->extras[0].size > kLargestFrame) return;
  }
  const typename Codec::Context c{args, nullptr, &replayer.book()};
  std::vector<uint8_t> inputs;
  ByteWriter w(inputs);
  Codec::Before(w, c, 0, 0, 0);
  CallRecord answer;
  // The answer, or what the trace recorded when the call does not match: into the same targets.
  Codec::Write(replayer.Match(Id, inputs, &answer) ? answer : recorded, c);
  if constexpr (Id == CallId::CameraGetImageBuffer) {
    if (uint8_t** raw = std::get<2>(args); raw != nullptr && *raw != nullptr) {
      // The module holds one frame at a time: the one before goes back (if the trace did not
      // release it), and this one is what the next calls pass.
      if (t.last_frame != nullptr && t.last_frame != *raw) replayer.book().Release(t.last_frame);
      t.last_frame = *raw;
    }
  }
}

using Driver = void (*)(const CallRecord&, Replayer&, Targets&);

template <CallId Id, typename... A>
void DriveCall(const CallRecord& recorded, Replayer& replayer, Targets& t) {
  Drive<Id, A...>(recorded, replayer, t, std::index_sequence_for<A...>{});
}

#define KS_TRACE_UNPAREN(...) __VA_ARGS__
constexpr Driver kDrivers[] = {
#define KS_CAMERA_CALLED(name, params) &DriveCall<CallId::name, KS_TRACE_UNPAREN params>,
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};
#undef KS_TRACE_UNPAREN
static_assert(std::size(kDrivers) == kCallCount);

class Checker : public TraceVisitor {
 public:
  void OnStart(const StartRecord& start) override {
    start_ = start;
    stats_.OnStart(start);
  }
  void OnCall(const CallRecord& call, const std::vector<uint8_t>& payload) override {
    stats_.OnCall(call, payload);
    const std::string function = FunctionName(start_, call.function);
    KS_REQUIRE(Printable(function), "a function name reaches the terminal escaped");
    for (const Param& p : call.params) {
      const std::string text = ParamText(p, true);
      KS_REQUIRE(Printable(text), "a parameter's text reaches the terminal escaped: " + text);
      KS_REQUIRE(text.size() <= kLongestParamText,
                 "a parameter's text is bounded: " + std::to_string(text.size()) + " bytes");
    }
    calls_.push_back(call);
  }
  void OnNote(const NoteRecord& note) override { stats_.OnNote(note); }
  void OnStopped(const StoppedRecord& stopped) override { stats_.OnStopped(stopped); }

  const StartRecord& start() const { return start_; }
  const std::vector<CallRecord>& calls() const { return calls_; }
  void Finish() { stats_.Finish(); }

 private:
  StartRecord start_;
  ksacq::StatsCollector stats_;
  std::vector<CallRecord> calls_;
};

bool PrintableLines(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return (byte < 0x20 && c != '\n') || byte == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = Repaired(data, size);
  Checker checker;
  std::string error;
  {
    std::istringstream in(bytes);
    TraceEnding ending;
    if (!ReadTraceStream(in, "input", checker, &ending, &error)) return 0;
    checker.Finish();
  }
  const bool go_on = bytes.size() > 13 && (static_cast<uint8_t>(bytes[13]) & 1) != 0;
  Replayer replayer;
  std::istringstream in(bytes);
  KS_REQUIRE(replayer.Load(in, "input", go_on, &error),
             "a trace that reads loads for a replay: " + error);
  Targets targets;
  for (const CallRecord& call : checker.calls()) {
    const std::string name = FunctionName(checker.start(), call.function);
    const auto* found = std::find(std::begin(kCallNames), std::end(kCallNames), name);
    if (found == std::end(kCallNames)) continue;
    kDrivers[found - std::begin(kCallNames)](call, replayer, targets);
    targets.blocks.clear();
  }
  const ReplayReport report = replayer.Report();
  KS_REQUIRE(PrintableLines(ReportText(report)),
             "the replay's report reaches the terminal escaped");
  ReplayReport back;
  KS_REQUIRE(ParseReportJson(ReportJson(report), &back), "the replay's report reads back");
  KS_REQUIRE(back.calls == report.calls && back.matched == report.matched,
             "the replay's report reads back as it was");
  return 0;
}
