/*
 * Reads a lattice letter into the shared lattice state, completes and names sets of centring
 * vectors, and tests whether a translation belongs to a lattice. Both Latsym forms end in
 * Latsym_Impl, which writes Lat_Ch, Inlat, Nlat and Lat_Tr; the short Lattice_Trans reads the last
 * two back, so its answer for "Z" depends on the latest Latsym call. The completing and naming
 * routines work on the caller's arrays instead. Vectors are compared in two ways: by a float
 * tolerance modulo 1, or by rounding to twelfths.
 */
#include "symmetry/lattice.hpp"

#include <array>
#include <cctype>
#include <cmath>

#include "math/fixed_text.hpp"
#include "math/norms.hpp"
#include "math/tolerance_predicates.hpp"
#include "math/ascii.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;

const std::array<std::string, 9> Lattice_Texts = [] {
    const std::array<std::string_view, 9> texts = {"",
                                                   "  P: { 000 }",
                                                   "  A: { 000;  0  1/2 1/2 }+",
                                                   "  B: { 000; 1/2  0  1/2 }+",
                                                   "  C: { 000; 1/2 1/2  0  }+",
                                                   "  I: { 000; 1/2 1/2 1/2 }+",
                                                   "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
                                                   "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
                                                   "  Z: { 000;  Unconventional Z-centering vectors  }+"};
    std::array<std::string, 9> out;
    // Starts at 1 because element 0 has no text; it stays an empty string and is not padded.
    for (std::size_t i = 1; i < texts.size(); ++i) out[i] = LTCX_Text::Fixed_Text(texts[i], 51);
    return out;
}();

namespace {

constexpr float Half = 0.5f, Third = 1.0f / 3.0f, Two_Thirds = 2.0f / 3.0f;
constexpr Vec3<float> Vec_A{0, Half, Half}, Vec_B{Half, 0, Half}, Vec_C{Half, Half, 0},
    Vec_I{Half, Half, Half}, Vec_R1{Two_Thirds, Third, Third}, Vec_R2{Third, Two_Thirds, Two_Thirds};

// The order fixes Inlat, which is the position plus one ('I' at position 4 gives 5), so it must
// agree with the order of Lattice_Texts.
constexpr std::string_view Letters = "PABCIRF";

bool Integral(const Vec3<float>& v) {
    return LTCX_Math_General::Zbelongv(std::span<const float>(v.data(), 3));
}

Vec3<float> Diff(const Vec3<float>& a, const Vec3<float>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Reduced into [0,1), a component within 0.0006 of 1 taken as 0.
Vec3<float> Reduced(const Vec3<float>& v) {
    Vec3<float> r = LTCX_Math_General::Modulo_Lat(v);
    // Without this step a component such as 0.9999 would stay large, and a null vector would pass
    // the Abs_Sum test as a real centring vector.
    for (float& c : r)
        if (c > 0.9994f || c < 0.0f) c = 0.0f;
    return r;
}

float Abs_Sum(const Vec3<float>& v) { return std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2]); }

bool Match(const Vec3<float>& a, const Vec3<float>& b) {
    // Modulo 1: 0.9999 and 0 are the same component.
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float d = std::abs(a[i] - b[i]);
        // Wraps the difference once, so 0.9999 against 0 counts as 0.0001. Both vectors must
        // already lie in [0,1): a difference of 2 would come out as 1, not 0. The 0.0006 limit
        // applies to the sum over the three components.
        d = std::min(d, std::abs(1.0f - d));
        s += d;
    }
    return s < 0.0006f;
}

// Index 1..6 of the reference vector (A, B, C, I, R, R) equal to 12 v
// (rounded, reduced modulo 12), 0 for none.
int Reference_Index(const Vec3<float>& v) {
    static constexpr std::array<std::array<int, 3>, 6> ref = {
        {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
    std::array<int, 3> t{};
    // The remainder keeps the sign of its dividend, hence the added 12: -1/3 gives -4, then 8, the
    // same as 2/3. Rounding to twelfths is much coarser than Match: 0.47 gives 5.64 and counts as
    // 1/2.
    for (int i = 0; i < 3; ++i) t[i] = static_cast<int>(((std::lround(12.0f * v[i]) % 12) + 12) % 12);
    for (int k = 0; k < 6; ++k)
        if (t == ref[k]) return k + 1;
    // The null vector also ends here, since it is not in the table.
    return 0;
}

char Named_Lattice(bool a, bool b, bool c, bool i, bool r) {
    const int faces = int(a) + int(b) + int(c);
    if (r) return (faces || i) ? 'Z' : 'R';
    if (faces >= 2) return i ? 'Z' : 'F';
    if (faces == 1) return i ? 'Z' : (a ? 'A' : b ? 'B' : 'C');  // A + I holds (1/2,0,0)
    return i ? 'I' : 'P';
}

}  // namespace

// Each known letter returns at least the null vector, so an empty result marks an unknown one.
// Latsym_Impl holds the same vectors in its own table; a change here must be made there too.
std::vector<Vec3<float>> Conventional_Centring(char letter) {
    switch (LTCX_Ascii::Upper(letter)) {
        case 'P':
            return {{0, 0, 0}};
        case 'A':
            return {{0, 0, 0}, Vec_A};
        case 'B':
            return {{0, 0, 0}, Vec_B};
        case 'C':
            return {{0, 0, 0}, Vec_C};
        case 'I':
            return {{0, 0, 0}, Vec_I};
        case 'R':
            return {{0, 0, 0}, Vec_R1, Vec_R2};
        case 'F':
            return {{0, 0, 0}, Vec_A, Vec_B, Vec_C};
        default:
            return {};
    }
}

namespace {
// The short Latsym passes null pointers, which is how a "Z" without vectors is told apart from one
// with an empty set.
void Latsym_Impl(std::string_view symb, const int* numl, std::span<const Vec3<float>>* latc) {
    Init_Err_Symm();
    const std::string_view s = LTCX_Text::Stripped(symb);
    char letter = ' ';
    for (char c : s)
        if (c != '-' && c != ' ') {
            letter = c;
            break;
        }
    // Set before the letter is judged, so after a rejected symbol Nlat counts the null vector
    // alone.
    Nlat = 1;
    Lat_Tr[0] = {0, 0, 0};
    const char upper = LTCX_Ascii::Upper(letter);
    if (const auto k = Letters.find(upper); k != std::string_view::npos && letter != ' ') {
        // The conventional vectors written in place: every group build passes here.
        const Vec3<float> none{0, 0, 0};
        const std::array<Vec3<float>, 4> vectors =
            upper == 'A'   ? std::array{none, Vec_A, none, none}
            : upper == 'B' ? std::array{none, Vec_B, none, none}
            : upper == 'C' ? std::array{none, Vec_C, none, none}
            : upper == 'I' ? std::array{none, Vec_I, none, none}
            : upper == 'R' ? std::array{none, Vec_R1, Vec_R2, none}
            : upper == 'F' ? std::array{none, Vec_A, Vec_B, Vec_C}
                           : std::array{none, none, none, none};
        const int count = upper == 'F' ? 4 : upper == 'R' ? 3 : upper == 'P' ? 1 : 2;
        Lat_Ch.assign(1, upper);
        Inlat = static_cast<int>(k) + 1;
        Nlat = count;
        for (int i = 0; i < count; ++i) Lat_Tr[i] = vectors[i];
        return;
    }
    Lat_Ch = std::string(1, letter);
    if (upper == 'Z' || upper == 'X') {
        if (!numl || !latc)
            return void(
                Set_Error(ERR_Symm, ERR_Symm_Mess, "Unconventional Lattice Symbol Z needs centring vectors"));
        const int n = std::max(*numl, 0);
        // Slot 0 belongs to the null vector, so at most 191 user vectors fit.
        if (n > Max_Lattice_Vectors - 1 || static_cast<std::size_t>(n) > latc->size())
            return void(
                Set_Error(ERR_Symm, ERR_Symm_Mess, "Too many centring vectors for the lattice table"));
        Lat_Ch = "Z";
        Inlat = 8;
        Nlat = n + 1;
        // Stored as given, neither reduced nor completed. The null vector is already in slot 0, so
        // latc should not repeat it; a caller needing the full group runs Get_Centring_Vectors
        // first.
        for (int i = 0; i < n; ++i) Lat_Tr[i + 1] = (*latc)[i];
        return;
    }
    // A blank symbol also arrives here, with the letter still a space.
    Set_Error(ERR_Symm, ERR_Symm_Mess, std::string("Wrong Lattice Symbol ") + letter);
}
}  // namespace

void Latsym(std::string_view symb) { Latsym_Impl(symb, nullptr, nullptr); }
void Latsym(std::string_view symb, int numl, std::span<const Vec3<float>> latc) {
    Latsym_Impl(symb, &numl, &latc);
}

// On entry l counts the given vectors, on return the stored ones. The length of latc is the room
// for the completed set, so it should exceed l when sums are expected: A and B given in a span of
// two overflow, because C needs a third place.
void Get_Centring_Vectors(int& l, std::span<Vec3<float>> latc, std::string& lattyp) {
    lattyp = "P";
    if (l <= 0) return;
    const int given = std::min<int>(l, static_cast<int>(latc.size()));
    // The given vectors, reduced modulo 1, without null vectors and repeats.
    std::vector<Vec3<float>> set;
    for (int i = 0; i < given; ++i) {
        const Vec3<float> v = Reduced(latc[i]);
        if (Abs_Sum(v) < 0.0006f) continue;
        bool known = false;
        for (const auto& w : set) known = known || Match(v, w);
        if (!known) set.push_back(v);
    }
    // Closure under addition: sums of any two members until nothing is new.
    bool overflow = false;
    // The set grows while it is walked, so it is indexed rather than iterated; push_back could
    // invalidate iterators. Each appended vector gets its own turn as i, and j <= i covers every
    // pair once, doubles included. From A and B, A+A is null and skipped, B+A appends C, and the
    // sums with C give nothing new, leaving three vectors.
    for (std::size_t i = 0; i < set.size() && !overflow; ++i) {
        for (std::size_t j = 0; j <= i && !overflow; ++j) {
            const Vec3<float> t =
                Reduced({set[i][0] + set[j][0], set[i][1] + set[j][1], set[i][2] + set[j][2]});
            if (Abs_Sum(t) < 0.0006f) continue;
            bool known = false;
            for (const auto& w : set) known = known || Match(t, w);
            if (known) continue;
            // Bounds the loop even for vectors whose multiples do not soon return to a known one,
            // and ensures that the copy back into latc fits.
            if (set.size() >= latc.size()) {
                overflow = true;
                break;
            }
            set.push_back(t);
        }
    }
    l = static_cast<int>(set.size());
    for (int i = 0; i < l; ++i) latc[i] = set[i];
    if (overflow) {
        Set_Error(ERR_Symm, ERR_Symm_Mess, " Too many centring vectors: no room for the completed set");
        lattyp = "Z";
        return;
    }
    auto any = [&](std::initializer_list<Vec3<float>> refs, const Vec3<float>& v) {
        for (const auto& r : refs)
            if (Match(v, r)) return true;
        return false;
    };
    // The members of the set are distinct, so when l equals the number of references, every member
    // matching one of them means the whole lattice is there.
    auto all = [&](std::initializer_list<Vec3<float>> refs) {
        for (int i = 0; i < l; ++i)
            if (!any(refs, set[i])) return false;
        return true;
    };
    if (l == 1)
        lattyp = Match(set[0], Vec_I)   ? "I"
                 : Match(set[0], Vec_A) ? "A"
                 : Match(set[0], Vec_B) ? "B"
                 : Match(set[0], Vec_C) ? "C"
                                        : "Z";
    else if (l == 2)
        lattyp = all({Vec_R1, Vec_R2}) ? "R" : "Z";
    else if (l == 3)
        lattyp = all({Vec_A, Vec_B, Vec_C}) ? "F" : "Z";
    else
        lattyp = "Z";
}

bool Lattice_Trans(const Vec3<float>& v, std::string_view lat, std::span<const Vec3<float>> centring) {
    // Whole-cell translations belong to every lattice, so P needs no case of its own below.
    if (Integral(v)) return true;
    const std::string_view l = LTCX_Text::Trimmed(lat);
    auto any_of = [&](std::initializer_list<Vec3<float>> refs) {
        // Comparing differences allows v to lie outside the cell: (1/2,-1/2,1) under C leaves
        // (0,1,-1), which is integral.
        for (const auto& r : refs)
            if (Integral(Diff(r, v))) return true;
        return false;
    };
    if (l == "A" || l == "a") return any_of({Vec_A});
    if (l == "B" || l == "b") return any_of({Vec_B});
    if (l == "C" || l == "c") return any_of({Vec_C});
    if (l == "I" || l == "i") return any_of({Vec_I});
    if (l == "R" || l == "r") return any_of({Vec_R1, Vec_R2});
    if (l == "F" || l == "f") return any_of({Vec_A, Vec_B, Vec_C});
    if (l == "Z") {
        // Skips the null vector at index 0, already covered by the integral test. Sums of vectors
        // are not tried, so the centring set must be complete.
        for (std::size_t c = 1; c < centring.size(); ++c)
            if (Integral(Diff(centring[c], v))) return true;
    }
    return false;
}

bool Lattice_Trans(const Vec3<float>& v, std::string_view lat) {
    // Before the first Latsym call Nlat is 0 and the span empty, so "Z" then accepts integral
    // vectors alone.
    return Lattice_Trans(
        v, lat, std::span<const Vec3<float>>(Lat_Tr.data(), static_cast<std::size_t>(std::max(Nlat, 0))));
}

void Get_Lattice_Type(int l, std::span<const Vec3<float>> latc, std::string& lattyp) {
    // No conventional lattice has more than three vectors besides the null one; F has exactly
    // three.
    if (l > 3 || static_cast<std::size_t>(std::max(l, 0)) > latc.size()) return void(lattyp = "Z");
    if (l <= 0) return void(lattyp = "P");
    bool flag[7] = {};
    for (int i = 0; i < l; ++i) {
        const int k = Reference_Index(latc[i]);
        if (k == 0) return void(lattyp = "Z");
        // Both R vectors share flag 5, since doubling either one gives the other modulo 1. One of
        // them is therefore enough to name R, just as A and B without C are enough for F.
        flag[k == 6 ? 5 : k] = true;
    }
    lattyp = std::string(1, Named_Lattice(flag[1], flag[2], flag[3], flag[4], flag[5]));
}

void Max_Conv_Lattice_Type(int l, std::span<const Vec3<float>> latc, std::string& lattyp) {
    if (l <= 0) return void(lattyp = "P");
    bool flag[7] = {};
    const int n = std::min<int>(l, static_cast<int>(latc.size()));
    for (int i = 0; i < n; ++i) {
        const int k = Reference_Index(latc[i]);
        // Unrecognised vectors are passed over here, where Get_Lattice_Type would answer "Z".
        if (k) flag[k == 6 ? 5 : k] = true;
    }
    // Two face vectors generate the third: F. Otherwise the last flag set.
    if (int(flag[1]) + int(flag[2]) + int(flag[3]) >= 2) return void(lattyp = "F");
    // Precedence runs from R down to A: the set {A, I} is named "I" here but "Z" by
    // Get_Lattice_Type.
    lattyp = flag[5] ? "R" : flag[4] ? "I" : flag[3] ? "C" : flag[2] ? "B" : flag[1] ? "A" : "P";
}

void Allocate_Lattice_Centring(Lattice_Centring_Type& latt, int n, bool four_rows) {
    // Discards the previous contents, so Set is false afterwards and the new vectors are all zero
    // until the caller fills them.
    latt = Lattice_Centring_Type{};
    latt.LTr.assign(static_cast<std::size_t>(std::max(n, 0)), std::array<float, 4>{});
    latt.Four_Rows = four_rows;
    latt.N = n;
}

}  // namespace LTCX_Crystallographic_Symmetry
