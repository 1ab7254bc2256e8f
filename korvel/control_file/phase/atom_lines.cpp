/*
 * Reads, checks and writes the pieces of atom lines that several atom formats have in common.
 * Values and codes of an atom live in two parallel tables, reached by atom and slot numbers that
 * count from 1. A failed check reports through the line source and returns false, while a merely
 * doubtful value gives a message and is kept. Room has to pass before an atom's entries are
 * touched, and the label has to be stored before the checks that quote it. SASH descriptions sit
 * in a table of their own, whose one counter serves both reading and writing.
 */
#include "control_file/phase/atom_lines.hpp"

#include <cmath>
#include <utility>

#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "crystal/distances.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"

namespace Korvel::Atom_Lines {

using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

template <std::size_t N, std::size_t... I>
bool Read_Ints(Kvc_Lines& in, std::array<int, N>& v, std::index_sequence<I...>) {
    return in.Items(std::string(N, 'i'), v[I]...);
}

}  // namespace

std::string F(double x, int w, int d) { return Kvc_F(x, w, d); }
std::string I(long long n, int w) { return Kvc_I(n, w); }

// Reads the text back as a float and adds one decimal at a time until that returns x exactly. If
// twelve further decimals do not suffice, the plain text stays. The longer text is set right in w
// columns with at least one blank before it: eight characters in ten columns get two blanks,
// eleven get one and widen the field.
std::string Occ(float x, int w, int d) {
    const std::string s = Kvc_F(x, w, d);
    if (!std::isfinite(x) || std::strtof(s.c_str(), nullptr) == x) return s;
    for (int more = d + 1; more <= d + 12; ++more) {
        const std::string t(Trimmed(LTCX_Format::Fmt_F(x, 0, more)));
        if (std::strtof(t.c_str(), nullptr) == x)
            return std::string(std::size_t(std::max(1, w - int(t.size()))), ' ') + t;
    }
    return s;
}

float& V(Atom_Tables& at, int i, int k) { return at.value[Atom_Tables::Index(i, k)]; }
float& C(Atom_Tables& at, int i, int k) { return at.code[Atom_Tables::Index(i, k)]; }

bool Room(Kvc_Lines& in, int i, int p) {
    if (i <= NATS) return true;
    return in.Fail({" Too many atoms: at most " + Fmt_I(NATS, 3) + " in all phases. Phase: " + Fmt_I(p, 3)});
}

// The comment is kept with its "#" and cut at 80 characters. A line without "#" leaves the stored
// comment as it was.
void Store_Words(Atom_Tables& at, int i, const std::string& label, const std::string& species, const std::string& line) {
    at.Label[std::size_t(i - 1)] = std::string(Trimmed(label));
    at.Species[std::size_t(i - 1)] = std::string(Trimmed(species));
    if (const std::size_t h = line.find('#'); h != std::string::npos)
        at.Comment_Text[std::size_t(i - 1)] = std::string(Trimmed(line.substr(h, 80)));
}

bool Fractional_Coordinates(Kvc_Lines& in, Atom_Tables& at, int i, int layer_axis) {
    for (int k = 1; k <= 3; ++k)
        if (k != layer_axis && !LTCX_Distances_Angles::Is_Fractional_Coordinate(V(at, i, k)))
            return in.Fail({" => Coordinates of atom " + at.Label[std::size_t(i - 1)] +
                            " are no fractions of a cell (beyond " +
                            std::to_string(int(LTCX_Distances_Angles::Max_Fractional_Coordinate)) + " cells)"});
    return true;
}

void Warn(Job_State& job, std::string_view first, const std::string& label, std::string_view second) {
    WRITE_MESSAGE(job, std::string(first) + Fixed_Text(label, 6) + std::string(second));
}

// A coordinate warns beyond 1.2 in either direction, Biso below -1 and the occupation below 0, so
// a Biso of -0.5 passes without a message. The values themselves are not changed.
void Position_Warnings(Job_State& job, int i, bool coordinates, std::string_view text) {
    Atom_Tables& at = job.atoms;
    const std::string& lab = at.Label[std::size_t(i - 1)];
    if (coordinates)
        for (int k = 1; k <= 3; ++k)
            if (std::abs(V(at, i, k)) > 1.2f) Warn(job, text, lab, " exceeds 1.2!");
    if (V(at, i, 4) < -1.0f) Warn(job, " Warning!!, Isotropic temperature factor of atom ", lab, " is strongly negative !");
    if (V(at, i, 5) < 0.0f) Warn(job, " Warning!!, Occupation factor of atom ", lab, " is negative !");
}

void Beta_Warnings(Job_State& job, int i) {
    for (int k = Atom_Slot::Beta; k <= Atom_Slot::Beta_Last; ++k)
        if (std::abs(V(job.atoms, i, k)) > 0.5f)
            Warn(job, " Warning!!, Some anisotropic Beta of atom ", job.atoms.Label[std::size_t(i - 1)], " exceeds 0.5!");
}

void Moment_Warnings(Job_State& job, int i, int first, int last) {
    for (int k = first; k <= last; ++k)
        if (std::abs(V(job.atoms, i, k)) > 14.0f)
            Warn(job, " Warning!!, Some magnetic moment component of atom ", job.atoms.Label[std::size_t(i - 1)],
                 " exceeds 14 muB!");
}

// The factors are 1 unless the phase has a layer axis of 1 to 3. With axis 3 and a third cell
// length of 20, z = 0.25 goes out as 5; Biso and Occ, at places 3 and 4, keep the factor 1.
std::array<float, 5> Coordinate_Factors(const Job_State& job, int p) {
    std::array<float, 5> factor{1, 1, 1, 1, 1};
    const int axis = job.phase.phase[std::size_t(p - 1)].Layer_Axis;
    if (axis >= 1 && axis <= 3)
        factor[std::size_t(axis - 1)] = job.crystal.phase[std::size_t(p - 1)].Cell.lengths[std::size_t(axis - 1)];
    return factor;
}

bool Read_Form_Factor_Groups(Kvc_Lines& in, Atom_Tables& at, int i, int groups) {
    for (int g = 0; g < groups; ++g) {
        // Each group takes seven slots: group 0 fills 19 to 25, group 1 fills 26 to 32.
        const int s = 19 + 7 * g;
        auto v = [&](int k) -> float& { return V(at, i, s + k); };
        auto c = [&](int k) -> float& { return C(at, i, s + k); };
        if (!in.Items("fffffff", v(0), v(1), v(2), v(3), v(4), v(5), v(6))) return false;
        if (!in.Items("fffffff", c(0), c(1), c(2), c(3), c(4), c(5), c(6))) return false;
    }
    return true;
}

bool Read_Sash_Lines(Job_State& job, Kvc_Lines& in, int p, int i) {
    Formf_Tables& f = job.formf;
    if (f.N_Sash >= N_SASH)
        return in.Fail({" Too many SASH atoms: at most " + Fmt_I(N_SASH, 2) + " in all phases. Phase: " + Fmt_I(p, 3)});
    Sash_Description d;
    std::array<float, 9> m{};
    if (!in.Items("4ifffffffff", d.Kind, d.N_Harm, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8])) return false;
    float sum = 0;
    for (float x : m) sum += std::abs(x);
    // The nine numbers come column by column: m[3] goes to row 0 of column 1. Write_Sash_Lines
    // runs the same loops, so both must change together.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) d.Matrix[std::size_t(row)][std::size_t(col)] = m[std::size_t(3 * col + row)];
    if (sum < 1.0f)
        for (int k = 0; k < 3; ++k) d.Matrix[std::size_t(k)][std::size_t(k)] = 1.0f;
    d.Kind = std::string(Trimmed(LTCX_String_Utilities::L_Case(d.Kind)));
    if (d.Kind != "ylmp" && d.Kind != "klj") return in.Fail({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    const int per = d.Kind == "ylmp" ? 3 : 2;
    // Twelve harmonics of three indices fill the 36 places of idx exactly; klj takes two indices
    // each, so its eleven use 22.
    if (d.N_Harm < 0 || d.N_Harm > 12 || (per == 2 && d.N_Harm > 11))
        return in.Fail({" Too many harmonics in a SASH description (at most " + Fmt_I(per == 3 ? 12 : 11, 2) +
                         "). Phase: " + Fmt_I(p, 3)});
    std::array<int, 36> idx{};
    if (!Read_Ints(in, idx, std::make_index_sequence<36>{})) return false;
    // The indices lie packed without gaps: the second harmonic takes idx[3] to idx[5] for ylmp,
    // but idx[2] and idx[3] for klj.
    for (int k = 0; k < d.N_Harm; ++k)
        for (int j = 0; j < per; ++j) d.Indices[std::size_t(k)][std::size_t(j)] = idx[std::size_t(per * k + j)];
    // The description is stored after the checks have passed, so a failed read leaves the counter
    // alone. Spc gets the counter after its increase, hence a number from 1.
    f.Sash[std::size_t(f.N_Sash)] = d;
    ++f.N_Sash;
    job.atoms.Spc[std::size_t(i - 1)] = f.N_Sash;
    return true;
}

// The counter serves as a cursor here and Spc is not consulted, so atoms must be written in the
// order in which they were read, or a description ends up with the wrong atom.
void Write_Sash_Lines(Job_State& job, std::ostream& out) {
    Formf_Tables& f = job.formf;
    if (f.N_Sash >= N_SASH) return;
    const Sash_Description& d = f.Sash[std::size_t(f.N_Sash)];
    ++f.N_Sash;
    out << Fixed_Text(d.Kind, 4) << I(d.N_Harm, 3);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out << F(d.Matrix[std::size_t(row)][std::size_t(col)], 8, 4);
    out << '\n';
    if (d.Kind != "ylmp" && d.Kind != "klj") return;
    // The index line is read even without terms: a zero keeps it from
    // being a blank line, which the reader passes over.
    if (d.N_Harm <= 0) out << I(0, 3);
    for (int k = 0; k < d.N_Harm; ++k) {
        const auto& e = d.Indices[std::size_t(k)];
        if (d.Kind == "ylmp") out << ' ' << I(e[0], 3) << I(e[1], 3) << I(e[2], 3);
        else out << Fmt_X(2) << I(e[0], 3) << I(e[1], 3);
    }
    out << '\n';
}

bool Read_Beta_Lines(Job_State& job, Kvc_Lines& in, int i) {
    Atom_Tables& at = job.atoms;
    auto v = [&](int k) -> float& { return V(at, i, k); };
    auto c = [&](int k) -> float& { return C(at, i, k); };
    constexpr int b = Atom_Slot::Beta;
    if (!in.Items("ffffff", v(b), v(b + 1), v(b + 2), v(b + 3), v(b + 4), v(b + 5))) return false;
    Beta_Warnings(job, i);
    return in.Items("ffffff", c(b), c(b + 1), c(b + 2), c(b + 3), c(b + 4), c(b + 5));
}

// The second vector of a negative Vek -v: v + Nvk when the phase's
// vectors were given with Nvk < 0 (their opposites follow them), else v + 1.
int Paired_Vector(const Phase_Entry& ph, int v) { return ph.Nvk_Sign == "Y" ? v + ph.Nvk : v + 1; }

// With Nvk 2, a paired -1 joins vectors 1 and 2 and is accepted, but -2 would need vector 3 and is
// refused. With Nvk given as -2, four vectors are listed, so -2 joins 2 and 4 and passes.
bool Check_Vector(Kvc_Lines& in, const Job_State& job, int p, int i, int vector, std::string_view what, bool paired) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const int nvk = ph.Nvk;
    // Both vectors of a pair must exist; a Nvk given negative doubles the list.
    const int listed = ph.Nvk_Sign == "Y" ? 2 * nvk : nvk;
    if (vector >= 0 && vector <= nvk) return true;
    if (paired && vector < 0 && -vector <= nvk && Paired_Vector(ph, -vector) <= listed) return true;
    return in.Fail({" " + std::string(what) + " =" + Fmt_I(vector, 4) + " of atom " + job.atoms.Label[std::size_t(i - 1)] +
                    " is not a propagation vector of phase" + Fmt_I(p, 3) + " (Nvk =" +
                    Fmt_I(ph.Nvk_Sign == "Y" ? -nvk : nvk, 3) + ")"});
}

// A negative k is ignored. Marking 3 in an empty table gives four entries, the first three 0;
// marks already set stay.
void Mark(std::vector<int>& marks, int k) {
    if (k < 0) return;
    if (marks.size() <= std::size_t(k)) marks.resize(std::size_t(k) + 1, 0);
    marks[std::size_t(k)] = 1;
}

void Mark_Moment_Vector(Job_State& job, int p, int i) {
    if (job.atoms.Mag[std::size_t(i - 1)] == 0) return;
    const int vek = job.atoms.Vek[std::size_t(i - 1)];
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    if (vek < 0) {
        // A negative Vek -v takes part in the reflections of both vectors of its pair.
        Mark(ph.Vek_In_Use, -vek - 1);
        Mark(ph.Vek_In_Use, Paired_Vector(ph, -vek) - 1);
        return;
    }
    // Vectors count from 1 and marks from 0: Vek 0 and Vek 1 both set mark 0.
    Mark(ph.Vek_In_Use, (vek == 0 ? 1 : vek) - 1);
}

// The factor scales the values only; codes go out as stored. The fields before X take 22 columns,
// hence the 22 blanks that put each code under its value.
void Write_Magnetic_Atom_Lines(std::ostream& out, Atom_Tables& at, int i, const std::array<float, 5>& factor, int last) {
    const std::size_t a = std::size_t(i - 1);
    out << Fixed_Text(at.Label[a], 6) << ' ' << Fixed_Text(at.Species[a], 4) << Fmt_X(3) << I(at.Mag[a], 4) << ' '
        << I(at.Vek[a], 2) << ' ';
    for (int k = 1; k <= 4; ++k) out << F(V(at, i, k) * factor[std::size_t(k - 1)], 10, 5);
    out << Occ(V(at, i, 5) * factor[4], 10, 5) << I(at.N_t[a], 5) << I(last, 5);
    if (!at.Comment_Text[a].empty()) out << Fmt_X(2) << Trimmed(at.Comment_Text[a]);
    out << '\n' << Fmt_X(22);
    for (int k = 1; k <= 5; ++k) out << F(C(at, i, k), 10, 2);
    out << '\n';
}

// The last slot in use past n decides how many are written: with n 3, room 6 and just the fifth
// value or code set, five go out, the unused fourth as zero. Both lines have the same count, and
// the marker closes the values line only.
void Write_Group(std::ostream& out, Atom_Tables& at, int i, int first, int n, int room, int w, int d,
                 std::string_view lead, std::string_view marker) {
    int count = n;
    for (int k = n; k < room; ++k)
        if (V(at, i, first + k) != 0.0f || C(at, i, first + k) != 0.0f) count = k + 1;
    out << lead;
    for (int k = 0; k < count; ++k) out << F(V(at, i, first + k), w, d);
    out << marker << '\n' << lead;
    for (int k = 0; k < count; ++k) out << F(C(at, i, first + k), w, 2);
    out << '\n';
}

}  // namespace Korvel::Atom_Lines
