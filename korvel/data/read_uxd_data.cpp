// Bruker UXD files (INSTR 9): a heading of keyword lines, then one block of
// intensities, separated or blank-separated, with or without an angle
// column. The positions are set by the caller from THMIN and STEP.
#include <string>

#include "data/pattern_reader.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Pattern_Reader {

namespace {

constexpr const char* Uxd_Error = " Error on Socabim UXD Intensity file, check your instr parameter!";

// The values of one data line in turn (the angle first when there is one):
// false when a value cannot be read.
template <class Take>
bool Line_Values(std::string_view line, char sep, int nsep, bool angle, Take take) {
    if (sep != 0) {
        std::string_view rest = line;
        float v = 0.0f;
        if (angle) {
            const std::size_t p = rest.find(sep);
            if (p == std::string_view::npos || !Free_Value(rest.substr(0, p), v)) return false;
            rest = rest.substr(p + 1);
        }
        for (int j = 0; j < nsep; ++j) {
            const std::size_t p = rest.find(sep);
            if (p == std::string_view::npos) break;
            if (!Free_Value(rest.substr(0, p), v) || !take(v)) return false;
            rest = rest.substr(p + 1);
        }
        return Free_Value(rest, v) && take(v);
    }
    const int fields = COUNT_FIELDS(line);
    LTCX_Lines::Text_List list(line);
    float v = 0.0f;
    if (angle && !list.Next(v)) return false;
    for (int j = angle ? 1 : 0; j < fields; ++j)
        if (!list.Next(v) || !take(v)) return false;
    return true;
}

}  // namespace

void READ_UXD_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    f.out << "\n => Reading intensity in a UXD file, the heading of the file is written below:\n\n";
    std::string line;
    auto get = [&](std::string& l) {
        if (!in.Get(l)) Stop_At(job, in, Uxd_Error);
    };
    auto value = [&](const std::string& l, auto& v) {
        const std::size_t eq = l.find('=');
        const std::string_view text = eq == std::string::npos ? std::string_view{} : Trim(std::string_view(l).substr(eq + 1));
        if (text.empty()) return;
        if (!Free_Value(text, v)) Stop_At(job, in, " => Unreadable value in the heading of the UXD file " + in.File() + " ");
    };
    float steptime = 0.0f;
    bool has_steptime = false, angle = false, cps = false;
    int step_line = 0, declared = -1, count_line = 0;
    for (;;) {
        get(line);
        if (const auto t = Tsamp_Of(job, in, line)) f.dp.TSAMP = *t;
        f.out << "    " << Trim(line) << '\n';
        if (Begins(line, "_COUNTS") || Begins(line, "_CPS")) break;
        if (Begins(line, "_2THETACOUNTS") || Begins(line, "_2THETACPS")) {
            angle = true;
            cps = Begins(line, "_2THETACPS");
            break;
        }
        if ((Begins(line, "2THETA") && line.size() > 6 && line[6] == ' ') || Begins(line, "_START")) {
            value(line, f.pe.Thmin);
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
        } else if (Begins(line, "_STEPSIZE")) {
            value(line, f.pe.Step);
            step_line = in.Line_Number();
            // No position follows from a step of no size or of no sign.
            if (!(f.pe.Step > 0.0f))
                Stop_At(job, in, " => The _STEPSIZE of the UXD file " + in.File() + " (line " + std::to_string(step_line) +
                                     ") is not positive ");
        } else if (Begins(line, "_STEPTIME")) {
            value(line, steptime);
            has_steptime = true;
        } else if (Begins(line, "_STEPCOUNT")) {
            value(line, f.sp.NPTS);
            if (f.sp.NPTS < 1)
                Stop_At(job, in, " => The _STEPCOUNT of the UXD file " + in.File() + " (line " +
                                     std::to_string(in.Line_Number()) + ") gives no point ");
            Point_Check(job, in, f.sp.NPTS, Reader_Limit);
            declared = f.sp.NPTS;
            count_line = in.Line_Number();
        }
    }
    if (step_line == 0)
        Stop_At(job, in, " => The UXD file " + in.File() + " gives no _STEPSIZE before its data ");
    if (cps && !has_steptime)
        Stop_At(job, in, " => The _2THETACPS data of the UXD file " + in.File() + " have no _STEPTIME line ");
    if (line.find('=') != std::string::npos) get(line);
    get(line);
    char sep = 0;
    if (line.find('\t') != std::string::npos) sep = '\t';
    else if (line.find(';') != std::string::npos) sep = ';';
    else if (line.find(',') != std::string::npos) sep = ',';
    const int nsep = sep ? int(std::count(line.begin(), line.end(), sep)) : 0;
    in.Back();

    Points& pt = f.pt;
    const int maxp = job.dims.MaxPOINT;
    int count = 0;
    auto store = [&](float v) {
        if (++count > maxp) return true;  // counted for the limit message only
        Check_Count(job, in, cps ? v * steptime : v, "intensity");
        pt.Y(count) = v;
        return true;
    };
    while (in.Get(line)) {
        if (Trim(line).empty()) continue;
        if (sep == 0 && LTCX_Lines::Decimal_Comma(line)) Decimal_Comma_Stop(job, in);
        const int before = count;
        if (!Line_Values(line, sep, nsep, angle, store)) {
            // The values of the line before the one that failed stay out.
            count = before;
            End_Or_Damaged(
                job, in, line, [&](std::string_view l) { return Line_Values(l, sep, nsep, angle, [](float) { return true; }); },
                No_End_Mark);
            Early_End(job, in, count, declared);
            declared = -1;
            break;
        }
        if (declared > 0 && count > declared)
            Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                 " holds data beyond the " + std::to_string(declared) + " points of its _STEPCOUNT ");
    }
    if (count > maxp) {
        int n = count;
        Point_Check(job, in, n, Reader_Limit);
    }
    if (count < 1) Stop_At(job, in, " => The UXD file " + in.File() + " holds no intensity ");
    // Fewer counts than the _STEPCOUNT: a line cut short or a lost end,
    // and the step would put every later count at another angle.
    if (count < declared)
        Stop_At(job, in, " => The UXD file " + in.File() + " holds " + std::to_string(count) + " counts, its _STEPCOUNT (line " +
                             std::to_string(count_line) + ") declares " + std::to_string(declared) + " ");
    f.sp.NPTS = count;
    f.pe.Thmax = f.pe.Thmin + float(count - 1) * f.pe.Step;
    // The last x the step gives, refused at the step's line.
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmax, step_line);
    for (int i = 1; i <= count; ++i) {
        if (cps) pt.Y(i) *= steptime;
        pt.V(i) = pt.Y(i) <= 1.0e-5f ? 1.0f : pt.Y(i);
    }
}

}  // namespace Korvel::Pattern_Reader
