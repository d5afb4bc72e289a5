// Registry files of any bytes, parsed and opened in memory: the parser and the key calls must
// neither crash nor break the rules of fuzz/registry_checks.h. No file is written per input, so
// the target runs at the parser's own speed; the corpus replay also goes through a real file.
#include <cstdint>
#include <string>

#include "fuzz/registry_checks.h"
#include "fuzz/require.h"

namespace {

void Require(const std::string& broken) {
  KS_REQUIRE(broken.empty(), broken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Require(registry_checks::CheckParsedFile(bytes));
  Require(registry_checks::CheckInMemoryCalls(bytes));
  return 0;
}
