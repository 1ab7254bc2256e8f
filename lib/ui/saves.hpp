// What a window program asks before a save writes over a file: one the
// user cannot write is not written (the user is told, and offered another
// name), one that another program (or a second window) changed on disk
// since it was read is written over only on the user's word.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace LTCX_UI {

class Kit;
struct File_Request;

// A file as a program read or last wrote it (not there, or no file: not
// `exists`).
struct File_Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const File_Stamp&) const = default;
};
File_Stamp Stamp_Of(const std::filesystem::path& path);
// The whole name a stamp is kept under (the working folder before a relative
// name, "." and ".." taken out), to tell whether a save goes to the file read.
std::string Stamp_Name(const std::filesystem::path& path);

// Why the user may not write over `path` as it stands ("... is read-only"):
// a file whose permission bits keep the user from writing it, for root too
// a file with no write bit at all (made read-only on purpose). Empty when
// nothing is there or the user may write it.
std::string Read_Only_Reason(const std::filesystem::path& path);

// Why a save does not write over `path`: anything but the user's own file
// there (another user's file, a link of another user's or to another's
// file, a folder, a pipe), or a file the user made read-only; empty when
// it may.
std::string Not_Writable_Reason(const std::filesystem::path& path);

// For a file a program names itself beside one the user chose (no other
// name to offer): when Not_Writable_Reason holds, the user is told
// ("<why>: it is not written.") and true is returned; false when the file
// may be written.
bool Refused_Before_Writing(Kit& kit, const std::filesystem::path& path, std::string_view caption);

enum class Save_Road { Write, Save_As, Cancel };
// Before a save writes over `path`: a file the user cannot write, and
// anything there but the user's own file (another user's file, a link of
// another user's or to another's file, a folder, a pipe: never written
// through nor read), is not written, the box saying so and asking whether to save under another name
// (Save_As) or not (Cancel); a file whose stamp differs from `known` (when
// given: the stamp taken when the program read or last wrote it) is written
// over only when the user says so (Write), else Cancel; one gone since
// loses nothing. Write when neither.
Save_Road Before_Writing_Over(Kit& kit, const std::filesystem::path& path, const std::optional<File_Stamp>& known,
                              std::string_view caption);

// The name a Save As or an Export writes: the save dialog, `name_of`
// making the name written of the path chosen (an extension added; empty:
// nothing written, the routine having told the user why), then
// Before_Writing_Over with the stamp `known_of` gives for that name (none:
// a name not read); another name asked for opens the dialog again offering
// the name refused. Empty when the user left.
std::string Choose_Save_Name(Kit& kit, File_Request request, std::string_view caption,
                             const std::function<std::string(const std::string&)>& name_of = {},
                             const std::function<std::optional<File_Stamp>(const std::string&)>& known_of = {});

}  // namespace LTCX_UI
