// A browser driven through WebDriver (chromedriver and headless Chromium), for the view's page:
// open a URL, find elements, read their text, click, take screenshots.
#pragma once

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/ksacq/png_reader.h"
#include "tests/ksacq/view_process.h"

namespace kscli {

struct ElementRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class WebBrowser {
 public:
  // Starts chromedriver and a headless Chromium with a fresh profile in `scratch`; check ok().
  explicit WebBrowser(const std::string& scratch);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  // Empty when the browser runs, else why not.
  const std::string& problem() const { return problem_; }

  bool Open(const std::string& url);
  // The element's WebDriver id, waiting for it to appear; nothing when it does not.
  std::optional<std::string> Find(const std::string& css);
  std::string Text(const std::string& element);
  ElementRect Rect(const std::string& element);
  bool Click(const std::string& element);
  // The visible part of the page as PNG, written to `path` and decoded.
  DecodedPng Screenshot(const std::string& path);

 private:
  nlohmann::json Call(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nlohmann::json::object());

  std::string problem_;
  std::string scratch_;
  std::unique_ptr<BackgroundProgram> driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
};

}  // namespace kscli
