// Input files for outside programs prepared from the first phase of a run:
// the SHELX instruction file, the template of the suite's Fourier program
// and the Superflip and EDMA inputs of a charge-flipping solution.
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/phase/phase_group.hpp"
#include "crystal/cell.hpp"
#include "exports/cif_lines.hpp"
#include "exports/outside_programs.hpp"
#include "formats/structure_writers.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/orbits.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

constexpr int Max_Species = 16;
constexpr int Channel_Fou = 9, Channel_Ins = 21, Channel_Spf = 31, Channel_Edma = 32;

float Atom_Value(const Job_State& job, int a, int k) { return job.atoms.value[Atom_Tables::Index(a, k)]; }

// Opens a file of the run; one that cannot be opened is named and writes nowhere.
std::ostream& Open_Output(Job_State& job, int code, int pattern, int channel) {
    OPEN_RUN_FILE(job, code, pattern, 1);
    return job.run.files.Out(channel);
}

// The programs these files are for read them as free format: a value that
// fills its field (a cell edge of 10000 A, a UNIT count of 1000) widens
// with a blank before it rather than running into the one before.
std::string Cell_Fields(const LTCX_Crystal_Metrics::Cell_Type& c, int w, int d) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += Fmt_F_Wide(c.lengths[i], w, d);
    for (int i = 0; i < 3; ++i) s += Fmt_F_Wide(c.angles[i], w, d);
    return s;
}

// The instructions SHELX reads by their first four characters: an atom
// of such a name would be read as the instruction.
bool Shelx_Instruction(const std::string& upper) {
    static constexpr std::string_view Words[] = {
        "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BIND", "BLOC", "BOND", "BUMP", "CELL", "CGLS", "CHIV",
        "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "END",  "EQIV", "EXTI", "EXYZ", "FEND",
        "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF", "HOPE", "HTAB", "ISOR", "LATT", "LAUE", "LIST",
        "L.S.", "MERG", "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT", "PART", "PLAN", "PRIG", "REM",  "RESI",
        "RIGU", "RTAB", "SADI", "SAME", "SFAC", "SHEL", "SIMU", "SIZE", "SPEC", "STIR", "SUMP", "SWAT", "SYMM", "TEMP",
        "TITL", "TWIN", "TWST", "UNIT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR", "BEDE", "LONE", "POSP", "FLAP"};
    return std::find(std::begin(Words), std::end(Words), std::string_view(upper)) != std::end(Words);
}

std::string Upper(std::string s) {
    LTCX_Ascii::To_Upper(s);
    return s;
}

}  // namespace

std::vector<std::string> Shelx_Labels(const std::vector<std::string>& labels, const std::vector<std::string>& species) {
    const std::size_t n = labels.size();
    std::vector<std::string> out(n);
    std::set<std::string> used;  // in upper case: SHELX reads names so
    auto alnum = [](char c) { return LTCX_Ascii::Is_Letter_Or_Digit(c); };
    auto alpha = [](char c) { return LTCX_Ascii::Is_Letter(c); };
    // An atom keeps its own label where SHELX reads it as that atom alone.
    for (std::size_t a = 0; a < n; ++a) {
        const std::string l(Trimmed(labels[a]));
        const bool name = !l.empty() && l.size() <= 4 && alpha(l[0]) && std::all_of(l.begin(), l.end(), alnum);
        if (name && !Shelx_Instruction(Upper(l)) && used.insert(Upper(l)).second) out[a] = l;
    }
    // The others: their element (or the label's first letters) and a number.
    for (std::size_t a = 0; a < n; ++a) {
        if (!out[a].empty()) continue;
        std::string stem;
        for (const std::string& from : {a < species.size() ? species[a] : std::string(), labels[a]}) {
            for (char c : LTCX_Text::Stripped(from)) {
                if (!alpha(c) || stem.size() == 2) break;
                stem += stem.empty() ? LTCX_Ascii::Upper(c)
                                     : LTCX_Ascii::Lower(c);
            }
            if (!stem.empty()) break;
        }
        if (stem.empty()) stem = "X";
        static constexpr std::string_view Digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (const std::string& first : {stem, stem.substr(0, 1), std::string("X")}) {
            // Decimal numbers first, then the further names of base 36.
            const std::size_t room = 4 - first.size();
            long limit = 1;
            for (std::size_t k = 0; k < room; ++k) limit *= 36;
            for (long k = 1; k < limit && out[a].empty(); ++k) {
                std::string t = std::to_string(k);
                if (t.size() > room) {
                    t.clear();
                    for (long v = k; v > 0; v /= 36) t.insert(t.begin(), Digits[std::size_t(v % 36)]);
                    if (t.size() > room) break;
                }
                const std::string cand = first + t;
                if (!Shelx_Instruction(Upper(cand)) && used.insert(Upper(cand)).second) out[a] = cand;
            }
            if (!out[a].empty()) break;
        }
    }
    return out;
}

std::vector<int> Listed_Operators(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    const int total = std::min<int>(g.Multiplicity, std::min<int>(int(g.SymOp.size()), int(g.SymopSymb.size())));
    std::vector<int> ops;
    if (g.Centre_Code != 0) {
        for (int k = 1; k < std::min(g.Num_Ops, total); ++k) ops.push_back(k);
        return ops;
    }
    // A centre off the origin cannot be implied by LATT: every operator of
    // one lattice coset is listed, the inverted ones included.
    auto same_coset = [&](int i, int j) {
        const auto& a = g.SymOp[std::size_t(i)];
        const auto& b = g.SymOp[std::size_t(j)];
        if (a.Rotation != b.Rotation) return false;
        for (int l = 0; l < std::max(1, int(g.Latt_trans.size())); ++l) {
            bool all = true;
            for (int c = 0; c < 3 && all; ++c) {
                const float lc = l < int(g.Latt_trans.size()) ? g.Latt_trans[std::size_t(l)][c] : 0.0f;
                const float d = a.Translation[c] - b.Translation[c] - lc;
                all = std::fabs(d - std::round(d)) < 1.0e-4f;
            }
            if (all) return true;
        }
        return false;
    };
    std::vector<int> kept{0};
    for (int k = 1; k < total; ++k)
        if (std::none_of(kept.begin(), kept.end(), [&](int j) { return same_coset(k, j); })) kept.push_back(k);
    ops.assign(kept.begin() + 1, kept.end());
    return ops;
}

int Run_Patterns(const Job_State& job) { return std::clamp(std::min(job.dims.NumPATT, job.npatt), 1, job.npatt); }

std::string Export_Title(std::string_view title) {
    std::string_view t = title.substr(0, std::min<std::size_t>(title.size(), 150));
    if (t.substr(0, 4) == "COMM") t.remove_prefix(4);
    return std::string(Trimmed(t));
}

Cell_Content Phase_Cell_Content(const Job_State& job, int pattern) {
    Cell_Content c;
    const auto& g = job.crystal.phase[0].SpG;
    const int nat = job.phase.phase[0].Nat;
    const float scale = Cif::Occupancy_Scale(job, 1);
    for (int a = 1; a <= nat; ++a) {
        const int k = std::abs(job.formf.ISPC(a, 1, pattern));
        auto it = std::find(c.Code.begin(), c.Code.end(), k);
        if (it == c.Code.end()) {
            c.Code.push_back(k);
            const bool known = k >= 1 && k <= N_SPE;
            c.Name.push_back(known ? Fixed_Text(job.formf.Species(k, pattern).SYMB, 4) : std::string("    "));
            c.Count.push_back(0.0f);
            it = c.Code.end() - 1;
        }
        // The general multiplicity holds the centre and the centring points.
        c.Count[std::size_t(it - c.Code.begin())] += float(g.Multiplicity) * Atom_Value(job, a, 5) / scale;
    }
    return c;
}

namespace {

// A value of an atom line of the SHELX and Fourier files: the digits that
// give back the float held (a U of 2.5E-7 is no 0.00000).
std::string Atom_Field(float x, int w) { return LTCX_String_Utilities::Float_Field_Text(x, w, 5); }

// A SHELX instruction of fields after its head. SHELX reads 80 columns of
// a line: a field that would pass them (with the continuation mark " = ")
// goes on a continuation line, which starts with `indent` blanks, so the
// six U of an anisotropic atom (6F12.5 and " = " take 85), the names of
// many species or their counts are never cut off.
void Put_Shelx_Line(std::ostream& out, std::string line, const std::vector<std::string>& fields,
                    std::size_t indent) {
    constexpr std::size_t Columns = 80, Mark = 3;
    for (const std::string& f : fields) {
        if (line.size() + f.size() + Mark > Columns && line.size() > indent) {
            out << line << " = " << '\n';
            line.assign(indent, ' ');
        }
        line += f;
    }
    out << line << '\n';
}

}  // namespace

int Rounded_Count(float count) {
    if (!(count > 0.0f)) return 0;
    return std::max(1, int(std::lround(count)));
}

// ---- SHELX instruction file ----------------------------------------------------------

namespace {

// The refinement and map instructions every SHELX file of a run holds, in
// this order, between UNIT and the atoms.
constexpr std::array<std::string_view, 6> Shelx_Instructions{
    "OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ", "GRID -2  -2  -2   2   2   2", "FVAR  1.0"};

// A SHELX file that a run wrote: the instructions above stand in it, line
// after line, after its head of cell and symmetry. Only the user's own file
// is read, and of it no more than such a file holds.
bool Shelx_File_Of_A_Run(std::string_view name) {
    std::string head, why;
    if (!LTCX_Files::Head_Of_Own_File(LTCX_Files::To_Path(name), 1 << 20, head, why)) return false;
    std::istringstream in(head);
    std::size_t next = 0;
    for (std::string line; next < Shelx_Instructions.size() && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        next = line == Shelx_Instructions[next] ? next + 1 : (line == Shelx_Instructions[0] ? 1 : 0);
    }
    return next == Shelx_Instructions.size();
}

}  // namespace

void WRITE_SHELX_INS(Job_State& job, int n) {
    const Phase_Entry& pe = job.phase.phase[0];
    const auto& cr = job.crystal.phase[0];
    const auto& g = cr.SpG;
    const Cell_Content content = Phase_Cell_Content(job, n);
    if (int(content.Code.size()) > Max_Species) {
        WRITE_MESSAGE(job, " => SHELX file not written: phase 1 (" + std::string(Trimmed(pe.Name)) + ") has " +
                               std::to_string(content.Code.size()) + " chemical species, at most 16 fit");
        return;
    }
    // The job may have been started from a SHELX file of its name (Tabrell's
    // INS -> KVC): that file is kept.
    if (!Keep_Users_File(job, std::string(Trimmed(job.shell.CODEFIL[0])) + ".ins", Shelx_File_Of_A_Run)) return;
    std::ostream& out = Open_Output(job, 17, 0, Channel_Ins);
    out << "TITL " << Export_Title(job.kvc.Title) << '\n';
    const bool int_lambda = std::abs(job.phase.In_Pattern(1, n).Irf) == 4 || job.kvc.Cry == 4;
    const float lambda = int_lambda ? job.int_data.At(n, 1).Lambda : job.patt.pattern[std::size_t(n - 1)].Lambda1;
    out << "CELL " << Fmt_F_Wide(lambda, 8, 4) << Cell_Fields(cr.Cell, 10, 4) << '\n';
    out << "ZERR " << Fmt_I(1, 4) << Fmt_F(0.001, 10, 4) << Fmt_F(0.001, 10, 4) << Fmt_F(0.001, 10, 4)
        << Fmt_F(0.0, 10, 4) << Fmt_F(0.0, 10, 4) << Fmt_F(0.0, 10, 4) << '\n';
    int latt = 1;
    switch (g.Lattice_Type.empty() ? 'P' : g.Lattice_Type[0]) {
        case 'I': latt = 2; break;
        case 'R': latt = 3; break;
        case 'F': latt = 4; break;
        case 'A': latt = 5; break;
        case 'B': latt = 6; break;
        case 'C': latt = 7; break;
        default: latt = 1;
    }
    // Only a centre at the origin is implied by a positive LATT; any other
    // group lists its inverted operators among the SYMM lines.
    out << "LATT " << Fmt_I(g.Centre_Code == 2 ? latt : -latt, 3) << '\n';
    for (int k : Listed_Operators(g)) out << "SYMM " << Fixed_Text(g.SymopSymb[std::size_t(k)], 50) << '\n';
    std::vector<std::string> sfac, unit;
    for (const std::string& s : content.Name) sfac.push_back("  " + s);
    if (!sfac.empty()) sfac.back() = std::string(Trimmed(sfac.back()));
    Put_Shelx_Line(out, "SFAC", sfac, 4);
    for (float c : content.Count) unit.push_back(Fmt_I_Wide(Rounded_Count(c), 4));
    Put_Shelx_Line(out, "UNIT ", unit, 4);
    // HKLF ends the instructions a SHELX program reads, so it stands after
    // the atoms, just before END.
    for (std::string_view l : Shelx_Instructions) out << l << '\n';
    // A SHELX sof is the occupancy times m/M, as the control file's: divided
    // by the normalisation the CIF files take (a first site shared by two
    // atoms counts both), so the two files give the same sites.
    bool occupied = false;
    for (int a = 1; a <= pe.Nat; ++a) occupied = occupied || Atom_Value(job, a, 5) != 0.0f;
    if (!occupied && pe.Nat > 0)
        WRITE_MESSAGE(job, " => Warning: no atom of phase 1 has an occupancy: the SHELX file fixes every sof at 1");
    const float occ_scale = Cif::Occupancy_Scale(job, 1);
    const int jbt = std::abs(job.stfac.phase[0].Jbt);
    // SHELX names of at most four characters, one per atom; the listing
    // says which atom a name stands for where it is not the atom's label.
    std::vector<std::string> labels, species;
    for (int a = 1; a <= pe.Nat; ++a) {
        labels.push_back(job.atoms.Label[std::size_t(a - 1)]);
        const int k = std::abs(job.formf.ISPC(a, 1, n));
        species.push_back(k >= 1 && k <= N_SPE ? job.formf.Species(k, n).SYMB : job.atoms.Species[std::size_t(a - 1)]);
    }
    const std::vector<std::string> names = Shelx_Labels(labels, species);
    for (int a = 1; a <= pe.Nat; ++a) {
        const std::string own(Trimmed(labels[std::size_t(a - 1)]));
        if (names[std::size_t(a - 1)] == own || !job.run.files.Is_Open(7)) continue;
        job.run.files.Out(7) << " => SHELX file: " << names[std::size_t(a - 1)] << " stands for the atom " << own << '\n';
    }
    for (int a = 1; a <= pe.Nat; ++a) {
        const float sof = occupied ? Atom_Value(job, a, 5) / occ_scale : 1.0f;
        const int sfac_no = std::abs(job.formf.ISPC(a, 1, n));
        // Label and SFAC number in 10 columns; a continuation line starts
        // below the first value.
        constexpr std::size_t Atom_Indent = 10;
        const std::string head = Fixed_Text(names[std::size_t(a - 1)], 6) + " " + Fmt_I(sfac_no, 2) + " ";
        const std::string x = Atom_Field(Atom_Value(job, a, 1), 12),
                          y = Atom_Field(Atom_Value(job, a, 2), 12),
                          z = Atom_Field(Atom_Value(job, a, 3), 12);
        const std::string fixed_sof = LTCX_Structure_Files::Shelx_Fixed_Sof(sof, 12);
        // Every atom with betas, a magnetic one's too, keeps them.
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        if ((nt == 2 || nt == 3 || nt == 5) && jbt != 4) {
            const auto u = Cif::Anisotropic_U(job, 1, a).u;
            Put_Shelx_Line(
                out, head,
                {x, y, z, fixed_sof, Atom_Field(u[0], 12), Atom_Field(u[1], 12), Atom_Field(u[2], 12),
                 Atom_Field(u[5], 12), Atom_Field(u[4], 12), Atom_Field(u[3], 12)},
                Atom_Indent);
        } else {
            Put_Shelx_Line(
                out, head,
                {x, y, z, fixed_sof, Atom_Field(Atom_Value(job, a, Atom_Slot::Biso) / 78.95683f, 12)},
                Atom_Indent);
        }
    }
    // The reflection file's values were divided by HKLF_SCALE to keep their
    // columns: the HKLF scale gives them back.
    const double scale = job.output.HKLF_SCALE;
    // A scale below 1 (values of a small unit brought up) keeps its decimals.
    const int decimals = scale < 1.0 ? int(std::lround(-std::log10(scale))) : 0;
    out << (scale == 1.0 ? std::string("HKLF 3") : "HKLF 3 " + Fmt_F(scale, 0, decimals)) << '\n';
    out << "END  " << '\n';
    CLOSE_RUN_FILE(job, Channel_Ins);
}

// ---- Fourier-program template ----------------------------------------------------------

void WRITE_FOURIER_TEMPLATE(Job_State& job, int n) {
    const Phase_Entry& pe = job.phase.phase[0];
    const auto& cr = job.crystal.phase[0];
    const int fou = job.patt.pattern[std::size_t(n - 1)].Fou;
    const bool msf = fou == 6 && job.int_data.At(n, 1).Itypdata == 2;   // flipping ratios
    std::ostream& out = Open_Output(job, 17, n, Channel_Ins);
    out << "  ! Template file to be used with the program FOURIER\n";
    out << "  ! Title of the job\n";
    out << "Titl  " << Export_Title(job.kvc.Title) << "\n\n";
    out << "  ! Cell parameters\n";
    out << "Cell  " << Cell_Fields(cr.Cell, 10, 4) << "\n\n";
    if (pe.Nat > 0) {
        out << "  ! Atoms in the asymmetric unit \n";
        std::vector<float> q(std::size_t(pe.Nat));
        for (int a = 1; a <= pe.Nat; ++a) {
            const LTCX_Math::Vec3<float> x{Atom_Value(job, a, 1), Atom_Value(job, a, 2), Atom_Value(job, a, 3)};
            const int m = Cif::Site_Multiplicity(job, 1, a, cr.SpG.Multiplicity,
                                                 LTCX_Crystallographic_Symmetry::Get_Multip_Pos(x, cr.SpG));
            q[std::size_t(a - 1)] = m > 0 ? Atom_Value(job, a, 5) * float(cr.SpG.Multiplicity) / float(m) : 0.0f;
        }
        float r = q[0];
        for (int a = 2; a <= pe.Nat; ++a) {
            float d = 0.0f;
            for (int k = 1; k <= 3; ++k) d += std::fabs(Atom_Value(job, a, k) - Atom_Value(job, 1, k));
            if (d < 0.001f) {
                r += q[std::size_t(a - 1)];
                break;
            }
        }
        r = Cif::Occupancy_Scale(job, 1, r);
        for (int a = 1; a <= pe.Nat; ++a) {
            const float v = r != 0.0f ? q[std::size_t(a - 1)] / r : 0.0f;
            out << "Atom  " << Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6) << Atom_Field(Atom_Value(job, a, 1), 10)
                << Atom_Field(Atom_Value(job, a, 2), 10) << Atom_Field(Atom_Value(job, a, 3), 10) << Atom_Field(v, 10)
                << '\n';
        }
    }
    out << "\n  ! Space group symbol\n";
    // Fourier builds the group from the first 12 characters of a symbol: a
    // symbol that gives the phase's own group there (a magnetic phase's
    // line names its magnetic group, a phase given by operators only the
    // Laue class), the phase's line where none does.
    std::string symbol = Rebuilding_Symbol(cr.SpG, 12);
    if (symbol.empty()) {
        symbol = std::string(Trimmed(pe.SpaceGroup_Symbol));
        WRITE_MESSAGE(job, " => Warning: no symbol of 12 characters gives the group of phase 1 to FOURIER: the template names " +
                               symbol);
    }
    out << "Spgr " << Fixed_Text(symbol, 20) << "\n\n";
    out << "  ! Type of Fourier synthesis \n";
    const int jbt = std::abs(job.stfac.phase[0].Jbt);
    if (jbt == 2 || jbt == 3) out << "Fourier Patt FOSQ";
    else if (fou < 0) out << "Fourier Diff ";
    else if (fou != 6) out << "Fourier Fobs ";
    else if (msf) out << "Fourier Fobs msf";
    else out << "Fourier AABB";
    out << "\n\n";
    out << "  ! Name of the Fourier-reflection file\n";
    std::string name(Trimmed(job.shell.CODEFIL[0]));
    if (Run_Patterns(job) > 1) name += "_" + std::to_string(n);
    name += msf ? ".msf" : ".fou";
    // One Fourier file holds the phases of all patterns, under the name of
    // the first pattern that asked for it: the template names that file.
    if (const Run_Channel* f = job.run.files.Find(Channel_Fou)) name = f->Name();
    // Fourier takes the names of its input from the input's own folder.
    if (const Run_Channel* t = job.run.files.Find(Channel_Ins)) name = LTCX_Files::Named_From(t->Name(), name);
    // Quoted when it holds a blank, so that Fourier takes the name whole.
    out << "File  fou " << LTCX_String_Utilities::Quoted_Name(name) << "\n\n";
    out << "  ! Format of the Fourier-reflection file\n";
    if (std::abs(fou) == 3) out << "Form    h k l   A  B  fo \n\n";
    else if (std::abs(fou) == 4 || fou == -6) out << "Form    h k l fo fc phase\n\n";
    else if (fou == 6) out << "Form    h k l  A  B\n\n";
    out << "  ! List distances\n" << "List   dist  0.6  2.6\n\n";
    out << "  ! Standard output binary file\n" << "File   bin\n\n";
    out << "  ! Peak search \n" << "Scan " << Fmt_I(std::max(pe.Nat, 5), 3) << "\n\n";
    out << "  ! End of file\n" << "End \n";
    CLOSE_RUN_FILE(job, Channel_Ins);
}

// ---- Superflip and EDMA ---------------------------------------------------------------

namespace {

// The element symbol of a species name: "FE3+" gives "Fe3+", "o" gives "O".
std::string Element_Symbol(std::string_view name) {
    const std::string t(Trimmed(name));
    if (t.size() <= 1) return LTCX_String_Utilities::U_Case(t);
    return LTCX_String_Utilities::U_Case(t.substr(0, 1)) +
           LTCX_String_Utilities::L_Case(t.substr(1, std::min<std::size_t>(t.size(), 4) - 1));
}

// The composition record, or an empty text when the phase has too many
// species for the programs (the file is then not written).
bool Composition_Record(Job_State& job, int n, const char* file, std::string& record) {
    const Cell_Content c = Phase_Cell_Content(job, n);
    if (int(c.Code.size()) > Max_Species) {
        WRITE_MESSAGE(job, std::string(" => ") + file + " not written: phase 1 (" +
                               std::string(Trimmed(job.phase.phase[0].Name)) + ") has " +
                               std::to_string(c.Code.size()) + " chemical species, at most 16 fit");
        return false;
    }
    std::string text;
    for (std::size_t k = 0; k < c.Code.size(); ++k)
        text += "  " + Element_Symbol(c.Name[k]) + std::to_string(Rounded_Count(c.Count[k]));
    record = text.empty() ? std::string("#composition C62 H46 N14 (cell content !)") : "composition " + text;
    return true;
}

void Symmetry_Block(std::ostream& out, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    out << "symmetry\n";
    const int m = std::min<int>(g.Multiplicity, int(g.SymopSymb.size()));
    for (int k = 0; k < m; ++k) {
        std::string s(Trimmed(g.SymopSymb[std::size_t(k)]));
        if (s.size() > 48) s.resize(48);
        std::string t;
        for (char ch : s) t += ch == ',' ? std::string("  ") : std::string(1, ch);
        out << Fixed_Text(t, 48) << '\n';
    }
    out << "endsymmetry\n";
}

}  // namespace

void WRITE_SUPERFLIP_INP(Job_State& job, int n) {
    std::string composition;
    if (!Composition_Record(job, n, "Superflip input", composition)) return;
    const auto& g = job.crystal.phase[0].SpG;
    std::ostream& out = Open_Output(job, 25, n, Channel_Spf);
    out << "# Superflip input file from Korvel\n\n";
    out << "title " << Export_Title(job.kvc.Title) << '\n';
    out << "perform CF\nterminal yes\n# keywords describing the file output\n\n";
    out << "outputfile superflip.xplor\noutputformat xplor\n\n";
    out << "# keywords describing crystallographic data\n\n";
    out << "dimension 3\nrealdimension 3\nvoxel  AUTO\n";
    out << "cell " << Cell_Fields(job.crystal.phase[0].Cell, 10, 4) << "\n\n";
    out << "# Space group  " << Trimmed(g.HM_Symbol) << "\n\n";
    Symmetry_Block(out, g);
    out << "\n# keywords influencing the algorithm\n\n";
    out << "derivesymmetry yes\nsearchsymmetry average\ndelta AUTO\nweakratio   0.00\nbiso        2.500\n"
           "randomseed  AUTO\nmaxcycles 10000\nnormalize no\n";
    out << composition << '\n';
    out << "polish yes\ncoverage yes\nconvergencemode normal       0.80\nexpandedlog no\nbestdensities 1\n"
           "repeatmode  1\n\n";
    // The Fourier file of these runs holds h k l, |F| and its sigma, under
    // the name the run gave it (with the pattern suffix of several patterns).
    out << "# Reflection list, as amplitudes |F| and their sigmas\n\n";
    out << "dataformat amplitude sigma\n";
    std::string fou = std::string(Trimmed(job.shell.CODEFIL[0])) + ".fou";
    if (const Run_Channel* f = job.run.files.Find(Channel_Fou)) fou = f->Name();
    // Named as beside its own output file: from the folder of the input.
    if (const Run_Channel* t = job.run.files.Find(Channel_Spf)) fou = LTCX_Files::Named_From(t->Name(), fou);
    out << "fbegin  " << fou << '\n';
    out << "endf\n";
    CLOSE_RUN_FILE(job, Channel_Spf);
}

void WRITE_EDMA_INP(Job_State& job, int n) {
    std::string composition;
    if (!Composition_Record(job, n, "EDMA input", composition)) return;
    const auto& g = job.crystal.phase[0].SpG;
    std::ostream& out = Open_Output(job, 26, n, Channel_Edma);
    out << "# EDMA input file from Korvel\n\n";
    out << "title " << Export_Title(job.kvc.Title) << '\n';
    out << "# keywords describing the file output\n\n";
    out << "inputfile superflip.xplor\noutputbase superflip\nexport edma.ins\ncenterofcharge yes\n";
    out << composition << '\n';
    out << "numberofatoms composition\nplimit 1.5 sigma\n\n";
    out << "# keywords describing crystallographic data\n";
    out << "cell " << Cell_Fields(job.crystal.phase[0].Cell, 10, 4) << "\n\n";
    out << "# Space group  " << Trimmed(g.HM_Symbol) << "\n\n";
    Symmetry_Block(out, g);
    CLOSE_RUN_FILE(job, Channel_Edma);
}

void WRITE_OUTSIDE_PROGRAM_INPUTS(Job_State& job, int pattern) {
    if (pattern < 1 || pattern > Run_Patterns(job) || job.kvc.Nph < 1) return;
    const int fou = std::abs(job.patt.pattern[std::size_t(pattern - 1)].Fou);
    if (fou == 2) {
        WRITE_SHELX_INS(job, pattern);
    } else if (fou == 7) {
        WRITE_SUPERFLIP_INP(job, pattern);
        WRITE_EDMA_INP(job, pattern);
    } else if (fou >= 3) {
        WRITE_FOURIER_TEMPLATE(job, pattern);
    }
}

}  // namespace Korvel
