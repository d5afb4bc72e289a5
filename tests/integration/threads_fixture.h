// Several host threads on the real module at once, as multi-camera programs drive it: opens made
// one at a time (the host never lets an open-request and its open interleave with another's),
// closes, grabs and camera lists in any thread at any time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/support/module_fixture.h"

namespace kstest::threads {

inline constexpr int32_t kCameraListQuery = 12;

// How long a threaded run lasts: KS_STRESS_SECONDS when it is set (the long runs of the thread
// sanitizer), else the short figure of the ordinary suite.
inline std::chrono::duration<double> RunTime(double ordinary_seconds) {
  const char* text = std::getenv("KS_STRESS_SECONDS");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end != text && *end == '\0' && seconds > 0) return std::chrono::duration<double>(seconds);
    ADD_FAILURE() << "KS_STRESS_SECONDS='" << text << "' is no positive number of seconds";
  }
  return std::chrono::duration<double>(ordinary_seconds);
}

// One small monochrome camera that delivers a frame whenever one is asked for, and the JSON
// document of a list of them.
inline std::string Camera(const std::string& name, int width, int height) {
  return R"({"name": ")" + name + R"(", "port": "USB3", "serial": ")" + name +
         R"(", "color": false, "width": )" + std::to_string(width) + R"(, "height": )" +
         std::to_string(height) + R"(, "frame_rate": 0})";
}
inline std::string CameraList(const std::vector<std::string>& cameras) {
  std::string json = R"({"cameras": [)";
  for (size_t i = 0; i < cameras.size(); ++i) json += (i == 0 ? "" : ",") + cameras[i];
  return json + "]}";
}

// What one thread saw go wrong; the first few answers are kept for the report.
class Faults {
 public:
  void Add(const std::string& what) {
    ++count_;
    std::lock_guard lock(mutex_);
    if (examples_.size() < 8) examples_.push_back(what);
  }
  int count() const { return count_; }
  std::string Report() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& example : examples_) text += "\n  " + example;
    return text;
  }

 private:
  std::atomic<int> count_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> examples_;
};

class ThreadsTest : public ModuleTest {
 protected:
  // A host instance record for a camera, made before the threads start; each open starts from a
  // fresh copy of it, as the host fills a new record for every open.
  struct Record {
    FGInstance pristine;
    FGInstance live;
  };
  Record* NewRecord(const std::string& device) {
    OpenArgs args;
    args.device = device;
    records_.push_back(std::make_unique<Record>());
    Record& record = *records_.back();
    record.pristine = *NewInstance(args);
    return &record;
  }

  // The host's open: the open-request and the open, one thread at a time.
  Herror OpenOne(Record* instance) {
    std::lock_guard opening(open_mutex_);
    instance->live = instance->pristine;
    FGInstance** cell = record().OpenRequest(proc_id(), &instance->live);
    if (cell == nullptr) return kshost::kHostNoFreeInstance;
    *cell = &instance->live;
    const Herror status = record().Open(proc_id(), &instance->live);
    if (status != H_MSG_OK) *cell = nullptr;
    return status;
  }
  // The host's close: any thread, any time.
  Herror CloseOne(Record* instance) { return record().Close(proc_id(), &instance->live); }

  Herror SetTriggerMode(Record* instance, int64_t mode) {
    Hcpar value{};
    value.par.l = mode;
    value.type = LONG_PAR;
    char name[] = "trigger_mode";  // the host passes a buffer of its own
    return record().SetParam(proc_id(), &instance->live, name, &value, 1);
  }

  // One synchronous grab; the images go back to the host at once.
  Herror GrabOne(Record* instance, int32_t* count = nullptr, int32_t* width = nullptr) {
    Himage images[3] = {};
    int32_t images_made = 0;
    const Herror status = record().Grab(proc_id(), &instance->live, images, &images_made);
    if (status == H_MSG_OK && width != nullptr) *width = images[0].width;
    for (int32_t j = 0; j < images_made && j < 3; ++j) {
      if (images[j].pixel.b != nullptr) kshost::ReleaseImage(images[j].pixel.b);
    }
    if (count != nullptr) *count = images_made;
    return status;
  }

  Herror GrabAsyncOne(Record* instance, int32_t* width) {
    Himage images[3] = {};
    int32_t images_made = 0;
    const Herror status =
        record().GrabAsync(proc_id(), &instance->live, -1.0, images, &images_made);
    if (status == H_MSG_OK) *width = images[0].width;
    for (int32_t j = 0; j < images_made && j < 3; ++j) {
      if (images[j].pixel.b != nullptr) kshost::ReleaseImage(images[j].pixel.b);
    }
    return status;
  }

  // One camera list, checked as soon as the call returns against the cameras there are: the
  // count text and every name. Answers what was wrong, or an empty text.
  std::string ListCameras(const std::vector<std::string>& names) {
    char* text = nullptr;
    Hcpar* values = nullptr;
    int32_t count = -1;
    const Herror status = record().Info(proc_id(), kCameraListQuery, &text, &values, &count);
    std::string wrong;
    const std::string expected_text = "Cameras available:" + std::to_string(names.size());
    if (status != H_MSG_OK) {
      wrong = "status " + std::to_string(status);
    } else if (text == nullptr || expected_text != text) {
      wrong = "text '" + std::string(text == nullptr ? "<null>" : text) + "'";
    } else if (count != static_cast<int32_t>(names.size())) {
      wrong = std::to_string(count) + " names";
    } else {
      for (int32_t i = 0; i < count && wrong.empty(); ++i) {
        if (values[i].type != STRING_PAR || values[i].par.s == nullptr ||
            names[static_cast<size_t>(i)] != values[i].par.s) {
          wrong = "name " + std::to_string(i) + " '" +
                  (values[i].type == STRING_PAR && values[i].par.s != nullptr ? values[i].par.s
                                                                              : "<no text>") +
                  "'";
        }
      }
    }
    if (status == H_MSG_OK && values != nullptr) HXFree(proc_id(), values);
    return wrong;
  }

  // No block of the host's memory left, no camera left open in the library.
  void ExpectEverythingReleased(int cameras) {
    EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, 0) << kshost::LeakReport();
    for (int i = 0; i < cameras; ++i) EXPECT_EQ(KsSimHandleOf(i), 0) << "camera " << i;
  }

 private:
  std::mutex open_mutex_;
  std::vector<std::unique_ptr<Record>> records_;
};

// Runs each body in a thread of its own, again and again until the time is up or the body
// answers false.
inline void RunEach(std::chrono::duration<double> run_time,
                    const std::vector<std::function<bool()>>& bodies) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(run_time);
  std::vector<std::thread> running;
  for (const std::function<bool()>& body : bodies) {
    running.emplace_back([&deadline, &body] {
      while (std::chrono::steady_clock::now() < deadline) {
        if (!body()) break;
      }
    });
  }
  for (std::thread& thread : running) thread.join();
}

}  // namespace kstest::threads
