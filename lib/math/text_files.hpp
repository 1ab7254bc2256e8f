// Whether a file a reader is given holds plain text to read. A folder opens
// as a stream of nothing, /dev/zero as a line that never ends, a UTF-16
// file as lines of every second byte NUL and a sparse file as gigabytes of
// NUL bytes after its text: read as text, each gives an empty or a
// senseless read, or none that ends. The reader refuses such a file
// before its first line, naming it.
//
//     if (const std::string why = LTCX_Text_Files::Refusal(name); !why.empty()) return fail(why);
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace LTCX_Text_Files {

// Empty when the file at `path` (links followed) is a plain file of text
// with something in it (or nothing, when `empty_is_text`); else what it is,
// as the end of a sentence about it: "is not there", "is a folder", "is a
// device", "is a named pipe", "contains nothing", "cannot be read
// (Permission denied)", "is written in UTF-16, not as plain text", "holds no
// text from byte 1048576 on (a sparse file)".
std::string Not_Text(const std::filesystem::path& path, bool empty_is_text = false);

// Whether Not_Text's answer says that nothing stands at the name (no file,
// or a link to nothing): a reader says a missing file its own way.
bool Not_There(std::string_view why);

// What a reader that finds no file of text at `path` says of it: `missing`
// where nothing stands there, else Not_Text's answer ("is a folder" ...),
// so that a folder or a device is never said to be missing.
std::string Missing_Or_Kind(const std::filesystem::path& path, std::string_view missing, bool empty_is_text = true);

// "The file <whole path> <Not_Text>", or empty for a file of text.
std::string Refusal(std::string_view name, bool empty_is_text = false);

// Whether the first bytes of a file are those of UTF-16 text: its
// byte-order mark (FF FE or FE FF), or characters of plain text each with a
// NUL byte beside it.
bool Utf16_Start(std::string_view bytes);

}  // namespace LTCX_Text_Files
