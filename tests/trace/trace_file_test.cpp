// The trace file on its own: what a writer leaves is what a reader reads, a host killed at any
// byte leaves every whole record readable, damage ends the reading without harm, and the size
// limit stops the trace with a note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/support/registry_file.h"
#include "tools/trace/call_codec.h"
#include "tools/trace/trace_reader.h"
#include "tools/trace/trace_writer.h"

namespace {

using namespace kstrace;

StartRecord Start(uint64_t limit = 0) {
  StartRecord start;
  start.version = kFormatVersion;
  start.frames = "all";
  start.limit_bytes = limit;
  for (const char* name : kCallNames) start.functions.emplace_back(name);
  return start;
}

// A CameraSetMirror call's record, as the trace library writes it.
std::vector<uint8_t> MirrorCall(uint64_t number, int direction, int enable, int32_t status) {
  using Codec = CallCodec<CallId::CameraSetMirror, CameraHandle, int, int>;
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  FrameBook frames;
  const Codec::Context c{{1, direction, enable}, &frames, nullptr};
  Codec::Before(w, c, number, 1, number * 1000);
  Codec::After(w, c, status, 500);
  return bytes;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string text = kstest::ReadFile(path);
  return {text.begin(), text.end()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  kstest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

class TraceFileTest : public testing::Test {
 protected:
  // A trace of `calls` calls with a note after the first; answers the file's bytes and the
  // offset where each call record ends.
  std::vector<uint8_t> Written(int calls, std::vector<size_t>* ends) {
    TraceWriter writer;
    std::string error;
    EXPECT_TRUE(writer.Open(path_, Start(), {}, &error)) << error;
    for (int i = 1; i <= calls; ++i) {
      EXPECT_TRUE(writer.Append(RecordKind::kCall, MirrorCall(i, i % 2, i, i == 3 ? -6 : 0)));
      ends->push_back(writer.bytes_written());
      if (i == 1) {
        EXPECT_TRUE(writer.Append(RecordKind::kNote, EncodeNote({"host", "steps"})));
      }
    }
    writer.Close();
    return FileBytes(path_);
  }

  kstest::ScratchDir scratch_;
  std::string path_ = scratch_.File("t.kstrace");
};

TEST_F(TraceFileTest, ReadsBackWhatWasWritten) {
  std::vector<size_t> ends;
  Written(4, &ends);
  Trace trace;
  std::string error;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  EXPECT_FALSE(trace.truncated());
  ASSERT_EQ(trace.calls.size(), 4u);
  ASSERT_EQ(trace.notes.size(), 1u);
  EXPECT_EQ(trace.notes[0].text, "steps");
  const CallRecord& third = trace.calls[2];
  EXPECT_EQ(third.number, 3u);
  EXPECT_EQ(trace.FunctionName(third.function), "CameraSetMirror");
  EXPECT_EQ(third.status, -6);
  EXPECT_EQ(third.duration_ns, 500u);
  ASSERT_EQ(third.params.size(), 3u);
  EXPECT_EQ(third.params[1].value, 1u);
  EXPECT_EQ(third.params[2].value, 3u);
}

// A host killed at any byte: each cut keeps exactly the call records that ended before it.
TEST_F(TraceFileTest, EveryCutKeepsTheWholeRecordsBeforeIt) {
  std::vector<size_t> ends;
  const std::vector<uint8_t> bytes = Written(3, &ends);
  const std::string cut = scratch_.File("cut.kstrace");
  for (size_t size = 0; size <= bytes.size(); ++size) {
    WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    Trace trace;
    std::string error;
    if (!ReadTrace(cut, &trace, &error)) {
      // Only a cut inside the header or the start record leaves no trace at all.
      EXPECT_LT(size, ends[0]) << "cut at " << size << ": " << error;
      continue;
    }
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= size) ++whole;
    EXPECT_EQ(trace.calls.size(), whole) << "cut at " << size;
    // A cut-off tail is reported exactly when bytes follow the last whole record.
    EXPECT_EQ(trace.truncated(), trace.whole_bytes != size) << "cut at " << size;
  }
}

TEST_F(TraceFileTest, DamageEndsTheReadingAtTheDamagedRecord) {
  std::vector<size_t> ends;
  std::vector<uint8_t> bytes = Written(4, &ends);
  // One flipped bit in the third call's payload.
  bytes[ends[1] + 12] ^= 0x10;
  WriteBytes(path_, bytes);
  Trace trace;
  std::string error;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  EXPECT_EQ(trace.calls.size(), 2u);
  EXPECT_NE(trace.tail.find("checksum"), std::string::npos) << trace.tail;
}

// Outside input: random bytes after a valid header and start record, and lengths that claim
// more than the file holds, are read without a crash and without a large allocation.
TEST_F(TraceFileTest, HostileBytesAreReadSafely) {
  std::vector<size_t> ends;
  const std::vector<uint8_t> good = Written(1, &ends);
  std::mt19937 random(17);
  for (int round = 0; round < 200; ++round) {
    const size_t prefix = round % 2 == 0 ? kFileHeaderSize : ends[0];
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(prefix));
    const size_t extra = random() % 300;
    for (size_t i = 0; i < extra; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    if (round % 3 == 0 && bytes.size() >= prefix + 4) {
      const uint32_t huge = 0xFFFFFFF0u;
      std::memcpy(bytes.data() + prefix, &huge, sizeof huge);
    }
    WriteBytes(path_, bytes);
    Trace trace;
    std::string error;
    ReadTrace(path_, &trace, &error);
  }
  kstest::WriteFile(path_, "not a trace at all");
  Trace trace;
  std::string error;
  EXPECT_FALSE(ReadTrace(path_, &trace, &error));
  EXPECT_NE(error.find("KSTRACE"), std::string::npos) << error;
}

TEST_F(TraceFileTest, TheSizeLimitStopsTheTraceWithANote) {
  constexpr uint64_t kLimit = 4096;
  TraceWriter writer;
  std::string error;
  std::vector<std::string> told;
  TraceWriter::Options options;
  options.on_stop = [&](const std::string& what) { told.push_back(what); };
  ASSERT_TRUE(writer.Open(path_, Start(kLimit), options, &error)) << error;
  int appended = 0;
  while (writer.Append(RecordKind::kCall, MirrorCall(appended + 1, 0, 1, 0))) ++appended;
  EXPECT_FALSE(writer.Append(RecordKind::kCall, MirrorCall(99, 0, 1, 0)));
  writer.Close();
  EXPECT_GT(appended, 10);
  EXPECT_LE(FileBytes(path_).size(), kLimit);
  Trace trace;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  EXPECT_EQ(trace.calls.size(), static_cast<size_t>(appended));
  ASSERT_TRUE(trace.stopped.has_value());
  EXPECT_EQ(trace.stopped->calls, static_cast<uint64_t>(appended));
  EXPECT_NE(trace.stopped->reason.find("4096"), std::string::npos);
  // Said once, however many records were refused after it.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("size limit of 4096 bytes"), std::string::npos) << told[0];
}

// The limit holds for the whole file: a limit that leaves no room for the header, the start
// record and the stopped record creates no file at all; one just large enough stops at the
// first call.
TEST_F(TraceFileTest, TheSizeLimitCountsTheStartRecord) {
  const uint64_t beginning = kFileHeaderSize + kRecordOverhead + EncodeStart(Start()).size();
  for (const uint64_t limit : {uint64_t{1024}, beginning + 255, beginning + 256}) {
    std::filesystem::remove(path_);
    TraceWriter writer;
    std::string error;
    const bool opened = writer.Open(path_, Start(limit), {}, &error);
    if (!opened) {
      EXPECT_LT(limit, beginning + 256);
      EXPECT_NE(error.find("no room"), std::string::npos) << error;
      EXPECT_FALSE(std::filesystem::exists(path_)) << limit;
      continue;
    }
    EXPECT_GE(limit, beginning + 256);
    EXPECT_FALSE(writer.Append(RecordKind::kCall, MirrorCall(1, 0, 1, 0)));
    writer.Close();
    EXPECT_LE(std::filesystem::file_size(path_), limit);
    Trace trace;
    ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
    EXPECT_TRUE(trace.stopped.has_value());
    EXPECT_FALSE(trace.truncated()) << trace.tail;
  }
}

// Traces of format 1 from the field read as they did; a version this reader does not know yet
// is refused with the versions it knows.
TEST_F(TraceFileTest, FormatOneStillReadsAndALaterVersionIsRefused) {
  std::vector<size_t> ends;
  std::vector<uint8_t> bytes = Written(3, &ends);
  for (const uint32_t version : {1u, kFormatVersion + 1}) {
    std::memcpy(bytes.data() + 8, &version, sizeof version);
    WriteBytes(path_, bytes);
    Trace trace;
    std::string error;
    const bool read = ReadTrace(path_, &trace, &error);
    if (version == 1) {
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(trace.calls.size(), 3u);
      EXPECT_FALSE(trace.truncated());
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find("knows versions 1 to " + std::to_string(kFormatVersion)),
                std::string::npos)
          << error;
    }
  }
}

// A trace is created new: a file at the name stays as it is unless replacing was asked for.
TEST_F(TraceFileTest, AnExistingFileIsReplacedOnlyWhenAsked) {
  kstest::WriteFile(path_, "the user's own file");
  TraceWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(path_, Start(), {}, &error));
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  EXPECT_EQ(kstest::ReadFile(path_), "the user's own file");
  TraceWriter::Options replace;
  replace.replace = true;
  ASSERT_TRUE(writer.Open(path_, Start(), replace, &error)) << error;
  writer.Close();
  Trace trace;
  EXPECT_TRUE(ReadTrace(path_, &trace, &error)) << error;
}

// A deferral as the trace library's: each large block copied for the writer thread while the
// queue has room.
class QueueDeferral : public BlockDeferral {
 public:
  explicit QueueDeferral(TraceWriter& writer) : writer_(writer) { SetBlockDeferral(this); }
  ~QueueDeferral() override { SetBlockDeferral(nullptr); }
  bool Defer(size_t offset, const void* data, uint32_t size) override {
    if (!writer_.ReserveQueue(size)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    blocks.push_back({offset, std::vector<uint8_t>(bytes, bytes + size)});
    return true;
  }
  std::vector<DeferredBlock> blocks;

 private:
  TraceWriter& writer_;
};

// A record of a kind readers skip, carrying a frame: a text, the frame's block, the number.
constexpr auto kFrameRecord = static_cast<RecordKind>(99);
void AppendFrame(TraceWriter& writer, uint64_t number, const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> payload;
  ByteWriter w(payload);
  PutText(w, "frame " + std::to_string(number));
  QueueDeferral deferral(writer);
  PutBlock(w, frame.data(), static_cast<uint32_t>(frame.size()), true);
  w.Put<uint64_t>(number);
  writer.Append(kFrameRecord, payload, std::move(deferral.blocks));
}

// A frame as another machine's recorder compresses it (zstd -1 of 4096 bytes of (i % 61) * 3)
// reads back whole here, and its first bytes alone (what a smaller target takes) too.
TEST(ZstdFrameTest, AFrameFromAnotherMachineIsKept) {
  Block block;
  block.codec = BlockCodec::kZstd;
  block.size = 4096;
  block.bytes = {0x28, 0xb5, 0x2f, 0xfd, 0x60, 0x00, 0x0f, 0x35, 0x02, 0x00, 0xd4, 0x03, 0x00, 0x03,
                 0x06, 0x09, 0x0c, 0x0f, 0x12, 0x15, 0x18, 0x1b, 0x1e, 0x21, 0x24, 0x27, 0x2a, 0x2d,
                 0x30, 0x33, 0x36, 0x39, 0x3c, 0x3f, 0x42, 0x45, 0x48, 0x4b, 0x4e, 0x51, 0x54, 0x57,
                 0x5a, 0x5d, 0x60, 0x63, 0x66, 0x69, 0x6c, 0x6f, 0x72, 0x75, 0x78, 0x7b, 0x7e, 0x81,
                 0x84, 0x87, 0x8a, 0x8d, 0x90, 0x93, 0x96, 0x99, 0x9c, 0x9f, 0xa2, 0xa5, 0xa8, 0xab,
                 0xae, 0xb1, 0xb4, 0x01, 0x00, 0x0d, 0x7c, 0xc0, 0x0f, 0x50};
  std::vector<uint8_t> expected(block.size);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i % 61 * 3);
  std::vector<uint8_t> decoded;
  ASSERT_TRUE(block.Decode(&decoded));
  EXPECT_EQ(decoded, expected);
  ASSERT_TRUE(block.DecodePrefix(1000, &decoded));
  EXPECT_EQ(decoded, std::vector<uint8_t>(expected.begin(), expected.begin() + 1000));
  // A frame whose bytes stop short is refused, not read past.
  block.bytes.resize(block.bytes.size() - 3);
  EXPECT_FALSE(block.Decode(&decoded));
}

// On a writer thread: every record in the order appended, frames compressed there and put in
// at their place, so that each reads back as the bytes handed over.
TEST_F(TraceFileTest, AWriterThreadKeepsEveryRecordInOrder) {
  TraceWriter writer;
  std::string error;
  TraceWriter::Options options;
  options.background = true;
  ASSERT_TRUE(writer.Open(path_, Start(), options, &error)) << error;
  std::vector<uint8_t> frame(64 << 10);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 31 / 7);
  for (int i = 1; i <= 40; ++i) {
    if (i % 4 == 0) {
      AppendFrame(writer, i, frame);
    } else {
      ASSERT_TRUE(writer.Append(RecordKind::kCall, MirrorCall(i, 0, i, 0)));
    }
  }
  writer.Close();
  Trace trace;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  EXPECT_FALSE(trace.truncated()) << trace.tail;
  ASSERT_EQ(trace.calls.size(), 30u);
  for (size_t i = 1; i < trace.calls.size(); ++i) {
    EXPECT_LT(trace.calls[i - 1].number, trace.calls[i].number);
  }
  // The frames' records, read back from the file as it lies.
  const std::vector<uint8_t> bytes = FileBytes(path_);
  size_t frames = 0;
  for (size_t at = kFileHeaderSize; at + kRecordOverhead <= bytes.size();) {
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at, sizeof length);
    if (bytes[at + 4] == static_cast<uint8_t>(kFrameRecord)) {
      ByteReader r(bytes.data() + at + 5, length);
      uint32_t key = 0;
      ASSERT_TRUE(r.Get(&key) && r.Take(key) != nullptr);
      Block block;
      ASSERT_TRUE(GetBlock(r, &block));
      // Compressed with zstd on the writer thread, on every platform alike.
      EXPECT_EQ(block.codec, BlockCodec::kZstd);
      std::vector<uint8_t> decoded;
      ASSERT_TRUE(block.Decode(&decoded));
      EXPECT_EQ(decoded, frame);
      uint64_t number = 0;
      EXPECT_TRUE(r.Get(&number));
      EXPECT_EQ(number % 4, 0u);
      ++frames;
    }
    at += kRecordOverhead + length;
  }
  EXPECT_EQ(frames, 10u);
}

// A queue that is full leaves the frame out of the trace (its size kept) instead of waiting.
TEST_F(TraceFileTest, AFullQueueLeavesTheFrameOut) {
  TraceWriter writer;
  std::string error;
  TraceWriter::Options options;
  options.background = true;
  options.queue_bytes = 100 << 10;
  ASSERT_TRUE(writer.Open(path_, Start(), options, &error)) << error;
  ASSERT_TRUE(writer.ReserveQueue(options.queue_bytes));
  EXPECT_FALSE(writer.ReserveQueue(1));
  std::vector<uint8_t> payload;
  ByteWriter w(payload);
  const std::vector<uint8_t> frame(64 << 10, 7);
  {
    QueueDeferral deferral(writer);
    PutBlock(w, frame.data(), static_cast<uint32_t>(frame.size()), true);
    EXPECT_TRUE(deferral.blocks.empty());
  }
  ByteReader r(payload.data(), payload.size());
  Block block;
  ASSERT_TRUE(GetBlock(r, &block));
  EXPECT_EQ(block.codec, BlockCodec::kOmitted);
  EXPECT_EQ(block.size, frame.size());
  writer.Close();
}

// On a writer thread a record reaches the file within the delay, without a close: a host
// killed after that loses nothing of it. (The wait ends as soon as it is there.)
TEST_F(TraceFileTest, AWriterThreadHandsRecordsToTheFileWithinItsDelay) {
  TraceWriter writer;
  std::string error;
  TraceWriter::Options options;
  options.background = true;
  options.max_delay = std::chrono::milliseconds(40);
  ASSERT_TRUE(writer.Open(path_, Start(), options, &error)) << error;
  const uint64_t start = std::filesystem::file_size(path_);
  ASSERT_TRUE(writer.Append(RecordKind::kNote, EncodeNote({"host", "steps"})));
  for (int i = 0; i < 500 && std::filesystem::file_size(path_) == start; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Trace trace;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  ASSERT_EQ(trace.notes.size(), 1u);
  EXPECT_EQ(trace.notes[0].text, "steps");
  writer.Close();
}

// The size limit on a writer thread: the file stays within it, the stop is said once.
TEST_F(TraceFileTest, TheSizeLimitHoldsOnAWriterThread) {
  constexpr uint64_t kLimit = 4096;
  TraceWriter writer;
  std::string error;
  std::vector<std::string> told;
  TraceWriter::Options options;
  options.background = true;
  options.on_stop = [&](const std::string& what) { told.push_back(what); };
  ASSERT_TRUE(writer.Open(path_, Start(kLimit), options, &error)) << error;
  for (int i = 1; i <= 200; ++i) writer.Append(RecordKind::kCall, MirrorCall(i, 0, 1, 0));
  writer.Close();
  EXPECT_LE(FileBytes(path_).size(), kLimit);
  Trace trace;
  ASSERT_TRUE(ReadTrace(path_, &trace, &error)) << error;
  ASSERT_TRUE(trace.stopped.has_value());
  EXPECT_EQ(trace.stopped->calls, trace.calls.size());
  EXPECT_GT(trace.calls.size(), 10u);
  EXPECT_EQ(told.size(), 1u);
}

// A writer stopped at its limit and opened again on another file (a trace started anew while
// the host runs), in place and on a writer thread: the second file holds its own records
// whole, with nothing of the first, neither its stop nor its calls; while one is open, a
// second Open is refused.
TEST_F(TraceFileTest, AWriterOpensAnewAfterAStoppedTrace) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "on a writer thread" : "in place");
    const std::string first = path_ + (background ? ".1b" : ".1");
    const std::string second = path_ + (background ? ".2b" : ".2");
    TraceWriter writer;
    std::string error;
    TraceWriter::Options options;
    options.background = background;
    ASSERT_TRUE(writer.Open(first, Start(4096), options, &error)) << error;
    for (int i = 1; i <= 200; ++i) writer.Append(RecordKind::kCall, MirrorCall(i, 0, 1, 0));
    writer.Flush();
    EXPECT_FALSE(writer.Open(second, Start(), options, &error));
    EXPECT_FALSE(std::filesystem::exists(second));
    writer.Close();

    ASSERT_TRUE(writer.Open(second, Start(), options, &error)) << error;
    for (int i = 1; i <= 3; ++i) writer.Append(RecordKind::kCall, MirrorCall(1000 + i, 1, 0, 0));
    writer.Close();
    Trace trace;
    ASSERT_TRUE(ReadTrace(second, &trace, &error)) << error;
    EXPECT_FALSE(trace.stopped.has_value());
    ASSERT_EQ(trace.calls.size(), 3u);
    EXPECT_EQ(trace.calls.front().number, 1001u);
    Trace earlier;
    ASSERT_TRUE(ReadTrace(first, &earlier, &error)) << error;
    EXPECT_TRUE(earlier.stopped.has_value());
  }
}

}  // namespace
