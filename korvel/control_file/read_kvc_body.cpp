// READ_VARY_FIX and READ_KVC_BODY: the VARY and FIX lines of a pattern, the
// number of refined parameters, the pattern instrument and background
// blocks, then the phases and closing blocks through the section table.
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

// hc in keV Angstrom (CODATA), for the energy-dispersive StE1 of a bank.
inline constexpr float Hc_keV_Angstrom = 12.398419f;

// Takes the two optional lines in a set order, VARY before FIX. A FIX line standing first is given
// back by the VARY step and then taken by the FIX step, but a VARY line after it is left for the
// next reader. The flags are only raised here, so a line that is absent, or the end of the input,
// leaves its entry as it was. `pattern` counts from 1.
void READ_VARY_FIX(Job_State& job, Kvc_Lines& lines, int pattern) {
    Vary_Fix_Entry& vf = job.vary_fix.pattern[std::size_t(pattern - 1)];
    // Only '!' marks a comment here; a line without the keyword is given back.
    auto take = [&](std::string_view keyword, bool& flag, std::string& text) {
        std::string line;
        while (lines.Raw(line))
            if (line.empty() || line[0] != '!') {
                // The keyword may stand anywhere in the line and must match in case. The whole
                // trimmed line is kept, keyword included, because the blocks below search it for
                // parameter names.
                if (line.find(keyword) != std::string::npos) {
                    text = std::string(Trimmed(line));
                    flag = true;
                } else {
                    lines.Give_Back(std::move(line));
                }
                return;
            }
    };
    take("VARY", vf.Vary_Flag, vf.Vary_Text);
    take("FIX", vf.Fix_Flag, vf.Fix_Text);
}

namespace {

// The view of one pattern that the block readers share. It holds references only, so it must not
// outlive the job or the reader. `n` counts from 1, while the vectors behind `p`, `vf` and `irf`
// are indexed from 0.
struct Block {
    Job_State& job;
    Kvc_Lines& in;
    int n;
    Pattern_Entry& p;
    const Vary_Fix_Entry& vf;
    const Irf_Entry& irf;
    // V and C address the same slot k in two parallel arrays, the value and its refinement code.
    float& V(int k) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float& C(int k) { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    // The line of a block of the pattern (its codes' line after it where they stand below).
    bool Fields(Kvc_Block block, int item = 0) { return in.Read_Fields(block, Kvc_Line::Whole, Kvc_Records_In(job, n, 0, item)); }
    bool Vary(std::string_view w) const { return vf.Vary_Flag && vf.Vary_Text.find(w) != std::string::npos; }
    bool Fix(std::string_view w) const { return vf.Fix_Flag && vf.Fix_Text.find(w) != std::string::npos; }
    // VARY frees a code that is 0 or nearly so; FIX, applied after, fixes it.
    void Keywords(std::initializer_list<std::string_view> words, int k) {
        // Words are found as substrings of the stored line. A code already given by the file, 21.0
        // say, is kept by VARY; only one below 0.001 in size becomes 1. All VARY words run before
        // any FIX word, so with {"sycos", "dtt1"} a VARY of dtt1 and a FIX of sycos leave the
        // shared code at 0.
        for (std::string_view w : words)
            if (Vary(w) && std::fabs(C(k)) < 0.001f) C(k) = 1.0f;
        for (std::string_view w : words)
            if (Fix(w)) C(k) = 0.0f;
    }
};

// Reads the zero line and applies the keywords to slots 1 to 3. For Uni 1 and 2 it goes on to
// derive the effective Dtt values and the bank angle, which needs the resolution data in `irf` to
// be there already.
bool Read_Zero_Line(Block& b) {
    if (!b.Fields(Zero_Block_Of(b.p))) return false;
    b.Keywords({"zero"}, 1);
    b.Keywords({"sycos", "dtt1"}, 2);
    b.Keywords({"sysin", "dtt2"}, 3);
    if (b.p.Uni != 1 && b.p.Uni != 2) return true;
    // The bank: a value above 2 is 2theta in degrees, else already 2 sin(theta).
    b.p.Dtt1_Eff = b.V(Global_Slot::Dtt1) + b.irf.Dtt1_i;
    b.p.Dtt2_Eff = b.V(Global_Slot::Dtt2) + b.irf.Dtt2_i;
    // A resolution file of kind 1, 5 or 6 gives the bank with its TWOTH line;
    // one without that line (its bank still 0, which would leave the
    // reflections no wavelength and no intensity) keeps the control file's.
    const int res = b.p.Res;
    const bool file_bank = (res == 1 || res == 5 || res == 6) && b.irf.TwoThetaBank > 0.0f;
    const float bank = file_bank ? b.irf.TwoThetaBank : b.p.Bank_2Theta;
    // 2 sin(theta) cannot exceed 2, so the size of the number tells the two forms apart. A bank of
    // 90 gives TOF_2Theta = 2 sin(45) = 1.4142 and stays 90; a bank of 1.4142 gives 2 asin(0.7071)
    // = 90 and is stored unchanged in the slot. An angle of 2 degrees or less is therefore taken
    // as 2 sin(theta).
    if (bank > 2.0f) {
        b.p.Bank_2Theta = bank;
        b.V(Global_Slot::TOF_2Theta) = 2.0f * LTCX_Math_General::Sind_sp(bank / 2.0f);
    } else {
        b.p.Bank_2Theta = 2.0f * LTCX_Math_General::Asind_sp(bank / 2.0f);
        b.V(Global_Slot::TOF_2Theta) = bank;
    }
    // Any code the file gave for this slot is dropped for Uni 1 and 2.
    b.C(Global_Slot::Lambda) = 0.0f;
    // Energy times d is hc / (2 sin(theta)), so a bank value of 0.2 gives 12.398419 / 0.2 = 61.99.
    // It is filled in only without a resolution file and when no positive Dtt1 was given; the
    // lower bound on TOF_2Theta keeps the division away from zero. Slot and effective value are
    // set together so that they agree.
    if (b.p.Uni == 2 && res == 0 && b.p.Dtt1_Eff <= 1e-6f && b.V(Global_Slot::TOF_2Theta) >= 0.001f)
        b.V(Global_Slot::Dtt1) = b.p.Dtt1_Eff = Hc_keV_Angstrom / b.V(Global_Slot::TOF_2Theta);
    return true;
}

bool Read_Cross_Over(Block& b) {
    if (!b.Fields(Kvc_Block::Crossover)) return false;
    const char* words[5] = {"Zt", "dtt1t", "dtt2t", "xcross", "width"};
    // The order of the words is the order of the slots: Zt is slot 4 and width is slot 8.
    for (int i = 0; i < 5; ++i) b.Keywords({words[i]}, 4 + i);
    b.p.Dtt1t_Eff = b.V(Global_Slot::Dtt1t) + b.irf.Dtt1t_i;
    b.p.Dtt2t_Eff = b.V(Global_Slot::Dtt2t) + b.irf.Dtt2t_i;
    return true;
}

bool Read_Microabsorption(Block& b) {
    if (!b.Fields(Kvc_Block::Microabsorption)) return false;
    const char* words[3] = {"P0", "Cp", "Tau"};
    for (int i = 0; i < 3; ++i)
        if (b.Vary(words[i]) && std::fabs(b.C(Global_Slot::P0_Mabs + i)) < 0.001f)
            b.C(Global_Slot::P0_Mabs + i) = 1.0f;
    // "Microabs" fixes all three parameters at once and has no VARY counterpart, which is why this
    // block does not go through Keywords. FIX again comes last and wins.
    for (int i = 0; i < 3; ++i)
        if (b.Fix("Microabs") || b.Fix(words[i])) b.C(Global_Slot::P0_Mabs + i) = 0.0f;
    return true;
}

// Reads the count with ten values, then ten codes, then an optional "Codes" heading with a line of
// texts. Both number lines are read even when the count is 0; only the first `nadd` entries are
// stored.
bool Read_Added_Background(Block& b) {
    std::array<float, 10> v{}, c{};
    int& nadd = b.p.Nadd_Back;
    if (!b.in.Items("iffffffffff", nadd, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9])) return false;
    // Checked before the count drives any loop, since the local arrays hold ten entries.
    if (nadd > 10 || nadd < 0)
        return b.in.Fail({" Too many profiles contributing to background of pattern# " + Fmt_I(b.n, 3)});
    if (!b.in.Items("ffffffffff", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9])) return false;
    for (int i = 0; i < nadd; ++i) {
        b.V(Global_Slot::Bck_Profile_1 + i) = v[std::size_t(i)];
        b.C(Global_Slot::Bck_Profile_1 + i) = c[std::size_t(i)];
        if (b.Vary("add_back") && std::fabs(b.C(Global_Slot::Bck_Profile_1 + i)) < 0.001f)
            b.C(Global_Slot::Bck_Profile_1 + i) = 1.0f;
        if (b.Fix("add_back")) b.C(Global_Slot::Bck_Profile_1 + i) = 0.0f;
    }
    std::string line;
    if (!b.in.Raw(line)) return true;
    // Only a line containing "Codes" announces the texts. Any other line belongs to the background
    // that follows and must be given back, and the end of the input here is not an error.
    if (line.find("Codes") == std::string::npos) {
        b.in.Give_Back(std::move(line));
        return true;
    }
    auto& w = b.p.Back_Profile_Codes;
    std::array<std::string, 10> codes;
    if (!b.in.Items("9999999999", codes[0], codes[1], codes[2], codes[3], codes[4], codes[5], codes[6], codes[7], codes[8],
                    codes[9]))
        return false;
    for (int i = 0; i < nadd; ++i) w[std::size_t(i)] = std::string(Trimmed(codes[std::size_t(i)]));
    return true;
}

// The six values from entry `first` on and their codes.
bool Read_Group(Block& b, int first) { return b.Fields(Kvc_Block::Background_Group, first - Global_Slot::Bck_0); }

// An optional group is absent when a comment line stands in its place.
bool Read_Optional_Group(Block& b, int first) {
    // Read raw so that a comment line can be seen at all. That line is used up, and the entries of
    // the group keep the values they had; a blank line is no comment and is given back to be read
    // as the group.
    std::string line;
    if (!b.in.Raw(line)) return true;
    if (!line.empty() && line[0] == '!') return true;
    b.in.Give_Back(std::move(line));
    return Read_Group(b, first);
}

// The count after "back_" frees (VARY) or fixes (FIX) the first coefficients.
bool Background_Keywords(Block& b) {
    // VARY is handled first and FIX second, so FIX wins where they overlap. VARY back_6 with FIX
    // back_2 frees slots 14 to 19 and then fixes 14 and 15.
    for (int pass = 0; pass < 2; ++pass) {
        const bool vary = pass == 0;
        if (!(vary ? b.Vary("back_") : b.Fix("back_"))) continue;
        const std::string& text = vary ? b.vf.Vary_Text : b.vf.Fix_Text;
        int count = 0;
        // The number must follow "back_" directly; one that does not read skips the keyword
        // without an error.
        if (!Read_Free(std::string_view(text).substr(text.find("back_") + 5), std::span<int>(&count, 1))) continue;
        // The last slot touched is 13 + count, so this bound keeps it within NGL. A zero or
        // negative count changes nothing.
        if (count > NGL - 13)
            return b.in.Fail({" Background coefficients in back_" + std::to_string(count) + " of pattern# " + Fmt_I(b.n, 3),
                              " Maximum number of background coefficients/pattern: " + Fmt_I(NGL - 13, 4)});
        for (int k = 14; k <= 13 + count; ++k)
            if (!vary)
                b.C(k) = 0.0f;
            else if (std::fabs(b.C(k)) < 0.001f)
                b.C(k) = 1.0f;
    }
    return true;
}

bool Read_Background(Block& b) {
    // The sign is stored apart from the size, so the product restores the number that selects the
    // form. Each group fills six slots, from 14, 20, 26 or 32.
    const int nba = b.p.Nba * b.p.Nba_Sign;
    switch (nba) {
        case 0: if (!Read_Group(b, 14)) return false; break;
        case -1:
            if (!Read_Group(b, 14) || !Read_Group(b, 26) || !Read_Group(b, 32)) return false;
            // An entry left at 0, or a negative one, becomes 1.
            for (int k = 32; k <= 37; ++k)
                if (b.V(k) < 1e-5f) b.V(k) = 1.0f;
            break;
        case -3: if (!Read_Group(b, 14) || !Read_Group(b, 20)) return false; break;
        case -4:
            if (!Read_Group(b, 14) || !Read_Group(b, 20) || !Read_Optional_Group(b, 26)) return false;
            break;
        case -5:
            if (!Read_Group(b, 14) || !Read_Group(b, 20) || !Read_Optional_Group(b, 26) ||
                !Read_Optional_Group(b, 32))
                return false;
            break;
        case 1:
            // The presets go in before the read so that they cannot overwrite what the line gives.
            // This case returns directly, so "back_" keywords do not act on it.
            b.V(Global_Slot::Bck_0) = 1.0f;
            for (int k = 14; k <= 17; ++k) b.C(k) = 0.0f;
            for (int k = 15; k <= 17; ++k) b.V(k) = 0.0f;
            if (!b.Fields(Kvc_Block::Background_Transform)) return false;
            if (b.V(Global_Slot::Bck_0) < 1e-10f) b.V(Global_Slot::Bck_0) = 1.0f;
            return true;
        // Other forms read nothing here; -2 has had its window line read by Read_Pattern_Block.
        default: return true;
    }
    return Background_Keywords(b);
}

// The order of the calls is the order of the blocks in the file. MORE 1 brings the microabsorption
// block, 2 the added background, 3 both.
bool Read_Pattern_Block(Job_State& job, Kvc_Lines& in, int n) {
    Block b{job, in, n, job.patt.pattern[std::size_t(n - 1)], job.vary_fix.pattern[std::size_t(n - 1)],
            job.irf.pattern[std::size_t(n - 1)]};
    if (!Read_Zero_Line(b)) return false;
    const bool crossover = Profile_Of(b.p.Npr).rise_decay == Rise_Decay::Crossover;
    if ((b.p.Uni == 1 || b.p.Uni == 2) && crossover && !Read_Cross_Over(b)) return false;
    if ((b.p.MORE == 1 || b.p.MORE == 3) && !Read_Microabsorption(b)) return false;
    // Cleared even when no added background follows, so no texts from an earlier read remain.
    b.p.Back_Profile_Codes.fill(std::string());
    if ((b.p.MORE == 2 || b.p.MORE == 3) && !Read_Added_Background(b)) return false;
    if (b.p.Nba * b.p.Nba_Sign == -2 && !b.Fields(Kvc_Block::Fourier_Window)) return false;
    return Read_Background(b);
}

// The section readers' results are not looked at, so this must be asked after each one, before the
// next reads on from a wrong place.
bool Stopped(const Job_State& job, const Kvc_Lines& in) { return in.Failed() || !job.run.pending.empty(); }

}  // namespace

void READ_KVC_BODY(Job_State& job, Kvc_Lines& in) {
    Run_Scalars& k = job.kvc;
    const int npatt = job.dims.NumPATT;
    if (!in.Items("i", k.Num_Refined)) return;
    // No job refines fewer than none: a negative count would size the
    // tables of the cycles below zero.
    if (k.Num_Refined < 0) {
        in.Fail({" => The number of refined parameters cannot be negative: " + std::to_string(k.Num_Refined)});
        return;
    }
    // Every table of the refined parameters holds MaxPARAM of them.
    if (k.Num_Refined > job.dims.MaxPARAM) {
        in.Fail({" => Too many refined parameters: " + std::to_string(k.Num_Refined) + " (at most " +
                     std::to_string(job.dims.MaxPARAM) + ")",
                 Dimension_Source(job, Dimension_Line::MaxPARAM)});
        return;
    }
    for (int n = 1; n <= npatt; ++n) {
        // One pattern with another job type is enough to set the count to 0 for the whole run.
        // This comes after the checks above, so an excessive count is refused even where it would
        // have been dropped.
        const int j = std::abs(job.patt.pattern[std::size_t(n - 1)].Job);
        if (j != 0 && j != 1 && j != 4) k.Num_Refined = 0;
    }
    if (k.Cry == 4) k.Num_Refined = k.Nre = 0;
    if (k.Cry == 0)
        for (int n = 1; n <= npatt; ++n)
            if (!job.shell.INTEGRATED_DATA[std::size_t(n)] && !Read_Pattern_Block(job, in, n)) return;

    const Kvc_Sections& s = Kvc_Sections_Of(job);
    for (int ph = 1; ph <= k.Nph; ++ph) {
        s.READ_KVC_PHASE(job, in, ph);
        if (Stopped(job, in)) return;
        const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        // Jbt -2 with Nat 0 has no atom block, while Jbt 2 with Nat 5 has one; a size of 3 never
        // has one.
        if (jbt != 3 && !(jbt == 2 && job.phase.phase[std::size_t(ph - 1)].Nat == 0)) {
            s.READ_KVC_ATOMS(job, in, ph);
            if (Stopped(job, in)) return;
        }
        s.READ_KVC_PROFILE(job, in, ph);
        if (Stopped(job, in)) return;
        s.READ_KVC_SOFT_CONSTRAINTS(job, in, ph);
        if (Stopped(job, in)) return;
    }
    s.READ_KVC_CLOSING(job, in);
}

}  // namespace Korvel
