// ksacq's command line as a trace keeps it (a note "ksacq.arguments", a JSON array of words),
// and as a script file gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ksacq {

inline constexpr const char* kArgumentsNoteKey = "ksacq.arguments";

// The words to note: the arguments as given, except that the files named by -o/--output and
// --interface keep only their file name (the trace carries no folders).
std::vector<std::string> NotedWords(const std::vector<std::string>& words);

// When the camera library the module loaded is the trace library and records, keeps the words
// in the trace. Call it once the interface is loaded.
void NoteCommandLine(const std::vector<std::string>& words);

// The words of a script: separated by blanks, "..." groups a word with blanks, # starts a
// comment to the end of the line. Nothing (and *error) for an unreadable file or an open quote.
std::optional<std::vector<std::string>> ScriptWords(const std::string& path, std::string* error);

}  // namespace ksacq
