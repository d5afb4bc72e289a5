// The camera library's called names, one definition each, generated from the module's function
// list: each records and forwards, or answers from the trace. Nothing escapes as an exception.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>

#include "camlib/camera_api.h"
#include "tools/recorder/trace_library.h"
#include "tools/trace/call_codec.h"

namespace kstrace {
namespace {

// The cast to unsigned needs a duration that is not negative; a negative one would wrap to a huge
// number.
uint64_t Nanoseconds(std::chrono::steady_clock::duration d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

// The bytes of the call being recorded on this thread, kept between calls.
std::vector<uint8_t>& CallBuffer() {
  // Each thread has its own buffer, so calls running at once do not mix their bytes. clear()
  // empties it for the next call, so a record must be appended before this thread asks for the
  // buffer again.
  thread_local std::vector<uint8_t> buffer;
  buffer.clear();
  return buffer;
}

// The frames of one call, handed to the writer thread to compress: a copy of each when the
// queue has room, else the frame is left out of the trace (and noted) rather than wait.
class CallDeferral : public BlockDeferral {
 public:
  explicit CallDeferral(TraceWriter& writer) : writer_(writer) { SetBlockDeferral(this); }
  ~CallDeferral() override { SetBlockDeferral(nullptr); }
  bool Defer(size_t offset, const void* data, uint32_t size) override {
    if (!writer_.ReserveQueue(size)) {
      dropped_ += size;
      return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    blocks_.push_back({offset, std::vector<uint8_t>(bytes, bytes + size)});
    return true;
  }
  std::vector<DeferredBlock> TakeBlocks() { return std::move(blocks_); }
  uint64_t dropped() const { return dropped_; }

 private:
  TraceWriter& writer_;
  std::vector<DeferredBlock> blocks_;
  uint64_t dropped_ = 0;
};

template <CallId Id, typename... A>
CameraSdkStatus Record(TraceLibrary& lib, CameraSdkStatus (*real)(A...), A... args) {
  using Codec = CallCodec<Id, A...>;
  const typename Codec::Context c{{args...}, &lib.frames, nullptr};
  std::vector<uint8_t>& buffer = CallBuffer();
  ByteWriter w(buffer);
  const auto begun = std::chrono::steady_clock::now();
  bool keep = false;
  uint64_t number = 0;
  uint64_t trace = 0;
  {
    // The trace is not held during the call itself: a grab that waits for a frame would hold
    // up a stop.
    std::shared_lock lock(lib.recording);
    keep = lib.writer.taking();
    trace = lib.trace_number;
    if (keep) {
      try {
        number = lib.next_call.fetch_add(1);
        Codec::Before(w, c, number, ThreadNumber(), Nanoseconds(begun - lib.start));
      } catch (...) {
        keep = false;
      }
    }
  }
  const CameraSdkStatus status = real(args...);
  std::shared_lock lock(lib.recording, std::defer_lock);
  if (keep) {
    lock.lock();
    // A call begun before a stop (or in an earlier trace) is not the next trace's.
    keep = lib.trace_number == trace;
  }
  if (keep) {
    const auto done = std::chrono::steady_clock::now();
    try {
      std::optional<CallDeferral> deferral;
      if (lib.writer.background()) deferral.emplace(lib.writer);
      Codec::After(w, c, status, Nanoseconds(done - begun));
      lib.writer.Append(RecordKind::kCall, buffer,
                        deferral ? deferral->TakeBlocks() : std::vector<DeferredBlock>());
      if (deferral && deferral->dropped() != 0) {
        lib.writer.Append(RecordKind::kNote,
                          EncodeNote({kFrameDroppedNoteKey,
                                      "call " + std::to_string(number) + " (" +
                                          kCallNames[static_cast<size_t>(Id)] +
                                          "): " + std::to_string(deferral->dropped()) +
                                          " bytes of frame left out: the writer's queue was "
                                          "full"}));
      }
      for (std::string& mismatch : FrameBook::TakeMismatches()) {
        lib.writer.Append(RecordKind::kNote, EncodeNote({kFrameSizeNoteKey, std::move(mismatch)}));
      }
    } catch (...) {
      // Out of memory for the record: the call's own answer still stands.
    }
    // A closed camera's records reach the file before the host goes on: a process that ends
    // after it (Windows ends the writer thread without a word) loses none of them.
    if constexpr (Id == CallId::CameraUnInit) lib.writer.Flush();
  }
  return status;
}

template <CallId Id, typename... A>
CameraSdkStatus Replay(TraceLibrary& lib, A... args) {
  using Codec = CallCodec<Id, A...>;
  const typename Codec::Context c{{args...}, nullptr, &lib.replayer.book()};
  std::vector<uint8_t>& buffer = CallBuffer();
  ByteWriter w(buffer);
  Codec::Before(w, c, 0, 0, 0);
  CallRecord recorded;
  if (!lib.replayer.Match(Id, buffer, &recorded)) return kReplayStoppedStatus;
  Codec::Write(recorded, c);
  return recorded.status;
}

// A is deduced from the table member alone: type_identity_t keeps the arguments out of deduction,
// so their own types cannot conflict with it. The function is noexcept, so an exception that got
// past the catch would end the process.
template <CallId Id, typename... A>
CameraSdkStatus Enter(CameraSdkStatus (*CameraFunctionTable::*entry)(A...),
                      std::type_identity_t<A>... args) noexcept {
  try {
    TraceLibrary& lib = TraceLibrary::Get();
    switch (lib.mode()) {
      case Mode::kRecord:
        return Record<Id, A...>(lib, lib.real.*entry, args...);
      case Mode::kReplay:
        return Replay<Id, A...>(lib, args...);
      default:
        return kCameraStatusNotExported;
    }
  } catch (...) {
    return kReplayStoppedStatus;
  }
}

}  // namespace
}  // namespace kstrace

// Parameter lists with names, from the list's bare types (at most six parameters).
#define KS_TRACE_PICK(_1, _2, _3, _4, _5, _6, chosen, ...) chosen
// Picks a macro by argument count: the types push the names to the right and the seventh place is
// chosen. Two types leave KS_TRACE_N2 there. The empty last argument gives the variadic part
// something to hold when there is only one type.
#define KS_TRACE_NAMED(...)                                                                   \
  KS_TRACE_PICK(__VA_ARGS__, KS_TRACE_N6, KS_TRACE_N5, KS_TRACE_N4, KS_TRACE_N3, KS_TRACE_N2, \
                KS_TRACE_N1, )                                                                \
  (__VA_ARGS__)
#define KS_TRACE_N1(t1) t1 a1
#define KS_TRACE_N2(t1, t2) t1 a1, t2 a2
#define KS_TRACE_N3(t1, t2, t3) t1 a1, t2 a2, t3 a3
#define KS_TRACE_N4(t1, t2, t3, t4) t1 a1, t2 a2, t3 a3, t4 a4
#define KS_TRACE_N5(t1, t2, t3, t4, t5) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5
#define KS_TRACE_N6(t1, t2, t3, t4, t5, t6) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5, t6 a6
#define KS_TRACE_ARGS(...)                                                                    \
  KS_TRACE_PICK(__VA_ARGS__, KS_TRACE_A6, KS_TRACE_A5, KS_TRACE_A4, KS_TRACE_A3, KS_TRACE_A2, \
                KS_TRACE_A1, )                                                                \
  (__VA_ARGS__)
#define KS_TRACE_A1(t1) a1
#define KS_TRACE_A2(t1, t2) a1, a2
#define KS_TRACE_A3(t1, t2, t3) a1, a2, a3
#define KS_TRACE_A4(t1, t2, t3, t4) a1, a2, a3, a4
#define KS_TRACE_A5(t1, t2, t3, t4, t5) a1, a2, a3, a4, a5
#define KS_TRACE_A6(t1, t2, t3, t4, t5, t6) a1, a2, a3, a4, a5, a6

// params is a list in parentheses, so writing it after a macro's name calls that macro. For (int,
// char*) the definition takes (int a1, char* a2) and passes a1, a2 on.
#define KS_CAMERA_CALLED(name, params)                                       \
  CameraSdkStatus name(KS_TRACE_NAMED params) {                              \
    return kstrace::Enter<kstrace::CallId::name>(&CameraFunctionTable::name, \
                                                 KS_TRACE_ARGS params);      \
  }
#define KS_CAMERA_BOUND(name)
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
