// The plotter reads what the refinement program writes: kv2k runs in this
// process on a copy of the bundled corundum example, in both profile
// forms, and the loaded slots are checked against the columns of the file
// and the job's own reflection list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "spectrel/kv2k_tests/kv2k_run.hpp"
#include "spectrel/io/io.hpp"
#include "state/console_hooks.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "ui/recording_kit.hpp"

namespace {

namespace fs = std::filesystem;

// The fields of a line between tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        out.push_back(line.substr(from, tab - from));
    out.push_back(line.substr(from));
    return out;
}

TEST(Kv2k_Profile, TheRefinementsProfileFileInBothForms) {
    for (const char* form : {"  3", " -3"}) {
        SCOPED_TRACE(form);
        Korvel::Testing::Temp_Folder folder{std::string("spectrel_kv2k_prf") + (form[1] == '-' ? "m" : "p")};
        std::string kvc = Spectrel::Testing::Corundum_Control_File();
        kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");  // one cycle is enough
        const std::string flags = "   0   0   1   0   1   0   0   0   0   3  10";
        const std::size_t at = kvc.find(flags);
        ASSERT_NE(at, std::string::npos);
        kvc.replace(at + flags.size() - 7, 3, form);
        Korvel::Job_State job;
        std::string console;
        ASSERT_EQ(Spectrel::Testing::Run_Corundum(kvc, job, console), 0) << console;

        LTCX_UI::Recording_Kit kit;
        Spectrel::Session s(kit);
        s.st.file_name = (fs::current_path() / "corundum_xray.prf").string();
        s.st.format_number = 101;
        Spectrel::lecture_rietveld_file(s);
        ASSERT_TRUE(s.st.read_ok) << (kit.Calls_Named("Show_Message_Box").empty() ? "" : kit.Calls_Named("Show_Message_Box").back());
        EXPECT_EQ(s.st.prf_layout, form[1] == '-' ? -3 : 3);

        std::ifstream in("corundum_xray.prf");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        const double glb1 = std::stod(lines[1].substr(34, 12)), glb8 = std::stod(lines[1].substr(46, 12)),
                     glb9 = std::stod(lines[1].substr(58, 12));
        const double rad = std::numbers::pi / 180;
        auto corrected = [&](double t) { return t - (glb1 + glb8 * std::cos(t / 2 * rad) + glb9 * std::sin(t * rad)); };
        std::size_t first = 2;
        while (lines[first].find("2Theta") == std::string::npos) ++first;
        ++first;
        const int npts = job.setup.pattern[0].NPTS;
        ASSERT_EQ(int(s.st.X[0].size()), npts);
        for (int i = 0; i < npts; ++i) {
            const auto f = Fields(lines[first + std::size_t(i)]);
            EXPECT_NEAR(s.st.X[0][std::size_t(i)], corrected(std::stod(f[0])), 2e-4) << i;
            EXPECT_FLOAT_EQ(s.st.Y[0][std::size_t(i)], std::stof(f[1])) << i;
            EXPECT_FLOAT_EQ(s.st.Y[1][std::size_t(i)], std::stof(f[2])) << i;
        }
        // The reflections of the job, one phase: hkl from the packed codes.
        const int total = job.data.NREF(1, 1);
        ASSERT_GT(total, 10);
        ASSERT_EQ(int(s.st.X[3].size()), total);
        for (int j = 0; j < total; ++j) {
            const std::int64_t c = job.work.refl.IREFS(std::size_t(j), 0);
            const std::int64_t u = c < 0 ? -c : c;
            const Spectrel::Reflection& r = s.st.H_ref[std::size_t(j)];
            EXPECT_EQ(r.h, int((u >> 16) % 256) - 128) << j;
            EXPECT_EQ(r.k, int((u >> 8) % 256) - 128) << j;
            EXPECT_EQ(r.l, int(u % 256) - 128) << j;
            EXPECT_EQ(r.phase, 1) << j;
            if (form[1] != '-') {
                EXPECT_EQ(r.wave_index, int((u >> 24) % 8)) << j;
            }
        }
        EXPECT_EQ(s.st.data_file[0].label, "Yobs");
        EXPECT_EQ(s.st.nb_patterns, 4);
    }
}

// Every point of pattern `n` of the job against the columns of its file.
void Check_Points(const Korvel::Job_State& job, int n, const Spectrel::Session& s, const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 5u) << path;
    const double glb1 = std::stod(lines[1].substr(34, 12)), glb8 = std::stod(lines[1].substr(46, 12)),
                 glb9 = std::stod(lines[1].substr(58, 12));
    const double rad = std::numbers::pi / 180;
    auto corrected = [&](double t) { return t - (glb1 + glb8 * std::cos(t / 2 * rad) + glb9 * std::sin(t * rad)); };
    std::size_t first = 2;
    while (lines[first].find("2Theta") == std::string::npos && lines[first].find("T.O.F.") == std::string::npos) ++first;
    ++first;
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    ASSERT_EQ(int(s.st.X[0].size()), npts) << path;
    for (int i = 0; i < npts; ++i) {
        const auto f = Fields(lines[first + std::size_t(i)]);
        EXPECT_NEAR(s.st.X[0][std::size_t(i)], corrected(std::stod(f[0])), 2e-4) << i;
        EXPECT_FLOAT_EQ(s.st.Y[0][std::size_t(i)], std::stof(f[1])) << i;
        EXPECT_FLOAT_EQ(s.st.Y[1][std::size_t(i)], std::stof(f[2])) << i;
    }
}

TEST(Kv2k_Profile, BothPatternsOfTheJointJob) {
    Korvel::Testing::Temp_Folder folder{"spectrel_kv2k_both"};
    const fs::path ex = Korvel::Testing::Examples_Folder();
    for (const char* f : {"corundum_xray.dat", "corundum_neutron.dat"})
        fs::copy_file(ex / f, f, fs::copy_options::overwrite_existing);
    std::string kvc = Korvel::Testing::Read_File((ex / "corundum_both.kvc").string());
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");
    Korvel::Testing::Write_File("corundum_both.kvc", kvc);
    Korvel::Job_State job;
    std::ostringstream console;
    std::istringstream closed;
    job.run.hooks = std::make_unique<Korvel::Console_Hooks>(console, closed);
    ASSERT_EQ(Korvel::KV2K_MAIN(job, std::vector<std::string>{"corundum_both"}, console, Korvel::Kv2k_Options{"LIN", true}), 0)
        << console.str();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string path = (fs::current_path() / ("corundum_both_" + std::to_string(n) + ".prf")).string();
        LTCX_UI::Recording_Kit kit;
        Spectrel::Session s(kit);
        s.st.file_name = path;
        s.st.format_number = 101;
        Spectrel::lecture_rietveld_file(s);
        ASSERT_TRUE(s.st.read_ok) << (kit.Calls_Named("Show_Message_Box").empty() ? "" : kit.Calls_Named("Show_Message_Box").back());
        Check_Points(job, n, s, path);
        EXPECT_EQ(int(s.st.X[3].size()), job.data.NREF(1, n));
        EXPECT_EQ(s.st.H_ref[0].phase, 1);
    }
}

}  // namespace

// A kv2k profile file opened from the command line, as a user does after a
// run: the Rietveld plot options are there, the X window is the pattern's
// (the job's reflections beyond it do not widen it), and the switch that
// hides the ticks beyond the data leaves only the reflections inside the
// pattern.
// The reflections' places: 2theta of each (h k l, wavelength) of the job
// from the cell the pattern was simulated with (corundum_true.txt) and the
// Cu Kalpha1/Kalpha2 wavelengths.
TEST(Kv2k_Profile, RietveldMenuAfterTheCommandLineAndTicksWithinTheData) {
    Korvel::Testing::Temp_Folder folder{"spectrel_kv2k_menu"};
    Korvel::Job_State job;
    std::string console;
    ASSERT_EQ(Spectrel::Testing::Run_Corundum(Spectrel::Testing::Corundum_Control_File(), job, console), 0) << console;
    std::ifstream dat("corundum_xray.dat");
    double lo = 1e9, hi = -1e9;
    for (std::string line; std::getline(dat, line);) {
        std::istringstream w(line);
        double t = 0, y = 0;
        if (line.empty() || line[0] == '!' || !(w >> t >> y)) continue;
        lo = std::min(lo, t), hi = std::max(hi, t);
    }
    ASSERT_LT(lo, hi);
    const double a = 4.759, c = 12.991, lambda[2] = {1.540560, 1.544390}, rad = std::numbers::pi / 180;
    const int total = job.data.NREF(1, 1);
    int sure = 0, maybe = 0;  // inside the data by more than 0.1 degree, or by less
    std::vector<double> places;
    for (int j = 0; j < total; ++j) {
        const std::int64_t code = job.work.refl.IREFS(std::size_t(j), 0);
        const std::int64_t u = code < 0 ? -code : code;
        const int h = int((u >> 16) % 256) - 128, k = int((u >> 8) % 256) - 128, l = int(u % 256) - 128;
        const int wave = std::clamp(int((u >> 24) % 8), 1, 2);
        const double inv_d2 = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + double(l * l) / (c * c);
        const double t = 2 * std::asin(lambda[wave - 1] * std::sqrt(inv_d2) / 2) / rad;
        if (t >= lo + 0.1 && t <= hi - 0.1) ++sure;
        if (t >= lo - 0.1 && t <= hi + 0.1) ++maybe;
        places.push_back(t);
    }
    ASSERT_LT(maybe, total);  // the job has reflections beyond the data

    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.environment = [](const std::string&) { return std::string(); };
    LTCX_UI::Message press;
    press.type = LTCX_UI::Message_Type::Menu_Command;
    press.command = 711;  // plot tics out of X range: off
    kit.messages = {press, LTCX_UI::Message{}};
    kit.box_answers.assign(10, LTCX_UI::Answer::Yes);
    EXPECT_EQ(Spectrel::Start_Spectrel(s, {"corundum_xray.prf", "101"}), 0);
    for (int id : {701, 702, 703, 704, 705, 708, 709, 711}) EXPECT_TRUE(kit.Menu_Enabled(id)) << id;
    // The ticks are the one large batch of segments of each drawing.
    std::vector<int> ticks;
    for (const std::string& call : kit.calls)
        if (call.rfind("Plot_Segments(", 0) == 0 && std::stoi(call.substr(14)) > 1) ticks.push_back(std::stoi(call.substr(14)));
    ASSERT_EQ(ticks.size(), 2u);
    // The window ends at the graduation after the data: ticks are drawn
    // out of the data where the window shows them, none beyond it.
    const double step = s.plot.x_grad_step;
    EXPECT_GE(s.plot.x_end, hi);
    EXPECT_LT(s.plot.x_end, hi + step);
    const auto in_window = std::count_if(places.begin(), places.end(), [&](double t) {
        return t >= s.plot.x_origin - 0.1 && t <= s.plot.x_end + 0.1;
    });
    EXPECT_GE(ticks[0], sure);
    EXPECT_LE(ticks[0], in_window);
    EXPECT_LT(in_window, total);
    EXPECT_GE(ticks[1], sure);
    EXPECT_LE(ticks[1], maybe);
}
