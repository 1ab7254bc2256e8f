// The .red control file: GQuillane's own reader and the writer whose lines
// quillane's reader expects (title, input file and output code first).
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/structure_records.hpp"
#include "gquillane/gquillane.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"

namespace GQuillane {

using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

namespace {

constexpr std::size_t Record_Length = 512;

std::string Left(std::string_view s) {
    const std::size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// A text value of a line: no leading blanks, and no blanks or carriage
// returns at its end, which the writer would drop or the reader take for
// the line end.
std::string Text_Value(std::string_view s) {
    std::string t = Left(s);
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    return t;
}

std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return Text_Value(s);
}

std::string Columns(std::string_view line, std::size_t from, std::size_t to) {
    if (line.size() < from) return {};
    return std::string(line.substr(from - 1, to - from + 1));
}

}  // namespace

bool Exact_Numbers(std::string_view text, std::span<float> v) {
    std::array<float, 32> f{};
    std::array<int, 32> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(text, f, iv, n);
    if (LTCX_String_Utilities::ERR_String || n != int(v.size())) return false;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!std::isfinite(f[k])) return false;
        v[k] = f[k];
    }
    return true;
}

namespace {

bool First_Numbers(std::string_view text, std::span<float> v) {
    std::array<float, 32> f{};
    std::array<int, 32> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(text.substr(0, std::min<std::size_t>(text.size(), 512)), f, iv, n);
    if (n < int(v.size())) return false;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!std::isfinite(f[k])) return false;
        v[k] = f[k];
    }
    return true;
}

std::string Matrix_Text(const Mat9& m, int w) {
    std::string s;
    for (float x : m) s += Fmt_F_Wide(x, w, 4);
    return s;
}

void Note_Unread(std::vector<std::string>* unread, std::size_t k, const std::string& line) {
    if (unread) unread->push_back("line " + std::to_string(k + 1) + ": " + std::string(LTCX_Text::Trimmed(line)));
}

// The twin block after a TWIN line; `k` is the index of that line. Reading
// stops at TWIN_end or the end of the lines. The domain lines of a block
// of rotations (kind 4) are also kept as they stand, to be written back.
bool Load_Twin_Block(std::span<const std::string> lines, std::size_t& k, Job_Settings& job, std::string& error,
                     std::vector<std::string>* unread) {
    // A block is the whole law, as quillane reads it: what an earlier block
    // (or the form before the file was read) held of one is not kept.
    job.twin_name.clear();
    job.diffractometer.clear();
    job.twin_kind = 0;
    job.domain_group.clear();
    job.has_group = false;
    job.domain_count = 0;
    job.domains = {};
    job.ub = job.ub_transformation = {};
    job.has_ub = job.has_trf = false;
    job.rotation_lines.clear();
    bool typed = false;
    auto fail = [&](const std::string& what) {
        error = "Error reading the TWIN law file, item: " + what;
        return false;
    };
    for (++k; k < lines.size(); ++k) {
        const std::string line = Left(lines[k]);
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        const std::size_t bang = line.find('!');
        const std::string effective(LTCX_Text::Trimmed(std::string_view(line).substr(0, bang)));
        const std::string item = Columns(line, 1, 8);
        const std::string values = effective.size() > 8 ? effective.substr(8) : std::string();
        if (item == "TWIN_nam") {
            job.twin_name = Cut(Left(line.size() > 8 ? line.substr(8) : std::string()), 80);
        } else if (item == "TWIN_typ") {
            std::array<float, 1> v{};
            if (!First_Numbers(values, v)) return fail("TWIN_typ");
            if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > 4) {
                error = "Illegal TWIN_typ: It should be 1,2,3 or 4!";
                return false;
            }
            job.twin_kind = int(v[0]);
            typed = true;
        } else if (item == "TWIN_trf") {
            if (!First_Numbers(values, job.ub_transformation)) return fail("TWIN_trf");
            job.has_trf = true;
        } else if (item == "TWIN_mat") {
            if (job.domain_count >= Max_Domains) {
                error = "More than 24 TWIN_mat lines in the TWIN law";
                return false;
            }
            if (!First_Numbers(values, job.domains[std::size_t(job.domain_count)])) return fail("TWIN_mat");
            ++job.domain_count;
            job.rotation_lines.push_back(std::string(LTCX_Text::Trimmed(line)));
        } else if (item == "TWIN_ubm") {
            if (!First_Numbers(values, job.ub)) return fail("TWIN_ubm");
            job.has_ub = true;
        } else if (item == "TWIN_mac") {
            job.diffractometer = Cut(Left(values), 20);
        } else if (item == "TWIN_spg") {
            job.domain_group = Text_Value(values);
            job.has_group = true;
        } else if (item == "TWIN_rot" || item == "TWIN_uma") {
            job.rotation_lines.push_back(std::string(LTCX_Text::Trimmed(line)));
        } else if (item == "TWIN_end") {
            break;
        } else {
            Note_Unread(unread, k, line);
        }
    }
    // A law without its kind could be saved but never read again.
    if (!typed) return fail("TWIN_typ (missing)");
    if (job.twin_kind != 4) job.rotation_lines.clear();
    return true;
}

}  // namespace

bool Parse_Control_File(std::span<const std::string> raw, Job_Settings& job, std::string& error,
                        std::vector<std::string>* unread) {
    std::vector<std::string> lines;
    lines.reserve(raw.size());
    for (std::string s : raw) {
        // Every carriage return that ends a line is its line end (a file
        // moved between systems more than once), none is part of a name.
        while (!s.empty() && s.back() == '\r') s.pop_back();
        lines.push_back(std::move(s));
    }
    bool titled = false, input_named = false, output_named = false;
    std::vector<bool> skipped(lines.size(), false);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // quillane reads indented keyword lines, so they are read here too.
        const std::string line = Left(lines[k]);
        if (line.empty() || line[0] == '!') continue;
        const std::string key = LTCX_String_Utilities::U_Case(Columns(line + "     ", 1, 5));
        // The first line is the title whole, whatever it starts with (a
        // title "Cell of ..." is no CELL line); only GQuillane's own "TITLE "
        // head is cut from it.
        if (k == 0 && !(line.starts_with("TITLE") && (line.size() == 5 || line[5] == ' '))) {
            Note_Unread(unread, k, line);
            skipped[k] = true;
            continue;
        }
        const std::string where = " (line " + std::to_string(k + 1) + ")";
        auto after_blank = [&] {
            const std::size_t b = line.find(' ');
            return b == std::string::npos ? std::string() : Text_Value(line.substr(b + 1));
        };
        auto bad = [&](const std::string& what) {
            error = "Error reading the " + what + "!" + where;
            return false;
        };
        if (key == "TITLE") {
            job.title = Cut(Left(Columns(line, 6, Record_Length)), 80);
            titled = true;
        } else if (key == "INPFI") {
            job.input_file = after_blank();
            input_named = true;
        } else if (key == "OUTFI") {
            job.output_code = after_blank();
            output_named = true;
            // The dialog's code is what the next save writes as OUTFIL.
            job.code = job.output_code;
        } else if (key == "KVEC ") {
            if (!First_Numbers(Columns(line, 6, Record_Length), job.kvec)) {
                error = "Error reading the propagation vector!" + where;
                return false;
            }
            job.has_k = true;
        } else if (key == "TRANS") {
            if (!First_Numbers(after_blank(), job.matrix)) return bad("transformation matrix");
            job.has_matrix = true;
        } else if (key == "SCALE") {
            std::array<float, 1> v{};
            if (!First_Numbers(Columns(line, 7, Record_Length), v)) return bad("scale factor");
            job.scale = v[0], job.has_scale = true;
        } else if (key == "SPGR ") {
            job.space_group = Cut(Left(Columns(line, 6, Record_Length)), 60);
        } else if (key == "EPSIL") {
            std::array<float, 1> v{};
            if (!First_Numbers(Columns(line, 7, Record_Length), v)) return bad("epsilon");
            job.epsilon = v[0], job.has_eps = true;
        } else if (key == "NFRDL") {
            job.friedel = false;
        } else if (key == "CELL ") {
            if (!First_Numbers(Columns(line, 6, Record_Length), job.cell)) return bad("cell parameters");
            job.has_cell = true;
        } else if (key == "WAVE ") {
            std::array<float, 1> v{};
            if (!First_Numbers(Columns(line, 6, Record_Length), v)) return bad("wavelength");
            job.wavelength = v[0], job.has_wave = true;
        } else if (key == "HKL_T") {
            std::array<float, 1> v{};
            if (!First_Numbers(Columns(line, 6, Record_Length), v) || v[0] != std::floor(v[0]) || v[0] < 0 || v[0] > 10)
                return bad("HKL_T value");
            job.hkl_type = int(v[0]);
        } else if (key == "WARN ") {
            std::array<float, 1> v{};
            if (!First_Numbers(Columns(line, 6, Record_Length), v)) return bad("WARN value");
            job.warn = v[0], job.has_warn = true;
        } else if (key == "STATI") {
            job.statistics = true;
        } else if (key == "POWDE") {
            job.powder = true;
        } else if (key == "TWIN ") {
            if (!Load_Twin_Block(lines, k, job, error, unread)) {
                error += where;
                return false;
            }
            job.twin = true;
        } else if (key == "DOMAI") {
            job.domain_average = true;
        } else {
            Note_Unread(unread, k, line);
            skipped[k] = true;
        }
    }
    // quillane takes its first three lines by their place: the title, then
    // a six-column label and the reflection file, then a label and the
    // output code (its own layout writes INPUT x and OUTPUT y). Where no
    // TITLE, INPFIL or OUTFIL line names them, they come from there, as
    // quillane reads them, and those lines are read.
    auto by_place = [&](std::size_t k, std::size_t skip) {
        if (k >= lines.size() || !skipped[k]) return std::string();
        std::string value = Text_Value(lines[k].size() > skip ? lines[k].substr(skip) : std::string());
        if (!value.empty() && unread) {
            const std::string head = "line " + std::to_string(k + 1) + ": ";
            std::erase_if(*unread, [&](const std::string& u) { return u.rfind(head, 0) == 0; });
        }
        return value;
    };
    if (!titled)
        if (std::string t = by_place(0, 0); !t.empty()) job.title = Cut(t, 80);
    if (!input_named)
        if (std::string f = by_place(1, 6); !f.empty()) job.input_file = f;
    if (!output_named)
        if (std::string c = by_place(2, 6); !c.empty()) job.output_code = job.code = c;
    return true;
}

std::string Control_File_Text(const Job_Settings& job) {
    std::ostringstream o;
    auto line = [&](std::string s) { o << LTCX_Text::Trimmed(s) << '\n'; };
    line("TITLE " + job.title);
    line("INPFIL " + job.input_file);
    line("OUTFIL " + job.code);
    if (job.has_cell) {
        std::string c;
        for (int k = 0; k < 3; ++k) c += Fmt_F_Wide(job.cell[std::size_t(k)], 12, 6);
        for (int k = 3; k < 6; ++k) c += Fmt_F_Wide(job.cell[std::size_t(k)], 12, 4);
        line("CELL " + c);
    }
    if (!LTCX_Text::Trimmed(job.space_group).empty()) line("SPGR " + job.space_group);
    if (job.has_wave) line("WAVE " + Fmt_F_Wide(job.wavelength, 12, 5));
    line("HKL_T " + Fmt_I(job.hkl_type, 4));
    if (job.has_matrix) line("TRANSF " + Matrix_Text(job.matrix, 12));
    if (!job.friedel) o << "NFRDL \n";
    if (job.has_scale) line("SCALE " + Fmt_E(job.scale, 12, 4));
    if (job.statistics) o << "STATI \n";
    if (job.powder) o << "POWDER \n";
    // E format: an epsilon below 0.00005 must not come back as 0.
    if (job.has_eps) line("EPSIL " + Fmt_E(job.epsilon, 12, 4));
    if (job.has_warn) line("WARN " + Fmt_E(job.warn, 12, 4));
    if (job.has_k) {
        std::string k;
        for (float x : job.kvec) k += Fmt_F_Wide(x, 12, 4);
        line("KVEC " + k);
    }
    if (job.domain_average) o << "DOMAIN \n";
    if (job.twin) {
        o << "TWIN \n";
        line("TWIN_nam " + job.twin_name);
        line("TWIN_typ " + Fmt_I(job.twin_kind, 4));
        if (job.twin_kind == 4 && !job.rotation_lines.empty()) {
            for (const std::string& r : job.rotation_lines) line(r);
        } else {
            if (job.has_trf) line("TWIN_trf " + Matrix_Text(job.ub_transformation, 12));
            for (int d = 0; d < job.domain_count; ++d)
                line("TWIN_mat " + Matrix_Text(job.domains[std::size_t(d)], 12));
        }
        if (job.has_ub) line("TWIN_ubm " + Matrix_Text(job.ub, 12));
        line("TWIN_mac " + job.diffractometer);
        if (job.has_group) line("TWIN_spg " + job.domain_group);
        o << "TWIN_end \n";
    }
    return o.str();
}

namespace {

// The end of a file's first line: "\r\n", "\r" or "\n" (also for a file of
// one line or none).
std::string Line_End_Of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    for (char c; in.get(c);) {
        if (c == '\n') return "\n";
        if (c == '\r') return in.get(c) && c == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

}  // namespace

std::string Path_In_Work(const GQuillane_State& st, const std::string& name) {
    if (st.working_directory.empty()) return name;
    return (std::filesystem::path(st.working_directory) / name).string();
}

bool Load_Control_File(LTCX_UI::Kit& kit, GQuillane_State& st) {
    const std::string path = Path_In_Work(st, st.control_name);
    auto fail = [&](const std::string& message) {
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages, message);
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("Cannot Found the Input Quillane File!\n" + path);
    // Taken before the read: a change while it reads is asked about too.
    const LTCX_UI::File_Stamp stamp = LTCX_UI::Stamp_Of(path);
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::File_Lines_Type file;
    LTCX_Structure_Files::Get_File_Lines(path, file);
    if (LTCX_Structure_Files::ERR_Files)
        return fail("Open procedure was impossible for the Input Quillane File!\n" +
                    std::string(LTCX_Text::Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
    Job_Settings job = st.settings;
    std::string error;
    std::vector<std::string> unread;
    if (!Parse_Control_File(std::span<const std::string>(file.line.data(), std::size_t(file.nlines)), job, error,
                            &unread))
        return fail(error + " in " + path);
    st.settings = job;
    st.line_end = Line_End_Of(path);
    st.file_named = true;
    st.unread_lines = std::move(unread);
    st.unread_file = st.unread_lines.empty() ? std::string() : std::filesystem::absolute(path, ec).string();
    st.saved_text = Control_File_Text(st.settings);
    st.stamp_file = LTCX_UI::Stamp_Name(path);
    st.stamp = stamp;
    return true;
}

namespace {

// The question before the form is written over a file read only in part.
bool May_Overwrite(LTCX_UI::Kit& kit, GQuillane_State& st, const std::string& path) {
    std::error_code ec;
    if (st.unread_lines.empty() || !std::filesystem::exists(path, ec) ||
        !std::filesystem::equivalent(path, st.unread_file, ec))
        return true;
    std::string lines;
    const std::size_t shown = std::min<std::size_t>(st.unread_lines.size(), 12);
    for (std::size_t k = 0; k < shown; ++k) lines += "\n" + st.unread_lines[k];
    if (shown < st.unread_lines.size())
        lines += "\n... and " + std::to_string(st.unread_lines.size() - shown) + " lines more";
    LTCX_UI::Message_Box box;
    box.text = "GQuillane did not read these lines of " + std::filesystem::path(path).filename().string() + ":" +
               lines + "\nSaving the form over the file loses them. Save it anyway?";
    box.caption = "Save the Quillane File";
    box.buttons = LTCX_UI::Buttons::Yes_No;
    box.icon = LTCX_UI::Icon::Exclamation;
    box.default_button = 2;
    return kit.Show_Message_Box(box) == LTCX_UI::Answer::Yes;
}

// A file without its reflection file or its output code cannot be run by
// quillane: it is written only on the user's word, told what it lacks.
bool May_Write_Incomplete(LTCX_UI::Kit& kit, const GQuillane_State& st, const std::string& path) {
    const std::string lacks = Lacking(st.settings.input_file, st.settings.code);
    if (lacks.empty()) return true;
    LTCX_UI::Message_Box box;
    box.text = "The form names no " + lacks + ": quillane cannot run " +
               std::filesystem::path(path).filename().string() + " without it. Save it anyway?";
    box.caption = "Save the Quillane File";
    box.buttons = LTCX_UI::Buttons::Yes_No;
    box.icon = LTCX_UI::Icon::Exclamation;
    box.default_button = 2;
    return kit.Show_Message_Box(box) == LTCX_UI::Answer::Yes;
}

}  // namespace

std::string Lacking(std::string_view input_file, std::string_view output_code) {
    const bool file = LTCX_Text::Trimmed(input_file).empty(), code = LTCX_Text::Trimmed(output_code).empty();
    if (file && code) return "reflection file (INPFIL) and no output code (OUTFIL)";
    if (file) return "reflection file (INPFIL)";
    if (code) return "output code (OUTFIL)";
    return {};
}

bool Save_Control_File(LTCX_UI::Kit& kit, GQuillane_State& st) {
    const std::string text = Control_File_Text(st.settings);
    const std::string path = Path_In_Work(st, st.control_name);
    std::error_code ec;
    const std::string whole = LTCX_UI::Stamp_Name(path);
    switch (LTCX_UI::Before_Writing_Over(kit, path, whole == st.stamp_file ? std::optional(st.stamp) : std::nullopt,
                                         "Save the Quillane File")) {
        case LTCX_UI::Save_Road::Cancel: return false;
        case LTCX_UI::Save_Road::Save_As: return Save_File_As(kit, st);
        case LTCX_UI::Save_Road::Write: break;
    }
    if (!May_Write_Incomplete(kit, st, path) || !May_Overwrite(kit, st, path)) return false;
    // Each line with the line end of the file read.
    std::string bytes;
    if (st.line_end == "\n") {
        bytes = text;
    } else {
        bytes.reserve(text.size() + text.size() / 16);
        for (char c : text) c == '\n' ? bytes += st.line_end : bytes += c;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream() << bytes;
    if (!out || !out.Commit()) {
        // The file by its whole path, and why (a read-only file or folder).
        LTCX_Message_Windows::Show_Error_Message(
            kit, st.messages, "Save procedure was impossible for the Input Quillane File!\n" + out.Path_And_Reason());
        return false;
    }
    st.saved_text = text;
    st.file_named = true;
    st.stamp_file = whole;
    st.stamp = LTCX_UI::Stamp_Of(path);
    if (!st.unread_lines.empty() && std::filesystem::equivalent(path, st.unread_file, ec)) st.unread_lines.clear();
    // The run's files are named after the code written as OUTFIL.
    st.settings.output_code = st.settings.code;
    return true;
}

}  // namespace GQuillane
