// `ksacq view` running against the simulated cameras, and an HTTP client for its page.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ksacq/ksacq_fixture.h"
#include "tests/ksacq/view_process.h"

namespace kscli {

class ViewTest : public KsacqTest {
 protected:
  // Runs `ksacq OPEN... view --port 0 VIEW...`; false (with the test failed) when it printed no
  // URL.
  bool StartView(const std::vector<std::string>& open, const std::vector<std::string>& view = {});
  // Stops it with SIGTERM; its exit status.
  int StopView();

  httplib::Client Client() const;
  // GET or POST (a JSON body) with the token as the page sends it.
  httplib::Result Get(const std::string& path) const;
  httplib::Result Post(const std::string& path, const std::string& json) const;
  // The first frame newer than `after` (the view answers 204 while none has come), or a failed
  // result after some tries.
  httplib::Result FrameAfter(int64_t after) const;
  std::string ViewErrors() const;

  std::unique_ptr<BackgroundProgram> view_;
  std::string url_;    // as printed
  std::string token_;  // from the URL
  int port_ = 0;
};

}  // namespace kscli
