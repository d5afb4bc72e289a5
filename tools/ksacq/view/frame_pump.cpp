#include "tools/ksacq/view/frame_pump.h"

namespace ksacq {
namespace {

using Clock = std::chrono::steady_clock;

// How long the thread rests between looks at its state when it has nothing to grab; the stop
// waits no longer than this, or the grab under way.
constexpr std::chrono::milliseconds kIdleWait{100};
constexpr int64_t kSoftwareTriggerMode = 1;
// Frames are encoded and measured at most this often: a page shows no more, and a fast camera
// would otherwise keep a processor busy with pictures nobody sees. Every frame is counted.
constexpr std::chrono::milliseconds kShowEvery{40};

}  // namespace

const char* StreamModeName(StreamMode mode) {
  switch (mode) {
    case StreamMode::kPaused:
      return "paused";
    case StreamMode::kGrab:
      return "grab";
    case StreamMode::kAsync:
      return "async";
  }
  return "paused";
}

FramePump::FramePump(ViewCamera& camera) : camera_(camera), thread_([this] { Run(); }) {}

FramePump::~FramePump() {
  Stop();
}

void FramePump::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::optional<JpegFrame> FramePump::FrameAfter(int64_t after, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, wait,
                    [&] { return stopping_ || (latest_.jpeg && latest_.count > after); });
  if (latest_.count <= after || !latest_.jpeg) return std::nullopt;
  return latest_;
}

nlohmann::ordered_json FramePump::Stats() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  while (!recent_.empty() && now - recent_.front() > std::chrono::seconds(1)) recent_.pop_front();
  nlohmann::ordered_json channels = nlohmann::ordered_json::array();
  for (const ChannelStats& channel : measures_.channels) {
    channels.push_back({{"name", channel.name},
                        {"bins", channel.bins},
                        {"clipped_dark", channel.clipped_dark},
                        {"clipped_bright", channel.clipped_bright}});
  }
  nlohmann::ordered_json stats = {
      {"frames", grabbed_},
      {"shown", latest_.count},
      {"fps", recent_.size()},
      {"timeouts", timeouts_},
      {"failures", failures_},
      {"last_failure", last_failure_},
      {"mode", StreamModeName(mode_)},
      {"trigger_mode", trigger_mode_},
      {"width", width_},
      {"height", height_},
      {"bits", bits_},
      {"channels", channels},
      {"focus", measures_.focus},
      {"focus_region",
       {measures_.region.x, measures_.region.y, measures_.region.width, measures_.region.height}},
      {"focus_region_asked", focus_region_.has_value()}};
  if (camera_.ReadsFrameNumbers()) {
    stats["number"] = number_ ? nlohmann::ordered_json(*number_) : nlohmann::ordered_json();
    stats["dropped"] = sequence_.dropped();
  }
  return stats;
}

void FramePump::SetMode(StreamMode mode) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Frame numbers of another stream do not follow the last ones.
    if (mode != mode_) sequence_ = FrameSequence{};
    mode_ = mode;
  }
  changed_.notify_all();
}

void FramePump::SetFocusRegion(const std::optional<Region>& region) {
  const std::lock_guard<std::mutex> lock(mutex_);
  focus_region_ = region;
}

CameraAnswer FramePump::SetParameter(const std::string& name, const nlohmann::json& value) {
  if (name != "trigger_mode") return camera_.Set(name, value);
  // Before the camera is let go: no grab starts in the mode that was.
  const CameraAnswer answer = camera_.Set(name, value, [this] {
    const std::lock_guard<std::mutex> lock(mutex_);
    read_trigger_mode_ = true;
    sequence_ = FrameSequence{};
  });
  changed_.notify_all();
  return answer;
}

CameraAnswer FramePump::SoftwareTrigger() {
  const CameraAnswer answer = camera_.SoftwareTrigger();
  if (answer.ok) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A trigger in another mode makes no frame to wait for.
    if (trigger_mode_ == kSoftwareTriggerMode || read_trigger_mode_) ++triggers_pending_;
  }
  changed_.notify_all();
  return answer;
}

void FramePump::Run() {
  for (;;) {
    bool read_mode = false;
    StreamMode mode;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stopping_) return;
      read_mode = read_trigger_mode_;
      read_trigger_mode_ = false;
    }
    if (read_mode) {
      const int64_t trigger_mode = camera_.TriggerMode();
      const std::lock_guard<std::mutex> lock(mutex_);
      if (trigger_mode != trigger_mode_) triggers_pending_ = 0;
      trigger_mode_ = trigger_mode;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // In software trigger mode a grab would only wait out the timeout without a trigger.
      const auto can_grab = [&] {
        return stopping_ || read_trigger_mode_ ||
               (mode_ != StreamMode::kPaused &&
                (trigger_mode_ != kSoftwareTriggerMode || triggers_pending_ > 0));
      };
      changed_.wait_for(lock, kIdleWait, can_grab);
      if (stopping_) return;
      if (!can_grab() || read_trigger_mode_) continue;
      if (trigger_mode_ == kSoftwareTriggerMode) --triggers_pending_;
      mode = mode_;
    }
    const auto still_wanted = [this] {
      const std::lock_guard<std::mutex> lock(mutex_);
      return !read_trigger_mode_ && !stopping_;
    };
    const GrabOutcome outcome =
        camera_.Grab(mode == StreamMode::kAsync, still_wanted,
                     [&](const FramePlanes& planes) { return Publish(planes); });
    std::unique_lock<std::mutex> lock(mutex_);
    if (outcome.end == GrabEnd::kNotNow) {
      // The trigger taken for it is not used up.
      if (trigger_mode_ == kSoftwareTriggerMode) ++triggers_pending_;
    } else if (outcome.end == GrabEnd::kTimeout) {
      ++timeouts_;
    } else if (outcome.end == GrabEnd::kFailure) {
      ++failures_;
      last_failure_ = "status " + std::to_string(outcome.status) + ": " + outcome.message;
      // A camera that fails every grab (unplugged) is not asked again at full speed.
      changed_.wait_for(lock, kIdleWait, [&] { return stopping_; });
    } else {
      number_ = outcome.number;
      if (camera_.ReadsFrameNumbers()) sequence_.Add(outcome.number);
    }
  }
}

bool FramePump::Publish(const FramePlanes& planes) {
  std::optional<Region> region;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    recent_.push_back(Clock::now());
    ++grabbed_;
    // The first frame after a pause is shown at once.
    if (latest_.jpeg && recent_.back() - shown_at_ < kShowEvery) return false;
    shown_at_ = recent_.back();
    region = focus_region_;
  }
  auto jpeg = std::make_shared<std::vector<unsigned char>>();
  std::string error;
  const bool encoded = encoder_.Encode(planes, jpeg.get(), &error);
  FrameStats measures = MeasureFrame(planes, region);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    latest_.count = grabbed_;
    if (encoded) {
      latest_.jpeg = std::move(jpeg);
    } else {
      ++failures_;
      last_failure_ = error;
    }
    measures_ = std::move(measures);
    if (!planes.empty()) {
      width_ = planes.front().width;
      height_ = planes.front().height;
      bits_ = planes.front().bits;
    }
  }
  changed_.notify_all();
  return true;
}

}  // namespace ksacq
