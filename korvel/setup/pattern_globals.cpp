// The pattern header and the global parameters of a profile pattern: zero
// point, refined wavelength, microabsorption, background coefficients by
// kind, the time-of-flight and energy coefficients, the peak shifts.
#include "setup/pattern_globals.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/listing.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_codes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

// A read-only view of the global parameters of one pattern, with n counted from 1. Value and code
// of slot k are found with the same index, so V(k) and C(k) belong together. It holds a reference
// to the job and must not outlive it.
struct Globals_Of {
    Job_State& job;
    int n;
    float V(int k) const { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float C(int k) const { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    // Values (or codes) k .. k + count - 1 in one line.
    std::string Row(int k, int count, bool codes, int w, int d, bool general = false) const {
        // The fields are joined without separators, so values and codes line up in columns only
        // when both rows are asked for with the same width. A call with k 14 and count 6 covers
        // slots 14 to 19.
        std::string s;
        for (int i = k; i < k + count; ++i) {
            const float x = codes ? C(i) : V(i);
            s += general ? Fmt_G(x, w, d) : Fmt_F_Wide(x, w, d);
        }
        return s;
    }
};

using Setup_Listing::Out;
using Setup_Listing::Sum;

}  // namespace

void WRITE_PATTERN_HEADER(Job_State& job, int n) {
    Out(job, "");
    Out(job, " =>--------------------------->");
    Out(job, " =>------->  PATTERN number:" + Fmt_I(n, 3));
    Out(job, " =>--------------------------->");
}

void Set_Refined_Wavelength(Pattern_Entry& p, float lambda) {
    // A doublet keeps its second line where it belongs: lambda2 keeps its
    // ratio to lambda1, so the Ka2 peaks do not fall on the Ka1 ones.
    if (p.Ratio != 0.0f && p.Lambda1 > 0.0f)
        p.Lambda2 = lambda * (p.Lambda2 / p.Lambda1);
    else
        p.Lambda2 = lambda;
    // Lambda1 is replaced last because the ratio above needs its old value. With lines at 1.50 and
    // 1.53 and a new lambda of 1.60, Lambda2 becomes 1.60 * 1.02 = 1.632; with Lambda1 set first
    // it would stay at 1.53.
    p.Lambda1 = lambda;
}

// This changes the pattern entry as well as the listing. Calling it again with the same refined
// value does no harm, since the ratio of the two lines is kept and Lambda1 is set to the value it
// already has.
void APPLY_REFINED_WAVELENGTH(Job_State& job, int n) {
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Globals_Of g{job, n};
    // Outside these conditions the wavelengths in the entry stay as they are and nothing is
    // printed. The whole condition is negated, so a value that is not a number also returns here.
    if (!(g.C(Global_Slot::Lambda) > 0.5f && g.V(Global_Slot::Lambda) > 0.01f && p.Uni == 0)) return;
    const float lambda = g.V(Global_Slot::Lambda);
    Set_Refined_Wavelength(p, lambda);
    Sum(job, " => Wavelength is refined");
    Out(job,
        " => Refined Wavelength: " + Fmt_F_Wide(lambda, 9, 6) + Fmt_F_Wide(g.C(Global_Slot::Lambda), 8, 2));
}

void WRITE_MICROABSORPTION(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    // Ilo values other than 0, 3 and -1 print nothing, even when the caller's test on MORE has let
    // the pattern through.
    if (p.Ilo != 0 && p.Ilo != 3 && p.Ilo != -1) return;
    const Globals_Of g{job, n};
    Sum(job, " => Microabsorption is refined");
    std::string l = " => Microabsorption parameters P0,Cp,Tau: ";
    // Slots 10, 11 and 12 are P0, Cp and Tau, each written as the value followed by its code.
    for (int k = 10; k <= 12; ++k) l += Fmt_F_Wide(g.V(k), 8, 4) + Fmt_F_Wide(g.C(k), 8, 2);
    Out(job, l);
}

void WRITE_BACKGROUND_PARAMETERS(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Globals_Of g{job, n};
    // The size and the sign of the background choice are held apart, and the branches below need
    // both. Kind 0 ignores the sign, kinds 2 to 5 are listed only with a negative sign, and kind 1
    // has one branch for each case. Other combinations print nothing.
    const int kind = p.Nba, sign = p.Nba_Sign;
    if (kind == 0 || (kind == 3 && sign < 0)) {
        Out(job, " => Background parameters and codes ==>");
        Out(job, " => Origin of polynomial at 2theta/TOF/E(KeV): " + Fmt_F_Wide(p.Bkpos, 8, 3) + "  ");
        Out(job, g.Row(14, 6, false, 12, 5, true));
        Out(job, g.Row(14, 6, true, 12, 2));
        // Kind 3 has a second row, slots 20 to 25, so twelve coefficients are listed against six
        // for kind 0.
        if (kind == 3) {
            Out(job, g.Row(20, 6, false, 15, 6, true));
            Out(job, g.Row(20, 6, true, 12, 2));
        }
    } else if (kind == 2 && sign < 0) {
        const std::string l = " => Window for Fourier filtering :" + Fmt_F_Wide(p.Fourier_Window, 8, 2);
        Out(job, l);
        Sum(job, l);
    } else if (kind == 4 && sign < 0) {
        Out(job, " => Background parameters and codes for cosine Fourier series ==>");
        // Three rows of six, starting at slots 14, 20 and 26, list 18 coefficients up to slot 31.
        for (int r = 0; r < 3; ++r) {
            Out(job, g.Row(14 + 6 * r, 6, false, 12, 5, true));
            Out(job, g.Row(14 + 6 * r, 6, true, 12, 2));
        }
    } else if (kind == 5 && sign < 0) {
        Out(job, " => Background parameters and codes for Chebychev polynomials ==>");
        // Four rows of six list 24 coefficients, slots 14 to 37. They are written in fixed
        // notation, unlike the general notation of the other series.
        for (int r = 0; r < 4; ++r) {
            Out(job, g.Row(14 + 6 * r, 6, false, 12, 5));
            Out(job, g.Row(14 + 6 * r, 6, true, 12, 2));
        }
    } else if (kind == 1 && sign < 0) {
        const char* titles[3] = {" => Background Polynomial parameters and codes ==>",
                                 " => Background Bc(i) parameters and codes ==>",
                                 " => Background D(i) parameters and codes ==>"};
        // The blocks do not follow each other at an even step, so each takes its first slot from
        // this table: 14 to 19, 26 to 31 and 32 to 37 are listed.
        const int first[3] = {14, 26, 32};
        for (int b = 0; b < 3; ++b) {
            Out(job, titles[b]);
            Out(job, "");
            Out(job, g.Row(first[b], 6, false, 12, 5, true));
            Out(job, g.Row(first[b], 6, true, 12, 2));
        }
    } else if (kind == 1) {
        Out(job, "");
        Out(job, " => Background read from file and transformed according to:");
        Out(job, "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
        Out(job, "");
        Out(job, " => Background coefficients a,b,c,d and codes ==>");
        Out(job, "");
        // Slots 14 to 17 hold a, b, c and d in the order of the formula. With a 2, b 5 and c and d
        // 0, the formula gives twice the background read plus 5.
        Out(job, std::string(10, ' ') + g.Row(14, 4, false, 12, 6));
        Out(job, std::string(10, ' ') + g.Row(14, 4, true, 12, 2));
    }
}

void WRITE_ABSCISSA_COEFFICIENTS(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Globals_Of g{job, n};
    auto line = [&](const char* text, float v, float c) {
        Out(job, text + Fmt_F_Wide(v, 10, 3) + Fmt_F_Wide(c, 10, 3));
    };
    // Uni 2 is listed as energy and Uni 1 as time of flight, both from the same slots Dtt1 and
    // Dtt2. Other values of Uni print nothing here.
    if (p.Uni == 2) {
        line(" =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", g.V(Global_Slot::Dtt1),
             g.C(Global_Slot::Dtt1));
        line(" =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", g.V(Global_Slot::Dtt2),
             g.C(Global_Slot::Dtt2));
        Out(job, " => X-rays Energy Dispersive 2theta detector angle: " + Fmt_F_Wide(p.Bank_2Theta, 10, 3));
    } else if (p.Uni == 1) {
        line(" => D-spacing to T.O.F. coefficient dtt1 and code: ", g.V(Global_Slot::Dtt1),
             g.C(Global_Slot::Dtt1));
        line(" => D-spacing to T.O.F. coefficient dtt2 and code: ", g.V(Global_Slot::Dtt2),
             g.C(Global_Slot::Dtt2));
        Out(job, " => T.O.F. 2theta average detector angle      : " + Fmt_F_Wide(p.Bank_2Theta, 10, 3));
        // The thermal and cross-over coefficients are listed only when the profile chosen by Npr
        // has the crossover form of rise and decay.
        if (Profile_Of(p.Npr).rise_decay == Rise_Decay::Crossover) {
            line(" => T.O.F. Zero for Thermal spectrum and code : ", g.V(Global_Slot::Ztherm),
                 g.C(Global_Slot::Ztherm));
            line(" => D-spacing to T.O.F. coefficient 1 and code: ", g.V(Global_Slot::Dtt1t),
                 g.C(Global_Slot::Dtt1t));
            line(" => D-spacing to T.O.F. coefficient 2 and code: ", g.V(Global_Slot::Dtt2t),
                 g.C(Global_Slot::Dtt2t));
            line(" => Cross-over position in s=1/d      and code: ", g.V(Global_Slot::Xcross),
                 g.C(Global_Slot::Xcross));
            line(" => Width of the cross-over region    and code: ", g.V(Global_Slot::Wcross),
                 g.C(Global_Slot::Wcross));
            Out(job, "");
        }
    }
}

void WRITE_PATTERN_GLOBALS(Job_State& job, int n) {
    const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    const Globals_Of g{job, n};
    WRITE_PATTERN_HEADER(job, n);
    Out(job, " => Global parameters and codes ==>");
    Out(job, " => Zero-point: " + Fmt_F_Wide(g.V(Global_Slot::Zero), 10, 4) +
                 Fmt_F_Wide(g.C(Global_Slot::Zero), 10, 4));
    APPLY_REFINED_WAVELENGTH(job, n);
    if (p.MORE == 1 || p.MORE == 3) WRITE_MICROABSORPTION(job, n);
    WRITE_BACKGROUND_PARAMETERS(job, n);
    // The peak-shift lines below are left out for these two kinds of abscissa, hence the return.
    if (p.Uni == 1 || p.Uni == 2) {
        WRITE_ABSCISSA_COEFFICIENTS(job, n);
        return;
    }
    // Both geometries use slots SyCos and SySin; only the titles differ, so a change to the slots
    // must be made in both branches.
    if (p.Debye_Scherrer) {
        Out(job, " => Perpendicular Displacement parameter and code: " +
                     Fmt_F_Wide(g.V(Global_Slot::SyCos), 8, 2) + Fmt_F_Wide(g.C(Global_Slot::SyCos), 8, 2));
        Out(job, " => Parallel      Displacement parameter and code: " +
                     Fmt_F_Wide(g.V(Global_Slot::SySin), 8, 2) + Fmt_F_Wide(g.C(Global_Slot::SySin), 8, 2));
    } else {
        Out(job, " => Displacement peak-shift parameter and code: " +
                     Fmt_F_Wide(g.V(Global_Slot::SyCos), 8, 2) + Fmt_F_Wide(g.C(Global_Slot::SyCos), 8, 2));
        Out(job, " => Transparency peak-shift parameter and code: " +
                     Fmt_F_Wide(g.V(Global_Slot::SySin), 8, 2) + Fmt_F_Wide(g.C(Global_Slot::SySin), 8, 2));
    }
}

}  // namespace Korvel
