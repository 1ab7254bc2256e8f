// PANalytical XRDML files (INSTR 13, .xrdml): the 2theta range of the first
// scan, the counts of every scan summed point by point and the temperature,
// found as tag texts in the lines (the file is not parsed as XML).
#include <string>
#include <vector>

#include "data/pattern_reader.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Pattern_Reader {

namespace {

constexpr std::string_view Intensities = "<intensities unit=\"counts\">";

// The text between `open` and `close` of a line that holds `open`; false
// when the closing tag is not on the line.
bool Element(std::string_view line, std::string_view open, std::string_view close, std::string_view& text) {
    const std::size_t a = line.find(open);
    const std::size_t b = line.find(close, a + open.size());
    if (b == std::string_view::npos) return false;
    text = line.substr(a + open.size(), b - a - open.size());
    return true;
}

}  // namespace

void READ_XRDML_DATA(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const std::string head = " Error reading a profile XRDML-DATA file: ";
    std::string line;
    int nscan = 0;
    while (in.Get(line)) {
        if (line.find("</xrdMeasurement>") != std::string::npos) break;
        if (line.find(Intensities) != std::string::npos) ++nscan;
    }
    in.Rewind();
    auto find = [&](std::string_view tag, const std::string& missing) {
        while (in.Get(line))
            if (line.find(tag) != std::string::npos) return;
        Interrupted(job, in, head + missing);
    };
    find("<positions axis=\"2Theta\" unit=\"deg\">", "end of file while trying to read Wavelength");
    auto value = [&](std::string_view open, std::string_view close, float& v) {
        std::string_view text;
        if (!Element(line, open, close, text) || !Free_Value(text, v))
            Stop_At(job, in, " => Unreadable " + std::string(open) + " value in the XRDML file " + in.File() + " ");
    };
    find("<startPosition>", "<startPosition> string not found!");
    value("<startPosition>", "</startPosition>", f.pe.Thmin);
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
    find("<endPosition>", "<endPosition> string not found!");
    value("<endPosition>", "</endPosition>", f.pe.Thmax);
    Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
    const int end_line = in.Line_Number();

    const std::string no_counts = std::string(Intensities) + " string not found!";
    if (nscan < 1) Interrupted(job, in, head + no_counts);
    std::vector<std::string> scans;
    std::vector<int> scan_lines;  // where each scan stands, for its refusals
    scans.reserve(std::size_t(nscan));
    while (int(scans.size()) < nscan) {
        find(Intensities, no_counts);
        std::string_view text;
        if (!Element(line, Intensities, "</intensities>", text)) Interrupted(job, in, head + "error reading the intensities");
        scans.emplace_back(text);
        scan_lines.push_back(in.Line_Number());
    }
    int npt = COUNT_FIELDS(scans.front());
    Point_Check(job, in, npt, Reader_Limit);
    if (npt < 2) Stop_At(job, in, " => The scan of the XRDML file " + in.File() + " holds one point: it has no step ");
    f.sp.NPTS = npt;
    f.pe.Step = (f.pe.Thmax - f.pe.Thmin) / float(npt - 1);
    Check_Step(job, in, f.pe.Step, end_line);
    Points& pt = f.pt;
    auto y = pt.Column(job.work.point.Y, npt);
    std::fill(y.begin(), y.end(), 0.0f);
    for (std::size_t k = 0; k < scans.size(); ++k) {
        LTCX_Lines::Text_List list(scans[k]);
        for (int i = 0; i < npt; ++i) {
            float v = 0.0f;
            if (!list.Next(v)) Interrupted(job, in, head + "error reading the intensities");
            y[std::size_t(i)] += v;
            // The sum of the scans too is a count of the point.
            Check_Count(job, in, y[std::size_t(i)], "intensity", scan_lines[k]);
        }
    }
    for (int i = 1; i <= npt; ++i) {
        pt.V(i) = pt.Y(i) <= 1.0e-5f ? 1.0f : pt.Y(i);
        pt.X(i) = f.pe.Thmin + float(i - 1) * f.pe.Step;
    }
    while (in.Get(line)) {
        if (line.find("<nonAmbientValues>") == std::string::npos) continue;
        value("<nonAmbientValues>", "</nonAmbientValues>", f.dp.TSAMP);
        break;
    }
}

}  // namespace Korvel::Pattern_Reader
