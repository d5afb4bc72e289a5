/*
 * Starts `ksacq view` in the background, learns its port and token from the URL it prints, and
 * talks to it over HTTP. StartView must succeed first, since the request helpers use the port and
 * token it stores. Standard error goes to a file, which can be read back while the program runs.
 */
#include "tests/ksacq/view_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kscli {

bool ViewTest::StartView(const std::vector<std::string>& open,
                         const std::vector<std::string>& view) {
  std::vector<std::string> arguments = open;
  // Port 0 lets the system pick a free port, so the real one is known only from the printed URL.
  arguments.insert(arguments.end(), {"view", "--port", "0", "--snapshots", File("shots")});
  arguments.insert(arguments.end(), view.begin(), view.end());
  // KS_VIEW_PROGRAM runs another ksacq in its place: a script that runs the Windows build
  // under Wine, say (docs/view.md).
  const char* program = std::getenv("KS_VIEW_PROGRAM");
  view_ = std::make_unique<BackgroundProgram>(program != nullptr ? program : KS_KSACQ_PATH,
                                              arguments, options_.environment, File("view.err"));
  const std::optional<std::string> line = view_->LineStartingWith("view: ", 30.0);
  if (!line) {
    ADD_FAILURE() << "no URL printed; standard error:\n" << ViewErrors();
    return false;
  }
  url_ = line->substr(6);
  const std::string prefix = "http://127.0.0.1:";
  const size_t slash = url_.find('/', prefix.size());
  const size_t token = url_.find("/?token=");
  if (url_.rfind(prefix, 0) != 0 || slash == std::string::npos || token != slash) {
    ADD_FAILURE() << "not the URL of a loopback page: " << url_;
    return false;
  }
  port_ = std::stoi(url_.substr(prefix.size(), slash - prefix.size()));
  token_ = url_.substr(token + 8);
  return true;
}

int ViewTest::StopView() {
  // With no view started this gives -1, which no expected exit status equals.
  return view_ ? view_->StopWith(SIGTERM, 20.0) : -1;
}

httplib::Client ViewTest::Client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(10, 0);
  return client;
}

httplib::Result ViewTest::Get(const std::string& path) const {
  return Client().Get(path, {{"X-View-Token", token_}});
}

httplib::Result ViewTest::Post(const std::string& path, const std::string& json) const {
  return Client().Post(path, {{"X-View-Token", token_}}, json, "application/json");
}

httplib::Result ViewTest::FrameAfter(int64_t after) const {
  const std::string path = "/api/frame?after=" + std::to_string(after);
  for (int attempt = 1;; ++attempt) {
    httplib::Result frame = Get(path);
    // A failed request is returned at once, because it has no status to read. After 20 tries the
    // last 204 is returned.
    if (!frame || frame->status != 204 || attempt == 20) return frame;
  }
}

std::string ViewTest::ViewErrors() const {
  std::ifstream file(File("view.err"));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kscli
