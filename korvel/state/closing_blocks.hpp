// The closing blocks of the control file: the soft constraints of each
// phase, the limits of selected parameters, the Monte Carlo, annealing and
// single-crystal calculation parameters and the linear restraints.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

inline constexpr int Max_Soft_Constraints = 500;   // of each kind, per phase
inline constexpr int Max_Linear_Restraints = 30;
inline constexpr int Max_Restraint_Terms = 10;
inline constexpr int Max_Real_Imag_Coeff = 12;

struct Distance_Constraint {
    std::array<std::string, 2> Label{};   // 6 characters
    int Op = 0;                           // operator applied to atom 2
    std::array<float, 3> T{};
    float Dist = 0.0f, Sigma = 0.0f;
    std::array<int, 2> Atom{};            // run-wide atom numbers of the labels, 0 not found
    bool operator==(const Distance_Constraint&) const = default;
};

struct Angle_Constraint {
    std::array<std::string, 3> Label{};   // 4 characters as read
    int Op2 = 0, Op3 = 0;
    std::array<float, 3> T2{}, T3{};
    float Angle = 0.0f, Sigma = 0.0f;
    std::array<int, 3> Atom{};
    bool operator==(const Angle_Constraint&) const = default;
};

struct Moment_Constraint {
    std::string Label;
    float Moment = 0.0f, Sigma = 0.0f;
    bool operator==(const Moment_Constraint&) const = default;
};

struct Soft_Constraints {
    std::vector<Distance_Constraint> Dist;
    std::vector<Angle_Constraint> Ang;
    std::vector<Moment_Constraint> Mom;
    bool operator==(const Soft_Constraints&) const = default;
};

// One line of the limits block; the limits also go to PARAM_ARRAYS by number.
struct Limit_Line {
    int Number = 0;
    float Low = 0.0f, High = 0.0f, Step = 0.0f;
    bool Negative_Step = false;
    int Bound_Cond = 0;
    std::string Name;                     // 8 characters as read
    bool operator==(const Limit_Line&) const = default;
};

struct Search_Params {
    int Nconfg = 0, Nsolu = 0, Num_Ref = 0, Nscalef = 0, NAlgor = 0;   // Nconfg is NCyclM for annealing
    float T_ini = 0.0f, Anneal = 0.0f, Accept = 0.0f;
    bool Accept_Negative = false;
    int NumTemps = 0, NumThCyc = 0, InitConf = 0;
    std::array<int, 8> Seed_Random{};
    int ISwap = 0, Var_Real_Imag = 0;
    std::array<int, Max_Real_Imag_Coeff> Real_Imag_Coeff{};
    bool operator==(const Search_Params&) const = default;
};

struct Sxtal_Calc_Params {
    float Lambda = 0.0f;
    int itypd = 0, ipow = 0;
    float Polarp = 0.0f, Polarm = 0.0f;
    bool UB_Given = false;
    std::array<std::array<float, 3>, 3> UB{};
    bool operator==(const Sxtal_Calc_Params&) const = default;
};

struct Linear_Restraint {
    std::string Id;                       // 14 characters
    int N = 0;
    float Value = 0.0f, Sigma = 0.0f;
    std::array<float, Max_Restraint_Terms> Coeff{};
    std::array<int, Max_Restraint_Terms> Param{};
    float Calc = 0.0f;                    // current calculated value, set by the refinement
    // The value of each term's parameter that Calc was formed from (0 for a
    // parameter not refined), for the equation of the listing.
    std::array<float, Max_Restraint_Terms> Term{};
    bool operator==(const Linear_Restraint&) const = default;
};

// What the restraints of a cycle leave for the listings. Per kind of a
// phase: the sums over the restraints applied (Sum_wr2 = sum w r^2, Sum_r2 =
// sum r^2), their count, and Mean = Sum_wr2 / Count, Rms = sqrt(Sum_r2 /
// Count) (both 0 when nothing was applied).
struct Restraint_Sums {
    float Sum_wr2 = 0.0f, Sum_r2 = 0.0f, Mean = 0.0f, Rms = 0.0f;
    int Count = 0;
    bool operator==(const Restraint_Sums&) const = default;
};
// A restrained moment: restraint j (1-based) of the phase on atom A.
struct Restrained_Moment {
    int j = 0, A = 0;
    float Calc = 0.0f;
    bool operator==(const Restrained_Moment&) const = default;
};
struct Soft_Results {
    std::vector<float> Dist_Calc, Ang_Calc;   // per restraint, 0 when not applied
    std::vector<Restrained_Moment> Mom;       // in the order of the phase's atoms
    Restraint_Sums Dist, Ang, Mom_Sums;
    bool operator==(const Soft_Results&) const = default;
};

struct Closing_Blocks {
    std::array<Soft_Constraints, NPHT> soft{};   // soft[p - 1]
    std::array<Soft_Results, NPHT> soft_calc{};  // the last cycle's values of soft[p - 1]
    std::vector<Limit_Line> limits;
    Search_Params search;
    // The costs of the configurations a search keeps, best first (SOLUC
    // holds their values); an empty rank holds a huge value.
    std::array<float, NSOL> RF2_LIST{};
    Sxtal_Calc_Params sxtal;
    std::vector<Linear_Restraint> restraints;
    // The linear restraints' share of chi2 in the last cycle, sum w (t - v)^2.
    float Linear_Chi2 = 0.0f;
    bool operator==(const Closing_Blocks&) const = default;
};

}  // namespace Korvel
