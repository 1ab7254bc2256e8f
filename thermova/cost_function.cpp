// The cost procedure handed to the annealing engines: the trial values into
// the atoms, then every active term, on the full path or, when one
// parameter of one atom changed, on the cheap path that updates the
// structure factors, neighbour tables and restraints of that atom only.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/distance_tables.hpp"
#include "crystal/geometry_primitives.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "structure_factors/strfac_lists.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

using LTCX_Math::Vec3;
namespace RC = LTCX_Refcodes;

// Turns a vector of trial values into one weighted cost. Set_Code_Owners notes for each refined
// code the one atom that holds it, or 0 for none or several, and whether its uses are limited to
// occupancy and isotropic thermal parameters. General_Cost_Function uses both notes to choose
// between a full and a partial update, then brings atoms, structure factors and distances up to
// date before it sums the terms that read them. Results stay in the job and in RC between calls,
// so a partial update needs an earlier full one and Set_Code_Owners must follow any change of the
// codes.
void Set_Code_Owners(Thermova_Job& job) {
    const int np = RC::Vectors.Num_Refined;
    // One entry more than there are codes, so that a code, which counts from 1, is its own index.
    job.Code_Atom.assign(std::size_t(np) + 1, 0);
    job.Code_Thermal.assign(std::size_t(np) + 1, 1);
    std::vector<int> owners(std::size_t(np) + 1, 0);  // atoms holding the code
    for (int i = 1; i <= job.Atm.N_Atoms; ++i) {
        const auto& a = job.Atm.Atom[std::size_t(i - 1)];
        std::vector<int> codes;
        for (int c : a.X_Code) codes.push_back(c);
        for (int c : a.Aniso_Code) codes.push_back(c);
        // Codes pushed before this point belong to coordinates and anisotropic parameters, those
        // after it to occupancy and the isotropic parameter.
        const std::size_t positional = codes.size();
        codes.push_back(a.Occ_Code);
        codes.push_back(a.Biso_Code);
        std::vector<int> seen;
        for (std::size_t k = 0; k < codes.size(); ++k) {
            const int c = codes[k];
            if (c < 1 || c > np) continue;
            // A single such use, in whichever atom, clears the flag, because a change of that code
            // may then move an atom.
            if (k < positional) job.Code_Thermal[std::size_t(c)] = 0;
            // An atom counts once per code. If its x and y share code 5, the code still has one
            // owner and keeps the cheap path.
            if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
            seen.push_back(c);
            ++owners[std::size_t(c)];
            job.Code_Atom[std::size_t(c)] = i;
        }
    }
    // A code on atoms 2 and 5 has two owners, and the entry left by atom 5 is wiped here. The
    // value 0 sends the code to the full path.
    for (int c = 1; c <= np; ++c)
        if (owners[std::size_t(c)] != 1) job.Code_Atom[std::size_t(c)] = 0;
}

// ---- diffraction terms --------------------------------------------------------

float Cost_F2obs_F2cal(Thermova_Job& job) {
    const auto& ref = job.Hkl.Ref;
    const int n = job.Hkl.NRef;
    double sc = 0.0;
    for (int i = 0; i < n; ++i) sc += double(ref[std::size_t(i)].Fc) * ref[std::size_t(i)].Fc;
    // The scale makes the calculated total equal the observed one: Sum_Obs = 100 against a sum of
    // squares of 50 gives 2. When the calculated intensities are practically zero it stays at 1
    // instead of dividing.
    const double s = sc > 1.0e-7 ? job.Sum_Obs / sc : 1.0;
    job.Profile_Scale = float(s);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto& r = ref[std::size_t(i)];
        // Fobs is compared with the scaled square of Fc, so for this term it has to hold squared
        // values.
        sum += std::fabs(r.Fobs - s * double(r.Fc) * r.Fc);
    }
    // A percentage of the observed total; without observations the term is 0.
    return job.Sum_Obs > 0.0f ? float(100.0 * sum / job.Sum_Obs) : 0.0f;
}

float Cost_Fobs_Fcal(Thermova_Job& job) {
    const auto& ref = job.Hkl.Ref;
    const int n = job.Hkl.NRef;
    double sc = 0.0;
    for (int i = 0; i < n; ++i) sc += std::fabs(ref[std::size_t(i)].Fc);
    const double s = sc > 1.0e-7 ? job.Sum_Obs / sc : 1.0;
    // The diffraction terms share this field, so with several of them active it ends with the
    // scale of the one evaluated last.
    job.Profile_Scale = float(s);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::fabs(ref[std::size_t(i)].Fobs - s * ref[std::size_t(i)].Fc);
    return job.Sum_Obs > 0.0f ? float(100.0 * sum / job.Sum_Obs) : 0.0f;
}

float Cost_FoFc_Powder(Thermova_Job& job) {
    const auto& ref = job.Hkl.Ref;
    double sc = 0.0;
    for (int i = 0; i < job.Hkl.NRef; ++i) sc += std::fabs(ref[std::size_t(i)].Fc);
    const double s = sc > 1.0e-7 ? job.Sum_Obs / sc : 1.0;
    job.Profile_Scale = float(s);
    double sum = 0.0;
    for (int g = 0; g < job.Obs_Groups.Nobs; ++g) {
        const Obs_Group_Type& ob = job.Obs_Groups.Ob[std::size_t(g)];
        double fc = 0.0;
        // The numbers in P count from 1. The members of a group are summed before the comparison,
        // because only their total was observed.
        for (int j = 0; j < ob.Ncont; ++j) fc += ref[std::size_t(ob.P[std::size_t(j)] - 1)].Fc;
        sum += std::fabs(ob.Gobs - s * fc);
    }
    return job.Sum_Obs > 0.0f ? float(100.0 * sum / job.Sum_Obs) : 0.0f;
}

float Cost_Powder_Profile(Thermova_Job& job) {
    auto& prof = job.Profile_Obs;
    const auto& ref = job.Hkl.Ref;
    // The profile with unit scale; the scale then matches its total to the observed one.
    double total = 0.0;
    for (int i = 0; i < prof.Npts; ++i) {
        Profile_Point_Type& p = prof.Pt[std::size_t(i)];
        double c = 0.0;
        for (int j = 0; j < p.Nc; ++j) {
            // A point draws on Nc consecutive reflections starting at Ir1, which counts from 1.
            const float fc = ref[std::size_t(p.Ir1 + j - 1)].Fc;
            c += double(p.Coef[std::size_t(j)]) * fc * fc;
        }
        // Holds the unscaled value until the second pass multiplies it. As the first pass rebuilds
        // it from Fc, the function can be called twice in one evaluation.
        p.Ycal = float(c);
        total += c;
    }
    // A profile without intensity keeps the last scale.
    if (total > 1.0e-30) job.Profile_Scale = float(prof.Sum_Yobs / total);
    const double s = job.Profile_Scale;
    const int np = RC::Vectors.Num_Refined;
    double sum = 0.0;
    for (int i = 0; i < prof.Npts; ++i) {
        Profile_Point_Type& p = prof.Pt[std::size_t(i)];
        p.Ycal = float(s * p.Ycal);
        const double d = double(p.Yobs) - p.Ycal;
        if (job.Weight_Given) {
            double v = p.Var;
            if (job.Weight_Scheme == 1) v = prof.Mean_Var;
            else if (job.Weight_Scheme == 2) {
                // The variance comes from a mean that leans towards the calculated value: Yobs =
                // 100 and Ycal = 85 give m = 90, hence 0.04 x 8100 = 324, to which the variance of
                // the point is added.
                const double m = (p.Yobs + 2.0 * p.Ycal) / 3.0;
                v = 0.04 * m * m + p.Var;
            }
            // A point without a positive variance adds nothing, which avoids a division by zero.
            sum += v > 0.0 ? d * d / v : 0.0;
        } else {
            sum += std::fabs(d);
        }
    }
    if (job.Weight_Given) {
        // With no more points than parameters the sum is not divided.
        const int dof = prof.Npts - np;
        return float(dof > 0 ? sum / dof : sum);
    }
    return prof.Sum_Yobs > 0.0f ? float(100.0 * sum / prof.Sum_Yobs) : 0.0f;
}

// ---- restraint terms ------------------------------------------------------------

namespace {

Vec3<float> Restraint_Position(const Thermova_Job& job, int atom, const std::string& code) {
    const Vec3<float>& x = job.Atm.Atom[std::size_t(atom - 1)].X;
    // An empty code means the atom as it stands. Otherwise the operator with the number n is
    // applied first and the translation added after it.
    if (code.empty()) return x;
    int n = 1;
    Vec3<float> tr{};
    LTCX_Crystallographic_Symmetry::Read_SymTrans_Code(code, n, tr);
    // A number outside the operators of the space group falls back to the first, so the index
    // below stays in range.
    if (n < 1 || n > job.SpG.Multiplicity) n = 1;
    Vec3<float> y = LTCX_Crystallographic_Symmetry::ApplySO(job.SpG.SymOp[std::size_t(n - 1)], x);
    for (int k = 0; k < 3; ++k) y[k] += tr[k];
    return y;
}

template <class R>
bool Holds(const R& r, int moved) {
    // moved = 0 marks a full evaluation, in which every restraint is recomputed.
    return moved == 0 || std::find(r.Atom_Numbers.begin(), r.Atom_Numbers.end(), moved) != r.Atom_Numbers.end();
}

Vec3<float> Cartesian(const Thermova_Job& job, const Vec3<float>& x) {
    const auto& m = job.Cell.Cr_Orth_cel;
    Vec3<float> c{};
    for (int i = 0; i < 3; ++i) c[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
    return c;
}

Vec3<float> Minus(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

namespace {

// The sum of ((target - calc) / sigma)^2 over a list; calc(r) recomputes
// the calculated value of the restraints that hold the moved atom.
template <class R, class Calc>
float Restraint_Sum(std::vector<R>& list, int count, int moved, Calc calc, bool torsions = false) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        R& r = list[std::size_t(i)];
        // Restraints that do not hold the moved atom keep the value of an earlier call but still
        // enter the sum. That is why a full evaluation has to come first.
        if (Holds(r, moved)) r.Calc_Value = calc(r);
        // Torsions differ the short way round: 180 is met by -179.9.
        using LTCX_Distances_Angles::Torsion_Difference;
        const float diff = torsions ? float(Torsion_Difference(r.Target_Value, r.Calc_Value))
                                    : r.Target_Value - r.Calc_Value;
        // Sigma is the divisor, so it must not be zero. A miss of 0.02 with a sigma of 0.01 adds
        // 4.
        const double d = diff / r.Sigma;
        sum += d * d;
    }
    return float(sum);
}

// The positions of the restraint's atoms, the first as it stands.
template <class R>
std::array<Vec3<float>, std::tuple_size_v<decltype(R::Atom_Numbers)>> Positions(const Thermova_Job& job, const R& r) {
    std::array<Vec3<float>, std::tuple_size_v<decltype(R::Atom_Numbers)>> x{};
    x[0] = job.Atm.Atom[std::size_t(r.Atom_Numbers[0] - 1)].X;
    // The first atom has no symmetry code, so the code of atom k is found at k - 1.
    for (std::size_t k = 1; k < x.size(); ++k) x[k] = Restraint_Position(job, r.Atom_Numbers[k], r.Sym_Codes[k - 1]);
    return x;
}

}  // namespace

float Cost_Dis_Restr(Thermova_Job& job, int moved) {
    auto& rs = RC::Restraints;
    return Restraint_Sum(rs.DFIX_Restraints, rs.Num_DFIX, moved, [&](const RC::DFIX_Record& r) {
        const auto x = Positions(job, r);
        return LTCX_Distances_Angles::Distance_In_Cell(x[0], x[1], job.Cell);
    });
}

float Cost_Ang_Restr(Thermova_Job& job, int moved) {
    auto& rs = RC::Restraints;
    return Restraint_Sum(rs.AFIX_Restraints, rs.Num_AFIX, moved, [&](const RC::AFIX_Record& r) {
        const auto x = Positions(job, r);
        // The middle atom is the vertex: both vectors start there. They are made Cartesian first,
        // since the cell axes need not be at right angles.
        const Vec3<float> u = Cartesian(job, Minus(x[0], x[1]));
        const Vec3<float> w = Cartesian(job, Minus(x[2], x[1]));
        return LTCX_Distances_Angles::Angle_Between_Vectors_R(u, w);
    });
}

float Cost_Tor_Restr(Thermova_Job& job, int moved) {
    auto& rs = RC::Restraints;
    return Restraint_Sum(rs.TFIX_Restraints, rs.Num_TFIX, moved, [&](const RC::TFIX_Record& r) {
        const auto x = Positions(job, r);
        return LTCX_Distances_Angles::Dihedral_Angle(Cartesian(job, x[0]), Cartesian(job, x[1]),
                                                     Cartesian(job, x[2]), Cartesian(job, x[3]));
    }, true);
}

// ---- contact terms ------------------------------------------------------------

float Cost_Coordination(const Thermova_Job& job) {
    double sum = 0.0;
    for (int i = 0; i < job.Bv_Conf_List.N_Atoms; ++i) {
        const auto& a = job.Bv_Conf_List.Atom[std::size_t(i)];
        // A target below 0.001 means that the atom takes no part.
        if (a.Free[3] >= 0.001f) sum += std::fabs(a.Free[3] - a.Free[2]);
    }
    return float(sum * job.Coord_Norm);
}

float Cost_Anti_Bump(const Thermova_Job& job) {
    const auto& t = LTCX_Distances_Angles::Coord_Tables;
    double sum = 0.0;
    for (int i = 1; i <= job.Bv_Conf_List.N_Atoms; ++i) {
        const std::string si = LTCX_Text::Fixed_Text(job.Bv_Conf_List.Atom[std::size_t(i - 1)].Chem_Symbol, 2);
        for (int s = 1; s <= t.Count(i); ++s) {
            const int j = t.Atom(s, i);
            const std::string sj = LTCX_Text::Fixed_Text(job.Atm.Atom[std::size_t(j - 1)].Chem_Symbol, 2);
            // Keeps the division finite when two atoms coincide.
            const double d = std::max(t.Dist(s, i), 1.0e-4f);
            for (const Anti_Bump_Type& r : job.Anti_Bump_Relation) {
                // There is no cut at Dmin: with 2.5 and power 6 a contact at 2.0 adds about 3.8,
                // and one at 3.0 still adds about 0.33. How far the sum reaches is set by the
                // distance tables.
                if ((si == r.Spec1 || si == r.Spec2) && (sj == r.Spec1 || sj == r.Spec2))
                    sum += std::pow(r.Dmin / d, r.Power);
            }
        }
    }
    return float(sum);
}

// ---- the procedure ------------------------------------------------------------

void General_Cost_Function(Thermova_Job& job, std::span<const float> v, float& cost) {
    auto& vec = RC::Vectors;
    const int np = vec.Num_Refined;
    int changed = 0, p = 0;
    float largest = 0.0f;
    for (int i = 0; i < np; ++i) {
        // The shift is taken from the values of the previous call, not from the starting ones,
        // since the next lines overwrite them. v must hold at least np values.
        const float shift = v[std::size_t(i)] - vec.Refined_Value[std::size_t(i)];
        vec.Refined_Shift[std::size_t(i)] = shift;
        vec.Refined_Value[std::size_t(i)] = v[std::size_t(i)];
        // Smaller shifts are stored but not counted. A call in which nothing counts as changed
        // leaves moved at 0 and takes the full path.
        if (std::fabs(shift) > 1.0e-5f) {
            ++changed;
            if (std::fabs(shift) > largest) {
                largest = std::fabs(shift);
                p = i + 1;
            }
        }
    }
    // The cheap path needs the tables of a full evaluation and a parameter
    // that moves one atom only; anything else is recomputed whole.
    int moved = 0;
    // p is a code number counting from 1, as Code_Atom expects. If the owners were never set the
    // list is too short for p, and the full path is taken.
    if (changed == 1 && job.Full_Done && std::size_t(p) < job.Code_Atom.size()) moved = job.Code_Atom[std::size_t(p)];

    const bool diffraction = job.Icost[C_F2] || job.Icost[C_Fobs] || job.Icost[C_FoFc] || job.Icost[C_Prof] ||
                             job.Icost[C_WProf];
    const bool neighbours = job.Icost[C_BVS] || job.Icost[C_Coulomb] || job.Icost[C_Bump];
    if (moved == 0) {
        ++job.Full_Calls;
        RC::Vector_To_Atom_Params(job.Atm, "V");
        if (diffraction) {
            // The grouped powder term uses the wavelength of its observations, the others that of
            // the job. A value that is not positive is passed on as no wavelength.
            const float lambda = job.Icost[C_FoFc] ? job.Lambda_Obs : job.Lambda;
            LTCX_Structure_Factors::STRUCTURE_FACTORS(
                job.Hkl_Tables, job.Atm, job.SpG, job.Hkl, job.Radiation,
                lambda > 0.0f ? std::optional<float>(lambda) : std::nullopt);
        }
        if (neighbours)
            LTCX_Distances_Angles::Set_Distance_Table(job.Max_Coor, job.Dmax, job.Cell, job.SpG, job.Atm);
        // Set after the tables have been built, because the partial path updates them in place.
        job.Full_Done = true;
    } else {
        ++job.Partial_Calls;
        RC::Vector_To_Atom_Params(job.Atm, "s");
        if (diffraction) {
            const int list[1] = {moved};
            LTCX_Structure_Factors::MODIFY_SF(job.Hkl_Tables, job.Hkl, job.Atm, job.SpG, list, 1,
                                              job.Code_Thermal[std::size_t(p)] ? "TH" : "CO", job.Radiation);
        }
        // A change of occupancy or of an isotropic parameter moves no atom, so the distances stay
        // valid and the update is skipped.
        if (neighbours && !job.Code_Thermal[std::size_t(p)])
            LTCX_Distances_Angles::Set_Partial_Distance_Table(moved, job.Max_Coor, job.Dmax, job.Cell, job.SpG,
                                                              job.Atm);
    }

    double total = 0.0;
    // Cost_Part keeps the unweighted value for the report, while the weight goes into the total
    // only.
    auto add = [&](int k, float value) {
        job.Cost_Part[std::size_t(k)] = value;
        total += double(job.Wcost[std::size_t(k)]) * value;
    };
    if (job.Icost[C_F2]) add(C_F2, Cost_F2obs_F2cal(job));
    if (job.Icost[C_Fobs]) add(C_Fobs, Cost_Fobs_Fcal(job));
    if (job.Icost[C_Dis]) add(C_Dis, Cost_Dis_Restr(job, moved));
    if (job.Icost[C_Ang]) add(C_Ang, Cost_Ang_Restr(job, moved));
    if (job.Icost[C_Tor]) add(C_Tor, Cost_Tor_Restr(job, moved));
    namespace BV = LTCX_BVS_Energy_Calc;
    if (job.Icost[C_BVS]) {
        float c = 0.0f;
        BV::Cost_BVS(job.Bv_Conf_List, c);
        add(C_BVS, c);
    }
    if (job.Icost[C_Coulomb]) {
        float c = 0.0f, rep = 0.0f;
        BV::Cost_BVS_CoulombRep(job.Bv_Conf_List, c, rep);
        // With the bond-valence term active its mismatch is counted there
        // already: this term then adds only its repulsion.
        if (job.Icost[C_BVS]) {
            job.Cost_Part[C_Coulomb] = rep;
            total += double(job.Wcost[C_Coulomb]) * rep;
        } else {
            // Here the mismatch is charged under the bond-valence index although that term is off.
            // Its weight is the first of the two read after the Coulomb name.
            add(C_BVS, c);
            add(C_Coulomb, rep);
        }
    }
    if (job.Icost[C_FoFc]) add(C_FoFc, Cost_FoFc_Powder(job));
    if (job.Icost[C_Coord]) add(C_Coord, Cost_Coordination(job));
    if (job.Icost[C_Bump]) add(C_Bump, Cost_Anti_Bump(job));
    if (job.Icost[C_Prof]) add(C_Prof, Cost_Powder_Profile(job));
    if (job.Icost[C_WProf]) add(C_WProf, Cost_Powder_Profile(job));
    cost = float(total);
}

}  // namespace Thermova
