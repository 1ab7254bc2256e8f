// The EXPERIMENTAL section: the observed pattern or streak files, excluded
// regions and the background (interpolated file, Chebyshev terms, patterns).
#include <cstdlib>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using Detail::Left;
using LTCX_Format::Fmt_I;

namespace {

// The text of the line as written after its keyword (wherever it begins).
std::string_view After_Keyword(std::string_view raw, std::string_view keyword) {
    // The search runs on an upper-case copy, but the slice is cut from raw, so a file name keeps
    // its case. For "File Obs.dat 1.0 0" the keyword is found at 0 and " Obs.dat 1.0 0" comes
    // back. The result is a view into raw, so the line has to outlive it, as kl.raw does within
    // one turn of the loop.
    const std::size_t at = Detail::Upper(raw).find(keyword);
    return at == std::string::npos ? std::string_view() : raw.substr(at + keyword.size());
}

// A scale of an observed pattern or of a background pattern: from 0 up to
// where the squares of the calculated counts still fit single precision
// (counts of any unit stay below).
bool Scale_Fits(Detail::Section_Reader& r, float scale) {
    // A scale at the limit of 1e18 squares to 1e36, still below the single precision maximum of
    // about 3.4e38. The message is set here, so callers simply return false.
    return Detail::Within(scale, 0.0, Max_Scale) || r.Fail("ERROR: a scale factor must lie between 0 and 1e18");
}

// The next line not beginning with "!" (blank lines count as lines).
bool Next_Uncommented(Detail::Section_Reader& r, std::string& raw) {
    // On success raw holds the accepted line. Because a blank line is accepted too, one standing
    // where Chebyshev values are due is taken as the line of values.
    while (r.Next_Raw(raw))
        if (raw.empty() || raw[0] != '!') return true;
    return false;
}

}  // namespace

// Reads the section one keyword at a time, storing each setting in the job and copying the
// refinable ones into the global parameter tables: slot 0 is the scale, the Chebyshev coefficients
// start at slot 17 and the background pattern scales follow them. Each branch checks its values
// and returns at the first failure, so job may then be partly filled. The local flags record what
// was seen, and the test at the end decides whether the combination is complete.
bool READ_EXPERIMENTAL(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    Observed_Data& d = job.data;
    Calc_Settings& c = job.calc;
    auto& g = job.tables.global_par_value;
    auto& gc = job.tables.global_par_code;
    in.bgr_patterns_given = in.bgr_interp = in.cheb_given = false;
    bool file = false, format = false, streak = false, interp = false, cheb = false, bgrnum = false,
         bgrpatt = false;
    // Counts the BGRPATT lines read so far. It is the number of patterns the job ends up with.
    int p = 0;
    Detail::Section_Reader r(job, S_Experimental);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        const std::string& a = kl.args;
        const std::string& k = kl.keyword;
        if (k == "FILE") {
            // Taken from the raw line so that the file name keeps its case. The refinement code
            // goes straight into slot 0 of the code table.
            if (!Read_List(After_Keyword(kl.raw, "FILE"), d.pattern_file, in.Scale_Factor, gc[0]))
                return r.Fail("ERROR reading file instruction");
            if (!Scale_Fits(r, in.Scale_Factor) || !r.Code_Fits(gc[0])) return false;
            g[0] = in.Scale_Factor;
            d.pattern_file_line = kl.line;
            file = true;
        } else if (k == "REPLACE_FILES") {
            c.replace_files = true;
        } else if (k == "EXCLUDED_REGIONS") {
            if (!Read_List(a, d.n_excluded)) return r.Fail("ERROR reading number of excluded region");
            d.excluded_line = kl.line;
            // Checked before the loop because the count becomes an index into the two fixed arrays
            // of limits.
            if (d.n_excluded < 0 || d.n_excluded > Max_Excluded)
                return r.Fail("ERROR: at most " + std::to_string(Max_Excluded) + " excluded regions");
            const int n = d.n_excluded;
            // The regions are the lines directly after the keyword. Unlike the streak loop below,
            // nothing here passes over blank or comment lines.
            for (int q = 0; q < n; ++q) {
                std::string raw;
                if (!r.Next_Raw(raw)) {
                    // With 3 regions announced and 2 lines left, q is 2 when reading stops, so the
                    // count becomes 2 and matches the filled entries.
                    d.n_excluded = q;  // the file ended: the regions read so far
                    break;
                }
                if (!Read_List(raw, d.excluded_low[std::size_t(q)], d.excluded_high[std::size_t(q)]))
                    return r.Fail("ERROR reading the excluded region number " + Fmt_I(q + 1, 3));
                const float low = d.excluded_low[std::size_t(q)], high = d.excluded_high[std::size_t(q)];
                // The lower limit of high is low itself, so a region from 30 to 25 is refused
                // although both angles lie within 0 and 180.
                if (!(Detail::Within(low, 0.0, 180.0) && Detail::Within(high, low, 180.0)))
                    return r.Fail("ERROR: an excluded region runs from a low to a high 2theta within 0 and 180 degrees");
            }
        } else if (k == "FFORMAT") {
            if (!Read_List(a, d.pattern_format)) return r.Fail("ERROR reading file format instruction");
            format = true;
        } else if (k == "EXPSTREAK") {
            int n = 0;
            // The scale and its code share their places with those of FILE, so whichever of the
            // two instructions comes later sets them.
            bool ok = Read_List(a, n, in.Scale_Factor, gc[0]);
            g[0] = in.Scale_Factor;
            if (ok && (!Scale_Fits(r, in.Scale_Factor) || !r.Code_Fits(gc[0]))) return false;
            if (ok && (n < 1 || n > Max_Streaks))
                return r.Fail("ERROR: the number of streaks must be between 1 and " +
                              std::to_string(Max_Streaks));
            if (ok) {
                // The tables must be sized before the loop writes h and k by index, and the count
                // must have passed its range check before it sizes anything.
                Detail::Size_Streak_Tables(c, n);
                d.streak_file.assign(std::size_t(n), std::string());
                d.streak_file_line.assign(std::size_t(n), 0);
                // The header has no increment: s moves on only after a streak line was taken, so
                // blank, "!" and "{" lines do not use up one of the n streaks.
                for (int s = 0; s < n && ok;) {
                    std::string raw;
                    if (!r.Next_Raw(raw)) {
                        ok = false;
                        break;
                    }
                    if (raw.empty() || raw[0] == '!' || raw[0] == '{') continue;
                    ok = Read_List(raw, d.streak_file[std::size_t(s)], c.h_streak[std::size_t(s)],
                                   c.k_streak[std::size_t(s)]);
                    if (ok && (std::abs(c.h_streak[std::size_t(s)]) > Max_Streak_Index ||
                               std::abs(c.k_streak[std::size_t(s)]) > Max_Streak_Index))
                        return r.Fail("ERROR: h and k of a streak must lie within -10000 and 10000");
                    // Each streak keeps the number of its own line, not that of the EXPSTREAK
                    // line.
                    d.streak_file_line[std::size_t(s)] = r.Line();
                    ++s;
                }
            }
            // Catches three cases at once: an unreadable EXPSTREAK line, a file that ends before n
            // streaks were found, and a streak line that does not read.
            if (!ok) return r.Fail("ERROR reading experimental streak file instruction");
            d.exp_streak = true;
            c.adapt_quad = 1;
            // Streak files stand in for both the pattern file and the background, so of the
            // required items FFORMAT alone is still needed.
            streak = file = true;
        } else if (k == "BGRINTER") {
            in.bgr_interp = true;
            d.bgr_mode = "INTERPOLATION";
            // The file name keeps its case: on most systems case names another file.
            if (!Read_List(After_Keyword(kl.raw, "BGRINTER"), d.bgr_file))
                return r.Fail("ERROR reading background linear interpolation instruction");
            d.bgr_file_line = kl.line;
            interp = true;
        } else if (k == "BGRCHEB") {
            in.cheb_given = true;
            if (!Read_List(a, in.n_cheb)) return r.Fail("ERROR reading background Chebychev instruction");
            // The count has to be in range before it is used as an index into cheb_coeff and the
            // global tables.
            if (in.n_cheb < 0 || in.n_cheb > Max_Cheb)
                return r.Fail("ERROR: at most " + std::to_string(Max_Cheb) + " Chebyshev coefficients");
            std::string raw;
            // Two lines follow the keyword, first the coefficients and then their codes. Both are
            // consumed even when the count is 0.
            bool ok = Next_Uncommented(r, raw);
            List_Input values(raw);
            for (int q = 0; ok && q < in.n_cheb; ++q) ok = values.Get(in.cheb_coeff[std::size_t(q)]);
            if (!ok) return r.Fail("ERROR reading background Chebychev instruction");
            for (int q = 0; q < in.n_cheb; ++q)
                if (!Detail::Within(in.cheb_coeff[std::size_t(q)], -Max_Scale, Max_Scale))
                    return r.Fail("ERROR: the Chebyshev coefficients of the background must lie within -1e18 and 1e18");
            // Copied only after every coefficient passed the range check. With 3 coefficients,
            // slots 17, 18 and 19 are filled.
            for (int q = 0; q < in.n_cheb; ++q) g[std::size_t(17 + q)] = in.cheb_coeff[std::size_t(q)];
            ok = Next_Uncommented(r, raw);
            List_Input codes(raw);
            for (int q = 0; ok && q < in.n_cheb; ++q) ok = codes.Get(gc[std::size_t(17 + q)]);
            if (!ok) return r.Fail("ERROR reading background Chebychev instruction");
            for (int q = 0; q < in.n_cheb; ++q)
                if (!r.Code_Fits(gc[std::size_t(17 + q)])) return false;
            cheb = true;
        } else if (k == "BGRNUM") {
            int n = 0;
            if (!Read_List(a, n)) return r.Fail("ERROR reading number of background patterns ");
            bgrnum = true;
        } else if (k == "BGRPATT") {
            if (p >= Max_Bgr_Patterns)
                return r.Fail("ERROR: at most " + std::to_string(Max_Bgr_Patterns) + " background patterns");
            in.bgr_patterns_given = true;
            ++p;
            const std::size_t q = std::size_t(p - 1);
            // Background scales sit directly behind the Chebyshev terms: with 3 coefficients,
            // pattern 1 gets slot 20 and pattern 2 slot 21. The slot uses n_cheb as it stands now,
            // so BGRCHEB has to come before the BGRPATT lines.
            const std::size_t gi = std::size_t(17 + in.n_cheb + p - 1);
            job.Console() << " => Reading background pattern #" << Fmt_I(p, 3) << '\n';
            const std::string_view text = After_Keyword(kl.raw, "BGRPATT");
            std::string name, hkl;
            float scale = 0, code = 0;
            // The longer form with an hkl file is tried first. If it fails, the same text is read
            // again without the hkl name, which is cleared in case the first attempt left
            // something in it.
            if (Read_List(text, name, scale, code, hkl)) {
                job.Console() << " => The background pattern and hkl files have been successfully read: "
                              << name << ' ' << hkl << '\n';
            } else {
                job.Console() << " => No hkl file was found for background pattern #" << Fmt_I(p, 3) << '\n';
                hkl.clear();
                if (!Read_List(text, name, scale, code))
                    return r.Fail("ERROR reading background pattern instruction");
                job.Console() << " => The background pattern file has been successfully read: " << name
                              << '\n';
            }
            // Nothing of this pattern is stored in the file, scale or code arrays until both
            // numbers have passed.
            if (!Scale_Fits(r, scale) || !r.Code_Fits(code)) return false;
            in.bgr_pattern_file[q] = name;
            in.bgr_hkl_file[q] = hkl;
            in.bgr_scale[q] = scale;
            gc[gi] = code;
            g[gi] = scale;
            bgrpatt = true;
        } else {
            return r.Unknown(kl);
        }
        in.n_bgr_patterns = p;
    }
    // Slots 0 to 16 are fixed, so 3 coefficients and 2 patterns give 22 parameters, the last in
    // slot 21.
    job.tables.n_global_par = 17 + in.n_cheb + in.n_bgr_patterns;
    // A background is complete with streaks, an interpolation file or Chebyshev terms alone, but
    // patterns need both BGRNUM and at least one BGRPATT line.
    if (!(file && format && (streak || interp || cheb || (bgrnum && bgrpatt))))
        return r.Fail(
            "ERROR: file details, file format, background file name or background calculation missing!");
    return true;
}

}  // namespace Strativ
