// The data root, the scratch folder and the instrument folders; numors
// found in the archive's folders and uncompressed into the scratch folder.
// Folders are kept with a trailing "/"; either separator is accepted.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "instruments/numor_support.hpp"
#include "math/directory_time.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Report;
using Detail::Six_Digits;

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(LTCX_Text::Trimmed(v)) : std::string();
}

// A folder text with its separator at the end ("" stays "").
std::string Folder(std::string_view path) {
    std::string s(LTCX_Text::Trimmed(path));
    for (char& c : s)
        if (c == '\\') c = '/';
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

bool Is_File(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(LTCX_Files::To_Path(path), ec);
}

int This_Year() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year + 1900;
}

std::string Year_Cycle_Text(int year, int cycle) {
    if (year == 72) return {};
    std::string s = LTCX_Format::Fmt_I(year, 4, 4) + LTCX_Format::Fmt_I(cycle, 1);
    return s.substr(s.size() - 3);
}

void Step_Back(int& year, int& cycle) {
    if (cycle == 1) {
        cycle = 7;
        year = year == 0 ? 99 : year - 1;
    } else {
        --cycle;
    }
}

// A scratch name no other call of this process or another one uses.
std::string Unique_Scratch(const std::string& numor_text) {
    return Instrm_Data.Scratch_Dir + numor_text + "." + std::to_string(long(::getpid())) + "." +
           std::to_string(++Instrm_Data.Scratch_Serial);
}

// The compressed numor into a scratch file; the scratch path, or "" with
// the reason in the error pair.
std::string Uncompress(const std::string& compressed, const std::string& numor_text) {
    const std::string target = Unique_Scratch(numor_text);
    const std::string command(LTCX_Text::Trimmed(Instrm_Data.Uncompress_Command));
    if (command.empty()) {
        std::ifstream in(compressed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text, why;
        if (!in.good() && !in.eof()) return Report(" Cannot read the compressed numor " + compressed), std::string();
        if (!Decode_Z(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), text, why))
            return Report(" Cannot uncompress " + compressed + ": " + why), std::string();
        LTCX_Files::Output_File out(LTCX_Files::To_Path(target));
        if (out) out.Stream().write(text.data(), std::streamsize(text.size()));
        if (!out || !out.Commit()) return Report(" Cannot write the uncompressed numor " + target), std::string();
        return target;
    }
    std::vector<std::string> argv;
    std::istringstream words(command);
    for (std::string w; words >> w;) argv.push_back(w);
    argv.push_back(compressed);
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, target);
    if (!r.started || !r.exited || r.exit_code != 0) {
        std::error_code ec;
        fs::remove(target, ec);
        return Report(" Cannot uncompress " + compressed + ": " + r.message), std::string();
    }
    return target;
}

}  // namespace

void Init_Data_Root() {
    auto& st = Instrm_Data;
    // No built-in share: without VINTORDATA the root waits to be set.
    st.Data_Root = Folder(Env("VINTORDATA"));
    st.Data_Root_Exists = !st.Data_Root.empty() && Directory_Exists(st.Data_Root);
}

void Init_Scratch_Directory() {
    auto& st = Instrm_Data;
    std::string s;
    for (const char* name : {"TEMP", "TMP", "USERPROFILE", "TMPDIR"})
        if (s.empty()) s = Env(name);
    if (s.empty()) {
        std::error_code ec;
        s = fs::temp_directory_path(ec).string();
    }
    st.Scratch_Dir = Folder(s);
    st.Scratch_Dir_Exists = !st.Scratch_Dir.empty() && Directory_Exists(st.Scratch_Dir);
}

void Initialize_Data_Directory() {
    Init_Data_Root();
    Init_Scratch_Directory();
}

void Set_Data_Root_Directory(std::string_view path) {
    auto& st = Instrm_Data;
    Init_Err_InstrmData();
    if (LTCX_Text::Len_Trim(path) == 0) {
        st.Data_Root.clear();
        st.Data_Root_Exists = true;
        return;
    }
    st.Data_Root = Folder(path);
    st.Data_Root_Exists = Directory_Exists(st.Data_Root);
    if (!st.Data_Root_Exists) Report("The Vintor directory: '" + st.Data_Root + "' doesn't exist");
}

void Set_Instrm_Directory(std::optional<std::string_view> working_dir, std::optional<std::string_view> instrument,
                          std::optional<int> year, std::optional<int> cycle) {
    auto& st = Instrm_Data;
    Init_Err_InstrmData();
    if (working_dir) {
        if (LTCX_Text::Len_Trim(*working_dir) == 0) {
            st.Instrm_Dir.clear();
            return void(Report("Provided working directory string is empty"));
        }
        st.Instrm_Dir = Folder(*working_dir);
    } else {
        if (!instrument) return void(Report("A working directory or an instrument name must be at least provided."));
        if (LTCX_Text::Len_Trim(*instrument) == 0) return void(Report("An instrument name must be at least provided"));
        const std::string ins(LTCX_Text::Trimmed(*instrument));
        st.Instrm_Dir = year && cycle ? st.Data_Root + Year_Cycle_Text(*year % 100, *cycle) + "/" + ins + "/"
                                      : st.Data_Root + "data/" + ins + "/";
    }
    st.Instrm_Dir_Exists = Directory_Exists(st.Instrm_Dir);
    if (!st.Instrm_Dir_Exists) {
        Report("The INSTRM directory: '" + st.Instrm_Dir + "' doesn't exist");
        st.Instrm_Dir.clear();
    }
}

void Set_Instrm_Geometry_Directory(std::optional<std::string_view> path) {
    auto& st = Instrm_Data;
    if (!path) {
        st.Instrm_Geom_Dir.clear();
        st.Instrm_Geom_Dir_Exists = true;
        return;
    }
    st.Instrm_Geom_Dir = Folder(*path);
    Init_Err_InstrmData();
    st.Instrm_Geom_Dir_Exists = Directory_Exists(st.Instrm_Geom_Dir);
    if (!st.Instrm_Geom_Dir_Exists) {
        Report("The INSTRM Geometry directory doesn't exist, current directory assumed");
        st.Instrm_Geom_Dir.clear();
    }
}

void Set_Uncompress_Command(std::string_view command) {
    Instrm_Data.Uncompress_Command = std::string(LTCX_Text::Trimmed(command.substr(0, std::min<std::size_t>(512, command.size()))));
}

void Next_Year_Cycle(std::string& text, std::optional<bool> first, std::optional<int> current_year) {
    auto& st = Instrm_Data;
    if (first) {
        if (*first) {
            st.Search_Year = current_year.value_or(This_Year()) % 100;
            st.Search_Cycle = 7;
        }
    } else {
        Step_Back(st.Search_Year, st.Search_Cycle);
    }
    text = Year_Cycle_Text(st.Search_Year, st.Search_Cycle);
}

void Locate_Numor_File(int numor, std::string_view instrument, std::string& path, std::optional<int> year,
                       std::optional<int> cycle, std::string* archive_path, std::optional<int> current_year) {
    auto& st = Instrm_Data;
    path.clear();
    if (archive_path) archive_path->clear();
    if (!st.Data_Root_Exists) Initialize_Data_Directory();
    if (!st.Scratch_Dir_Exists) Init_Scratch_Directory();
    if (!st.Data_Root_Exists || !st.Scratch_Dir_Exists) return;
    const std::string numor_text = Six_Digits(numor);
    std::string ins(instrument);
    LTCX_Text::Adjust_Left(ins);
    ins = std::string(LTCX_Text::Trimmed(ins.substr(0, std::min<std::size_t>(8, ins.size()))));
    LTCX_String_Utilities::LCase(ins);
    std::string sub;
    for (const char* s : {"vr2", "vr0", "vr6", "vra", "vr9", "vr8"})
        if (ins == s) sub = ins + "_" + numor_text.substr(1, 1) + "/";
    auto candidate = [&](const std::string& folder) { return st.Data_Root + folder + "/" + ins + "/" + sub + numor_text; };
    // A plain file is returned; a compressed one is uncompressed.
    auto take = [&](const std::string& c, bool compressed_too) {
        if (archive_path) *archive_path = c;
        if (Is_File(c)) {
            path = c;
            return true;
        }
        if (compressed_too && Is_File(c + ".Z")) {
            path = Uncompress(c + ".Z", numor_text);
            if (archive_path) *archive_path = path.empty() ? std::string() : c + ".Z";
            return true;
        }
        return false;
    };
    if (year && cycle && take(candidate(Year_Cycle_Text(*year % 100, *cycle)), true)) return;
    if (take(candidate("data"), false) || take(candidate("data-1"), false)) return;
    st.Search_Year = current_year.value_or(This_Year()) % 100;
    st.Search_Cycle = 7;
    for (std::string text = Year_Cycle_Text(st.Search_Year, st.Search_Cycle); !text.empty();) {
        if (take(candidate(text), true)) return;
        Step_Back(st.Search_Year, st.Search_Cycle);
        text = Year_Cycle_Text(st.Search_Year, st.Search_Cycle);
    }
    path.clear();
    if (archive_path) archive_path->clear();
}

void Count_Numor_Lines(std::string_view file, int& header_lines, int& frame_lines) {
    Init_Err_InstrmData();
    header_lines = 0;
    frame_lines = 1;
    const std::string name(LTCX_Text::Trimmed(file));
    std::ifstream in(name, std::ios::binary);
    if (!Is_File(name) || !in) return void(Report(" The file " + name + " does not exist."));
    std::string line;
    auto separator = [&] { return line.compare(0, 10, "SSSSSSSSSS") == 0; };
    bool found = false;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (separator()) {
            found = true;
            break;
        }
        ++header_lines;
    }
    if (header_lines == 0) return void(Report(" " + name + " has no header."));
    while (found && LTCX_Lines::Get_Line(in, line) && !separator()) ++frame_lines;
    if (frame_lines == 1) Report(" " + name + " has no frame.");
}

}  // namespace LTCX_Vintor_Instrm_Data
