// The module's face to the system: one exported symbol, and a module that stays loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/module_fixture.h"

namespace {

// The dynamic symbols the module defines itself (nm -D --defined-only).
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t name = text.rfind(' ');
    if (name != std::string::npos) symbols.insert(text.substr(name + 1));
  }
  pclose(pipe);
  return symbols;
}

TEST(ModuleExports, FGInitIsTheOnlySymbolOfOurs) {
  const std::set<std::string> symbols = DefinedDynamicSymbols(KS_MODULE_PATH);
  ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << KS_MODULE_PATH;
  std::set<std::string> ours;
  for (const std::string& symbol : symbols) {
    // Version nodes and the sanitizer runtime's hooks are the toolchain's, not ours.
    if (symbol.rfind("__asan", 0) == 0 || symbol.rfind("__ubsan", 0) == 0 ||
        symbol.rfind("__sanitizer", 0) == 0 || symbol.rfind("__lsan", 0) == 0) {
      continue;
    }
    ours.insert(symbol);
  }
  EXPECT_EQ(ours, std::set<std::string>{"FGInit"});
}

TEST(ModuleLifetime, TheModuleKeepsItselfLoaded) {
  kstest::RunInChild([] {
    kstest::PrepareModuleEnvironment();
    void* module = dlopen(KS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_NE(dlopen(KS_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the module was unloaded with its last reference";
  });
}

}  // namespace
