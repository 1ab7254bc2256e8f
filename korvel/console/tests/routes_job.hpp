// The jobs of route_files.hpp run in the process with a tap on the set-up
// and on the output step that keeps each reflection's F^2.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "console/tests/route_files.hpp"
#include "console/tests/run_kv2k.hpp"
#include "data/data.hpp"
#include "math/fixed_text.hpp"
#include "run/run_job.hpp"
#include "state/code_numbering.hpp"
#include "state/console_hooks.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/entry_points.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

// One reflection as the run left it: phase, indices, vector number (or
// the magnetic flag of a Shubnikov phase), F^2 and its magnetic part, d.
struct Route_Reflection {
    int phase = 0, h = 0, k = 0, l = 0, v = 0;
    float F2 = 0.0f, magnetic = 0.0f, d = 0.0f;
};
using Reflection_Key = std::array<int, 4>;

// The integrated intensities of reflections `refl` (their F^2, sigma 1 %),
// with the propagation vectors kvec of the phase.
inline std::string Intensity_File(const std::vector<Route_Reflection>& refl,
                                  const std::vector<std::array<double, 3>>& kvec) {
    const bool k = !kvec.empty();
    std::string t = "F2 of the phase at constant wavelength\n";
    t += k ? "(4i4,2f14.4,i4,3f8.4)\n" : "(3i4,2f14.4,i4,3f8.4)\n";
    t += "!  Lambda  Itypdata  iPow\n  1.5000  0  0\n";
    if (k) {
        t += Fmt("%4d\n", int(kvec.size()));
        for (std::size_t i = 0; i < kvec.size(); ++i)
            t += Fmt("%4d%10.5f%10.5f%10.5f\n", int(i + 1), kvec[i][0], kvec[i][1], kvec[i][2]);
    }
    for (const Route_Reflection& r : refl) {
        const double f2 = r.F2, sigma = 0.01 * f2 + 1.0e-3;
        t += k ? Fmt("%4d%4d%4d%4d%14.4f%14.4f%4d\n", r.h, r.k, r.l, r.v, f2, sigma, 1)
               : Fmt("%4d%4d%4d%14.4f%14.4f%4d\n", r.h, r.k, r.l, f2, sigma, 1);
    }
    return t;
}

// The Laue reflections of `refl` (their F^2, sigma 1 %) of a phase of
// orthogonal axes a, b, c (d from the indices with their propagation vector
// kvec), all at 1.2 A.
inline std::string Laue_File(const std::vector<Route_Reflection>& refl, const std::vector<std::array<double, 3>>& kvec,
                             const double* cell) {
    std::string t = "F2 of the phase at constant wavelength\n";
    for (const Route_Reflection& r : refl) {
        std::array<double, 3> g{double(r.h), double(r.k), double(r.l)};
        if (r.v > 0 && std::size_t(r.v) <= kvec.size())
            for (int i = 0; i < 3; ++i) g[std::size_t(i)] += kvec[std::size_t(r.v - 1)][std::size_t(i)];
        const double q = std::pow(g[0] / cell[0], 2) + std::pow(g[1] / cell[1], 2) + std::pow(g[2] / cell[2], 2);
        if (!(q > 0.0)) continue;
        const double f2 = r.F2, sigma = 0.01 * f2 + 1.0e-3, d = 1.0 / std::sqrt(q);
        t += kvec.empty() ? Fmt("%4d%4d%4d %14.4f %12.4f 0 %10.6f 0 0 %9.6f 0 0\n", r.h, r.k, r.l, f2, sigma, d, 1.2)
                          : Fmt("%4d%4d%4d%4d %14.4f %12.4f 0 %10.6f 0 0 %9.6f 0 0\n", r.h, r.k, r.l, r.v, f2, sigma, d, 1.2);
    }
    return t;
}

// The control file with field `index` (from 0) of the line after the
// heading that starts with `heading` set to `value`.
inline std::string With_Field(std::string text, const std::string& heading, int index, int value) {
    const std::size_t h = text.find(heading);
    EXPECT_NE(h, std::string::npos) << heading;
    if (h == std::string::npos) return text;
    const std::size_t from = text.find('\n', h) + 1, to = text.find('\n', from);
    std::istringstream in(text.substr(from, to - from));
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    EXPECT_LT(std::size_t(index), fields.size());
    if (std::size_t(index) >= fields.size()) return text;
    fields[std::size_t(index)] = std::to_string(value);
    std::string line;
    for (const std::string& f : fields) line += Fmt(" %3s", f.c_str());
    return text.replace(from, to - from, line);
}

// The powder multiplicity of h k l in the point group 4/mmm of the route
// fixtures' tetragonal cell: its distinct images, counted by hand.
inline int Tetragonal_Multiplicity(int h, int k, int l) {
    std::vector<std::array<int, 3>> eq;
    for (int swap = 0; swap < 2; ++swap)
        for (int sh : {1, -1})
            for (int sk : {1, -1})
                for (int sl : {1, -1}) eq.push_back({sh * (swap ? k : h), sk * (swap ? h : k), sl * l});
    std::sort(eq.begin(), eq.end());
    return int(std::unique(eq.begin(), eq.end()) - eq.begin());
}

struct Route_Run {
    int exit = -1;
    std::string console;
    std::vector<Route_Reflection> start;   // after the set-up
    std::vector<Route_Reflection> final;   // at the output step
    std::vector<float> ycalc;
    std::vector<float> intensities;   // F^2 of the integrated reflections, as the intensity file lists them
    std::map<std::string, Parameter> params;
    std::map<Reflection_Key, Route_Reflection> By_Key() const {
        std::map<Reflection_Key, Route_Reflection> m;
        for (const Route_Reflection& r : final) m[{r.h, r.k, r.l, r.v}] = r;
        return m;
    }
};

inline std::vector<Route_Reflection> Pattern_Reflections(const Job_State& j) {
    std::vector<Route_Reflection> out;
    int nref = 0;
    for (int q = 1; q <= NPHT; ++q) nref += j.data.NREF(q, 1);
    const float* mag = Cycle_Access::Fmag2_Column(j, 1);
    for (int i = 1; i <= std::min(nref, j.dims.MaxREFLX); ++i) {
        const Decoded_Reflection d = Decode_Reflection(j.work.refl.IREFS(std::size_t(i - 1), 0));
        out.push_back({d.phase, d.h, d.k, d.l, j.work.refl.IHKL(std::size_t(i - 1), 0),
                       j.work.refl.FF(std::size_t(i - 1), 0), mag ? mag[i - 1] : 0.0f,
                       j.work.refl.REFS(std::size_t(i - 1), 3, 0)});
    }
    return out;
}

// kv2k on code.kvc (and `data` when given), input closed; `bind` may bind
// routines of the job first.
inline Route_Run Run_Route(const std::string& code, const std::string& data = "",
                           const std::function<void(Job_State&)>& bind = {}) {
    Route_Run r;
    std::ostringstream console;
    std::istringstream closed_input;
    auto job = Console_Job(console, closed_input);
    if (bind) bind(*job);
    auto write_out = job->entry_points.WRITE_OUT;
    job->entry_points.WRITE_OUT = [&r, write_out](Job_State& j) {
        write_out(j);
        r.start = Pattern_Reflections(j);
    };
    auto exput = job->entry_points.EXPUT;
    job->entry_points.EXPUT = [&r, exput](Job_State& j, int nphases) {
        r.final = Pattern_Reflections(j);
        const int npts = j.setup.pattern[0].NPTS;
        const float* p = j.work.point.YC.data.data();
        r.ycalc.assign(p, p + npts);
        int nint = 0;
        for (int ph = 1; ph <= j.kvc.Nph; ++ph) nint += j.int_data.At(1, ph).Nref;
        for (int i = 1; i <= nint; ++i) r.intensities.push_back(j.work.refl.FF(std::size_t(j.dims.MaxREFLX - i), 0));
        exput(j, nphases);
        const auto& pa = j.work.param;
        for (int n = 1; n <= j.codes.NUM_LSQ_PARAMS; ++n)
            r.params[std::string(LTCX_Text::Trimmed(pa.NAMPAR(std::size_t(n - 1))))] = {pa.VALX(std::size_t(n)),
                                                                                    pa.SVALX(std::size_t(n))};
    };
    std::vector<std::string> args{code};
    if (!data.empty()) args.push_back(data);
    r.exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    r.console = console.str();
    return r;
}

// The phase of fixture `name` simulated on kind k, in the current folder.
inline Route_Run Simulate_Route(const std::string& name, const Data_Kind& k) {
    const std::string code = name + "_sim" + std::to_string(k.uni) + std::to_string(k.opt);
    std::ofstream(code + ".kvc") << Route_Control_File(Route_Fixture(name), k, true);
    return Run_Route(code);
}

}  // namespace Korvel::Testing
