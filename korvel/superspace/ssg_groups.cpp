// Superspace groups from generators, the intersection of space groups and
// the reports of groups and operators.
#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <unordered_map>

#include "magnetic/k_vectors.hpp"
#include "math/tolerance_predicates.hpp"
#include "superspace/ssg_internal.hpp"
#include "superspace/superspace_groups.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {

using namespace LTCX_Rational;
using namespace SSG_Detail;

namespace {

// Hash of the value of every entry and of Time: equal operators (2/4 and
// 1/2 alike) hash alike.
std::uint64_t Operator_Hash(const Rational_Matrix& M, int time) {
    // The shift by 2 maps Time -1 and 1 to 1 and 3, so an operator and its time-reversed partner
    // start from different seeds. Equal hashes do not prove equal operators; Gen_SSG_Operators
    // compares the candidates with Same_Operator.
    std::uint64_t h = 1469598103934665603ull ^ std::uint64_t(time + 2);
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    // The order goes in as well, since operators of different size can begin with the same
    // entries.
    mix(M.rows());
    for (std::size_t k = 0; k < M.size(); ++k) {
        Rational r = M.data()[k];
        // Fractions are hashed in lowest terms because Same_Operator compares values; 2/4 hashed
        // as it stands would miss a stored 1/2. A denominator of 1 needs no reduction.
        if (r.Denominator != 1) r = Rational_Reduce(r);
        mix(std::uint64_t(r.Numerator));
        mix(std::uint64_t(r.Denominator));
    }
    return h;
}

bool Same_Operator(const SSG_Operator_Type& a, const SSG_Operator_Type& b) {
    // Time counts as part of the operator: the same matrix with and without time reversal gives
    // two distinct operators.
    return a.Time == b.Time && Rational_Matrix_EQ(a.Mat, b.Mat);
}

// Rotation part (rows and columns 0..n-2) equal to s times the identity.
bool Rotation_Is(const Rational_Matrix& M, int s) {
    // The last row and column are left out, so the translation does not matter. In superspace the
    // internal coordinates must follow too: an operator that inverts x1 to x3 but keeps x4 is not
    // -1 here.
    const std::size_t n = M.rows();
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = 0; j + 1 < n; ++j)
            if (Rational_NE_Int(M(i, j), i == j ? s : 0)) return false;
    return true;
}

std::string Max_Order_Message(std::size_t N) {
    // The number is padded to five columns, so 4096 appears as " 4096"; the buffer holds the
    // longest size_t as well.
    char count[32];
    std::snprintf(count, sizeof count, "%5zu", N);
    return std::string("Max_Order (") + count + ") reached! The provided generators may not form a group!";
}

}  // namespace

// Completes the first Ngen operators of Ops to a group by adding products until none is new.
// Ops[0] must be the identity, and the size of Ops is the capacity: it is not resized, and only
// the first Order entries count on return. If a new product finds no room the error is set, and
// Order then equals the capacity although the list is not closed.
void Gen_SSG_Operators(int Ngen, std::vector<SSG_Operator_Type>& Ops, int& Order, Matrix<int>* Table) {
    Clear_SSG_Error();
    const std::size_t N = Ops.size();
    // A negative Ngen counts as 0 and one above the capacity as the capacity, so the loops stay
    // inside Ops.
    std::size_t m = std::size_t(std::clamp(Ngen, 0, int(N)));
    // Products are found through a hash of their values; equal hashes are
    // compared in list order, so the first equal operator is the one found.
    std::unordered_multimap<std::uint64_t, std::size_t> known;
    // The cap at 4096 keeps a very large capacity from reserving memory for operators that may not
    // turn up.
    known.reserve(std::min<std::size_t>(N, 4096) * 2);
    for (std::size_t k = 0; k < m; ++k) known.emplace(Operator_Hash(Ops[k].Mat, Ops[k].Time), k);
    // Whether each operator has an integer rotation and the affine last row:
    // products of two such take the fast path and are such again.
    std::vector<char> integer(m);
    for (std::size_t k = 0; k < m; ++k) integer[k] = Integer_Rotation(Ops[k].Mat);
    // rows[i][j]: position (from 1) of Ops(i) Ops(j); row and column 0 are the
    // identity's and never formed.
    std::vector<std::vector<int>> rows;
    const bool want_table = Table != nullptr;
    // Rows grow only as products arrive, and nothing is stored when no table is wanted. Positions
    // count from 1, so a 0 left by the resizing means that no product was recorded.
    auto put = [&](std::size_t i, std::size_t j, std::size_t k) {
        if (!want_table) return;
        if (rows.size() <= i) rows.resize(i + 1);
        if (rows[i].size() <= j) rows[i].resize(std::max(j + 1, m), 0);
        rows[i][j] = int(k + 1);
    };
    // Returns N when there is no match, which cannot be a position in Ops. A multimap gives no
    // useful order within one hash, hence the search for the lowest position.
    auto find = [&](const SSG_Operator_Type& p, std::uint64_t h) {
        std::size_t best = N;
        auto [lo, hi] = known.equal_range(h);
        for (auto it = lo; it != hi; ++it)
            if (it->second < best && Same_Operator(Ops[it->second], p)) best = it->second;
        return best;
    };

    SSG_Operator_Type P;
    bool overflow = false;
    // Starting at 1 counts only the identity's own product as formed, so the first pass multiplies
    // all pairs of generators.
    std::size_t done = m > 0 ? 1 : 0;  // pairs inside [0, done)^2 are formed
    while (!overflow && m > 0) {
        // The pass runs over the operators known at its start; those it adds wait for the next
        // one. With the identity and a fourfold rotation R, pass one adds RR, pass two adds RRR
        // and finds RRRR as the identity, and pass three adds nothing.
        const std::size_t s = m;
        for (std::size_t i = 1; i < s && !overflow; ++i)
            for (std::size_t j = 1; j < s; ++j) {
                // Both factors were known in an earlier pass, so this product is already in the
                // list. A pair with one new factor must still be formed, in both orders, since
                // operators need not commute.
                if (i < done && j < done) continue;
                // The sizes must agree as well: the flags describe each matrix alone and say
                // nothing about the pair.
                const bool both = integer[i] && integer[j] && Ops[j].Mat.rows() == Ops[i].Mat.rows();
                Product_Into(Ops[i].Mat, Ops[j].Mat, both, P.Mat);
                // Two time-reversing operators give one that does not reverse time: -1 times -1 is
                // 1.
                P.Time = Ops[i].Time * Ops[j].Time;
                const std::uint64_t h = Operator_Hash(P.Mat, P.Time);
                std::size_t k = find(P, h);
                if (k == N) {
                    // The capacity matters only when a new operator turns up, so a group of
                    // exactly N operators closes without an error.
                    if (m == N) {
                        overflow = true;
                        // This leaves the inner loop only; the overflow flag ends the two outer
                        // ones.
                        break;
                    }
                    k = m++;
                    Ops[k] = P;
                    known.emplace(h, k);
                    // Exactly one flag is added per new operator, keeping integer as long as the
                    // list. The test is skipped for a product of two integer operators, which is
                    // integer again.
                    integer.push_back(both || Integer_Rotation(P.Mat));
                }
                put(i, j, k);
            }
        // A full pass without a new operator means that the list is closed under multiplication.
        if (m == s) break;
        done = s;
    }
    if (overflow) Set_SSG_Error(Max_Order_Message(N));
    Order = int(m);
    if (Table) {
        // The first row and column are the identity's products, which the passes skip: 1 times
        // operator i is operator i. After an overflow, products that were not recorded stay 0.
        Table->resize(m, m, 0);
        for (std::size_t i = 0; i < m; ++i) {
            (*Table)(0, i) = int(i + 1);
            (*Table)(i, 0) = int(i + 1);
        }
        for (std::size_t i = 1; i < rows.size() && i < m; ++i)
            for (std::size_t j = 1; j < rows[i].size() && j < m; ++j)
                if (rows[i][j] != 0) (*Table)(i, j) = rows[i][j];
    }
}

// Builds the group from its generators, then reads centre, centring vectors and magnetic type off
// the finished operator list. Generators need not include the identity. Failures are reported both
// through the SSG error state and on out, and leave SSG without operators.
void Set_SSG_From_Gen(int Ngen, std::span<const SSG_Operator_Type> Gen, SuperSpaceGroup_Type& SSG,
                      Matrix<int>* Table, std::ostream& out) {
    // SSG is emptied before Gen is read, so Gen must not be a view of SSG's own operators.
    SSG = SuperSpaceGroup_Type{};
    if (Table) *Table = Matrix<int>{};
    Clear_SSG_Error();
    auto fail = [&](const std::string& text) {
        Set_SSG_Error(text);
        out << " => ERROR !  " << LTCX_Text::Trimmed(ERR_SSG_Mess) << '\n';
    };
    // The order of the tests matters: Ngen is known to be positive before it is cast, and Gen to
    // be non-empty before its first matrix is read. Order 4 is three space coordinates plus the
    // translation column.
    if (Ngen < 1 || Gen.size() < std::size_t(Ngen) || Gen[0].Mat.rows() < 4) {
        fail("Set_SSG_From_Gen: no generators, or a generator of order below 4");
        return;
    }
    // One place in the list belongs to the identity, which is put in front of the generators.
    if (Ngen > SSG_Max_Order - 1) {
        fail("Set_SSG_From_Gen: more than 4095 generators");
        return;
    }
    const std::size_t n = Gen[0].Mat.rows();
    SSG.Standard_Setting = false;
    // What exceeds order 4 is the number of internal coordinates: matrices of order 5 give D = 1.
    SSG.D = int(n) - 4;
    for (int g = 0; g < Ngen; ++g)
        if (Gen[std::size_t(g)].Mat.rows() != n || Gen[std::size_t(g)].Mat.cols() != n) {
            fail("Set_SSG_From_Gen: the generators are not all of order " + std::to_string(n));
            return;
        }

    // Gen_SSG_Operators takes the size of the list as its limit, so the full capacity is allocated
    // now and cut to the order found afterwards.
    std::vector<SSG_Operator_Type> ops(SSG_Max_Order);
    // The identity has to come first: the generation never forms products with operator 0, and the
    // loops below skip it.
    Identity_Matrix_Rat(int(n), ops[0].Mat);
    ops[0].Time = 1;
    std::size_t count = 1;
    for (int g = 0; g < Ngen; ++g) {
        SSG_Operator_Type op = Gen[std::size_t(g)];
        for (std::size_t k = 0; k < op.Mat.size(); ++k) op.Mat.data()[k] = Rational_Reduce(op.Mat.data()[k]);
        // Done before the comparison, so generators that differ only by what this reduction
        // removes are entered once.
        Reduce_SSG_Translations(op.Mat);
        // The identity (with Time +1) and repeated generators add nothing;
        // 1' is a generator like any other.
        bool repeated = false;
        // The search begins at the identity, which is how a generator equal to it drops out. At
        // most Ngen + 1 places are used, which the check above keeps within the list.
        for (std::size_t k = 0; k < count && !repeated; ++k) repeated = Same_Operator(ops[k], op);
        if (!repeated) ops[count++] = std::move(op);
    }
    int order = 0;
    Gen_SSG_Operators(int(count), ops, order, Table);
    // Gen_SSG_Operators clears the error state on entry, so an error seen here comes from the
    // generation itself.
    if (ERR_SSG) {
        out << " => ERROR !  " << LTCX_Text::Trimmed(ERR_SSG_Mess) << '\n';
        return;
    }

    SSG.Multip = order;
    ops.resize(std::size_t(order));
    SSG.SymOp = std::move(ops);
    SSG.SymOp_Symb.resize(std::size_t(order));
    SSG.Time_Inv.resize(std::size_t(order));
    for (std::size_t k = 0; k < SSG.SymOp.size(); ++k) {
        SSG.SymOp_Symb[k] = Get_SSymb_From_Mat(SSG.SymOp[k].Mat, "x1x2x3", SSG.SymOp[k].Time);
        SSG.Time_Inv[k] = SSG.SymOp[k].Time;
    }
    SSG.Centre_Coord.assign(n - 1, Rational{0, 1});

    // Centred is 1 without a centre of symmetry, 2 with the centre at the origin and 0 with it
    // elsewhere. The first operator found with rotation -1 sets it.
    SSG.Centre = "Acentric";
    SSG.Centred = 1;
    for (std::size_t k = 1; k < SSG.SymOp.size(); ++k) {
        const auto& op = SSG.SymOp[k];
        if (!Rotation_Is(op.Mat, -1)) continue;
        bool at_origin = true;
        for (std::size_t i = 0; i + 1 < n; ++i) at_origin = at_origin && op.Mat(i, n - 1).Numerator == 0;
        if (at_origin) {
            SSG.Centre = op.Time == 1 ? "Centric with centre at origin"
                                      : "Centre of symmetry at origin associated with time inversion";
            SSG.Centred = 2;
        } else {
            SSG.Centre = op.Time == 1 ? "Centric with centre NOT at origin"
                                      : "Centre of symmetry NOT at origin associated with time inversion";
            SSG.Centred = 0;
            // The inversion takes x to t - x, which leaves x = t/2 fixed: a translation of 1/2
            // puts the centre at 1/4.
            for (std::size_t i = 0; i + 1 < n; ++i) SSG.Centre_Coord[i] = Rational_Div_Int(op.Mat(i, n - 1), 2);
        }
        break;
    }

    // Operators with the identity rotation are collected by position: centring holds those that
    // keep time, anti those that reverse it.
    std::vector<std::size_t> centring, anti;
    bool primed = false;
    for (std::size_t k = 0; k < SSG.SymOp.size(); ++k) {
        const auto& op = SSG.SymOp[k];
        // Taken before the skip below, since a time-reversing operator with another rotation
        // counts here too.
        primed = primed || op.Time == -1;
        if (k == 0 || !Rotation_Is(op.Mat, 1)) continue;
        (op.Time == 1 ? centring : anti).push_back(k);
    }
    SSG.Num_aLat = int(anti.size());
    // The zero translation counts as a lattice vector, so a primitive group has Num_Lat 1.
    SSG.Num_Lat = int(centring.size()) + 1;
    SSG.MagType = !primed ? 1 : anti.empty() ? 3 : 4;
    if (!anti.empty()) {
        SSG.aLatt_Trans.resize(n - 1, anti.size(), Rational{0, 1});
        for (std::size_t j = 0; j < anti.size(); ++j)
            for (std::size_t i = 0; i + 1 < n; ++i) SSG.aLatt_Trans(i, j) = SSG.SymOp[anti[j]].Mat(i, n - 1);
    }
    if (!centring.empty()) {
        SSG.SPG_Lat = "X";
        // Column 0 stays the zero translation and the centring vectors follow from column 1,
        // matching Num_Lat. aLatt_Trans above has no such column and starts with its first vector.
        SSG.Latt_Trans.resize(n - 1, centring.size() + 1, Rational{0, 1});
        for (std::size_t j = 0; j < centring.size(); ++j)
            for (std::size_t i = 0; i + 1 < n; ++i)
                SSG.Latt_Trans(i, j + 1) = SSG.SymOp[centring[j]].Mat(i, n - 1);
    }
}

// ---------------------------------------------------------------------------
// Intersection of space groups

namespace {

// Same rotation, and translations equal modulo lattice translations, each
// component read back as the fraction it stands for.
bool Same_Space_Operator(const LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type& a,
                         const LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type& b) {
    // Rotations are compared entry by entry, so both operators must refer to the same axes.
    if (a.Rotation != b.Rotation) return false;
    for (int i = 0; i < 3; ++i) {
        const Rational d = Rational_Sub(Rational_Assign_Real_SP(a.Translation[std::size_t(i)]),
                                        Rational_Assign_Real_SP(b.Translation[std::size_t(i)]));
        // Only a whole number of lattice steps may separate the two: 1/4 and 5/4 differ by 1 and
        // agree, 1/4 and 3/4 do not.
        if (Modulo_One(d).Numerator != 0) return false;
    }
    return true;
}

std::string Symbol_Of(const Space_Group_Type& g, std::size_t k) {
    // A group may carry fewer symbols than operators; the missing ones read as empty text.
    return k < g.SymopSymb.size() ? std::string(LTCX_Text::Trimmed(g.SymopSymb[k])) : std::string();
}

}  // namespace

// Keeps the operators of the smallest group that occur in all the others and rebuilds a group from
// their symbols. The groups must share axes and origin, because the operators are compared as they
// stand. The steps are traced on out.
void Set_Intersection_SPGt(std::span<const Space_Group_Type> SpG, Space_Group_Type& SpG_Out, std::ostream& out) {
    // Comes before the early returns, so the caller gets an initialised group even from an empty
    // list or a rejected reference.
    LTCX_Crystallographic_Symmetry::Init_Space_Group(SpG_Out);
    out << "\n => Entering subroutine Set_Intersection_SPGt \n\n";
    const std::size_t ng = SpG.size();
    if (ng == 0) return;
    std::vector<int> mult(ng);
    for (std::size_t j = 0; j < ng; ++j) mult[j] = SpG[j].Multiplicity;
    // The intersection cannot be larger than the smallest group, so that one serves as reference
    // and gives the fewest candidates. Iminloc_I counts from 1.
    const std::size_t p = std::size_t(LTCX_Math_General::Iminloc_I(mult) - 1);
    const Space_Group_Type& ref = SpG[p];
    // 192 is the highest multiplicity a space group reaches in a conventional cell. The second
    // test keeps the loop below inside SymOp.
    if (ref.Multiplicity > 192 || ref.SymOp.size() < std::size_t(ref.Multiplicity)) {
        Set_SSG_Error("Set_Intersection_SPGt: the reference group holds more than 192 operators, "
                      "or fewer than its multiplicity");
        return;
    }
    // The identity belongs to every group and is entered without a search; the loops therefore
    // start at operator 1 and rely on operator 0 being the identity.
    std::vector<std::string> texts{"x,y,z"};
    std::vector<std::size_t> kept{0};
    std::vector<bool> flag(ng, false);
    // The reference trivially contains its own operators. Its flag is never reset below, so the
    // test over all flags needs no exception for it.
    flag[p] = true;
    out << " => Number of space groups: " << std::setw(3) << ng << "  Position: " << std::setw(3) << p + 1
        << "  Multiplicity:" << std::setw(3) << ref.Multiplicity << '\n';
    for (std::size_t k = 1; k < std::size_t(ref.Multiplicity); ++k) {
        const std::string text = Symbol_Of(ref, k);
        // The position the operator would take in the result, counted from 1; it is printed in the
        // trace.
        const std::size_t c = texts.size() + 1;
        for (std::size_t j = 0; j < ng; ++j) {
            if (j == p) continue;
            flag[j] = false;
            // A negative multiplicity counts as 0, and one larger than the stored list is cut to
            // the list.
            const std::size_t mj = std::min(std::size_t(std::max(SpG[j].Multiplicity, 0)), SpG[j].SymOp.size());
            for (std::size_t kk = 1; kk < mj; ++kk) {
                out << std::setw(4) << kk + 1 << std::setw(4) << c << "   " << text << "   " << Symbol_Of(SpG[j], kk)
                    << '\n';
                if (Same_Space_Operator(ref.SymOp[k], SpG[j].SymOp[kk])) {
                    flag[j] = true;
                    break;
                }
            }
        }
        for (std::size_t j = 0; j < ng; ++j) out << ' ' << (flag[j] ? 'T' : 'F');
        out << '\n';
        if (std::all_of(flag.begin(), flag.end(), [](bool f) { return f; })) {
            texts.push_back(text);
        } else {
            // At this point c - 1 is the number of operators kept so far, the identity included.
            out << "  Operator: " << text << "  Discarded  ng=" << std::setw(3) << c - 1 << '\n';
        }
    }
    // The kept operators go in as generators. An intersection of groups is itself a group, so
    // generating from them completes the description without enlarging the set.
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(" ", SpG_Out, texts, int(texts.size()), "GEN");
}

// For each propagation vector the group of k is formed, turned into a space group and written;
// then comes the group common to all of them.
void Write_Intersection_Gk(const Space_Group_Type& SpG, std::span<const Vec3<float>> Kv, std::ostream& out) {
    // Set_Intersection_SPGt sets the error state but does not clear it, so an old error has to be
    // removed here.
    Clear_SSG_Error();
    if (Kv.empty()) {
        Set_SSG_Error("Write_Intersection_Gk: no propagation vector given");
        return;
    }
    std::vector<Space_Group_Type> groups(Kv.size());
    for (std::size_t i = 0; i < Kv.size(); ++i) {
        LTCX_K_Vectors::Group_K_Type gk;
        LTCX_K_Vectors::Set_Group_K(Kv[i], SpG, gk, true);
        LTCX_K_Vectors::Set_SpaceGroup_Gk(gk, groups[i], true);
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(groups[i], out, true);
    }
    Space_Group_Type common;
    // A single vector needs no intersection: its own group is the common one and is written a
    // second time as the result.
    if (groups.size() > 1)
        Set_Intersection_SPGt(groups, common, out);
    else
        common = groups[0];
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(common, out, true);
}

// ---------------------------------------------------------------------------
// Reports

void Write_SuperSpaceGroup(const SuperSpaceGroup_Type& SSG, std::ostream& out, bool Full, bool X1X2X3) {
    // Three columns are a minimum width, not a limit: 1024 prints with four characters and shifts
    // the rest of its line.
    auto i3 = [](int v) {
        char b[16];
        std::snprintf(b, sizeof b, "%3d", v);
        return std::string(b);
    };
    out << "\n \n\n";
    out << "\n\n        Information on SuperSpace Group: \n";
    out << "        ------------------------------- \n\n";
    out << " =>   Number of Space group: " << LTCX_Text::Trimmed(SSG.SSG_NLabel) << '\n';
    out << " => SuperSpace Group Symbol: " << LTCX_Text::Trimmed(SSG.SSG_Symbol) << '\n';
    out << " =>    Bravais Class Symbol: " << LTCX_Text::Trimmed(SSG.SSG_Bravais) << '\n';
    out << " =>      Parent Space Group: " << LTCX_Text::Trimmed(SSG.Parent_Spg) << '\n';
    if (!SSG.Standard_Setting) {
        out << " =>     Transf. from Parent: " << LTCX_Text::Trimmed(SSG.Trn_From_Parent) << '\n';
        out << " =>     Transf. to Standard: " << LTCX_Text::Trimmed(SSG.Trn_To_Standard) << '\n';
    }
    out << " =>           Magnetic Type: " << i3(SSG.MagType) << '\n';
    out << " =>          Centrosymmetry: " << LTCX_Text::Trimmed(SSG.Centre) << '\n';
    out << " =>         Bravais Lattice: " << "  " << SSG.SPG_Lat.substr(0, 1) << '\n';
    out << " => Number of  Parent Group: " << i3(SSG.Parent_Num) << '\n';
    out << " => Number of Bravais Class: " << i3(SSG.Bravais_Num) << '\n';
    out << " => Number of q-vectors (d): " << i3(SSG.D) << '\n';
    // Num_Lat includes the zero translation, hence the 1 taken off; the bound keeps an unset count
    // of 0 from printing as -1.
    out << " =>   # of Centring Vectors: " << i3(std::max(SSG.Num_Lat - 1, 0)) << '\n';
    out << " => # Anti-Centring Vectors: " << i3(SSG.Num_aLat) << '\n';
    out << " =>  Reduced Number of S.O.: " << i3(SSG.NumOps) << '\n';
    out << " =>    General multiplicity: " << i3(SSG.Multip) << '\n';
    // The first coordinate shares the line of the heading and the rest follow in pairs, so the
    // four coordinates of a D = 1 group take three lines: one, two and one.
    if (SSG.Centred == 0 && !SSG.Centre_Coord.empty()) {
        out << " =>               Centre at: " << Rational_To_String(SSG.Centre_Coord[0]) << '\n';
        for (std::size_t k = 1; k < SSG.Centre_Coord.size(); k += 2) {
            out << Rational_To_String(SSG.Centre_Coord[k]);
            if (k + 1 < SSG.Centre_Coord.size()) out << Rational_To_String(SSG.Centre_Coord[k + 1]);
            out << '\n';
        }
    }
    // The stored matrix may have fewer columns than Num_Lat says, so the smaller number bounds the
    // loop.
    const int nlat = std::min<int>(SSG.Num_Lat, int(SSG.Latt_Trans.cols()));
    if (Full && SSG.Num_Lat > 1) {
        out << " =>        Centring vectors: " << i3(SSG.Num_Lat - 1) << '\n';
        // Two vectors to a line, each in 50 columns (more when it needs them).
        std::string line;
        // Column 0 is the zero translation and is not listed.
        for (int j = 1; j < nlat; ++j) {
            char label[16];
            std::snprintf(label, sizeof label, "%2d", j);
            std::string entry = std::string(" => Latt(") + label + "): ";
            for (std::size_t k = 0; k < SSG.Latt_Trans.rows(); ++k)
                entry += Rat_Text(SSG.Latt_Trans(k, std::size_t(j))).substr(0, 40) + " ";
            // Short entries are padded so that second vectors line up; a longer one keeps its full
            // length.
            if (entry.size() < 50) entry.resize(50, ' ');
            line += entry;
            if (j % 2 == 0) {
                out << line << '\n';
                line.clear();
            }
        }
        if (line.size() < 100) line.resize(100, ' ');
        out << line << '\n';
    }
    // The full report lists the whole group, the short one the first NumOps operators; neither
    // reads past the operators stored.
    const int last = std::min<int>(Full ? SSG.Multip : SSG.NumOps, int(SSG.SymOp.size()));
    for (int l = 0; l < last; ++l) {
        const auto& op = SSG.SymOp[std::size_t(l)];
        // With X1X2X3 the symbol is formed anew from the matrix; otherwise the stored one is used,
        // or empty text where the list of symbols is too short.
        const std::string symbol = X1X2X3 ? Get_SSymb_From_Mat(op.Mat, "x1x2x3", op.Time)
                                   : std::size_t(l) < SSG.SymOp_Symb.size() ? SSG.SymOp_Symb[std::size_t(l)]
                                                                            : std::string();
        out << "  Operator # " << i3(l + 1) << "  " << LTCX_Text::Trimmed(symbol) << '\n';
    }
}

void Write_SSG_Operator(const SSG_Operator_Type& Op, std::ostream& out) {
    const std::size_t N = Op.Mat.rows();
    auto row = [&](std::size_t r) {
        for (std::size_t c = 0; c < Op.Mat.cols(); ++c) {
            // An entry is cut to eight characters and set to the right of an eight-column field
            // with a blank behind it: 1/2 becomes four blanks, 1/2 and a blank. A text that fills
            // all eight loses that blank.
            std::string t = std::string(LTCX_Text::Trimmed(Rational_To_String(Op.Mat(r, c)).substr(0, 8))) + " ";
            if (t.size() > 8) t.resize(8);
            out << std::string(8 - t.size(), ' ') << t;
        }
    };
    for (std::size_t r = 0; r < N; ++r) {
        row(r);
        // Time stands beside the middle row: for order 4 or 5 that is index 2, the third row.
        if (r == N / 2) {
            char b[16];
            std::snprintf(b, sizeof b, "%2d", Op.Time);
            out << "  time_inv=" << b;
        }
        out << '\n';
    }
}

}  // namespace Korvel::KV_SUPERSPACEGROUPS
