// The page's own files (HTML, script, style), built into the program from view/page/ so that
// the view needs no file beside it and nothing from the network.
#pragma once

#include <cstddef>
#include <string>

namespace ksacq {

struct PageAsset {
  const char* path;          // as requested, e.g. "/view.js"; "/" is index.html
  const char* content_type;  // with its character set
  const unsigned char* bytes;
  size_t size;
};

// The asset served at `path`, or null.
const PageAsset* FindPageAsset(const std::string& path);

}  // namespace ksacq
