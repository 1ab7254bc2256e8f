// Writes the profile blocks of a phase and its propagation vectors in the
// layout READ_KVC_PROFILE takes back.
#include <cmath>
#include <string>

#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/profile_block.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/code_numbering.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/listed_reflections.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace LTCX_Format;
using LTCX_Text::Trimmed;

namespace {

// Writes a phase's profile blocks as text, from the parameter values, codes and models held in the
// job. A Writer is made for each contributing pattern, and its Write calls the line groups in the
// same order, and under the same conditions, as Block::Read takes them. Lines described by the
// shared row tables go out through Block and Row; the rest are formatted by hand in the field
// order the reader expects. Nothing here reports a failure: counts are held within the tables
// instead. The propagation vectors and chiral fractions follow once, after the last block.
struct Writer {
    Job_State& job;
    std::ostream& out;
    int ph, k;
    // V and C return copies, unlike the reader's accessors of the same name, so writing cannot
    // alter a parameter by accident.
    float V(int n) const { return job.phase_params.value[Phase_Params::Index(ph, n, k)]; }
    float C(int n) const { return job.phase_params.code[Phase_Params::Index(ph, n, k)]; }
    const Phase_Entry& Ph() const { return job.phase.phase[std::size_t(ph - 1)]; }
    const Phase_Pattern_Entry& E() const { return job.phase.In_Pattern(ph, k); }
    const Profile_Phase_Entry& Pe() const { return job.profile.phase[std::size_t(ph - 1)]; }
    const Profile_Pattern_Entry& Pp() const { return job.profile.In_Pattern(ph, k); }
    const Pattern_Entry& P() const { return job.patt.pattern[std::size_t(k - 1)]; }
    const Irf_Entry& Irf() const { return job.irf.pattern[std::size_t(k - 1)]; }

    void Line(std::string_view s) { out << s << '\n'; }
    // A line of profile parameters and the line of their codes, by their
    // rows; its head first where `head`.
    void Block(Kvc_Block block, bool head = true) {
        // The const view of the job selects the read-only form of the records.
        Write_Kvc_Block(out, block, Kvc_Records_In(std::as_const(job), k, ph), head);
    }
    // The lines of a Laue-class table, each by its rows from its first parameter on.
    void Row(std::span<const Param_Line> row) {
        // The rows come from the same functions the reader calls, so the two sides agree on the
        // lines of a model without a second list here.
        for (const Param_Line& l : row)
            Write_Kvc_Block(out, l.line, Kvc_Records_In(std::as_const(job), k, ph, l.start));
    }
    void Vector(const std::array<float, 4>& x, const char* text) {
        // Three of the four elements are written. The fourth is the squared length, which the
        // reader works out again from the metric.
        Line(Kvc_F(x[0], 8, 4) + Kvc_F(x[1], 8, 4) + Kvc_F(x[2], 8, 4) + Fmt_X(12) + text);
    }
    void Profile_Lines();
    void Scale_Lines();
    void Fractions();
    void Cell_Lines();
    void Orientation_Lines();
    void Shift_Lines();
    void Micro_Lines();
    void Tail_Lines();
    void Write();
};

// Writes the scale line and the widths. The Tof layout is done separately because a comment with
// the instrument's share may stand between the head and the values.
void Writer::Profile_Lines() {
    const bool tof = P().Uni == 1;
    Block(tof ? Kvc_Block::Scale_Shape_Tof : Kvc_Block::Scale_Shape_Line);
    if (!tof) {
        const bool split = Profile_Of(E().Npr).width == Width_Rule::Split;
        Block(split ? Kvc_Block::Widths_Split : Kvc_Block::Widths_Line);
        if (split) Block(Kvc_Block::Right_Widths);
        return;
    }
    const Irf_Entry& irf = Irf();
    const bool res = P().Res != 0;
    // The head is written by hand and the block below without one, which leaves room for the
    // comment line between them.
    Line(Kvc_Head(Kvc_Block::Widths_Tof, Kvc_Line::Whole));
    // With a resolution file the parameters are shifts added to the instrument's values. If the
    // instrument gives 100 and the shift is 2.5, the comment line shows 102.5 while the line to be
    // read back holds 2.5.
    if (res) {
        // A list in the instrument file has no single coefficients to add the shifts to, so a
        // sentence stands in place of the sums.
        if (irf.Has_SigGam_List)
            Line("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
        else
            Line("!" + Kvc_F_Shown(irf.Sig2_i + V(Phase_Slot::Sig2), 10, 3) +
                 Kvc_F_Shown(irf.Sig1_i + V(Phase_Slot::Sig1), 11, 3) +
                 Kvc_F_Shown(irf.Sig0_i + V(Phase_Slot::Sig0), 11, 3) +
                 " <- Instr. par. + shifts. Only shifts are refined");
    }
    Block(Kvc_Block::Widths_Tof, false);
    Line(Kvc_Head(Kvc_Block::Lorentz_Widths, Kvc_Line::Whole));
    if (res) {
        if (irf.Has_SigGam_List)
            Line("!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
        else
            Line("!" + Kvc_F_Shown(irf.Gamma2_i + V(Phase_Slot::Gam2), 9, 3) +
                 Kvc_F_Shown(irf.Gamma1_i + V(Phase_Slot::Gam1), 10, 3) +
                 Kvc_F_Shown(irf.Gamma0_i + V(Phase_Slot::Gam0), 10, 3) +
                 " <- Instr. par. + shifts. Only shifts are refined");
    }
    Block(Kvc_Block::Lorentz_Widths, false);
}

// Domain i (1 to 24) sits at this slot.
int Domain_Slot(int i) {
    // The slots are not consecutive, so the table is needed: domain 4 is slot 5, domain 5 is slot
    // 12, domain 6 is slot 20, and between domains 20 and 21 slot 35 is left out. The index is not
    // checked here, so i must lie in 1 to 24.
    static const int slot[] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39};
    return slot[i - 1];
}

// Writes the scale factor with the domain fractions, in groups of three lines: a head, the values
// and the codes.
void Writer::Fractions() {
    const int n = Ph().N_Domains;
    // Keeps the index of Domain_Slot within its 24 entries; outside that range no fractions are
    // written.
    if (n < 1 || n > 24) return;
    // One element more than there are domains, so that index 1 is domain 1.
    std::vector<float> f(std::size_t(n + 1), 0.0f);
    float sum = 0.0f;
    // Stops before the last domain, whose fraction is what remains of 1. Three domains with 0.5
    // and 0.3 stored give 0.2 for the third.
    for (int i = 1; i < n; ++i) sum += f[std::size_t(i)] = V(Domain_Slot(i));
    f[std::size_t(n)] = 1.0f - sum;
    // Domains first..last on one line; the derived last fraction has no code.
    auto group = [&](int first, int last, bool with_scale) {
        std::string head = with_scale ? "!    Scale   " : "!";
        std::string v = Fmt_X(1), c = Fmt_X(1);
        if (with_scale) v += Kvc_G(V(Phase_Slot::Scale), 12, 4);
        for (int i = first; i <= last; ++i) {
            head += with_scale ? "        Dom" + std::to_string(i % 10) : "       Dom" + Fmt_I(i, 2);
            v += i == n ? Kvc_F_Shown(f[std::size_t(i)], 12, 6) : Kvc_F(f[std::size_t(i)], 12, 6);
        }
        if (with_scale) c += Kvc_F(C(Phase_Slot::Scale), 12, 2);
        // Ends at n - 1 because the last fraction is derived, which leaves the codes line one
        // number shorter than the values line in the final group.
        for (int i = first; i <= std::min(last, n - 1); ++i) c += Kvc_F(C(Domain_Slot(i)), 12, 2);
        Line(Trimmed(head));
        Line(v);
        Line(c);
    };
    // Up to six domains fit behind the scale factor, since the sixth is then the derived one. From
    // seven on, the first line holds five.
    if (n <= 6) return group(1, n, true);
    group(1, 5, true);
    // Six domains a line; the last line may carry a seventh, the derived one.
    for (int first = 6;; first += 6) {
        // With 13 domains, 1 to 5 are followed by 6 to 11 and then 12 to 13. With 12 domains, 6 to
        // 12 go on one line, because seven are left and the seventh is the derived one.
        if (n - first + 1 <= 7) return group(first, n, false);
        group(first, first + 5, false);
    }
}

void Writer::Scale_Lines() {
    const int nd = Ph().N_Domains, nsf = Pp().Num_ScaleFact;
    // Domains take precedence: when there are any, the count of scale factors is not looked at.
    if (nd != 0) {
        Line("!  Scale Factor + Domain Fractions ");
        Fractions();
    } else {
        Line("!  Scale Factors ");
        // A nonzero count has to be written along with the factors, because the reader uses it to
        // decide on the continuation lines below.
        Block(nsf == 0 ? Kvc_Block::Scale_Factors : Kvc_Block::Scale_Factors_Counted);
        if (nsf > 6) Block(Kvc_Block::Scale_Factors_7);
        if (nsf > 12) Block(Kvc_Block::Scale_Factors_13);
        if (nsf > 18) Block(Kvc_Block::Scale_Factors_19);
    }
    Line("!  Extinction Parameters ");
    Block(Kvc_Block::Extinction_Line);
}

void Writer::Cell_Lines() {
    const Kvc_Held records = Kvc_Records_In(std::as_const(job), k, ph);
    Line(Kvc_Head(Kvc_Block::Cell_Line, Kvc_Line::Whole));
    // Cell_Info still has its leading '#', which is how the reader finds the note again behind the
    // six numbers.
    Line(Kvc_Fields_Text(Kvc_Block::Cell_Line, Kvc_Line::Whole, records) + Fmt_X(3) +
         std::string(Trimmed(Pe().Cell_Info)));
    Line(Kvc_Codes_Text(Kvc_Block::Cell_Line, Kvc_Line::Whole, records));
}

void Writer::Orientation_Lines() {
    const Profile_Code& code = Profile_Of(E().Npr);
    const bool res = P().Res != 0;
    const Irf_Entry& irf = Irf();
    if (P().Uni == 1) {
        // Any Uni 1 profile that is not Ikeda_Carpenter takes the Tof line, as in
        // Block::Orientation_Lines.
        const Kvc_Block rise_decay =
            code.rise_decay == Rise_Decay::Ikeda_Carpenter ? Kvc_Block::Orientation_Ikeda : Kvc_Block::Orientation_Tof;
        Line(Kvc_Head(rise_decay, Kvc_Line::Whole));
        if (res) {
            if (irf.Has_AlfBet_List)
                Line("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
            else
                Line("!  Instr. par. + shifts:" + Kvc_F_Shown(irf.Alpha0_i + V(Phase_Slot::Alpha0), 12, 6) +
                     Kvc_F_Shown(irf.Beta0_i + V(Phase_Slot::Beta0), 12, 6) +
                     Kvc_F_Shown(irf.Alpha1_i + V(Phase_Slot::Alpha1), 12, 6) +
                     Kvc_F_Shown(irf.Beta1_i + V(Phase_Slot::Beta1), 12, 6) + " <- Only shifts are refined");
        }
        Block(rise_decay, false);
        // The second set of rise and decay terms exists for this profile alone and comes straight
        // after the first.
        if (code.rise_decay == Rise_Decay::Crossover) {
            Line(Kvc_Head(Kvc_Block::Crossover_Rise_Decay, Kvc_Line::Whole));
            if (res)
                Line("!  Instr. par. + shifts:" + Kvc_F_Shown(irf.Alpha0t_i + V(Phase_Slot::Alph0t), 12, 6) +
                     Kvc_F_Shown(irf.Beta0t_i + V(Phase_Slot::Beta0t), 12, 6) +
                     Kvc_F_Shown(irf.Alpha1t_i + V(Phase_Slot::Alph1t), 12, 6) +
                     Kvc_F_Shown(irf.Beta1t_i + V(Phase_Slot::Beta1t), 12, 6) +
                     " <- Only shifts are refined");
            Block(Kvc_Block::Crossover_Rise_Decay, false);
        }
    } else {
        // Outside Uni 1 there is no instrument comment to insert, so the block writes its own
        // head.
        Block(code.sl_dl == Sl_Dl_Line::Orientation ? Kvc_Block::Orientation_Axial : Kvc_Block::Orientation_Line);
    }
    if (E().Ph_Shift != 0) Block(Kvc_Block::Phase_Shift_Line);
    const int nor = P().Nor;
    // Only the models whose lines the reader takes have axis lines.
    if (nor != 2 && nor != 3) return;
    const Profile_Pattern_Entry& pp = Pp();
    if (nor == 2) {
        Line("!  March-Dollase multi-axial model for preferred orientation (naxes)");
        // Nor 2 writes the number of axes only, while the reader asks for two integers; the steps
        // have no use in that model.
        Line(Kvc_I(pp.naxes, 6));
    } else {
        Line("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
        Line(Kvc_I(pp.naxes, 6) + Kvc_I(pp.N_Int_steps, 6));
    }
    Line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // The second bound keeps the loop within PO_Axes whatever count the job holds.
    for (int j = 1; j <= pp.naxes && j <= Max_PO_Axes; ++j) {
        const auto& a = pp.PO_Axes[std::size_t(j - 1)];
        // The same slots as in the reader: axis 1 has its coefficient in 85 and its fraction in
        // 86.
        const int md = 83 + 2 * j, fr = 84 + 2 * j;
        Line(Kvc_F(a[0], 6, 2) + Kvc_F(a[1], 6, 2) + Kvc_F(a[2], 6, 2) + Kvc_F(V(md), 12, 4) + Kvc_F(C(md), 9, 3) +
             Kvc_F(V(fr), 12, 4) + Kvc_F(C(fr), 9, 3));
    }
}

void Writer::Shift_Lines() {
    if (P().Ratio_Sign == 1) Block(Kvc_Block::Lambda2_Widths);
    const Profile_Code& code = Profile_Of(E().Npr);
    if (code.sl_dl == Sl_Dl_Line::Shape) {
        // The four numbers are the same in both cases below; Job changes only the title and the
        // remark behind them.
        const std::string items = Kvc_F(V(Phase_Slot::Shp1), 10, 5) + Kvc_F(C(Phase_Slot::Shp1), 8, 2) +
                                  Kvc_F(V(Phase_Slot::Shp2), 10, 5) + Kvc_F(C(Phase_Slot::Shp2), 8, 2);
        if (P().Job == -1) {
            Line("!Absorption correction parameters");
            Line(items + "            ABS: ABSCOR1  ABSCOR2");
        } else {
            Line(code.axial ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
            Line(items + "            Shape: Shp1 CShp1 & Shp2 CShp2");
        }
    }
    // The reader takes the shift line for Sol 1 only; so does the writer.
    if (Ph().Sol != 1) return;
    const Profile_Phase_Entry& pe = Pe();
    Block(Kvc_Block::Shift_Line);
    const int mods = pe.ModS;
    if (mods == 1 || mods == -1) return Vector(pe.Shift_Axis, " Shift-cos(1) or Shift-sin(-1) axis");
    // The model is minus the number of conditions, so -4 writes four lines of five integers, a
    // value and a code.
    if (mods <= -2 && mods >= -10) {
        Line("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
        for (int i = 1; i <= -mods; ++i) {
            std::string s = Fmt_X(13);
            for (int x : pe.Shift_Cond[std::size_t(i - 1)]) s += Kvc_I(x, 7);
            Line(s + Kvc_F(V(Phase_Slot::Shf(i)), 12, 5) + Kvc_F(C(Phase_Slot::Shf(i)), 10, 3));
        }
        return;
    }
    // Reached by the remaining models, with their lines taken from the table.
    Row(Shift_Row(mods));
}

// Follows Block::Micro_Lines branch by branch. A condition changed in one must be changed in the
// other, since a missing line would make the reader take the next one for it.
void Writer::Micro_Lines() {
    const Profile_Phase_Entry& pe = Pe();
    const int str = Ph().Str, size = pe.Size_Model, strain = pe.Strain_Model;
    if (str < 2 || str == 4) {
        if (size == 1 || size == -1) {
            Vector(pe.Platelet, " Platelet-Needle vector (Size)");
        } else if (size <= -2 && size >= -Max_Size_Lines) {
            Line("! Selective Size-Broadening:");
            Line("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
            // Three integers, five reals, then the value and code, which are the ten fields the
            // reader takes from a condition line.
            for (int i = 1; i <= -size; ++i) {
                std::string s;
                for (int x : pe.Size_Sign[std::size_t(i - 1)]) s += Kvc_I(x, 3);
                s += Fmt_X(4);
                for (float x : pe.Size_Cond[std::size_t(i - 1)]) s += Kvc_F(x, 7, 2);
                Line(s + Kvc_F(V(Phase_Slot::Size(i)), 12, 5) + Kvc_F(C(Phase_Slot::Size(i)), 10, 3));
            }
        } else {
            Row(Size_Row(size));
        }
    }
    if (str == 0) {
        if (strain == 7) Vector(pe.Axial, " Axial vector for microstrains");
        if (strain >= 9) Block(Kvc_Block::Added_Strains);
    }
    // The generalised size under its title, and the names of its terms
    // where it stands alone.
    auto general = [&](bool names) {
        Line(names ? "! Generalised size parameters (quadratic form): " : "! Generalised size parameters (quadratic form):");
        Block(Kvc_Block::General_Size, names);
    };
    // The names go out when the size stands alone. In front of the strains the title is followed
    // directly by the numbers.
    if (str == 2 || size == 30) general(true);
    if (str == 3 || (str == -1 && strain != 0)) general(false);
    Row(Strain_Row(str, strain));
    if (Profile_Of(E().Npr).lorentzian_strain && (strain != 0 || str == 1 || str == 3)) {
        Line("!  Lorentzian strain coeff.+ code ");
        Line(Kvc_F(V(Phase_Slot::LorStr), 14, 5) + Kvc_F(C(Phase_Slot::LorStr), 14, 5));
    }
}

// Writes the further parameters, then the special reflections, whose slots start right behind the
// phase's own parameters.
void Writer::Tail_Lines() {
    const Phase_Entry& e = Ph();
    if (e.Furth != 0 && std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 4) {
        Line(Kvc_Head(Kvc_Block::Tls_Line, Kvc_Line::Whole));
        // The second bound stops at the end of the parameter table, whatever Furth says.
        for (int j = 1; j <= e.Furth && 97 + j <= MPAR; ++j)
            Write_Kvc_Block(out, Kvc_Block::Tls_Line, Kvc_Records_In(std::as_const(job), k, ph, j - 1),
                            false);
    }
    const int n = E().Nsp_Ref;
    if (n <= 0) return;
    const Special_Reflections& t = job.special_refl;
    int below = 0;
    // Counts the reflections of the phases before this one in the same pattern, which gives the
    // offset the reader stored them at.
    for (int p = 1; p < ph; ++p) below += job.phase.In_Pattern(p, k).Nsp_Ref;
    const int base = e.N_phase_params + 5 * below;
    const bool tof = P().Uni == 1;
    Line("! Special reflections: ");
    Line("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    Del_U/sig1      "
         "Code     Del_Y/gam2     Code");
    // A reflection is written only if its last slot, base + 5 * i, is still inside the table.
    for (int i = 1; i <= n && base + 5 * i <= MPAR; ++i) {
        // The indices stay 0 0 0 0 when the table of reflections does not reach this phase,
        // pattern or entry, so the line keeps its full number of fields.
        std::array<int, 4> h{};
        if (i <= t.room && ph <= t.phases && k <= t.patterns)
            h = t.hkl_nvk[std::size_t(i - 1) + std::size_t(t.room) * (std::size_t(ph - 1) + std::size_t(t.phases) * std::size_t(k - 1))];
        const int b = base + 5 * (i - 1);
        std::string s = Kvc_I(h[0], 4) + Kvc_I(h[1], 4) + Kvc_I(h[2], 4) + Kvc_I(h[3], 5);
        // Uni 1 changes only the number format of the first value; the order of the fields is the
        // same for both.
        s += (tof ? Kvc_F(V(b + 1), 12, 3) : Kvc_G(V(b + 1), 13, 5)) + Kvc_F(C(b + 1), 12, 3);
        for (int j = 2; j <= 5; ++j) s += Kvc_F(V(b + j), 12, 5) + Kvc_F(C(b + j), 12, 3);
        Line(s);
    }
}

void Writer::Write() {
    // The same test as in Block::Read. It decides between two layouts with different lines, so the
    // two must agree.
    const bool scale_layout = std::abs(E().Irf) == 4 || job.kvc.Cry == 4;
    Line((scale_layout ? "!-------> Scale, Extinction and  Cell Parameters for Pattern #" : "!-------> Profile Parameters for Pattern #") +
         Fmt_I(k, 3));
    if (scale_layout) Scale_Lines();
    else Profile_Lines();
    Cell_Lines();
    if (scale_layout) {
        // The spares stand where the orientation lines would be, and the reader expects them
        // there.
        Block(Kvc_Block::Scale_Spares);
    } else {
        Orientation_Lines();
    }
    Shift_Lines();
    Micro_Lines();
    Tail_Lines();
}

}  // namespace

void WRITE_KVC_PROFILE(Job_State& job, std::ostream& out, int ph) {
    for (int k = 1; k <= job.dims.NumPATT; ++k) {
        // Left out here just as the reader passes over it, so the blocks in the file stay in step
        // with the contributing patterns.
        if (job.phase.In_Pattern(ph, k).Contribution == 0) continue;
        Writer{job, out, ph, k}.Write();
    }
    const Phase_Entry& e = job.phase.phase[std::size_t(ph - 1)];
    // With Nvk 2 and Nvk_Sign "Y" only the first vector is written, since the second is its
    // opposite and is made again on reading.
    if (e.Nvk != 0) {
        // Vectors given negative were doubled with their opposites after reading.
        const int m = e.Nvk_Sign == "Y" ? e.Nvk / 2 : e.Nvk;
        const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
        const auto& kc = job.codes.Kvec[std::size_t(ph - 1)].code;
        out << "! Propagation vectors: \n";
        // Bounded by the vectors that are actually held, in case the count is larger.
        for (int v = 1; v <= m && std::size_t(v) <= kv.size(); ++v) {
            const auto& x = kv[std::size_t(v - 1)];
            // A vector without codes gets three zeros, because the reader expects a codes line
            // after every vector.
            const std::array<float, 3> c = std::size_t(v) <= kc.size() ? kc[std::size_t(v - 1)] : std::array<float, 3>{};
            out << Kvc_F(x[0], 12, 7) << Kvc_F(x[1], 12, 7) << Kvc_F(x[2], 12, 7) << Fmt_X(10) << "Propagation Vector "
                << Fmt_I(v, 2) << '\n'
                << Kvc_F(c[0], 12, 6) << Kvc_F(c[1], 12, 6) << Kvc_F(c[2], 12, 6) << '\n';
        }
    }
    // The reader leaves -1 only when it has taken chiral fractions, so they are written back
    // exactly then. The word "Chiral" in the heading is what it searches for.
    if (job.profile.phase[std::size_t(ph - 1)].Nonequiv == -1)
        for (int p = 1; p <= job.dims.NumPATT; ++p) {
            const std::size_t at = Phase_Params::Index(ph, Phase_Slot::Shift2, p);
            out << "! Chiral fraction + code\n"
                << Kvc_F(job.phase_params.value[at], 14, 5) << Kvc_F(job.phase_params.code[at], 14, 5) << '\n';
        }
}

}  // namespace Korvel
