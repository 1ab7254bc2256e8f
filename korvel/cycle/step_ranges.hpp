// The values a step may take a parameter to where the factor it acts
// through has no slope at a special value, so that the Gauss-Newton step,
// solved with a derivative near 0 there, is far longer than its linear model
// holds for: the March-Dollase parameter G1 (no slope at 1 over a cubic
// star) and the axial-divergence asymmetry S_L and D_L (none at 0). The
// cycle's step holds such a parameter at the end of its range and solves the
// others again; the update stops what later cuts of the step left beyond it.
#pragma once

namespace Korvel {

struct Job_State;

struct Step_Range {
    bool limited = false;   // the slot is such a parameter, its value one the range is made for
    bool flat = false;      // a cubic phase's G1: the range is half the distance from 1
    float low = 0.0f, high = 0.0f;
    // Whether v lies within the range (to rounding).
    bool Holds(float v) const;
};

// The range from `before` of slot `slot` of phase k in pattern n; `determined`
// false where the data give the step no first-order information (see below).
//
// A March-Dollase G1 (slot Or1 of Nor 1, or the G1 of an axis of the
// multi-axial models): the factor (G1^2 cos^2 + sin^2 / G1)^(-3/2) is a
// smooth function of ln G1 with slope between -3 and 3/2, so within twice or
// half the value no reflection's factor changes by more than 8 in one step
// (a step from 1 to 10 changes them by up to 1000, far beyond the linear
// model; a G1 of 10 is an extreme texture, reached in a few steps where the
// data ask for it). Averaged over the equivalents of a form of a cubic
// phase, the factor has no slope at G1 = 1 for any reflection and any axis
// (its derivative there, -3/2 (3 cos^2 - 1), averages to 0 over a cubic
// star; so does the integrated model's, over 3 or more azimuth steps): near
// 1 the intensities move as (G1 - 1)^2, the derivative the step is solved
// with is 2 c (G1 - 1), and the linear model of a shift d is out by
// d / (2 (G1 - 1)) of itself. Where the data want texture, the misfit the
// texture leaves makes the step's fall from its gradient the same at any
// distance from 1, far above what the noise makes, and the step is
// taken within twice or half the value (from 0.999 over a pattern made with
// G1 = 0.8 the run reaches 0.800); where they want none, that fall is of the
// noise, and the step, a ratio of noise to a derivative near 0, is
// not to be taken: `determined` false, such a G1 may move by half its
// distance from 1 at most, where the model is out by a quarter, and so it
// comes to 1 by halves (from 1.0015 one step took it to 0.27 and Chi2 from
// 1.336 to 84).
//
// S_L and D_L of a shape with axial-divergence asymmetry in a
// constant-wavelength pattern: the asymmetric part of the peak grows as the
// square of (S + D) / L from a symmetric peak at 0, and below 0 they have no
// meaning (the shape refuses them): a step stops at twice or half the value
// (from 0.001 and 0.02 one step took S_L to 0.67 and D_L below 0, predicted
// to lower Chi2 from 1.34 to 1.23; it found 160).
Step_Range Slot_Step_Range(const Job_State& job, int k, int n, int slot, float before, bool determined = true);

}  // namespace Korvel
