// WRITE_KVC: the control file written back from the tables, section by
// section in the reader's order, so that it reads back into the same tables.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "codes/codes.hpp"
#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/kvc_fields.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/code_numbering.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Trimmed;

namespace {

std::string T(std::string_view s) { return std::string(Trimmed(s)); }

// The data-file name of a numbered series advanced to the next file that
// exists: run_0099 becomes run_0101 when run_0100 is missing and run_0101
// is there; the name stays when no later number of the same width exists.
// The folder is listed once rather than probing every number, so a long
// series of digits costs no more than a short one.
std::string Advance_Numbered_Name(const std::string& name, const std::string& ext) {
    const std::size_t p = name.rfind('_');
    if (p == std::string::npos) return name;
    const std::size_t q = name.find('.', p);
    const std::size_t end = q == std::string::npos ? name.size() : q;
    const std::size_t d = end - p - 1;
    if (d == 0 || d > 18) return name;
    long long k = 0;
    for (std::size_t i = p + 1; i < end; ++i) {
        if (!LTCX_Ascii::Is_Digit(name[i])) return name;
        k = 10 * k + (name[i] - '0');
    }
    const std::filesystem::path path = LTCX_Files::To_Path(name.substr(0, p + 1));
    const std::string head = path.filename().string(), tail = name.substr(end) + ext;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    long long best = -1;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() != head.size() + d + tail.size() || file.compare(0, head.size(), head) != 0 ||
            file.compare(head.size() + d, tail.size(), tail) != 0 || !it->is_regular_file(ec))
            continue;
        long long v = 0;
        bool digits = true;
        for (std::size_t i = head.size(); i < head.size() + d && digits; ++i) {
            digits = LTCX_Ascii::Is_Digit(file[i]);
            v = 10 * v + (file[i] - '0');
        }
        if (digits && v > k && (best < 0 || v < best)) best = v;
    }
    return best < 0 ? name : name.substr(0, p + 1) + Fmt_I(best, int(d), int(d)) + name.substr(end);
}

struct Writer {
    Job_State& job;
    std::ostream& out;
    bool single;
    int aut;   // Aut as written
    Kvc_Writer who;
    const Pattern_Entry& P(int n) const { return job.patt.pattern[std::size_t(n - 1)]; }
    float V(int k, int n) const { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float C(int k, int n) const { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    int Npatt() const { return job.dims.NumPATT; }
    bool Integrated(int n) const { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }
    int Nba(int n) const { return P(n).Nba * P(n).Nba_Sign; }
    void Line(const std::string& s) { out << s << '\n'; }
    Kvc_Held Records(int n, int item = 0) const { return Kvc_Records_In(std::as_const(job), n, 0, item); }
    // A block of pattern n: its head, its values (item `item` of the
    // pattern) and the line of their codes where they stand below.
    void Block(Kvc_Block block, int n, int item = 0, bool head = true) { Write_Kvc_Block(out, block, Records(n, item), head); }
    // A block that stands once for each of `count` entries, under one head
    // (the records made once, their entry moved along).
    void Block_Lines(Kvc_Block block, int n, int count) {
        Line(Kvc_Head(block, Kvc_Line::Whole, n));
        Kvc_Held r = Records(n);
        for (r.item = 0; r.item < count; ++r.item) Write_Kvc_Block(out, block, r, false);
    }
    void Vary_Fix(int n, bool closing_line) {
        const Vary_Fix_Entry& vf = job.vary_fix.pattern[std::size_t(n - 1)];
        if (vf.Vary_Flag) {
            Line("!");
            Line(T(vf.Vary_Text));
        }
        if (vf.Fix_Flag) Line(T(vf.Fix_Text));
        if (closing_line) Line("!");
    }
};

// The records of pattern n with the job's and the pattern's values as the
// writer's rules leave them.
Kvc_Held Written_Records(const Job_State& job, int n, const Run_Scalars& k, const Pattern_Entry& p) {
    Kvc_Held r = Kvc_Records_In(job, n);
    r.job = &k, r.pattern = &p;
    return r;
}

// ---- head and job section --------------------------------------------------------

void Write_Head(Writer& w) {
    Job_State& job = w.job;
    const Shell_State& sh = job.shell;
    w.Line(T(job.kvc.Title));
    // The run's figure; a file only read and written keeps its own.
    const float chi2 = job.run.GLOBAL_CHI2 > 0.0f ? job.run.GLOBAL_CHI2
                       : job.kvc_frame.Chi2_Read < 1.0e8f ? job.kvc_frame.Chi2_Read
                                                          : 0.0f;
    if (chi2 > 0.0f) w.Line("! Current global Chi2 (Bragg contrib.) = " + Fmt_G(chi2, 14, 4));
    // The files by their names beside the job: the same control file from
    // any folder the job was started in.
    if (!w.single) return;
    // An editor reads no data file: the name the file gave stays while the
    // data file's name is the one the reader took for want of it.
    const Kvc_Frame& f = job.kvc_frame;
    const bool held = w.who == Kvc_Writer::Editor && !f.Data_File_Named.empty() && !f.Data_Name_Defaulted.empty() &&
                      sh.CODEFIL[1] == f.Data_Name_Defaulted && T(sh.DATA_EXT[1]).empty();
    const std::string data =
        held ? f.Data_File_Named : LTCX_Files::As_Named_In_Job(T(sh.CODEFIL[0]), T(sh.CODEFIL[1]) + T(sh.DATA_EXT[1]));
    w.Line("! Files => DAT-file: " + data + ",  KVC-file: " + LTCX_Files::File_Name_Here(T(sh.CODEFIL[0])));
}

void Write_Job_Lines(Writer& w) {
    Job_State& job = w.job;
    // Aut as the writer's rule leaves it.
    Run_Scalars k = job.kvc;
    k.Aut = w.aut;
    const Kvc_Frame& f = job.kvc_frame;
    if (w.single) {
        w.Line(Kvc_Head(Kvc_Block::Job_Line, Kvc_Line::Single));
        w.Line(Kvc_Fields_Text(Kvc_Block::Job_Line, Kvc_Line::Single, Written_Records(job, 1, k, w.P(1))));
    } else {
        std::string s = "NPATT  " + Fmt_I(w.Npatt(), 5) + Fmt_X(6);
        for (int n = 1; n <= w.Npatt(); ++n) s += Kvc_I(f.Pattern_Refined[std::size_t(n - 1)], 2);
        w.Line(T(s) + " <- Flags for patterns (1:refined, 0: excluded)");
        s = "W_PAT  ";
        for (int n = 1; n <= w.Npatt(); ++n) s += Kvc_F(f.Pattern_Weight[std::size_t(n - 1)], 6, 3);
        w.Line(s);
        w.Line(Kvc_Head(Kvc_Block::Job_Line, Kvc_Line::Multi_Job));
        w.Line(Kvc_Fields_Text(Kvc_Block::Job_Line, Kvc_Line::Multi_Job, Written_Records(job, 1, k, w.P(1))));
        w.Line(Kvc_Head(Kvc_Block::Job_Line, Kvc_Line::Multi_Pattern));
        for (int n = 1; n <= w.Npatt(); ++n)
            w.Line(Kvc_Fields_Text(Kvc_Block::Job_Line, Kvc_Line::Multi_Pattern, Written_Records(job, n, k, w.P(n))) +
                   "  !-> Patt#:" + Fmt_I(n, 2));
        w.Line("!");
    }
    for (int n = 1; n <= w.Npatt(); ++n) {
        const Pattern_Entry& p = w.P(n);
        if (p.Iwg != 3) continue;
        std::string s = "WGHT ";
        for (float v : p.Wght) s += Kvc_F(v, 9, 4);
        w.Line(s + (p.Wght_Refine ? "  refine" : "  fixed"));
    }
}

void Write_File_Names(Writer& w) {
    Shell_State& sh = w.job.shell;
    if (!w.single) {
        w.Line("!File names of data(patterns) files");
        for (int n = 1; n <= w.Npatt(); ++n) {
            std::string& name = sh.CODEFIL[std::size_t(n)];
            const std::string ext = T(sh.DATA_EXT[std::size_t(n)]);
            if (sh.SEQ_MODE == 1 && sh.MULTI_PATTERN) name = Advance_Numbered_Name(T(name), ext);
            w.Line(LTCX_Files::As_Named_In_Job(T(sh.CODEFIL[0]), T(name)) + ext);
        }
    }
    w.Line("!");
    for (int n = 1; n <= w.Npatt(); ++n) {
        if (w.P(n).Res == 0) continue;
        w.Line("!  Resolution file for Pattern# " + Fmt_I(n, 3));
        w.Line(LTCX_Files::As_Named_In_Job(T(sh.CODEFIL[0]), T(sh.IRF_FILE_NAME[std::size_t(n)])));
    }
}

void Write_Output_Flags(Writer& w) {
    // A series writes back the flags the file gave, not those it ran with:
    // the file is the one single runs chained by hand would leave.
    Run_Scalars k = w.job.kvc;
    const auto& series = w.job.kvc_frame.Flags_Before_Series;
    if (series) {
        k.Mat = series->Mat, k.Rpa = series->Rpa, k.Sym = series->Sym, k.Sho = series->Sho;
    }
    // The pattern's flags, those of the file where the series set its own.
    Pattern_Entry flags;
    const auto P = [&](int n) -> const Pattern_Entry& {
        if (!series || std::size_t(n - 1) >= series->pattern.size()) return w.P(n);
        flags = w.P(n);
        const Series_Flags::Pattern& g = series->pattern[std::size_t(n - 1)];
        flags.Ipr = g.Ipr, flags.Ppl = g.Ppl, flags.Ioc = g.Ioc, flags.Ls1 = g.Ls1, flags.Ls3 = g.Ls3, flags.Hkl = g.Hkl,
        flags.Fou = g.Fou, flags.Ana = g.Ana;
        return flags;
    };
    k.Rpa = k.Rpa == -5 || k.Rpa == -3 ? -2 : k.Rpa;
    auto spr = [&](int n, const char* comment) {
        if (P(n).Ipr != -2) return;
        w.Line(comment);
        w.Line(LTCX_Files::As_Named_In_Job(T(w.job.shell.CODEFIL[0]), T(w.job.shell.TEMP_FILE[std::size_t(n)])));
    };
    if (w.single) {
        w.Line(Kvc_Head(Kvc_Block::Output_Flags, Kvc_Line::Single));
        w.Line(Kvc_Fields_Text(Kvc_Block::Output_Flags, Kvc_Line::Single, Written_Records(w.job, 1, k, P(1))));
        spr(1, "!  File name (or filecode) of the *.spr file containing profile points information");
    } else {
        w.Line(Kvc_Head(Kvc_Block::Output_Flags, Kvc_Line::Multi_Job));
        w.Line(Kvc_Fields_Text(Kvc_Block::Output_Flags, Kvc_Line::Multi_Job, Written_Records(w.job, 1, k, w.P(1))));
        w.Line(Kvc_Head(Kvc_Block::Output_Flags, Kvc_Line::Multi_Pattern));
        for (int n = 1; n <= w.Npatt(); ++n) {
            w.Line(Kvc_Fields_Text(Kvc_Block::Output_Flags, Kvc_Line::Multi_Pattern, Written_Records(w.job, n, k, P(n))) +
                   "  !-> Patt#:" + Fmt_I(n, 2));
            spr(n, "!  File name of the *.spr file containing profile points information");
        }
    }
    w.Line("!");
}

// ---- instrument, ranges, background points, scattering factors -------------------

void Write_Instrument_Lines(Writer& w) {
    if (w.job.kvc.Cry != 0 && w.P(1).Uni != 10) return;
    for (int n = 1; n <= w.Npatt(); ++n) {
        const Pattern_Entry& p = w.P(n);
        if (p.Uni == 10) {
            WRITE_KVC_LAUE(w.job, w.out, n);
        } else if (w.Integrated(n)) {
            continue;
        } else {
            const bool tof = p.Uni == 1 || p.Uni == 2;
            w.Block(tof ? Kvc_Block::Tof_Line : Kvc_Block::Wavelength_Line, n);
            w.Vary_Fix(n, !tof);
        }
    }
}

void Write_Ranges(Writer& w) {
    // A count of cycles wider than its I3 field is written whole after a blank, so that it reads back.
    const Kvc_Held cycle = w.Records(1);
    const std::string cycle_head = Kvc_Head(Kvc_Block::Cycle_Line, Kvc_Line::Multi_Job);
    const std::string cycle_text = Kvc_Fields_Text(Kvc_Block::Cycle_Line, Kvc_Line::Multi_Job, cycle);
    if (w.single) {
        // The range of pattern 1 goes on with the cycle line; a single crystal has none.
        const Kvc_Block range = Range_Block_Of(w.P(1));
        const bool none = w.P(1).Uni == 10;
        w.Line(cycle_head + (none ? std::string() : Kvc_Head(range, Kvc_Line::Single)));
        w.Line(cycle_text + (none ? std::string() : Kvc_Fields_Text(range, Kvc_Line::Single, cycle)));
    } else {
        w.Line(cycle_head);
        w.Line(cycle_text);
        for (int n = 1; n <= w.Npatt(); ++n)
            if (!w.Integrated(n)) w.Block(Range_Block_Of(w.P(n)), n);
    }
    w.Line("!");
}

void Write_Background_Points(Writer& w) {
    if (w.job.kvc.Cry != 0) return;
    for (int n = 1; n <= w.Npatt(); ++n) {
        if (w.Integrated(n)) continue;
        const Pattern_Entry& p = w.P(n);
        const int nba = w.Nba(n);
        if (nba >= 2 || nba <= -6) {
            w.Block_Lines(Kvc_Block::Background_Point, n, p.Nba);
            w.Line("! ");
        }
        if (p.Nex >= 1) {
            w.Block_Lines(Kvc_Block::Excluded_Region, n, p.Nex);
            w.Line("! ");
        }
    }
}

void Write_Scattering_Factors(Writer& w) {
    for (int n = 1; n <= w.Npatt(); ++n) {
        const Pattern_Entry& p = w.P(n);
        if (p.Nsc == 0) continue;
        w.Line("! Additional scattering factors for Pattern#" + Fmt_I(n, 3));
        const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
        for (std::size_t e = 0; e < p.Scatt.size(); ++e) {
            const Scatt_Factor& s = p.Scatt[e];
            w.Line(T(p.Scatt_Names[e]) + Fmt_X(1) + Kvc_F(s.Value1, 10, 5) + Fmt_X(1) + Kvc_F(s.Value2, 10, 5) +
                   Kvc_I(s.Type, 4));
            if ((s.Type == 0 && neutron) || s.Type == 2) continue;
            if (p.Nsc < 0) {
                for (int i = 0; i < s.N_Pairs; ++i)
                    w.Line(Kvc_F(s.X[std::size_t(i)], 8, 3) + Fmt_X(1) + Kvc_F(s.Y[std::size_t(i)], 12, 5));
                w.Line("  -100.0");
            } else {
                std::string line;
                for (int i = 0; i < 9; ++i) line += Kvc_F(s.Coeff[std::size_t(i)], 12, 5) + (i < 8 ? Fmt_X(1) : "");
                w.Line(line);
            }
        }
    }
    w.Line("!");
}

// ---- the pattern instrument and background block ---------------------------------

void Write_Zero_Line(Writer& w, int n) {
    const Pattern_Entry& p = w.P(n);
    const Irf_Entry& irf = w.job.irf.pattern[std::size_t(n - 1)];
    auto sums = [&](int count) {
        std::string s = "!";
        const float v[5] = {irf.Zero_i + w.V(Global_Slot::Zero, n), irf.Dtt1_i + w.V(Global_Slot::Dtt1, n),
                            irf.Dtt2_i + w.V(Global_Slot::Dtt2, n), irf.TwoThetaBank};
        for (int i = 0; i < count; ++i) s += Kvc_F(v[count == 3 && i == 2 ? 3 : i], 14, 5);
        w.Line(s);
    };
    if (p.Uni == 1 || p.Uni == 2) {
        const bool tof = p.Uni == 1;
        if (tof && p.Res == 5) {
            w.Line("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
            sums(4);
        } else if (tof && p.Res == 6) {
            w.Line("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
            sums(3);
        } else if (!tof && p.Res != 0) {
            w.Line("!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
            sums(4);
        }
    }
    // MORE closes the line, so the microabsorption and extra background
    // lines read back.
    w.Block(Zero_Block_Of(p), n);
}

// The six coefficients from `first` on and their codes.
void Write_Group(Writer& w, int n, int first) { w.Block(Kvc_Block::Background_Group, n, first - Global_Slot::Bck_0, false); }

void Write_Background(Writer& w, int n) {
    const int nba = w.Nba(n);
    const char* kind = nba == 0    ? "  (Polynomial of 6th degree)"
                       : nba == -1 ? "  (Debye-like + Polynomial of 6th degree)"
                       : nba == -3 ? "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)"
                       : nba == -4 ? "  (Fourier cosine series, up to 18 coefficients)"
                       : nba == -5 ? "  (Chebychev polynomials, up to 24 coefficients)"
                                   : nullptr;
    if (nba == 1) {
        w.Block(Kvc_Block::Background_Transform, n);
        return;
    }
    if (!kind) return;
    if (nba == -4 || nba == -5) w.Line("!");
    w.Line(Kvc_Head(Kvc_Block::Background_Group, Kvc_Line::Whole, n) + kind);
    Write_Group(w, n, 14);
    if (nba == -1) {
        w.Line("!  Additional background coefficients/codes for Pattern#" + Fmt_I(n, 3));
        Write_Group(w, n, 26);
        Write_Group(w, n, 32);
    }
    if (nba <= -3) Write_Group(w, n, 20);
    if (nba <= -4) Write_Group(w, n, 26);
    if (nba == -5) Write_Group(w, n, 32);
}

void Write_Pattern_Block(Writer& w, int n) {
    const Pattern_Entry& p = w.P(n);
    const Irf_Entry& irf = w.job.irf.pattern[std::size_t(n - 1)];
    w.Line("!");
    Write_Zero_Line(w, n);
    if ((p.Uni == 1 || p.Uni == 2) && Profile_Of(p.Npr).rise_decay == Rise_Decay::Crossover) {
        if (p.Res == 6) {
            std::string s = "!";
            const float base[5] = {irf.Zerot_i, irf.Dtt1t_i, irf.Dtt2t_i, irf.xcross_i, irf.wcross_i};
            for (int i = 0; i < 5; ++i) s += Kvc_F(base[i] + w.V(Global_Slot::Ztherm + i, n), 14, 5);
            w.Line("! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
            w.Line(s);
        }
        w.Block(Kvc_Block::Crossover, n);
    }
    if (p.MORE == 1 || p.MORE == 3) {
        w.Line("!");
        w.Line("! Microabsorption coefficients for Pattern#" + Fmt_I(n, 3));
        w.Block(Kvc_Block::Microabsorption, n);
    }
    if (p.MORE == 2 || p.MORE == 3) {
        w.Line("!");
        w.Line("! Number and coefficients of profiles contributing to background of Pattern#" + Fmt_I(n, 3));
        std::string v = Kvc_I(p.Nadd_Back, 4), c = Fmt_X(4);
        for (int i = 0; i < p.Nadd_Back; ++i) {
            v += Kvc_F(w.V(Global_Slot::Bck_Profile_1 + i, n), 12, 4);
            c += Kvc_F(w.C(Global_Slot::Bck_Profile_1 + i, n), 12, 4);
        }
        w.Line(v);
        w.Line(c);
        if (!T(p.Back_Profile_Codes[0]).empty()) {
            w.Line("! Codes of files containing additional background profiles");
            std::string s = Fmt_X(4);
            for (int i = 0; i < p.Nadd_Back; ++i) s += T(p.Back_Profile_Codes[std::size_t(i)]) + "  ";
            w.Line(s);
        }
    }
    if (w.Nba(n) == -2) {
        w.Line("!");
        w.Block(Kvc_Block::Fourier_Window, n, 0, false);
    }
    Write_Background(w, n);
}

void Write_Plot_Range(Writer& w) {
    const int k = w.job.kvc.Pattern_to_plot;
    if (k < 1 || k > w.Npatt()) return;
    const Pattern_Entry& p = w.P(k);
    if (w.job.kvc.Rpa != 2 && std::abs(p.Ls2) != 4) return;
    w.Line("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    w.Line(Kvc_F(p.Plot_Low, 12, 3) + Kvc_F(p.Plot_High, 12, 3) + Fmt_I(k, 8));
}

void Write_Error(const std::string& text) {
    auto& st = FindFMT_State;
    st.code = 100;
    st.report[0] = LTCX_Text::Padded_Text(text, LTCX_String_Utilities::FindFMT_Report_Length);
    st.report_count = 1;
}

}  // namespace

void Write_Kvc_Lines(Job_State& job, std::ostream& out, Kvc_Writer who) {
    // With one pattern the single-pattern layout is kept only under a title "COMM...".
    Kvc_Frame& f = job.kvc_frame;
    if (job.dims.NumPATT == 1 && job.kvc.Title.rfind("COMM", 0) != 0) f.Single_Pattern_Layout = false;
    if (job.dims.NumPATT > 1) f.Single_Pattern_Layout = false;
    if (job.codes.Codes_Split) RESTORE_CODES(job);
    // At the end of a run, a phase of Jbt 2 still without its reflection
    // list in some pattern: no automatic numbering and no count in the file
    // written.
    bool no_numbering = false;
    for (int ph = 1; ph <= job.kvc.Nph && ph <= NPHT && who == Kvc_Writer::Run_End; ++ph)
        for (int n = 1; n <= job.dims.NumPATT; ++n)
            no_numbering = no_numbering || (job.stfac.phase[std::size_t(ph - 1)].Jbt == 2 && job.phase.In_Pattern(ph, n).Irf == 0);
    if (no_numbering) job.kvc.Num_Refined = 0;
    Writer w{job, out, f.Single_Pattern_Layout, no_numbering ? 0 : job.kvc.Aut, who};
    Write_Head(w);
    Write_Job_Lines(w);
    Write_File_Names(w);
    Write_Output_Flags(w);
    Write_Instrument_Lines(w);
    Write_Ranges(w);
    Write_Background_Points(w);
    Write_Scattering_Factors(w);
    const int count = no_numbering ? 0 : job.codes.Codes_Split ? job.codes.NUM_LSQ_PARAMS : job.kvc.Num_Refined;
    w.Line(Fmt_I(count, 8) + "    !Number of refined parameters");
    if (job.kvc.Cry == 0)
        for (int n = 1; n <= w.Npatt(); ++n)
            if (!w.Integrated(n)) Write_Pattern_Block(w, n);
    const Kvc_Sections& s = Kvc_Sections_Of(job);
    for (int ph = 1; ph <= job.kvc.Nph; ++ph) s.WRITE_KVC_PHASE(job, out, ph);
    s.WRITE_KVC_CLOSING(job, out);
    Write_Plot_Range(w);
}

int Non_Finite_Line(std::string_view text) {
    int line = 1;
    std::size_t i = 0;
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == ','; };
    while (i < text.size()) {
        if (text[i] == '\n') {
            ++line, ++i;
            continue;
        }
        if (blank(text[i])) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < text.size() && text[e] != '\n' && !blank(text[e])) ++e;
        std::string_view w = text.substr(i, e - i);
        i = e;
        // The title is the user's own text.
        if (line == 1) continue;
        if (w.find_first_not_of('*') == std::string_view::npos) return line;
        if (w.front() == '-' || w.front() == '+') w.remove_prefix(1);
        if (w.size() > 8) continue;
        const std::string low = LTCX_String_Utilities::L_Case(w);
        if (low == "nan" || low == "inf" || low == "infinity") return line;
    }
    return 0;
}

int WRITE_KVC(Job_State& job) {
    FindFMT_State.code = 0;
    const Run_Channel* channel = job.run.files.Find(1);
    const std::string code = T(job.shell.CODEFIL[0]);
    const std::string target =
        job.kvc.Kvc == 1 ? (channel ? channel->Name() : code + ".kvc") : code + ".new";
    // The whole text first: a section not built yet, or a value that is not
    // a number, leaves the file incomplete or unreadable, and it replaces
    // nothing.
    std::ostringstream text;
    const std::size_t pending = job.run.pending.size();
    Write_Kvc_Lines(job, text);
    if (job.run.pending.size() != pending) return 0;
    if (!text) return Write_Error("Error writing file: " + target), 0;
    const std::string whole = std::move(text).str();
    if (const int line = Non_Finite_Line(whole); line > 0) return line;
    const std::filesystem::path path = LTCX_Files::To_Path(target);
    const std::filesystem::path old = LTCX_Files::Backup_Name(path);
    // Refused before anything is replaced (a folder made read-only during the
    // run): the control file and its .old both stay as they were, each named.
    const auto refused = [&](const std::string& why) {
        Write_Error(why);
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
            FindFMT_State.report[1] = LTCX_Text::Padded_Text(
                " => " + LTCX_Files::Whole_Path(old.string()) + " is not written either: " +
                    LTCX_Files::Whole_Path(target) + " is left as it was",
                LTCX_String_Utilities::FindFMT_Report_Length);
            FindFMT_State.report_count = 2;
        }
        return 0;
    };
    LTCX_Files::Output_File file(path);
    if (!file) return refused("Error opening file: " + file.Path_And_Reason());
    // Written out before the previous file is kept: a full disk refuses the
    // new text here, and its reason is the system's at this moment.
    errno = 0;
    file.Stream() << whole;
    file.Stream().flush();
    if (!file.Stream()) {
        const int why = errno;
        return refused("Error writing file: " + LTCX_Files::Whole_Path(target) +
                       (why ? " (" + std::generic_category().message(why) + ")" : std::string()));
    }
    // The previous file is kept beside the new one.
    job.run.KVC_NOT_KEPT.clear();
    if (std::string why; !LTCX_Files::Keep_Previous(path, why, old)) {
        job.run.KVC_NOT_KEPT = why;
        return Write_Error("Error keeping the previous file as: " + old.string() + ": " + why), 0;
    }
    // Its failure is the writer's own error, which every program that writes
    // a control file (kv2k, Tabrell, Phaseport) reads and reports.
    if (!file.Commit()) return Write_Error("Error writing file: " + file.Path_And_Reason()), 0;
    job.run.files.Note_Written(file.Target().string());
    return 0;
}

}  // namespace Korvel
