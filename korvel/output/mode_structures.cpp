// The structures of a symmetry-mode phase at the end of a run: one per mode
// or per representation (listing and scene files, VESTA files), and the
// final structure with standard deviations (listing, summary, LCF), which
// is left in the atom tables.
#include "output/mode_structures.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/vesta_writer.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "output/lcf_distances.hpp"
#include "output/mode_structures.hpp"
#include "output/moment_helpers.hpp"
#include "output/pending_writers.hpp"
#include "output/scene_file.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "symmetry/space_group_builder.hpp"
#include "state/messages.hpp"
#include "symmetry/operator_text.hpp"
#include "math/ascii.hpp"

namespace Korvel {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_String_Utilities::SetNum_Std;
using LTCX_String_Utilities::U_Case;
using LTCX_Text::Fixed_Text;

// Adds symmetry-mode displacements to the parent positions of a phase and writes the resulting
// structures to the listing, summary, scene, VESTA and LCF outputs. WRITE_MODE_STRUCTURES builds
// one Mode_Phase, whose constructor collects the cell lengths, moment scale and operator lines;
// Compute then applies a chosen set of modes and the text methods format what it returns.
// Structures of single modes or representations come first, the complete one last. That order is
// essential, because the last step overwrites the parent positions in the atom tables, and running
// the whole again would add the displacements twice.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// Cuts a longer text as well as filling a shorter one, so the columns after it in the listing stay
// in place.
std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Also serves as the mark that no colour was asked for: Arrow_Block compares against this text, so
// it must keep the three four-column numbers that Display writes.
const std::string Default_Colour = "   0   0 255";

// Holds the data of one phase and references into job, which must outlive it. Atoms are numbered j
// = 1..nat within the phase; o + j - 1 is their place in the plain vectors and o + j the row given
// to Atom_Tables::Index.
struct Mode_Phase {
    Job_State& job;
    int iph, o, nat;
    const Phase_Entry& pe;
    const Phase_Crystal_Entry& cr;
    const Phase_Modes& pm;
    bool magnetic;
    std::string root;
    std::array<float, 3> lengths{};   // refined, pattern 1
    float mmax = 1.0f;
    std::vector<std::string> colour;
    std::vector<std::string> symm, msym, msym2;

    Mode_Phase(Job_State& j, int phase)
        : job(j), iph(phase), pe(j.phase.phase[std::size_t(phase - 1)]), cr(j.crystal.phase[std::size_t(phase - 1)]),
          pm(j.modes.phase[std::size_t(phase - 1)]) {
        // The offset comes first, since the atom count is limited by the rows left after it; a
        // count too large for the tables is cut instead of reading past them.
        o = Atom_Offset(job, iph);
        nat = std::clamp(pe.Nat, 0, NATS - o);
        magnetic = job.stfac.phase[std::size_t(iph - 1)].Jbt == -6;
        root = Lcf_Name_Root(job, iph);
        const auto c = job.profile.In_Pattern(iph, 1).Cell;
        // A refined length that is zero or negative counts as not set, and the length of the
        // crystal cell takes its place axis by axis.
        for (int k = 0; k < 3; ++k) lengths[std::size_t(k)] = c[std::size_t(k)] > 0.0f ? c[std::size_t(k)] : cr.Cell.lengths[k];
        float m = 0.0f;
        // The largest single component, not the largest moment, so after division by mmax each
        // component lies between -1 and 1.
        for (const auto& v : job.output.MAG_MOMENT_LIST[std::size_t(iph - 1)])
            for (float x : v) m = std::max(m, std::fabs(x));
        // All moments zero: nothing to normalise.
        mmax = m > 0.0f ? m : 1.0f;
        colour.assign(std::size_t(nat), Default_Colour);
        // Must stay after the assignment of magnetic, which decides how many operators are taken
        // and whether msym2 is filled.
        Prepare_Symmetry();
    }

    // Mode numbers start at 1. A number outside the parameter table gives amplitude 0, so a mode
    // that has no slot moves nothing.
    float Amplitude(int n) const {
        if (n < 1 || 97 + n > MPAR) return 0.0f;
        return job.phase_params.value[Phase_Params::Index(iph, Phase_Slot::Amplitude(n), 1)];
    }
    // The number of the refined parameter behind an amplitude, with 0 for one that is not refined;
    // Valx and Svalx then return 0 for it.
    int Parameter(int n) const {
        if (n < 1 || 97 + n > MPAR) return 0;
        return job.phase_params.number[Phase_Params::Index(iph, Phase_Slot::Amplitude(n), 1)];
    }
    float Valx(int p) const {
        const auto& v = job.work.param.VALX;
        return p > 0 && std::size_t(p) < v.size() ? v(std::size_t(p)) : 0.0f;
    }
    // Parameter number 0 gives a standard deviation of 0, so callers can pass the number of an
    // unrefined quantity without testing it.
    float Svalx(int p) const {
        const auto& v = job.work.param.SVALX;
        return p > 0 && std::size_t(p) < v.size() ? v(std::size_t(p)) : 0.0f;
    }
    std::string Name(int n) const {
        return n >= 1 && std::size_t(n) <= pm.Further_Param_Labels.size() ? Trim(pm.Further_Param_Labels[std::size_t(n - 1)])
                                                                          : std::string();
    }
    // A mode without a flag counts as -1, which means a listing but no scene file.
    int Sel(int n) const {
        return n >= 1 && std::size_t(n) <= pm.Mode_Output_Flags.size() ? pm.Mode_Output_Flags[std::size_t(n - 1)] : -1;
    }
    const std::string& Label(int j) const { return job.atoms.Label[std::size_t(o + j - 1)]; }
    // Reads the atom tables at each call, so it returns the parent position until the last loop of
    // WRITE_MODE_STRUCTURES has stored the displaced one for that atom.
    Vec3f Parent(int j) const {
        const int i = o + j;
        return {job.atoms.value[Atom_Tables::Index(i, 1)], job.atoms.value[Atom_Tables::Index(i, 2)],
                job.atoms.value[Atom_Tables::Index(i, 3)]};
    }

    // The rotation of an operator as a u,v,w text: "-x+y,-x,z+1/3" -> "-u+v,-u,w".
    static std::string Rotation_Text(const LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type& op) {
        // The translation is passed as zero because a displacement is a difference of positions:
        // the rotation part turns it, and the translation cancels.
        std::string t = LTCX_Crystallographic_Symmetry::Get_SymSymbI(op.Rotation, {0.0f, 0.0f, 0.0f});
        for (char& c : t) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
        return Trim(t);
    }

    void Prepare_Symmetry() {
        const auto& g = cr.SpG;
        // Operators without lattice centrings, doubled where the centre code is not 1; the LATTICE
        // line of Arrow_Block supplies the centrings. A magnetic phase takes the full list instead
        // and is written there with LATTICE P, so these two choices must change together.
        int n = g.Num_Ops * (g.Centre_Code == 1 ? 1 : 2);
        if (magnetic) n = g.Multiplicity;
        n = std::min<int>(n, int(g.SymOp.size()));
        for (int k = 0; k < n; ++k) {
            // A missing symbol leaves a blank operator instead of ending the loop, which keeps
            // symm, msym and msym2 in step by index.
            const std::string s = std::size_t(k) < g.SymopSymb.size() ? std::string(g.SymopSymb[std::size_t(k)]) : "";
            symm.push_back(Fixed_Text("SYMM " + Fixed_Text(s, 50), 80));
            msym.push_back(Fixed_Text("MSYM " + Rotation_Text(g.SymOp[std::size_t(k)]) + ", 0.0", 80));
            if (magnetic) {
                const auto& mt = cr.MGp.MSymopSymb;
                msym2.push_back(
                    Fixed_Text("MSYM " + (std::size_t(k) < mt.size() ? Trim(Fixed_Text(mt[std::size_t(k)], 40)) : "") + ", 0.0", 80));
            }
        }
    }

    // Species of the scene files: the magnetic form-factor name gives
    // characters 2-3, any other Typ is written as it stands.
    std::string Scene_Species(int j) const {
        const std::size_t a = std::size_t(o + j - 1);
        const std::string t = Fixed_Text(job.atoms.Species[a], 4);
        const int nt = job.atoms.N_t[a];
        if (nt != 1 && nt != 3) return t;
        // "MFE3" gives "FE" and then "Fe"; "MV3" gives "V3", where the digit is dropped, leaving
        // "V". The padding to four characters above makes the substring valid for short names.
        std::string s = t.substr(1, 2);
        if (LTCX_Ascii::Is_Digit(s[1])) s = s.substr(0, 1);
        s[0] = LTCX_Ascii::Upper(s[0]);
        if (s.size() > 1) s[1] = LTCX_Ascii::Lower(s[1]);
        return Fixed_Text(s, 4);
    }

    // The display text of atom j; sets its colour when the comment asks for one.
    std::string Display(int j) {
        // Rows of the colour table count from 1, and 0 leaves the default. Compute calls this for
        // each atom, so it has to run before Arrow_Block reads the colours.
        int row = 0;
        std::string d = Scene_Display_Text(job.atoms.Comment_Text[std::size_t(o + j - 1)], true, &row);
        if (row > 0) {
            const auto& c = Scene_Colours[std::size_t(row - 1)];
            // Colour parts from 0 to 1 become whole numbers from 0 to 255; 0.5 gives 127.5,
            // rounded to 128.
            colour[std::size_t(j - 1)] =
                Fmt_I(std::lround(255.0f * c.r), 4) + Fmt_I(std::lround(255.0f * c.g), 4) + Fmt_I(std::lround(255.0f * c.b), 4);
        }
        return d;
    }

    std::string Atom_Text(int j, const Vec3f& x) const {
        std::string t = "Atom " + Fixed_Text(Label(j), 6) + " " + Scene_Species(j);
        static constexpr std::size_t columns[3] = {17, 29, 41};
        for (int c = 0; c < 3; ++c) Put_Field(t, columns[c], Trim(SetNum_Std(x[c], 0.0f)));
        return t;
    }

    template <class Keep>
    Vec3f Displaced(int j, Keep keep) const {
        // Each kept mode of the atom adds V times amplitude times Coeff to the fractional
        // coordinates: x = 0.25 with V = 0.5, amplitude 0.02 and Coeff = 1 becomes 0.26. Modes
        // find their atom by the six-character label, so atoms sharing a label within the phase
        // receive the same shifts.
        Vec3f r = Parent(j);
        const std::string label = Fixed_Text(Label(j), 6);
        for (const Mode_Vector& m : pm.Vector_Modes) {
            if (Fixed_Text(m.Atm, 6) != label || !keep(m)) continue;
            const float amp = Amplitude(m.Nm);
            for (int c = 0; c < 3; ++c) r[c] += m.V[std::size_t(c)] * amp * m.Coeff;
        }
        return r;
    }

    double Dist(const Vec3f& dx) const {
        // The length follows from the metric tensor, so fractional differences work in oblique
        // cells too. In a cubic cell of 4 Angstroms, dx = 0.01 along one axis gives sqrt(0.0001 *
        // 16) = 0.04. The lower limit of zero guards the root against rounding.
        double d = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) d += double(dx[i]) * cr.Cell.GD[i][k] * double(dx[k]);
        return std::sqrt(std::max(d, 0.0));
    }

    std::string Scene_Head(const std::string& title) const {
        std::ostringstream f;
        f << title << '\n';
        // The group by a symbol that builds it in this setting; else (a
        // Hall symbol with a change of basis: H-M "Unknown") its operators.
        const std::string hm = Trim(cr.SpG.HM_Symbol), given = Trim(pe.SpaceGroup_Symbol);
        // The symbol of the group is tried first, then the one given for the phase. If neither
        // rebuilds the same group, the text stays empty and the branch below lists the operators.
        const std::string symbol = LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(hm, cr.SpG)      ? hm
                                 : LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(given, cr.SpG) ? given
                                                                         : std::string();
        if (magnetic || symbol.empty()) {
            if (magnetic) f << "! Symmetry operators of the Shubnikov Group " << Trim(cr.MGp.BNS_Symbol) << '\n';
            // Goes through the whole multiplicity, centrings included, because no lattice letter
            // is written in this head.
            for (int k = 0; k < cr.SpG.Multiplicity && std::size_t(k) < cr.SpG.SymopSymb.size(); ++k)
                f << "SYMM  " << Trim(cr.SpG.SymopSymb[std::size_t(k)]) << '\n';
            f << "!\n";
        } else {
            // The keyword and its blank take 7 characters, so the width grows with a long symbol
            // and does not cut it.
            f << Fixed_Text("SPACEG " + symbol, std::max<std::size_t>(80, symbol.size() + 7)) << '\n';
        }
        std::string cell = "CELL ";
        for (int k = 0; k < 3; ++k) cell += Fmt_F(cr.Cell.lengths[k], 11, 5);
        for (int k = 0; k < 3; ++k) cell += Fmt_F(cr.Cell.angles[k], 11, 4);
        f << Fixed_Text(cell, 80) << '\n' << "box -0.29 1.29  -0.31 1.31 -0.25 1.25\n";
        return f.str();
    }

    // One structure: the atom lines of its scene file and listing, the
    // arrows D (10 dx along the axes).
    struct Structure {
        std::string atoms, listing;
        std::vector<Vec3f> D;
        float scale = 1.0f;
    };
    template <class Keep>
    Structure Compute(Keep keep, bool arrows) {
        // The predicate keep selects the modes. With arrows the atoms stay at their parent
        // positions and the shift is shown by D; without them they are drawn at the displaced
        // positions. The listing gives the shifts in both cases.
        Structure s;
        s.D.assign(std::size_t(nat), Vec3f{});
        float dmax = 0.0f;
        for (int j = 1; j <= nat; ++j) {
            const Vec3f r = Displaced(j, keep), x0 = Parent(j);
            const Vec3f dx{r[0] - x0[0], r[1] - x0[1], r[2] - x0[2]};
            const std::string display = Display(j);
            const std::string text = Atom_Text(j, arrows ? x0 : r);
            s.atoms += Trim(text) + "  " + Trim(display) + "\n";
            s.listing += "     " + Pad(text, 51) + Fmt_F(dx[0], 10, 5) + Fmt_F(dx[1], 10, 5) + Fmt_F(dx[2], 10, 5) +
                         Fmt_F(Dist(dx), 12, 5) + "\n";
            for (int c = 0; c < 3; ++c) {
                // Fractional shifts become Angstroms along each axis, times 10: dx = 0.01 on an
                // axis of 5 Angstroms gives 0.5.
                s.D[std::size_t(j - 1)][c] = 10.0f * dx[c] * lengths[std::size_t(c)];
                dmax = std::max(dmax, std::fabs(s.D[std::size_t(j - 1)][c]));
            }
        }
        // No displacement at all: arrows of length 0 at scale 1.
        s.scale = dmax > 0.0f ? 1.2f / dmax : 1.0f;
        return s;
    }

    std::string Keyword_Lines() const {
        std::ostringstream f;
        Scene_Keyword_Lines(job, o, nat, f);
        return f.str();
    }

    // Needs the Structure that Compute returned for the same phase, as D is read by atom number. A
    // null list writes the scene text alone; otherwise the same arrows are also collected for the
    // VESTA file.
    std::string Arrow_Block(const Structure& s, std::vector<LTCX_Structure_Files::VESTA_Vector>* list) const {
        std::ostringstream f;
        f << "arrow_disp\n{\n";
        if (magnetic) f << "LATTICE  P\n";
        else f << "LATTICE " << (cr.SpG.Lattice_Type.empty() ? std::string("P") : cr.SpG.Lattice_Type.substr(0, 1)) << '\n';
        f << "K   0.0   0.0   0.0\n";
        // In a magnetic phase each operator has two MSYM lines, the first turning displacements
        // and the second moments. The SKP lines below refer to them as 1 and 2, so their order is
        // fixed.
        for (std::size_t k = 0; k < symm.size(); ++k) {
            f << symm[k] << '\n' << msym[k] << '\n';
            if (magnetic) f << msym2[k] << '\n';
        }
        const std::string zeros = "  0.00000  0.00000  0.00000    0.00000";
        int counted = 0, number = 0;
        for (int j = 1; j <= nat; ++j) {
            const Vec3f x0 = Parent(j);
            const Vec3f& D = s.D[std::size_t(j - 1)];
            f << Trim("MATOM " + Fixed_Text(Label(j), 6) + " " + Scene_Species(j) + Fmt_F_Wide(x0[0], 10, 5) + Fmt_F_Wide(x0[1], 10, 5) +
                      Fmt_F_Wide(x0[2], 10, 5))
              << "   Scale " << Fmt_F_Wide(s.scale, 8, 4) << '\n'
              << "SKP    1   1     " << Fmt_F_Wide(D[0], 10, 5) << Fmt_F_Wide(D[1], 10, 5) << Fmt_F_Wide(D[2], 10, 5) << zeros << '\n';
            // The running number is shared by displacement and moment arrows, so the two kinds
            // never carry the same number in one list.
            if (list) list->push_back({++number, {D[0], D[1], D[2]}, 1, j, 0.3f, colour[std::size_t(j - 1)], 2});
            if (!magnetic) continue;
            const int nt = job.atoms.N_t[std::size_t(o + j - 1)];
            if (nt == 1 || nt == 3) {
                // The moment list is read by the count of magnetic atoms, not by atom number: if
                // atoms 1 and 3 are magnetic, atom 3 takes entry 2. Atoms past the end of the list
                // get a zero moment.
                ++counted;
                Vec3f m{};
                if (counted <= Output_Tables::MAG_MOMENT_ENTRIES) {
                    const auto& v = job.output.MAG_MOMENT_LIST[std::size_t(iph - 1)][std::size_t(counted - 1)];
                    for (int c = 0; c < 3; ++c) m[c] = v[std::size_t(c)] / mmax;
                }
                f << "SKP    1   2     " << Fmt_F_Wide(m[0], 10, 5) << Fmt_F_Wide(m[1], 10, 5) << Fmt_F_Wide(m[2], 10, 5) << zeros << '\n';
                if (list) {
                    const std::string& c = colour[std::size_t(j - 1)];
                    // Moment arrows turn red while the atom still has the default colour, which
                    // sets them apart from the blue displacement arrows; a colour asked for in the
                    // comment is used for both.
                    list->push_back({++number, {m[0], m[1], m[2]}, 0, j, 0.4f, c == Default_Colour ? " 255   0   0" : c, 1});
                }
            } else {
                // An atom without a moment still gets a zero vector for the second MSYM line, so
                // each MATOM of a magnetic phase has both SKP lines.
                f << "SKP    1   2        0.00000   0.00000   0.00000" << zeros << '\n';
            }
        }
        f << "}\n";
        return f.str();
    }
};

}  // namespace

void WRITE_MODES_VESTA(Job_State& job, const std::string& root, const std::vector<LTCX_Structure_Files::VESTA_Vector>& arrows,
                       float scale, int phase) {
    // Bonds, polyhedra and box of the representation's own phase.
    const int ph = std::clamp(phase, 1, NPHT);
    const int o = Atom_Offset(job, ph);
    const int nat = std::clamp(job.phase.phase[std::size_t(ph - 1)].Nat, 0, NATS - o);
    LTCX_Structure_Files::VESTA_Import v;
    v.Title = "Symmetry Modes: " + Trim(root);
    v.Structure_File = Trim(job.shell.CODEFIL[0]) + "_parent.cif";
    std::vector<std::string> poly_elements;
    for (int i = o + 1; i <= o + nat; ++i) {
        // Keywords are searched in the upper-case copy, but the text is cut from c at the same
        // position, so element symbols keep their case.
        const std::string c = Fixed_Text(job.atoms.Comment_Text[std::size_t(i - 1)], 80), u = U_Case(c);
        if (Trim(c).empty()) continue;
        if (const auto p = u.find("CONN"); p != std::string::npos) {
            // "CONN Fe O 0 2.2" is split into first = "Fe", second = "O" with its blank, and tail
            // = "0 2.2". The first symbol is padded to two characters, so a one-letter element
            // keeps the columns of the rule.
            std::string t = c.substr(p + 4);
            LTCX_Text::Adjust_Left(t);
            const auto q = t.find(' ');
            const std::string first = Fixed_Text(t.substr(0, q), 2);
            std::string rest = q == std::string::npos ? std::string() : t.substr(q);
            LTCX_Text::Adjust_Left(rest);
            const auto r = rest.find(' ');
            const std::string second = rest.substr(0, r == std::string::npos ? rest.size() : r + 1);
            const std::string tail = r == std::string::npos ? std::string() : rest.substr(r + 1);
            v.Bonds.push_back({first + "  " + second + "  " + tail, false});
        }
        if (const auto p = u.find("POLY"); p != std::string::npos) {
            std::string t = c.substr(p + 4);
            LTCX_Text::Adjust_Left(t);
            poly_elements.push_back(Trim(Fixed_Text(t, 2)));
            v.Polyhedra = true;
        }
    }
    // Runs after all the comments are read, because the POLY entry of an element may stand on a
    // later atom than the CONN entry that begins with it.
    for (auto& b : v.Bonds) {
        const std::string first = Trim(Fixed_Text(b.Rule.substr(0, b.Rule.find(' ')), 2));
        b.Polyhedra = std::find(poly_elements.begin(), poly_elements.end(), first) != poly_elements.end();
    }
    const std::string info = Fixed_Text(job.profile.phase[std::size_t(ph - 1)].Cell_Info, 80), ui = U_Case(info);
    if (const auto p = ui.find("BOX"); p != std::string::npos) {
        const auto m = ui.find("MULTCELL");
        // The limits run from after BOX to MULTCELL when that follows, else to the end of the
        // text. For "BOX 0 1 0 1 0 1 MULTCELL" the bound is the six numbers with their blanks.
        v.Bound = info.substr(p + 3, (m == std::string::npos || m < p + 3) ? std::string::npos : m - p - 3);
    }
    v.Vectors = arrows;
    v.Vector_Scale = scale;
    // Phase 1 adds nothing to the name; later phases their number.
    const std::string name = Trim(root) + (phase >= 2 ? std::to_string(phase) : std::string()) + ".vesta";
    std::vector<std::string> lines;
    std::string error;
    // When the lines cannot be formed nothing is written under this name, and the error text is
    // reported instead.
    if (LTCX_Structure_Files::VESTA_File_Lines(name, v, lines, error)) Write_Run_Output(job, name, lines);
    else FILE_NOT_WRITTEN(job, " => " + error);
}

void WRITE_MODE_STRUCTURES(Job_State& job, int iph) {
    // Checked before Mode_Phase is built, since its constructor indexes the phase tables without a
    // test of its own.
    if (iph < 1 || iph > NPHT) return;
    Mode_Phase m(job, iph);
    std::ostream& out = job.run.files.Out(7);
    std::ostream& sum = job.run.files.Out(8);
    const std::string bar = "   " + std::string(71, '=');
    const std::string l2 = "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: " + Fmt_I(iph, 3);
    out << '\n' << bar << '\n' << l2 << '\n'
        << "   ===    Preceded by the structures corresponding to single modes     ===\n" << bar << "\n\n";
    sum << '\n' << bar << '\n' << l2 << '\n' << bar << "\n\n";

    // The LCF head.
    std::ostringstream lcf;
    lcf << "!\n" << Trim("Title  LCF-file generated from Korvel for phase: " + m.pe.Name) << '\n';
    std::string cell = "CELL";
    for (int k = 0; k < 3; ++k) cell += " " + Trim(SetNum_Std(m.cr.Cell.lengths[k], m.cr.Cell.length_sigmas[k]));
    for (int k = 0; k < 3; ++k) cell += " " + Trim(SetNum_Std(m.cr.Cell.angles[k], m.cr.Cell.angle_sigmas[k]));
    lcf << cell << "\n!\n";
    if (m.magnetic) {
        lcf << "! Symmetry operators of the Shubnikov Group " << Trim(m.cr.MGp.BNS_Symbol) << '\n';
        for (int k = 0; k < m.cr.SpG.Multiplicity && std::size_t(k) < m.cr.SpG.SymopSymb.size(); ++k)
            lcf << "SYMM  " << Trim(m.cr.SpG.SymopSymb[std::size_t(k)]) << '\n';
    } else {
        lcf << "SpGR  " << Trim(m.pe.SpaceGroup_Symbol) << '\n';
    }
    lcf << "!\n";

    const std::string l9 = "                         X           Y           Z           dx         dy        dz       Dist(A)";
    // The flag of the first mode decides for the whole phase: an absolute value below 2 gives one
    // structure per mode, 2 gives one per representation. Any other value goes straight to the
    // final structure.
    const int sel1 = m.Sel(1);
    if (m.nat > 0 && std::abs(sel1) < 2) {
        for (int mode = 1; mode <= m.pm.N_amplitudes; ++mode) {
            const int sel = m.Sel(mode);
            const std::string title = " => Structure corresponding to the single mode #" + Fmt_I(mode, 3) + " with amplitude " +
                                      m.Name(mode) + " :" + Fmt_F(m.Amplitude(mode), 10, 5);
            out << '\n' << title << '\n' << l9 << '\n';
            // Flag 1 draws arrows on the parent structure and 0 the displaced atoms; a negative
            // flag stops after the listing.
            const auto s = m.Compute([&](const Mode_Vector& v) { return v.Nm == mode; }, sel == 1);
            out << s.listing << '\n';
            if (sel < 0) continue;
            std::string scene = m.Scene_Head("!Title: " + title.substr(4)) + s.atoms + m.Keyword_Lines();
            if (sel == 1) scene += m.Arrow_Block(s, nullptr);
            Write_Run_Output(job, m.root + "_mode_" + std::to_string(mode) + ".kvw", scene);
        }
    } else if (m.nat > 0 && std::abs(sel1) == 2) {
        // Representations keep the order in which the vector modes first name them, and are
        // compared in twelve characters here and in the selections below.
        std::vector<std::string> reps;
        for (const Mode_Vector& v : m.pm.Vector_Modes) {
            const std::string r = Fixed_Text(v.Irrep, 12);
            if (std::find(reps.begin(), reps.end(), r) == reps.end()) reps.push_back(r);
        }
        int top = 0;
        for (const Mode_Vector& v : m.pm.Vector_Modes) top = std::max(top, v.Nm);
        // One place more than the largest mode number, so Nm is the index itself. Numbers below 1
        // are skipped before the array is read.
        std::vector<char> used(std::size_t(top + 1), 0);
        for (const std::string& R : reps) {
            // Each amplitude counts once, for the first representation naming it.
            double g2 = 0.0, s2 = 0.0;
            for (const Mode_Vector& v : m.pm.Vector_Modes) {
                if (Fixed_Text(v.Irrep, 12) != R || v.Nm < 1 || used[std::size_t(v.Nm)]) continue;
                used[std::size_t(v.Nm)] = 1;
                const int p = m.Parameter(v.Nm);
                // An amplitude that is not refined enters with its value.
                const double a = p > 0 ? m.Valx(p) : m.Amplitude(v.Nm), sa = p > 0 ? m.Svalx(p) : 0.0;
                // The global amplitude is the root of the sum of squares, its deviation sqrt(sum
                // (a sa)^2)/G. Amplitudes 0.3 and 0.4, each with deviation 0.01, give G = 0.5 and
                // sqrt(0.003^2 + 0.004^2)/0.5 = 0.01.
                g2 += a * a;
                s2 += (a * sa) * (a * sa);
            }
            double G = std::sqrt(g2), sG = s2;
            if (G > 1e-6) sG = std::sqrt(s2) / G;
            const std::string title = " => Structure corresponding to the single Irreducible representation:" + Trim(R);
            out << '\n' << title << '\n' << l9 << '\n';
            const auto s = m.Compute([&](const Mode_Vector& v) { return Fixed_Text(v.Irrep, 12) == R; }, sel1 == 2);
            const std::string l12 = "   => Global Amplitude of Representation " + R + " : " + SetNum_Std(float(G), float(sG));
            out << s.listing << '\n' << l12 << '\n';
            sum << l12 << '\n';
            std::vector<LTCX_Structure_Files::VESTA_Vector> arrows;
            std::string scene = m.Scene_Head("!Title: " + title.substr(4)) + s.atoms + m.Keyword_Lines();
            // With -2 the atoms are already displaced in the scene, so the arrow list stays empty
            // and the VESTA file gets scale 1.
            if (sel1 == 2) scene += m.Arrow_Block(s, &arrows);
            Write_Run_Output(job, m.root + "_Irrep_" + Trim(R) + ".kvw", scene);
            out << '\n';
            WRITE_MODES_VESTA(job, Trim(job.shell.CODEFIL[0]) + "_Irrep_" + Trim(R), arrows, sel1 == 2 ? s.scale : 1.0f, iph);
        }
        sum << " \n";
    }

    // The final structure, all modes, with standard deviations.
    out << "\n => Final Complete Structure with contribution of all modes \n"
        << "                           X             Y             Z           Biso           Occ             dx        dy        dz"
        << "       Dist(A)\n";
    sum << "\n                           X             Y             Z           Biso           Occ     \n";
    lcf << "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n";
    auto& at = job.atoms;
    for (int j = 1; j <= m.nat; ++j) {
        const int i = m.o + j;
        const Vec3f x0 = m.Parent(j);
        // The predicate accepts each mode, so this position holds the sum of all displacements.
        const Vec3f r = m.Displaced(j, [](const Mode_Vector&) { return true; });
        const std::string label = Fixed_Text(m.Label(j), 6);
        Vec3f var{};
        for (const Mode_Vector& v : m.pm.Vector_Modes) {
            const int p = m.Parameter(v.Nm);
            if (Fixed_Text(v.Atm, 6) != label || p == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // Variances of the refined amplitudes add as if they were independent; no
                // correlations enter. An amplitude that is not refined contributes nothing, though
                // its shift is part of r.
                const float t = v.Coeff * v.V[std::size_t(c)] * m.Svalx(p);
                var[c] += t * t;
            }
        }
        const float biso = at.value[Atom_Tables::Index(i, 4)];
        const float sbiso = m.Svalx(at.number[Atom_Tables::Index(i, 4)]);
        float occ = at.value[Atom_Tables::Index(i, 5)];
        float socc = m.Svalx(at.number[Atom_Tables::Index(i, 5)]);
        // With scalar modes in the phase the occupancy starts from the table value and gains
        // amplitude times Occ_funct. Its deviation then comes from these amplitudes alone and
        // replaces the one read above, even for an atom that no scalar mode names.
        if (!m.pm.Scalar_Modes.empty()) {
            double s2 = 0.0;
            for (const Mode_Scalar& sm : m.pm.Scalar_Modes) {
                if (Fixed_Text(sm.Atm, 6) != label) continue;
                // Scalar amplitudes are numbered after the vector and magnetic ones: with 6 and 2
                // of those, scalar mode 1 is amplitude 9.
                const int n = m.pm.N_amplitudes + m.pm.N_magnetic_amplitudes + sm.No;
                occ += m.Amplitude(n) * sm.Occ_funct;
                const int p = m.Parameter(n);
                if (p != 0) s2 += double(sm.Occ_funct * m.Svalx(p)) * double(sm.Occ_funct * m.Svalx(p));
            }
            socc = float(std::sqrt(s2));
        }
        const std::array<std::string, 5> values = {SetNum_Std(r[0], std::sqrt(var[0])), SetNum_Std(r[1], std::sqrt(var[1])),
                                                   SetNum_Std(r[2], std::sqrt(var[2])), SetNum_Std(biso, sbiso),
                                                   SetNum_Std(occ, socc)};
        // One line serves the LCF, the summary and the listing, so the three agree in every digit.
        const std::string line = Trim(Lcf_Atom_Line(label, Fixed_Text(Lcf_Species(job, iph, i), 4), values));
        lcf << line << '\n';
        sum << "     " << line << '\n';
        const Vec3f dx{r[0] - x0[0], r[1] - x0[1], r[2] - x0[2]};
        out << "     " << Pad(line, 88) << Fmt_F(dx[0], 10, 5) << Fmt_F(dx[1], 10, 5) << Fmt_F(dx[2], 10, 5)
            << Fmt_F(m.Dist(dx), 12, 5) << '\n';
        // Stored once the lines of this atom are formed, because x0 and the shift needed the
        // parent position. Biso keeps its table value; position and occupancy are replaced.
        for (int c = 0; c < 3; ++c) at.value[Atom_Tables::Index(i, c + 1)] = r[c];
        at.value[Atom_Tables::Index(i, 5)] = occ;
    }
    sum << '\n';
    out << '\n';
    lcf << "!\n" << Lcf_Tail(m.pe);
    Write_Run_Output(job, m.root + ".lcf", lcf.str());
    // Records that the tables now hold displaced positions, so that adding the modes to them once
    // more would count the shifts twice.
    job.output.MODE_POSITIONS_DISPLACED[std::size_t(iph - 1)] = true;
}

}  // namespace Korvel
