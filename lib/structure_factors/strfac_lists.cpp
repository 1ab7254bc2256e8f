// The per-reflection tables, their set-up, the sums over atoms and the
// update after atoms moved.
#include "structure_factors/strfac_lists.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "math/degrees.hpp"
#include "math/fast_exp_trig.hpp"
#include "math/threads.hpp"
#include "structure_factors/table_guard.hpp"

namespace LTCX_Structure_Factors {

namespace ET = LTCX_Element_Tables;
using LTCX_Error::Set_Error;
using LTCX_Math_General::Cos_Sin_Cycles;
using LTCX_Math_General::Exp_Fast;

namespace {


// With N_Atoms at 5 and three atoms stored this gives 3, and a negative count gives 0, so loops up
// to the result can index Atom directly. The tables are sized by the same count, which makes a
// change in either number show up as a shape mismatch.
int Atom_Count(const Atom_List_Type& atoms) {
    return std::max(0, std::min<int>(atoms.N_Atoms, int(atoms.Atom.size())));
}
int Refl_Count(const Refl_List_Type& refl) { return std::max(0, std::min<int>(refl.NRef, int(refl.Ref.size()))); }

// The comparison is case-sensitive; an atom whose kind is any other text is handled as isotropic,
// and its betas are ignored.
bool Is_Aniso(const Atom_Type& a) { return LTCX_Text::Trimmed(a.Thermal_Kind) == "aniso"; }

template <class T>
bool Shape_Is(const LTCX_Math::Matrix<T>& m, int rows, int cols) {
    // Equality is asked for, not just enough room, because the row count is also the stride from
    // one reflection to the next.
    return m.rows() == std::size_t(rows) && m.cols() == std::size_t(cols);
}

// Passes on the result of Set_Error, which Sum_Tables_Fit returns as its own "does not fit".
bool Tables_Refused(const char* routine) {
    return Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                     std::string(routine) + ": the tables were not allocated for this list (Init_Structure_Factors)");
}

// The atoms' rows of the X-ray table and the distinct rows with their first atom.
struct Species_Rows {
    std::vector<int> row_of_atom;  // 0: missing
    std::vector<int> species_of_atom;  // from 0
    std::vector<int> rows, first_atom;
    int missing = 0;  // first atom without a row (from 1), 0 when none
};
// For atoms with table rows 12, 0, 7, 12 this gives `rows` {12, 7}, `first_atom` {1, 3},
// `species_of_atom` {0, -1, 1, 0} and `missing` 2. An atom without a row does not stop the search,
// so the species that were found can still be reported.
Species_Rows Find_Species(const Atom_List_Type& atoms, int na) {
    Species_Rows s;
    s.row_of_atom.assign(std::size_t(na), 0);
    // The -1 stays for atoms without a row. Fill_AF0 uses these numbers as indices, so it may run
    // only after Missing_Species has returned false.
    s.species_of_atom.assign(std::size_t(na), -1);
    for (int j = 0; j < na; ++j) {
        const int r = Detail::Xray_Row_Of(atoms.Atom[std::size_t(j)]);
        s.row_of_atom[std::size_t(j)] = r;
        if (r == 0) {
            if (s.missing == 0) s.missing = j + 1;
            continue;
        }
        std::size_t e = 0;
        while (e < s.rows.size() && s.rows[e] != r) ++e;
        if (e == s.rows.size()) {
            s.rows.push_back(r);
            s.first_atom.push_back(j + 1);
        }
        s.species_of_atom[std::size_t(j)] = int(e);
    }
    return s;
}

// Called from the two AF0 builders, before Fill_Structure_Factor_Tables scales the tables, so f''
// is listed as tabulated, without the centre and lattice factors. The pointers in the lines reach
// into the form-factor table, whose guard is held by the caller.
void Report_Species(const Structure_Factor_Tables& tables, std::ostream* unit, const Atom_List_Type& atoms,
                    const Species_Rows& s, bool electrons) {
    if (!unit) return;
    std::vector<Detail::Species_Line> lines;
    for (std::size_t e = 0; e < s.rows.size(); ++e) {
        const std::size_t j = std::size_t(s.first_atom[e] - 1);
        lines.push_back({atoms.Atom[j].Chem_Symbol, &ET::Xray_Form_Coef[std::size_t(s.rows[e] - 1)],
                         tables.AFP[j], tables.AFPP[j]});
    }
    Detail::Write_Coefficient_Table(*unit, lines, electrons);
}

// True means that the error is already set and AF0 must not be filled.
bool Missing_Species(const Atom_List_Type& atoms, const Species_Rows& s) {
    if (s.missing == 0) return false;
    Set_Error(ERR_StrFac, ERR_StrFac_Mess,
              "The Species " + ET::Xray_Form_Key(atoms.Atom[std::size_t(s.missing - 1)].Scatt_Symbol) + " was not found");
    return true;
}

// Per-call copies of the atoms in the layout of the sums: positions and the
// six betas (crossed terms doubled) side by side for all atoms, zero betas
// for isotropic atoms (their factor is then exactly 1).
struct Atom_Columns {
    std::vector<float> x, y, z, xl, yl, zl, b11, b22, b33, b12, b13, b23, occ, biso;
    bool any_aniso = false;
};
Atom_Columns Columns_Of(const Atom_List_Type& atoms, int na) {
    Atom_Columns c;
    for (auto* v : {&c.x, &c.y, &c.z, &c.xl, &c.yl, &c.zl, &c.b11, &c.b22, &c.b33, &c.b12, &c.b13, &c.b23, &c.occ,
                    &c.biso})
        v->assign(std::size_t(na), 0.0f);
    for (int j = 0; j < na; ++j) {
        const Atom_Type& a = atoms.Atom[std::size_t(j)];
        const std::size_t u = std::size_t(j);
        // A position is held as a high and a low part. The sums take whole cycles off the phase of
        // the high part first and add that of the low part afterwards, which keeps digits that one
        // single-precision product would lose at large indices.
        const Detail::Split_Position p = Detail::Split(a.X);
        c.x[u] = p.hi[0], c.y[u] = p.hi[1], c.z[u] = p.hi[2];
        c.xl[u] = p.lo[0], c.yl[u] = p.lo[1], c.zl[u] = p.lo[2];
        // Biso is copied for anisotropic atoms as well: it acts through Occ_DW, while the betas
        // act inside Aj and Bj.
        c.occ[u] = a.Occ, c.biso[u] = a.Biso;
        if (!Is_Aniso(a)) continue;
        c.any_aniso = true;
        c.b11[u] = a.Aniso[0], c.b22[u] = a.Aniso[1], c.b33[u] = a.Aniso[2];
        // The quadratic form holds each crossed product twice, as h1 h2 and h2 h1. Doubling the
        // beta here leaves one multiplication for it in the loops over operators.
        c.b12[u] = 2.0f * a.Aniso[3], c.b13[u] = 2.0f * a.Aniso[4], c.b23[u] = 2.0f * a.Aniso[5];
    }
    return c;
}

// One operator's terms added to the columns aj, bj of all atoms: branch
// free, so that the loop runs in vector lanes.
template <bool Centric, bool Aniso>
void Operator_Terms(const Atom_Columns& c, int na, float h1, float h2, float h3, float ht, float* aj, float* bj) {
    const float *x = c.x.data(), *y = c.y.data(), *z = c.z.data();
    const float *xl = c.xl.data(), *yl = c.yl.data(), *zl = c.zl.data();
    const float *b11 = c.b11.data(), *b22 = c.b22.data(), *b33 = c.b33.data();
    const float *b12 = c.b12.data(), *b13 = c.b13.data(), *b23 = c.b23.data();
    // These products depend on the operator and the reflection but not on the atom, so they are
    // formed once ahead of the atom loop.
    const float q11 = h1 * h1, q22 = h2 * h2, q33 = h3 * h3, q12 = h1 * h2, q13 = h1 * h3, q23 = h2 * h3;
#pragma omp simd
    for (int j = 0; j < na; ++j) {
        float whole = h1 * x[j] + h2 * y[j] + h3 * z[j];
        // Whole cycles do not change a sine or cosine: a rotated index of 3 and a coordinate of
        // 0.9 give 2.7 cycles, and taking off the nearest integer, 3, leaves -0.3. The remaining
        // argument is small, where single precision is finest.
        whole -= LTCX_Math_General::Nearest_Fast(whole);
        const auto cs = Cos_Sin_Cycles((whole + ht) + (h1 * xl[j] + h2 * yl[j] + h3 * zl[j]));
        float T = 1.0f;
        if constexpr (Aniso)
            T = Exp_Fast(-(b11[j] * q11 + b22[j] * q22 + b33[j] * q33 + b12[j] * q12 + b13[j] * q13 + b23[j] * q23));
        aj[j] += T * cs.c;
        // For a centric group the sine is not summed, and Bj keeps the zeros that Symmetry_Sums
        // wrote.
        if constexpr (!Centric) bj[j] += T * cs.s;
    }
}

// Aj and Bj of reflection i for the atoms [0, na) of the columns.
void Symmetry_Sums(Structure_Factor_Tables& tables, const Atom_Columns& c, int na, int nops, std::size_t i,
                   bool centric) {
    float* aj = tables.Aj.col(i).data();
    float* bj = tables.Bj.col(i).data();
    // The operator terms are added on, so both columns have to start from zero; for a centric
    // group this is also what makes Bj zero.
    std::fill(aj, aj + na, 0.0f);
    std::fill(bj, bj + na, 0.0f);
    // The variant is chosen once per reflection, which keeps tests out of the atom loop. A single
    // anisotropic atom sends all atoms through the exponential.
    auto terms = centric ? (c.any_aniso ? Operator_Terms<true, true> : Operator_Terms<true, false>)
                         : (c.any_aniso ? Operator_Terms<false, true> : Operator_Terms<false, false>);
    // The order of the operators matters to the last digit, since single-precision addition
    // depends on it; Block_Terms adds in the same order.
    for (int k = 0; k < nops; ++k) {
        const auto& hr = tables.HR(std::size_t(k), i);
        terms(c, na, float(hr[0]), float(hr[1]), float(hr[2]), tables.HTR(std::size_t(k), i), aj, bj);
    }
}

// Atom j's terms of A and B at reflection i from the tables.
inline std::array<float, 2> Atom_Terms(const Structure_Factor_Tables& tables, Radiation_Kind kind,
                                       int centring, std::size_t j, std::size_t i) {
    // The weight is the occupancy times the isotropic temperature factor. The multiplicity of
    // centre and lattice is not applied here, because AF0, AFPP or AFP already carry it.
    const float w = tables.Occ_DW(j, i), ac = tables.Aj(j, i);
    if (kind == Radiation_Kind::Neutrons) {
        const float bl = tables.AFP[j];
        // The length is real, so with a centre at the origin no imaginary part arises.
        return {bl * ac * w, centring == 2 ? 0.0f : bl * tables.Bj(j, i) * w};
    }
    const float f = tables.AF0(j, i), fpp = tables.AFPP[j];
    // With the sines cancelled, f'' alone makes the imaginary part, so B need not be zero for a
    // centric group.
    if (centring == 2) return {f * ac * w, fpp * ac * w};
    const float as = tables.Bj(j, i);
    // This is the complex product (f + i f'')(ac + i as) times the weight, with f' already inside
    // f. For f = 10, f'' = 2, ac = 0.5, as = 0.25 and a weight of 1, A is 5 - 0.5 = 4.5 and B is
    // 2.5 + 1 = 3.5.
    return {w * (f * ac - fpp * as), w * (f * as + fpp * ac)};
}

// An update's change of one atom's terms into the double sums: the terms
// after the change (from the tables as they now are) less those before.
struct Term_Change {
    bool on = false;
    Radiation_Kind kind = Radiation_Kind::Xrays;
    int centring = 0;
    // `old` has to be taken before the table entry is overwritten and this called after it, as the
    // new terms are read from the tables. It touches only element i of the sums, so threads that
    // work on different reflections need no lock.
    void Add(Structure_Factor_Tables& tables, std::size_t j, std::size_t i,
             const std::array<float, 2>& old) const {
        const auto t = Atom_Terms(tables, kind, centring, j, i);
        tables.Sum_A[i] += double(t[0]) - double(old[0]);
        tables.Sum_B[i] += double(t[1]) - double(old[1]);
    }
};

// One atom's operator terms T cos and T sin over n reflections from i0,
// added into ac and as in operator order. An isotropic atom has T = 1
// exactly (as Exp_Fast(0) is), so its exponential is left out.
struct Atom_Position_Terms {
    // The x values are the high parts of the position and the l values the low parts. The crossed
    // betas arrive already doubled, as in Columns_Of.
    float x1, x2, x3, l1, l2, l3;
    float b11, b22, b33, b12, b13, b23;
    bool aniso;
};
// Two versions of this function are built, and the AVX2 one is taken where the processor has it.
// The operators form the outer loop, so the inner one runs over reflections, which are independent
// of each other and can share a vector.
__attribute__((target_clones("avx2", "default"))) void Block_Terms(const Structure_Factor_Tables& tables,
                                                                   const Atom_Position_Terms& p, int nops,
                                                                   int i0, int n, float* ac, float* as) {
    const std::size_t no = tables.HR.rows();
    const std::array<int, 3>* hr = tables.HR.data();
    const float* htr = tables.HTR.data();
    for (int k = 0; k < nops; ++k) {
        if (p.aniso) {
#pragma omp simd
            for (int t = 0; t < n; ++t) {
                // The tables are stored column by column, one column per reflection. With 4
                // operators, reflection 257 and operator 2, the element is 257 x 4 + 2 = 1030.
                const std::size_t e = std::size_t(i0 + t) * no + std::size_t(k);
                const float h1 = float(hr[e][0]), h2 = float(hr[e][1]), h3 = float(hr[e][2]);
                float whole = h1 * p.x1 + h2 * p.x2 + h3 * p.x3;
                whole -= LTCX_Math_General::Nearest_Fast(whole);
                const auto cs = Cos_Sin_Cycles((whole + htr[e]) + (h1 * p.l1 + h2 * p.l2 + h3 * p.l3));
                // The index products are bracketed so that they are formed before the betas
                // multiply them, as with q11 to q23 in Operator_Terms; another grouping could
                // round differently.
                const float T = Exp_Fast(-(p.b11 * (h1 * h1) + p.b22 * (h2 * h2) + p.b33 * (h3 * h3) +
                                           p.b12 * (h1 * h2) + p.b13 * (h1 * h3) + p.b23 * (h2 * h3)));
                ac[t] += T * cs.c;
                as[t] += T * cs.s;
            }
        } else {
#pragma omp simd
            for (int t = 0; t < n; ++t) {
                const std::size_t e = std::size_t(i0 + t) * no + std::size_t(k);
                const float h1 = float(hr[e][0]), h2 = float(hr[e][1]), h3 = float(hr[e][2]);
                float whole = h1 * p.x1 + h2 * p.x2 + h3 * p.x3;
                whole -= LTCX_Math_General::Nearest_Fast(whole);
                const auto cs = Cos_Sin_Cycles((whole + htr[e]) + (h1 * p.l1 + h2 * p.l2 + h3 * p.l3));
                ac[t] += cs.c;
                as[t] += cs.s;
            }
        }
    }
}

// Aj and Bj of one atom at every reflection, from zero: the same
// operations, in the same order, as Symmetry_Sums (the operators' terms
// summed in operator order), so an updated column equals the one a full
// calculation gives. The reflections run in vector lanes, in blocks.
void Atom_Symmetry_Sums(Structure_Factor_Tables& tables, const Atom_Type& a, std::size_t j, int nops, int nr,
                        bool centric, const Term_Change& change) {
    const bool aniso = Is_Aniso(a);
    const auto& be = a.Aniso;
    const Detail::Split_Position x = Detail::Split(a.X);
    const Atom_Position_Terms p{x.hi[0], x.hi[1], x.hi[2], x.lo[0], x.lo[1], x.lo[2],
                                aniso ? be[0] : 0.0f, aniso ? be[1] : 0.0f, aniso ? be[2] : 0.0f,
                                aniso ? 2.0f * be[3] : 0.0f, aniso ? 2.0f * be[4] : 0.0f, aniso ? 2.0f * be[5] : 0.0f,
                                aniso};
    const std::size_t na = tables.Aj.rows();
    // Atom j's values lie one full column apart, so reflection i is reached at i * na from here.
    float *aj = tables.Aj.data() + j, *bj = tables.Bj.data() + j;
    constexpr int Block = 256;
    // Rounded up so that a short last block is counted: 600 reflections give 855 / 256 = 3 blocks,
    // of 256, 256 and 88. No reflections give no blocks.
    const int nblocks = (nr + Block - 1) / Block;
#pragma omp parallel for schedule(static) if (long(nr) * long(nops) * 40 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(nops) * 40))
    for (int blk = 0; blk < nblocks; ++blk) {
        const int i0 = blk * Block, n = std::min(Block, nr - i0);
        // The new sums are gathered in buffers of the thread's own. The tables thus keep the old
        // values until they have been read for the change, and the vector loop writes to adjacent
        // elements instead of striding over a table.
        float ac[Block], as[Block];
        for (int t = 0; t < n; ++t) ac[t] = as[t] = 0.0f;
        Block_Terms(tables, p, nops, i0, n, ac, as);
        for (int t = 0; t < n; ++t) {
            const std::size_t i = std::size_t(i0 + t);
            // Must come before the two stores below, because Atom_Terms reads the very entries
            // that they replace.
            const auto old =
                change.on ? Atom_Terms(tables, change.kind, change.centring, j, i) : std::array<float, 2>{};
            aj[i * na] = ac[t];
            // For a centric group the sines are dropped, and the zeros left in Bj by the full
            // calculation stay.
            if (!centric) bj[i * na] = as[t];
            if (change.on) change.Add(tables, j, i, old);
        }
    }
}

void Occ_DW_Column(Structure_Factor_Tables& tables, const Atom_Columns& c, int na, std::size_t i, float s) {
    const float s2 = s * s;
    float* w = tables.Occ_DW.col(i).data();
    const float *occ = c.occ.data(), *biso = c.biso.data();
#pragma omp simd
    for (int j = 0; j < na; ++j) w[j] = occ[j] * Exp_Fast(-biso[j] * s2);
}

// A phase in degrees in [0, 360): a tiny negative angle plus 360 rounds to
// 360 in single precision, which is 0.
float Phase_Degrees(float b, float a) {
    float p = LTCX_Math_General::Atan2d_sp(b, a);
    if (p < 0.0f) p += 360.0f;
    if (p >= 360.0f) p -= 360.0f;
    return p;
}

// |F|, phase, A and B of a reflection from its sums.
void Store_Sums(LTCX_Reflections_Utilities::Reflection_Type& r, double ad, double bd, int centring,
                Radiation_Kind kind) {
    // The sums are narrowed to single precision here and not earlier; the doubles themselves stay
    // in Sum_A and Sum_B for later updates.
    const float a = float(ad), b = float(bd);
    r.A = a;
    // The structure factor is real here, so its phase is 0 or 180 by the sign alone: A = -12.5 is
    // stored as an |F| of 12.5 with a phase of 180.
    if (kind == Radiation_Kind::Neutrons && centring == 2) {
        r.Fc = std::abs(a);
        r.Phase = a < 0.0f ? 180.0f : 0.0f;
        r.B = 0.0f;
        return;
    }
    r.Fc = std::sqrt(a * a + b * b);
    r.Phase = Phase_Degrees(b, a);
    r.B = b;
}

// All six tables are tested whatever the radiation, though neutron sums do not read AF0 or AFPP;
// Init_Structure_Factors allocates the full set for all kinds. HR and HTR are left out because the
// sums do not use them.
bool Sum_Tables_Fit(const Structure_Factor_Tables& tables, const char* routine, int na, int nr) {
    if (Shape_Is(tables.AF0, na, nr) && Shape_Is(tables.Occ_DW, na, nr) && Shape_Is(tables.Aj, na, nr) &&
        Shape_Is(tables.Bj, na, nr) && tables.AFP.size() == std::size_t(na) &&
        tables.AFPP.size() == std::size_t(na))
        return true;
    return Tables_Refused(routine);
}

// Electrons share the X-ray sums: AF0 then holds their factors and AFPP is zero, so the f'' terms
// vanish.
void Run_Sums(Structure_Factor_Tables& tables, Refl_List_Type& reflections, const Atom_List_Type& atoms,
              int centring, Radiation_Kind kind) {
    if (kind == Radiation_Kind::Neutrons)
        Sum_Neutron_Structure_Factors(tables, reflections, atoms, centring);
    else
        Sum_Xray_Structure_Factors(tables, reflections, atoms, centring);
}

// FNV-1a over the bytes that the tables depend on.
struct Print {
    std::uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T& v) {
        // The raw bytes are hashed, so a type with padding between its members must not be passed:
        // equal values could then give different prints.
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t k = 0; k < sizeof(T); ++k) h = (h ^ p[k]) * 1099511628211ull;
    }
    // A 64-bit word at a time (the reflection list is hashed at every update).
    void add_word(std::uint64_t w) {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        // Multiplication carries bits only upwards; the shift brings the high ones back down, so
        // that the next word mixes with them.
        h ^= h >> 29;
    }
    void add_text(std::string_view t) {
        for (char c : t) add(c);
        // The mark closes each text, so that "ab" followed by "c" does not print like "a" followed
        // by "bc".
        add('|');
    }
};
// The print of n items, each added by item(p, k).
template <class Item>
std::uint64_t Print_Of(int n, Item item) {
    // The number of items does not enter the print, so counts have to be compared separately, as
    // Record_Matches does.
    Print p;
    for (int k = 0; k < n; ++k) item(p, std::size_t(k));
    return p.h;
}
// Only the indices and sine theta over lambda enter. The amplitudes and phases that the sums write
// back into the same records therefore do not make the tables look out of date.
std::uint64_t Reflection_Print(const Refl_List_Type& refl, int nr) {
    return Print_Of(nr, [&](Print& p, std::size_t i) {
        const auto& r = refl.Ref[i];
        std::uint32_t s = 0;
        std::memcpy(&s, &r.SinTh_Lda, sizeof s);
        // Each index is made an unsigned 32-bit number before it is packed; widened directly, an
        // index of -1 would fill the upper half with ones and blot out its neighbour.
        p.add_word(std::uint64_t(std::uint32_t(r.H[0])) << 32 | std::uint32_t(r.H[1]));
        p.add_word(std::uint64_t(std::uint32_t(r.H[2])) << 32 | s);
    });
}
std::uint64_t Operator_Print(const Space_Group_Type& group, int nops) {
    return Print_Of(nops, [&](Print& p, std::size_t k) {
        p.add(group.SymOp[k].Rotation);
        p.add(group.SymOp[k].Translation);
    });
}
// Positions, occupancies and temperature factors are left out on purpose: STRUCTURE_FACTORS
// recomputes what depends on them at each call, and MODIFY_SF is told which atoms changed. Only a
// change of symbols or of their order calls for new tables.
std::uint64_t Species_Print(const Atom_List_Type& atoms, int na) {
    return Print_Of(na, [&](Print& p, std::size_t j) {
        p.add_text(atoms.Atom[j].Scatt_Symbol);
        p.add_text(atoms.Atom[j].Chem_Symbol);
    });
}

// The radiation of the sums: the rule of Radiation_Of; without a text the
// X-ray sums, which serve the electron tables as well, so electron tables
// are kept.
Radiation_Kind Sums_Radiation(const Structure_Factor_Tables& tables,
                              std::optional<std::string_view> radiation) {
    if (radiation) return Radiation_Of(radiation);
    // With neutron tables and no text this gives X-rays, so STRUCTURE_FACTORS rebuilds the tables
    // and MODIFY_SF refuses them. Callers with neutron data have to name the radiation.
    return tables.List_Built_For.built && tables.List_Built_For.radiation == Radiation_Kind::Electrons
               ? Radiation_Kind::Electrons
               : Radiation_Kind::Xrays;
}

// Tells whether the tables still belong to these arguments. The wavelength is not compared;
// STRUCTURE_FACTORS checks that for itself.
bool Record_Matches(const Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                    const Atom_List_Type& atoms, const Space_Group_Type& group, Radiation_Kind kind) {
    const List_Record& r = tables.List_Built_For;
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    // The counts come first: they are cheap, a difference spares the hashing, and their equality
    // ensures that the prints cover the same number of items.
    return r.built && r.radiation == kind && r.reflections == nr && r.atoms == na && r.operators == nops &&
           r.centre_code == group.Centre_Code && r.lattice_points == group.Num_Lattice &&
           r.reflection_print == Reflection_Print(reflections, nr) && r.operator_print == Operator_Print(group, nops) &&
           r.species_print == Species_Print(atoms, na);
}

}  // namespace

// ---- per-reflection tables -------------------------------------------------------

namespace {

// AF0 of every reflection (in parallel): the value of each distinct species
// once per reflection, species(row, s2), then each atom's atom(f, AFP, s2).
template <class Species_Value, class Atom_Value>
void Fill_AF0(Structure_Factor_Tables& tables, const Refl_List_Type& reflections, const Atom_List_Type& atoms,
              const Species_Rows& s, Species_Value species, Atom_Value atom) {
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    const std::size_t ns = s.rows.size();
#pragma omp parallel if (long(nr) * (long(na) * 4 + long(ns) * 20) >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * (long(na) * 4 + long(ns) * 20)))
    {
        // Declared inside the parallel region, so that each thread has species values of its own.
        std::vector<float> f(ns);
#pragma omp for schedule(static)
        for (int i = 0; i < nr; ++i) {
            const float sv = reflections.Ref[std::size_t(i)].SinTh_Lda, s2 = sv * sv;
            // The exponentials are worked out per species: 100 atoms of 3 species cost 3
            // evaluations for a reflection, after which each atom only picks its value and adds
            // its own term.
            for (std::size_t e = 0; e < ns; ++e) f[e] = species(ET::Xray_Form_Coef[std::size_t(s.rows[e] - 1)], s2);
            float* col = tables.AF0.col(std::size_t(i)).data();
            for (int j = 0; j < na; ++j)
                col[j] =
                    atom(f[std::size_t(s.species_of_atom[std::size_t(j)])], tables.AFP[std::size_t(j)], s2);
        }
    }
}

}  // namespace

// Fills AF0 with f0 + f' for each atom and reflection and leaves f'' in AFPP, since f'' is the
// imaginary part and has to be combined with Aj and Bj separately. The tables must already have
// the shape of this list.
void CREATE_TABLE_AF0_XRAY(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                           const Atom_List_Type& atoms, std::optional<float> wavelength, std::ostream* unit) {
    Init_Err_StrFac();
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    if (!Shape_Is(tables.AF0, na, nr) || tables.AFP.size() != std::size_t(na) ||
        tables.AFPP.size() != std::size_t(na)) {
        Tables_Refused("CREATE_TABLE_AF0_XRAY");
        return;
    }
    // AFP and AFPP may be overwritten below with the values of this list, so the species tables of
    // the one-reflection routines no longer go with them.
    tables.Species_Built_For = {};
    const Table_Guard forms(Table_Guard::Xray_Forms);
    const Species_Rows s = Find_Species(atoms, na);
    if (unit) Detail::Write_Xray_Header(*unit, false);
    if (!wavelength) {
        if (unit) Detail::Write_Missed_Lambda(*unit);
    } else {
        const Table_Guard anomalous(Table_Guard::Anomalous);
        const int col = ET::Anomalous_Column(*wavelength);
        for (int j = 0; j < na && col > 0; ++j) {
            const int r = ET::Find_Anomalous_Row(atoms.Atom[std::size_t(j)].Chem_Symbol);
            // An atom without an anomalous row keeps its f' and f'', which are zero when
            // Init_Structure_Factors has just allocated the arrays.
            if (r == 0) continue;
            tables.AFP[std::size_t(j)] = ET::Anomalous_Coef[std::size_t(r - 1)].Dfp[std::size_t(col - 1)];
            tables.AFPP[std::size_t(j)] = ET::Anomalous_Coef[std::size_t(r - 1)].Dfpp[std::size_t(col - 1)];
        }
    }
    // A missing species leaves AF0 unfilled with the error set, but the report of the species that
    // were found is still written.
    if (!Missing_Species(atoms, s))
        Fill_AF0(
            tables, reflections, atoms, s,
            [](const Xray_Form_Factor_Type& row, float s2) {
                return Coef_Form_Factor_S2(s2, row.a, row.b, row.c);
            },
            [](float f, float fp, float) { return f + fp; });
    Report_Species(tables, unit, atoms, s, false);
}

// Derives the electron factors from the X-ray coefficients, with the same species search and fill
// as for X-rays. There is no wavelength, so AFP is not set here but used as it stands.
void CREATE_TABLE_AF0_ELECTRONS(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                                const Atom_List_Type& atoms, std::ostream* unit) {
    Init_Err_StrFac();
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    if (!Shape_Is(tables.AF0, na, nr) || tables.AFP.size() != std::size_t(na)) {
        Tables_Refused("CREATE_TABLE_AF0_ELECTRONS");
        return;
    }
    const Table_Guard forms(Table_Guard::Xray_Forms);
    const Species_Rows s = Find_Species(atoms, na);
    if (unit) Detail::Write_Xray_Header(*unit, true);
    bool failed = Missing_Species(atoms, s);
    if (!failed) {
        // An ion has no finite electron factor at s = 0.
        bool zero_s = false;
        // The negated comparison catches a negative value or a NaN as well as zero.
        for (int i = 0; i < nr; ++i) zero_s = zero_s || !(reflections.Ref[std::size_t(i)].SinTh_Lda > 0.0f);
        // The ions are searched only if such a reflection is present: a list holding fe+3 is
        // accepted until it also holds 0 0 0.
        for (std::size_t e = 0; e < s.rows.size() && zero_s && !failed; ++e) {
            const std::string& key = ET::Xray_Form_Coef[std::size_t(s.rows[e] - 1)].Symb;
            if (Detail::Is_Ion_Key(key)) {
                Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                          "The electron factor of the ion " + key + " has no value at s = 0");
                failed = true;
            }
        }
    }
    // Since fe = K (Z - f0 - f') / s^2, f' enters as -K f' / s^2 on top of the species value: with
    // K = 0.023934, f' = -1 and s^2 = 0.25 it adds about 0.0957. At s = 0 this term is left out
    // and the neutral atom's limit stands.
    if (!failed)
        Fill_AF0(
            tables, reflections, atoms, s,
            [](const Xray_Form_Factor_Type& row, float s2) {
                return Electron_Form_Factor_S2(s2, row.a, row.b, row.c, float(row.Z));
            },
            [](float f, float fp, float s2) { return s2 > 0.0f ? f - MOTT_BETHE * fp / s2 : f; });
    Report_Species(tables, unit, atoms, s, true);
}

// Depends on occupancy, Biso and sine theta over lambda alone, so moving atoms does not call for
// it. It sets ERR_StrFac when the shape is wrong but does not clear an earlier error.
void Calc_Table_Occ_DW(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                       const Atom_List_Type& atoms) {
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    if (!Shape_Is(tables.Occ_DW, na, nr)) {
        Tables_Refused("Calc_Table_Occ_DW");
        return;
    }
    const Atom_Columns c = Columns_Of(atoms, na);
#pragma omp parallel for schedule(static) if (long(nr) * long(na) * 20 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(na) * 20))
    for (int i = 0; i < nr; ++i)
        Occ_DW_Column(tables, c, na, std::size_t(i), reflections.Ref[std::size_t(i)].SinTh_Lda);
}

// Stores the rotated indices and the phase shift, in cycles, for each reduced operator and
// reflection. No atom enters, so both tables stay valid while atoms change, and they must be
// filled before any Aj or Bj is computed.
void Calc_Table_HR_HTR(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                       const Space_Group_Type& group) {
    const int nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    if (!Shape_Is(tables.HR, nops, nr) || !Shape_Is(tables.HTR, nops, nr)) {
        Tables_Refused("Calc_Table_HR_HTR");
        return;
    }
    for (int i = 0; i < nr; ++i) {
        const auto& h = reflections.Ref[std::size_t(i)].H;
        for (int k = 0; k < nops; ++k) {
            const auto& op = group.SymOp[std::size_t(k)];
            tables.HR(std::size_t(k), std::size_t(i)) = LTCX_Reflections_Utilities::Hr_I(h, op.Rotation);
            tables.HTR(std::size_t(k), std::size_t(i)) = Detail::Translation_Cycles(h, op.Translation);
        }
    }
}

// Recomputes Aj and Bj for all atoms from HR and HTR. The shape test cannot tell whether those two
// have been filled, so Calc_Table_HR_HTR has to come first.
void Calc_Table_AjBj(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                     const Atom_List_Type& atoms, const Space_Group_Type& group) {
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    if (!Shape_Is(tables.Aj, na, nr) || !Shape_Is(tables.Bj, na, nr) || !Shape_Is(tables.HR, nops, nr) ||
        !Shape_Is(tables.HTR, nops, nr)) {
        Tables_Refused("Calc_Table_AjBj");
        return;
    }
    if (!Detail::Atoms_Finite(atoms, na, "Calc_Table_AjBj")) return;
    const Atom_Columns c = Columns_Of(atoms, na);
    const bool centric = group.Centre_Code == 2;
#pragma omp parallel for schedule(static) if (long(nr) * long(na) * long(nops) * 20 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(na) * long(nops) * 20))
    // Each reflection is a column of its own in Aj and Bj, so threads do not write to the same
    // elements; the atom columns are only read.
    for (int i = 0; i < nr; ++i) Symmetry_Sums(tables, c, na, nops, std::size_t(i), centric);
}

// ---- set-up ------------------------------------------------------------------

namespace {

// Turns a failed allocation into the library's error instead of an exception, and returns false so
// that the chain in Init_Structure_Factors stops there. Negative sizes become 0.
template <class T>
bool Allocate(LTCX_Math::Matrix<T>& m, int rows, int cols, const char* message) {
    try {
        m.resize(std::size_t(std::max(rows, 0)), std::size_t(std::max(cols, 0)), T{});
    } catch (const std::bad_alloc&) {
        return Set_Error(ERR_StrFac, ERR_StrFac_Mess, message);
    }
    return true;
}
bool Allocate(std::vector<float>& v, int n, const char* message) {
    try {
        // The whole vector is set to zero even if its size is unchanged, which also clears values
        // that an earlier set-up had scaled.
        v.assign(std::size_t(std::max(n, 0)), 0.0f);
    } catch (const std::bad_alloc&) {
        return Set_Error(ERR_StrFac, ERR_StrFac_Mess, message);
    }
    return true;
}

// Multiplies in place, so it may be applied only once to freshly filled values; a second pass
// would count the centre and lattice factors twice.
void Scale(std::span<float> v, float f) {
    for (float& x : v) x *= f;
}

void Fill_Structure_Factor_Tables(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                                  const Atom_List_Type& atoms, const Space_Group_Type& group,
                                  Radiation_Kind kind, std::optional<float> wavelength, std::ostream* unit) {
    Calc_Table_HR_HTR(tables, reflections, group);
    const std::span<float> af0(tables.AF0.data(), tables.AF0.size());
    // The operator sums run over the reduced operators, and these two factors stand for the
    // remaining ones: a centric group with two lattice points gives 2 x 2 = 4. They are put into
    // the scattering tables once, so that the sums over atoms need no further factor.
    const float centre = group.Centre_Code == 2 ? 2.0f : 1.0f;
    const float lattice = group.Num_Lattice > 1 ? float(group.Num_Lattice) : 1.0f;
    switch (kind) {
        case Radiation_Kind::Xrays:
            CREATE_TABLE_AF0_XRAY(tables, reflections, atoms, wavelength, unit);
            Scale(af0, centre * lattice);
            // f'' is scaled separately because Atom_Terms reads it on its own. f' is already
            // inside AF0, so AFP is left alone.
            Scale(tables.AFPP, centre * lattice);
            break;
        case Radiation_Kind::Electrons:
            CREATE_TABLE_AF0_ELECTRONS(tables, reflections, atoms, unit);
            Scale(af0, centre * lattice);
            // Zeros here let the X-ray sums serve electrons without a case of their own.
            std::fill(tables.AFPP.begin(), tables.AFPP.end(), 0.0f);
            break;
        default:
            Set_Neutron_Species(tables, atoms, unit);
            // The neutron terms use the lengths in place of AF0, so the factor goes there. The
            // report has already been written with the unscaled lengths.
            Scale(tables.AFP, centre * lattice);
            break;
    }
}

}  // namespace

void Init_Structure_Factors(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                            const Atom_List_Type& atoms, const Space_Group_Type& group,
                            std::optional<std::string_view> radiation, std::optional<float> wavelength,
                            std::ostream* unit) {
    Init_Err_StrFac();
    // The record is withdrawn first and rewritten only at the end, so a return in between leaves
    // the tables marked as not built, and the next STRUCTURE_FACTORS sets them up again.
    tables.List_Built_For = {};
    tables.Species_Built_For = {};  // AFP and AFPP become those of the list
    const Radiation_Kind kind = Radiation_Of(radiation);
    if (kind == Radiation_Kind::Unknown) {
        Detail::Unknown_Radiation(radiation);
        return;
    }
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    if (!Allocate(tables.AF0, na, nr, "Error on memory for AF0") ||
        !Allocate(tables.AFP, na, "Error on memory for AFP") ||
        !Allocate(tables.AFPP, na, "Error on memory for AFPP") ||
        !Allocate(tables.HR, nops, nr, "Error on memory for HR") ||
        !Allocate(tables.HTR, nops, nr, "Error on memory for HTR") ||
        !Allocate(tables.Occ_DW, na, nr, "Error on memory for Occ_DW") ||
        !Allocate(tables.Aj, na, nr, "Error in Memory for Aj(h)") ||
        !Allocate(tables.Bj, na, nr, "Error in Memory for Bj(h)"))
        return;
    Fill_Structure_Factor_Tables(tables, reflections, atoms, group, kind, wavelength, unit);
    if (ERR_StrFac) return;
    tables.SF_Tables_Ready = true;
    List_Record& r = tables.List_Built_For;
    r.built = true;
    // Occ_DW, Aj and Bj have been allocated but not computed. MODIFY_SF refuses the tables until
    // STRUCTURE_FACTORS has filled them and set this flag.
    r.sums = false;
    r.radiation = kind;
    // Only the X-ray tables depend on the wavelength, so the other kinds keep none, even if one
    // was given.
    r.wavelength = kind == Radiation_Kind::Xrays ? wavelength : std::nullopt;
    r.reflections = nr;
    r.atoms = na;
    r.operators = nops;
    r.centre_code = group.Centre_Code;
    r.lattice_points = group.Num_Lattice;
    // The prints cover the same counts as those in Record_Matches; the two have to be changed
    // together, or tables would never match.
    r.reflection_print = Reflection_Print(reflections, nr);
    r.operator_print = Operator_Print(group, nops);
    r.species_print = Species_Print(atoms, na);
}

// Adds the occupancy and temperature factors to the set-up. Aj and Bj are still to be computed, by
// Calc_Table_AjBj for example, before the sums can be taken.
void INIT_CALC_STRFACTORS(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                          const Atom_List_Type& atoms, const Space_Group_Type& group,
                          std::optional<std::string_view> radiation, std::optional<float> wavelength,
                          std::ostream* unit) {
    Init_Structure_Factors(tables, reflections, atoms, group, radiation, wavelength, unit);
    if (ERR_StrFac) return;
    Calc_Table_Occ_DW(tables, reflections, atoms);
}

// ---- sums --------------------------------------------------------------------

void Sum_Xray_Structure_Factors(Structure_Factor_Tables& tables, Refl_List_Type& reflections,
                                const Atom_List_Type& atoms, int centring) {
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    // The sums use the tables as they stand and recompute none of them, so Occ_DW, Aj and Bj must
    // already belong to the present atoms.
    if (!Sum_Tables_Fit(tables, "Sum_Xray_Structure_Factors", na, nr)) return;
    tables.Sum_A.assign(std::size_t(nr), 0.0);
    tables.Sum_B.assign(std::size_t(nr), 0.0);
#pragma omp parallel for schedule(static) if (long(nr) * long(na) * 8 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(na) * 8))
    for (int i = 0; i < nr; ++i) {
        const std::size_t u = std::size_t(i);
        // Atom terms of opposite sign can largely cancel, so they are added in double precision.
        double a = 0, b = 0;
        for (int j = 0; j < na; ++j) {
            // Electrons come through here under the X-ray kind as well; Atom_Terms sets only
            // neutrons apart.
            const auto t = Atom_Terms(tables, Radiation_Kind::Xrays, centring, std::size_t(j), u);
            a += double(t[0]);
            b += double(t[1]);
        }
        // The unrounded sums are kept so that MODIFY_SF can move them by the change of a few
        // atoms.
        tables.Sum_A[u] = a;
        tables.Sum_B[u] = b;
        Store_Sums(reflections.Ref[u], a, b, centring, Radiation_Kind::Xrays);
    }
}

// Differs from the X-ray sums in the terms, which take the lengths from AFP, and in Store_Sums,
// which gives a centric group a phase of exactly 0 or 180.
void Sum_Neutron_Structure_Factors(Structure_Factor_Tables& tables, Refl_List_Type& reflections,
                                   const Atom_List_Type& atoms, int centring) {
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections);
    if (!Sum_Tables_Fit(tables, "Sum_Neutron_Structure_Factors", na, nr)) return;
    tables.Sum_A.assign(std::size_t(nr), 0.0);
    tables.Sum_B.assign(std::size_t(nr), 0.0);
#pragma omp parallel for schedule(static) if (long(nr) * long(na) * 6 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(na) * 6))
    for (int i = 0; i < nr; ++i) {
        const std::size_t u = std::size_t(i);
        double a = 0, b = 0;
        for (int j = 0; j < na; ++j) {
            const auto t = Atom_Terms(tables, Radiation_Kind::Neutrons, centring, std::size_t(j), u);
            a += double(t[0]);
            b += double(t[1]);
        }
        tables.Sum_A[u] = a;
        tables.Sum_B[u] = b;
        Store_Sums(reflections.Ref[u], a, b, centring, Radiation_Kind::Neutrons);
    }
}

void STRUCTURE_FACTORS(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                       const Space_Group_Type& group, Refl_List_Type& reflections,
                       std::optional<std::string_view> radiation, std::optional<float> wavelength) {
    Init_Err_StrFac();
    const Radiation_Kind kind = Sums_Radiation(tables, radiation);
    if (kind == Radiation_Kind::Unknown) {
        Detail::Unknown_Radiation(radiation);
        return;
    }
    // A call without a wavelength accepts X-ray tables built at any. One that gives a wavelength
    // needs exactly that value: tables built at 1.54, or without a wavelength, are rebuilt for
    // 0.71.
    const bool same_wavelength =
        !wavelength || kind != Radiation_Kind::Xrays || tables.List_Built_For.wavelength == wavelength;
    if (!Record_Matches(tables, reflections, atoms, group, kind) || !same_wavelength) {
        // The code of the kind is passed on, not the caller's text, so that electron tables kept
        // for lack of a text are not rebuilt as X-ray ones. No stream is given, so a rebuild here
        // writes no report.
        Init_Structure_Factors(tables, reflections, atoms, group, Radiation_Code(kind), wavelength);
        if (ERR_StrFac) return;
    }
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    if (!Detail::Atoms_Finite(atoms, na, "STRUCTURE_FACTORS")) return;
    const Atom_Columns c = Columns_Of(atoms, na);
    const bool centric = group.Centre_Code == 2;
#pragma omp parallel for schedule(static) if (long(nr) * long(na) * (long(nops) * 20 + 20) >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(na) * (long(nops) * 20 + 20)))
    for (int i = 0; i < nr; ++i) {
        // These tables are recomputed at every call, because the record does not notice changed
        // positions, occupancies or temperature factors.
        Occ_DW_Column(tables, c, na, std::size_t(i), reflections.Ref[std::size_t(i)].SinTh_Lda);
        Symmetry_Sums(tables, c, na, nops, std::size_t(i), centric);
    }
    // From here on the tables hold the present atoms, the starting point that MODIFY_SF needs for
    // its differences.
    tables.List_Built_For.sums = true;
    Run_Sums(tables, reflections, atoms, group.Centre_Code, kind);
}

// Updates the table rows of the listed atoms and then the structure factors. The other atoms are
// taken as unchanged since the last calculation, so an atom that changed but is not listed keeps
// its old contribution.
void MODIFY_SF(Structure_Factor_Tables& tables, Refl_List_Type& reflections, const Atom_List_Type& atoms,
               const Space_Group_Type& group, std::span<const int> changed, int changed_count,
               std::optional<std::string_view> change_kind, std::optional<std::string_view> radiation) {
    Init_Err_StrFac();
    const Radiation_Kind kind = Sums_Radiation(tables, radiation);
    if (kind == Radiation_Kind::Unknown) {
        Detail::Unknown_Radiation(radiation);
        return;
    }
    // Unlike STRUCTURE_FACTORS this does not rebuild: differences make sense only against tables
    // that were fully computed for the same list.
    if (!Record_Matches(tables, reflections, atoms, group, kind) || !tables.List_Built_For.sums) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                  "MODIFY_SF: the tables are not those of this list, atoms, group and radiation (STRUCTURE_FACTORS first)");
        return;
    }
    const int na = Atom_Count(atoms), nr = Refl_Count(reflections), nops = Detail::Reduced_Operators(group);
    const int count = std::max(0, changed_count);
    if (std::size_t(count) > changed.size()) {
        Set_Error(ERR_StrFac, ERR_StrFac_Mess, "MODIFY_SF: fewer changed atoms given than their count");
        return;
    }
    // The atom numbers count from 1, and all are tested before the first table is touched, so a
    // refused call leaves tables and sums as they were.
    for (int n = 0; n < count; ++n)
        if (changed[std::size_t(n)] < 1 || changed[std::size_t(n)] > na) {
            Set_Error(ERR_StrFac, ERR_StrFac_Mess,
                      "MODIFY_SF: atom number " + std::to_string(changed[std::size_t(n)]) + " outside the atom list");
            return;
        }
    if (!Detail::Atoms_Finite(atoms, na, "MODIFY_SF")) return;
    std::string_view k = change_kind.value_or("CO");
    while (!k.empty() && k.front() == ' ') k.remove_prefix(1);
    // Two letters decide, in either case: " thermal" gives TH. Without a text the change is one of
    // coordinates, CO.
    std::string what = LTCX_Text::Fixed_Text(k, 2);
    for (char& ch : what) ch = ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
    const bool centric = group.Centre_Code == 2;
    // Each changed atom once; their terms before the change, so that the
    // sums move by the difference alone.
    std::vector<std::size_t> atoms_changed;
    for (int n = 0; n < count; ++n) {
        const std::size_t j = std::size_t(changed[std::size_t(n)] - 1);
        if (std::find(atoms_changed.begin(), atoms_changed.end(), j) == atoms_changed.end()) atoms_changed.push_back(j);
    }
    const std::size_t nu = atoms_changed.size();
    // The differences are used when fewer than a quarter of the atoms changed: of 40 atoms, 9
    // qualify (36 < 40) and 10 do not. Otherwise the sums are taken afresh over all atoms, which
    // also clears the rounding that repeated differences leave in Sum_A and Sum_B.
    const bool incremental = (what == "CO" || what == "TH") && tables.Sum_A.size() == std::size_t(nr) &&
                             tables.Sum_B.size() == std::size_t(nr) && nu * 4 < std::size_t(std::max(na, 1));
    const int code = group.Centre_Code;
    // With `incremental` each table update adds the atom's change of terms
    // into Sum_A and Sum_B as it goes.
    const Term_Change change{incremental, kind, code};
    // CO renews Aj and Bj, and with them the effect of the betas; TH renews only occupancy and
    // Biso in Occ_DW. An atom changed in both ways needs a call for each. Any other text changes
    // no table and merely repeats the sums.
    if (what == "CO") {
        for (std::size_t j : atoms_changed)
            Atom_Symmetry_Sums(tables, atoms.Atom[j], j, nops, nr, centric, change);
    } else if (what == "TH") {
#pragma omp parallel for schedule(static) if (long(nr) * long(nu) * 20 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(nr) * long(nu) * 20))
        // The threads divide the reflections and not the atoms, so two changed atoms do not add
        // into the same sum at the same time.
        for (int i = 0; i < nr; ++i) {
            const float s = reflections.Ref[std::size_t(i)].SinTh_Lda, s2 = s * s;
            for (std::size_t j : atoms_changed) {
                const Atom_Type& a = atoms.Atom[j];
                // Read before Occ_DW is overwritten on the next statement, since the old weight is
                // part of the old terms.
                const auto old =
                    incremental ? Atom_Terms(tables, kind, code, j, std::size_t(i)) : std::array<float, 2>{};
                tables.Occ_DW(j, std::size_t(i)) = a.Occ * Exp_Fast(-a.Biso * s2);  // as Occ_DW_Column
                if (incremental) change.Add(tables, j, std::size_t(i), old);
            }
        }
    }
    if (!incremental) return Run_Sums(tables, reflections, atoms, group.Centre_Code, kind);
    // Each reflection is stored again from the moved double sums, so |F|, phase, A and B agree
    // with them.
    for (int i = 0; i < nr; ++i)
        Store_Sums(reflections.Ref[std::size_t(i)], tables.Sum_A[std::size_t(i)],
                   tables.Sum_B[std::size_t(i)], code, kind);
}

}  // namespace LTCX_Structure_Factors
