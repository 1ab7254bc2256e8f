// Reads the profile blocks of a phase (one per contributing pattern) and
// the propagation vectors after them.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "codes/codes.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "control_file/phase/profile_block.hpp"
#include "crystal/cell.hpp"
#include "magnetic/k_vectors.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_places.hpp"
#include "state/listed_reflections.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/line_ends.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Fills the job's parameter values and codes from the control file's text, one block per
// contributing pattern, and then reads the propagation vectors that stand once after the blocks. A
// Block is built for a phase and pattern, and its Read calls the line groups in the order of the
// file's layout: scale or profile, cell, orientation or spares, shifts, size and strain, further
// parameters. The steps draw on one shared Kvc_Lines, so a step that takes a line too many or too
// few shifts everything behind it. Models read by one step decide which lines a later step
// expects. Complete_Cell comes after them because it replaces the cell in the parameter slots by
// metric terms. A false return ends the reading, and the failure itself stays in the Kvc_Lines.
bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// One block of phase `ph` in pattern `k`.
struct Block {
    Job_State& job;
    Kvc_Lines& in;
    int ph, k;
    int cell_line = 0;  // the line of the cell's values, for a cell refused after its constraints
    // V and C share one index, so V(n) and C(n) belong to the same parameter n. Both give
    // references into the job, so a number read through them is stored at once, with no later copy
    // step.
    float& V(int n) { return job.phase_params.value[Phase_Params::Index(ph, n, k)]; }
    float& C(int n) { return job.phase_params.code[Phase_Params::Index(ph, n, k)]; }
    // Phases and patterns count from 1 while the vectors count from 0, hence the - 1 here and in
    // the accessors below. Ph and Pe belong to the phase and are shared by its patterns; E and Pp
    // belong to this pattern alone.
    Phase_Entry& Ph() { return job.phase.phase[std::size_t(ph - 1)]; }
    Phase_Pattern_Entry& E() { return job.phase.In_Pattern(ph, k); }
    Profile_Phase_Entry& Pe() { return job.profile.phase[std::size_t(ph - 1)]; }
    Profile_Pattern_Entry& Pp() { return job.profile.In_Pattern(ph, k); }
    const Pattern_Entry& P() { return job.patt.pattern[std::size_t(k - 1)]; }
    // The sign is dropped, so a test such as Jbt() == 4 holds for 4 and for -4.
    int Jbt() { return std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt); }

    // n reals of one data line (a template of n 'f'), missing ones 0.
    bool Reals(int n, float* v) {
        std::string line, format;
        // The line comes back together with the format that reads it, so the format is compiled
        // anew for this one line.
        if (!in.Data(std::string(std::size_t(n), 'f'), line, format)) return false;
        LTCX_Format::Read_Format f;
        std::string error;
        if (!f.Compile(format, error)) return in.Fail({" => Unreadable line: " + error});
        LTCX_Format::Formatted_Reader r(line, f);
        for (int i = 0; i < n; ++i) {
            if (!r.Read(v[i])) return in.Fail({" => Unreadable line: " + r.Error()});
            // The range is tested number by number, so a refused line may already have filled the
            // front of v. A caller that must not keep half a line reads into a local array first,
            // as Slots does.
            if (!in.In_Range(v[i])) return false;
        }
        return true;
    }
    // The cell's line given twice: the cell would stand in the place of its
    // codes and every later line one line off. No cell's codes repeat it
    // (an angle of 90 or 120 as a code refines nothing), so a codes line
    // equal to the cell, all six, is refused at the repeated line.
    bool Cell_Codes_Not_Repeated(const float* codes) {
        // One differing number accepts the line, and the comparison is exact. A cell 5 5 7 90 90
        // 120 with codes 11 11 21 0 0 0 passes at i = 0.
        for (int i = 0; i < 6; ++i)
            if (codes[i] != V(Phase_Slot::Cell_A + i)) return true;
        return in.Fail({" => The cell's line is given twice: the line of its codes repeats it (phase " +
                        std::to_string(ph) + ", pattern " + std::to_string(k) + ")"});
    }
    // Values (or codes) of the listed parameters from one line.
    bool Slots(std::initializer_list<int> slots, bool codes) {
        // Room for 16 numbers, which bounds the length of the slot list; the callers here pass
        // six.
        float v[16]{};
        if (!Reals(int(slots.size()), v)) return false;
        int i = 0;
        // The numbers go out in the order of the list, and the slots need not be consecutive: with
        // {1, 2, 3, 4, 5, 12} the sixth number of the line lands in slot 12.
        for (int n : slots) (codes ? C(n) : V(n)) = v[i++];
        return true;
    }
    // A line of profile parameters and the line of their codes, by their rows.
    bool Fields(Kvc_Block block) { return in.Read_Fields(block, Kvc_Line::Whole, Kvc_Records_In(job, k, ph)); }
    // The lines of a Laue-class table, each by its rows from its first parameter on.
    bool Row(std::span<const Param_Line> row) {
        // An empty table reads nothing and returns true, so a model without lines of its own
        // passes through here without a special case.
        for (const Param_Line& l : row)
            if (!in.Read_Fields(l.line, Kvc_Line::Whole, Kvc_Records_In(job, k, ph, l.start))) return false;
        return true;
    }
    // Fills the first three of the four elements. The fourth holds the squared length, which
    // Complete_Cell works out once the metric is known.
    bool Vector3(std::array<float, 4>& x) { return Reals(3, x.data()); }

    bool Profile_Lines();
    bool Scale_Lines();
    bool Cell_Lines();
    bool R_Axes_Of_The_Cell(const float cell[6]);
    void Check_Cell_File();
    void Keywords();
    bool Orientation_Lines();
    bool Shift_Lines();
    bool Micro_Lines();
    bool Tls_Lines();
    bool Complete_Cell();
    bool Read();
};

// Places the values of the width line, checks them, and only then takes the line of their codes,
// so zero widths are refused before the reader has moved past them.
bool Block::Profile_Lines() {
    const Profile_Code& code = Profile_Of(E().Npr);
    const int uni = P().Uni;
    // The scale factor follows the counts of the pattern.
    if (!Fields(uni == 1 ? Kvc_Block::Scale_Shape_Tof : Kvc_Block::Scale_Shape_Line)) return false;
    // A profile without this shape parameter gets 0 whatever the line said. A pseudo-Voigt keeps
    // its own value but not below 0.00001, so an input of 0 or -0.2 becomes 0.00001.
    if (!code.shape1)
        V(Phase_Slot::Shape1) = 0.0f;
    else if (code.shape == Peak_Shape::Pseudo_Voigt)
        V(Phase_Slot::Shape1) = std::max(V(Phase_Slot::Shape1), 1.0e-5f);
    // A fixed profile keeps the values it was given; clearing these four codes is what stops them
    // from being refined.
    if (code.fixed)
        C(Phase_Slot::Shape1) = C(Phase_Slot::Strain1) = C(Phase_Slot::Strain(2)) = C(Phase_Slot::Strain(3)) =
            0.0f;
    if (Jbt() == 2 && uni == 1) V(Phase_Slot::Shape1) = C(Phase_Slot::Shape1) = 0.0f;

    // Uni 1 is tested first, so it takes the Tof widths even where the profile's width rule is
    // Split.
    const Kvc_Block widths = uni == 1                             ? Kvc_Block::Widths_Tof
                             : code.width == Width_Rule::Split ? Kvc_Block::Widths_Split
                                                               : Kvc_Block::Widths_Line;
    // The records are made once and serve both the values line and, with the last argument true,
    // the codes line below.
    const Kvc_Records records = Kvc_Records_In(job, k, ph);
    if (!in.Place_Items(Kvc_Fields_Places(widths, Kvc_Line::Whole, records))) return false;
    float sum = 0.0f;
    // Absolute values are summed so that widths of opposite sign cannot cancel: 0.5 and -0.5 give
    // 1.0, not 0. The refusal needs the seven slots to be practically zero together and no
    // resolution file, that is Res equal to 0.
    for (int n : {3, 4, 5, 15, 16, 34, 51}) sum += std::fabs(V(n));
    if (sum < 1.0e-6f && P().Res == 0)
        return in.Fail({" Zero half-width parameters for phase" + Fmt_I(ph, 2) + " and NO resolution-file provided! ",
                        " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
    if (!in.Place_Items(Kvc_Fields_Places(widths, Kvc_Line::Whole, records, true))) return false;
    // These two layouts have a second pair of lines, values and codes, behind the first. Skipping
    // it would leave the pair to be read as the cell.
    if (code.width == Width_Rule::Split || uni == 1)
        return Fields(uni == 1 ? Kvc_Block::Lorentz_Widths : Kvc_Block::Right_Widths);
    return true;
}

// Takes the place of Profile_Lines in the scale layout: the scale factors or domain fractions,
// their continuation lines, then the extinction line.
bool Block::Scale_Lines() {
    // This entry belongs to the phase, so an earlier pattern may have left a strain model in it.
    // Micro_Lines would then expect lines for that model.
    Pe().Strain_Model = 0;
    const int nd = Ph().N_Domains;
    // The fractions of domains stand where the scale factors would, without
    // their count and each on the scale of a fraction.
    if (nd == 0) {
        // The domain branch below reads two lines, values and then codes, into the same six slots.
        // The short circuit of || keeps that order and stops after a bad first line.
        if (!Fields(Kvc_Block::Scale_Factors)) return false;
    } else if (!Slots({1, 2, 3, 4, 5, 12}, false) || !Slots({1, 2, 3, 4, 5, 12}, true)) {
        return false;
    }
    // Fetched after the first line, because without domains that line carries the count.
    const int nsf = Pp().Num_ScaleFact;
    // Continuation lines are nested by threshold, and the larger of the two counts decides. With
    // 14 scale factors, Scale_Factors_7 and Scale_Factors_13 are read and Scale_Factors_19 is not.
    if (nsf > 6 || nd > 6) {
        if (!Fields(Kvc_Block::Scale_Factors_7)) return false;
        if (nsf > 12 || nd > 12) {
            if (!Fields(Kvc_Block::Scale_Factors_13)) return false;
            if ((nsf > 18 || nd > 18) && !Fields(Kvc_Block::Scale_Factors_19)) return false;
        }
    }
    // Starts from 0 for the same reason as the strain model: Micro_Lines picks its size lines by
    // this value.
    Pe().Size_Model = 0;
    if (!Fields(Kvc_Block::Extinction_Line)) return false;
    // A code on Or2 asks for refinement, which needs a model, so model 0 becomes 1. A model that
    // was chosen in the file is kept.
    int& model = job.crystal.phase[std::size_t(ph - 1)].Ext_Model;
    if (std::fabs(C(Phase_Slot::Or2)) > 0.001f && model == 0) model = 1;
    return true;
}

// The cell stored with the reflections of a FILE_HKL file: taken when it
// differs much from the control file's.
void Block::Check_Cell_File() {
    // Looks for the heading whose phase number equals HKL_Check_Phase, then takes the cell from
    // the line straight after it. The codes are left alone.
    const std::string name(Trimmed(E().HKL_Check_File));
    std::ifstream file(name);
    if (!file) return STOP_WARNING(job, " => Error opening the file " + name + " when checking cell parameters", true);
    std::string line;
    bool found = false;
    while (LTCX_Lines::Get_Line(file, line)) {
        // The heading text is 10 characters long, so the number is read from at + 10. A heading
        // with another number, or with none that can be read, is passed over and the search goes
        // on.
        const std::size_t at = line.find("Phase No.:");
        if (at == std::string::npos) continue;
        int number = 0;
        if (Read_Free(std::string_view(line).substr(at + 10), std::span<int>(&number, 1)) &&
            number == Ph().HKL_Check_Phase) {
            found = true;
            break;
        }
    }
    // When the phase was found, this test also moves on to the next line, which overwrites the
    // heading held in line.
    if (!found || !LTCX_Lines::Get_Line(file, line))
        return STOP_WARNING(job, " => Error reading the phase number in the file " + name + " when checking cell parameters",
                            true);
    const std::size_t at = line.find("CELL:");
    // The 6 is the five characters of "CELL:" and the one after them. The size test comes first
    // because substr throws when it starts beyond the end of the string. A line without the word
    // leaves the cell as the control file gave it.
    if (at == std::string::npos || at + 6 > line.size()) return;
    std::array<float, 6> cell{};
    if (!Read_Free(std::string_view(line).substr(at + 6), cell)) return;
    // Edges and angles are added into one number. Edges that differ by 0.02 each give 0.06 and the
    // cell is kept; a gamma of 90 against 120 gives 30, and the six values are then replaced
    // together.
    float diff = 0.0f;
    for (int i = 0; i < 6; ++i) diff += std::fabs(V(Phase_Slot::Cell_A + i) - cell[std::size_t(i)]);
    if (diff > 4.0f)
        for (int i = 0; i < 6; ++i) V(Phase_Slot::Cell_A + i) = cell[std::size_t(i)];
}

// Applies the pattern's vary and fix words to the codes. It has to run after the codes line of the
// cell, which would otherwise overwrite what is set here.
void Block::Keywords() {
    const Vary_Fix_Entry& vf = job.vary_fix.pattern[std::size_t(k - 1)];
    const bool cw = P().Uni == 0;
    // A word governs the slots first to last, both included. A word marked cw_only is skipped
    // unless the pattern has Uni 0.
    struct Key { const char* word; int first, last; bool cw_only; };
    static const Key keys[] = {{"Scale_Factors", 1, 1, false}, {"Boveralls", 2, 2, false}, {"Ysize", 16, 16, true},
                               {"Gsize", 34, 34, true},        {"Xstrain", 15, 15, true},  {"Ustrain", 3, 3, true}};
    auto apply = [&](const std::string& text, bool vary) {
        for (const Key& key : keys) {
            // A plain search for the word anywhere in the text, with upper and lower case kept
            // apart.
            if (!Contains(text, key.word) || (key.cw_only && !cw)) continue;
            // Varying fills in 1 only where the code is practically zero, so a code of 21.0
            // written by hand survives. Fixing clears the code whatever it was.
            for (int n = key.first; n <= key.last; ++n)
                if (!vary) C(n) = 0.0f;
                else if (std::fabs(C(n)) < 1.0e-5f) C(n) = 1.0f;
        }
        // The cell stands outside the table because its two directions differ: fixing slots 6 to
        // 11 works unconditionally, while varying them also needs a nonzero Aut.
        if (!Contains(text, "Cells")) return;
        for (int n = 6; n <= 11; ++n)
            if (!vary) C(n) = 0.0f;
            else if (job.kvc.Aut != 0 && std::fabs(C(n)) < 1.0e-5f) C(n) = 1.0f;
    };
    // Vary goes first and fix second, so a word present in both texts ends up fixed.
    if (vf.Vary_Flag) apply(vf.Vary_Text, true);
    if (vf.Fix_Flag) apply(vf.Fix_Text, false);
}

// An R symbol that leaves its axes open (SPGR "R -3 c") takes those of the
// phase's cell, met here after the symbol: rhombohedral axes rebuild the
// group as the symbol with ":R". Any other cell keeps hexagonal axes, as
// this reader always took them, and the cell constraints complete it (and
// say so when they change it). Magnetic phases, whose further symmetry
// lines count the operators, keep the group of the symbol.
bool Block::R_Axes_Of_The_Cell(const float cell[6]) {
    namespace S = LTCX_Crystallographic_Symmetry;
    Phase_Entry& e = Ph();
    const int jbt = Jbt();
    // Returning true here means there is nothing to change, not that something was done: the
    // symbol stays as it is and the reading goes on.
    if (e.Symbol_Kind != 0 || e.Magnetic_SG_Phase || jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15 ||
        !S::R_Axes_Open(e.SpaceGroup_Symbol))
        return true;
    const std::array<float, 3> lengths{cell[0], cell[1], cell[2]}, angles{cell[3], cell[4], cell[5]};
    if (S::R_Axes_Of_Cell(lengths, angles) != S::R_Axes::Rhombohedral) return true;
    std::string resolved, why;
    S::Symbol_For_Cell(e.SpaceGroup_Symbol, lengths, angles, resolved, why);
    auto& spg = job.crystal.phase[std::size_t(ph - 1)].SpG;
    S::Set_SpaceGroup(resolved, spg);
    // Set_SpaceGroup reports through the shared ERR_Symm flag and not through a return value, so
    // the flag has to be looked at before the new group is used.
    if (S::ERR_Symm) return in.Fail_At(cell_line, {" " + std::string(Trimmed(S::ERR_Symm_Mess))});
    // The group has just been replaced, so the tables that depend on it are made again from the
    // resolved symbol. Without this they would still describe the group of the open symbol.
    Symbol_Group_Tables(job, ph, resolved);
    return true;
}

// Reads the values line, does what depends on that line while it is still the last one read, then
// reads the codes and adjusts them by the keywords.
bool Block::Cell_Lines() {
    const Kvc_Records records = Kvc_Records_In(job, k, ph);
    if (!in.Place_Items(Kvc_Fields_Places(Kvc_Block::Cell_Line, Kvc_Line::Whole, records))) return false;
    // Taken between the two lines: once the codes are read, the reader's own line number has moved
    // on.
    cell_line = in.Line_Number();
    in.Note(Kvc_Item::Cell, ph, k);
    float cell[6]{};
    for (int i = 0; i < 6; ++i) cell[i] = V(Phase_Slot::Cell_A + i);
    // The space group belongs to the phase and not to the pattern, so only the cell of pattern 1
    // may settle its axes.
    if (k == 1 && !R_Axes_Of_The_Cell(cell)) return false;
    // This refers to the reader's last line, so it is used before the codes line is fetched below.
    const std::string& text = in.Last_Data_Line();
    // The note starts with the '#' itself and is cut at 80 characters. Keeping the '#' lets the
    // writer put it back behind the cell in a form that is found here again.
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos && k == 1)
        Pe().Cell_Info = std::string(Trimmed(std::string_view(text).substr(hash, 80)));
    if (Jbt() == 3 && !Trimmed(E().HKL_Check_File).empty()) Check_Cell_File();
    // The codes read where they are held, then held to the cell.
    float codes[6]{};
    if (!in.Place_Items(Kvc_Fields_Places(Kvc_Block::Cell_Line, Kvc_Line::Whole, records, true))) return false;
    for (int i = 0; i < 6; ++i) codes[i] = C(Phase_Slot::Cell_A + i);
    if (!Cell_Codes_Not_Repeated(codes)) return false;
    Keywords();
    return true;
}

// Reads the orientation line in the variant the profile calls for, then the lines that depend on
// it: the crossover terms, the phase shift and the preferred orientation axes.
bool Block::Orientation_Lines() {
    const Profile_Code& code = Profile_Of(E().Npr);
    const int uni = P().Uni;
    if (code.sl_dl == Sl_Dl_Line::Orientation) {
        if (!Fields(Kvc_Block::Orientation_Axial)) return false;
        // With Uni 1 these slots are not used from this line, so both value and code are cleared
        // after the line has been taken.
        if (uni == 1)
            for (int n : {14, 35, 36, 37, 41, 42}) V(n) = C(n) = 0.0f;
    } else if (!Fields(uni != 1                                           ? Kvc_Block::Orientation_Line
                       : code.rise_decay == Rise_Decay::Ikeda_Carpenter ? Kvc_Block::Orientation_Ikeda
                                                                         : Kvc_Block::Orientation_Tof)) {
        return false;
    }
    if (uni == 1 && code.rise_decay == Rise_Decay::Crossover) {
        // Six numbers a line, the last two not kept.
        float unused[2]{};
        // The first pass reads the values and the second the codes, in one layout. The line holds
        // pointers to the two unused floats, so these must live until Place_Items has run.
        for (bool codes : {false, true}) {
            Kvc_Line_Places line =
                Kvc_Fields_Places(Kvc_Block::Crossover_Rise_Decay, Kvc_Line::Whole, Kvc_Records_In(job, k, ph), codes);
            for (float& u : unused) line.Add({.real = &u});
            if (!in.Place_Items(line)) return false;
        }
    }
    if (E().Ph_Shift != 0 && !Fields(Kvc_Block::Phase_Shift_Line)) return false;
    const int nor = P().Nor;
    if (nor == 0) {
        // A fixed Pref1 of 1 (March-Dollase's "none") means none here too;
        // any other fixed value is the exponential model's own.
        if (std::fabs(V(Phase_Slot::Or1) - 1.0f) < 1.0e-5f && std::fabs(C(Phase_Slot::Or1)) < 1.0e-4f)
            V(Phase_Slot::Or1) = 0.0f;
    } else if (nor == 1) {
        // For this model 1 means no preferred orientation, so a value left at 0 is read as 1. A
        // negative value is replaced in the same way.
        if (V(Phase_Slot::Or1) < 1.0e-5f) V(Phase_Slot::Or1) = 1.0f;
    } else if (nor == 2 || nor == 3) {
        Profile_Pattern_Entry& pp = Pp();
        if (!in.Items("ii", pp.naxes, pp.N_Int_steps)) return false;
        // Only Nor 3 uses the steps, so a 0 becomes 20 there and stays 0 for Nor 2.
        if (pp.N_Int_steps == 0 && nor == 3) pp.N_Int_steps = 20;
        // Tested before the loop, which would otherwise write beyond PO_Axes. A count of 0 passes
        // and reads no axis lines.
        if (pp.naxes > Max_PO_Axes) return in.Fail_Code(-2, {"  Maximum 5 preferred orientation directions"});
        for (int j = 1; j <= pp.naxes; ++j) {
            auto& axis = pp.PO_Axes[std::size_t(j - 1)];
            // Two slots per axis, the coefficient and then its fraction: axis 1 has 85 and 86,
            // axis 5 has 93 and 94. The writer computes them by the same formula, and the two must
            // stay alike.
            const int md = 83 + 2 * j, fr = 84 + 2 * j;
            if (!in.Items("fffffff", axis[0], axis[1], axis[2], V(md), C(md), V(fr), C(fr))) return false;
            if (V(md) < 1.0e-5f) V(md) = 1.0f;
        }
        // The fraction of the last axis is not refined for itself, so its code is dropped even if
        // the line gave one.
        if (pp.naxes >= 1) C(Phase_Slot::PO_Frac(pp.naxes)) = 0.0f;
    }
    return true;
}

// The first two groups depend on the pattern and the profile; the shift line and what follows it
// are there only for Sol 1.
bool Block::Shift_Lines() {
    if (P().Ratio_Sign == 1 && !Fields(Kvc_Block::Lambda2_Widths)) return false;
    if (Profile_Of(E().Npr).sl_dl == Sl_Dl_Line::Shape &&
        !in.Items("ffff", V(Phase_Slot::Shp1), C(Phase_Slot::Shp1), V(Phase_Slot::Shp2), C(Phase_Slot::Shp2)))
        return false;
    if (Ph().Sol != 1) return true;
    Profile_Phase_Entry& pe = Pe();
    if (!Fields(Kvc_Block::Shift_Line)) return false;
    // ModS is looked at after the shift line has been read, and it decides what comes next: a
    // vector, a list of conditions or a table.
    const int mods = pe.ModS;
    if (mods == 1 || mods == -1) return Vector3(pe.Shift_Axis);
    // The list has room for ten conditions. -102 is let through because it is not a count: it goes
    // on to the table at the end.
    if (mods < -10 && mods != -102) return in.Fail({" Too many shift conditions! "});
    // The negative model is the number of lines, so -3 reads three. A line has five integers, then
    // the value and code of its own shift parameter.
    if (mods <= -2 && mods >= -10) {
        for (int i = 1; i <= -mods; ++i) {
            auto& c = pe.Shift_Cond[std::size_t(i - 1)];
            if (!in.Items("iiiiiff", c[0], c[1], c[2], c[3], c[4], V(Phase_Slot::Shf(i)),
                          C(Phase_Slot::Shf(i))))
                return false;
        }
        return true;
    }
    return Row(Shift_Row(mods));
}

// Reads the size lines before the strain lines, as Str, the size model and the strain model
// require. The conditions have to match those of Writer::Micro_Lines one for one, or a written
// file could not be read back.
bool Block::Micro_Lines() {
    Profile_Phase_Entry& pe = Pe();
    const int str = Ph().Str, size = pe.Size_Model, strain = pe.Strain_Model;
    if (str < 2 || str == 4) {
        // Both signs of 1 take a direction vector. A more negative model is a number of condition
        // lines, and the remaining models take their lines from the table.
        if (size == 1 || size == -1) {
            if (!Vector3(pe.Platelet)) return false;
        } else if (size <= -2 && size >= -Max_Size_Lines) {
            // Reset first because the entry belongs to the phase: a second pattern would otherwise
            // add to the count of the first.
            pe.Size_Zero_Count = 0;
            for (int i = 1; i <= -size; ++i) {
                auto& s = pe.Size_Sign[std::size_t(i - 1)];
                auto& n = pe.Size_Cond[std::size_t(i - 1)];
                if (!in.Items("iiifffffff", s[0], s[1], s[2], n[0], n[1], n[2], n[3], n[4],
                              V(Phase_Slot::Size(i)), C(Phase_Slot::Size(i))))
                    return false;
                // Counts the conditions whose first three numbers are zero, that is, those that do
                // not depend on h, k and l.
                if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) ++pe.Size_Zero_Count;
            }
        } else if (!Row(Size_Row(size))) {
            return false;
        }
    }
    if (str == 0) {
        if (strain == 7 && !Vector3(pe.Axial)) return false;
        if (strain >= 9 && !Fields(Kvc_Block::Added_Strains)) return false;
    }
    const auto general = [&] { return Fields(Kvc_Block::General_Size); };
    if ((str == 2 || size == 30) && !general()) return false;
    // The generalised size stands before the strains of Str 3, and of Str -1 with a strain model.
    if ((str == 3 || (str == -1 && strain != 0)) && !general()) return false;
    if (!Row(Strain_Row(str, strain))) return false;
    // Stands last and holds the value and its code on one line. It needs a profile that has this
    // term and a strain in use, given by the strain model or by Str 1 or 3.
    if (Profile_Of(E().Npr).lorentzian_strain && (strain != 0 || str == 1 || str == 3))
        return in.Items("ff", V(Phase_Slot::LorStr), C(Phase_Slot::LorStr));
    return true;
}

// Reads one line per further parameter, for Jbt 4 only. Elsewhere a nonzero Furth reads nothing.
bool Block::Tls_Lines() {
    Phase_Entry& ph_e = Ph();
    if (ph_e.Furth == 0 || Jbt() != 4) return true;
    // The further parameters come after slot 97, so Furth 3 fills 98 to 100. The test keeps the
    // last one within MPAR and refuses a negative count before it is used as a size.
    if (ph_e.Furth < 0 || 97 + ph_e.Furth > MPAR)
        return in.Fail({" => Too many further parameters (Furth) for phase " + std::to_string(ph)});
    // Made before the lines are read, one empty label per parameter, so that there is a place for
    // index j - 1 when line j is read.
    Pe().TLS_Labels.assign(std::size_t(ph_e.Furth), std::string());
    for (int j = 1; j <= ph_e.Furth; ++j)
        if (!in.Read_Fields(Kvc_Block::Tls_Line, Kvc_Line::Whole, Kvc_Records_In(job, k, ph, j - 1)))
            return false;
    // Special reflections are stored from this count on, so it has to be set before
    // READ_SPECIAL_REFLECTIONS runs.
    ph_e.N_phase_params = 97 + ph_e.Furth;
    return true;
}

// Takes each cross term once, so the off-diagonal elements of g must already contain their factor
// of two. With ones on the diagonal, g[0][1] = 1 and the vector 1 1 0 the result is 1 + 1 + 1 = 3.
float Squared_Length(const std::array<std::array<float, 3>, 3>& g, float x, float y, float z) {
    return g[0][0] * x * x + g[1][1] * y * y + g[2][2] * z * z + g[0][1] * x * y + g[0][2] * x * z + g[1][2] * y * z;
}

// Runs the cell through its constraints, checks the result, and then puts the metric terms into
// the cell slots. From then on V(Cell_A) to V(Cell_F) are no longer edges and angles, so steps
// that need those must come earlier.
bool Block::Complete_Cell() {
    auto& w = job.codes.Working_Cell;
    for (int i = 0; i < 6; ++i) w[std::size_t(i)] = V(Phase_Slot::Cell_A + i);
    // A copy, while w refers to the working cell that CELL_CONSTRAINTS changes; the comparison
    // below needs both.
    const auto written = w;
    CELL_CONSTRAINTS(job, ph, k);
    if (in.Failed()) return in.Place_At(cell_line), false;
    // The cell as the group's Laue class completes it: a cell the class does
    // not allow (gamma 120 for a tetragonal group) is said, with its line
    // and the cell used, never changed in silence.
    bool changed = false;
    for (int i = 0; i < 6; ++i) {
        const float a = written[std::size_t(i)], b = w[std::size_t(i)];
        // Edges are compared relatively and angles absolutely. An edge of 10 may move by 0.01 and
        // an angle by 0.05 degrees before the warning is given, so rounding in the file stays
        // quiet.
        changed |= i < 3 ? std::fabs(a - b) > 1.0e-3f * std::fabs(a) : std::fabs(a - b) > 0.05f;
    }
    if (changed) {
        auto cell_text = [](const auto& c) {
            std::string t;
            for (int i = 0; i < 6; ++i) t += LTCX_Format::Fmt_F(c[std::size_t(i)], 10, i < 3 ? 5 : 3);
            return t;
        };
        WRITE_MESSAGE(job, " => Warning!! The cell of phase " + std::to_string(ph) + " (" + in.File() + ", line " +
                               std::to_string(cell_line) + ":" + cell_text(written) +
                               ") is not one its group " + std::string(Trimmed(Ph().SpaceGroup_Symbol)) +
                               " allows: it is used as" + cell_text(w));
    }
    // The cell as its constraints complete it: edges and angles of a
    // crystal, or the cell's line is refused (an edge of 1e-45 is no cell).
    for (int i = 0; i < 3; ++i)
        if (!LTCX_Crystal_Metrics::Cell_Length_Of_A_Crystal(w[std::size_t(i)]) ||
            !(w[std::size_t(i + 3)] > 0.0f && w[std::size_t(i + 3)] < 180.0f))
            return in.Fail_At(cell_line, {" => The cell of phase " + std::to_string(ph) +
                                          " has edges outside 0.1 to 10000 angstroms or angles outside 0 to 180 degrees"});
    // Keeps the edges and angles for this pattern before the slots are overwritten with the
    // metric.
    std::copy(w.begin(), w.end(), Pp().Cell.begin());
    auto& spg = job.crystal.phase[std::size_t(ph - 1)].SpG;
    const int jbt = Jbt(), laue = Phase_Laue_Class(job, ph);
    // A magnetic phase on hexagonal axes whose gamma is refined is taken as -31m.
    if ((jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15) && (laue < 8 || laue > 12) &&
        std::fabs(w[3] - 90.0f) + std::fabs(w[4] - 90.0f) + std::fabs(w[5] - 120.0f) < 0.001f &&
        std::fabs(C(Phase_Slot::Cell_F)) > 0.5f) {
        LTCX_Crystallographic_Symmetry::Get_Laue_Str(10, spg.Laue_Class);
        // Setting the name in the group may not be enough for Phase_Laue_Class to answer 10, so
        // the phase's own Laue entry is set in that case.
        if (Phase_Laue_Class(job, ph) != 10) Ph().Laue = 10;
    }
    // The last three follow the order of the angles alpha, beta, gamma: the b-c term, the a-c
    // term, the a-b term. Swapping two of them would go unnoticed for cells in which they are
    // equal.
    const auto& g = job.codes.Working_Metric;
    V(Phase_Slot::Cell_A) = g[0][0];
    V(Phase_Slot::Cell_B) = g[1][1];
    V(Phase_Slot::Cell_C) = g[2][2];
    V(Phase_Slot::Cell_D) = g[1][2];
    V(Phase_Slot::Cell_E) = g[0][2];
    V(Phase_Slot::Cell_F) = g[0][1];
    Profile_Phase_Entry& pe = Pe();
    // Fills the fourth element of the vectors that Vector3 read, now that the metric is there. A
    // vector of zeros gets length 0.
    for (auto* x : {&pe.Platelet, &pe.Axial, &pe.Shift_Axis}) (*x)[3] = Squared_Length(g, (*x)[0], (*x)[1], (*x)[2]);
    const auto& pr = E().Pr;
    Pp().Pr_Length = Squared_Length(g, pr[0], pr[1], pr[2]);
    const int nor = P().Nor;
    if (nor == 2 || nor == 3)
        for (int j = 0; j < Pp().naxes; ++j) {
            auto& a = Pp().PO_Axes[std::size_t(j)];
            a[3] = Squared_Length(g, a[0], a[1], a[2]);
        }
    return true;
}

// Runs the steps for one pattern. The test for the scale layout is repeated in Writer::Write and
// has to stay the same in both.
bool Block::Read() {
    const bool scale_layout = std::abs(E().Irf) == 4 || job.kvc.Cry == 4;
    if (!(scale_layout ? Scale_Lines() : Profile_Lines())) return false;
    if (!Cell_Lines()) return false;
    if (scale_layout) {
        // The scale layout does not refine the cell, so the codes just read, or set by the
        // keywords, are dropped while the values stay.
        for (int n = 6; n <= 11; ++n) C(n) = 0.0f;
        if (!Fields(Kvc_Block::Scale_Spares)) return false;
    } else if (!Orientation_Lines()) {
        return false;
    }
    if (!Shift_Lines() || !Micro_Lines() || !Tls_Lines() || !Complete_Cell()) return false;
    // This call returns nothing; whether it failed is seen from in.Failed() on the next line.
    if (E().Nsp_Ref != 0) READ_SPECIAL_REFLECTIONS(job, in, ph, k);
    return !in.Failed();
}

// Reads the vectors with their codes, then for Jbt 1 tests them against their opposites and looks
// for the optional chiral fractions.
bool Read_Propagation_Vectors(Job_State& job, Kvc_Lines& in, int ph) {
    Phase_Entry& e = job.phase.phase[std::size_t(ph - 1)];
    const int nvk = std::max(e.Nvk, 0);
    if (nvk == 0) return true;
    auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
    auto& kc = job.codes.Kvec[std::size_t(ph - 1)];
    // The vectors, their codes and their code numbers are kept at the same index, so the three get
    // the same size.
    kv.assign(std::size_t(nvk), {});
    kc.code.assign(std::size_t(nvk), {});
    kc.number.assign(std::size_t(nvk), {});
    for (int v = 0; v < nvk; ++v) {
        auto& x = kv[std::size_t(v)];
        auto& c = kc.code[std::size_t(v)];
        if (!in.Items("fff", x[0], x[1], x[2]) || !in.Items("fff", c[0], c[1], c[2])) return false;
    }
    if (std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) != 1) return true;
    int& mark = job.profile.phase[std::size_t(ph - 1)].Nonequiv;
    // 0 stands for vectors that are all equivalent to their opposites; a single one that is not
    // turns it to -1. In a primitive lattice 1/2 0 0 is equivalent to its opposite, since they
    // differ by 1 0 0, and 0.3 0 0 is not.
    mark = 0;
    const std::string& lattice = job.crystal.phase[std::size_t(ph - 1)].SpG.Lattice_Type;
    for (const auto& x : kv)
        if (!LTCX_K_Vectors::K_Equiv_Minus_K(x, lattice)) {
            mark = -1;
            break;
        }
    if (mark == -1 && nvk == 1 && e.Nvk_Sign != "Y")
        return in.Fail_Code(-2, {"  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!"});
    const int npatt = job.dims.NumPATT;
    // Looks one line ahead for the optional heading. The line is taken raw because the heading is
    // written behind a '!'.
    if (mark == -1) {
        std::string line;
        if (!in.Raw(line)) {
            mark = 0;
        } else if (Contains(line, "Chiral")) {
            // One value and code for each pattern of the job, including those this phase does not
            // contribute to. The writer goes through the patterns in the same way.
            for (int p = 1; p <= npatt; ++p) {
                const std::size_t at = Phase_Params::Index(ph, Phase_Slot::Shift2, p);
                if (!in.Items("ff", job.phase_params.value[at], job.phase_params.code[at])) return false;
            }
        } else {
            // Without the heading the mark goes back to 0, so that -1 means the chiral fractions
            // were read. The line belongs to whatever follows and is handed back for the next
            // read.
            mark = 0;
            in.Give_Back(std::move(line));
        }
    }
    // For Jbt 1 an Irf of 0 is turned into -1 in every pattern; other values of Irf are kept.
    for (int p = 1; p <= npatt; ++p)
        if (job.phase.In_Pattern(ph, p).Irf == 0) job.phase.In_Pattern(ph, p).Irf = -1;
    return true;
}

}  // namespace

void READ_SPECIAL_REFLECTIONS(Job_State& job, Kvc_Lines& in, int ph, int k) {
    const int n = job.phase.In_Pattern(ph, k).Nsp_Ref;
    if (n <= 0) return;
    // The bound first, in a width no count can overflow: the table is
    // sized by the count.
    long long below = 0;
    // The reflections of a pattern lie one phase after another, so the counts of the phases before
    // this one give the offset.
    for (int p = 1; p < ph; ++p) below += std::max(job.phase.In_Pattern(p, k).Nsp_Ref, 0);
    // With N_phase_params 97 and earlier phases holding 2 and 3 reflections, first is 97 + 5 * 5 =
    // 122, and this phase starts at slot 123.
    const long long first = job.phase.phase[std::size_t(ph - 1)].N_phase_params + 5 * below;
    if (first + 5LL * n > MPAR) {
        in.Fail({" => Too many special reflections for phase " + std::to_string(ph) + " in pattern " + std::to_string(k)});
        return;
    }
    const int base = int(first);
    // Sized for the job: room for the largest count of any phase and
    // pattern, made larger (keeping what it holds) when a later one needs it.
    Special_Reflections& t = job.special_refl;
    const int phases = NPHT, patterns = std::max(job.dims.NumPATT, 1);
    // A change of room or of the number of phases moves the place of each entry, so either one
    // calls for a new table. More patterns than are needed do no harm.
    if (t.room < n || t.phases != phases || t.patterns < patterns) {
        Special_Reflections grown;
        // At least 200, so that small counts met one after another do not make the table grow each
        // time.
        grown.room = std::max({200, n, t.room});
        grown.phases = phases;
        grown.patterns = std::max(patterns, t.patterns);
        grown.hkl_nvk.assign(std::size_t(grown.room) * std::size_t(grown.phases) * std::size_t(grown.patterns), {});
        // Copied entry by entry and not by a resize, because the reflection index runs fastest:
        // with a larger room the same reflection sits at another position.
        for (int pn = 1; pn <= t.patterns; ++pn)
            for (int p = 1; p <= t.phases; ++p)
                for (int r = 1; r <= t.room; ++r)
                    grown.hkl_nvk[std::size_t(r - 1) + std::size_t(grown.room) * (std::size_t(p - 1) + std::size_t(grown.phases) * std::size_t(pn - 1))] =
                        t.hkl_nvk[std::size_t(r - 1) + std::size_t(t.room) * (std::size_t(p - 1) + std::size_t(t.phases) * std::size_t(pn - 1))];
        t = std::move(grown);
    }
    auto V = [&](int i) -> float& { return job.phase_params.value[Phase_Params::Index(ph, i, k)]; };
    auto C = [&](int i) -> float& { return job.phase_params.code[Phase_Params::Index(ph, i, k)]; };
    for (int i = 1; i <= n; ++i) {
        auto& h = t.hkl_nvk[std::size_t(i - 1) + std::size_t(t.room) * (std::size_t(ph - 1) + std::size_t(t.phases) * std::size_t(k - 1))];
        // Five slots per reflection: with base 122 the first has 123 to 127 and the second 128 to
        // 132.
        const int b = base + 5 * (i - 1);
        // Four integers first, then five pairs of value and code. A bad line ends the loop, and
        // the caller finds the failure in the reader.
        if (!in.Items("iiiiffffffffff", h[0], h[1], h[2], h[3], V(b + 1), C(b + 1), V(b + 2), C(b + 2), V(b + 3), C(b + 3),
                      V(b + 4), C(b + 4), V(b + 5), C(b + 5)))
            return;
    }
}

// Goes through the patterns in order and stops at the first block that fails, since the lines
// after it could no longer be matched to their parameters.
void READ_KVC_PROFILE(Job_State& job, Kvc_Lines& in, int ph) {
    for (int k = 1; k <= job.dims.NumPATT; ++k) {
        // A pattern the phase does not contribute to has no block in the file, so nothing may be
        // read for it.
        if (job.phase.In_Pattern(ph, k).Contribution == 0) continue;
        Block b{job, in, ph, k};
        if (!b.Read()) return;
    }
    Read_Propagation_Vectors(job, in, ph);
}

}  // namespace Korvel
