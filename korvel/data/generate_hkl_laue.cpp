// The reflection list of a phase generated from its symmetry: the range of
// the pattern, the group the list is generated in, the independent
// reflections, their satellites, and the set-up of every kept candidate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/magnetic_reflections.hpp"
#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "resolution/resolution.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;
namespace Sym = LTCX_Crystallographic_Symmetry;
namespace Refl = LTCX_Reflections_Utilities;

namespace {

// Degrees per radian: dividing by Rad turns an angle in degrees into radians, multiplying turns it
// back.
constexpr float Rad = 57.29578f, Four_Pi = 12.566371f;

// The message goes out through STOP_WARNING before the throw, and Run_Stop carries the same text.
// Control never comes back, so callers need no return after it.
[[noreturn]] void Stop(Job_State& job, const std::string& text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(text);
}

// Reports MaxREFLX as the limit that was hit, in the listing and in the messages, then ends the
// run through Stop.
[[noreturn]] void Too_Many(Job_State& job) {
    const int maxr = job.dims.MaxREFLX;
    job.run.Out(7) << Fmt_I(maxr, 8) << "  Too many reflections\n";
    WRITE_MESSAGE_VALUES(job, " Too many reflections", maxr, 0.0f, 1);
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
    Stop(job, " Too many reflections ");
}

}  // namespace

// The spaced Hermann-Mauguin form of a Laue class, after the lattice letter.
std::string Spaced_Laue_Class(std::string_view laue) {
    // Each result starts with a blank so that a lattice letter can be put straight in front: "I"
    // and "4/mmm" give "I 4/m m m". A class not in the table falls through to " -1".
    const std::string_view t = Trimmed(laue);
    if (t == "2/m") return " 2/m";
    if (t == "mmm") return " m m m";
    if (t == "4/m") return " 4/m";
    if (t == "4/mmm") return " 4/m m m";
    if (t == "-3") return " -3";
    if (t == "-3m") return " -3 m";
    if (t == "6/m") return " 6/m";
    if (t == "6/mmm") return " 6/m m m";
    if (t == "m-3") return " m -3";
    if (t == "m-3m") return " m -3 m";
    return " -1";
}

// Evaluates the peak width once, at the pattern's upper limit Thmax, and scales it by the peak
// range Wdt. The result is in degrees of 2theta, so a caller working in theta must halve it.
float Cw_Range_Margin(const Job_State& job, int k, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const auto P = [&](int slot) { return job.phase_params.value[Phase_Params::Index(k, slot, n)]; };
    const float thmax = 0.5f * p.Thmax / Rad, t = std::tan(thmax), c = std::cos(thmax);
    // The width of the last peaks with the instrument's terms.
    const Irf_Widths inst =
        p.Res != 0 ? Irf_Widths_At(job.irf.pattern[std::size_t(n - 1)], p.Res, 1, p.Thmax, t * t, t, c) : Irf_Widths{};
    const float h2 = P(Phase_Slot::U) * t * t + P(Phase_Slot::V) * t + P(Phase_Slot::W) +
                     P(Phase_Slot::G_Size) / (c * c) + inst.ggi;
    // The quadratic in tan(theta) can go negative for some U, V, W; the floor keeps the square
    // root from giving NaN.
    float H = h2 >= 1.0e-20f ? std::sqrt(h2) : 1.0e-10f;
    // Profiles of this family have a Lorentzian part as well, so the Gaussian width alone would
    // make the margin too small; the combined width replaces it.
    if (Tch_Widths(Profile_Of(pp.Npr), Beam::Constant_Wavelength)) {
        float h = 0.0f, eta = 0.0f;
        TCH_FWHM_ETA(H, std::max(P(Phase_Slot::X) * t + P(Phase_Slot::Y) / c + inst.cci, 1.0e-10f), h, eta);
        H = h;
    }
    // With H = 0.2 and Wdt = 8 the margin is 0.2 x 8 x 3 = 4.8 degrees, or 9.6 with propagation
    // vectors. A first wavelength under 0.5 would halve the 4.8 to 2.4, one over 2.5 would triple
    // it to 14.4.
    float delta = H * p.Wdt * (ph.Nvk > 0 ? 6.0f : 3.0f);
    if (p.Lambda1 < 0.5f) delta *= 0.5f;
    if (p.Lambda1 > 2.5f) delta *= 3.0f;
    if (std::abs(job.stfac.phase[std::size_t(k - 1)].Jbt) == 2 && ph.Nat == 0) delta = 0.0f;
    return delta;
}

// Works in stages: s limits from the pattern, a group, the list of nodes, then one or more
// candidates per node handed to Setup_Reflection. n and k count from 1. `limit` bounds the node
// list and also the pattern's running total over phases, not this phase's share alone.
void GENERATE_HKL_LAUE(Job_State& job, int n, int limit, int k) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Phase_Entry& ph = job.phase.phase[std::size_t(k - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(k, n);
    const Phase_Crystal_Entry& cr = job.crystal.phase[std::size_t(k - 1)];
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(k - 1)];
    const int jbt = codes.Jbt, ajbt = std::abs(jbt);
    const bool shub = ph.Magnetic_SG_Phase;
    std::ostream& out = job.run.Out(7);
    auto G = [&](int g) { return job.globals.value[Pattern_Globals::Index(g, n)]; };
    const Irf_Entry& irf = job.irf.pattern[std::size_t(n - 1)];

    // 1. Preparation.
    int nref0 = 0;
    // The phase's reflections follow those of the phases before it, so their NREF must already be
    // final. With counts of 120 and 80, phase 3 starts at slot 200.
    for (int j = 1; j < k; ++j) nref0 += job.data.NREF(j, n);
    int nref = nref0;
    const bool eff_neg = ph.Nvk_Sign == "Y" && ph.Eff_Moment;
    const int nvk = ph.Nvk;
    // Tolerance for calling two scattering vectors equal in `duplicate`, applied to each index
    // separately.
    const float tau = eff_neg ? 1.0e-5f : 1.0e-4f;
    const float M = eff_neg ? float(nvk) : 1.0f;
    const float V = cr.Cell.volume;
    // The limits are stored with the phase running fastest, NPHT places per pattern: phase 2 of
    // pattern 3 is at 1 + 2 NPHT.
    const float dlim = job.codes.Dlim[std::size_t(k - 1) + NPHT * std::size_t(n - 1)];
    const float mdlim = job.codes.Mag_Dlim[std::size_t(k - 1) + NPHT * std::size_t(n - 1)];
    const bool dlim_on = dlim > 0.001f;

    // 2. Generation range.
    const float step = Mean_Step(job, n);
    const float l1 = p.Lambda1, l2 = p.Lambda2;
    const float C = G(Global_Slot::Dtt1) + irf.Dtt1_i;
    // Uni 3 and 4 change only smin and smax: for them xmin and xmax stay the pattern's own limits,
    // phi stays the cell volume, and dmin and dmax stay 0.
    float smin = 0.0f, smax = 0.0f, dmin = 0.0f, dmax = 0.0f, xmin = p.Thmin, xmax = p.Thmax, phi = V;
    switch (p.Uni) {
        case 0: {
            const float thmin = 0.5f * p.Thmin / Rad, thmax = 0.5f * p.Thmax / Rad;
            // The floor on s keeps dmax finite when the pattern starts at zero angle.
            smin = std::max(std::sin(thmin) / l1, 0.001f);
            const float delta = Cw_Range_Margin(job, k, n);
            // The margin is in 2theta, hence its half here. The cap, just under 90 degrees in
            // radians, stops the sine from turning back down when the margin carries theta past a
            // right angle.
            smax = std::sin(std::min(thmax + 0.5f * delta / Rad, 1.569051f)) / l1;
            // The limits must serve both wavelengths: the longer one reaches smaller s at the same
            // angle, the shorter one larger s. With 1.0 and 2.0 as l1 and l2, smin is halved and
            // smax is left alone.
            if (l2 > l1) smin *= l1 / l2;
            if (l2 > 0.0f && l2 < l1) smax *= l1 / l2;
            if (dlim_on) smax = std::min(smax, 0.5f / dlim);
            dmax = 0.5f / smin;
            dmin = 0.5f / smax;
            xmax = std::min(p.Thmax + delta, 179.0f);
            phi = V * 0.8772982f * step / (l1 * l1 * l1);
            break;
        }
        case 1: {
            // If the first excluded region covers the start of the pattern, the useful range
            // begins at that region's end: a start of 1000 inside 500 to 2000 gives 2000.
            float xp = p.Thmin;
            if (p.Nex >= 1 && p.Exc_Low[0] <= p.Thmin && p.Thmin < p.Exc_High[0]) xp = p.Exc_High[0];
            const bool crossover = Profile_Of(p.Npr).rise_decay == Rise_Decay::Crossover;
            dmax = crossover ? p.Thmax / (G(Global_Slot::Dtt1t) + irf.Dtt1t_i) : p.Thmax / C;
            const float dl = xp / C;
            // Goes somewhat below the shortest d of the range, so that peaks centred just before
            // the first point are kept for their tails. For xp / C = 1.0, dmin is 0.85 and smax
            // 0.5 / 0.85 = 0.588; xmin then follows dmin, not Thmin.
            dmin = dl < 0.5f ? dl - 0.05f : dl < 0.6f ? dl - 0.08f : dl < 0.7f ? dl - 0.1f : dl - 0.15f;
            dmin = std::max(dmin, 0.1f);
            if (dlim_on) dmin = std::max(dmin, dlim);
            // There is no lower bound on s here, so dmax serves only the report.
            smin = 0.0f;
            smax = 0.5f / dmin;
            xmin = C * dmin;
            phi = step * Four_Pi * V / C;
            break;
        }
        case 2: {
            float xp = p.Thmax;
            // Energy runs opposite to d, so it is the last excluded region that can shorten the
            // range at the small-d end. The minimum with IEXCL keeps the index inside the table.
            const int ne = std::min(p.Nex, IEXCL);
            if (ne >= 1 && p.Exc_Low[std::size_t(ne - 1)] < p.Thmax && p.Thmax < p.Exc_High[std::size_t(ne - 1)])
                xp = p.Exc_Low[std::size_t(ne - 1)];
            dmax = C / p.Thmin;
            dmin = C / xp;
            smin = 0.5f / dmax;
            smax = 0.5f / dmin;
            if (dlim_on) {
                smax = std::min(smax, 0.5f / dlim);
                // dmin is derived again from the tightened smax so that the report shows the limit
                // really used.
                dmin = 0.5f / smax;
            }
            phi = step * Four_Pi * V / C;
            break;
        }
        // The abscissa is 4 pi s for Uni 3 and 2 s for Uni 4, so division alone gives the s
        // limits.
        case 3: smin = p.Thmin / Four_Pi; smax = p.Thmax / Four_Pi; break;
        case 4: smin = p.Thmin / 2.0f; smax = p.Thmax / 2.0f; break;
        default: return;
    }

    // 3. The group the list is generated in.
    Sym::Space_Group_Type local;
    const std::string n3 = Fmt_I(n, 3);
    // Builds `symbol` into `local`, the group used by the generation below. ERR_Symm is read
    // straight after the call, and a failure writes the place of the symbol before stopping with
    // the phase's number.
    auto build = [&](const std::string& symbol) {
        Sym::Set_SpaceGroup(symbol, local);
        if (Sym::ERR_Symm) {
            WRITE_KVC_PLACE(job, Kvc_Item::Space_Group, k);
            Stop(job, " => Phase " + std::to_string(k) + ": the space group \"" + std::string(Trimmed(symbol)) +
                          "\" cannot be built: " + std::string(Trimmed(Sym::ERR_Symm_Mess)));
        }
    };
    // Only the lattice letter and the Laue class go into this group, so glide planes and screw
    // axes remove nothing from the list. An empty lattice type counts as "P".
    if ((codes.Isy == 0 || shub) && cr.Magnetic_Symmetry_Text && (ajbt == 10 || ajbt == 15)) {
        const std::string letter = cr.SpG.Lattice_Type.empty() ? "P" : cr.SpG.Lattice_Type.substr(0, 1);
        build(letter + Spaced_Laue_Class(cr.SpG.Laue_Class));
        out << "\n => Laue symmetry " << LTCX_Text::Fixed_Text(local.Laue_Class, 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n'
            << " => Only Lattice reflection conditions are considered (magnetic phase)\n";
    } else if (shub) {
        // `local` stays unset on this path; the generation takes the operators from cr.MGp
        // instead.
        out << "\n => Full List of symmetry operators for the Shubnikov group "
            << Trimmed(cr.MGp.BNS_Symbol).substr(0, 34)
            << " will be used to generate HKL for pattern# " << n3 << '\n';
    } else if (codes.Isy == 0) {
        local = cr.SpG;
        out << "\n => Laue symmetry " << LTCX_Text::Fixed_Text(local.Laue_Class, 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n';
    } else if (ph.Operator_Group) {
        // The group the operators form, centring and inversion included:
        // a symbol beside them may name another setting (or only the Laue
        // class), whose reflections the operators' group extinguishes.
        local = cr.SpG;
        out << "\n => Laue symmetry " << LTCX_Text::Fixed_Text(local.Laue_Class, 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n'
            << "  => Lattice symbol  " << LTCX_Format::Fmt_A(local.Lattice_Type.substr(0, 1), 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n';
    } else {
        // A lattice-only symbol gains the centre for the generation alone;
        // the phase keeps the symbol it was given.
        std::string symbol(Trimmed(ph.SpaceGroup_Symbol));
        // Matches exactly a letter followed by " 1": "C 1" becomes "C -1", while "P -1", being
        // four characters long, is left as it is.
        if ((ajbt == 1 || ajbt == 5 || ajbt == 10) && symbol.size() == 3 && symbol.substr(1) == " 1" &&
            std::string_view("PABCIFR").find(symbol[0]) != std::string_view::npos)
            symbol = symbol.substr(0, 1) + " -1";
        build(symbol);
        out << "\n => Laue symmetry " << LTCX_Text::Fixed_Text(local.Laue_Class, 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n'
            << "  => Lattice symbol  " << LTCX_Format::Fmt_A(local.Lattice_Type.substr(0, 1), 5)
            << " will be used to generate HKL for pattern# " << n3 << '\n';
    }

    // 4. Generation.
    std::vector<Refl::Reflect_Type> list;
    int num = 0;
    // Equal to the generation limit of the Shubnikov list, so without a magnetic d limit the later
    // test against s_mag is not meant to cut anything.
    float s_mag = smax + 0.1f;
    if (shub) {
        // The list runs 0.1 beyond smax in s; nodes and satellites outside the range are dropped
        // later, in `candidate`.
        Refl::Hkl_Gen_Shub(cr.Cell, cr.MGp, smax + 0.1f, num, list);
        if (mdlim > 0.001f) {
            out << " => Generation of magnetic reflections limited by user to d > dmin: " << Fmt_F(mdlim, 14, 6)
                << " Angstroms\n";
            s_mag = std::min(0.5f / mdlim, smax + 0.1f);
        }
        // Keeps the loop over `list` within the entries it holds.
        num = std::min(num, int(list.size()));
    } else {
        // A range that holds many times the list's room is said at once: the
        // walk of the index box up to the full list can take minutes (a
        // cell edge of 1500 A over a time-of-flight range).
        const auto too_many = [&] {
            WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
            Stop(job, " => Phase " + std::to_string(k) + ": more than " + std::to_string(limit) +
                          " reflections in the generation range: too many reflections ");
        };
        // Tested before the list is allocated and walked. The generation then fills at most
        // `limit` entries, and a list exactly full is treated as overflowing, since nothing tells
        // it from one that was cut short.
        if (Refl::Range_Far_Beyond_Room(smin, smax, cr.Cell.volume, local.Multiplicity, limit)) too_many();
        list.resize(std::size_t(std::max(limit, 0)));
        Refl::Hkl_Gen(cr.Cell, local, true, smin, smax, num, list);
        // A full list would lose the reflections beyond it without a word.
        if (num >= limit) too_many();
    }

    // 5. Report.
    auto inv = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    // `inv` turns a d limit of 0, as left by Uni 3 and 4, into a printed 0 instead of a division
    // by zero.
    out << " => Reflections generated between S(1/d)min:" << Fmt_F(inv(dmax), 8, 4) << " A-1 and S(1/d)max:"
        << Fmt_F(inv(dmin), 8, 4) << " A-1\n"
        << " =>                                    dmax:" << Fmt_F_Wide(dmax, 8, 4) << " A   and      dmin:"
        << Fmt_F_Wide(dmin, 8, 4) << " A\n"
        << " => The number of reflections generated is: " << Fmt_I(num, 6) << '\n'
        << " => The max. scatt. variable (gen.ref.) is: " << Fmt_F(xmax, 14, 6) << '\n';

    // 6. User d limit.
    if (dlim_on) {
        out << " => Generation of reflections limited by user to d > dmin: " << Fmt_F(dlim, 14, 6) << " Angstroms\n";
        if (p.Uni == 0) {
            // Bragg's law gives the angle of the smallest allowed d: l1 = 1.54 and dlim = 1.0 give
            // 2 asin(0.77), about 100.7 degrees. For dlim below l1 / 2 the argument is held at 1,
            // the angle becomes 180 and xmax stays as it was.
            xmax = std::min(xmax, 2.0f * std::asin(std::min(1.0f, l1 / (2.0f * dlim))) * Rad);
            out << "                                         2Theta(max) = " << Fmt_F(xmax, 14, 6) << " degrees \n";
        } else if (p.Uni == 1) {
            // Time of flight grows with d, so a d limit raises the lower end; for energies below,
            // it lowers the upper end.
            xmin = std::max(xmin, C * dlim);
            out << "                                         T.O.F.(min) = " << Fmt_F(xmin, 14, 6) << " micro-seconds \n";
        } else if (p.Uni == 2) {
            xmax = std::min(xmax, C / dlim);
            out << "                                         Energy(max) = " << Fmt_F(xmax, 14, 6) << " KeV \n";
        }
    }

    // 7, 8. Expansion and set-up.
    Reflection_Limits lim;
    {
        // The zero and the sample terms come from the set-up's own limits.
        lim.z0 = G(Global_Slot::Zero) + irf.Zero_i;
    }
    lim.active = true;
    // Promises Setup_Reflection that s and the free room are checked here, which `candidate` does
    // before each call.
    lim.generator = true;
    lim.keep_outside = nvk > 0;
    lim.lower = xmin;
    lim.upper = xmax;
    lim.s_max = smax;
    lim.Vf = phi;
    lim.layer_multiplier = M;
    const int K = nvk + 1;
    // j = 1 stands for the node itself and j >= 2 for the node plus vector j - 1, so starting at 2
    // with Irf -1 leaves the satellites only.
    const int first = pp.Irf == -1 ? 2 : 1;
    auto kv = [&](int j) {
        Hkl3 v{0.0f, 0.0f, 0.0f};
        if (j >= 2 && std::size_t(j - 2) < cr.Kvec.size()) v = {cr.Kvec[std::size_t(j - 2)][0], cr.Kvec[std::size_t(j - 2)][1],
                                                                cr.Kvec[std::size_t(j - 2)][2]};
        return v;
    };
    // Despite the name it holds every vector stored for this phase, nodes included, and stays
    // empty without propagation vectors.
    std::vector<Hkl3> satellites;
    if (nvk > 0) satellites.reserve(std::size_t(std::max(limit, 0)));
    // Adds one copy per reflection stored, so a candidate set up for two wavelengths counts twice
    // against `limit`, and one that was not stored does not block a later equivalent.
    auto remember = [&](const Hkl3& H, int stored) {
        if (nvk == 0) return;
        for (int s = 0; s < stored; ++s) {
            if (int(satellites.size()) >= limit) Too_Many(job);
            satellites.push_back(H);
        }
    };
    // Compares indices directly, without applying symmetry operators. With k = (0.5, 0, 0), -(1,
    // 0, 0) + k = (-0.5, 0, 0) is the opposite of the stored k and is dropped. When eff_neg holds,
    // only such opposites count, not equal vectors.
    auto duplicate = [&](const Hkl3& H) {
        for (const Hkl3& v : satellites) {
            const bool plus = std::fabs(H[0] + v[0]) < tau && std::fabs(H[1] + v[1]) < tau && std::fabs(H[2] + v[2]) < tau;
            if (plus) return true;
            if (!eff_neg && std::fabs(H[0] - v[0]) < tau && std::fabs(H[1] - v[1]) < tau && std::fabs(H[2] - v[2]) < tau)
                return true;
        }
        return false;
    };
    auto hs = [&](const Hkl3& H) { return Refl::Hs_R(LTCX_Math::Vec3<float>{H[0], H[1], H[2]}, cr.Cell); };
    bool origin_done = false;
    const int ax = ph.Layer_Axis, order = ph.Layer_Order;
    for (int e = 0; e < num; ++e) {
        // A copy, because Contrib may be changed below while the list stays as generated.
        Refl::Reflect_Type entry = list[std::size_t(e)];
        if (ph.Mag_Only && entry.Contrib != 1) continue;
        // Beyond the magnetic limit an entry with Contrib 1 is dropped, while one with a larger
        // value stays in the list with its flag set to 0.
        if (shub && entry.Contrib >= 1 && entry.SinTh_Lda > s_mag) {
            if (entry.Contrib == 1) continue;
            entry.Contrib = 0;
        }
        const auto& h = entry.H;
        // Both signs are held to 127, although the code's range goes down to -128, because the
        // node may also be used with its indices negated.
        if (std::abs(h[0]) > 127 || std::abs(h[1]) > 127 || std::abs(h[2]) > 127)
            Stop(job, " => Phase " + std::to_string(k) + ": the reflection " + std::to_string(h[0]) + " " +
                          std::to_string(h[1]) + " " + std::to_string(h[2]) +
                          " has an index beyond 127, which the reflection code cannot hold ");
        // a1 and a2 are the other two axes in cyclic order: axis 3 gives a0 = 2, a1 = 0, a2 = 1.
        // With order 4 the reflection 0 0 3 is skipped, satellites included, and 0 0 4 is kept.
        if (ax >= 1 && ax <= 3 && order > 0) {
            const int a0 = ax - 1, a1 = ax % 3, a2 = (ax + 1) % 3;
            if (h[std::size_t(a1)] == 0 && h[std::size_t(a2)] == 0 && h[std::size_t(a0)] % order != 0) continue;
        }
        // Read after the magnetic limit has acted, so a flag reset to 0 reaches IHKL.
        const int ihkl_flag = entry.Contrib;
        // The satellites of the node 0 0 0 are set up once, ahead of the first entry that passes
        // the tests above. They are thereby already remembered when equivalents arise from other
        // nodes.
        if (nvk > 0 && !origin_done) {
            origin_done = true;
            for (int j = std::max(first, 2); j <= K; ++j) {
                const Hkl3 H = kv(j);
                // A zero vector would give the origin itself, which is no reflection.
                if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) < 1.0e-5f) continue;
                Reflection_Candidate c;
                c.hkl = {0, 0, 0};
                c.vector = j - 1;
                c.mult = ph.Nvk_Sign == "Y" ? 1 : 2;
                c.g = H;
                c.s = hs(H);
                c.ihkl = shub ? ihkl_flag : j - 1;
                remember(H, Setup_Reflection(job, k, n, lim, c, nref));
            }
        }
        // Takes node sign x h, adds vector j - 1 if there is one, and sets it up unless it repeats
        // a stored vector or lies outside smin to smax. The multiplicity is the node's, for
        // satellites too.
        auto candidate = [&](int sign, int j) {
            Hkl3 H{float(sign * h[0]), float(sign * h[1]), float(sign * h[2])};
            if (j >= 2) {
                const Hkl3 v = kv(j);
                for (int a = 0; a < 3; ++a) H[std::size_t(a)] += v[std::size_t(a)];
            }
            if (nvk > 0 && !satellites.empty() && duplicate(H)) return;
            const float s = hs(H);
            if (s > smax || s < smin) return;
            // Leaves room for two wavelengths: with limit 1000, a count of 998 still passes and
            // may grow to 1000, while 999 stops the run.
            if (nref > limit - 2) Too_Many(job);
            Reflection_Candidate c;
            c.hkl = {sign * h[0], sign * h[1], sign * h[2]};
            c.vector = j - 1;
            c.mult = entry.Mult;
            c.g = H;
            c.s = s;
            c.ihkl = shub ? ihkl_flag : j - 1;
            remember(H, Setup_Reflection(job, k, n, lim, c, nref));
        };
        for (int j = first; j <= K; ++j) candidate(1, j);
        // -h + k is the opposite of h - k, so this pass supplies the satellites on the other side:
        // h = (1, 0, 0) with k = (0.2, 0, 0) gives 1.2 above and -0.8 here. It starts at 2 because
        // -h without a vector is not wanted.
        if (nvk > 0)
            for (int j = 2; j <= K; ++j) candidate(-1, j);
    }

    // 9. End.
    job.data.NREF(k, n) = nref - nref0;
    if (dlim_on) out << " => The effective number of generated reflections is: " << Fmt_I(nref - nref0, 8) << '\n';
    // The call passes no count of its own, so NREF(k, n) is stored before it.
    SORT_REFLECTIONS(job, n, job.dims.MaxREFLX, k);
}

}  // namespace Korvel
