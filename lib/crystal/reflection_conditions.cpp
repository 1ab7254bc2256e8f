/*
 * Tests which reflection conditions a space group obeys by running its absences through
 * Hkl_Absenti, and writes the matching texts. A Zone turns free indices into triples, a small
 * predicate says which triples break a rule, and Holds joins the two into a yes or no. The three
 * condition functions run their tests in ascending number order, gated by Gates, collect the
 * numbers that hold and hand them to Report. A condition listed proves only the absences, not
 * their cause: C centring alone, for example, makes h00 obey h=2n.
 */
#include "crystal/reflection_conditions.hpp"

#include <ostream>
#include <sstream>
#include <string_view>

#include "crystal/reflection_conditions_data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"

namespace LTCX_Reflections_Utilities {

namespace {

// A zone of the reciprocal lattice: the triple for free indices (p, q, r)
// (only the first n_free of them run) and the rule a triple breaks.
struct Zone {
    // Free indices beyond this count are held at 0, and the triple function ignores them.
    int n_free;
    // A plain function pointer suffices because the zone lambdas capture nothing, which also lets
    // the zones be constexpr.
    Vec3<int> (*triple)(int p, int q, int r);
};

// Comparing with 0 rather than 1 matters for negative indices, since -3 % 2 is -1 in C++.
inline bool Odd(int n) { return n % 2 != 0; }
inline bool Not_Multiple(int n, int m) { return n % m != 0; }

// True when every triple of the zone within [-6, 6] that breaks the rule is
// systematically absent: the condition holds.
template <class Breaks>
bool Holds(const Space_Group_Type& g, const Zone& z, Breaks breaks) {
    // A range of 0 makes that loop run exactly once, so a zone is not scanned repeatedly: 13
    // triples for one free index, 169 for two, 2197 for three.
    const int r2 = z.n_free >= 2 ? 6 : 0, r3 = z.n_free >= 3 ? 6 : 0;
    for (int p = -6; p <= 6; ++p)
        for (int q = -r2; q <= r2; ++q)
            for (int r = -r3; r <= r3; ++r) {
                const Vec3<int> h = z.triple(p, q, r);
                // The rule is tried before the absence test, so the group's operators are
                // consulted only for triples that could disprove the condition.
                if (h == Vec3<int>{0, 0, 0} || !breaks(h)) continue;
                // One breaking reflection that is present settles the matter; in a primitive
                // lattice (1,0,0) already refutes h+k=2n.
                if (!Hkl_Absenti(h, g)) return false;
            }
    return true;
}

constexpr Zone HKL{3, [](int p, int q, int r) { return Vec3<int>{p, q, r}; }};
constexpr Zone ZeroKL{2, [](int p, int q, int) { return Vec3<int>{0, p, q}; }};
constexpr Zone H0L{2, [](int p, int q, int) { return Vec3<int>{p, 0, q}; }};
constexpr Zone HK0{2, [](int p, int q, int) { return Vec3<int>{p, q, 0}; }};
constexpr Zone HmHL{2, [](int p, int q, int) { return Vec3<int>{p, -p, q}; }};
constexpr Zone HHL{2, [](int p, int q, int) { return Vec3<int>{p, p, q}; }};
// The fourth hexagonal index i = -(h+k) is left out: (-2p, p, q) stands for (-2h h h l), since i =
// 2p - p = p.
constexpr Zone M2HHL{2, [](int p, int q, int) { return Vec3<int>{-2 * p, p, q}; }};
constexpr Zone HM2HL{2, [](int p, int q, int) { return Vec3<int>{p, -2 * p, q}; }};
constexpr Zone HKK{2, [](int p, int q, int) { return Vec3<int>{p, q, q}; }};
constexpr Zone HKmK{2, [](int p, int q, int) { return Vec3<int>{p, q, -q}; }};
constexpr Zone HKH{2, [](int p, int q, int) { return Vec3<int>{p, q, p}; }};
constexpr Zone MHKH{2, [](int p, int q, int) { return Vec3<int>{-p, q, p}; }};
constexpr Zone H00{1, [](int p, int, int) { return Vec3<int>{p, 0, 0}; }};
constexpr Zone ZeroK0{1, [](int p, int, int) { return Vec3<int>{0, p, 0}; }};
constexpr Zone Z00L{1, [](int p, int, int) { return Vec3<int>{0, 0, p}; }};

// Switches that decide which conditions are tried. The hexagonal one follows the lattice symbol,
// not the crystal system, so it is independent of the other four.
struct Gates {
    bool M, O, T, C, hex, six_m;
    explicit Gates(const Space_Group_Type& g) {
        // Matches a case-sensitive prefix; an empty or shorter field matches nothing and leaves
        // its gate closed.
        auto starts = [](const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; };
        M = starts(g.Crystal_System, "Monoclinic");
        O = starts(g.Crystal_System, "Orthorhombic");
        T = starts(g.Crystal_System, "Tetragonal");
        C = starts(g.Crystal_System, "Cubic");
        hex = starts(g.Lattice_Symbol, "h");
        // The prefix also matches "6/mmm", so both hexagonal Laue classes open this gate.
        six_m = starts(g.Laue_Class, "6/m");
    }
};

// The lines of one report: the header, one line per condition that holds,
// or the closing line when none did.
void Report(std::ostream* out, std::string_view title, int n_dashes, const std::vector<int>& found,
            std::string_view none) {
    if (!out) return;
    // List-directed lines begin with one blank.
    *out << "  \n " << title << "\n " << std::string(std::size_t(n_dashes), '-') << "\n  \n";
    // Conditions are numbered from 1 and the texts from 0, hence n - 1.
    for (int n : found)
        *out << "     #" << LTCX_Format::Fmt_I(n, 2) << ": " << Ref_Cond_Texts[std::size_t(n - 1)] << '\n';
    if (found.empty()) *out << ' ' << none << '\n';
}

void Ensure_Ready() {
    if (!Ref_Cond_Ready) Init_Ref_Cond();
}

}  // namespace

// Fills the table from constant rows, so calling it again writes the same texts.
void Init_Ref_Cond() {
    for (int k = 0; k < Data::Num_Ref_Conditions; ++k)
        Ref_Cond_Texts[std::size_t(k)] = LTCX_Text::Fixed_Text(Data::Ref_Condition_Rows[std::size_t(k)], 80);
    Ref_Cond_Ready = true;
}

std::vector<int> Integral_Conditions(const Space_Group_Type& g, std::ostream* out) {
    Ensure_Ready();
    std::vector<int> found;
    auto test = [&](int n, auto breaks) {
        if (Holds(g, HKL, breaks)) found.push_back(n);
    };
    test(1, [](const Vec3<int>& h) { return Odd(h[0] + h[1]); });
    test(2, [](const Vec3<int>& h) { return Odd(h[1] + h[2]); });
    test(3, [](const Vec3<int>& h) { return Odd(h[0] + h[2]); });
    test(4, [](const Vec3<int>& h) { return Odd(h[0] + h[1] + h[2]); });
    // Two even sums force the third: if h+k and k+l are even, so is h+l. An F lattice therefore
    // returns 1, 2, 3 and 5, but not 4, because (1,1,1) is present with an odd sum.
    test(5, [](const Vec3<int>& h) { return Odd(h[0] + h[1]) || Odd(h[1] + h[2]); });
    test(6, [](const Vec3<int>& h) { return Not_Multiple(-h[0] + h[1] + h[2], 3); });
    Report(out, " >>> Integral reflections conditions for centred lattices:", 58, found,
           "     =====>>> no general reflection condition");
    return found;
}

std::vector<int> Glide_Planes_Conditions(const Space_Group_Type& g, std::ostream* out) {
    Ensure_Ready();
    const Gates gate(g);
    const bool motc = gate.M || gate.O || gate.T || gate.C, oc = gate.O || gate.C, tc = gate.T || gate.C;
    std::vector<int> found;
    auto test = [&](int n, bool open, const Zone& z, auto breaks) {
        if (open && Holds(g, z, breaks)) found.push_back(n);
    };
    // These factories return predicates that outlive the call, so the index positions must be
    // captured by value.
    auto odd = [](int m) { return [m](const Vec3<int>& h) { return Odd(h[std::size_t(m)]); }; };
    auto sum_odd = [](int a, int b) {
        return [a, b](const Vec3<int>& h) { return Odd(h[std::size_t(a)] + h[std::size_t(b)]); };
    };
    auto sum_not4 = [](int a, int b) {
        return [a, b](const Vec3<int>& h) { return Not_Multiple(h[std::size_t(a)] + h[std::size_t(b)], 4); };
    };
    // 2 h_a + h_b not a multiple of 4 (the d-glides of the diagonal planes).
    auto twice_not4 = [](int a, int b) {
        // The first argument is the doubled index. With (0, 2) on (h h l), (1,1,2) gives 4 and
        // obeys the rule, while (1,1,0) gives 2 and breaks it.
        return
            [a, b](const Vec3<int>& h) { return Not_Multiple(2 * h[std::size_t(a)] + h[std::size_t(b)], 4); };
    };
    test(7, motc, ZeroKL, odd(1));
    test(8, motc, ZeroKL, odd(2));
    test(9, motc, ZeroKL, sum_odd(1, 2));
    test(10, oc, ZeroKL, sum_not4(1, 2));
    test(11, motc, H0L, odd(0));
    test(12, motc, H0L, odd(2));
    test(13, motc, H0L, sum_odd(0, 2));
    test(14, oc, H0L, sum_not4(0, 2));
    test(15, motc, HK0, odd(0));
    test(16, motc, HK0, odd(1));
    test(17, motc, HK0, sum_odd(0, 1));
    test(18, oc, HK0, sum_not4(0, 1));
    test(19, gate.hex, HmHL, odd(2));
    test(20, gate.hex, ZeroKL, odd(2));
    test(21, gate.hex, H0L, odd(2));
    test(22, gate.hex, HHL, odd(2));
    test(23, gate.hex, M2HHL, odd(2));
    test(24, gate.hex, HM2HL, odd(2));
    // These three run for every group. Where a later gate is open the same test can be listed
    // twice, as 25 and 28 for a tetragonal group.
    test(25, true, HHL, odd(2));
    test(26, true, HKK, odd(0));
    test(27, true, HKH, odd(1));
    test(28, tc, HHL, odd(2));
    test(29, tc, HHL, twice_not4(0, 2));
    test(30, tc, HmHL, odd(2));
    test(31, tc, HmHL, twice_not4(0, 2));
    test(32, gate.C, HKK, odd(0));
    test(33, gate.C, HKK, twice_not4(1, 0));
    test(34, gate.C, HKmK, odd(0));
    test(35, gate.C, HKmK, twice_not4(1, 0));
    test(36, gate.C, HKH, odd(1));
    test(37, gate.C, HKH, twice_not4(0, 1));
    test(38, gate.C, MHKH, odd(1));
    // Doubling index 2 rather than index 0 changes nothing: they are p and -p, and 2p + q and -2p
    // + q differ by 4p.
    test(39, gate.C, MHKH, twice_not4(2, 1));
    Report(out, " >>> Zonal reflections conditions for glide planes:", 51, found,
           "     =====>>> no zonal reflection condition");
    return found;
}

std::vector<int> Screw_Axis_Conditions(const Space_Group_Type& g, std::ostream* out) {
    Ensure_Ready();
    const Gates gate(g);
    const bool motc = gate.M || gate.O || gate.T || gate.C, moc = gate.M || gate.O || gate.C,
               tc = gate.T || gate.C;
    std::vector<int> found;
    // Rows sharing one test are written together when it holds.
    auto test = [&](std::initializer_list<int> rows, bool open, const Zone& z, int modulus) {
        if (!open) return;
        const bool ok = Holds(g, z, [modulus](const Vec3<int>& h) {
            // The sum picks out the free index without knowing which position it holds.
            return Not_Multiple(h[0] + h[1] + h[2], modulus);  // one index is free, the others 0
        });
        if (ok) found.insert(found.end(), rows);
    };
    test({40}, motc, H00, 2);
    test({41}, gate.C, H00, 2);
    // Absences cannot tell a 41 axis from a 43, so both rows are reported. A group obeying h=4n
    // also obeys h=2n and lists 40 and 41 too.
    test({42, 43}, gate.C, H00, 4);
    test({44}, motc, ZeroK0, 2);
    test({45}, gate.C, ZeroK0, 2);
    test({46, 47}, gate.C, ZeroK0, 4);
    test({48}, moc, Z00L, 2);
    test({49}, tc, Z00L, 2);
    test({50, 51}, tc, Z00L, 4);
    test({52}, gate.hex, Z00L, 2);
    // Rows 55 and 56 describe sixfold screws, so they join the threefold rows only in a 6/m or
    // 6/mmm class. When the lattice is not hexagonal, the else branch tests nothing.
    if (gate.hex && gate.six_m)
        test({53, 54, 55, 56}, true, Z00L, 3);
    else
        test({53, 54}, gate.hex, Z00L, 3);
    test({57, 58}, gate.hex && gate.six_m, Z00L, 6);
    Report(out, " >>> Serial reflections conditions for screw axes:", 51, found,
           "     =====>>> no serial reflection condition");
    return found;
}

void Search_Extinctions_Iunit(const Space_Group_Type& g, std::ostream& out) {
    Ensure_Ready();
    Integral_Conditions(g, &out);
    Glide_Planes_Conditions(g, &out);
    Screw_Axis_Conditions(g, &out);
}

void Search_Extinctions_File(const Space_Group_Type& g, int& n_lines, std::span<std::string> lines,
                             std::size_t line_length) {
    n_lines = 0;
    // Cleared up front, so entries past the last stored line do not keep old text.
    for (auto& l : lines) l.clear();
    std::ostringstream text;
    Search_Extinctions_Iunit(g, text);
    std::istringstream in(text.str());
    int total = 0;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        ++total;
        // Reading continues after the array is full, so the error can give the full count. Each
        // report has four heading lines and at least one more, so the total is 15 or more; ten
        // entries would keep the first ten.
        if (std::size_t(n_lines) == lines.size()) continue;
        // Trimming comes before cutting, so a line cut just after a blank still ends in that
        // blank.
        line.resize(LTCX_Text::Len_Trim(line));
        if (line.size() > line_length) line.resize(line_length);
        lines[std::size_t(n_lines++)] = std::move(line);
    }
    if (total > n_lines)
        LTCX_Error::Set_Error(ERR_Refl, ERR_Refl_Mess,
                              "Search_Extinctions_File: " + std::to_string(total) + " lines, room for " +
                                  std::to_string(lines.size()));
}

}  // namespace LTCX_Reflections_Utilities
