/*
 * Turns ksacq's command line into the words a trace keeps, and a script file into the words a
 * command line would have given. NoteCommandLine passes its words through NotedWords, which cuts
 * folders from file options, and hands them as a JSON array to the trace library, if that is the
 * camera library in use. ScriptWords is independent of both: it reads a bounded file and splits it
 * in one pass over its characters.
 */
#include "tools/ksacq/trace/command_words.h"

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "platform/regular_file_read.h"
#include "tools/ksacq/session/simulator_link.h"

namespace ksacq {
namespace {

// A script is a command line: a few lines, never megabytes.
constexpr size_t kScriptLimit = 1 << 20;

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::vector<std::string> NotedWords(const std::vector<std::string>& words) {
  std::vector<std::string> noted;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    noted.push_back(word);
    for (const char* option : {"-o", "--output", "--interface"}) {
      const std::string name = option;
      // The value is the next word, taken here by moving `i` on, so it isn't examined as an option
      // itself. An option that ends the line without a value stays as written.
      if (word == name && i + 1 < words.size()) {
        noted.push_back(FileName(words[++i]));
      } else if (word.rfind(name + "=", 0) == 0) {
        // "--output=/data/run/a.png" becomes "--output=a.png".
        noted.back() = name + "=" + FileName(word.substr(name.size() + 1));
      } else if (name == "-o" && word.size() > 2 && word.rfind("-o", 0) == 0) {
        // The attached short form: "-oshots/a.png" becomes "-oa.png". The size test leaves a bare
        // "-o" alone.
        noted.back() = "-o" + FileName(word.substr(2));
      } else {
        continue;
      }
      break;
    }
  }
  return noted;
}

void NoteCommandLine(const std::vector<std::string>& words) {
  std::string path;
  std::string error;  // a run without the trace library keeps no note
  void* library = ReferenceCameraLibrary(&path, &error);
  if (library == nullptr) return;
  using NoteFn = int (*)(const char*, const char*);
  // Only a library that exports KsTraceNote gets the note; with any other camera library the
  // lookup gives null and nothing is written.
  if (auto note = reinterpret_cast<NoteFn>(platform::GetProcAddress(library, "KsTraceNote"))) {
    note(kArgumentsNoteKey, nlohmann::json(NotedWords(words)).dump().c_str());
  }
  platform::FreeLibrary(library);
}

std::optional<std::vector<std::string>> ScriptWords(const std::string& path, std::string* error) {
  const platform::RegularFileRead read = platform::ReadRegularFile(path.c_str(), kScriptLimit);
  if (read.outcome != platform::RegularFileRead::kRead) {
    *error = "cannot read the script " + path + ": " +
             (read.outcome == platform::RegularFileRead::kNotRegularFile ? "it is no regular file"
              : read.outcome == platform::RegularFileRead::kTooLarge
                  ? "it is larger than " + std::to_string(kScriptLimit >> 10) + " KiB"
                  : std::string(std::strerror(read.error)));
    return std::nullopt;
  }
  std::vector<std::string> words;
  const std::string& all = read.bytes;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
    } else if (c == '"') {
      // A quote may open in the middle of a word: a"b c"d gives the one word ab cd. Setting
      // in_word here also lets "" produce an empty word.
      quoted = in_word = true;
    } else if (c == '#' && !in_word) {
      // As in a shell: a comment starts a word, so `-o frame#{n}.png` keeps its name.
      while (i < all.size() && all[i] != '\n') ++i;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quoted) {
    *error = "the script " + path + " has a quote that is not closed";
    return std::nullopt;
  }
  // The last word has no blank after it when the file ends without a newline.
  if (in_word) words.push_back(word);
  if (words.empty()) {
    *error = "the script " + path + " holds no steps (only blanks and comments, or nothing)";
    return std::nullopt;
  }
  return words;
}

}  // namespace ksacq
