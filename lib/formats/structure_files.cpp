// File lines and the job description of an LCF phase.
#include "formats/lcf_reader.hpp"

#include <cmath>
#include <numbers>

#include "formats/structure_files_common.hpp"
#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "math/keyword_lines.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "math/text_files.hpp"
#include "math/files.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Text::Trimmed;

// Looks at the first 80 characters only and wants the whole first word: "end" and "END" count,
// "ENDX" does not.
bool Is_SHELX_End(std::string_view line) {
    const std::string_view word = First_Word(Strip(line.substr(0, std::min<std::size_t>(line.size(), 80))));
    return word.size() == 3 && Equal_No_Case(word, "END");
}

// The line count and name are set last, after every test has passed. Each refusal empties the
// record and sets the error, so a caller must look at the error to tell why there are no lines.
void Get_File_Lines(std::string_view filename, File_Lines_Type& file_lines, Text_Until until) {
    // One pass over the file, into the record's own strings.
    file_lines.nlines = 0;
    file_lines.name.clear();
    Init_Err_Files();
    const std::string name(Trimmed(filename));
    // A folder reads as no line, a device as one that never ends, UTF-16 as
    // lines of no word and a sparse file as gigabytes of NUL bytes: each is
    // named as what it is.
    if (const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(name), true);
        !why.empty() && !LTCX_Text_Files::Not_There(why)) {
        file_lines = File_Lines_Type{};
        LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "The file " + name + " " + why);
        return;
    }
    // A file that is not there passes the test above on purpose and is left to this call, whose
    // own message is handed on below. No lines and no error means an empty file, which gets its
    // own message.
    int count = LTCX_String_Utilities::Read_All_Lines(name, file_lines.line);
    if (count <= 0 && !LTCX_String_Utilities::ERR_String) {
        file_lines = File_Lines_Type{};
        LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "The file " + name + " contains nothing");
        return;
    }
    if (LTCX_String_Utilities::ERR_String) {
        file_lines = File_Lines_Type{};
        LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, Trimmed(LTCX_String_Utilities::ERR_String_Mess));
        return;
    }
    if (until == Text_Until::SHELX_End)
        for (std::size_t i = 0; i < file_lines.line.size(); ++i)
            if (Is_SHELX_End(file_lines.line[i])) {
                // The END line itself is kept. The cut comes before the test for bytes that are no
                // text, so whatever follows END cannot make the file refused. The count has to
                // follow the new size, as it becomes nlines.
                file_lines.line.resize(i + 1);
                count = int(i + 1);
                break;
            }
    // A line of bytes that no text holds (a damaged or binary file) is
    // refused at its place: the readers pass over lines that are none of
    // theirs, and would lose it unseen.
    for (std::size_t i = 0; i < file_lines.line.size(); ++i)
        if (LTCX_Lines::Holds_No_Text(file_lines.line[i])) {
            file_lines = File_Lines_Type{};
            // The index counts from 0 and the reported line from 1.
            Report(" The file holds bytes that are no text", name, int(i) + 1);
            return;
        }
    file_lines.nlines = count;
    file_lines.name = name;
}

// Works on text already in memory and, unlike the file reader, neither clears nor sets the error
// and makes no test of the bytes. The text must not be a view into the record's own lines, because
// they are overwritten while it is still being read.
void Get_Text_Lines(std::string_view text, File_Lines_Type& file_lines, std::string_view name) {
    // The record's strings are filled again where it held some (a text read
    // after another reuses their room), grown where it held fewer.
    file_lines.name.assign(name);
    std::vector<std::string>& lines = file_lines.line;
    std::size_t n = 0;
    std::string_view line;
    for (std::size_t from = 0; LTCX_Lines::Next_Line(text, from, line); ++n)
        if (n < lines.size()) lines[n].assign(line);
        else lines.emplace_back(line);
    // Drops the lines left from a longer text read before; without this they would pass as the end
    // of the new one.
    lines.resize(n);
    file_lines.nlines = int(n);
}

namespace {

std::string Upper_Text(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// The line from character `from` (from 1) on, or empty.
std::string_view From_Char(std::string_view line, std::size_t from) {
    return line.size() >= from ? line.substr(from - 1) : std::string_view{};
}

// d of a TOF: the positive root of TOF = dtt1 d + dtt2 d^2.
float Tof_To_D(float tof, float dtt1, float dtt2, bool& ok) {
    // A dtt2 of practically zero takes the linear form, since the root formula would divide by it.
    // The root is worked out in double because its two terms nearly cancel when dtt2 is small.
    // With dtt1 = 1000, dtt2 = 100 and TOF 1100, disc is 1440000, its root 1200, and d = 200 / 200
    // = 1. A negative disc has no real root and clears ok.
    ok = true;
    if (std::fabs(dtt2) < 1.0e-12f) return tof / dtt1;
    const double disc = double(dtt1) * dtt1 + 4.0 * double(dtt2) * tof;
    if (disc < 0.0) {
        ok = false;
        return 0.0f;
    }
    return float((std::sqrt(disc) - dtt1) / (2.0 * dtt2));
}

// Turns a 2theta range into sin(theta)/lambda, then Q = 4 pi s and d = 1 / (2 s). The lower end
// uses the first wavelength and the upper end the second, so the two s values need not come in
// rising order; d therefore takes their max and min. For 0 to 120 degrees at 1.5405, s runs from 0
// to 0.562, Q up to 7.06, and d from 0.889 to infinity.
void Angle_Ranges(Job_Description_Type& job, std::size_t k, float l1, float l2, float t_min, float t_max) {
    using LTCX_Math_General::Sind;
    const float s_min = Sind(t_min / 2.0f) / l1, s_max = Sind(t_max / 2.0f) / l2;
    job.stl_range[k] = {s_min, s_max};
    job.q_range[k] = {float(4.0 * std::numbers::pi * s_min), float(4.0 * std::numbers::pi * s_max)};
    job.d_range[k] = {0.5f / std::max(s_min, s_max), 0.5f / std::min(s_min, s_max)};
}

}  // namespace

// Works in two passes: the first notes the line numbers of each keyword, the second fills arrays
// sized from those counts. Line numbers run from 1, and a range reaching outside the lines is
// clipped to them. A bad PATT_ line returns at once, leaving later patterns at zero and the phase
// names and commands empty, so the result is whole only when no error was reported.
void Get_Job_Description(std::span<const std::string> lines, int first, int last, Job_Description_Type& job,
                         std::string_view file_name) {
    job = Job_Description_Type{};
    LTCX_String_Utilities::Init_FindFMT();
    job.title = " General Job: Latticore";
    job.pattern_count = 1;
    last = std::min<int>(last, int(lines.size()));
    std::vector<int> phase_lines, command_lines, pattern_lines;
    for (int i = std::max(first, 1); i <= last; ++i) {
        const std::string_view stripped = Strip(lines[std::size_t(i - 1)]);
        const std::string_view line = stripped.substr(0, std::min<std::size_t>(stripped.size(), 120));
        if (Starts_No_Case(line, "TITLE")) {
            // The title starts at character 7, after "TITLE" and one separator, and is put in
            // capitals. When there are several TITLE lines the last one wins.
            job.title = Upper_Text(From_Char(line, 7));
        } else if (Starts_No_Case(line, "PHASE_")) {
            phase_lines.push_back(i);
        } else if (Starts_No_Case(line, "CMDL")) {
            command_lines.push_back(i);
        } else if (Starts_No_Case(line, "PATT_")) {
            pattern_lines.push_back(i);
        }
    }
    // No PATT_ or PHASE_ line still counts as one pattern or one phase, so entry 0 exists for the
    // defaults below. Commands have no default and may be none.
    job.pattern_count = pattern_lines.empty() ? 1 : int(pattern_lines.size());
    job.phase_count = phase_lines.empty() ? 1 : int(phase_lines.size());
    job.command_count = int(command_lines.size());
    const std::size_t np = std::size_t(job.pattern_count);
    job.pattern_kind.assign(np, std::string());
    job.phase_name.assign(std::size_t(job.phase_count), std::string());
    job.command_line.assign(command_lines.size(), std::string());
    for (auto* v : {&job.stl_range, &job.q_range, &job.d_range, &job.two_theta_range, &job.energy_range,
                    &job.tof_range, &job.wavelengths})
        v->assign(np, Range_Pair{0.0f, 0.0f});
    job.wavelength_ratio.assign(np, 0.0f);
    job.dtt1.assign(np, 0.0f);
    job.dtt2.assign(np, 0.0f);

    auto text_of = [&](int i, std::size_t from) {
        const std::string_view line = Strip(lines[std::size_t(i - 1)]);
        return std::string(From_Char(line.substr(0, std::min<std::size_t>(line.size(), 120)), from));
    };
    if (pattern_lines.empty()) {
        job.pattern_kind[0] = "XRAY_2THE";
        job.wavelengths[0] = {1.5405f, 1.5405f};
        job.two_theta_range[0] = {0.0f, 120.0f};
        Angle_Ranges(job, 0, 1.5405f, 1.5405f, 0.0f, 120.0f);
    }
    for (std::size_t k = 0; k < pattern_lines.size(); ++k) {
        const int at = pattern_lines[k];
        // Character 8 follows "PATT_1 ", so "PATT_1 xray_2the 1.54" leaves "XRAY_2THE 1.54". The
        // capitals let the kind match the keys below in any letter case.
        std::string line = Upper_Text(text_of(at, 8));
        std::string format;
        LTCX_String_Utilities::Init_FindFMT(at - 1);
        std::string kind;
        float v[5] = {};
        std::string err;
        if (LTCX_String_Utilities::FindFMT(nullptr, line, "9fffff", format) != 0 ||
            !LTCX_Format::Read_Formatted(line, format, err, kind, v[0], v[1], v[2], v[3], v[4])) {
            Report(" Bad PATT_ line: a pattern kind and five numbers were expected", file_name, at);
            return;
        }
        kind = std::string(Trimmed(kind));
        // Stored for any kind; one that matches no branch below keeps its ranges at zero and
        // raises no error.
        job.pattern_kind[k] = kind;
        const std::string key =
            Upper_Text(std::string_view(kind).substr(0, std::min<std::size_t>(kind.size(), 9)));
        if (key == "XRAY_2THE" || key == "NEUT_2THE" || key == "XRAY_SXTA" || key == "NEUT_SXTA") {
            // A wavelength not above 1.0e-6 counts as not given: the first becomes 1.5405, and the
            // second repeats the first with ratio 0, whatever ratio was written. An upper angle
            // not above the lower one becomes 120.
            const float l1 = v[0] > 1.0e-6f ? v[0] : 1.5405f;
            const bool second = v[1] > 1.0e-6f;
            const float l2 = second ? v[1] : l1;
            const float ratio = second ? v[2] : 0.0f;
            const float t_min = v[3], t_max = v[4] > v[3] ? v[4] : 120.0f;
            job.wavelengths[k] = {l1, l2};
            job.wavelength_ratio[k] = ratio;
            job.two_theta_range[k] = {t_min, t_max};
            Angle_Ranges(job, k, l1, l2, t_min, t_max);
        } else if (key == "NEUT_TOF") {
            const float dtt1 = v[0] > 1.0e-6f ? v[0] : 1000.0f, dtt2 = v[1];
            // An upper limit not above the lower one becomes twice the lower one's size, so 2000
            // and 0 give 2000 to 4000.
            const float t_min = v[2], t_max = v[3] > v[2] ? v[3] : 2.0f * std::fabs(v[2]);
            job.dtt1[k] = dtt1;
            job.dtt2[k] = dtt2;
            job.tof_range[k] = {t_min, t_max};
            bool ok1, ok2;
            const float d_min = Tof_To_D(t_min, dtt1, dtt2, ok1), d_max = Tof_To_D(t_max, dtt1, dtt2, ok2);
            if (!ok1 || !ok2) {
                Report(" Bad PATT_ line: no d-spacing gives this TOF range with these dtt1, dtt2", file_name,
                       at);
                return;
            }
            job.d_range[k] = {d_min, d_max};
            // The ends change places because s = 0.5 / d: a d range of 2 to 4 gives 0.125 to 0.25.
            job.stl_range[k] = {0.5f / d_max, 0.5f / d_min};
            job.q_range[k] = {float(4.0 * std::numbers::pi * job.stl_range[k][0]),
                              float(4.0 * std::numbers::pi * job.stl_range[k][1])};
        } else if (key == "XRAY_ENER") {
            const float constant = v[0] > 1.0e-6f ? v[0] : 12.4f;
            job.dtt1[k] = constant;
            job.dtt2[k] = 0.0f;
            // The energies are stored as written. The replacements on the next line, 0.01 and 2.0,
            // serve only the divisions, where a zero energy would give no finite d. With both left
            // at zero and the constant 12.4, d runs from 12.4 / 2 = 6.2 to 12.4 / 0.01 = 1240; the
            // highest energy gives the smallest d.
            job.energy_range[k] = {v[2], v[3]};
            const float e_min = v[2] > 1.0e-5f ? v[2] : 0.01f, e_max = v[3] > 1.0e-5f ? v[3] : 2.0f;
            job.d_range[k] = {constant / e_max, constant / e_min};
            job.stl_range[k] = {0.5f / job.d_range[k][1], 0.5f / job.d_range[k][0]};
            job.q_range[k] = {float(4.0 * std::numbers::pi * job.stl_range[k][0]),
                              float(4.0 * std::numbers::pi * job.stl_range[k][1])};
        }
    }
    // This comes after the first pass, so a TITLE line anywhere in the range also names the single
    // default phase.
    if (phase_lines.empty())
        job.phase_name[0] = job.title;
    else
        for (std::size_t k = 0; k < phase_lines.size(); ++k) job.phase_name[k] = text_of(phase_lines[k], 8);
    // A command is what follows the CMDL word ("CMDL run" and "CMDL_1 run" alike).
    for (std::size_t k = 0; k < command_lines.size(); ++k) {
        std::string_view rest;
        // Takes the line uncut and in its own letter case, unlike the title and pattern lines,
        // which are held to 120 characters and put in capitals.
        First_Word(lines[std::size_t(command_lines[k] - 1)], &rest);
        job.command_line[k] = std::string(rest);
    }
}

}  // namespace LTCX_Structure_Files
