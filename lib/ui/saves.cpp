#include "ui/saves.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "math/files.hpp"
#include "math/files_not_own.hpp"
#include "ui/ui.hpp"

namespace LTCX_UI {

File_Stamp Stamp_Of(const std::filesystem::path& path) {
    std::error_code ec;
    File_Stamp s;
    if (!std::filesystem::is_regular_file(path, ec)) return s;
    s.exists = true;
    s.size = std::filesystem::file_size(path, ec);
    s.time = std::filesystem::last_write_time(path, ec);
    return s;
}

std::string Stamp_Name(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::absolute(path, ec).lexically_normal().string();
}

std::string Read_Only_Reason(const std::filesystem::path& path) {
#if defined(_WIN32)
    std::error_code ec;
    const auto p = std::filesystem::status(path, ec).permissions();
    if (ec || (p & std::filesystem::perms::owner_write) != std::filesystem::perms::none) return {};
    return path.string() + " is read-only";
#else
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Root may write anything: a file with no write bit at all is one a
    // user made read-only on purpose, and stays so for root too.
    const bool writable = ::geteuid() == 0 ? (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
                                           : ::access(path.c_str(), W_OK) == 0;
    return writable ? std::string() : path.string() + " is read-only";
#endif
}

std::string Not_Writable_Reason(const std::filesystem::path& path) {
#if !defined(_WIN32)
    if (const std::string what = LTCX_Files::Not_Own_At(path); !what.empty()) return path.string() + " is " + what;
#endif
    return Read_Only_Reason(path);
}

bool Refused_Before_Writing(Kit& kit, const std::filesystem::path& path, std::string_view caption) {
    const std::string why = Not_Writable_Reason(path);
    if (why.empty()) return false;
    Message_Box box;
    box.text = why + ": it is not written.";
    box.caption = caption;
    box.buttons = Buttons::Ok;
    box.icon = Icon::Exclamation;
    kit.Show_Message_Box(box);
    return true;
}

Save_Road Before_Writing_Over(Kit& kit, const std::filesystem::path& path, const std::optional<File_Stamp>& known,
                              std::string_view caption) {
    if (const std::string why = Not_Writable_Reason(path); !why.empty()) {
        Message_Box box;
        box.text = why + ": it is not written.\nSave under another name?";
        box.caption = caption;
        box.buttons = Buttons::Yes_No;
        box.icon = Icon::Exclamation;
        return kit.Show_Message_Box(box) == Answer::Yes ? Save_Road::Save_As : Save_Road::Cancel;
    }
    // A job that a run holds (kv2k refining it): the run writes its results
    // over the file when it ends, so a save now would be lost but for the
    // copy it keeps. Only a lock file standing there can be held.
    std::error_code ec;
    const std::filesystem::path lock = path.string() + ".lock";
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::exists(lock, ec)) {
        const LTCX_Files::Job_Lock probe(path);
        if (!probe.Held()) {
            Message_Box box;
            box.text = "The job " + path.string() + " is being refined (a run of it holds its lock " + lock.string() +
                       "): when the run ends it writes its results over the file.\nSave now anyway?";
            box.caption = caption;
            box.buttons = Buttons::Yes_No;
            box.icon = Icon::Exclamation;
            box.default_button = 2;  // the run's results are never lost by the easy answer
            if (kit.Show_Message_Box(box) != Answer::Yes) return Save_Road::Cancel;
        }
    }
    // A file gone since (or never there) loses nothing by the save.
    if (const File_Stamp now = Stamp_Of(path); known && now.exists && now != *known) {
        Message_Box box;
        box.text = path.string() +
                   " has been changed on disk since it was read.\nWrite over it (the other change is lost)?";
        box.caption = caption;
        box.buttons = Buttons::Yes_No;
        box.icon = Icon::Exclamation;
        box.default_button = 2;  // the other change is never lost by the easy answer
        return kit.Show_Message_Box(box) == Answer::Yes ? Save_Road::Write : Save_Road::Cancel;
    }
    return Save_Road::Write;
}

std::string Choose_Save_Name(Kit& kit, File_Request request, std::string_view caption,
                             const std::function<std::string(const std::string&)>& name_of,
                             const std::function<std::optional<File_Stamp>(const std::string&)>& known_of) {
    for (;;) {
        const File_Choice c = kit.Select_Save_File(request);
        if (!c.confirmed) return {};
        std::string name = name_of ? name_of(c.path) : c.path;
        if (name.empty()) return {};
        const std::optional<File_Stamp> known = known_of ? known_of(name) : std::nullopt;
        switch (Before_Writing_Over(kit, LTCX_Files::To_Path(name), known, caption)) {
            case Save_Road::Write: return name;
            case Save_Road::Cancel: return {};
            case Save_Road::Save_As: request.initial_name = std::move(name); break;
        }
    }
}

}  // namespace LTCX_UI
