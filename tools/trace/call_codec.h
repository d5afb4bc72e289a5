// How each parameter of a called camera library function is recorded and replayed, derived from
// its type in the module's function list: a value is kept as it is; a pointer to non-const is
// an output, kept after the call; a pointer to const is an input, kept before it; `const char*`
// is a text; `uint8_t**` hands out a frame buffer. The few parameters whose type does not tell
// the whole truth (an input passed through a non-const pointer, an in-out count, an array, the
// frame buffers handed back, the capability record's tables) have a specialisation in
// pointer_params.h.
//
// A call's record: u64 number, u32 thread, u64 start and u64 duration (ns), u16 function,
// u8 parameter count, each parameter's part before the call, the i32 status, then each output
// parameter's part after the call (docs/trace.md).
#pragma once

#include <tuple>
#include <utility>

#include "tools/trace/pointer_params.h"

namespace kstrace {

// Where a call record's duration lies: written once the call is done.
inline constexpr size_t kDurationOffset = 8 + 4 + 8;

// ---- A whole call ----

template <CallId Id, typename... A>
struct CallCodec {
  using Context = CallContext<A...>;
  using Index = std::index_sequence_for<A...>;

  // The header and every parameter's part before the call (the duration left for later).
  static void Before(ByteWriter& w, const Context& c, uint64_t number, uint32_t thread,
                     uint64_t start_ns) {
    w.Put(number);
    w.Put(thread);
    w.Put(start_ns);
    w.Put<uint64_t>(0);
    w.Put(static_cast<uint16_t>(Id));
    w.Put(static_cast<uint8_t>(sizeof...(A)));
    BeforeAll(w, c, Index{});
  }
  static void After(ByteWriter& w, const Context& c, int32_t status, uint64_t duration_ns) {
    w.PutAt(kDurationOffset, duration_ns);
    w.Put(status);
    AfterAll(w, c, status, Index{});
  }
  // Writes the recorded outputs into the caller's targets, in parameter order.
  static void Write(const CallRecord& recorded, const Context& c) {
    if (recorded.params.size() != sizeof...(A)) return;
    WriteAll(recorded, c, Index{});
  }

 private:
  template <size_t... I>
  static void BeforeAll(ByteWriter& w, const Context& c, std::index_sequence<I...>) {
    (ParamCodec<Id, I, std::tuple_element_t<I, std::tuple<A...>>>::Before(w, c), ...);
  }
  template <size_t... I>
  static void AfterAll(ByteWriter& w, const Context& c, int32_t status, std::index_sequence<I...>) {
    (ParamCodec<Id, I, std::tuple_element_t<I, std::tuple<A...>>>::After(w, c, status), ...);
  }
  template <size_t... I>
  static void WriteAll(const CallRecord& recorded, const Context& c, std::index_sequence<I...>) {
    (ParamCodec<Id, I, std::tuple_element_t<I, std::tuple<A...>>>::Write(recorded.params[I], c),
     ...);
  }
};

}  // namespace kstrace
