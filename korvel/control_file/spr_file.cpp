// READ_SPR: the profile-points file of a simulated-annealing job.
#include "control_file/spr_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"

namespace Korvel {

using LTCX_String_Utilities::FindFMT_Report_Length;
using LTCX_String_Utilities::FindFMT_State;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

struct Spr_Reader {
    std::ifstream in;
    std::string name;
    int line_number = 0;

    bool Next(std::string& line) {
        if (!std::getline(in, line)) return false;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // The error record: code 100, the message, the file and the line.
    bool Fail(std::initializer_list<std::string> lines, bool with_place = true) {
        auto& st = FindFMT_State;
        st.code = 100;
        st.report_count = 0;
        for (const std::string& text : lines)
            if (st.report_count < int(st.report.size()))
                st.report[std::size_t(st.report_count++)] = Fixed_Text(text, FindFMT_Report_Length);
        if (with_place && st.report_count < int(st.report.size()))
            st.report[std::size_t(st.report_count++)] = Fixed_Text(
                " => Profile-points file: " + name + ", line " + std::to_string(line_number), FindFMT_Report_Length);
        return false;
    }
    bool Ended(const char* what) { return Fail({" The profile-points file ends before " + std::string(what)}); }
};

// A whole number read as a real of the point line.
bool Whole(float v, int& n) {
    if (!(std::fabs(v) < 2.0e9f) || v != std::nearbyint(v)) return false;
    n = int(v);
    return true;
}

// The name as given, with ".spr" when the file name itself has no
// extension (a full stop in a folder name does not count).
std::string Spr_Name(std::string_view given) {
    std::string name(Trimmed(given));
    const std::size_t folder = name.find_last_of("/\\");
    const std::size_t stop = name.rfind('.');
    if (stop == std::string::npos || (folder != std::string::npos && stop < folder)) name += ".spr";
    return name;
}

bool Read_Points(Job_State& job, Spr_Reader& r, int& Num_Ref) {
    Spr_Points& spr = job.spr;
    std::string line;
    if (!r.Next(line)) return r.Ended("its first line");
    if (!r.Next(line)) return r.Ended("its line of Npoi and Neff");
    std::array<int, 2> counts{};
    if (!Read_Free(Fixed_Text(line, 80), std::span<int>(counts)))
        return r.Fail({" The line of Npoi and Neff does not read: " + std::string(LTCX_Text::Stripped(line))});
    const int npoi = counts[0], neff = counts[1];
    if (npoi < 1) return r.Fail({" The profile-points file has no points (Npoi = " + std::to_string(npoi) + ")"});
    if (Num_Ref == 0) Num_Ref = neff;
    if (!r.Next(line) || !r.Next(line)) return r.Ended("its column headers");

    double sum_sigma2 = 0.0;
    for (int k = 1; k <= npoi; ++k) {
        if (!r.Next(line)) return r.Ended(("point " + std::to_string(k) + " of " + std::to_string(npoi)).c_str());
        std::array<float, 9> v{};
        int nref1 = 0, nref2 = 0;
        if (!Read_Free(line, std::span<float>(v)) || !Whole(v[2], nref1) || !Whole(v[3], nref2))
            return r.Fail({" The line of point " + std::to_string(k) + " does not read: " + std::string(LTCX_Text::Stripped(line))});
        // A reflection beyond those of the search ends the table here.
        if (nref2 > Num_Ref) break;
        const int n = nref2 - nref1 + 1;
        if (nref1 < 1 || n < 0)
            return r.Fail({" Point " + std::to_string(k) + " has no valid reflection range: " + std::to_string(nref1) +
                           " to " + std::to_string(nref2)});
        Spr_Point p;
        p.yobs = v[4], p.sigma2 = v[5], p.ycal = v[6], p.backg = v[7], p.x = v[8];
        p.n_contributions = n;
        const int max_reflx = job.dims.MaxREFLX;
        p.first_reversed = std::max(0, max_reflx - nref2) + 1;
        p.last_reversed = std::max(0, max_reflx - nref1) + 1;
        p.contribution.assign(std::size_t(n), 0.0f);
        for (int done = 0; done < n; done += 8) {
            std::array<float, 8> c{};
            std::string error;
            if (!r.Next(line)) return r.Ended(("the contributions of point " + std::to_string(k)).c_str());
            if (!LTCX_Format::Read_Formatted(line, "(24x,8f12.4)", error, c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                             c[7]))
                return r.Fail({" The contributions of point " + std::to_string(k) + " do not read: " + error});
            std::copy_n(c.begin(), std::min(8, n - done), p.contribution.begin() + done);
        }
        sum_sigma2 += p.sigma2;
        spr.Sum_Yobs += p.yobs;
        spr.point.push_back(std::move(p));
    }
    spr.Npoi = int(spr.point.size());
    if (spr.Npoi == 0)
        return r.Fail({" No point of the profile-points file lies within the " + std::to_string(Num_Ref) +
                       " reflections of the search"});
    // The mean over the points kept, the ones the search compares.
    spr.Mean_Sigma2 = sum_sigma2 / spr.Npoi;
    return true;
}

}  // namespace

void READ_SPR(Job_State& job, int pattern, int& Num_Ref) {
    job.spr = Spr_Points{};
    Spr_Reader r;
    r.name = Spr_Name(pattern >= 0 && std::size_t(pattern) < job.shell.TEMP_FILE.size()
                          ? job.shell.TEMP_FILE[std::size_t(pattern)]
                          : std::string());
    r.in.open(LTCX_Files::To_Path(r.name));
    if (!r.in) {
        r.Fail({" Error reading the profile intensity file: " + r.name}, false);
        return;
    }
    // A table cut short keeps the points read whole before the error.
    if (!Read_Points(job, r, Num_Ref)) job.spr.Npoi = int(job.spr.point.size());
}

}  // namespace Korvel
