/*
 * Carries the operators of a space group into a new basis and origin, keeps those that still look
 * conventional there, and rebuilds a group from their texts. The centring letter comes first,
 * since it supplies the first generators and also steers the translation limits. Operators are
 * then sifted twice: by the limits of the source's crystal system, and by those of the system that
 * the surviving rotations show. The inversion is added last, and a rebuild loop sheds generators
 * from the end until no foreign translation appears. The stages share the global ERR_Symm, which
 * is cleared between them so that an error of one is not read as a failure of the next.
 */
#include "symmetry/similar_transformation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/hall_from_generators.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/nonconventional.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/setting_math.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using namespace Setting_Math;

struct Limits {
    double lo, hi;
};

// Zero passes whatever the limits, so {0.5, 0.5} admits just 0 and 1/2. The limits bound a range
// and do not list values: {0.25, 0.75} lets 1/3 through as well as 1/4. The 1e-5 slack absorbs
// float rounding.
bool Fails(float t, Limits l) { return (t > 0.0f && t < l.lo - 1.0e-5) || t > l.hi + 1.0e-5; }

constexpr double Sixth = static_cast<double>(1.0f / 6.0f), Five_Sixths = static_cast<double>(5.0f / 6.0f);

// F in an orthorhombic cell needs the wider range because its d glides translate by 1/4. A name
// not listed gets the narrow 0 or 1/2 limits, whereas {0, 1} rejects nothing, as translations
// arrive reduced to [0,1).
Limits System_Limits(std::string_view system, char lattice) {
    if (system == "Triclinic") return {0, 1};
    if (system == "Monoclinic") return {0.5, 0.5};
    if (system == "Orthorhombic") return lattice == 'F' ? Limits{0.25, 0.75} : Limits{0.5, 0.5};
    if (system == "Tetragonal" || system == "Cubic") return {0.25, 0.75};
    if (system == "Rhombohedral" || system == "Hexagonal" || system == "Trigonal") return {Sixth, Five_Sixths};
    return {0.5, 0.5};
}

Limits Code_Limits(int code, char lattice) {
    switch (code) {
        case 2: return {0.5, 0.5};
        case 3: return lattice == 'F' ? Limits{0.25, 0.75} : Limits{0.5, 0.5};
        case 4:
        case 7: return {0.25, 0.75};
        case 5:
        case 6: return {Sixth, Five_Sixths};
        default: return {0, 1};
    }
}

// One vector per letter is enough except for F, where two generate the third: (1/2,1/2,0) +
// (1/2,0,1/2) is (0,1/2,1/2) modulo 1. Twice the R vector likewise gives (1/3,2/3,2/3). P and
// unknown letters add no generator.
std::vector<std::string> Centring_Texts(char l) {
    switch (l) {
        case 'A': return {"x,y+1/2,z+1/2"};
        case 'B': return {"x+1/2,y,z+1/2"};
        case 'C': return {"x+1/2,y+1/2,z"};
        case 'I': return {"x+1/2,y+1/2,z+1/2"};
        case 'R': return {"x+2/3,y+1/3,z+1/3"};
        case 'F': return {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"};
        default: return {};
    }
}

// The letter of the centring of the new cell.
char Search_Lattice(const Space_Group_Type& spg, const Mat3<float>& Mi, double det) {
    std::array<Vec3<float>, Max_Lattice_Vectors> L{};
    int nl = 0;
    New_Cell_Centring(spg, Mi, det, L, nl);  // a cell beyond the table keeps what fits
    if (nl == 0) return 'P';
    std::string letter;
    Get_Centring_Vectors(nl, L, letter);
    if (letter.empty()) return 'P';
    if (letter[0] != 'Z') return letter[0];
    static constexpr std::array<std::array<int, 3>, 6> refs = {{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
    bool mark[5] = {};
    for (int q = 0; q < nl; ++q) {
        const std::array<int, 3> v = {static_cast<int>(std::lround(12 * L[q][0])),
                                      static_cast<int>(std::lround(12 * L[q][1])),
                                      static_cast<int>(std::lround(12 * L[q][2]))};
        for (int r = 0; r < 6; ++r)
            if (v == refs[r]) mark[std::min(r, 4)] = true;
    }
    // Two face centrings imply the third, so any two of A, B and C make F. Otherwise the last mark
    // in the order A, B, C, I, R decides, and P remains when nothing matched.
    if (int(mark[0]) + int(mark[1]) + int(mark[2]) >= 2) return 'F';
    const char letters[] = {'A', 'B', 'C', 'I', 'R'};
    char l = 'P';
    for (int r = 0; r < 5; ++r)
        if (mark[r]) l = letters[r];
    return l;
}

// No axis mixed with another (codes 1-3), the third axis apart (4-6).
bool Axes_Kept(const std::string& text, int code) {
    // The second and third pieces keep their leading comma, which does not disturb the letter
    // search. "y,-x,z+1/2" passes for code 4 but fails for code 2, because x and y are exchanged.
    const std::size_t c1 = text.find(','), c2 = text.rfind(',');
    if (c1 == std::string::npos || c2 == c1) return false;
    const std::string p1 = text.substr(0, c1), p2 = text.substr(c1, c2 - c1), p3 = text.substr(c2);
    auto has = [](const std::string& s, char c) { return s.find(c) != std::string::npos; };
    if (code >= 1 && code <= 3)
        return !(has(p1, 'y') || has(p1, 'z') || has(p2, 'x') || has(p2, 'z') || has(p3, 'x') || has(p3, 'y'));
    if (code >= 4 && code <= 6) return !((has(p1, 'z') && has(p2, 'z')) || has(p3, 'x') || has(p3, 'y'));
    return true;
}

}  // namespace

void Similar_Transf_SG(const Mat3<float>& mat, const Vec3<float>& orig, const Space_Group_Type& spg,
                       Space_Group_Type& spgn, std::string_view matkind, std::string_view lat) {
    // spgn must be a different object from spg: it is reset here and again by each rebuild, while
    // spg is still read down to the final count.
    Init_Space_Group(spgn);
    ERR_Symm = false;
    std::string info;
    Get_Setting_Info(mat, orig, info, matkind, 80);
    const std::string packed = LTCX_String_Utilities::Pack_String(LTCX_Text::Trimmed(spg.HM_Symbol));
    const Mat3<float> M = Setting_Matrix(mat, matkind);
    const double det = Det(mat);
    Mat3<float> Mi{};
    if (!Inverse(M, Mi))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, "Inversion Matrix Failed on: similar_SG"));

    const char L = !lat.empty() ? lat[0] : Search_Lattice(spg, Mi, det);
    Init_Err_Symm();
    std::vector<std::string> gens = Centring_Texts(L);
    const Limits first = System_Limits(LTCX_Text::Trimmed(spg.Crystal_System), L);

    std::string left_out;
    auto note = [&](const std::string& t) { left_out += (left_out.empty() ? "" : "; ") + t; };
    // With old x = M y + orig, the operator x' = R x + T becomes y' = (Mi R M) y + Mi (T + R orig
    // - orig). For an unchanged basis and orig (1/4,0,0), an inversion at the old origin gets -1/4
    // - 1/4 = -1/2, reduced to 1/2.
    auto transform = [&](const Symmetry_Operator_Type& op, Mat3<float>& r, Vec3<float>& t) {
        Mat3<float> R{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] = static_cast<float>(op.Rotation[i][j]);
        r = Mul(Mul(Mi, R), M);
        const Vec3<float> ro = Mul(R, orig);
        Vec3<float> v{};
        for (int c = 0; c < 3; ++c) v[c] = op.Translation[c] + ro[c] - orig[c];
        t = Mod1(Mul(Mi, v));
    };
    const int nred = std::min<int>(spg.Num_Ops, static_cast<int>(spg.SymOp.size()));
    // Starts at the second operator, since the first is the identity and generates nothing.
    for (int i = 2; i <= nred; ++i) {
        Mat3<float> r{};
        Vec3<float> t{};
        transform(spg.SymOp[i - 1], r, t);
        Mat3<int> ri{};
        bool ok = true;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // The entry must lie close to its nearest integer, and that integer must be -1, 0
                // or 1. An entry of 0.5 rounds to 0 but is 0.5 away, so the operator is left out.
                const float n = std::nearbyint(r[a][b]);
                ri[a][b] = static_cast<int>(n);
                ok = ok && std::fabs(n) < 2.0f && std::fabs(r[a][b] - n) <= LTCX_Math_General::Epss * 10;
            }
        for (int c = 0; c < 3 && ok; ++c) ok = !Fails(t[c], first);
        const std::string src = i - 1 < static_cast<int>(spg.SymopSymb.size()) ? spg.SymopSymb[i - 1] : "";
        if (!ok) {
            note(src);
            continue;
        }
        gens.push_back(Field_Text(Get_SymSymbI(ri, t), 40));
    }

    // Second limits from the system of the generators found.
    std::vector<Mat3<int>> rots(gens.size());
    // Centring texts are read too and contribute identity matrices. With no generators at all,
    // code stays 1 and its limits exclude nothing.
    for (std::size_t k = 0; k < gens.size(); ++k) Read_Xsym(gens[k], 1, rots[k]);
    int code = 1;
    char family = 'a';
    if (!rots.empty()) Get_Crystal_System_R_OP(static_cast<int>(rots.size()), rots, code, family);
    // An error left by the classification would otherwise make the loop below reject readable
    // generators.
    Init_Err_Symm();
    const Limits second = Code_Limits(code, L);
    std::vector<std::string> kept;
    // Centring generators go through this test as well. An operator with 1/4 that passed as
    // tetragonal is dropped here if the remaining rotations are only monoclinic, where 0 and 1/2
    // are allowed.
    for (const auto& g : gens) {
        Mat3<int> r{};
        Vec3<float> t{};
        Read_Xsym(g, 1, r, t);
        bool ok = !ERR_Symm;
        for (int c = 0; c < 3 && ok; ++c) ok = !Fails(t[c], second);
        ok = ok && Axes_Kept(g, code);
        if (ok) kept.push_back(g);
        else note(g);
    }
    Init_Err_Symm();

    // The inverted half of the list follows the reduced set directly, so the entry at Num_Ops is
    // the inversion with its translation.
    if (spg.Centre_Code != 1 && spg.Num_Ops < static_cast<int>(spg.SymOp.size())) {
        Mat3<float> r{};
        Vec3<float> t{};
        transform(spg.SymOp[spg.Num_Ops], r, t);
        // An inversion whose translation belongs to the lattice is equivalent to one at the
        // origin, so the simpler form is used.
        if (Lattice_Trans(t, std::string(1, L))) t = {0, 0, 0};
        bool ok = true;
        for (int c = 0; c < 3 && ok; ++c) ok = !Fails(t[c], second);
        // The matrix is written out instead of taken from r because -1 commutes with every basis
        // change.
        if (ok) kept.push_back(Get_SymSymbI({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, t));
        else note(spg.SymopSymb[spg.Num_Ops]);
    }
    // The "GEN" build refuses an empty list, so the identity stands in and yields P1.
    if (kept.empty()) kept.push_back("x,y,z");

    // Rebuild; a generator that brings in a translation of no lattice of L goes.
    const std::vector<Vec3<float>> centring = Conventional_Centring(L);
    std::string dropped;
    std::string text;
    // Each pass builds the group afresh and looks for pure translations, whose symbol starts with
    // t, outside the lattice of L. Removal is from the end, so the inversion goes first and the
    // centring last. The last remaining generator is never removed, which ends the loop.
    for (;;) {
        Init_Space_Group(spgn);
        Set_SpaceGroup("  ", spgn, kept, static_cast<int>(kept.size()), "GEN");
        if (ERR_Symm) break;
        bool stray = false;
        for (int i = 0; i < spgn.Multiplicity && !stray; ++i) {
            Symmetry_Symbol_Op(spgn.SymOp[i], text);
            const std::string_view s = LTCX_Text::Stripped(text);
            if (!s.empty() && s[0] == 't' && !Lattice_Trans(spgn.SymOp[i].Translation, std::string(1, L), centring))
                stray = true;
        }
        if (!stray || kept.size() <= 1) break;
        dropped += (dropped.empty() ? "" : "; ") + kept.back();
        kept.pop_back();
    }
    if (ERR_Symm) return;

    std::string hm = "From(" + packed + ")";
    if (!lat.empty()) hm += " Lat:" + std::string(lat);
    spgn.HM_Symbol = Field_Text(hm, Widths::HM_Symbol);
    Get_HallSymb_from_Gener(spgn);
    spgn.Setting_Text = Field_Text(info, Widths::Setting_Text);
    if (ERR_Symm) return;

    // The whole group has |det| times the operators in the new cell.
    const long expected = std::lround(double(spg.Multiplicity) * std::fabs(det));
    // A source of 8 operators with |det| = 2 should give 16. If only 8 come out, the error is set
    // but the smaller group stays in spgn.
    if (spgn.Multiplicity < expected) {
        std::string mess = " Smaller group in the new setting: " + std::to_string(spgn.Multiplicity) + " of " +
                           std::to_string(expected) + " operators";
        if (!left_out.empty()) mess += "; not used: " + left_out;
        if (!dropped.empty()) mess += "; dropped: " + dropped;
        LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, mess);
    }
}

}  // namespace LTCX_Crystallographic_Symmetry
