// Where a desktop program keeps its settings on Linux and Mac: the .kvs
// folder of the user's home. Without a home of its own (HOME unset or
// empty, as under cron, `env -i` or a batch system, or a relative one such
// as ".") a program reads none and writes none: its built-in settings hold,
// and it says so once. A relative HOME would put the settings in whatever
// folder the program runs in, a shared job folder among them, where a file
// planted by someone else would choose the programs it starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace LTCX_UI {

// HOME when it names a folder from the root, else none.
std::optional<std::string> Settings_Home();
std::optional<std::string> Settings_Home(const char* home);  // ---- HOME as given, null when unset

// The line a program writes on standard error, once, when it has no home
// for its settings: "PROGRAM: HOME is not set (or not a folder from the
// root): the built-in settings are used and none are saved".
std::string No_Home_Note(std::string_view program);
void Tell_No_Home(std::string_view program);

// The text of a settings file the program is about to read, as
// LTCX_Files::Read_Settings_File finds it; a name relative to the current
// folder (the folder the program was started in, or a job's, which others
// may share) is read only where no one but its owner can have written it.
// None where it is not read; where something stands there that is not read
// (a folder, a device, a huge file, a file another can have written), a
// line on standard error names it: "PROGRAM: The settings file /x/tkr.set
// is a folder, not a plain text file: it is refused".
std::optional<std::string> Settings_Text(std::string_view program, const std::filesystem::path& file);
// The same for a file known to lie in such a folder (`shared`) or not.
std::optional<std::string> Settings_Text(std::string_view program, const std::filesystem::path& file, bool shared);

}  // namespace LTCX_UI
