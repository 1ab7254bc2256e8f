// The diffraction point group: the declared group checked against the cell
// and against the intensities at random trial points, or the group found
// from the rotation axes along c* and the mirrors containing c*.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Indexed by the group code minus 1, so the order is fixed: code 4 is MMM and code 10 is 6/MMM.
// GET_SYM never yields code 11.
constexpr std::array<const char*, 11> Group_Symbol = {"-1",  "2/M(1)", "2/M(2)", "MMM",   "-3",   "-3M",
                                                      "4/M", "4/MMM",  "6/M",    "6/MMM", "AXIAL"};

// Group names are stored blank-filled to 12 characters; a longer string would be cut. Trimmed
// undoes the filling for messages.
std::string Padded(std::string s) {
    s.resize(12, ' ');
    return s;
}

// For a string of blanks find_last_not_of returns npos, which is handled apart and gives an empty
// string.
std::string Trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The angle is in radians and the tolerance relative: one part in a million of 90 degrees, so
// 90.00005 passes and 90.0002 does not.
bool Right_Angle(const STACK_MODEL& m) { return std::fabs(m.cell_gamma - m.pi / 2.0) < (m.pi / 2.0) * 1.0e-6; }
bool Hex_Angle(const STACK_MODEL& m) {
    return std::fabs(m.cell_gamma - 2.0 * m.pi / 3.0) < (2.0 * m.pi / 3.0) * 1.0e-6;
}
// The factor 5.0e-7 on the sum is one part in a million of the mean side: for sides near 10 the
// difference may be up to 0.00001.
bool Equal_Sides(const STACK_MODEL& m) { return std::fabs(m.cell_a - m.cell_b) <= (m.cell_a + m.cell_b) * 5.0e-7; }

// The trials compute intensities: the set-up the intensity needs, on the
// model as it stands (the main set-up repeats it afterwards). A random
// sequence is drawn only after the symmetry is known, so its open positions
// (0) hold no layer yet: no intensity can be computed, and the tests run
// without trials (a declared group stays, an unknown one is -1).
bool Prepare_Trials(Strativ_Job& job) {
    const STACK_MODEL& m = job.model;
    // l_cnt is a floating-point count, so it is rounded, then capped to stay inside layer_seq.
    const long n = std::min<long>(std::lround(m.l_cnt), Max_Sequence);
    if (m.explicit_ && m.random_stacking)
        for (long p = 0; p < n; ++p)
            if (m.layer_seq[std::size_t(p)] < 1) {
                // With zero trials TST_ROT and TST_MIR return false without computing anything and
                // leave ok alone. Returning true here keeps this case apart from a failed set-up.
                job.engine.n_sym_trials = 0;
                return true;
            }
    // The first step that returns false ends the set-up, and both callers turn that into ok =
    // false.
    if (!GET_G(job)) return false;
    SET_RECIP_METRIC(job);
    INIT_TRANS_FACTORS(job);
    if (!Prepare_Model(job)) return false;
    return THRESH(job);
}

// The intensities at a point and its images; false when a trial fails it.
template <std::size_t N>
bool Compare(Strativ_Job& job, const std::array<std::array<int, 2>, N>& pts, double l, bool& ok,
             const char* routine) {
    // Works in the engine's single shared work area, so trials must run one after another. A false
    // result means either a broken symmetry or a failed intensity; only ok tells them apart.
    Engine_Storage& e = job.engine;
    Point_Work& w = *e.work;
    std::array<double, N> x{};
    double mean = 0.0;
    for (std::size_t p = 0; p < N; ++p) {
        x[p] = INTENS(job, w, pts[p][0], pts[p][1], l, ok);
        if (!ok) {
            job.Console() << " => ERROR in intensity calculation in " << routine << '\n'
                          << "   at h,k,l = " << Fmt_I(pts[p][0], 3) << "," << Fmt_I(pts[p][1], 3) << ","
                          << Fmt_F(l, 7, 2) << '\n';
            return false;
        }
        mean += x[p];
    }
    mean /= double(N);
    double dev = 0.0;
    bool pass = true;
    for (std::size_t p = 0; p < N; ++p) {
        dev += std::fabs(x[p] - mean);
        // All images must lie within the tolerance of their mean. For 100, 100 and 103 with a
        // tolerance of 0.01, the mean is 101 and the margin 1.01, so 103 fails by its deviation of
        // 2.
        if (!(std::fabs(x[p] - mean) < job.model.symm_tolerance * mean)) pass = false;
    }
    dev /= double(N);
    // The largest relative mean deviation is kept for the report, whether or not the point passed.
    // In the example above it is 1.333 / 101, about 0.013.
    if (mean >= e.threshold_intensity && mean > 0.0) e.max_variation = std::max(e.max_variation, dev / mean);
    else pass = true;  // weak points do not count
    return pass;
}

// Draws one trial point of the test; h, k, l.
bool Draw(Strativ_Job& job, Ran3& ran, int& seed, int& h, int& k, double& l, bool rotation) {
    const STACK_MODEL& m = job.model;
    const Engine_Storage& e = job.engine;
    // The attempt limit guarantees an end when hardly any point meets the conditions below. On
    // false, Run_Trials stops drawing and keeps its verdict so far.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        // Adding 1 to the bound lets the bound itself be drawn: with h_bound = 3 a deviate of 0.8
        // gives int(3.2) = 3. h and k are never negative; the images supply the other signs.
        h = int(ran.Next(seed) * (e.h_bound + 1));
        k = int(ran.Next(seed) * (e.k_bound + 1));
        l = ran.Next(seed) * e.l_bound;
        // A point on the c* axis is its own image under a rotation about that axis, so comparing
        // it would prove nothing.
        if (rotation && h == 0 && k == 0) continue;
        if (!rotation && (h == 0 || k == 0)) continue;  // a point off the mirror itself
        // Near l = 0 the inversion symmetry of the intensity already makes (h, k) and (-h, -k)
        // equal, which would look like a twofold axis.
        if (std::fabs(l) <= 0.01) continue;
        const double q2 = h * h * m.recip_a2 + k * k * m.recip_b2 + l * l * m.recip_c2 + h * k * m.recip_ab_cos;
        const double arg = m.lambda * std::sqrt(q2) / 2.0;
        // arg is tested first because asin is undefined above 1. max_angle is thus a 2theta in
        // radians.
        if (arg <= 1.0 && 2.0 * std::asin(arg) <= e.max_angle) return true;
    }
    return false;
}

}  // namespace

namespace {

// The trials of one test: n_sym_trials points drawn afresh (seed -1), each
// judged by `trial`(h, k, l) on the 2 pi positions; lambda restored.
template <class Trial>
bool Run_Trials(Strativ_Job& job, bool rotation, bool& ok, Trial&& trial) {
    Engine_Storage& e = job.engine;
    // Saved before Trial_Bounds, which may change the wavelength for the trials. The loop has no
    // early return, so the restoring line below is reached after a failed trial too.
    const double lambda0 = job.model.lambda;
    Trial_Bounds(job);
    // INPLANE_ATOM_PHASES multiplies positions by h and k without a factor 2 pi, so the positions
    // must carry it already. The object has to stay a named local: a temporary would end before
    // the loop.
    Scaled_Positions scaled(job);
    e.work->out = &job.Console();
    Ran3 ran;
    // A new generator with the same seed makes a test repeatable: it gives the same points for the
    // same bounds, whatever tests ran before.
    int seed = -1;
    bool present = true;
    for (int t = 0; t < e.n_sym_trials && ok; ++t) {
        int h = 0, k = 0;
        double l = 0;
        if (!Draw(job, ran, seed, h, k, l, rotation)) break;
        // trial stands to the left of && so that it still runs after an earlier point has failed.
        // That way max_variation covers all the points drawn.
        present = trial(h, k, l) && present;
    }
    job.model.lambda = lambda0;
    return ok && present;
}

}  // namespace

// Returns whether the n-fold axis along c* is present. An unsupported n or zero trials gives false
// with ok untouched, so false alone is no proof that the axis is absent.
bool TST_ROT(Strativ_Job& job, int n, bool& ok) {
    if (job.engine.n_sym_trials <= 0 || !(n == 2 || n == 3 || n == 4)) return false;
    return Run_Trials(job, true, ok, [&](int h, int k, double l) {
        if (n == 2) return Compare<2>(job, {{{h, k}, {-h, -k}}}, l, ok, "TST_ROT");
        // On a hexagonal cell (1, 2) goes to (2, -3) and (-3, 1). All three have h*h + h*k + k*k =
        // 7 and so the same distance from the axis.
        if (n == 3) return Compare<3>(job, {{{h, k}, {k, -h - k}, {-h - k, h}}}, l, ok, "TST_ROT");
        // (1, 2) goes to (-2, 1), (-1, -2) and (2, -1). The third of the four points is the
        // twofold image, so a fourfold axis implies a twofold one.
        return Compare<4>(job, {{{h, k}, {-k, h}, {-h, -k}, {k, -h}}}, l, ok, "TST_ROT");
    });
}

// Returns whether the mirror is present, with the same meaning of false as in TST_ROT.
bool TST_MIR(Strativ_Job& job, int mirror, bool& ok) {
    if (job.engine.n_sym_trials <= 0 || mirror < 1 || mirror > 3) return false;
    const bool hex = Hex_Angle(job.model);
    return Run_Trials(job, false, ok, [&](int h, int k, double l) {
        // The image of (h, k) in the mirror containing c* and a*, b* or a* + b*.
        std::array<int, 2> image{};
        // Hexagonal axes are not perpendicular, so changing one sign is not enough: (1, 2) goes to
        // (3, -2), which keeps h*h + h*k + k*k at 7. On other cells the image is (1, -2).
        if (mirror == 1) image = hex ? std::array<int, 2>{h + k, -k} : std::array<int, 2>{h, -k};
        else if (mirror == 2) image = hex ? std::array<int, 2>{-h, h + k} : std::array<int, 2>{-h, k};
        else image = {k, h};
        return Compare<2>(job, {{{h, k}, image}}, l, ok, "TST_MIR");
    });
}

// Returns a code from 1 to 10, or 0 with ok false on an error. It writes the group name into the
// model but leaves point_group_no to the caller.
int GET_SYM(Strativ_Job& job, bool& ok) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    e.max_variation = 0.0;
    if (!Prepare_Trials(job)) {
        ok = false;
        return 0;
    }
    // Two answers come back: found says whether the axis is there, the return value only whether
    // the test ran. A return of 0 after rot or mir therefore means an error, not a missing
    // element.
    auto rot = [&](int n, bool& found) {
        found = TST_ROT(job, n, ok);
        if (!ok)
            out << " ERROR in GET_SYM: error returned by TST_ROT\n"
                << "       while testing for " << n << "-fold axis.\n";
        return ok;
    };
    auto mir = [&](int which, bool& found) {
        found = TST_MIR(job, which, ok);
        if (!ok)
            out << " ERROR in GET_SYM: error returned by TST_MIR\n"
                << (which == 1 ? "    while testing for mirror about the a - c plane\n"
                               : "    while testing for mirror about the b - c plane\n");
        return ok;
    };
    // An axis that is not tested stays false and counts as absent in the choice of the group.
    bool diad = false, triad = false, tetrad = false;
    if (!rot(2, diad)) return 0;
    int code = 1;
    // With neither a right nor a hexagonal angle no mirror is tried: the twofold axis alone
    // decides between 2/M(1) and -1. The flags are cleared so that none is left from an earlier
    // call.
    if (!Right_Angle(m) && !Hex_Angle(m)) {
        code = diad ? 2 : 1;
        e.mirror_hl = e.mirror_kl = e.mirror_hhl = false;
    } else {
        // Three- and fourfold axes need a equal to b. The fourfold one is tried only after the
        // twofold one was found, as it cannot exist without it.
        if (Equal_Sides(m)) {
            if (Hex_Angle(m) && !rot(3, triad)) return 0;
            if (diad && Right_Angle(m) && !triad && !rot(4, tetrad)) return 0;
        }
        if (!mir(1, e.mirror_hl) || !mir(2, e.mirror_kl) || !mir(3, e.mirror_hhl)) return 0;
        const bool mirror = e.mirror_hhl || e.mirror_hl;
        // The order of the cases matters. Mirrors 1 and 2 disagreeing rules out the higher groups
        // first; after that the two flags are equal, so mirror_hl speaks for both. Twofold and
        // threefold axes with mirror_hl set give code 10, 6/MMM.
        if (e.mirror_hl != e.mirror_kl) code = diad ? 2 : 3;
        else if (diad && triad) code = mirror ? 10 : 9;
        else if (tetrad) code = mirror ? 8 : 7;
        else if (triad) code = mirror ? 6 : 5;
        else if (diad) code = mirror && Right_Angle(m) ? 4 : 2;
        else code = 1;
    }
    m.point_group = Padded(Group_Symbol[std::size_t(code - 1)]);
    return code;
}

namespace {

// Prints the tolerance as its reciprocal: 0.01 reads as one part in 100 and 0.4 as one part in
// 2.5. Zero falls into the last branch, so it is never divided by.
void Tolerance_Line(std::ostream& out, double t, const char* lead) {
    if (t > 1.0e-6 && t <= 0.1)
        out << ' ' << lead << "with a tolerance of one part in " << Fmt_I(std::lround(1.0 / t), 6) << '\n';
    else if (t > 0.1)
        out << ' ' << lead << "with a tolerance of one part in " << Fmt_F(1.0 / t, 4, 1) << '\n';
    else
        out << ' ' << lead << "with a tolerance better than one part in a million.\n";
}

}  // namespace

// Tests the declared group in two stages, cheap cell checks first and intensity trials only if
// they pass. If either speaks against it, GET_SYM replaces the group in the model.
void CHK_SYM(Strativ_Job& job, bool& ok) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    const int code = m.point_group_no;
    // A copy, since GET_SYM overwrites m.point_group while the messages must still name the
    // declared group.
    const std::string symbol = Trimmed(m.point_group);
    e.max_variation = 0.0;
    // Group -1 asks for nothing beyond inversion, so there is nothing to test.
    if (code == 1) {
        out << " => The diffraction data fits the point group symmetry '" << symbol << "'\n";
        Tolerance_Line(out, 0.0, "   ");
        return;
    }
    bool sides = true, angle = true;
    // The angle is looked at only when the sides pass, so a cell wrong in both is reported by its
    // sides. Codes 2 and 3 put no condition on the cell here.
    if (code == 0 || code >= 5) sides = Equal_Sides(m);
    if (sides && code >= 4 && code <= 10)
        angle = code == 4 || code == 7 || code == 8 ? Right_Angle(m) : Hex_Angle(m);
    bool fits = sides && angle;
    bool contradicted = false;
    if (fits && code >= 2 && code <= 10) {
        if (!Prepare_Trials(job)) {
            ok = false;
            out << " ERROR in CHK_SYM\n";
            return;
        }
        bool diad = false, triad = false, tetrad = false;
        // Some cases below skip a mirror, and its flag must then read false rather than hold an
        // old result.
        e.mirror_hl = e.mirror_kl = e.mirror_hhl = false;
        // Returns ok, not the finding, so the && chains below stop on an error but go on after an
        // absent element.
        auto test = [&](bool& flag, bool found) {
            flag = found;
            if (!ok) out << " ERROR in CHK_SYM\n";
            return ok;
        };
        bool run = true;
        switch (code) {
            case 2: run = test(diad, TST_ROT(job, 2, ok)); contradicted = !diad; break;
            case 3:
                run = test(e.mirror_hl, TST_MIR(job, 1, ok)) && test(e.mirror_kl, TST_MIR(job, 2, ok));
                // Code 3 needs exactly one of the two mirrors, so both present contradicts it just
                // as both absent does.
                contradicted = e.mirror_hl == e.mirror_kl;
                break;
            case 4:
                run = test(diad, TST_ROT(job, 2, ok)) && test(e.mirror_hl, TST_MIR(job, 1, ok)) &&
                      test(e.mirror_kl, TST_MIR(job, 2, ok));
                contradicted = !(diad && e.mirror_hl && e.mirror_kl);
                break;
            case 5:
            case 6:
                run = test(triad, TST_ROT(job, 3, ok)) && test(e.mirror_hl, TST_MIR(job, 1, ok)) &&
                      test(e.mirror_hhl, TST_MIR(job, 3, ok));
                // For code 5 only the threefold axis decides; the mirrors are still tested to set
                // their flags. Code 6 also needs one of them.
                contradicted = !triad || (code == 6 && !e.mirror_hl && !e.mirror_hhl);
                break;
            case 7: run = test(tetrad, TST_ROT(job, 4, ok)); contradicted = !tetrad; break;
            case 8:
                run = test(tetrad, TST_ROT(job, 4, ok)) && test(e.mirror_hl, TST_MIR(job, 1, ok)) &&
                      (e.mirror_hl || test(e.mirror_hhl, TST_MIR(job, 3, ok)));
                contradicted = !tetrad || (!e.mirror_hl && !e.mirror_hhl);
                break;
            case 9:
                run = test(diad, TST_ROT(job, 2, ok)) && test(triad, TST_ROT(job, 3, ok));
                contradicted = !(diad && triad);
                break;
            case 10:
                run = test(diad, TST_ROT(job, 2, ok)) && test(triad, TST_ROT(job, 3, ok)) &&
                      test(e.mirror_hl, TST_MIR(job, 1, ok)) &&
                      (e.mirror_hl || test(e.mirror_hhl, TST_MIR(job, 3, ok)));
                contradicted = !(diad && triad) || (!e.mirror_hl && !e.mirror_hhl);
                break;
            default: break;
        }
        if (!run) return;
        if (e.n_sym_trials > 0) fits = !contradicted;  // without trials, no test says anything
    }
    // This must come before the look at contradicted: without trials the missing elements set that
    // flag although fits stays true.
    if (fits) {
        out << " => The diffraction data fits the point group symmetry '" << symbol << "'\n";
        Tolerance_Line(out, e.max_variation, "   ");
        return;
    }
    if (contradicted) {
        out << " The diffraction intensities are inconsistent with point group symmetry '" << symbol << "'\n";
    } else if (!sides) {
        out << " The cell a and b dimensions, " << Fmt_F(m.cell_a, 7, 3) << " Angstroms by "
            << Fmt_F(m.cell_b, 7, 3) << " Angstroms,\n"
            << "    are inconsistent with point group symmetry '" << symbol << "'\n";
    } else {
        out << " The cell angle of" << Fmt_F(m.cell_gamma * m.rad2deg, 7, 3) << " degrees,\n"
            << "  is inconsistent with point group symmetry '" << symbol << "'\n";
    }
    out << " Re-evaluating diffraction symmetry\n";
    e.max_variation = 0.0;
    // GET_SYM repeats the set-up and starts its own search. On an error point_group_no becomes 0.
    m.point_group_no = GET_SYM(job, ok);
    if (!ok) {
        out << " ERROR in CHK_SYM\n";
        return;
    }
    out << " Diffraction point symmetry is found to be '" << Trimmed(m.point_group) << "'\n";
    Tolerance_Line(out, m.symm_tolerance, "  ");
}

}  // namespace Strativ
