// The profile file of a refinement (column headings, Prf 3 and -3) and the
// peak-fit file: one file into one slot of the store.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/string_utilities.hpp"
#include "patterns/refinement_profile.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Read_Formatted;
using LTCX_Lines::Data_Lines;
using LTCX_Lines::Text_List;

// What one reading keeps besides the slot: the file's constants and
// per-phase counts.
struct Prf_Reading {
    // The four references are borrowed from Read_Prf_File, whose caller owns the slot and the
    // message; a Prf_Reading must not outlive that call.
    const std::string& file;
    Data_Lines& lines;
    Diffraction_Pattern& data;
    Profile_Info& info;
    std::string& message;
    // Corrected uses these, so a layout reader has to fill them from the head before it corrects
    // an abscissa or an excluded region. In the column layout of a time-of-flight file glb8 and
    // glb9 become conversion constants, and glb1 alone shifts the abscissa.
    float glb1 = 0, glb8 = 0, glb9 = 0;
    double y_scale = 1.0;  // the intensities are written times this factor
    // Chooses the branch of Corrected, so it must be settled before Read_Excluded and before the
    // first point is stored.
    bool tof = false;
    // Both have a fixed length of Max_Phases: a phase count from the file must pass its range
    // check before it is used to index them.
    std::array<int, Max_Phases> ic{}, nvk{};
    // The largest nvk of the phases, and so the stride of info.kvec: vector j of phase index p
    // starts at 3 * (j + max_nvk * p). With max_nvk 2, the first vector of the second phase starts
    // at 6.
    int max_nvk = 0;

    // Every refusal names the file and the line the reading stopped at
    // (the texts that name their line keep it, the file added).
    bool Fail(std::string text) {
        if (text.find(file) == std::string::npos)
            text += text.find("line") == std::string::npos ? lines.Where() : " (" + file + ")";
        message = std::move(text);
        return false;
    }
    // Beyond the tables of a slot: names the file and the line.
    bool Refuse(const std::string& what) {
        // The text holds the file name, so Fail adds nothing to it.
        return Fail(what + " in " + file + ", line " + std::to_string(lines.Line_Number()));
    }
    float Corrected(float v) const {
        // The angle shift is worked out from the value as written, so a value must pass through
        // here once: a second pass would subtract a further shift. With glb1 0.1 and glb8 and glb9
        // both 0, 30.0 becomes 29.9.
        return v - (tof ? glb1 : Prf_Angle_Shift(v, glb1, glb8, glb9));
    }
    // One vector a line, those of phase 1 first.
    bool Read_Vectors(int nphases, const char* message) {
        // Needs nvk, max_nvk and a kvec of 3 * max_nvk * nphases values beforehand. A phase with
        // fewer vectors than max_nvk leaves the rest of its block at zero, which keeps the stride
        // equal for all phases.
        std::string line, err;
        for (int p = 0; p < nphases; ++p)
            for (int j = 0; j < nvk[std::size_t(p)]; ++j) {
                float* k = &info.kvec[std::size_t(3 * (j + max_nvk * p))];
                if (!lines.Get(line) || !LTCX_Format::Read_Formatted(line, "(3F10.5)", err, k[0], k[1], k[2]))
                    return Fail(message);
            }
        return true;
    }
    // One region a line, both limits corrected.
    bool Read_Excluded(int nexcl, const char* format, const char* message) {
        // The caller checks nexcl against Max_Excluded_Regions first, because the limits go
        // straight into the tables of the slot.
        std::string line, err;
        for (int j = 0; j < nexcl; ++j) {
            auto& lo = info.excl_lo[std::size_t(j)];
            auto& hi = info.excl_hi[std::size_t(j)];
            if (!lines.Get(line) || !LTCX_Format::Read_Formatted(line, format, err, lo, hi)) return Fail(message);
            lo = Corrected(lo);
            hi = Corrected(hi);
        }
        // Set after the last region, so a list that breaks off does not announce regions it has
        // not filled.
        info.nexcl = nexcl;
        return true;
    }
};

// Far beyond any file: a count that would only exhaust the memory.
constexpr int Max_Points = 10000000;

// Rejects NaN as well as both infinities.
bool All_Finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// `sigma`: the file gives each point's sigma (itself, not its variance).
void Allocate_Points(Diffraction_Pattern& d, int n, bool sigma) {
    // With n = 0 this sets the flags and leaves empty arrays, which Read_Fixed_Layout then fills
    // as it reads.
    d.npts = n;
    d.x.assign(std::size_t(n), 0.0f);
    d.y.assign(std::size_t(n), 0.0f);
    d.ycalc.assign(std::size_t(n), 0.0f);
    d.x_allocated = d.y_allocated = d.ycalc_allocated = true;
    d.has_y = d.has_ycalc = true;
    // A slot gets either sigmas or a background from here; the layouts that pass true have no
    // background column to store.
    if (sigma) {
        d.sigma.assign(std::size_t(n), 0.0f);
        d.sigma_allocated = d.has_sigma = true;
        // An export takes the square root of variances: these are sigmas.
        d.sigma_is_variance = false;
    } else {
        d.bgr.assign(std::size_t(n), 0.0f);
        d.bgr_allocated = d.has_bgr = true;
    }
}

void Allocate_Reflections(Profile_Info& info, int n) {
    // The phase starts at 1, not 0, because Reflection_Label uses phase - 1 as an index. A vector
    // number of 0 means that the reflection has no vector.
    info.nrefl = n;
    info.refl_pos.assign(std::size_t(n), 0.0f);
    info.refl_code.assign(std::size_t(n), 0);
    info.refl_phase.assign(std::size_t(n), 1);
    info.refl_kvec.assign(std::size_t(n), 0);
    info.refl_label.assign(std::size_t(n), std::string());
}

std::string Label_80(std::string t) {
    if (t.size() > 80) t.resize(80);
    return t;
}

// The label of reflection i from its hkl, phase, vector and wavelength.
std::string Reflection_Label(const Profile_Info& info, int max_nvk, int h, int k, int l, int lambda, int i,
                             const char* vector_lambda = "]  Lambda: ") {
    static constexpr const char* Nuc_Mag_Texts[] = {"  Nuc.", "   Mag.", "Nuc.+Mag."};
    // Both must be stored for reflection i before its label is made. The phase must lie in 1 to
    // nphases, since p - 1 indexes nvk below.
    const int v = info.refl_kvec[std::size_t(i)], p = info.refl_phase[std::size_t(i)];
    std::string t = " (" + Fmt_I(h, 3) + Fmt_I(k, 3) + Fmt_I(l, 3) + ") ph:" + Fmt_I(p, 2);
    if (v == 0) return Label_80(t + "  Lambda: " + Fmt_I(lambda, 2));
    // No phase has vectors here, so a non-zero v is no vector number but picks a text: 2 gives "
    // -> Nuc.+Mag.".
    if (max_nvk == 0) {
        t += " -> ";
        if (v >= 0 && v <= 2) t += Trim(Nuc_Mag_Texts[v]);
        return Label_80(t);
    }
    t += ", nvk[";
    // Vector numbers count from 1 within their phase. With max_nvk 3, vector 2 of phase 2 is read
    // from kvec[12] to kvec[14]. A number above the phase's own count leaves the brackets empty
    // instead of showing a neighbour's block.
    if (v >= 1 && v <= info.nvk[std::size_t(p - 1)])
        for (int c = 0; c < 3; ++c)
            t += Fmt_F(info.kvec[std::size_t(c + 3 * ((v - 1) + max_nvk * (p - 1)))], 7, 4);
    return Label_80(t + vector_lambda + Fmt_I(lambda, 2));
}

// The extent: xmin, xmax from the ends; ymax over the points outside every
// excluded region (never below 0); ymin over all of y and ycalc.
void Final_Extent(Diffraction_Pattern& d, const Profile_Info& info) {
    const std::size_t n = std::size_t(d.npts);
    // Needs at least one point; the readers that call this refuse npts <= 0 earlier.
    d.x_min = d.x[0];
    d.x_max = d.x[n - 1];
    float top = 0, low = d.y[0];
    for (std::size_t i = 0; i < n; ++i) {
        low = std::min({low, d.y[i], d.ycalc[i]});
        bool inside = false;
        // Both limits belong to the region. They were corrected like the abscissas, so the
        // comparison is between equal scales. Take y values 5, 900 and 40 with equal ycalc and the
        // 900 in a region: y_max becomes 40 and y_min 5.
        for (int j = 0; j < info.nexcl && !inside; ++j)
            inside = info.excl_lo[std::size_t(j)] <= d.x[i] && d.x[i] <= info.excl_hi[std::size_t(j)];
        if (!inside) top = std::max({top, d.y[i], d.ycalc[i]});
    }
    d.y_min = low;
    d.y_max = top;
}

// The column-header layout; line 2 is its numbers line.
bool Read_Column_Layout(Prf_Reading& r, const std::string& line2) {
    Diffraction_Pattern& d = r.data;
    Profile_Info& info = r.info;
    // The number of columns picks the format: the eighth number is the kind of the abscissa. With
    // seven there is no such field, and the size of glb8 decides instead.
    const int columns = Count_Columns(line2);
    int nphases = 0, npts = 0, kind = 0;
    float lambda1 = 0, lambda2 = 0;
    std::string err;
    if (columns == 7) {
        if (!Read_Formatted(line2, "(I3,I7,5F12.5)", err, nphases, npts, lambda1, lambda2, r.glb1, r.glb8, r.glb9))
            return r.Fail("Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ...");
        r.tof = r.glb8 > 10.0f;
    } else if (columns == 8) {
        if (!Read_Formatted(line2, "(I3,I7,5F12.5,I5)", err, nphases, npts, lambda1, lambda2, r.glb1, r.glb8, r.glb9,
                            kind))
            return r.Fail("Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...");
        r.tof = kind == 1;
    } else {
        return r.Fail("Error in number of columns");
    }
    // Each number in its own columns: one that runs across a field's end
    // (a count too wide for its field) is no count of this line.
    // ... and a constant beyond single precision (1E39) is no value of it:
    // taken, it would move every abscissa to infinity.
    if (!LTCX_Diffraction_Patterns::Prf_Head_Fields_Whole(line2) || !All_Finite({lambda1, lambda2, r.glb1, r.glb8, r.glb9}))
        return r.Fail(columns == 7 ? "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."
                                   : "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...");
    // Tested before the counts are read, as these are stored by phase index in arrays of
    // Max_Phases.
    if (nphases > Max_Phases) return r.Refuse("More than 16 phases");
    if (nphases < 1) return r.Refuse("No phase");
    info.nphases = nphases;
    d.scattering_variable = r.tof ? "TOF" : "2theta";
    // For time of flight the two conversion slots carry glb8 and glb9; otherwise they carry the
    // two wavelengths.
    d.conversion[0] = r.tof ? r.glb8 : lambda1;
    d.conversion[1] = r.tof ? r.glb9 : lambda2;
    if (npts <= 0) return r.Fail("ERROR Format Special: npts <= 0");
    if (npts > Max_Points) return r.Refuse("Too many points");

    // Counts: one record up to 8 phases, two beyond.
    int nexcl = 0;
    // Within a record all ic come first, then all nvk, and the number of excluded regions ends the
    // last record. Two phases with "120 80 0 1 2" give ic 120 and 80, nvk 0 and 1, and 2 regions.
    // With ten phases, the second record holds ic 9 and 10, nvk 9 and 10, then the regions.
    auto counts = [&](int from, int to, bool last) {
        bool ok = true;
        for (int p = from; p < to && ok; ++p) ok = r.lines.Next(r.ic[std::size_t(p)]) == Data_Lines::Status::ok;
        for (int p = from; p < to && ok; ++p) ok = r.lines.Next(r.nvk[std::size_t(p)]) == Data_Lines::Status::ok;
        if (ok && last) ok = r.lines.Next(nexcl) == Data_Lines::Status::ok;
        return ok;
    };
    r.lines.New_Read();
    bool ok = nphases <= 8 ? counts(0, nphases, true) : counts(0, 8, false);
    if (ok && nphases > 8) {
        r.lines.New_Read();
        ok = counts(8, nphases, true);
    }
    if (!ok) return r.Fail("Error reading: ic, nvk");
    if (nexcl > Max_Excluded_Regions) return r.Refuse("More than 100 excluded regions");
    // Summed in 64 bits, because sixteen counts that each fit an int can exceed one together. The
    // limit below then makes the later casts to int exact.
    long long total = 0;
    int nvk_sum = 0;
    for (int p = 0; p < nphases; ++p) {
        if (r.ic[std::size_t(p)] < 0 || r.nvk[std::size_t(p)] < 0) return r.Fail("Error reading: ic, nvk");
        total += r.ic[std::size_t(p)];
        nvk_sum += r.nvk[std::size_t(p)];
        r.max_nvk = std::max(r.max_nvk, r.nvk[std::size_t(p)]);
    }
    // Far beyond any file: a count that would only exhaust the memory.
    if (total > 10000000 || r.max_nvk > 1000) return r.Fail("Error reading: ic, nvk");
    info.nvk.assign(r.nvk.begin(), r.nvk.begin() + nphases);
    // A rectangular table with max_nvk places for each phase, used or not.
    info.kvec.assign(std::size_t(3 * r.max_nvk * nphases), 0.0f);

    std::string line;
    // The file has vector lines just when some phase counts a vector; asking for them otherwise
    // would consume the next section.
    if (nvk_sum != 0 && !r.Read_Vectors(nphases, "Error reading propagation vectors")) return false;
    if (!r.Read_Excluded(nexcl, "(2F14.5)", "Error reading excluded regions")) return false;

    // The headings decide between Prf 3 and -3.
    std::string headings;
    const bool got = r.lines.Get(headings);
    if (headings.size() > 200) headings.resize(200);
    // The length without trailing blanks tells the layouts apart: 46 means points followed by
    // reflections (Prf 3), 52 means reflections beside the points on the same lines (Prf -3).
    // Leading blanks count. An r.l.u. heading is treated as 46 whatever its length.
    std::size_t L = Trim_Right(headings).size();
    if (headings.find("r.l.u.") != std::string::npos) {
        d.scattering_variable = "r.l.u.";
        d.x_legend = "Reciprocal Lattice Units (r.l.u.)";
        d.y_legend = headings.find("Log") != std::string::npos ? "Log(Intensity)(arb. units)"
                                                                : " Intensity (arb. units)";
        L = 46;
    }
    if (!got) return r.Fail("Error reading headings of columns");

    // One line a point and (Prf 3) a line a reflection after them: the
    // arrays hold what the file holds, not what its head claims; a file
    // that ends before its counts ends the reading at its last line.
    const std::size_t claimed = std::size_t(npts) + (L == 46 ? std::size_t(total) : 0);
    const std::size_t held = LTCX_Lines::Lines_Left(r.lines.Stream(), claimed);
    Allocate_Points(d, int(std::min<std::size_t>(std::size_t(npts), held)), false);
    // For Prf 3 the reflections get what the points leave: 1020 lines held for 1000 points and 50
    // reflections give room for 20. For Prf -3 there can be no more reflections than point lines.
    const std::size_t nt = L == 46 ? std::min<std::size_t>(std::size_t(total), held > std::size_t(npts) ? held - std::size_t(npts) : 0)
                                   : std::min<std::size_t>(std::size_t(total), std::min<std::size_t>(std::size_t(npts), held));
    Allocate_Reflections(info, int(nt));
    // Scratch arrays parallel to the reflections, with three hkl values for each. The phases can't
    // be assigned until all intensities are known, so the offsets wait here.
    std::vector<int> offset(nt), hkl(3 * nt), lambda(nt);
    float diff = 0;
    std::string a[6];
    // A point: its five fields, its abscissa going on from the one before
    // (checked as written, before the correction).
    int direction = 0;
    float before = 0.0f;
    // Works on the text already in `line`, so Get must come first. The fourth field is read but
    // not stored.
    auto point = [&](std::size_t i) {
        std::array<float, 5> v{};
        if (!LTCX_Diffraction_Patterns::Read_Prf_Point(line, v) ||
            !LTCX_Diffraction_Patterns::Prf_Abscissa_Goes_On(before, v[0], i, direction))
            return false;
        before = v[0];
        d.x[i] = r.Corrected(v[0]), d.y[i] = v[1], d.ycalc[i] = v[2], d.bgr[i] = v[4];
        return true;
    };
    if (L == 46) {
        // The loops run to the claimed counts while the arrays may be shorter. Get stands first in
        // the condition so that a file which has run out ends the loop before an index passes the
        // end of the arrays.
        for (std::size_t i = 0; i < std::size_t(npts); ++i)
            if (!r.lines.Get(line) || !point(i)) return r.Fail("Error reading profile for Prf=+3");
        for (std::size_t i = 0; i < std::size_t(total); ++i) {
            if (!r.lines.Get(line) ||
                !Read_Formatted(line, "(F12.4,37X,I8,A1,A1,3I3,A1,A1,2I3)", err, info.refl_pos[i], offset[i], a[0],
                                a[1], hkl[3 * i], hkl[3 * i + 1], hkl[3 * i + 2], a[2], a[3], info.refl_kvec[i],
                                lambda[i]))
                return r.Fail("Error reading reflections for Prf=+3");
            info.refl_pos[i] = r.Corrected(info.refl_pos[i]);
        }
    } else if (L == 52) {
        // The first `both` lines carry a point and a reflection, the later ones a point alone.
        const std::size_t both = std::size_t(std::min<long long>(npts, total));
        for (std::size_t i = 0; i < std::size_t(npts); ++i) {
            // Such a line is read twice: point() stores and checks the curve values, then the long
            // format takes the reflection. Its x, y, yc, diff and bg are scratch that brings the
            // reader to the right columns.
            bool read = r.lines.Get(line) && point(i);
            float x = 0, y = 0, yc = 0, bg = 0;
            if (read && i < both)
                read = Read_Formatted(line, "(F12.4,4(A1,F8.0),A1,F12.4,A1,I8,A1,A1,3I3,A1,A1,2I3)", err, x, a[0], y,
                                      a[1], yc, a[2], diff, a[3], bg, a[4], info.refl_pos[i], a[5], offset[i], a[0],
                                      a[1], hkl[3 * i], hkl[3 * i + 1], hkl[3 * i + 2], a[2], a[3], info.refl_kvec[i],
                                      lambda[i]);
            if (!read) return r.Fail("Error reading profile for Prf=-3");
            if (i < both) info.refl_pos[i] = r.Corrected(info.refl_pos[i]);
        }
        // Reflections beyond the points are not in the file: the slot holds
        // only those it gives.
        if (both < std::size_t(total)) {
            Allocate_Reflections(info, int(both));
            return r.Fail("Error reading profile for Prf=-3");
        }
    } else {
        std::string m = std::string("Error! Prf is not => Prf=+3 or Prf=-3!") + '\r' + "Line read: " + Trim(headings);
        if (m.size() > 200) m.resize(200);
        return r.Fail(m);
    }

    // Phases by their tick offsets; an unknown offset keeps the phase of
    // the reflection before (phase 1 for the first).
    float top = 0;
    // Reaching this point means that each claimed line was read, so the arrays hold the full npts
    // and total entries.
    for (std::size_t i = 0; i < std::size_t(npts); ++i) top = std::max({top, d.y[i], d.ycalc[i]});
    // One sixteenth of the highest intensity, cut to a whole number. A top of 1000 gives 62.5,
    // hence 62, so offsets 0, -62 and -124 mean phases 1, 2 and 3. Below 16 the step is 0, and an
    // offset of 0 matches phase 1 first.
    const int step = int(std::trunc(top * 0.0625f));
    int last = 1;
    for (std::size_t i = 0; i < std::size_t(total); ++i) {
        for (int p = 1; p <= nphases; ++p)
            if (offset[i] == -(p - 1) * step) {
                last = p;
                break;
            }
        // The phase is stored before the label is made, because Reflection_Label reads it back
        // from info.
        info.refl_phase[i] = last;
        info.refl_code[i] = Reflection_Code(last, 1, hkl[3 * i], hkl[3 * i + 1], hkl[3 * i + 2]);
        info.refl_label[i] =
            Reflection_Label(info, r.max_nvk, hkl[3 * i], hkl[3 * i + 1], hkl[3 * i + 2], lambda[i], int(i));
    }
    // The phases are known by the ticks as written; the curves are shown
    // with the run's own intensities.
    if (r.y_scale != 1.0)
        for (std::vector<float>* v : {&d.y, &d.ycalc, &d.bgr})
            for (float& y : *v) y = float(double(y) / r.y_scale);
    // Comes after the intensities are divided by y_scale, so the extent fits the stored curves: a
    // written 500 at a scale of 0.5 counts as 1000.
    Final_Extent(d, info);
    return true;
}

// Values in lines of `per_line` fields of the format `field` (a group such
// as "F7.0,1X"), as a Fortran read of an array with a repeated format.
template <class T>
bool Read_Fixed_Array(Data_Lines& lines, std::vector<T>& v, std::size_t n, int per_line, const std::string& field) {
    // The inner loop stops at n, so the last line may be part full: 20 values at 8 a line take
    // lines of 8, 8 and 4. The rest of that line is dropped, and the next array starts on a fresh
    // line. With n = 0 no line is consumed.
    std::string err, line;
    const LTCX_Format::Read_Format* f =
        LTCX_Format::Cached_Format("(" + std::to_string(per_line) + "(" + field + "))", err);
    if (!f) return false;
    // The array grows with the lines read: a count claimed by the head
    // costs nothing before the file shows its values.
    v.clear();
    LTCX_Lines::Reserve_Claimed(n, v);
    while (v.size() < n) {
        if (!lines.Get(line)) return false;
        LTCX_Format::Formatted_Reader r(line, *f);
        // The value is appended first and then read in place, so on failure the array ends with
        // the element that did not read. The callers give up in that case.
        for (int k = 0; k < per_line && v.size() < n; ++k)
            if (!r.Read(v.emplace_back())) return false;
    }
    return true;
}

// The refinement program's fixed-column file ("3111" on line 2).
bool Read_Fixed_Layout(Prf_Reading& r) {
    Diffraction_Pattern& d = r.data;
    Profile_Info& info = r.info;
    std::string line, err;
    float thmax = 0, thmin = 0, step = 0;
    int version = 0;
    // The upper limit comes first on this line, then the lower one and the step.
    if (!r.lines.Get(line) || !Read_Formatted(line, "(2F8.3,F8.5,I8)", err, thmax, thmin, step, version) ||
        !All_Finite({thmax, thmin, step}))
        return r.Fail("ERROR: thmax,thmin,ste,ivers");
    int nphases = 0, npts = 0;
    float lambda1 = 0, lambda2 = 0;
    if (!r.lines.Get(line) ||
        !Read_Formatted(line, "(I3,I7,5F10.5)", err, nphases, npts, lambda1, lambda2, r.glb1, r.glb8, r.glb9) ||
        !All_Finite({lambda1, lambda2, r.glb1, r.glb8, r.glb9}))
        return r.Fail("ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9");
    if (nphases > Max_Phases) return r.Refuse("More than 16 phases");
    if (nphases < 1) return r.Refuse("No phase");
    if (npts <= 0) return r.Fail("ERROR: npts <= 0");
    if (npts > Max_Points) return r.Refuse("Too many points");
    info.nphases = nphases;
    d.conversion[0] = lambda1;
    d.conversion[1] = lambda2;
    // The arrays are sized by the values read (Read_Fixed_Array), the
    // rest once those are there.
    Allocate_Points(d, 0, false);
    // Counts: "(8I5,8I3)" taken in order, the phases beyond 8 on a second
    // line whose format is built from their number.
    auto take = [&](const std::string& fmt, int from, int to, const char* message) {
        // The fields are used up in order, whatever they were laid out for. With three phases, ic
        // takes the first three I5 fields and nvk the next three I5 fields, columns 16 to 30, not
        // the I3 fields.
        const LTCX_Format::Read_Format* f = LTCX_Format::Cached_Format(fmt, err);
        if (!r.lines.Get(line) || !f) return r.Fail(message);
        LTCX_Format::Formatted_Reader rd(line, *f);
        for (int p = from; p < to; ++p)
            if (!rd.Read(r.ic[std::size_t(p)])) return r.Fail(message);
        for (int p = from; p < to; ++p)
            if (!rd.Read(r.nvk[std::size_t(p)])) return r.Fail(message);
        return true;
    };
    if (nphases <= 8) {
        if (!take("(8I5,8I3)", 0, nphases, "ERROR: reading nphases <= 8")) return false;
    } else {
        if (!take("(8I5,8I3)", 0, 8, "ERROR: reading nphases > 8 (Part 1)")) return false;
        const std::string k = std::to_string(nphases - 8);
        // Ten phases give "(2i5,2i5,i5)". The final i5 is not read by take; this layout gets its
        // number of excluded regions from a line of its own further down.
        if (!take("(" + k + "i5," + k + "i5,i5)", 8, nphases, "ERROR: reading nphases > 8 (Part 2)")) return false;
    }
    long long total = 0;
    int nvk_sum = 0;
    for (int p = 0; p < nphases; ++p) {
        // The limit on nvk keeps 3 * max_nvk * nphases, the size of kvec, small enough for an int.
        if (r.ic[std::size_t(p)] < 0 || r.nvk[std::size_t(p)] < 0 || r.nvk[std::size_t(p)] > 1000)
            return r.Fail(nphases <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 2)");
        total += r.ic[std::size_t(p)];
        nvk_sum += r.nvk[std::size_t(p)];
        r.max_nvk = std::max(r.max_nvk, r.nvk[std::size_t(p)]);
    }
    if (total > 10000000) return r.Refuse("Too many reflections");
    info.nvk.assign(r.nvk.begin(), r.nvk.begin() + nphases);
    info.kvec.assign(std::size_t(3 * r.max_nvk * nphases), 0.0f);
    // Leaves the reflection arrays empty and nrefl at 0 until the codes have been read.
    Allocate_Reflections(info, 0);
    const std::size_t n = std::size_t(npts), nt = std::size_t(total);
    if (!Read_Fixed_Array(r.lines, d.y, n, 8, "F7.0,1X")) return r.Fail("ERROR: reading Yobs values");
    if (!Read_Fixed_Array(r.lines, d.ycalc, n, 8, "F7.0,1X")) return r.Fail("ERROR: reading Ycalc values");
    // Set once both curves hold n values; a reading that fails earlier leaves the count at 0.
    d.npts = npts;
    d.x.assign(n, 0.0f);
    d.bgr.assign(n, 0.0f);
    if (!Read_Fixed_Array(r.lines, info.refl_code, nt, 8, "I10")) return r.Fail("ERROR: loading reflection codes");
    info.nrefl = int(total);
    info.refl_phase.assign(nt, 1);
    info.refl_kvec.assign(nt, 0);
    info.refl_label.assign(nt, std::string());
    // The phase comes out of the packed code and is clamped, as it later indexes nvk and kvec. A
    // code of 0 decodes to phase 0 and becomes phase 1.
    for (std::size_t i = 0; i < nt; ++i)
        info.refl_phase[i] = std::clamp(Decode_Reflection_Code(info.refl_code[i]).phase, 1, nphases);
    if (!Read_Fixed_Array(r.lines, info.refl_pos, nt, 10, "F8.3"))
        return r.Fail("ERROR: loading angular positions of reflections");
    int nexcl = 0;
    if (!r.lines.Get(line) || !Read_Formatted(line, "(I8)", err, nexcl) || nexcl < 0)
        return r.Fail("ERROR: reading number of excluded regions");
    if (nexcl > Max_Excluded_Regions) return r.Refuse("More than 100 excluded regions");
    // The kind comes from the first position as the file gives it, before
    // any correction; time of flight is corrected by its zero alone.
    r.tof = thmin > 180.0f;
    if (!r.Read_Excluded(nexcl, "(2F8.2)", "ERROR: reading excluded regions")) return false;
    if (nvk_sum != 0) {
        if (!r.Read_Vectors(nphases, "ERROR: reading propagation vectors")) return false;
        // The numbers come 24 to a line, after the vectors. Without vectors in any phase the zeros
        // set above stay, and the labels take their short form.
        if (!Read_Fixed_Array(r.lines, info.refl_kvec, nt, 24, "I3"))
            return r.Fail("ERROR: reading indices of propagation vectors");
    }
    // Labels wait until here because they need the phases, the vectors and the vector numbers
    // together.
    for (std::size_t i = 0; i < nt; ++i) {
        const Reflection_Hkl c = Decode_Reflection_Code(info.refl_code[i]);
        info.refl_label[i] = Reflection_Label(info, r.max_nvk, c.h, c.k, c.l, c.wavelength, int(i), "]    Lambda: ");
    }
    // The file gives no abscissas, so they are built from the start and the step. Multiplying by
    // i, not adding the step again and again, keeps rounding errors from piling up: a start of 10
    // and a step of 0.02 give 12 at i = 100, before the correction.
    for (std::size_t i = 0; i < n; ++i) d.x[i] = r.Corrected(thmin + float(i) * step);
    d.scattering_variable = r.tof ? "TOF" : "2theta";
    Final_Extent(d, info);
    // Replaces the x limits that Final_Extent took from the corrected points with those of the
    // head, so it must follow that call. The y limits stay.
    d.x_min = thmin;
    d.x_max = thmax;
    return true;
}

// The refinement program's single-crystal list (" Sin" on line 2): one
// reflection a point.
bool Read_Single_Crystal_List(Prf_Reading& r) {
    Diffraction_Pattern& d = r.data;
    Profile_Info& info = r.info;
    std::vector<std::string> body;
    // The head gives no count, so the whole rest of the file is gathered first and its number of
    // lines sizes the arrays.
    for (std::string line; r.lines.Get(line);) body.push_back(line);
    const std::size_t n = body.size();
    if (n > 10000000) return r.Refuse("Too many points");
    Allocate_Points(d, int(n), true);
    info.nphases = 1;
    info.nvk.assign(1, 0);
    Allocate_Reflections(info, int(n));
    d.scattering_variable = "mono";
    info.profile_kind = "MONO";
    // The extent below dereferences min_element and max_element, which needs at least one point.
    if (n == 0) return r.Fail("ERROR: no reflection in the single-crystal list");
    for (std::size_t i = 0; i < n; ++i) {
        float skip = 0;
        int h = 0, k = 0, l = 0;
        if (!Text_List(body[i]).Read(d.x[i], d.y[i], d.ycalc[i], d.sigma[i], skip, h, k, l))
            return r.Fail("ERROR: reading the single-crystal list in " + r.file + ", line " + std::to_string(i + 3));
        info.refl_pos[i] = d.x[i];
        // A code has 8 bits for each index, stored with 128 added; without the clamp a larger
        // index would spill into its neighbour. An h of 130 is coded as 127, while the label still
        // shows 130.
        info.refl_code[i] = Reflection_Code(1, 1, std::clamp(h, -128, 127), std::clamp(k, -128, 127),
                                            std::clamp(l, -128, 127));
        info.refl_label[i] = " (" + Fmt_I(h, 3) + Fmt_I(k, 3) + Fmt_I(l, 3) + ") ph:" + Fmt_I(1, 2);
    }
    // The list need not be sorted by x, so the extent is searched for, not taken from the ends.
    d.x_min = *std::min_element(d.x.begin(), d.x.end());
    d.x_max = *std::max_element(d.x.begin(), d.x.end());
    d.y_max = std::max(*std::max_element(d.y.begin(), d.y.end()), *std::max_element(d.ycalc.begin(), d.ycalc.end()));
    d.y_min = std::min(*std::min_element(d.y.begin(), d.y.end()), *std::min_element(d.ycalc.begin(), d.ycalc.end()));
    return true;
}

// One pairs file of a pair-distribution file: its kinds and their pairs,
// read once. False, with the message, when it does not read.
struct Pair_Kind {
    std::string name;
    std::vector<std::pair<float, int>> pairs;  // distance, multiplicity
};
bool Read_Pairs_File(const std::string& path, std::vector<Pair_Kind>& kinds, std::string& message) {
    // The file holds the number of kinds after a colon, then one count line for each kind, then
    // for each kind its name and its pairs, with single lines between that are passed over.
    std::ifstream in(LTCX_Files::To_Path(path));
    if (!in) return true;  // a pairs file that is not there adds nothing
    Data_Lines lines(in, path);
    std::string line;
    // Writes the message itself instead of using Prf_Reading::Fail, since the file to name is the
    // pairs file and not the one being opened.
    auto fail = [&](const char* what) {
        message = std::string("ERROR: reading ") + what + " in " + path + ", line " + std::to_string(lines.Line_Number());
        return false;
    };
    int nkinds = 0;
    lines.Skip();
    if (!lines.Get(line)) return fail("the number of kinds of pairs");
    const auto colon = line.find(':');
    if (colon == std::string::npos || !Text_List(std::string_view(line).substr(colon + 1)).Read(nkinds) ||
        nkinds < 0 || nkinds > 100000)
        return fail("the number of kinds of pairs");
    lines.Skip();
    kinds.assign(std::size_t(nkinds), {});
    std::vector<int> count(static_cast<std::size_t>(nkinds), 0);
    std::string err;
    for (auto& c : count)
        if (!lines.Get(line) || !Read_Formatted(line, "(I8)", err, c) || c < 0 || c > 10000000)
            return fail("the number of pairs of a kind");
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        lines.Skip();
        if (!lines.Get(line)) return fail("the name of a kind of pairs");
        const std::string t = Trim(line);
        // The first word of the line, at most 60 characters. For a one-word line find returns
        // npos, and the minimum falls back to 60.
        kinds[k].name = t.substr(0, std::min<std::size_t>(t.find(' '), 60));
        lines.Skip();
        for (int j = 0; j < count[k]; ++j) {
            int number = 0, mult = 0;
            float distance = 0, width = 0;
            // The running number and the width are read to reach the multiplicity, then dropped.
            if (!lines.Get(line) || !Text_List(line).Read(number, distance, width, mult)) return fail("a pair");
            kinds[k].pairs.push_back({distance, mult});
        }
    }
    return true;
}

// The G(r) file of the pair-distribution refinement ("# R " on line 2);
// its reflections are the pairs of the pairs files it names.
bool Read_Pair_Distribution(Prf_Reading& r) {
    Diffraction_Pattern& d = r.data;
    Profile_Info& info = r.info;
    std::vector<std::string> pair_files;
    std::string line;
    // The loop ends with the first line that does not mention "Pairs"; that line stays in `line`
    // and is searched for the number of points next.
    while (r.lines.Get(line) && line.find("Pairs") != std::string::npos) {
        if (pair_files.size() == std::size_t(Max_Phases)) return r.Refuse("More than 16 pairs files");
        // The name is what follows the last colon. Without a colon rfind gives npos, and npos + 1
        // wraps to 0, so the whole line is taken.
        pair_files.push_back(Trim(line.substr(line.rfind(':') + 1)));
    }
    const auto colon = line.find(':');
    int npts = 0;
    if (colon == std::string::npos || !Text_List(std::string_view(line).substr(colon + 1)).Read(npts))
        return r.Refuse("ERROR: no number of points after a colon");
    if (npts < 1 || npts > 10000000) return r.Refuse("ERROR: number of points out of range");
    r.lines.Skip();
    r.lines.Skip();
    // A point a line: the arrays hold the lines the file has, a count it
    // does not hold ends the reading at the point after its last line.
    Allocate_Points(d, int(LTCX_Lines::Lines_Left(r.lines.Stream(), std::size_t(npts))), true);
    int direction = 0;
    for (std::size_t i = 0; i < std::size_t(npts); ++i) {
        // Get has to be tested first: the arrays may hold fewer than npts points, and its failure
        // stops the loop before they are indexed too far.
        if (!r.lines.Get(line) || !Text_List(line).Read(d.x[i], d.y[i], d.sigma[i], d.ycalc[i]) ||
            !LTCX_Diffraction_Patterns::Prf_Abscissa_Goes_On(i > 0 ? d.x[i - 1] : 0.0f, d.x[i], i, direction))
            return r.Refuse("ERROR: reading the point " + std::to_string(i + 1));
        // The two curves and the sigmas take the same factor, so their ratios stay: 0.0123 with a
        // sigma of 0.001 becomes 12.3 with 1.
        d.y[i] *= 1000.0f;
        d.ycalc[i] *= 1000.0f;
        d.sigma[i] *= 1000.0f;
    }
    // Pairs files named without a folder stand beside the G(r) file.
    std::vector<std::vector<Pair_Kind>> files(pair_files.size());
    long long total = 0;
    for (std::size_t j = 0; j < pair_files.size(); ++j) {
        // An empty name adds no pairs but keeps its place, so the files after it keep their phase
        // numbers.
        if (pair_files[j].empty()) continue;
        std::filesystem::path p = LTCX_Files::To_Path(pair_files[j]);
        if (p.is_relative() && !info.file_dir.empty()) p = LTCX_Files::To_Path(info.file_dir) / p;
        // Read_Pairs_File has already written the full message, so it is not passed through Fail.
        if (!Read_Pairs_File(p.string(), files[j], r.message)) return false;
        for (const auto& k : files[j]) total += (long long)k.pairs.size();
    }
    if (total > 10000000) return r.Fail("ERROR: too many pairs");
    Allocate_Reflections(info, int(total));
    std::size_t i = 0;
    for (std::size_t j = 0; j < files.size(); ++j)
        for (std::size_t k = 0; k < files[j].size(); ++k)
            for (const auto& [distance, mult] : files[j][k].pairs) {
                info.refl_pos[i] = distance;
                // Here the phase is the number of the pairs file, and the code is the plain number
                // of the kind within it, not a packed code that Decode_Reflection_Code could take
                // apart.
                info.refl_phase[i] = int(j) + 1;
                info.refl_code[i] = int(k) + 1;
                info.refl_label[i] =
                    Label_80(" d=" + Fmt_F(distance, 8, 4) + " " + Trim(files[j][k].name) + " mult=" + Fmt_I(mult, 4));
                ++i;
            }
    // Even without a pairs file the slot has one phase, with no vectors.
    info.nphases = std::max<int>(1, int(pair_files.size()));
    info.nvk.assign(std::size_t(info.nphases), 0);
    d.scattering_variable = "Distance";
    d.x_min = *std::min_element(d.x.begin(), d.x.end());
    d.x_max = *std::max_element(d.x.begin(), d.x.end());
    d.y_max = std::max(*std::max_element(d.y.begin(), d.y.end()), *std::max_element(d.ycalc.begin(), d.ycalc.end()));
    d.y_min = std::min(*std::min_element(d.y.begin(), d.y.end()), *std::min_element(d.ycalc.begin(), d.ycalc.end()));
    return true;
}

// The peak-fit file: its peaks are the reflections of one phase.
bool Read_Qtf_Layout(Prf_Reading& r) {
    Diffraction_Pattern& d = r.data;
    Profile_Info& info = r.info;
    std::string line;
    if (!r.lines.Get(line)) return r.Fail("ERROR: Reading line 3 in QTF file");
    d.scattering_variable = "2Theta";
    d.y_legend = "Intensity (arb.units)";
    const std::string key = "Scattering Variable:";
    if (const auto at = line.find(key); at != std::string::npos) {
        // At most 20 characters after the key, stored with their blanks; the comparison below
        // works on a trimmed copy.
        d.scattering_variable = line.substr(at + key.size(), 20);
        if (Trim(d.scattering_variable) == "Distance") d.x_legend = "Distance (Pixels)";
    }
    int npts = 0, npeaks = 0;
    if (!r.lines.Get(line)) return r.Fail("ERROR: Reading line 4 in QTF file containing npts");
    auto colon = line.find(':');
    if (colon == std::string::npos) return r.Fail("ERROR: Reading npts in QTF file, ':' is missing!");
    if (!Text_List(std::string_view(line).substr(colon + 1)).Read(npts))
        return r.Fail("ERROR: Reading npts in QTF file");
    // If the line can't be read the text is cleared, so the search for a colon fails. Otherwise a
    // leftover npts line could be taken for the number of peaks.
    if (!r.lines.Get(line)) line.clear();
    colon = line.find(':');
    if (colon == std::string::npos) return r.Fail("ERROR: Reading npeaks in QTF file, ':' is missing!");
    if (!Text_List(std::string_view(line).substr(colon + 1)).Read(npeaks))
        return r.Fail("ERROR: Reading npeaks in QTF file");
    r.lines.Skip();
    if (npts <= 0 || npts > 10000000) return r.Fail("ERROR: Reading npts in QTF file");
    // The peaks stand on the first npeaks point lines and use the same index, so there can't be
    // more peaks than points.
    if (npeaks < 0 || npeaks > npts) return r.Fail("ERROR: Reading npeaks in QTF file");
    Allocate_Points(d, npts, false);
    d.conversion[0] = d.conversion[1] = 1.0f;
    info.nphases = 1;
    info.nexcl = 0;
    info.nvk.assign(1, 0);
    Allocate_Reflections(info, npeaks);
    int direction = 0;
    for (int i = 0; i < npts; ++i) {
        const std::size_t k = std::size_t(i);
        float skip = 0, position = 0, intensity = 0, fwhm = 0, eta = 0;
        bool ok = r.lines.Get(line);
        if (ok && i < npeaks) {
            if (line.size() > 200) line.resize(200);
            // Ten numbers: the point first, then the peak's position, intensity, width and eta.
            // `skip` takes the two values that are not kept, the fourth and the seventh.
            ok = Text_List(line).Read(d.x[k], d.y[k], d.ycalc[k], skip, d.bgr[k], position, skip, intensity, fwhm,
                                      eta);
            if (ok) {
                info.refl_pos[k] = position;
                // The label text runs from the first parenthesis to the end of the line; without
                // one it is empty and the numbers still follow.
                const auto paren = line.find('(');
                std::string label = paren == std::string::npos ? "" : Trim(line.substr(paren));
                if (label.size() > 60) label.resize(60);
                info.refl_label[k] = Label_80(" " + label + " Int.:" + Fmt_F(intensity, 10, 1) + " Fwhm:" +
                                              Fmt_F(fwhm, 8, 2) + " Eta:" + Fmt_F(eta, 7, 3));
            }
        } else if (ok) {
            ok = Text_List(line).Read(d.x[k], d.y[k], d.ycalc[k], skip, d.bgr[k]);
        }
        // Checked after a successful read, since until then d.x[k] is still the zero it was
        // allocated with. `direction` carries over from point to point, so it lives outside the
        // loop.
        ok = ok && LTCX_Diffraction_Patterns::Prf_Abscissa_Goes_On(i > 0 ? d.x[k - 1] : 0.0f, d.x[k], k, direction);
        if (!ok) return r.Fail("ERROR: Reading numeric line #" + Fmt_I(i + 1, 6) + " in QTF file");
    }
    d.x_min = d.x.front();
    d.x_max = d.x.back();
    d.y_max = std::max(*std::max_element(d.y.begin(), d.y.end()), *std::max_element(d.ycalc.begin(), d.ycalc.end()));
    d.y_min = std::min(*std::min_element(d.y.begin(), d.y.end()), *std::min_element(d.ycalc.begin(), d.ycalc.end()));
    return true;
}

}  // namespace

int Reflection_Code(int phase, int wavelength, int h, int k, int l) {
    // Phases 9 to 16 as the refinement program writes them: the negative of
    // the code of phase - 8, so |code| / 2^27 truncated is 8 - phase.
    const int p = phase > 8 ? phase - 8 : phase;
    // From the low end: 8 bits each for l, k and h with 128 added, 3 bits for the wavelength, then
    // the phase. Phase 2, wavelength 1 and (1 0 -1) give 293699711; phase 10 gives the negative of
    // that. Indices must lie in -128 to 127. Phase 8 reaches bit 30, the last below the sign,
    // which is why higher phases use the sign.
    const int code = (p << 27) + (wavelength << 24) + ((h + 128) << 16) + ((k + 128) << 8) + (l + 128);
    return phase > 8 ? -code : code;
}

Reflection_Hkl Decode_Reflection_Code(int code) {
    Reflection_Hkl r;
    // The fields are taken from the magnitude. Negating as unsigned is defined even for the lowest
    // int, whose negative does not fit an int.
    const unsigned u = code < 0 ? 0u - unsigned(code) : unsigned(code);
    const int p = code / (1 << 27);  // truncated toward zero: 8 - phase above 8
    // For -293699711 the quotient is -2, which gives phase 10. A code of 0 gives phase 0, so a
    // caller that uses the phase as an index has to bound it.
    r.phase = p < 0 ? 8 - p : p;
    r.wavelength = int((u >> 24) & 7u);
    r.h = int((u >> 16) & 255u) - 128;
    r.k = int((u >> 8) & 255u) - 128;
    r.l = int(u & 255u) - 128;
    return r;
}

float Prf_Angle_Shift(float x, float glb1, float glb8, float glb9, bool zero_only) {
    if (zero_only) return glb1;
    using LTCX_Math_General::Cosd_sp;
    using LTCX_Math_General::Sind_sp;
    // x is the full angle 2theta in degrees, hence the half. With glb1 0.05, glb8 0.02 and glb9
    // 0.01, an x of 60 gives 0.05 + 0.0173 + 0.005, about 0.0723.
    return glb1 + glb8 * Cosd_sp(0.5f * x) + glb9 * Sind_sp(0.5f * x);
}

int Count_Columns(std::string_view text) {
    const std::size_t n = LTCX_Text::Trimmed(text).size();
    int count = 0;
    // Counts the steps from a blank to a character, so a first number counts when a blank stands
    // before it: "  2   1000" gives 2, "2 1000" gives 1. Tabs are not taken as blanks.
    for (std::size_t i = 1; i < n; ++i)
        if (text[i] != ' ' && text[i - 1] == ' ') ++count;
    return count;
}

void Read_Prf_File(const S_State& s, const std::string& file, Diffraction_Pattern& data, Profile_Info& info,
                   int& status, std::string& message) {
    Init_Profile_Data(data);
    Init_Profile_Info(info);
    data.x_legend.clear();
    data.y_legend.clear();
    data.temp_sample = 0;
    // Stays -1 through every early return; the last line sets 0 when a layout reader has
    // succeeded. After a failure the slot may hold part of the data, so a caller must look at
    // status first.
    status = -1;
    std::error_code ec;
    const std::filesystem::path path = LTCX_Files::To_Path(file);
    // With the error code given, a path that can't be examined ends as "not found" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        message = "ERROR 00: File not found: " + file;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "Error open file " + file + ": " + std::strerror(errno);
        return;
    }
    // "/data/run.prf" with "/" splits into "/data" and "run.prf". A separator at the very start,
    // or none, leaves the folder empty and the name whole. Read_Pair_Distribution needs the folder
    // to find its pairs files.
    const std::size_t k = file.rfind(s.config.Sep.empty() ? "/" : s.config.Sep);
    if (k != std::string::npos && k > 0) {
        info.file_dir = file.substr(0, k);
        info.file_name = file.substr(k + 1);
    } else {
        info.file_name = file;
    }
    info.profile_kind = "PRF";
    Data_Lines lines(in, file);
    Prf_Reading r{file, lines, data, info, message};

    std::string line;
    if (!lines.Get(line)) {
        message = "ERROR: Reading line 1 (" + file + ": the file is empty)";
        return;
    }
    // Taken from the full title line, before that is cut down to its title part and to 256
    // characters.
    r.y_scale = LTCX_Diffraction_Patterns::Prf_Intensity_Scale(line);
    // Written as a negated comparison so that NaN is refused along with zero and negative scales;
    // the column layout divides by this value.
    if (!(r.y_scale > 0.0)) {
        message = "Error reading the intensity scale (" + std::string(LTCX_Diffraction_Patterns::Prf_Scale_Key) +
                  ") of the title line" + lines.Where();
        return;
    }
    line = std::string(LTCX_Diffraction_Patterns::Prf_Title_Part(line));
    if (line.size() > 256) line.resize(256);
    if (line.compare(0, 4, "IGOR") == 0) {
        message = "ERROR: file type IGOR";
        return;
    }
    if (line.compare(0, 6, "Title:") == 0) line.erase(0, 6);
    data.title = Trim(line);
    // The number after "TEMP:" is also left in the title. If it does not read, the temperature
    // goes back to 0.
    if (const auto t = line.find("TEMP:"); t != std::string::npos)
        if (!Text_List(std::string_view(line).substr(t + 5)).Read(data.temp_sample)) data.temp_sample = 0;

    std::string line2;
    if (!lines.Get(line2)) {
        message = "ERROR: Reading line 2 (" + file + ": the file ends after line 1)";
        return;
    }
    if (line2.size() > 256) line2.resize(256);
    const bool qtf_name = LTCX_String_Utilities::File_Extension(info.file_name) == ".qtf";
    const std::string head = line2.substr(0, 4);
    bool ok = false;
    if (head == "qtft" || qtf_name) {
        ok = Read_Qtf_Layout(r);
    } else if (head == "3111") {
        ok = Read_Fixed_Layout(r);
    } else if (head == " Sin") {
        ok = Read_Single_Crystal_List(r);
    } else if (head == "# R ") {
        ok = Read_Pair_Distribution(r);
    } else {
        ok = Read_Column_Layout(r, line2);
    }
    if (ok) status = 0;
}

}  // namespace Spectrel2006
