// READ_KVC_LAUE and WRITE_KVC_LAUE: the block of a single-crystal or Laue
// pattern (Uni 10) in place of its wavelength line: the intensity files,
// the incident spectrum, the absorption and the detector efficiency.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "control_file/control_file.hpp"
#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_state.hpp"
#include "state/vary_fix.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Inc_Spect is checked against this bound before a histogram point is read. Point k goes to
// Bkg_Pos[k - 1] and to global Flux_First - 1 + k, so raising the bound needs enough room in both
// IBACP and NGL.
constexpr int Max_Histogram_Points = 360;

// Entries of PATTERN_GLOBALS the block uses.
constexpr int Eff_First = Global_Slot::Laue_DEff_1, Abs_First = Global_Slot::Laue_Abs_1, Abs_Horizontal = 17,
              Abs_Vertical = 29, Flux_First = Global_Slot::Laue_Flux_1;

bool Is_File(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// The line shifted left, without trailing blanks: a file name of any length.
std::string Name_Line(const std::string& line) { return std::string(LTCX_Text::Stripped(line)); }
bool Is_Comment(const std::string& s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }

// What the reading steps share for one pattern. It holds references, so the job state and the line
// source must outlive it; n counts patterns from 1, while p is already the entry at n - 1.
struct Laue_Reading {
    Job_State& job;
    Kvc_Lines& in;
    int n;
    Pattern_Entry& p;
    // V and C return references into the global tables, so a reading call can store straight into
    // them. Entry k = 17 of pattern 2 lies at index 16 + NGL.
    float& V(int k) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float& C(int k) { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    // A line of four or six reals into entries first.. of the values or the codes.
    bool Reals(int first, int count, bool codes) {
        auto at = [&](int i) -> float& { return codes ? C(first + i) : V(first + i); };
        if (count == 4) return in.Items("ffff", at(0), at(1), at(2), at(3));
        return in.Items("ffffff", at(0), at(1), at(2), at(3), at(4), at(5));
    }
    // The number after a keyword of a VARY or FIX text.
    static bool Keyword_Number(const std::string& text, std::string_view word, int& number) {
        // The first occurrence of the word counts, and case matters. In "VARY flux_12" the word
        // "flux_" leaves "12" to be read; false means that the word is absent or that no number
        // could be read after it.
        const std::size_t at = text.find(word);
        return at != std::string::npos &&
               Read_Free(std::string_view(text).substr(at + word.size()), std::span<int>(&number, 1));
    }
};

bool Read_Names(Laue_Reading& r) {
    // Grown name by name: a count no file can hold ends at the file's end.
    r.p.Laue_Files.clear();
    std::string line;
    while (int(r.p.Laue_Files.size()) < r.p.Laue_Sets) {
        if (!r.in.Raw(line))
            return r.in.Fail({" Error reading the names of Laue reflections files of pattern " + Fmt_I(r.n, 3)});
        if (Is_Comment(Name_Line(line))) continue;
        // Taken from the control file's folder, as its other files.
        const std::string name = LTCX_Files::Beside_Job(r.in.File(), Name_Line(line));
        if (!Is_File(name))
            return r.in.Fail({" The LAUE reflection file: " + LTCX_Files::Whole_Path(name) + " " +
                              LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(name), "does not exist!") +
                              " -> Pattern#" + Fmt_I(r.n, 3)});
        r.p.Laue_Files.push_back(name);
    }
    return true;
}

bool Read_Histogram_Name(Laue_Reading& r) {
    static constexpr std::string_view Word = "W_HISTOGRAM";
    std::string line;
    for (;;) {
        if (!r.in.Raw(line))
            return r.in.Fail(
                {" Error reading the name of Flux vs. wavelength histogram file of pattern " + Fmt_I(r.n, 3)});
        const std::string text = Name_Line(line);
        if (Is_Comment(text)) continue;
        const std::size_t at = text.find(Word);
        // A line without the word is passed over, so the search runs on until the word turns up or
        // the lines end; a mistyped keyword therefore shows as the reading error above.
        if (at == std::string::npos) continue;
        r.p.Histogram_File =
            LTCX_Files::Beside_Job(r.in.File(), LTCX_Text::Stripped(std::string_view(text).substr(at + Word.size())));
        if (!Is_File(r.p.Histogram_File))
            return r.in.Fail({" The F(L) histogram file: " + LTCX_Files::Whole_Path(r.p.Histogram_File) + " " +
                              LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(r.p.Histogram_File), "does not exist!") +
                              " -> Pattern#" + Fmt_I(r.n, 3)});
        return true;
    }
}

// Inc_Spect picks the layout: 0 reads nothing, 1 a wavelength line and 60 coefficients, 2 the name
// of a histogram file, and 3 or more that many points of wavelength, flux and code. The caller has
// already bounded it, which the point indexes rely on.
bool Read_Spectrum(Laue_Reading& r) {
    Pattern_Entry& p = r.p;
    if (p.Inc_Spect == 1) {
        if (!r.in.Items("fff", p.Lambda_min, p.Lambda_max, p.Lambda_norm)) return false;
        // Ten lines of six: the last one, k = 9, fills Flux_First + 54 to Flux_First + 59. Their
        // codes have no lines of their own; Apply_Keywords can set them.
        for (int k = 0; k < 10; ++k)
            if (!r.Reals(Flux_First + 6 * k, 6, false)) return false;
    } else if (p.Inc_Spect == 2) {
        if (!Read_Histogram_Name(r)) return false;
    } else if (p.Inc_Spect >= 3) {
        for (int k = 1; k <= p.Inc_Spect; ++k)
            if (!r.in.Items("fff", p.Bkg_Pos[std::size_t(k - 1)], r.V(Flux_First - 1 + k), r.C(Flux_First - 1 + k)))
                return false;
        p.Lambda_min = p.Bkg_Pos[0];
        p.Lambda_max = p.Bkg_Pos[std::size_t(p.Inc_Spect - 1)];
    }
    return true;
}

bool Read_Absorption_And_Efficiency(Laue_Reading& r) {
    if (r.p.Abs_Model == 1) {
        if (!r.Reals(Abs_First, 4, false) || !r.Reals(Abs_First, 4, true)) return false;
        // One loop covers both directions because the vertical entries follow the twelve
        // horizontal ones: the lines start at 17, 23, 29 and 35, and the last ends at 40. Moving
        // either constant alone breaks this.
        for (int k = 0; k < 4; ++k)
            if (!r.Reals(Abs_Horizontal + 6 * k, 6, false)) return false;
    } else if (r.p.Abs_Model == 2) {
        if (!r.Reals(Abs_First, 6, false) || !r.Reals(Abs_First, 6, true)) return false;
    }
    if (r.p.Det_Eff == 1)
        if (!r.Reals(Eff_First, 6, false) || !r.Reals(Eff_First + 6, 6, false)) return false;
    return true;
}

// The hidden codes: VARY frees them, FIX (applied after) fixes them from
// the n-th coefficient on.
bool Apply_Keywords(Laue_Reading& r) {
    const Vary_Fix_Entry& vf = r.job.vary_fix.pattern[std::size_t(r.n - 1)];
    int m = 0;
    if (vf.Vary_Flag) {
        const std::string& t = vf.Vary_Text;
        // Codes of magnitude 0.001 or more are kept, so a code given on a histogram line, say
        // 21.00, is not replaced by 1.
        auto free_small = [&](int first, int last) {
            for (int k = first; k <= last; ++k)
                if (std::fabs(r.C(k)) < 0.001f) r.C(k) = 1.0f;
        };
        if (Laue_Reading::Keyword_Number(t, "eff_", m) && m >= 1) free_small(Eff_First, std::min(m, 11));
        if (Laue_Reading::Keyword_Number(t, "flux_", m) && m >= 1)
            free_small(Flux_First, Flux_First - 1 + std::min(m, Max_Histogram_Points));
        // Both directions are freed together and an earlier code is overwritten: abs_3 sets
        // entries 17 to 19 and 29 to 31 to 1. A number above 12 is taken as 12.
        if (Laue_Reading::Keyword_Number(t, "abs_", m) && m >= 1)
            for (int k = 0; k < std::min(m, 12); ++k) r.C(Abs_Horizontal + k) = r.C(Abs_Vertical + k) = 1.0f;
        if (t.find("multiphase") != std::string::npos) r.p.Multiphase = 1;
    }
    if (vf.Fix_Flag) {
        const std::string& t = vf.Fix_Text;
        if (Laue_Reading::Keyword_Number(t, "flux_", m)) {
            if (m < 1) return r.in.Fail({" FIX flux_n of pattern " + Fmt_I(r.n, 3) + " needs n from 1 to 360"});
            // The codes are cleared up to NGL, the last global of the pattern. FIX flux_5 starts
            // at Flux_First + 4, so after VARY flux_10 the coefficients 1 to 4 stay free; a number
            // above 360 changes nothing.
            if (m <= Max_Histogram_Points)
                for (int k = Flux_First - 1 + m; k <= NGL; ++k) r.C(k) = 0.0f;
        }
        if (Laue_Reading::Keyword_Number(t, "abs_", m)) {
            if (m < 1) return r.in.Fail({" FIX abs_n of pattern " + Fmt_I(r.n, 3) + " needs n from 1 to 12"});
            if (m <= 12) {
                // The two directions are cleared separately, each from the same coefficient on:
                // abs_3 clears 19 to 28, then 31 up to the entry before the flux coefficients.
                for (int k = Abs_Horizontal - 1 + m; k <= Abs_Vertical - 1; ++k) r.C(k) = 0.0f;
                for (int k = Abs_Vertical - 1 + m; k <= Flux_First - 1; ++k) r.C(k) = 0.0f;
            }
        }
    }
    return true;
}

}  // namespace

// Reads the block in the order in which WRITE_KVC_LAUE writes it: counts and range, file names,
// VARY and FIX, spectrum, absorption, efficiency. A failing step ends the reading there, and what
// was stored up to then stays in the job state.
void READ_KVC_LAUE(Job_State& job, Kvc_Lines& lines, int pattern) {
    Laue_Reading r{job, lines, pattern, job.patt.pattern[std::size_t(pattern - 1)]};
    Pattern_Entry& p = r.p;
    if (!lines.Items("iiiifff", p.Laue_Sets, p.Inc_Spect, p.Abs_Model, p.Det_Eff, p.Thmin, p.Thmax, p.Delta_SinTL))
        return;
    // Zero, negative and tiny steps, up to 1.0e-6, are replaced by 0.01, so that no zero step is
    // passed on.
    if (p.Delta_SinTL <= 1.0e-6f) p.Delta_SinTL = 0.01f;
    if (p.Laue_Sets < 1) {
        lines.Fail({" The number of intensity files (Laue_Sets) of pattern " + Fmt_I(pattern, 3) + " must be at least 1"});
        return;
    }
    if (p.Inc_Spect < 0 || p.Inc_Spect > Max_Histogram_Points) {
        lines.Fail({" Inc_Spect of pattern " + Fmt_I(pattern, 3) + " must be 0, 1, 2 or a number of points up to " +
                    Fmt_I(Max_Histogram_Points, 3) + ": " + std::to_string(p.Inc_Spect)});
        return;
    }
    if (!Read_Names(r)) return;
    READ_VARY_FIX(job, lines, pattern);
    // Inc_Spect 1 and 3 or more give a range of their own; with 0 or 2 it stays at 0 instead of
    // keeping a value from an earlier reading.
    p.Lambda_min = p.Lambda_max = 0.0f;
    if (!Read_Spectrum(r) || !Read_Absorption_And_Efficiency(r)) return;
    // Runs last because the lines read above hold codes too: applied earlier, the keywords would
    // be overwritten by the codes of the histogram points. The result is not looked at, as no step
    // follows.
    Apply_Keywords(r);
}

void WRITE_KVC_LAUE(Job_State& job, std::ostream& out, int pattern) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const Vary_Fix_Entry& vf = job.vary_fix.pattern[std::size_t(pattern - 1)];
    auto V = [&](int k) { return job.globals.value[Pattern_Globals::Index(k, pattern)]; };
    auto C = [&](int k) { return job.globals.code[Pattern_Globals::Index(k, pattern)]; };
    auto line = [&](const std::string& s) { out << s << '\n'; };
    auto reals = [&](int first, int count, int w, int d, bool codes) {
        std::string s;
        for (int k = first; k < first + count; ++k) s += Kvc_F(codes ? C(k) : V(k), w, d);
        line(s);
    };
    const std::string columns =
        "   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)";
    if (p.Inc_Spect == 0 && p.Abs_Model == 0 && p.Det_Eff == 0) {
        line("!   Information about Monochromatic multiphasic single crystals");
        // This title is one character longer than the Laue one, so one leading blank is dropped to
        // keep the column heads over their numbers.
        line("! SXtal_Sets" + columns.substr(1));
    } else {
        line("!   Information about Laue patterns");
        line("! Laue_Sets" + columns);
    }
    line(Fmt_I(p.Laue_Sets, 10) + Fmt_I(p.Inc_Spect, 10) + Fmt_I(p.Abs_Model, 10) + Fmt_I(p.Det_Eff, 10) +
         Kvc_F(p.Thmin, 17, 5) + Kvc_F(p.Thmax, 17, 5) + Kvc_F(p.Delta_SinTL, 17, 5));
    line("!   List of Intensity files:");
    const std::string job_code(Trimmed(job.shell.CODEFIL[0]));
    for (const std::string& name : p.Laue_Files) line("     " + LTCX_Files::As_Named_In_Job(job_code, Trimmed(name)));
    // The Chebychev and efficiency codes are not written in the block, so these two texts are what
    // lets the next reading set them again.
    if (vf.Vary_Flag) {
        line("!");
        line(std::string(Trimmed(vf.Vary_Text)));
    }
    if (vf.Fix_Flag) {
        line(std::string(Trimmed(vf.Fix_Text)));
        line("!");
    }
    if (p.Inc_Spect == 1) {
        line("!");
        line("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
        line("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
        line("!   Lambda_min     Lambda_max    Lambda_norm");
        line(Kvc_F(p.Lambda_min, 15, 5) + Kvc_F(p.Lambda_max, 15, 5) + Kvc_F(p.Lambda_norm, 15, 5));
        line("!");
        for (int k = 0; k < 10; ++k) reals(Flux_First + 6 * k, 6, 12, 5, false);
    } else if (p.Inc_Spect == 2) {
        line("! The incident spectrum is fixed and stored in the file below");
        line("W_HISTOGRAM  " + LTCX_Files::As_Named_In_Job(job_code, Trimmed(p.Histogram_File)));
        line("!");
    } else if (p.Inc_Spect != 0) {
        line("!");
        line("! Histogram coefficients for interpolating the incident spectrum ");
        line("!    Wavelength         Flux             Code");
        // The bound is applied again here because the writer makes no check of its own on
        // Inc_Spect; a negative value writes the headings and no points.
        for (int k = 1; k <= std::min(p.Inc_Spect, Max_Histogram_Points); ++k)
            line(Kvc_F(p.Bkg_Pos[std::size_t(k - 1)], 15, 5) + Kvc_F(V(Flux_First - 1 + k), 15, 5) +
                 Kvc_F(C(Flux_First - 1 + k), 15, 2));
    }
    if (p.Abs_Model == 1) {
        line("!");
        line("! Coefficients for modelling the absorption correction");
        line("! A, B, C, D coefficients (exponential) and codes");
        reals(Abs_First, 4, 12, 5, false);
        reals(Abs_First, 4, 12, 2, true);
        line("! Absorption Chebychev coefficients for horizontal variable ");
        line("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
        reals(Abs_Horizontal, 6, 12, 5, false);
        reals(Abs_Horizontal + 6, 6, 12, 5, false);
        line("! Absorption Chebychev coefficients for vertical variable ");
        reals(Abs_Vertical, 6, 12, 5, false);
        reals(Abs_Vertical + 6, 6, 12, 5, false);
        line("!");
    } else if (p.Abs_Model == 2) {
        line("!");
        line("! Absorption Coefficients for pseudo-spherical correction ");
        reals(Abs_First, 6, 12, 5, false);
        reals(Abs_First, 6, 12, 2, true);
    }
    if (p.Det_Eff == 1) {
        line("!");
        line("! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
        // Decides on a comment line only; the twelve coefficients are written the same way for
        // each Job.
        if (p.Job == 0 || p.Job == 2) line("! The First coefficient is the synchrotron polarisation: rho ");
        reals(Eff_First, 6, 12, 5, false);
        reals(Eff_First + 6, 6, 12, 5, false);
    }
}

}  // namespace Korvel
