// READ_KVC: the frame of the reading, the head and job section, the
// instrument lines, the ranges, background points, excluded regions and
// additional scattering factors.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codes/codes.hpp"
#include "control_file/control_file.hpp"
#include "state/init_values.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "state/run_files.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

bool File_Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(LTCX_Files::To_Path(Trimmed(name)), ec);
}

bool Starts_With(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
bool Contains(std::string_view s, std::string_view word) { return s.find(word) != std::string_view::npos; }

// Leading and trailing blanks carry nothing on the lines read directly.
std::string Left_Adjusted(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }

// The running reading: the job, its lines and the shorthands of the tables.
struct Reading {
    Job_State& job;
    Kvc_Lines& in;
    Pattern_Entry& P(int n) { return job.patt.pattern[std::size_t(n - 1)]; }
    float& Value(int k, int n) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float& Code(int k, int n) { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    bool Integrated(int n) const { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }
    int Npatt() const { return job.dims.NumPATT; }
    bool Single() const { return job.kvc_frame.Single_Pattern_Layout; }
    Kvc_Records Records(int n) { return Kvc_Records_In(job, n); }
};

// ---- head ------------------------------------------------------------------------

// "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:   0.92":
// an earlier run's figures, kept when the file is written again.
void Keep_Bragg_R(Job_State& job, const Kvc_Lines& in) {
    static constexpr std::string_view phase_mark = "Data for PHASE number:", mark = "==> Current R_Bragg for Pattern#";
    auto number = [](std::string_view s, auto& v) { return LTCX_Lines::List_Value(LTCX_Text::Stripped(s), v); };
    for (const std::string& line : in.Bragg_R_Lines()) {
        const std::size_t ph_at = line.find(phase_mark), at = line.find(mark);
        if (ph_at == std::string::npos || at == std::string::npos || at < ph_at) continue;
        const std::size_t colon = line.find(':', at + mark.size());
        if (colon == std::string::npos) continue;
        const std::string_view text(line);
        int p = 0, n = 0;
        float rb = 0.0f;
        const std::size_t p_from = ph_at + phase_mark.size(), n_from = at + mark.size();
        if (!number(text.substr(p_from, at - p_from), p) || !number(text.substr(n_from, colon - n_from), n) ||
            !number(text.substr(colon + 1), rb))
            continue;
        if (p >= 1 && p <= std::min(job.kvc.Nph, NPHT) && n >= 1 && n <= job.dims.NumPATT && rb >= 0.0f)
            job.kvc_frame.Bragg_R(p, n) = rb;
    }
}

bool Read_Head_Comments(Reading& r, std::string& first_data_line) {
    static constexpr std::string_view Chi2_Text = "! Current global Chi2 (Bragg contrib.) = ";
    static constexpr std::string_view Files_Text = "! Files => DAT-file: ", Kvc_Text = ",  KVC-file: ";
    std::string line;
    for (;;) {
        if (!r.in.Raw(line))
            return r.in.Fail({" The control file ends before its job line"});
        line = Left_Adjusted(line);
        if (line.empty() || line[0] != '!') break;
        if (Starts_With(line, Files_Text)) {
            const std::size_t end = line.rfind(Kvc_Text);
            if (end != std::string::npos && end >= Files_Text.size())
                r.job.kvc_frame.Data_File_Named = line.substr(Files_Text.size(), end - Files_Text.size());
        }
        if (Contains(line, Chi2_Text)) {
            float chi2 = 0.0f;
            if (line.size() > Chi2_Text.size() && Read_Free(std::string_view(line).substr(Chi2_Text.size()), std::span<float>(&chi2, 1)))
                r.job.kvc_frame.Chi2_Read = chi2;
        }
    }
    first_data_line = line;
    return true;
}

// The largest weight of a pattern relative to the others; the smallest taken
// as given is 1E-4.
constexpr double Max_Pattern_Weight = 1.0e4;

// The numbers at the head of `text`, at most `count`, up to its first word
// that is no number at all (a comment): false when a word written as a
// number (nan, inf, 0x10, 1x) is none.
bool Leading_Numbers(std::string_view text, std::size_t count, std::vector<double>& out) {
    out.clear();
    std::size_t pos = 0;
    const auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (out.size() < count) {
        while (pos < text.size() && sep(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        while (pos < text.size() && !sep(text[pos])) ++pos;
        const std::string_view word = text.substr(start, pos - start);
        if (!LTCX_Number_Words::Looks_Numeric(word)) break;
        double v = 0.0;
        if (!LTCX_Number_Words::Read_Real(word, v)) return false;
        out.push_back(v);
    }
    return !LTCX_Lines::Decimal_Comma_Before(text, pos);
}

// The NPATT line and the W_PAT line after it.
bool Read_Npatt_Lines(Reading& r, const std::string& line) {
    Kvc_Frame& f = r.job.kvc_frame;
    // The count and then the pattern flags after the keyword, however they
    // are spaced: "NPATT 2 1 0" keeps its 0 as the written form does.
    const std::string_view numbers = std::string_view(line).substr(5);
    int count = 0;
    if (!Read_Free(numbers, std::span<int>(&count, 1)))
        return r.in.Fail({" Error reading the number of patterns of the NPATT line"});
    if (count < 1 || count > r.job.npatt)
        return r.in.Fail({" Number of patterns:" + Fmt_I(count, 6), " Maximum number of patterns:" + Fmt_I(r.job.npatt, 6),
                          " Wrong number of patterns in the NPATT line"});
    r.job.dims.NumPATT = count;
    if (const std::string_view bad = LTCX_Lines::Unfit_Single(line); !bad.empty())
        return r.in.Fail({" The value " + std::string(bad) + " of the NPATT line is no finite number"});
    // The flags: 1 or 0 for each pattern; a line that gives fewer (or none)
    // refines every pattern. A number that is neither refuses the line.
    // They follow the count, wherever it stands (the written line has it in
    // columns 8-12, a line by hand as it comes).
    std::size_t after = line.find_first_not_of(" \t,", 5);
    after = after == std::string::npos ? line.size() : line.find_first_of(" \t,", after);
    if (after == std::string::npos) after = line.size();
    std::vector<double> flags;
    if (!Leading_Numbers(std::string_view(line).substr(after), std::size_t(count), flags))
        return r.in.Fail({" => A flag of the NPATT line does not read (1: refined, 0: excluded for each pattern)"});
    for (double v : flags)
        if (v != 0.0 && v != 1.0)
            return r.in.Fail({" => A flag of the NPATT line is neither 1 (refined) nor 0 (excluded)"});
    if (flags.size() == std::size_t(count))
        for (std::size_t n = 0; n < flags.size(); ++n) f.Pattern_Refined[n] = int(flags[n]);
    else
        std::fill(f.Pattern_Refined.begin(), f.Pattern_Refined.end(), 1);

    std::string w;
    if (!r.in.Raw(w)) return r.in.Fail({" The control file ends after the NPATT line"});
    // Only a W_PAT line gives weights: anything else is the next line of the file.
    std::string key = Left_Adjusted(w).substr(0, 5);
    LTCX_Ascii::To_Upper(key);
    std::span<float> weights(f.Pattern_Weight.data(), std::size_t(count));
    if (key != "W_PAT") {
        r.in.Give_Back(w);
        std::fill(weights.begin(), weights.end(), 1.0f);
        return true;
    }
    // A weight below 1E-4 (or one not given) is taken as 1; one that does
    // not read, or above Max_Pattern_Weight, refuses the line: the patterns'
    // weights are normalised, and such a weight leaves the others none.
    const std::string text = Left_Adjusted(w);
    if (const std::string_view bad = LTCX_Lines::Unfit_Single(std::string_view(text).substr(5)); !bad.empty())
        return r.in.Fail({" The weight " + std::string(bad) + " of the W_PAT line is no finite number"});
    std::vector<double> given;
    if (!Leading_Numbers(std::string_view(text).substr(5), std::size_t(count), given))
        return r.in.Fail({" => A weight of the W_PAT line does not read"});
    for (double v : given)
        if (v > Max_Pattern_Weight)
            return r.in.Fail({" => A weight of the W_PAT line is above 10000"});
    std::fill(weights.begin(), weights.end(), 1.0f);
    if (given.size() == weights.size())
        for (std::size_t n = 0; n < given.size(); ++n) weights[n] = float(given[n]);
    return true;
}

// The data-file name of pattern 1 asked for when the shell gave none.
void Ask_Data_File(Reading& r) {
    Shell_State& sh = r.job.shell;
    WRITE_MESSAGE(r.job, "==> Give the name of data file (yy for yy.dat)  ");
    WRITE_MESSAGE(r.job, "                           (yy.uxd, or yy.acq)  ");
    WRITE_MESSAGE(r.job, "                 (<cr> =" + std::string(Trimmed(sh.CODEFIL[0])) + "): ");
    std::string reply;
    READ_REPLY(r.job, reply);
    if (Trimmed(reply).empty()) {
        sh.CODEFIL[1] = sh.CODEFIL[0];
        sh.DATA_EXT[1].clear();
        r.job.kvc_frame.Data_Name_Defaulted = sh.CODEFIL[1];
        return;
    }
    Split_Data_Name(Left_Adjusted(reply), sh.CODEFIL[1], sh.DATA_EXT[1]);
}

// ---- job lines -------------------------------------------------------------------

// WGHT lines: the single-pattern layout keeps the last of several; the
// multi-pattern layout gives each pattern with Iwg 3 the next one.
bool Read_Wght(Reading& r, int n, bool keep_reading) {
    Pattern_Entry& p = r.P(n);
    std::string line;
    while (r.in.Raw(line)) {
        if (!line.empty() && line[0] == '!') continue;
        const std::string_view key = std::string_view(line).substr(0, 4);
        if (key != "WGHT" && key != "Wght" && key != "wght") {
            r.in.Give_Back(line);
            return true;
        }
        const std::string_view rest = std::string_view(line).substr(4);
        if (const std::string_view bad = LTCX_Lines::Unfit_Single(rest); !bad.empty())
            return r.in.Fail({" The coefficient " + std::string(bad) + " of the WGHT line is no finite number"});
        std::array<float, 6> w{};
        if (Read_Free(rest, w)) {
            p.Wght = w;
            // The word after the six values: "refine" frees them, anything else not.
            std::size_t pos = 0;
            std::string_view text = rest;
            for (int k = 0; k < 6; ++k) {
                pos = text.find_first_not_of(" \t,", pos);
                pos = text.find_first_of(" \t,", pos);
            }
            const std::string word =
                pos == std::string_view::npos ? std::string() : Left_Adjusted(std::string(text.substr(pos)));
            p.Wght_Refine = Starts_With(word, "refine");
        } else {
            p.Wght = {r.Single() ? 0.1f : 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f};
            p.Wght_Refine = false;
        }
        if (!keep_reading) return true;
    }
    return true;
}

bool Read_Job_Lines(Reading& r) {
    Run_Scalars& k = r.job.kvc;
    if (r.Single()) {
        Pattern_Entry& p = r.P(1);
        if (!r.in.Read_Fields(Kvc_Block::Job_Line, Kvc_Line::Single, r.Records(1))) return false;
        r.in.Note(Kvc_Item::Job, 0);
        r.in.Note(Kvc_Item::Job, 1);
        if (p.Uni == 10 && k.Cry == 0) k.Cry = 1;
        if (p.Iwg == 3 && !Read_Wght(r, 1, true)) return false;
    } else {
        if (!r.in.Read_Fields(Kvc_Block::Job_Line, Kvc_Line::Multi_Job, r.Records(1))) return false;
        r.in.Note(Kvc_Item::Job, 0);
        for (int n = 1; n <= r.Npatt(); ++n) {
            Pattern_Entry& p = r.P(n);
            if (!r.in.Read_Fields(Kvc_Block::Job_Line, Kvc_Line::Multi_Pattern, r.Records(n))) return false;
            r.in.Note(Kvc_Item::Job, n);
            if (p.Int != 0) r.job.shell.INTEGRATED_DATA[std::size_t(n)] = true;
        }
        for (int n = 1; n <= r.Npatt(); ++n)
            if (r.P(n).Iwg == 3 && !Read_Wght(r, n, false)) return false;
    }
    k.Opt = k.Opt == 1 ? 1 : 0;
    k.Aut = k.Aut == 1 ? 1 : 0;
    // Nor names one of the preferred-orientation models 0 to 3: any other
    // would stop the cycles at their first reflection, far from its line.
    for (int n = 1; n <= r.Npatt(); ++n)
        if (const int nor = r.P(n).Nor; nor < 0 || nor > 3)
            return r.in.Fail_At(r.job.kvc_places.Line(Kvc_Item::Job, n),
                                {" => Nor of pattern " + std::to_string(n) +
                                 " names no preferred-orientation model (0 to 3): " + std::to_string(nor)});
    // Uni names the abscissa (2theta, time of flight, energy, Q, S, or
    // integrated intensities): any other would read the pattern as none of
    // them and stop far from its line (no reflection reaches the points).
    for (int n = 1; n <= r.Npatt(); ++n)
        if (const int uni = r.P(n).Uni; !(uni >= 0 && uni <= 4) && uni != 10)
            return r.in.Fail_At(r.job.kvc_places.Line(Kvc_Item::Job, n),
                                {" => Uni of pattern " + std::to_string(n) +
                                 " names no kind of abscissa (0 to 4, or 10): " + std::to_string(uni)});
    // Cry names the run mode by its size (least squares, integrated
    // intensities, Monte Carlo, annealing, calculation); a larger one would
    // read the lines after it in a layout of none of them.
    if (std::abs(k.Cry) > 4)
        return r.in.Fail_At(r.job.kvc_places.Line(Kvc_Item::Job, 0),
                            {" => Cry names no run mode (-4 to 4): " + std::to_string(k.Cry)});
    for (int n = 1; n <= r.Npatt(); ++n) {
        Pattern_Entry& p = r.P(n);
        p.Debye_Scherrer = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
    }
    if (k.Cry >= 1) r.job.shell.INTEGRATED_DATA[1] = true;
    if (k.Cry == 3) ALLOCATE_Y_SIMANNEAL(r.job);
    return true;
}

bool Read_Data_Files(Reading& r) {
    Shell_State& sh = r.job.shell;
    for (int n = 1; n <= r.Npatt(); ++n) {
        std::string line;
        if (!r.in.Raw_Data(line))
            return r.in.Fail({" Error reading the name of data file of pattern " + Fmt_I(n, 3)});
        if (sh.SEQ_MODE == 1 && !sh.MULTI_PATTERN) {
            sh.CODEFIL[std::size_t(n)] = sh.CODEFIL[1];
            sh.DATA_EXT[std::size_t(n)] = sh.DATA_EXT[1];
            continue;
        }
        std::string name, ext;
        Split_Data_Name(line, name, ext);
        // A calculated powder pattern reads no data file: the name on its
        // line (blank, or one that names no file) is kept as it stands for
        // the names of the pattern and for the writer.
        const Pattern_Entry& p = r.P(n);
        const bool needs_file = !p.Calculated() || r.Integrated(n) || p.Uni == 10;
        // The files a control file names are taken from its own folder (and
        // named so again when it is written back).
        if (!Trimmed(name).empty()) name = LTCX_Files::Beside_Job(r.in.File(), Trimmed(name));
        if (needs_file && ext.empty()) ext = File_Exists(name + ".dat") ? ".dat" : ".int";
        const std::string file = std::string(Trimmed(name)) + std::string(Trimmed(ext));
        if (needs_file && !File_Exists(file))
            return r.in.Fail({" The data file: " + LTCX_Files::Whole_Path(file) + " " +
                              LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(file), "does not exist!") +
                              " -> Pattern#" + Fmt_I(n, 3)});
        sh.CODEFIL[std::size_t(n)] = name;
        sh.DATA_EXT[std::size_t(n)] = ext;
    }
    return true;
}

void Run_Wide_Adjustments(Reading& r) {
    Run_Scalars& k = r.job.kvc;
    if (k.Cry != 0) {
        r.job.dims.NumPATT = 1;
        for (Pattern_Entry& p : r.job.patt.pattern) p.Npr = p.Nba = p.Nex = p.Res = p.Ste = 0;
        k.Dum = 0;
    }
    if (k.Dum == 3)
        for (Pattern_Entry& p : r.job.patt.pattern) p.Dum_Factor = 1.0f;
    if (k.Nph == 0) k.Nph = 1;
}

// A resolution kind the pattern's routines use: the formulas 1, 2, 3 and
// -1 and the tables 4 and 8 of angle or energy; a time-of-flight pattern
// reads its own layout for any kind but the two tables.
bool Resolution_Kind_Used(const Pattern_Entry& p) {
    if (p.Uni == 1) return p.Res != 4 && p.Res != 8;
    return p.Res == 1 || p.Res == 2 || p.Res == 3 || p.Res == -1 || p.Res == 4 || p.Res == 8;
}

bool Read_Resolution_Names(Reading& r) {
    for (int n = 1; n <= r.Npatt(); ++n) {
        const Pattern_Entry& p = r.P(n);
        if (p.Res == 0) continue;
        // Any other kind would be read and then give the reflections no
        // width at all.
        if (!Resolution_Kind_Used(p))
            return r.in.Fail_At(r.job.kvc_places.Line(Kvc_Item::Job, n),
                                {" => Res of pattern " + std::to_string(n) + " names no resolution function of " +
                                 (p.Uni == 1 ? std::string("a time-of-flight pattern (any but the tables 4 and 8): ")
                                             : std::string("this pattern (1, 2, 3, -1, 4 or 8): ")) +
                                 std::to_string(p.Res)});
        std::string line;
        if (!r.in.Raw_Data(line))
            return r.in.Fail({" Error reading the name of resolution file of pattern " + Fmt_I(n, 3)});
        std::string& name = r.job.shell.IRF_FILE_NAME[std::size_t(n)];
        name = LTCX_Files::Beside_Job(r.in.File(), Trimmed(line));
        if (!File_Exists(name))
            return r.in.Fail({" The IRF file: " + LTCX_Files::Whole_Path(name) + " " +
                              LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(name), "does not exist!") +
                              " -> Pattern#" + Fmt_I(n, 3)});
    }
    return true;
}

// Signs and bounds of the per-pattern counts, then the resolution files.
bool Check_Pattern_Counts(Reading& r) {
    for (int n = 1; n <= r.Npatt(); ++n) {
        Pattern_Entry& p = r.P(n);
        p.Nba_Sign = p.Nba < 0 ? -1 : 1;
        p.Nba = std::abs(p.Nba);
        if (p.Nba > IBACP)
            return r.in.Fail({"         Number of backg. points/pattern:" + Fmt_I(p.Nba, 4),
                              " Maximum Number of backg. points/pattern:" + Fmt_I(IBACP, 4), " Too many background points "});
        if (p.Nex > IEXCL || p.Nex < 0)
            return r.in.Fail({"          Number of excl. regions/pattern: " + Fmt_I(p.Nex, 4),
                              "  Maximum number of excl. regions/pattern: " + Fmt_I(IEXCL, 4), " Too many excluded regions "});
        if (std::abs(p.Nsc) > N_SPE)
            return r.in.Fail({"   Number of scattering factors/pattern: " + Fmt_I(std::abs(p.Nsc), 4),
                              " Maximum number of scatt. factors/pattern: " + Fmt_I(N_SPE, 4),
                              " Too many additional scattering factors "});
        if (p.Res != 0) {
            READ_IRF(r.job, n, r.in.Echo());
            if (r.job.run.RUN_ERROR || !r.job.run.pending.empty()) return false;
        }
    }
    if (r.job.kvc.Nph > NPHT || r.job.kvc.Nph < 0)
        return r.in.Fail({" Number of phases:" + Fmt_I(r.job.kvc.Nph, 4), " Maximum number of phases:" + Fmt_I(NPHT, 4),
                          " Too many phases "});
    return true;
}

bool Read_Spr_Name(Reading& r, int n) {
    Pattern_Entry& p = r.P(n);
    if (p.Res != 0 && p.Ioc == 0) p.Ioc = 1;
    std::string& name = r.job.shell.TEMP_FILE[std::size_t(n)];
    if (p.Ipr == -2) {
        std::string line;
        if (!r.in.Raw_Data(line))
            return r.in.Fail({" Error reading the name of *.spr file of pattern " + Fmt_I(n, 3)});
        name = LTCX_Files::Beside_Job(r.in.File(), Trimmed(line));
    } else if (p.Ipr == -1) {
        name = r.job.shell.CODEFIL[0];
    }
    return true;
}

bool Read_Output_Flags(Reading& r, std::optional<int> plot_request) {
    Run_Scalars& k = r.job.kvc;
    if (r.Single()) {
        if (!r.in.Read_Fields(Kvc_Block::Output_Flags, Kvc_Line::Single, r.Records(1))) return false;
        r.in.Note(Kvc_Item::Output_Flags, 0);
        r.in.Note(Kvc_Item::Output_Flags, 1);
        if (!Read_Spr_Name(r, 1)) return false;
    } else {
        if (!r.in.Read_Fields(Kvc_Block::Output_Flags, Kvc_Line::Multi_Job, r.Records(1))) return false;
        r.in.Note(Kvc_Item::Output_Flags, 0);
        for (int n = 1; n <= r.Npatt(); ++n) {
            if (!r.in.Read_Fields(Kvc_Block::Output_Flags, Kvc_Line::Multi_Pattern, r.Records(n))) return false;
            r.in.Note(Kvc_Item::Output_Flags, n);
            if (!Read_Spr_Name(r, n)) return false;
        }
    }
    if (plot_request) {
        bool any = false;
        // -4 is the live plot with the stop file: it must stay -4.
        for (int n = 1; n <= r.Npatt(); ++n) any = any || std::abs(r.P(n).Ls2) == 4;
        if (!any && *plot_request == 1) r.P(1).Ls2 = 4;
    }
    if (std::abs(k.Cry) >= 2) {
        for (Pattern_Entry& p : r.job.patt.pattern) {
            p.Ppl = p.Ls1 = p.Ls3 = p.Ana = p.Hkl = 0;
            p.Ioc = 1;
        }
        k.Mat = k.Sho = 0;
        if (k.Cry == 4) {
            k.Nph = 1;
            int& job = r.P(1).Job;
            job = job == 0 ? 2 : job == 1 ? 3 : job == 4 ? -4 : job;
        }
    }
    if (r.job.shell.SEQ_MODE == 1) {
        Series_Flags given{k.Mat, k.Rpa, k.Sym, k.Sho, {}};
        for (int n = 1; n <= r.Npatt(); ++n) {
            const Pattern_Entry& p = r.P(n);
            given.pattern.push_back({p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls3, p.Hkl, p.Fou, p.Ana});
        }
        r.job.kvc_frame.Flags_Before_Series = std::move(given);
        k.Rpa = k.Rpa == 0 ? -2 : k.Rpa == -1 ? -4 : k.Rpa;
        k.Sym = 0;
        for (Pattern_Entry& p : r.job.patt.pattern) {
            p.Ipr = p.Ppl = p.Ls1 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
            p.Ioc = 1;
        }
        k.Mat = 0;
        k.Kvc = 1;
        k.Sho = 1;
    }
    return true;
}

// ---- instrument, range and background lines ---------------------------------------

bool Read_Wavelength_Line(Reading& r, int n) {
    Pattern_Entry& p = r.P(n);
    const Irf_Entry& irf = r.job.irf.pattern[std::size_t(n - 1)];
    // What a resolution file gave is kept over the line's values.
    const float l1 = p.Lambda1, l2 = p.Lambda2, ratio = p.Ratio, cthm = p.Cthm, rpolarz = p.Rpolarz;
    if (!r.in.Read_Fields(Kvc_Block::Wavelength_Line, Kvc_Line::Whole, r.Records(n))) return false;
    r.in.Note(Kvc_Item::Instrument, n);
    const bool res = p.Res != 0;
    if (res && irf.Has_Wave) p.Lambda1 = l1, p.Lambda2 = l2, p.Ratio = ratio;
    if (res && irf.Has_Cthm) p.Cthm = cthm;
    if (res && irf.Has_Rpolarz) p.Rpolarz = rpolarz;
    if (p.muR < 0.0f) {
        p.Iabscor = 4;
        p.muR = -p.muR;
    } else if (p.muR > 1e-4f) {
        p.Iabscor = p.Ilo == 2 ? 1 : 2;
    }
    p.Ratio_Sign = p.Ratio < 0.0f ? 1 : 0;
    p.Ratio = std::fabs(p.Ratio);
    p.Lambda1_Weight = 1.0f;
    if (p.Ratio > 0.0f && p.Ratio < 1.0f && p.muR2 < 1e-9f) p.muR2 = p.muR;
    if (p.Wdt < 3.0f) p.Wdt = 3.0f;
    READ_VARY_FIX(r.job, r.in, n);
    const Vary_Fix_Entry& vf = r.job.vary_fix.pattern[std::size_t(n - 1)];
    if (vf.Vary_Flag && Contains(vf.Vary_Text, "ratio")) {
        r.Value(Global_Slot::Lambda_Rat, n) = p.Ratio;
        r.Code(Global_Slot::Lambda_Rat, n) = 1.0f;
    }
    return true;
}

bool Read_Tof_Line(Reading& r, int n) {
    Pattern_Entry& p = r.P(n);
    if (!r.in.Read_Fields(Kvc_Block::Tof_Line, Kvc_Line::Whole, r.Records(n))) return false;
    r.in.Note(Kvc_Item::Instrument, n);
    READ_VARY_FIX(r.job, r.in, n);
    p.Lambda1 = p.Lambda2 = p.Lambda1_Weight = p.Ratio = 1.0f;
    if (p.Uni == 1) {
        if (std::abs(p.Job) == 3 || p.Prf == 1) p.Prf = 3;
        if (!Serves(Profile_Of(p.Npr), Beam::Time_Of_Flight)) p.Npr = Default_Tof_Code;
    }
    return true;
}

bool Read_Instrument_Lines(Reading& r) {
    if (r.job.kvc.Cry != 0 && r.P(1).Uni != 10) {
        for (Pattern_Entry& p : r.job.patt.pattern) {
            p.Lambda1_Weight = 1.0f;
            p.Ratio = 0.0f;
        }
        return true;
    }
    for (int n = 1; n <= r.Npatt(); ++n) {
        const int uni = r.P(n).Uni;
        if (uni == 10) {
            READ_KVC_LAUE(r.job, r.in, n);
            if (r.in.Failed() || !r.job.run.pending.empty()) return false;
        } else if (r.Integrated(n)) {
            continue;
        } else if (uni == 1 || uni == 2) {
            if (!Read_Tof_Line(r, n)) return false;
        } else if (!Read_Wavelength_Line(r, n)) {
            return false;
        }
    }
    return true;
}

// A range read for a pattern with a resolution file keeps the larger of the
// value read and the one the file gave; one read where the pattern has none
// (a single-crystal pattern's cycle line) is dropped.
bool Read_Range(Reading& r, Kvc_Line_Places line, std::size_t from, int n, bool kept) {
    const Pattern_Entry& p = r.P(n);
    std::array<float, 8> before{};
    const std::span<const Kvc_Value_Place> range = line.All().subspan(from);
    for (std::size_t i = 0; i < range.size(); ++i) before[i] = *range[i].real;
    if (!r.in.Place_Items(line)) return false;
    r.in.Note(Kvc_Item::Range, n);
    for (std::size_t i = 0; i < range.size(); ++i)
        *range[i].real = !kept ? before[i] : p.Res != 0 ? std::max(before[i], *range[i].real) : *range[i].real;
    return true;
}

bool Read_Cycle_And_Ranges(Reading& r) {
    Run_Scalars& k = r.job.kvc;
    // The single-pattern line goes on with the range of pattern 1.
    Kvc_Line_Places cycle = Kvc_Fields_Places(Kvc_Block::Cycle_Line, Kvc_Line::Multi_Job, r.Records(1));
    if (r.Single()) {
        const std::size_t from = cycle.count;
        cycle.Add(Kvc_Fields_Places(Range_Block_Of(r.P(1)), Kvc_Line::Single, r.Records(1)));
        if (!Read_Range(r, cycle, from, 1, r.P(1).Uni != 10)) return false;
    } else {
        if (!r.in.Place_Items(cycle)) return false;
        for (int n = 1; n <= r.Npatt(); ++n) {
            if (r.Integrated(n)) continue;
            if (!Read_Range(r, Kvc_Fields_Places(Range_Block_Of(r.P(n)), Kvc_Line::Whole, r.Records(n)), 0, n, true))
                return false;
        }
    }
    if (k.Eps < 0.001f) k.Eps = 0.01f;
    if (k.NCY <= 1) k.NCY = 1;
    return true;
}

bool Read_Background_Points(Reading& r) {
    for (int n = 1; n <= r.Npatt(); ++n) {
        Pattern_Entry& p = r.P(n);
        if (p.Bkpos <= 0.0f) p.Bkpos = (p.Thmax - p.Thmin) * 0.5f;
    }
    for (int n = 1; n <= r.Npatt(); ++n) {
        if (r.Integrated(n)) continue;
        Pattern_Entry& p = r.P(n);
        const int nba = p.Nba * p.Nba_Sign;
        const bool points = nba >= 2 || nba <= -6;
        // The records of the pattern made once, their entry moved along.
        Kvc_Records at = Kvc_Records_In(r.job, n);
        if (points)
            for (int i = 1; i <= p.Nba; ++i) {
                at.item = i - 1;
                if (!r.in.Read_Fields(Kvc_Block::Background_Point, Kvc_Line::Whole, at)) return false;
                if (std::fabs(r.Code(Global_Slot::Bck_0 - 1 + i, n)) > 0.5f) p.Bkg_Refined = true;
                // The interpolation walks the points upward: a point below the
                // one before it (or on it, for the spline) would give a
                // background the points do not describe.
                if (i == 1) continue;
                const float before = p.Bkg_Pos[std::size_t(i - 2)], at = p.Bkg_Pos[std::size_t(i - 1)];
                const auto number = [](float v) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_G(v, 14, 6))); };
                if (at < before || (nba <= -6 && at == before))
                    return r.in.Fail({" => Background point " + std::to_string(i) + " of pattern " + std::to_string(n) + " at " +
                                      number(at) + (nba <= -6 ? " is not beyond" : " is below") + " the point before it (" +
                                      number(before) + "): the points must ascend"});
            }
        for (at.item = 0; at.item < p.Nex; ++at.item)
            if (!r.in.Read_Fields(Kvc_Block::Excluded_Region, Kvc_Line::Whole, at)) return false;
        const Vary_Fix_Entry& vf = r.job.vary_fix.pattern[std::size_t(n - 1)];
        if (vf.Vary_Flag && Contains(vf.Vary_Text, "backgd")) {
            for (int i = 1; i <= p.Nba; ++i) {
                const float pos = points ? p.Bkg_Pos[std::size_t(i - 1)] : 0.0f;
                bool excluded = false;
                for (int j = 0; j < p.Nex; ++j)
                    excluded = excluded || (p.Exc_Low[std::size_t(j)] <= pos && pos <= p.Exc_High[std::size_t(j)]);
                if (std::fabs(r.Code(Global_Slot::Bck_0 - 1 + i, n)) < 0.05f && !excluded)
                    r.Code(Global_Slot::Bck_0 - 1 + i, n) = 1.0f;
            }
            p.Bkg_Refined = true;
        }
        if (vf.Fix_Flag && Contains(vf.Fix_Text, "backgd")) {
            for (int i = 1; i <= p.Nba; ++i) r.Code(Global_Slot::Bck_0 - 1 + i, n) = 0.0f;
            p.Bkg_Refined = false;
        }
    }
    return true;
}

bool Read_Scattering_Factors(Reading& r) {
    for (int n = 1; n <= r.Npatt(); ++n) {
        Pattern_Entry& p = r.P(n);
        if (p.Nsc == 0) continue;
        p.Scatt.assign(std::size_t(std::abs(p.Nsc)), Scatt_Factor{});
        for (int e = 0; e < std::abs(p.Nsc); ++e) {
            Scatt_Factor& s = p.Scatt[std::size_t(e)];
            std::string& label = p.Scatt_Names[std::size_t(e)];
            if (!r.in.Items("4ffi", label, s.Value1, s.Value2, s.Type)) return false;
            r.in.Note(Kvc_Item::Scattering, n, e + 1);
            label = std::string(Trimmed(label));
            const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
            if (s.Type == 0 && neutron) continue;
            if (s.Type == 0) label = LTCX_String_Utilities::L_Case(label);
            if (s.Type == 2) continue;
            if (p.Nsc < 0) {
                // Pairs until the terminator -100; a full table still has its terminator.
                for (;;) {
                    float x = 0.0f, y = 0.0f;
                    if (!r.in.Items("ff", x, y)) return false;
                    if (std::fabs(x + 100.0f) <= 1e-4f) break;
                    if (s.N_Pairs == N_SCATT_PAIRS)
                        return r.in.Fail({" More than" + Fmt_I(N_SCATT_PAIRS, 3) + " pairs in a scattering-factor table",
                                          " Too many points in the scattering-factor table of pattern# " + Fmt_I(n, 3)});
                    s.X[std::size_t(s.N_Pairs)] = x;
                    s.Y[std::size_t(s.N_Pairs)] = y;
                    ++s.N_Pairs;
                }
            } else {
                for (int skipped = 0;;) {
                    auto& c = s.Coeff;
                    if (!r.in.Items("fffffffff", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8])) return false;
                    if (std::fabs(c[2]) > 1e-6f) break;
                    if (++skipped == 60) return r.in.Fail({" Too many scattering factor entries "});
                }
            }
        }
    }
    return true;
}

// ---- plot range ------------------------------------------------------------------

bool Read_Plot_Range(Reading& r) {
    Run_Scalars& k = r.job.kvc;
    k.Pattern_to_plot = 1;
    r.P(1).Plot_Low = r.P(1).Thmin;
    r.P(1).Plot_High = r.P(1).Thmax;
    std::string line;
    while (r.in.Raw(line)) {
        if (!Contains(line, "Pattern to plot")) continue;
        if (!r.in.Raw(line)) break;
        std::array<float, 2> range{};
        int pattern = 0;
        const std::string text = Left_Adjusted(line);
        std::size_t pos = 0;
        for (int i = 0; i < 2 && pos != std::string::npos; ++i) {
            pos = text.find_first_not_of(" \t,", pos);
            pos = pos == std::string::npos ? pos : text.find_first_of(" \t,", pos);
        }
        if (Read_Free(text, range) && pos != std::string::npos && Read_Free(std::string_view(text).substr(pos), std::span<int>(&pattern, 1))) {
            // A number outside the job's patterns would index past the tables.
            if (pattern < 1 || pattern > r.Npatt()) {
                WRITE_MESSAGE(r.job, " Warning!!, the pattern to plot (" + std::to_string(pattern) + ") is not a pattern of the job: pattern 1 is plotted");
                pattern = 1;
            }
            r.P(pattern).Plot_Low = range[0];
            r.P(pattern).Plot_High = range[1];
            k.Pattern_to_plot = pattern;
        } else if (!text.empty()) {
            // Taken as absent, the range would be written back as the
            // pattern's own: a damaged line is refused where it stands.
            return r.in.Fail({" => Unreadable plot range: two limits and the pattern to plot expected in: " +
                              Fixed_Text(text, 60)});
        }
        break;
    }
    if (r.Npatt() == 1) {
        k.Pattern_to_plot = 1;
        if (k.Cry == 0) {
            for (int ph = 1; ph <= k.Nph; ++ph)
                if (r.job.phase.In_Pattern(ph, 1).Irf == 4) r.P(1).Ls2 = 0;
        } else if (r.job.phase.In_Pattern(1, 1).Irf == 0) {
            r.job.phase.In_Pattern(1, 1).Irf = 4;
        }
    }
    if (k.Pattern_to_plot == 0) k.Pattern_to_plot = 1;
    if (r.P(k.Pattern_to_plot).Ls2 == 0) r.P(k.Pattern_to_plot).Ls2 = 4;
    return true;
}

bool Reading_Stopped(const Reading& r) { return r.in.Failed() || !r.job.run.pending.empty(); }

}  // namespace

void READ_KVC(Job_State& job, std::optional<int> Plot_Request) {
    const Run_Channel* channel = job.run.files.Find(1);
    Read_Kvc_Stream(job, job.run.files.In(1),
                    channel ? channel->Name() : std::string(Trimmed(job.shell.CODEFIL[0])) + ".kvc", Plot_Request);
}

void Read_Kvc_Stream(Job_State& job, std::istream& file, const std::string& file_name, std::optional<int> Plot_Request) {
    LTCX_String_Utilities::Init_FindFMT(0);
    Kvc_Lines in(file, file_name);
    job.kvc_places.Start(file_name);
    in.Set_Places(&job.kvc_places);
    Reading r{job, in};
    Kvc_Frame& frame = job.kvc_frame;

    // 1. Start values (the reset below leaves them alone).
    frame.Single_Pattern_Layout = true;
    job.dims.NumPATT = 1;
    std::fill(frame.Pattern_Refined.begin(), frame.Pattern_Refined.end(), 1);
    std::fill(frame.Pattern_Weight.begin(), frame.Pattern_Weight.end(), 1.0f);
    frame.Chi2_Read = 1.0e8f;
    std::fill(frame.R_Bragg.begin(), frame.R_Bragg.end(), 0.0f);
    frame.Flags_Before_Series.reset();
    frame.Data_File_Named.clear();
    frame.Data_Name_Defaulted.clear();

    // 2. Title; the debug listing when it asks for one.
    std::string title;
    if (!in.Raw(title)) {
        in.Fail_Code(-2, {"  Error reading the *.KVC at the first line"});
        return;
    }
    title = std::string(Trimmed(Fixed_Text(title, 150)));
    std::unique_ptr<LTCX_Files::Output_File> debug;
    if (Contains(LTCX_String_Utilities::L_Case(title), "print_kvc")) {
        // Beside the control file, as every other file of the run.
        debug = std::make_unique<LTCX_Files::Output_File>(
            LTCX_Files::To_Path(LTCX_Files::Beside_Job(file_name, "debug_KVC.lst")));
        if (*debug) {
            debug->Stream() << title << '\n';
            in.Set_Echo(&debug->Stream());
        }
    }
    // The debug listing is kept whether or not the reading succeeds: it is
    // there to find the line in error.
    struct Debug_Closer {
        Job_State& job;
        std::unique_ptr<LTCX_Files::Output_File>& file;
        ~Debug_Closer() {
            if (file && *file) Commit_Run_Output(job, *file);
        }
    } closer{job, debug};

    // 3, 4. Head comments and layout.
    std::string line;
    if (!Read_Head_Comments(r, line)) return;
    if (Starts_With(line, "NPATT") || Starts_With(line, "npatt")) {
        frame.Single_Pattern_Layout = false;
        if (!Read_Npatt_Lines(r, line)) return;
    } else {
        in.Give_Back(line);
        if (Trimmed(job.shell.CODEFIL[1]).empty()) Ask_Data_File(r);
    }

    // 5. Work arrays and the default state of every table. The allocation
    // frees the arrays whose extents change and refills the others as new.
    READ_DIMENSIONS(job);
    ALLOCATE_WORK_ARRAYS(job);
    INIT_ALL_VALUES(job);
    job.kvc.Title = title;
    job.kvc.Lsq_Flag = 1;
    for (Pattern_Entry& p : job.patt.pattern) {
        p.Dum_Factor = 0.0f;
        p.Xray_Mark = false;
    }
    std::fill(job.shell.INTEGRATED_DATA.begin(), job.shell.INTEGRATED_DATA.end(), false);

    // 6. Weights over the refined patterns (none refined: kept as read).
    {
        const int n = job.dims.NumPATT;
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) {
            float& w = frame.Pattern_Weight[std::size_t(i)];
            if (frame.Pattern_Refined[std::size_t(i)] == 1) {
                if (w < 1e-4f) w = 1.0f;
                sum += w;
            }
        }
        if (sum > 0.0f)
            for (int i = 0; i < n; ++i) frame.Pattern_Weight[std::size_t(i)] /= sum;
    }

    // 7-12. Job lines, file names, counts, output flags.
    if (!Read_Job_Lines(r)) return;
    if (!frame.Single_Pattern_Layout && !Read_Data_Files(r)) return;
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    Run_Wide_Adjustments(r);
    if (!Read_Resolution_Names(r)) return;
    if (!Check_Pattern_Counts(r)) return;
    if (!Read_Output_Flags(r, Plot_Request)) return;

    // 13, 14. Instrument lines, ranges, background points, scattering factors.
    if (!Read_Instrument_Lines(r)) return;
    if (!Read_Cycle_And_Ranges(r)) return;
    if (job.kvc.Cry == 0 && !Read_Background_Points(r)) return;
    if (!Read_Scattering_Factors(r)) return;

    // 15, 16. The body, then the constraints of the space groups.
    READ_KVC_BODY(job, in);
    if (Reading_Stopped(r)) return;
    Keep_Bragg_R(job, in);
    int work = 0;
    SYMMETRY_CONSTRAINTS(job, work);

    // 17, 18.
    if (!Read_Plot_Range(r)) return;
    FindFMT_State.code = 0;
}

}  // namespace Korvel
