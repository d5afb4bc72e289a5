/*
 * Drives Chromium by sending WebDriver commands as HTTP requests to a chromedriver process on a
 * loopback port. The constructor finds both programs, waits for the driver to report that it is
 * ready, then opens a session; an early return leaves the reason in problem_ and session_ empty.
 * The page methods put session_ into their paths and go through Call, which unwraps the answer's
 * value. Element ids returned by Find are what Text, Rect and Click expect.
 */
#include "tests/ksacq/web_driver.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kscli {
namespace {

// The key WebDriver gives an element's id under.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// The first folder in PATH order wins. An unset PATH gives no folders and so no result; an empty
// entry leaves the bare program name, which is looked up in the current directory.
std::optional<std::string> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// Each character adds 6 bits, and a byte is taken from the top as soon as 8 are there. For "TWFu",
// T is 19 and W is 22: the buffer holds 19 * 64 + 22 = 1238 with 12 bits, and 1238 >> 4 = 77 is
// "M", leaving 4 bits for the next byte. Bits left at the end are dropped.
std::string Base64Decode(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const size_t digit = kDigits.find(c);
    if (digit == std::string::npos) continue;  // padding, line ends
    buffer = (buffer << 6) | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return bytes;
}

}  // namespace

WebBrowser::WebBrowser(const std::string& scratch) : scratch_(scratch) {
  const std::optional<std::string> driver = OnPath("chromedriver");
  const std::optional<std::string> chromium = OnPath("chromium");
  if (!driver || !chromium) {
    problem_ = "chromedriver and chromium must be on PATH (Debian's chromium and chromium-driver)";
    return;
  }
  // Chosen here because the driver's command line and the HTTP client need the same port.
  const int port = FreeLoopbackPort();
  driver_ = std::make_unique<BackgroundProgram>(
      *driver, std::vector<std::string>{"--port=" + std::to_string(port)},
      std::map<std::string, std::optional<std::string>>{}, scratch + "/chromedriver.log");
  // Requests sent before this line appears could find no one listening on the port.
  if (!driver_->LineStartingWith("ChromeDriver was started successfully", 30.0)) {
    problem_ = "chromedriver did not start (see " + scratch + "/chromedriver.log)";
    return;
  }
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  client_->set_read_timeout(60, 0);
  std::vector<std::string> arguments = {"--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--window-size=1280,800",
                                        "--user-data-dir=" + scratch + "/profile"};
  // Chromium's sandbox refuses to run as root; elsewhere it stays on.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  const nlohmann::json session =
      Call("POST", "/session",
           {{"capabilities",
             {{"alwaysMatch",
               {{"goog:chromeOptions", {{"binary", *chromium}, {"args", arguments}}}}}}}});
  // A refused session comes back as an error object without this key, so its text goes into
  // problem_.
  if (!session.contains("sessionId")) {
    problem_ = "no browser session: " + session.dump();
    return;
  }
  session_ = session["sessionId"];
  // In milliseconds: the driver itself retries a search for up to 15 s, which is why Find has no
  // loop. It must stay below the client's read timeout of 60 s.
  Call("POST", "/session/" + session_ + "/timeouts", {{"implicit", 15000}});
}

WebBrowser::~WebBrowser() {
  // Sent while client_ and driver_ still exist, so the driver can close the browser; afterwards
  // the members are destroyed and the driver is killed with SIGKILL.
  if (!session_.empty()) Call("DELETE", "/session/" + session_);
}

// Null stands alike for no client, no response, a body that is not JSON and an answer whose value
// is null.
nlohmann::json WebBrowser::Call(const std::string& method, const std::string& path,
                                const nlohmann::json& body) {
  if (!client_) return nlohmann::json();
  const httplib::Result result = method == "GET" ? client_->Get(path)
                                 : method == "POST"
                                     ? client_->Post(path, body.dump(), "application/json")
                                     : client_->Delete(path);
  if (!result) return nlohmann::json();
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object.
  const nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
  return answer.is_object() && answer.contains("value") ? answer["value"] : nlohmann::json();
}

bool WebBrowser::Open(const std::string& url) {
  return Call("POST", "/session/" + session_ + "/url", {{"url", url}}).is_null();
}

std::optional<std::string> WebBrowser::Find(const std::string& css) {
  const nlohmann::json found = Call("POST", "/session/" + session_ + "/element",
                                    {{"using", "css selector"}, {"value", css}});
  // A failed search also answers with an object, but one that holds the error instead of the
  // element key.
  if (!found.is_object() || !found.contains(kElementKey)) return std::nullopt;
  return found[kElementKey].get<std::string>();
}

std::string WebBrowser::Text(const std::string& element) {
  const nlohmann::json text = Call("GET", "/session/" + session_ + "/element/" + element + "/text");
  return text.is_string() ? text.get<std::string>() : "";
}

ElementRect WebBrowser::Rect(const std::string& element) {
  const nlohmann::json rect = Call("GET", "/session/" + session_ + "/element/" + element + "/rect");
  if (!rect.is_object()) return {};
  // Fractional coordinates are cut to whole pixels, 10.7 to 10, and a missing key counts as 0.
  return {rect.value("x", 0), rect.value("y", 0), rect.value("width", 0), rect.value("height", 0)};
}

bool WebBrowser::Click(const std::string& element) {
  return Call("POST", "/session/" + session_ + "/element/" + element + "/click").is_null();
}

DecodedPng WebBrowser::Screenshot(const std::string& path) {
  const nlohmann::json shot = Call("GET", "/session/" + session_ + "/screenshot");
  if (!shot.is_string()) return {};
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before ReadPng opens it.
  std::ofstream(path, std::ios::binary) << Base64Decode(shot.get<std::string>());
  return ReadPng(path);
}

}  // namespace kscli
