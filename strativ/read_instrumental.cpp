// The INSTRUMENTAL section: radiation, wavelengths, aberrations, profile.
#include <cmath>

#include "math/data_lines.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using Detail::Contains;

// Reads radiation, wavelengths, aberrations and the peak profile, checks their ranges and copies
// the refinable values into global slots 1 to 9, with their codes in the same slots of the code
// table. The refinement state is reset before the first keyword. Aberrations and profile each take
// a second line holding the codes, read by Code_Line as part of the same branch, so the next
// keyword is looked for after it.
bool READ_INSTRUMENTAL(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    Refinement_Tables& t = job.tables;
    auto& g = t.global_par_value;
    auto& c = t.global_par_code;
    // The refinement bookkeeping starts empty: this reader runs first.
    auto& st = job.calc.lsq_state;
    // st refers to the state inside the job, so the assignment replaces that state and not a local
    // copy.
    st = LTCX_Optimization_LSQ::LSQ_State_Vector(Max_Free);
    std::fill(st.mul.begin(), st.mul.end(), 0.0f);
    st.np = 0;
    in.n_refined = 0;

    // ABERRATIONS has no flag here because the section is complete without it.
    bool radiation = false, wavelength = false, profile = false;
    Detail::Section_Reader r(job, S_Instrumental);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        const std::string& a = kl.args;
        if (kl.keyword == "RADIATION") {
            // The words are looked for anywhere in the arguments and in this order, so a line
            // naming two kinds of radiation takes the first one tested.
            if (Contains(a, "X-RAY"))
                in.rad_code = X_Ray;
            else if (Contains(a, "NEUTRON"))
                in.rad_code = Neutron;
            else if (Contains(a, "ELECTRON"))
                in.rad_code = Electron;
            else
                return r.Fail("ERROR reading radiation type");
            radiation = true;
        } else if (kl.keyword == "WAVELENGTH") {
            // The shorter forms would take a line whose second wavelength
            // does not fit as a line of one wavelength.
            if (!LTCX_Lines::Unfit_Single(a).empty()) return r.Fail("ERROR reading wavelength instruction");
            // The attempts read into copies, so a failed longer form leaves the stored wavelengths
            // untouched.
            float l1 = in.lambda, l2 = in.lambda2, ratio = in.ratio;
            // The forms are tried from longest to shortest. "1.5406 1.5444 0.5" sets all three
            // values, "1.5406 1.5444" is refused because two wavelengths need a ratio, and
            // "1.5406" sets lambda alone while lambda2 and ratio keep what they held.
            if (Read_List(a, l1, l2, ratio)) {
                in.lambda = l1, in.lambda2 = l2, in.ratio = ratio;
            } else if (float m1 = in.lambda, m2 = in.lambda2; Read_List(a, m1, m2)) {
                return r.Fail("ERROR reading ratio");
            } else if (float n1 = in.lambda; Read_List(a, n1)) {
                // One wavelength only when nothing follows it: a second
                // word that does not read ("1.54440.5", two numbers run
                // together) is no line of one wavelength.
                List_Input rest(a);
                float first = 0.0f, second = 0.0f;
                // Refused only if the first number reads, the second does not, and a word was
                // actually there. With nothing after the first number there is no refused word and
                // the line stands.
                if (rest.Get_Written(first) && !rest.Get_Written(second) && !rest.Refused_Word().empty())
                    return r.Fail("ERROR reading wavelength instruction");
                in.lambda = n1;
            } else {
                return r.Fail("ERROR reading wavelength instruction");
            }
            // The wavelength sets how far reciprocal space reaches; a second
            // wavelength of 0 is none.
            if (!Detail::Within(in.lambda, Min_Wavelength, Max_Wavelength) ||
                !(in.lambda2 == 0.0f || Detail::Within(in.lambda2, Min_Wavelength, Max_Wavelength)) ||
                !Detail::Within(in.ratio, 0.0, 1.0e6))
                return r.Fail("ERROR: the wavelengths must lie between 0.01 and 100 Angstroms (a second one may be 0), "
                              "the ratio at least 0");
            wavelength = true;
        } else if (kl.keyword == "ABERRATIONS") {
            if (!Read_List(a, in.zero_shift, in.sycos, in.sysin))
                return r.Fail("ERROR reading instrumental aberrations");
            // Shifts of peaks in degrees 2theta: beyond a few degrees no
            // pattern is matched, and huge ones take the peaks off the range.
            for (float v : {in.zero_shift, in.sycos, in.sysin})
                if (!Detail::Within(v, -Max_Aberration, Max_Aberration))
                    return r.Fail("ERROR: the instrumental aberrations must lie within -10 and 10 degrees 2theta");
            // Slots 1, 2 and 3 hold the same order as the code line read below, so value and code
            // of one aberration share an index.
            g[1] = in.zero_shift, g[2] = in.sycos, g[3] = in.sysin;
            // Magnitudes are added so that opposite signs cannot cancel: shifts of 0.05 and -0.05
            // sum to 0.1 and turn the correction on.
            if (std::fabs(in.zero_shift) + std::fabs(in.sycos) + std::fabs(in.sysin) > 0.0001f)
                job.extras.aberrations_on = true;
            if (!r.Code_Line({&c[1], &c[2], &c[3]},
                             "ERROR reading the refinement codes of the instrumental aberrations"))
                return false;
            // Aberrations that start at zero but carry a refinement code must be switched on too,
            // since the test on the values above would miss them.
            if (std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]) > 0.1f) job.extras.aberrations_on = true;
        } else if (kl.keyword == "PSEUDO-VOIGT" || kl.keyword == "GAUSSIAN" || kl.keyword == "LORENTZIAN") {
            // The Pseudo-Voigt branch returns with its own message on failure, so the shared test
            // below reports only the other two shapes.
            bool read = false;
            if (kl.keyword == "PSEUDO-VOIGT") {
                in.broadening_code = Pseudo_Voigt;
                if (!Read_List(a, in.u, in.v, in.w, in.x, in.Dg, in.Dl))
                    return r.Fail("ERROR reading Pseudo-Voigt instruction");
                read = true;
            } else if (kl.keyword == "GAUSSIAN") {
                in.broadening_code = Gaussian;
                read = Read_List(a, in.u, in.v, in.w, in.x, in.Dg);
                // A Gaussian line carries one size, Dg. Dl gets a fixed value that lies within the
                // size limits, so it passes the common check below. The Lorentzian branch does the
                // reverse, reading Dl as the fifth number and fixing Dg.
                in.Dl = 100000.0f;
            } else {
                in.broadening_code = Lorentzian;
                read = Read_List(a, in.u, in.v, in.w, in.x, in.Dl);
                in.Dg = 100000.0f;
            }
            if (!read) return r.Fail("ERROR reading Gaussian/Lorentzian instruction");
            // Finiteness is tested first, so the range checks that follow and their messages deal
            // with real numbers only.
            for (float p : {in.u, in.v, in.w, in.x, in.Dg, in.Dl})
                if (!std::isfinite(p)) return r.Fail("ERROR: the profile parameters must be finite numbers");
            // Widths of 100000 and beyond (degrees squared) spread a peak
            // over every pattern, and the sizes divide.
            for (float p : {in.u, in.v, in.w, in.x})
                if (!(std::fabs(p) < Max_Profile_Width))
                    return r.Fail("ERROR: u, v, w and x must lie below 100000 in magnitude");
            if (!(Detail::Within(in.Dg, Min_Crystallite_Size, Max_Crystallite_Size) &&
                  Detail::Within(in.Dl, Min_Crystallite_Size, Max_Crystallite_Size)))
                return r.Fail("ERROR: the crystallite sizes Dg and Dl must lie between 1 and 1e8");
            // Slots 4 to 9 are filled for every shape, including the size that was fixed and not
            // read.
            g[4] = in.u, g[5] = in.v, g[6] = in.w, g[7] = in.x, g[8] = in.Dg, g[9] = in.Dl;
            // Must be taken before Code_Line moves the reader on, or it would give the line of the
            // codes.
            job.extras.profile_line = r.Line();
            if (Contains(a, "TRIM")) in.trim_origin = true;
            // The pointer list has to match the numbers of the shape. The fifth code goes to slot
            // 8 (Dg) for a Gaussian and to slot 9 (Dl) for a Lorentzian; the slot of the fixed
            // size is not read.
            bool codes = false;
            if (in.broadening_code == Pseudo_Voigt)
                codes = r.Code_Line({&c[4], &c[5], &c[6], &c[7], &c[8], &c[9]},
                                    "ERROR reading the refinement codes of the Pseudo-Voigt instruction");
            else if (in.broadening_code == Gaussian)
                codes =
                    r.Code_Line({&c[4], &c[5], &c[6], &c[7], &c[8]},
                                "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction");
            else
                codes =
                    r.Code_Line({&c[4], &c[5], &c[6], &c[7], &c[9]},
                                "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction");
            if (!codes) return false;
            profile = true;
        } else {
            return r.Unknown(kl);
        }
    }
    // Checked after the loop because the keywords may come in any order.
    if (!radiation || !wavelength || !profile)
        return r.Fail("ERROR: Radiation type, wavelength or UVW parameters missing!");
    return true;
}

}  // namespace Strativ
