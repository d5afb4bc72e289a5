// The message texts in the language the registry names. The module reads the language once, when
// it is loaded, so each language runs in a process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/host_types.h"
#include "host/info_queries.h"
#include "sim/camera/sim_control.h"
#include "sim/host/runtime/interface_loader.h"
#include "tests/support/child_process.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace {

// Asks the loaded module one information query and returns its text. The pointer starts as null,
// and a null answer becomes "<null>", since building a std::string from null is undefined. The
// status check is an EXPECT because gtest's fatal assertions need a function that returns void.
std::string AnswerText(kshost::Interface& module, int32_t query) {
  char* text = nullptr;
  Hcpar* values = nullptr;
  int32_t count = 0;
  EXPECT_EQ(module.record().Info(module.proc_id(), query, &text, &values, &count), H_MSG_OK);
  return text == nullptr ? "<null>" : text;
}

TEST(MessageLanguage, InformationTextsAndOpenRefusalsComeInTheRegistrysLanguage) {
  struct Case {
    const char* language;
    std::string no_device;
    std::string count_of_two;
    std::string bits_box;
  };
  // The literals are split where a hex escape is followed by a character that is itself a hex
  // digit. Written together, "\xC7" and "8" would be read as one longer escape, so keep these
  // breaks when editing the bytes.
  const Case cases[] = {
      {"Chinese", "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8",
       "\xBF\xC9\xD3\xC3\xB5\xC4\xCF\xE0\xBB\xFA\xB8\xF6\xCA\xFD:2",
       "\xCE\xBB\xC9\xEE\xB6\xC8\xC9\xE8\xD6\xC3\xB4\xED\xCE\xF3!RGB24\xC4\xA3\xCA\xBD\xCF\xC2\xA3"
       "\xAC\xC3\xBF\xB8\xF6\xCD\xA8\xB5\xC0\xB5\xC4\xCE\xBB\xC9\xEE\xB6\xC8\xD6\xBB\xC4\xDC\xCA"
       "\xC7"
       "8"},
      {"TradChinese", "\xA8S\xA6\xB3\xA5i\xA5\xCE\xAA\xBA\xB3]\xB3\xC6",
       "\xA5i\xA5\xCE\xAA\xBA\xAC\xDB\xBE\xF7\xAD\xD3\xBC\xC6:2",
       "\xA6\xEC\xB2`\xAB\xD7\xB3]\xB8m\xBF\xF9\xBB~!RGB24\xBC\xD2\xA6\xA1\xA4U\xA1"
       "A\xA8"
       "C\xAD\xD3\xB3q\xB9"
       "D\xAA\xBA\xA6\xEC\xB2`\xAB\xD7\xA5u\xAF\xE0\xACO8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    kstest::RunInChild([&] {
      kstest::ScratchDir dir;
      kstest::ModuleRegistry registry;
      registry.sdk_path = KS_CAMLIB_DIR;
      registry.message_language = c.language;
      // The registry file, the message log and the camera variable must all be settled before
      // LoadInterface below, because the language is fixed by that load.
      kstest::InstallModuleRegistry(registry, dir.File("registry.reg"));
      kstest::SetEnv("KESTROLANE_MESSAGE_LOG", dir.File("messages.log"));
      kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
      std::unique_ptr<kshost::Interface> module;
      const kshost::Result loaded = kshost::LoadInterface(KS_MODULE_PATH, &module);
      ASSERT_TRUE(loaded.ok()) << loaded.message;

      EXPECT_EQ(AnswerText(*module, kQueryInfoNoDevice), c.no_device);
      EXPECT_EQ(AnswerText(*module, kQueryInfoBoards), c.count_of_two);

      // An open the bits per channel refuse shows its box in the same language.
      FGInstance instance{};
      instance.fgclass = &module->record();
      std::strcpy(instance.device, "default");
      std::strcpy(instance.color_space, "BGR24");
      // 12 bits with BGR24 is the combination the module must refuse, and the rest of the instance
      // stays zeroed. OpenRequest comes before Open, as in ModuleTest::Open.
      instance.bits_per_channel = 12;
      FGInstance** cell = module->record().OpenRequest(module->proc_id(), &instance);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(module->record().Open(module->proc_id(), &instance), H_ERR_FGPARV);
      // A log line is caption, tab, text, newline. The caption is empty here, so the line starts
      // with the tab. Comparing the whole file also proves that the queries above showed no box.
      EXPECT_EQ(kstest::ReadFile(dir.File("messages.log")), "\t" + c.bits_box + "\n");

      // With no device records left, the same query that answered a count of two gives the
      // no-device text instead of a count of zero, so the answer follows the current devices.
      KsSimSetDeviceRecords(nullptr, 0);
      EXPECT_EQ(AnswerText(*module, kQueryInfoBoards), c.no_device);
    });
  }
}

}  // namespace
