// The module's face to the system: one exported symbol, and a module that stays loaded.
// (The Windows form's exports and imports are read from the file by the windows.module_file
// check, tests/windows/check_module_file.cmake.)
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/loaded_library.h"
#include "tests/support/module_fixture.h"

namespace {

#if !defined(_WIN32)

// The lines a command prints.
std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pclose(pipe);
  return lines;
}

// The last word of each line: the symbol names nm prints.
std::set<std::string> SymbolNames(const std::string& command) {
  std::set<std::string> symbols;
  for (const std::string& line : OutputLines(command)) {
    const size_t name = line.rfind(' ');
    symbols.insert(name == std::string::npos ? line : line.substr(name + 1));
  }
  return symbols;
}

// The dynamic symbols the module defines itself (nm -D --defined-only).
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  return SymbolNames("nm -D --defined-only '" + path + "'");
}

bool IsToolchainSymbol(const std::string& symbol) {
  for (const char* prefix :
       {"__asan", "__ubsan", "__sanitizer", "__lsan", "_ITM_", "__gmon_start__"}) {
    if (symbol.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(ModuleExports, FGInitIsTheOnlySymbolOfOurs) {
  const std::set<std::string> symbols = DefinedDynamicSymbols(KS_MODULE_PATH);
  ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << KS_MODULE_PATH;
  std::set<std::string> ours;
  for (const std::string& symbol : symbols) {
    // Version nodes and the sanitizer runtime's hooks are the toolchain's, not ours.
    if (!IsToolchainSymbol(symbol)) ours.insert(symbol);
  }
  EXPECT_EQ(ours, std::set<std::string>{"FGInit"});
}

// The symbols that the libraries ldd resolves for the module define: the C and C++ runtimes (and
// a sanitizer's), everything but the host library, which the module finds already loaded.
std::set<std::string> RuntimeSymbols(const std::string& module) {
  std::set<std::string> symbols;
  for (const std::string& line : OutputLines("ldd '" + module + "'")) {
    // "name => /path (address)", or "/path (address)" for the dynamic loader itself.
    const size_t arrow = line.find("=> /");
    const size_t start = arrow != std::string::npos ? arrow + 3 : line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '/') continue;
    const std::string path = line.substr(start, line.find(" (", start) - start);
    for (std::string symbol : DefinedDynamicSymbols(path)) {
      symbols.insert(symbol.substr(0, symbol.find('@')));
    }
  }
  return symbols;
}

// What the module needs from outside beyond the C and C++ runtimes is the host's fourteen
// services, from the host library by its name, and nothing else of ours.
TEST(ModuleLinks, OnlyTheHostLibraryAndItsServices) {
  const std::set<std::string> services = {
      "HXAlloc",        "HXAllocMemCheck",        "HXFree",        "HXFreeMemCheck",
      "HTraceMemory",   "IOGetSpyProcCallSwitch", "IOSpyProcCall", "HProcessErr",
      "HDoLowError",    "IOPrintErrorMessage",    "HNewImage",     "HAccessGlVar",
      "HFgGetDefaults", "HGVGet_CPUCache"};
  const std::set<std::string> runtime = RuntimeSymbols(KS_MODULE_PATH);
  ASSERT_TRUE(runtime.count("memcpy")) << "ldd found no C runtime for " << KS_MODULE_PATH;
  const std::set<std::string> undefined =
      SymbolNames("nm -D --undefined-only '" + std::string(KS_MODULE_PATH) + "'");
  ASSERT_FALSE(undefined.empty());
  for (const std::string& versioned : undefined) {
    const std::string symbol = versioned.substr(0, versioned.find('@'));
    if (services.count(symbol) || IsToolchainSymbol(symbol)) continue;
    EXPECT_TRUE(runtime.count(symbol)) << symbol << " is neither a host service nor the runtime's";
  }

  bool needs_host = false;
  for (const std::string& line : OutputLines("readelf -d '" + std::string(KS_MODULE_PATH) + "'")) {
    EXPECT_EQ(line.find("RPATH"), std::string::npos) << line;
    EXPECT_EQ(line.find("RUNPATH"), std::string::npos) << line;
    if (line.find("(NEEDED)") == std::string::npos) continue;
    needs_host = needs_host || line.find("[libhalcon.so]") != std::string::npos;
    EXPECT_EQ(line.find("ks_"), std::string::npos) << line;
    EXPECT_EQ(line.find("KSCAMSDK"), std::string::npos) << line;
  }
  EXPECT_TRUE(needs_host) << "libhalcon.so is not recorded as needed";
}

#endif

TEST(ModuleLifetime, TheModuleKeepsItselfLoaded) {
  kstest::RunInChild([] {
    kstest::PrepareModuleEnvironment();
    platform::LibraryHandle module = platform::LoadLibrary(KS_MODULE_PATH);
    ASSERT_NE(module, nullptr) << "error " << platform::GetLastError();
    ASSERT_TRUE(platform::FreeLibrary(module));
    EXPECT_TRUE(kstest::IsLoaded(KS_MODULE_PATH))
        << "the module was unloaded with its last reference";
  });
}

}  // namespace
