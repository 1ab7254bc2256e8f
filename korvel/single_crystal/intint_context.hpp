// What the integrated-intensity cycle, the intensities without normal matrix
// and the agreement factors share about one phase of a pattern: its slots,
// scales and domain fractions, lambda/2 and metric.
#pragma once

#include <array>
#include <vector>

#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

struct Job_State;

// What the reflections of one phase share.
struct Phase_Context {
    int n = 1, P = 1, top = 0, count = 0;
    bool half = false, flipping = false, domains = false;
    float x = 0.0f, lambda = 0.0f;
    int x_code = 0, N = 0;
    float scale = 0.0f;
    int scale_code = 0;
    std::array<float, 25> sval{}, f{};     // by reflection code
    std::array<int, 25> scode{}, fcode{};
    std::array<float, 6> metric{};         // Cell_A..Cell_F
    Stfac_Args base;
};

// The context of phase P in pattern n; with `domains` a phase with domain
// fractions scales its reflections by Scale x fraction (the last fraction
// the complement of the others).
Phase_Context Make_Context(const Job_State& job, int n, int P, bool domains);
// The position H (indices plus the propagation vector of IHKL), the integer
// indices and s2 = (sin(theta)/lambda)^2 from the metric of slot r.
void Int_Reflection_Vector(const Job_State& job, const Phase_Context& c, int r, std::array<int, 3>& ihkl,
                           std::array<float, 3>& H, float& s2);
// The pending extinction warning, written once and cleared (a later cycle
// reports only its own).
void Finish_Extinction_Warnings(Job_State& job);
// The scale of reflection code d (0 for a code no scale or domain serves).
float Scale_Of(const Phase_Context& c, int d);
// sigma of the |F|obs of one member of an observation: a reflection, or one
// of a group whose observed value `fobs` (sigma `sigma`) is shared in
// proportion to the calculated values, their sum `G` in the observation's
// scale. The member's share of sigma(F^2) in the absolute scale, FC^2 sigma
// / G, propagated to |F|obs = FC sqrt(fobs / G) by sigma(F) = sigma(F^2) /
// (2 F), so that a SHELX file's sigma(F) does not hang on the data's scale;
// for a weak observation (fobs below sigma), where that quotient has no
// bound, the share of sigma(F^2) itself, as cctbx converts by the CRYSTALS
// rule. 0 without a calculated value.
double Sigma_F_Of_Member(double fc, double fobs, double sigma, double G);
// The harmonic slot of each reflection of phase c (visiting order) from the
// pattern's running counter; 0 where none.
void Harmonic_Slots(const Job_State& job, const Phase_Context& c, int total, int& counter, std::vector<int>& hm);
// The same for phase k, counted over the phases before it as the cycle does.
void Intint_Harmonic_Slots(const Job_State& job, int n, int k, std::vector<int>& hm);

}  // namespace Korvel
