// The CIF line writer and the atom-site rules shared by the CIF files.
#include "exports/cif_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "formats/cif_items.hpp"
#include "formats/cif_tokenizer.hpp"
#include "codes/slot_walk.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_writers.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "math/ascii.hpp"

namespace Korvel::Cif {

using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// B = 8π²U, so dividing by this turns an isotropic B into U; B = 0.79 gives about 0.0100.
constexpr float Eight_Pi2 = 78.95683520871486f;

std::string Trim(std::string_view s) { return std::string(Trimmed(s)); }

bool Is_Digit(char c) { return LTCX_Ascii::Is_Digit(c); }

// Both readers take the atom number a counted from 1 over all phases, and a slot k: 1 to 3 are the
// coordinates, 4 the isotropic B and 5 the occupancy parameter. The number table holds, for the
// same slot, the refined parameter's number, or 0 or less when there is none.
float Atom_Value(const Job_State& job, int a, int k) { return job.atoms.value[Atom_Tables::Index(a, k)]; }
int Atom_Number(const Job_State& job, int a, int k) { return job.atoms.number[Atom_Tables::Index(a, k)]; }
// A deviation of 0 means not refined: that is the answer for number 0 or less and for a number
// past the end of the table. The sign is dropped.
float Sigma_Of(const Job_State& job, int n) {
    const auto& s = job.work.param.SVALX;
    return n > 0 && std::size_t(n) < s.size() ? std::fabs(s(std::size_t(n))) : 0.0f;
}
// The refined value is read from the parameter vector; the fallback, normally the stored table
// value, stands when n names no parameter.
float Value_Of(const Job_State& job, int n, float fallback) {
    const auto& v = job.work.param.VALX;
    return n > 0 && std::size_t(n) < v.size() ? v(std::size_t(n)) : fallback;
}

// The sign of Jbt counts for 6 only: -6 is taken as magnetic and +6 is not, while 7 and 10 count
// with either sign.
bool Magnetic_Phase(const Job_State& job, int p) {
    const auto& s = job.stfac.phase[std::size_t(p - 1)];
    return (std::abs(s.Jbt) == 10) || s.Jbt == -6 || std::abs(s.Jbt) == 7;
}

// The type symbol of an atom: the species, the label's element for a
// form-factor model, the element part of a magnetic form-factor name.
std::string Type_Symbol(const Job_State& job, int p, int a, Site_File file) {
    const std::string species = Fixed_Text(job.atoms.Species[std::size_t(a - 1)], 4);
    const std::string label = Fixed_Text(Trimmed(job.atoms.Label[std::size_t(a - 1)]), 6);
    const int nt = job.atoms.N_t[std::size_t(a - 1)];
    std::string t = Fixed_Text(species, 6);
    // Keeps an element of one or two letters: with O1 the digit in second place is blanked,
    // leaving O. The fixed width of 6 keeps the indexes 0 and 1 valid for short texts.
    auto two = [&](std::string_view from) {
        t = Fixed_Text(from, 6);
        if (Is_Digit(t[1])) t[1] = ' ';
    };
    static constexpr std::array<std::string_view, 7> Models = {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
    // These species names are models, not elements, so the element has to come from the first two
    // characters of the label. The magnetic file skips this step.
    if (file != Site_File::mcif && std::find(Models.begin(), Models.end(), std::string_view(species)) != Models.end())
        two(label.substr(0, 2));
    const bool magnetic = file == Site_File::mcif || Magnetic_Phase(job, p);
    // The element sits in the second and third characters, so MFE3 gives FE, and the case change
    // below makes it Fe. This runs after the model test and overrides its result.
    if (magnetic && (nt == 1 || nt == 3)) two(species.substr(1, 2));
    t[0] = LTCX_Ascii::Upper(t[0]);
    t[1] = LTCX_Ascii::Lower(t[1]);
    std::string s = Trim(t);
    // For a text that is all blank the search returns npos, so everything is erased and the result
    // becomes CIF's unknown mark.
    s.erase(0, s.find_first_not_of(' '));
    return s.empty() ? "?" : s;
}

}  // namespace

std::string Pad(std::string_view s, std::size_t n) {
    std::string t(s);
    if (t.size() < n) t.append(n - t.size(), ' ');
    return t;
}

// A value that is not finite is written as unknown, while a deviation that is not finite counts as
// 0, so the value itself is still written.
std::string Su(float value, float sigma) {
    if (!std::isfinite(value)) return "?";
    // A CIF field has no width: a value without a deviation keeps all its figures.
    std::string s = LTCX_String_Utilities::SetNum_Std_Whole(value, std::isfinite(sigma) ? std::fabs(sigma) : 0.0f);
    s = Trim(s);
    return s.empty() || s == " " ? "?" : s;
}

std::string Left(float value, float sigma) {
    std::string s = Su(value, sigma);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// An empty text comes back as a question mark inside quotes. Callers that need the bare unknown
// mark must test for empty first, as Symmetry_Lines does.
std::string Quoted(std::string_view s) {
    std::string t = Trim(s);
    t.erase(0, t.find_first_not_of(' '));
    // A quote inside the text would end the value early.
    std::replace(t.begin(), t.end(), '\'', '"');
    return "'" + (t.empty() ? std::string("?") : t) + "'";
}

std::string Left_Field(const std::string& field) {
    const auto at = field.find_first_not_of(' ');
    return at == std::string::npos ? "?" : field.substr(at);
}

Lines& Lines::Holders(std::initializer_list<const char*> names, std::size_t width) {
    for (const char* n : names) Holder(n, width);
    return *this;
}

// Without rows nothing is written, not even the head, because a CIF loop must hold at least one
// row of values. A Blank called before it in the chain has already written its line.
Lines& Lines::Loop(const std::vector<std::string>& items, const std::vector<std::string>& rows, std::string head) {
    if (rows.empty()) return *this;
    (*this)(std::move(head));
    for (const auto& i : items) (*this)(i);
    for (const auto& r : rows) (*this)(r);
    return *this;
}

// Takes the first word of the phase name, so "Fe2O3 hematite" gives Fe2O3. The set is shared
// between calls and gains the chosen name, so one set must serve all blocks of a file.
std::string Block_Name(std::string_view phase_name, int phase, std::set<std::string>& used) {
    std::string name(phase_name);
    name.erase(0, name.find_first_not_of(' '));
    name = name.substr(0, name.find(' '));
    // Characters that would end or quote a block name are dropped.
    std::string kept;
    for (char c : name)
        if (LTCX_Ascii::Is_Letter_Or_Digit(c) || std::string_view("_-.+()/,:").find(c) != std::string_view::npos)
            kept += c;
    // A name that is blank, or made only of dropped characters, still needs a block code: phase 2
    // becomes phase_2.
    if (kept.empty()) kept = "phase_" + std::to_string(phase);
    kept = LTCX_Structure_Files::CIF_Block_Code(kept);  // no longer than a CIF reader takes
    auto lower = [](std::string s) {
        LTCX_Ascii::To_Lower(s);
        return s;
    };
    // CIF block codes do not depend on case, so names are compared and stored in lower case. With
    // fe2o3 already used, phase 2 named Fe2O3 becomes Fe2O3_2, and underscores are added while
    // that is taken too.
    if (used.count(lower(kept))) kept += "_" + std::to_string(phase);
    while (used.count(lower(kept))) kept += "_";
    used.insert(lower(kept));
    return kept;
}

// True as soon as one atom has N_t from 2 to 5. That range includes 4, which Site_Of writes as
// Uiso, so Site_Loops also checks that it has anisotropic rows.
bool Anisotropy_Level(const Job_State& job, int p) {
    const int off = Code_Slots::Atom_Offset(job, p), nat = Code_Slots::Atom_Count(job, p);
    for (int a = off + 1; a <= off + nat; ++a) {
        const int nt = job.atoms.N_t[std::size_t(a - 1)];
        if (nt >= 2 && nt <= 5) return true;
    }
    return false;
}

// Ueq is a third of the trace of U, formed from the betas and the direct metric. Since beta = 2π²U
// a*a*, the factor is 1/(6π²). A cubic cell with a = 10 and diagonal betas of 0.001 gives
// 0.3/59.22, about 0.00507.
void U_Equivalent(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::array<float, 6>& betas,
                  const std::array<float, 6>& sigmas, float& ueq, float& sueq) {
    // Row and column of each beta, in the order 11, 22, 33, 12, 13, 23. Betas, deviations and the
    // U values in the files share this order.
    static constexpr int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
    const double f = 1.0 / (6.0 * std::numbers::pi * std::numbers::pi);
    double u = 0.0, v = 0.0;
    for (int k = 0; k < 6; ++k) {
        // An off-diagonal term stands for two equal elements of the symmetric tensor, hence the 2.
        const double d = (k < 3 ? 1.0 : 2.0) * double(cell.GD[std::size_t(I[k])][std::size_t(J[k])]) * f;
        u += d * double(betas[std::size_t(k)]);
        // Variances add as for independent parameters; no correlation between betas enters.
        v += d * d * double(sigmas[std::size_t(k)]) * double(sigmas[std::size_t(k)]);
    }
    ueq = float(u);
    sueq = float(std::sqrt(v));
}

// An atom may carry betas and an isotropic B together. B is turned into betas and added, so Ueq
// and each Uij describe the total displacement.
Atom_U Anisotropic_U(const Job_State& job, int p, int a) {
    const auto& cell = job.crystal.phase[std::size_t(p - 1)].Cell;
    std::array<float, 6> b = job.atoms.Betas(a), sb{};
    const std::array<int, 6> numbers = job.atoms.Beta_Numbers(a);
    for (std::size_t k = 0; k < 6; ++k) sb[k] = Sigma_Of(job, numbers[k]);
    const int nb = Atom_Number(job, a, Atom_Slot::Biso);
    const float biso = nb > 0 ? Value_Of(job, nb, Atom_Value(job, a, Atom_Slot::Biso)) : Atom_Value(job, a, Atom_Slot::Biso);
    const float sbiso = Sigma_Of(job, nb);
    // Biso as betas: B/4 times the reciprocal metric.
    const auto per_b = LTCX_Crystal_Metrics::Get_Betas_From_Biso(1.0f, cell);
    // The betas for B = 1 are kept apart because they also serve below as the derivative for the
    // deviation of B.
    for (std::size_t k = 0; k < 6; ++k) b[k] += biso * per_b[k];
    Atom_U r;
    U_Equivalent(cell, b, sb, r.ueq, r.sueq);
    // U_Equivalent saw only the deviations of the betas. B adds B/8π² to Ueq, so its share joins
    // here in quadrature.
    r.sueq = std::hypot(r.sueq, sbiso / Eight_Pi2);
    r.u = LTCX_Crystal_Metrics::Convert_Betas_U(b, cell);
    // Each Uij is its own beta times a constant of the cell, so the same conversion turns
    // deviations of betas into deviations of U.
    const auto su = LTCX_Crystal_Metrics::Convert_Betas_U(sb, cell);
    const auto u_per_b = LTCX_Crystal_Metrics::Convert_Betas_U(per_b, cell);
    for (std::size_t k = 0; k < 6; ++k) r.su[k] = std::hypot(su[k], sbiso * u_per_b[k]);
    return r;
}

float Occupancy_Scale(const Job_State& job, int p) { return Occupancy_Scale(job, p, job.output.PN[std::size_t(p - 1)]); }

float Occupancy_Scale(const Job_State&, int, float f) { return Occupancy_Scale_Of_Files(f); }

// Counts the site's images under the magnetic group only when the phase is magnetic and M is that
// group's own multiplicity, with that many operators stored. In every other case, and when the
// count fails, the caller's value is returned.
int Site_Multiplicity(const Job_State& job, int p, int a, int M, int otherwise) {
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    // A phase given by its magnetic group: M counts every operator of that
    // group, its centrings and anti-translations too, and m is the site's
    // orbit under all of them, as a reader of the file forms it (the
    // crystal lattice keeps no anti-translation, so the multiplicity of the
    // crystal group counts the images one makes twice).
    if (!Magnetic_Phase(job, p) || M <= 0 || M != cr.MGp.Multip || std::size_t(M) > cr.MGp.SymOp.size())
        return otherwise;
    const LTCX_Math::Vec3<float> x{Atom_Value(job, a, 1), Atom_Value(job, a, 2), Atom_Value(job, a, 3)};
    const int count = LTCX_Magnetic_Symmetry::Get_Magnetic_Site_Multiplicity(x, cr.MGp);
    if (count < 1) {
        // The error state is reset so that a count that failed for one site does not linger after
        // the fallback.
        LTCX_Magnetic_Symmetry::Init_Err_MagSym();  // the other multiplicity stands
        return otherwise;
    }
    return count;
}

Site_Texts Site_Of(const Job_State& job, int p, int a, Site_File file) {
    Site_Texts s;
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& st = job.stfac.phase[std::size_t(p - 1)];
    const Phase_Modes& pm = job.modes.phase[std::size_t(p - 1)];
    const int nt = job.atoms.N_t[std::size_t(a - 1)];
    std::string label = Trim(job.atoms.Label[std::size_t(a - 1)]);
    label.erase(0, label.find_first_not_of(' '));
    // One CIF value each: a label holding a blank or starting with _ is
    // quoted (a blank label is CIF's unknown, ?).
    s.label = LTCX_CIF::CIF_Word(label);
    s.symbol = Type_Symbol(job, p, a, file);
    if (s.symbol != "?") s.symbol = LTCX_CIF::CIF_Word(s.symbol);
    // Mode entries are matched to the atom by label at a width of 6, so the plain label is used
    // here, not the quoted CIF word. A blank label is matched as a question mark.
    const std::string label6 = Fixed_Text(label.empty() ? "?" : label, 6);
    // In the magnetic file only Jbt = -6 takes deviations from mode amplitudes; in the other files
    // both signs of 6 do.
    const bool modes = file == Site_File::mcif ? st.Jbt == -6 : std::abs(st.Jbt) == 6;
    auto amplitude_sigma = [&](int slot) {
        return Sigma_Of(job, job.phase_params.number[Phase_Params::Index(p, slot, 1)]);
    };
    for (int c = 1; c <= 3; ++c) {
        float sig = 0.0f;
        if (modes) {
            double v = 0.0;
            for (const Mode_Vector& mv : pm.Vector_Modes) {
                if (Fixed_Text(mv.Atm, 6) != label6 || mv.Nm < 1) continue;
                // With modes, the refined quantities are the amplitudes, and a coordinate inherits
                // its deviation from them: coefficient times vector component times amplitude
                // deviation, summed in quadrature. Shares of 0.003 and 0.004 give 0.005. Amplitude
                // Nm is stored at slot 97 + Nm, so the first is at 98.
                const double t = double(mv.Coeff) * mv.V[std::size_t(c - 1)] * amplitude_sigma(97 + mv.Nm);
                v += t * t;
            }
            sig = float(std::sqrt(v));
        } else {
            sig = Sigma_Of(job, Atom_Number(job, a, c));
        }
        s.xyz[std::size_t(c - 1)] = Su(Atom_Value(job, a, c), sig);
    }
    // These kinds have a single B, divided by 8π² together with its deviation. For an unrefined B
    // the table value is written without a deviation.
    if (nt == 0 || nt == 1 || nt == 4) {
        s.adp = "Uiso";
        const int n = Atom_Number(job, a, 4);
        s.u = n > 0 ? Su(Value_Of(job, n, Atom_Value(job, a, 4)) / Eight_Pi2, Sigma_Of(job, n) / Eight_Pi2)
                    : Su(Atom_Value(job, a, 4) / Eight_Pi2, 0.0f);
    } else if (nt == 2 || nt == 3 || nt == 5) {
        // The site row gets Ueq, and the six Uij go to a second loop, which aniso_row requests in
        // Site_Loops.
        s.adp = "Uani";
        const Atom_U U = Anisotropic_U(job, p, a);
        s.u = Su(U.ueq, U.sueq);
        for (std::size_t k = 0; k < 6; ++k) s.uij[k] = Su(U.u[k], U.su[k]);
        s.aniso_row = true;
    } else {
        // Any other kind has no displacement type that applies, and its U is given as unknown.
        s.adp = ".";
        s.u = "?";
    }
    // Occupancy per site: the parameter over m/M and the normalisation.
    const int M = file == Site_File::mcif ? cr.MGp.Multip : cr.SpG.Multiplicity;
    const int m = Site_Multiplicity(job, p, a, M, job.atoms.Mult[std::size_t(a - 1)]);
    // The site's multiplicity over that of the general position: 4 of 8 gives 0.5, so a parameter
    // deviation of 0.01 becomes 0.02 at a scale of 1. The fallback of 1 avoids a division by zero
    // when either count is missing.
    const float r = M > 0 && m > 0 ? float(m) / float(M) : 1.0f;
    const float fn = Occupancy_Scale(job, p);
    const int on = Atom_Number(job, a, 5);
    float occ = Site_Occupancy_Of_Files(Atom_Value(job, a, 5), m, M, job.output.PN[std::size_t(p - 1)]),
          socc = Sigma_Of(job, on) / r / fn;
    const bool occ_modes = modes && pm.N_scalar_modes > 0;
    if (occ_modes) {
        double v = 0.0;
        for (const Mode_Scalar& ms : pm.Scalar_Modes) {
            if (Fixed_Text(ms.Atm, 6) != label6 || ms.No < 1) continue;
            const double t = double(ms.Occ_funct) *
                             amplitude_sigma(97 + pm.N_amplitudes + pm.N_magnetic_amplitudes + ms.No);
            v += t * t;
        }
        // The same division as for a directly refined occupancy, so both kinds of deviation are on
        // the scale of the written value.
        socc = float(std::sqrt(v)) / r / fn;
    } else if (file == Site_File::mcif && std::fabs(occ - 1.0f) <= 0.001f) {
        occ = 1.0f;
    }
    s.occ = Su(occ, socc);
    return s;
}

// Gives a, b, c and the three angles of phase p in pattern n. Refined values and deviations are
// used only for Job -1, 0 or 1, unless any_job lifts that limit; otherwise the stored cell is
// written without deviations.
std::array<std::string, 6> Cell_Texts(const Job_State& job, int p, int n, bool any_job) {
    std::array<std::string, 6> t;
    const auto& cell = job.profile.In_Pattern(p, n).Cell;
    const int jb = job.patt.pattern[std::size_t(n - 1)].Job;
    const bool refined_job = any_job || jb == -1 || jb == 0 || jb == 1;
    auto one = [&](int i) {
        const int num = job.phase_params.number[Phase_Params::Index(p, Phase_Slot::Cell_A + i, n)];
        if (num > 0 && refined_job) return Left(Value_Of(job, num, cell[std::size_t(i)]), Sigma_Of(job, num));
        return Left(cell[std::size_t(i)], 0.0f);
    };
    const int laue = job.phase.phase[std::size_t(p - 1)].Laue;
    const bool hexagonal = laue >= 8 && laue <= 12;
    // For Laue 8 to 12 the angles are fixed by symmetry, so they get no deviation even if a
    // parameter number is set.
    for (int i = 0; i < 6; ++i) t[std::size_t(i)] = (hexagonal && i >= 3) ? Left(cell[std::size_t(i)], 0.0f) : one(i);
    // b equals a by symmetry, so it repeats the text of a, deviation included.
    if (hexagonal) t[1] = t[0];
    return t;
}

std::string Volume_Text(const Job_State& job, int p, int n) {
    const std::size_t i = Output_Tables::Index(p, n);
    float v = i < job.output.VOL.size() ? job.output.VOL[i] : 0.0f;
    const float var = i < job.output.VAR_VOL.size() ? job.output.VAR_VOL[i] : 0.0f;
    // Written as a negated test so that NaN also falls back to the crystal cell's volume, as zero
    // and negative values do.
    if (!(v > 0.0f)) v = job.crystal.phase[std::size_t(p - 1)].Cell.volume;
    // The table holds a variance, so its root is the deviation; zero or less means none is
    // written.
    return Left(v, var > 0.0f ? std::sqrt(var) : 0.0f);
}

void Symmetry_Lines(Lines& L, const Job_State& job, int p) {
    const auto& g = job.crystal.phase[std::size_t(p - 1)].SpG;
    auto text = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    L(Pad("_symmetry_cell_setting", 38) + text(Trim(g.Crystal_System)));
    // A group given by its operators has no symbol: CIF's mark of a value
    // not known, not a name "unknown".
    auto symbol = [](const std::string& s) {
        const std::string t = Trim(s);
        return t.empty() || t == "?" || LTCX_String_Utilities::L_Case(t) == "unknown" ? std::string("?") : Quoted(t);
    };
    L("_symmetry_space_group_name_H-M       " + symbol(g.HM_Symbol));
    L("_symmetry_space_group_name_Hall      " + symbol(g.Hall_Symbol));
    std::vector<std::string> rows;
    // Bounded by both the multiplicity and the stored symbols, so a shorter symbol list is not
    // overrun.
    for (int i = 0; i < g.Multiplicity && std::size_t(i) < g.SymopSymb.size(); ++i)
        rows.push_back(Quoted(g.SymopSymb[std::size_t(i)]));
    L.Blank().Loop({"    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'"}, rows);
}

void Cell_Lines(Lines& L, const Job_State& job, int p, int n, bool any_job) {
    const auto t = Cell_Texts(job, p, n, any_job);
    for (std::size_t i = 0; i < 6; ++i) L(Pad(LTCX_CIF::Cell_Item_Names[i], 37) + t[i]);
    L(Pad("_cell_volume", 37) + Volume_Text(job, p, n));
}

// Builds all sites first, then writes the main loop and, if needed, the anisotropic one. The order
// of the item names must match the order in which each row is joined below, since CIF ties values
// to names by position alone.
void Site_Loops(Lines& L, const Job_State& job, int p, Site_File file) {
    const int off = Code_Slots::Atom_Offset(job, p), nat = Code_Slots::Atom_Count(job, p);
    std::vector<Site_Texts> sites;
    for (int a = off + 1; a <= off + nat; ++a) sites.push_back(Site_Of(job, p, a, file));
    const bool mcif = file == Site_File::mcif;
    std::vector<std::string> items = {"    _atom_site_label"};
    // The type symbol comes second in the magnetic file and last in the others. This test and the
    // two in the row loop must change together.
    if (mcif) items.push_back("    _atom_site_type_symbol");
    for (const char* i : {"    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z",
                          "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type"})
        items.push_back(i);
    if (!mcif) items.push_back("    _atom_site_type_symbol");
    std::vector<std::string> rows, aniso;
    for (const auto& s : sites) {
        std::string r = " " + s.label;
        if (mcif) r += " " + s.symbol;
        for (const auto& x : s.xyz) r += " " + x;
        r += " " + s.u + " " + s.occ + " " + s.adp;
        if (!mcif) r += " " + s.symbol;
        rows.push_back(r);
        // Only sites written as Uani get a row here. It starts with the same label as the main
        // loop, which is how CIF links the two.
        if (s.aniso_row) {
            std::string ar = " " + s.label;
            for (const auto& u : s.uij) ar += " " + u;
            aniso.push_back(ar + "  " + s.symbol);
        }
    }
    L.Loop(items, rows);
    if (!Anisotropy_Level(job, p) || aniso.empty()) return;
    L.Blank().Loop({Pad("    _atom_site_aniso_label", 27), Pad("    _atom_site_aniso_U_11", 27),
                    Pad("    _atom_site_aniso_U_22", 27), Pad("    _atom_site_aniso_U_33", 27),
                    Pad("    _atom_site_aniso_U_12", 27), Pad("    _atom_site_aniso_U_13", 27),
                    Pad("    _atom_site_aniso_U_23", 27), "    _atom_site_aniso_type_symbol"},
                   aniso);
}

void Character_Set_Lines(Lines& L) { LTCX_Structure_Files::Detail::Append_Character_Set_Trailer(L.All()); }

}  // namespace Korvel::Cif
