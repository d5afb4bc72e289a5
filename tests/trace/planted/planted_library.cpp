// A library that acts as soon as it is loaded: its constructor writes the file that
// KS_PLANTED_WITNESS names. A trace that names it stands for a trace from a hostile site; a
// replay that loads it leaves the file behind.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void WriteWitness() {
  const char* witness = std::getenv("KS_PLANTED_WITNESS");
  if (witness == nullptr) return;
  if (std::FILE* file = std::fopen(witness, "w")) {
    std::fputs("loaded\n", file);
    std::fclose(file);
  }
}

}  // namespace
