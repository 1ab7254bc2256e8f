// A constant-wavelength pattern of one profile-matching phase for the tests
// of the general width and profile routines: a slightly distorted cubic
// cell, a few reflections (one of them special, one a satellite), every
// parameter kind refined under its own number, and the two passes run
// directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "data/data.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

// One refined quantity and the way to move it for a difference. Its place in Cw_Pattern::params,
// counted from 1, is its parameter number, so entry p of the list belongs to derivative column p.
// The accessors capture just an index and look up the job they are handed.
struct Cw_Param {
    std::string name;
    std::function<float&(Job_State&)> value;
    float step;
    // Parameters whose value is not one number (the wavelength pair).
    std::function<void(Job_State&, float)> shift;
};

// The constructor fills one job, which tests may then alter before a run. Compute calls the width
// and profile routines itself and returns their results, while Point_Pass goes through
// POINTS_PROFILE_CW and the routines stored in the job, so the two paths can be compared.
struct Cw_Pattern {
    // At steps of 0.02 from 25, the 1251 points end at 50 degrees, a range that holds the peaks of
    // all five reflections.
    static constexpr int Npts = 1251;
    int code;
    int nref = 0;
    std::vector<Cw_Param> params;
    std::unique_ptr<Cycle_Job> cj;
    // The calculation modes' pair that Compute runs.
    Cw_Variant variant = Cw_Variant::General;

    Job_State& job() { return **cj; }
    float& Slot(int s) { return job().phase_params.value[Phase_Params::Index(1, s, 1)]; }

    Cw_Pattern(int profile_code, bool asym, bool sycos_2theta, bool two_wavelengths, int nparam_extra = 0)
        : code(profile_code) {
        cj = std::make_unique<Cycle_Job>(1, Npts, 60 + nparam_extra, 40, 80 + nparam_extra);
        Job_State& j = job();
        auto& pf = j.patt.pattern[0];
        pf.Job = 0;
        pf.Nor = 0;
        pf.Wdt = 8.0f;
        // Asymmetry acts below this angle, so 180 turns it on for the whole pattern and 0 turns it
        // off.
        pf.AsyLim = asym ? 180.0f : 0.0f;
        pf.Debye_Scherrer = sycos_2theta;
        pf.Lambda1 = 1.54056f;
        pf.Lambda2 = two_wavelengths ? 1.54439f : 0.0f;
        pf.Ratio = 0.5f;
        pf.Ratio_Sign = two_wavelengths ? 1 : 0;   // the second wavelength's own U, V, W
        // The lists below hand out 46 numbers, and NUM_LSQ_PARAMS has to cover them, since it sets
        // the length of the derivative rows.
        j.kvc.Num_Refined = j.codes.NUM_LSQ_PARAMS;
        for (int i = 1; i <= Npts; ++i) cj->TXV(i, 1) = 25.0f + 0.02f * float(i - 1);
        j.phase.In_Pattern(1, 1).Contribution = 1;
        j.phase.In_Pattern(1, 1).Npr = code;
        j.phase.In_Pattern(1, 1).Ph_Shift = 1;
        j.stfac.phase[0].Jbt = 2;
        j.phase.phase[0].Str = 1;
        j.profile.phase[0].Strain_Model = 1;   // the 15 quartic terms
        j.profile.phase[0].Size_Model = 30;    // the 6 quadratic terms
        j.crystal.phase[0].Kvec = {{0.5f, 0.5f, 0.5f}};
        j.codes.Kvec[0].number = {{0, 0, 0}};
        j.codes.Kvec[0].code = {{1.0f, -1.0f, 1.0f}};

        // Every kind gets a value and a number.
        auto slot = [&](const std::string& name, int s, float v, float step) {
            // The entry is pushed before the number is stored, so the list's new size is the
            // 1-based number of this parameter. Reversing the two would shift every number by one
            // against the derivative columns.
            Slot(s) = v;
            params.push_back({name, [s](Job_State& jj) -> float& {
                                  return jj.phase_params.value[Phase_Params::Index(1, s, 1)];
                              }, step, {}});
            j.phase_params.number[Phase_Params::Index(1, s, 1)] = int(params.size());
        };
        auto global = [&](const std::string& name, int g, float v, float step) {
            cj->Global(g, 1) = v;
            params.push_back({name, [g](Job_State& jj) -> float& {
                                  return jj.globals.value[Pattern_Globals::Index(g, 1)];
                              }, step, {}});
            cj->Global_Number(g, 1) = int(params.size());
        };
        const float a = 5.43f;
        slot("Scale", 1, 0.01f, 1.0e-4f);
        slot("U", 3, 0.02f, 1.0e-3f);
        slot("V", 4, -0.01f, 1.0e-3f);
        slot("W", 5, 0.012f, 5.0e-4f);
        slot("Cell_A", 6, 1.0f / (a * a), 1.0e-6f);
        // B and C differ from A by one percent either way, so exchanging two cell coefficients
        // changes the peak positions.
        slot("Cell_B", 7, 1.0f / (a * a) * 1.01f, 1.0e-6f);
        slot("Cell_C", 8, 1.0f / (a * a) * 0.99f, 1.0e-6f);
        slot("Cell_D", 9, 0.001f, 1.0e-6f);
        slot("Cell_E", 10, -0.0008f, 1.0e-6f);
        slot("Cell_F", 11, 0.0005f, 1.0e-6f);
        slot("Asy1", 14, 0.05f, 1.0e-3f);
        slot("X", 15, 0.002f, 1.0e-4f);
        slot("Y", 16, 0.03f, 1.0e-3f);
        // Code 6 builds its exponent m from Shape1 and the width pass refuses a small m, hence the
        // larger start value.
        slot("Shape1", 17, code == 6 ? 1.5f : 0.4f, 1.0e-2f);
        slot("Strain1", 18, 0.1f, 0.01f);
        slot("LorStr", 33, 0.3f, 1.0e-2f);
        slot("GauSiz", 34, 0.002f, 1.0e-4f);
        slot("Asy2", 35, 0.02f, 1.0e-3f);
        slot("Asy3", 36, 0.03f, 1.0e-3f);
        slot("Asy4", 37, -0.01f, 1.0e-3f);
        slot("S_L", 41, 0.02f, 1.0e-4f);
        slot("D_L", 42, 0.015f, 5.0e-4f);
        slot("U2", 43, 0.025f, 1.0e-3f);
        slot("V2", 44, -0.012f, 1.0e-3f);
        slot("W2", 45, 0.013f, 5.0e-4f);
        slot("Ur", 46, 0.02f, 1.0e-3f);
        slot("Vr", 47, -0.01f, 1.0e-3f);
        slot("Wr", 48, 0.015f, 5.0e-4f);
        slot("Etar0", 49, 0.5f, 1.0e-2f);
        slot("Xr", 50, 0.001f, 1.0e-4f);
        slot("Size1", 51, 0.1f, 0.01f);
        slot("Zero_ph", 95, 0.01f, 1.0e-3f);
        slot("SyCos_ph", 96, 0.01f, 1.0e-3f);
        slot("SySin_ph", 97, -0.01f, 1.0e-3f);
        slot("DHG2_ref", 98, 0.001f, 1.0e-3f);
        slot("DHLo_ref", 99, 0.002f, 1.0e-3f);
        slot("Shft_ref", 100, 0.01f, 1.0e-3f);
        slot("DUS1_ref", 101, 0.001f, 1.0e-3f);
        slot("DYG2_ref", 102, 0.001f, 1.0e-3f);
        global("Zero", 1, 0.02f, 1.0e-3f);
        global("SyCos", 2, 0.01f, 1.0e-3f);
        global("SySin", 3, -0.01f, 1.0e-3f);
        global("Lambda", 9, 0.0f, 1.0e-5f);
        // The global's stored value stays 0; a shift scales both wavelengths by one factor and so
        // keeps their ratio. A step of 1e-5 moves Lambda1 by 1e-5 and Lambda2 by about 1.0025e-5,
        // and an absent second wavelength stays 0. Putting the value back does not undo this: the
        // caller must restore the pattern entry.
        params.back().shift = [](Job_State& jj, float d) {
            auto& p = jj.patt.pattern[0];
            const float r = (p.Lambda1 + d) / p.Lambda1;
            p.Lambda1 *= r;
            p.Lambda2 *= r;
        };
        for (int c = 0; c < 3; ++c) {
            params.push_back({"Kvec" + std::to_string(c + 1),
                              [c](Job_State& jj) -> float& { return jj.crystal.phase[0].Kvec[0][std::size_t(c)]; },
                              1.0e-4f, {}});
            // A negative code moves the component against the parameter.
            if (c == 1) params.back().shift = [](Job_State& jj, float d) { jj.crystal.phase[0].Kvec[0][1] -= d; };
            // The number is set here, replacing the 0 given earlier, while the codes 1, -1, 1
            // stay. The derivative of the second component is therefore taken against a parameter
            // that lowers it.
            j.codes.Kvec[0].number[0][std::size_t(c)] = int(params.size());
        }

        // (111), (200) special, (210), (220) and the satellite (111)+k.
        struct R { int h, k, l, ihkl; bool special; };
        // The second wavelength repeats the same five reflections after the first set, so nref
        // ends at 5 or 10.
        for (int w = 1; w <= (two_wavelengths ? 2 : 1); ++w)
            for (R r : {R{1, 1, 1, 0, false}, R{2, 0, 0, 0, true}, R{2, 1, 0, 0, false}, R{2, 2, 0, 0, false},
                        R{1, 1, 1, 1, false}}) {
                const int k = ++nref;
                ++j.data.NREF(1, 1);
                cj->Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(r.h, r.k, r.l, w, 1);
                cj->Refl(j.work.refl.IHKL, k, 1) = r.ihkl;
                // Intensities rise with k, 1000 for the first reflection and 5000 for the
                // satellite, so a mix-up of reflections shows in the profile.
                cj->Refl(j.work.refl.FF, k, 1) = 1000.0f * float(k);
                cj->REFS(k, 3, 1) = w == 2 ? 0.5f : 1.0f;
                if (r.special) {
                    cj->Refl(j.work.refl.SPEC_REF, k, 1) = 1;
                    // 98 is the slot of DHG2_ref, the first of the consecutive slots 98 to 102
                    // filled above for the special reflection.
                    cj->Refl(j.work.refl.ICOD, k, 1) = 98;
                }
            }
    }

    int Nparam() { return job().codes.NUM_LSQ_PARAMS; }

    // YC of every point, and the derivative rows when asked (point fastest).
    // Dense: the rows in dense form and the lane records, as the cycle's
    // point pass gives them.
    std::vector<float> Compute(std::vector<float>* deriv = nullptr, bool dense = false) {
        Job_State& j = job();
        std::vector<Width_Result> w(static_cast<std::size_t>(nref));
        // The widths come first because the profile reads them through the context, and they are
        // worked out again at each call so that a shifted parameter reaches both passes.
        for (int k = 1; k <= nref; ++k) Refl_Widths_Cw_Variant(j, k, 1, w[std::size_t(k - 1)], variant);
        Point_Context ctx;
        ctx.nparam = Nparam();
        ctx.widths = w.data();
        ctx.nwidths = nref;
        std::vector<int> slot;
        // Declared outside the dense branch because the context keeps pointers to the rows and
        // records during the whole point loop.
        Dense_Rows rows;
        std::vector<Lane_Record> records(w.size());
        if (dense) {
            EXPECT_TRUE(Build_Dense_Rows(w, ctx.nparam, slot, rows));
            ctx.dense = &rows;
            ctx.dense_sum.resize(std::size_t(rows.stride));
            for (int k = 1; k <= nref; ++k) Fill_Lane_Record(j, k, 1, w[std::size_t(k - 1)], nullptr, records[std::size_t(k - 1)]);
            ctx.lane_records = records.data();
        }
        std::vector<float> yc(Npts), d(std::size_t(ctx.nparam));
        if (deriv) deriv->assign(std::size_t(Npts) * std::size_t(ctx.nparam), 0.0f);
        for (int i = 1; i <= Npts; ++i) {
            // The row is cleared for each point, or the contributions of the point before would be
            // carried into this one.
            std::fill(d.begin(), d.end(), 0.0f);
            ctx.deriv = d.data();
            yc[std::size_t(i - 1)] = Profile_Cw_Variant(j, i, 1, cj->TXV(i, 1), 1, nref, ctx, variant);
            // Point i of column p lands at (i - 1) + Npts * p: the third point of the second
            // parameter is at 2 + 1251 = 1253.
            if (deriv)
                for (int p = 0; p < ctx.nparam; ++p) (*deriv)[std::size_t(i - 1) + std::size_t(Npts) * p] = d[std::size_t(p)];
        }
        return yc;
    }

    // What modes 1 and 5 leave out: special reflections, the satellite's
    // propagation vector and microstructure.
    void Plain_Reflections() {
        // With its IHKL at 0 the satellite becomes a second (111) on top of the first, so the
        // factors 1000 and 5000 add up there.
        Job_State& j = job();
        j.phase.phase[0].Str = 0;
        j.profile.phase[0].Strain_Model = 0;
        j.profile.phase[0].Size_Model = 0;
        for (int k = 1; k <= nref; ++k) {
            cj->Refl(j.work.refl.SPEC_REF, k, 1) = 0;
            cj->Refl(j.work.refl.IHKL, k, 1) = 0;
        }
    }

    // A custom shift replaces the plain addition. Callers go back by restoring the saved value, as
    // adding and then subtracting a step in single precision need not return to the start.
    void Shift(const Cw_Param& p, float d) {
        if (p.shift) p.shift(job(), d);
        else p.value(job()) += d;
    }

    // The cycle's point pass with the routines the job holds: every point
    // with every reflection in its range and counts of 100, from the same
    // intensity factors at every call (they follow the peak from the first
    // pass on); YC of every point, RJAC and VX.
    struct Pass {
        std::vector<float> yc, rjac, vx;
    };
    // The job's cycle_routines must already hold the pair for its mode. Repeated calls start from
    // the same state, which lets a test compare two routines bit by bit.
    Pass Point_Pass() {
        Job_State& j = job();
        for (int i = 1; i <= Npts; ++i) {
            cj->KR(i, 1) = Pack_KR(1, nref, j.dims.MaxREFLX);
            cj->Y(i, 1) = 100.0f, cj->VAR(i, 1) = 100.0f;
        }
        // RJAC and VX gather sums over the points, so what an earlier pass left would be added to
        // this one.
        std::fill(j.work.lsq.RJAC.data.begin(), j.work.lsq.RJAC.data.end(), 0.0f);
        std::fill(j.work.param.VX.data.begin(), j.work.param.VX.data.end(), 0.0f);
        // REFS is copied before the pass changes it and put back at the end; otherwise a second
        // pass would start from other intensity factors.
        const std::vector<float> refs(j.work.refl.REFS.data);
        bool neg_gauss = false, neg_lorentz = false;
        POINTS_PROFILE_CW(j, 1, neg_gauss, neg_lorentz);
        Pass p;
        for (int i = 1; i <= Npts; ++i) p.yc.push_back(cj->YC(i, 1));
        p.rjac = j.work.lsq.RJAC.data;
        p.vx = j.work.param.VX.data;
        j.work.refl.REFS.data = refs;
        return p;
    }
};

}  // namespace Korvel::Testing
