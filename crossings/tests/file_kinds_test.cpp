// Files one program of the suite writes and another reads: each kind is
// written by the writer's own routine from known values and read by every
// reader's own routine, and what the reader holds is compared with the
// values the writer was given (never with the text it wrote).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "console/tests/run_kv2k.hpp"
#include "control_file/control_file.hpp"
#include "cycle/cycle.hpp"
#include "crystal/cell.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "output/output.hpp"
#include "output/profile_layouts.hpp"
#include "pairwell/pairwell_job.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "patterns/refinement_profile.hpp"
#include "resolution/resolution.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/io/io.hpp"
#include "sievra/sievra.hpp"
#include "state/atom_tables.hpp"
#include "state/console_hooks.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace {

namespace fs = std::filesystem;
namespace SF = LTCX_Structure_Files;
using LTCX_UI::Answer;
using LTCX_UI::File_Choice;
using LTCX_UI::Recording_Kit;

struct Point {
    float x, y;
};

// Background points as the plotters pick them: right-justified in their
// fields, so every line they write is led by blanks; a mouse's point has
// more figures than the fields' five decimals.
const std::vector<Point> Picked = {{12.34567f, 1234.5f}, {35.1234567f, 99.8751234f}, {88.125f, 7.25f}, {119.5f, 0.5f}};

// The points of a .bgr file as Tabrell's background dialog imports them
// into pattern 1 of its job; the count is negative for a spline set.
std::vector<Point> Tabrell_Import(const std::string& path) {
    Recording_Kit kit;
    Tabrell::Editor e{kit};
    e.job->dims.NumPATT = 1;
    bool clipped = false;
    std::vector<int> passed;
    const int n = Tabrell::Import_Background_Points(e, path, 1, clipped, &passed);
    EXPECT_TRUE(passed.empty()) << "lines passed over, the first " << (passed.empty() ? 0 : passed[0]);
    std::vector<Point> got;
    for (int i = 1; i <= std::abs(n); ++i)
        got.push_back({e.job->patt.pattern[0].Bkg_Pos[std::size_t(i - 1)],
                       e.job->globals.value[Korvel::Pattern_Globals::Index(13 + i, 1)]});
    return got;
}

// The background a .bgr file gives a pattern whose points are the file's
// positions, as Strativ reads its BGRINTER file.
std::vector<Point> Interpolated_At_Points(const std::string& path) {
    LTCX_Diffraction_Patterns::Diffraction_Pattern pat;
    pat.npts = int(Picked.size());
    for (const Point& p : Picked) pat.x.push_back(p.x), pat.y.push_back(1.0f);
    pat.x_min = pat.x.front(), pat.x_max = pat.x.back();
    pat.constant_step = false;
    LTCX_Diffraction_Patterns::READ_BACKGROUND_FILE(path, "INTERPOLATION", pat);
    EXPECT_FALSE(LTCX_Diffraction_Patterns::ERR_Patterns) << LTCX_Diffraction_Patterns::ERR_Patterns_Mess;
    std::vector<Point> got;
    for (int i = 0; i < pat.npts && std::size_t(i) < pat.bgr.size(); ++i) got.push_back({pat.x[std::size_t(i)], pat.bgr[std::size_t(i)]});
    return got;
}

// Written with the figures that give back each float: the very values.
void Expect_Points(const std::vector<Point>& got, const std::vector<Point>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
    }
}

// Spectrel-2006's "Save Background Points" into `path`.
std::string Spectrel2006_Background(const fs::path& dir) {
    Recording_Kit kit;
    Spectrel2006::S_State s;
    s.config.Sep = "/";
    ++s.store.nperfiles;
    s.store.Info(1).file_dir = dir.string();
    s.store.Info(1).file_name = "sample.dat";
    s.store.Data(1).instrument = "D1B";
    s.fit.Picked_Background_Count = int(Picked.size());
    for (std::size_t i = 0; i < Picked.size(); ++i) s.fit.Fit_Background[i] = {Picked[i].x, Picked[i].y};
    const std::string path = (dir / "s2006.bgr").string();
    kit.save_choices = {File_Choice{true, path}};
    bool error = true;
    std::string message;
    Spectrel2006::Save_Background_File(kit, s, error, message);
    EXPECT_FALSE(error) << message;
    return path;
}

// Spectrel's "Save background points" (appended to a new file).
std::string Spectrel_Background(const fs::path& dir) {
    Spectrel::Testing::Fixture f("crossing_bgr");
    Spectrel::Spectrel_Params& st = f.s.st;
    std::vector<float> x, y;
    for (const Point& p : Picked) x.push_back(p.x), y.push_back(p.y);
    st.X = {{10, 20, 30}, x}, st.Y = {{1, 2, 3}, y};
    st.trace_pattern = {true, false};
    st.nb_patterns = 2, st.calc_curve = false;
    st.nb_backgr = int(x.size());
    f.kit.box_answers.insert(f.kit.box_answers.end(), {Answer::Yes, Answer::Ok, Answer::No});
    f.kit.save_choices.push_back({true, (f.dir / "picked").string()});
    Spectrel::save_background_points(f.s);
    const std::string path = (dir / "spectrel.BGR").string();
    fs::copy_file(f.dir / "picked.BGR", path, fs::copy_options::overwrite_existing);
    return path;
}

// ---------------------------------------------------------------- .prf

// kv2k on the bundled corundum job, one cycle, in this process.
std::unique_ptr<Korvel::Job_State> Run_Corundum() {
    const fs::path ex = Korvel::Testing::Examples_Folder();
    fs::copy_file(ex / "corundum_xray.dat", "corundum_xray.dat", fs::copy_options::overwrite_existing);
    std::string kvc = Korvel::Testing::Read_File((ex / "corundum_xray.kvc").string());
    const std::size_t cycles = kvc.find("\n 15  0.10");
    if (cycles == std::string::npos) return nullptr;
    kvc.replace(cycles, 4, "\n  1");
    Korvel::Testing::Write_File("corundum_xray.kvc", kvc);
    std::ostringstream console;
    std::istringstream closed;
    auto job = Korvel::Testing::Console_Job(console, closed);
    const int exit = Korvel::KV2K_MAIN(*job, std::vector<std::string>{"corundum_xray"}, console, Korvel::Kv2k_Options{"LIN", true});
    EXPECT_EQ(exit, 0) << console.str();
    return exit == 0 ? std::move(job) : nullptr;
}

// The values of pattern 1 (the first column) of a point array.
template <class Array>
auto* Column(Array& a) {
    return a.data.data();
}

// A fixed field of w columns holds a value below 10^(w-2) to its decimals
// (to w-2 figures at least when it gives decimals up); beyond, in exponent
// form (-d.ddEe), w-4 figures at least.
double Field_Tolerance(double v, int decimals, int w) {
    const double a = std::fabs(v);
    const int figures = a >= std::pow(10.0, w - 2) ? w - 4 : w - 2;
    return 0.5 * std::pow(10.0, -decimals) + 0.5 * std::pow(10.0, 1 - figures) * a + 1e-7 * a;
}

struct Profile_Values {
    std::vector<float> x, y, yc, diff, back;
};

// A profile file as Spectrel-2006 opens it: its first npts points.
struct Spectrel2006_Profile {
    std::vector<float> y, yc, back;
    int nrefl = -1;
};
Spectrel2006_Profile Spectrel2006_Read(const std::string& path, int npts) {
    Spectrel2006::S_State s;
    s.config.Sep = "/";
    Spectrel2006::Diffraction_Pattern d;
    Spectrel2006::Profile_Info info;
    int status = -1;
    std::string message;
    Spectrel2006::Read_Prf_File(s, path, d, info, status, message);
    EXPECT_EQ(status, 0) << message;
    Spectrel2006_Profile p;
    if (status != 0 || d.npts != npts) return p;
    const auto first = [npts](const std::vector<float>& v) {
        return std::vector<float>(v.begin(), v.begin() + std::min<long>(npts, long(v.size())));
    };
    p.y = first(d.y), p.yc = first(d.ycalc), p.back = first(d.bgr), p.nrefl = info.nrefl;
    return p;
}

// The tab-separated profile file (Prf 3) of a run whose intensities reach
// 90,000: one decimal (the layout's rule for a maximum below 100,000), so a
// point whose calculated value is the maximum where nothing was observed
// has a difference field of -90,000 - 90,000 / 4, wider than F8.1.
void Tab_Profile_Case(const fs::path& dir) {
    auto run = Run_Corundum();
    ASSERT_TRUE(run);
    Korvel::Job_State& job = *run;
    const int npts = job.setup.pattern[0].NPTS;
    ASSERT_GT(npts, 10);
    float* y = Column(job.work.point.Y);
    float* yc = Column(job.work.point.YC);
    const float* txv = Column(job.work.point.TXV);
    float top = 0.0f;
    for (int i = 0; i < npts; ++i) top = std::max({top, y[i], yc[i]});
    for (int i = 0; i < npts; ++i) y[i] *= 80000.0f / top, yc[i] *= 80000.0f / top;
    const float ymax = 90000.0f, bmin = job.output.BMIN[0];
    y[0] = 0.0f, yc[0] = ymax;
    y[1] = ymax, yc[1] = 0.0f;
    int nr = 0;
    for (int p = 1; p <= Korvel::NPHT; ++p) nr += job.data.NREF(p, 1);
    job.patt.pattern[0].Prf = 3;
    job.patt.pattern[0].Nex = 0;
    const std::string path = (dir / "wide.prf").string();
    {
        std::ofstream out(path);
        Korvel::WRITE_PRF(job, out, 1, nr, 0, bmin, ymax);
    }
    // The writer's input by the layout's rules: no scaling below 10^6, the
    // difference lowered by a quarter of the maximum, the background by a
    // quarter of its minimum.
    Profile_Values want;
    for (int i = 0; i < npts; ++i) {
        want.x.push_back(txv[i]), want.y.push_back(y[i]), want.yc.push_back(yc[i]);
        want.diff.push_back(float(double(y[i]) - yc[i] - ymax / 4.0));
        want.back.push_back(float(double(Korvel::BACKGROUND_AT_POINT(job, i + 1, 1)) - bmin / 4.0));
    }
    auto expect = [&](const std::vector<float>& got, const std::vector<float>& w, int decimals, int width,
                      const char* what) {
        ASSERT_EQ(got.size(), w.size()) << what;
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(got[i], w[i], Field_Tolerance(w[i], decimals, width)) << what << " at point " << i + 1;
    };
    // Spectrel's reader (the suite's reader of the layout).
    {
        std::ifstream in(path);
        LTCX_Diffraction_Patterns::Prf_Profile prf;
        std::string message;
        ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Profile(in, path, prf, message)) << message;
        EXPECT_EQ(prf.y_scale, 1.0);
        EXPECT_EQ(prf.form, 3);
        expect(prf.x, want.x, 4, 12, "x");
        expect(prf.yobs, want.y, 1, 8, "Yobs");
        expect(prf.ycalc, want.yc, 1, 8, "Ycal");
        expect(prf.diff, want.diff, 1, 8, "Yobs-Ycal");
        expect(prf.back, want.back, 1, 8, "Backg");
        EXPECT_EQ(int(prf.refl.size()), nr);
    }
    // Spectrel-2006's reader.
    {
        const Spectrel2006_Profile p = Spectrel2006_Read(path, npts);
        expect(p.y, want.y, 1, 8, "Yobs");
        expect(p.yc, want.yc, 1, 8, "Ycal");
        expect(p.back, want.back, 1, 8, "Backg");
        EXPECT_EQ(p.nrefl, nr);
    }

    // The fixed-column layout (Prf 1) of profile values up to 2.5E7: no
    // decimal (a maximum of 100,000 or more), the largest beyond F7.0.
    y[2] = 2.5e7f, yc[3] = 12345678.0f, y[4] = -1234567.0f;
    const float big = 2.5e7f;
    const std::string old_path = (dir / "old.prf").string();
    {
        std::ofstream out(old_path);
        Korvel::WRITE_PRF_FIXED(job, out, 1, 0, nr, 0.0f, big);
    }
    std::vector<float> wy(y, y + npts), wyc(yc, yc + npts);
    {
        std::ifstream in(old_path);
        LTCX_Diffraction_Patterns::Prf_Profile prf;
        std::string message;
        ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Old_Layout(in, old_path, prf, message)) << message;
        expect(prf.yobs, wy, 0, 7, "old Yobs");
        expect(prf.ycalc, wyc, 0, 7, "old Ycal");
        EXPECT_EQ(int(prf.refl.size()), nr);
    }
    {
        const Spectrel2006_Profile p = Spectrel2006_Read(old_path, npts);
        expect(p.y, wy, 0, 7, "old Yobs");
        expect(p.yc, wyc, 0, 7, "old Ycal");
    }
}

// ---------------------------------------------------------------- .kvc

// Tabrell's contribution dialog given the Ikeda-Carpenter shape for the
// nickel time-of-flight job, the control file it writes read by kv2k's
// reader: the code kv2k computes is the shape the menu showed.
void Contribution_Shape_Case(const fs::path& dir) {
    const fs::path kvc = dir / "nickel.kvc";
    fs::copy_file(Korvel::Testing::Examples_Folder() / "kv2k_tof" / "nickel.kvc", kvc,
                  fs::copy_options::overwrite_existing);
    Recording_Kit kit;
    Tabrell::Editor e{kit};
    e.home = dir.string();
    ASSERT_TRUE(Tabrell::Read_Control_File(e, kvc.string()));
    std::vector<std::string> items;
    for (int code : Tabrell::Npr_Values) items.emplace_back(Korvel::Profile_Of(code).name);
    const auto at = std::find(items.begin(), items.end(), "T.O.F. Ikeda-Carpenter * pVoigt");
    ASSERT_NE(at, items.end());
    const std::string option = std::to_string(at - items.begin() + 1);
    kit.form_steps = {{{{216, 1307, option}}, {LTCX_UI::Form_Message_Kind::Push_Button, 168, 1, 0}}};
    Tabrell::Contribution_Dialog(e, 1);
    const fs::path out = dir / "nickel_ic.kvc";
    ASSERT_TRUE(Tabrell::Write_Control_File(e, out.string()));
    // kv2k on the file Tabrell wrote, one cycle: its listing names the
    // function it computes.
    fs::copy_file(Korvel::Testing::Examples_Folder() / "kv2k_tof" / "nickel.dat", dir / "nickel_ic.dat",
                  fs::copy_options::overwrite_existing);
    std::ostringstream console;
    std::istringstream closed;
    auto run = Korvel::Testing::Console_Job(console, closed);
    Korvel::Job_State& job = *run;
    Korvel::KV2K_MAIN(job, std::vector<std::string>{(dir / "nickel_ic").string()}, console, Korvel::Kv2k_Options{"LIN", true});
    const Korvel::Profile_Code& shape = Korvel::Profile_Of(job.phase.In_Pattern(1, 1).Npr);
    EXPECT_EQ(shape.name, "T.O.F. Ikeda-Carpenter * pVoigt");
    EXPECT_EQ(shape.rise_decay, Korvel::Rise_Decay::Ikeda_Carpenter);
    const std::string listing = Korvel::Testing::Read_File((dir / "nickel_ic.out").string());
    EXPECT_NE(listing.find("The   13th profile function was selected for phase no.  1"), std::string::npos)
        << console.str();
}

// ---------------------------------------------------------------- .lcf

// n carbon atoms in P 1, each on a place of its own.
SF::Atom_List_Type Many_Atoms(int n) {
    SF::Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Atom_List(n, atoms);
    for (int i = 0; i < n; ++i) {
        SF::Atom_Type& a = atoms.Atom[std::size_t(i)];
        a.Label = "C" + std::to_string(i + 1);
        a.Chem_Symbol = a.Scatt_Symbol = "C";
        a.X = {0.01f + 0.1f * float(i % 10), 0.02f + 0.1f * float(i / 10 % 10), 0.03f + 0.1f * float(i / 100)};
        a.Biso = 0.5f, a.Occ = 1.0f, a.Mult = 1;
    }
    return atoms;
}

// The LCF writer's file of the most atoms a job holds, imported by Tabrell
// whole; the job's control file read back by the structure reader that
// Phaseport uses, at the limit and one below it. One atom more than a job
// holds is refused at the line of that atom.
void Atom_Limit_Case(const fs::path& dir) {
    SF::Cell_Type cell;
    SF::Space_Group_Type spg;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({7.0f, 8.0f, 9.0f}, {90.0f, 90.0f, 90.0f}, cell));
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", spg);
    const SF::Atom_List_Type atoms = Many_Atoms(Korvel::NATS);
    const std::string lcf = (dir / "many.lcf").string();
    ASSERT_TRUE(SF::Write_LCF_File(lcf, cell, spg, atoms, "many atoms")) << SF::ERR_Files_Mess;

    Recording_Kit kit;
    Tabrell::Editor e{kit};
    e.home = dir.string();
    ASSERT_TRUE(Tabrell::Import_LCF(e, lcf)) << (kit.Calls_Named("Show_Message_Box").empty() ? "" : kit.Calls_Named("Show_Message_Box")[0]);
    Korvel::Job_State& job = *e.job;
    ASSERT_EQ(job.phase.phase[0].Nat, Korvel::NATS);
    for (int i = 1; i <= Korvel::NATS; i += 97)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(job.atoms.value[Korvel::Atom_Tables::Index(i, Korvel::Atom_Slot::X + k)],
                        atoms.Atom[std::size_t(i - 1)].X[std::size_t(k)], 1e-5)
                << i;
    const std::string kvc = (dir / "many.kvc").string();
    ASSERT_TRUE(Tabrell::Write_Control_File(e, kvc));
    SF::Atom_List_Type back;
    SF::Readn_set_Xtal_Structure(kvc, cell, spg, back, "KVC", {.max_atoms = Korvel::NATS});
    ASSERT_FALSE(SF::ERR_Files) << SF::ERR_Files_Mess;
    EXPECT_EQ(back.N_Atoms, Korvel::NATS);
    SF::Readn_set_Xtal_Structure(kvc, cell, spg, back, "KVC", {.max_atoms = Korvel::NATS - 1});
    ASSERT_TRUE(SF::ERR_Files);
    EXPECT_NE(std::string(SF::ERR_Files_Mess).find("Too many atoms"), std::string::npos) << SF::ERR_Files_Mess;
    EXPECT_NE(std::string(SF::ERR_Files_Mess).find(kvc + ", line "), std::string::npos) << SF::ERR_Files_Mess;
    SF::Init_Err_Files();

    // One more: Tabrell names the file and the line of the atom too many.
    const std::string more = (dir / "more.lcf").string();
    ASSERT_TRUE(SF::Write_LCF_File(more, cell, spg, Many_Atoms(Korvel::NATS + 1), "one atom more"));
    int line = 0, number = 0;
    {
        std::ifstream in(more);
        int atoms_seen = 0;
        for (std::string l; std::getline(in, l);) {
            ++number;
            if (l.rfind("Atom", 0) == 0 && ++atoms_seen == Korvel::NATS + 1) line = number;
        }
    }
    ASSERT_GT(line, 0);
    kit.calls.clear();
    EXPECT_FALSE(Tabrell::Import_LCF(e, more));
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Too many atoms"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(more + ", line " + std::to_string(line)), std::string::npos) << boxes[0];
    EXPECT_EQ(e.job->phase.phase[0].Nat, Korvel::NATS);  // the job before stays
}

// ---------------------------------------------------------------- .irf

// Spectrel-2006's peak fit leaves its resolution table (_pf.irf) and a
// second fit adds to it, peaks below the first ones and one whose width
// did not split among them; kv2k reads it as a table of Res 8.
void Resolution_Table_Case(const fs::path& dir) {
    using Spectrel2006::Resolution_Row;
    const std::vector<Resolution_Row> first = {{30.5f, 0.081234f, 0.012345f, 0.0213f, 0.0111f, true},
                                               {45.25f, 0.090001f, 0.02f, 0.0213f, 0.0111f, true}};
    const std::vector<Resolution_Row> second = {{20.125f, 0.07f, 0.011f, 0.03f, 0.015f, true},
                                                {38.0f, 0.0f, 0.0f, 0.03f, 0.015f, false},
                                                {60.75f, 0.105f, 0.031f, 0.03f, 0.015f, true}};
    const std::string path = (dir / "fit_pf.irf").string();
    Korvel::Testing::Write_File(path, Spectrel2006::Resolution_Table_Text("", first));
    Korvel::Testing::Write_File(path, Spectrel2006::Resolution_Table_Text(Korvel::Testing::Read_File(path), second));
    std::vector<Resolution_Row> want;
    for (const auto* list : {&first, &second})
        for (const Resolution_Row& r : *list)
            if (r.split) want.push_back(r);
    std::sort(want.begin(), want.end(), [](const Resolution_Row& a, const Resolution_Row& b) { return a.tth < b.tth; });

    Korvel::Job_State job;
    std::ostringstream console;
    std::istringstream closed;
    job.run.hooks = std::make_unique<Korvel::Console_Hooks>(console, closed);
    job.dims.NumPATT = 1, job.dims.MaxREFLX = 50, job.dims.MaxPOINT = 10, job.dims.MaxOVERL = 10, job.dims.MaxPARAM = 10;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    job.shell.IRF_FILE_NAME[1] = path;
    job.patt.pattern[0].Res = 8;
    Korvel::READ_IRF(job, 1);
    ASSERT_FALSE(job.run.RUN_ERROR) << job.run.RUN_ERROR_TEXT << "\n" << Korvel::Testing::Read_File(path);
    const Korvel::Irf_Entry& e = job.irf.pattern[0];
    ASSERT_EQ(e.N_List, int(want.size())) << Korvel::Testing::Read_File(path);
    for (std::size_t i = 0; i < want.size(); ++i) {
        // F12.6: six decimals.
        EXPECT_NEAR(e.List_X[i], want[i].tth, 5e-7 + 1e-7 * want[i].tth) << i;
        EXPECT_NEAR(e.List_Sig2[i], want[i].hg, 5e-7) << i;
        EXPECT_NEAR(e.List_Gam[i], want[i].hl, 5e-7) << i;
        EXPECT_NEAR(e.List_SL[i], want[i].sl, 5e-7) << i;
        EXPECT_NEAR(e.List_DL[i], want[i].dl, 5e-7) << i;
    }
}

// ---------------------------------------------------------------- <job>n.hkl

// The reflection list kv2k writes for a profile-matching phase is the one
// of kv2k's reflection files that Sievra takes (its powder layout): every
// reflection of the list with the position and width the run gave it, and
// the run's group among the best ranked.
void Profile_Matching_List_Case(const fs::path& dir) {
    const fs::path ex = Korvel::Testing::Examples_Folder();
    fs::copy_file(ex / "corundum_xray.dat", dir / "corundum_xray.dat", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "corundum_pm.kvc", dir / "corundum_pm.kvc",
                  fs::copy_options::overwrite_existing);
    std::ostringstream console;
    std::istringstream closed;
    auto job = Korvel::Testing::Console_Job(console, closed);
    const int exit = Korvel::KV2K_MAIN(*job, std::vector<std::string>{"corundum_pm", "corundum_xray.dat"}, console,
                                       Korvel::Kv2k_Options{"LIN", true});
    ASSERT_EQ(exit, 0) << console.str();
    // The run's reflections by their indices: 2theta and FWHM.
    std::map<std::array<int, 3>, std::pair<float, float>> run;
    const auto& refl = job->work.refl;
    int nref = 0;
    for (int q = 1; q <= Korvel::NPHT; ++q) nref += job->data.NREF(q, 1);
    for (int r = 0; r < nref; ++r) {
        const Korvel::Reflection_Identity id = Korvel::Unpack_IREFS(refl.IREFS(std::size_t(r), 0));
        if (id.code == 1) run[{id.h, id.k, id.l}] = {refl.REFS(std::size_t(r), 1, 0), refl.REFS(std::size_t(r), 0, 0)};
    }
    ASSERT_GT(run.size(), 20u);

    Recording_Kit kit;
    Sievra::Sievra_State s;
    const std::string list = (dir / "corundum_pm1.hkl").string();
    Sievra::Probe_Reflection_File(kit, s, list);
    ASSERT_TRUE(s.settings.powder) << Korvel::Testing::Read_File(list);
    EXPECT_NEAR(s.settings.wavelength, job->patt.pattern[0].Lambda1, 1e-4);
    s.settings.reflection_file = list;
    s.settings.max_angle = 120.0f;
    s.settings.fwhm_factor = 0.5f;
    Sievra::Sievra_Reflections r;
    std::string error;
    ASSERT_TRUE(Sievra::Read_Reflection_File(list, s.settings, r, error)) << error;
    EXPECT_EQ(std::size_t(r.count), run.size());
    for (int i = 0; i < r.count; ++i) {
        const auto at = run.find(r.hkl[std::size_t(i)]);
        ASSERT_NE(at, run.end()) << i;
        // Half a unit of the four decimals written, and the single precision
        // of the value read (102.80365 written as 102.8036 reads 5.3E-5 off).
        EXPECT_NEAR(r.two_theta[std::size_t(i)], at->second.first, 6e-5) << i;
        EXPECT_NEAR(r.fwhm[std::size_t(i)], at->second.second, 6e-5) << i;
        EXPECT_GT(r.intensity[std::size_t(i)], 0.0f) << i;
    }
    // The run itself, on the trigonal groups, with the run's cell (the
    // dialog's field the probe filled from the list's head).
    const auto& cell = job->profile.In_Pattern(1, 1).Cell;
    s.settings.lengths = {cell[0], cell[1], cell[2]};
    s.settings.angles = {cell[3], cell[4], cell[5]};
    s.settings.code = (dir / "corundum_pm").string();
    s.settings.crystal_system = 'R';
    Sievra::Check_Space_Groups(kit, s);
    const std::string report = Korvel::Testing::Read_File((dir / "corundum_pm.spg").string());
    std::istringstream lines(report.substr(std::min(report.size(), report.find("Merit"))));
    double best = 0.0;
    std::string best_groups;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 70 || !std::isdigit(static_cast<unsigned char>(line[9]))) continue;
        const double merit = std::stod(line.substr(line.size() - 8));
        if (merit > best + 1e-6) best = merit, best_groups.clear();
        if (merit > best - 1e-6) best_groups += line.substr(0, 12) + "\n";
    }
    EXPECT_NE(best_groups.find("167"), std::string::npos) << report << ::testing::PrintToString(kit.Calls_Named("Show_Message_Box"));
}

// ---------------------------------------------------------------- G(r) .prf

// Pairwell's profile of two phases (the first without a pairs file, its
// name left empty; the second with its list of pairs), read by Spectrel as
// a user opens it: by its bare name in its folder, as ./name, through a
// folder, and by its whole path. Each reads every point and the second
// phase's pairs as ticks.
void Pair_Distribution_Case(const fs::path& dir) {
    const fs::path folder = dir / "pdf";
    fs::create_directories(folder);
    Pairwell::Job job;
    job.Phases.resize(2);
    job.Phases[0].Title = "rutile TiO2";
    job.Phases[1].Title = "anatase TiO2";
    job.Phases[1].Pair_File = (folder / "anatase_pairs.lst").string();
    job.Scatts.assign(1, std::vector<Pairwell::Pair_Scatts>(2));
    job.Scatts[0][1].Kinds = {{"Ti-O", 1, 2, 0.5f}, {"O-O", 2, 2, 0.25f}};
    job.PDF_Pairs.N_Kinds = 2;
    job.PDF_Pairs.Kinds.resize(2);
    job.PDF_Pairs.Kinds[0].N_Dist = 1, job.PDF_Pairs.Kinds[0].Rij = {1.9491f}, job.PDF_Pairs.Kinds[0].Fwhm = {0.1f},
    job.PDF_Pairs.Kinds[0].Mult = {6};
    job.PDF_Pairs.Kinds[1].N_Dist = 2, job.PDF_Pairs.Kinds[1].Rij = {2.5346f, 2.7806f},
    job.PDF_Pairs.Kinds[1].Fwhm = {0.1f, 0.1f}, job.PDF_Pairs.Kinds[1].Mult = {8, 2};
    std::string message;
    ASSERT_TRUE(Pairwell::Write_Pairs_File(job, 0, 1, job.Phases[1].Pair_File, message)) << message;
    Pairwell::PDF_Pattern pat;
    pat.Data_File = (folder / "rutile_gr.dat").string();
    pat.Npts = 5;
    for (int k = 0; k < 5; ++k) {
        pat.R.push_back(1.0f + 0.01f * float(k));
        pat.G_Obs.push_back(0.125f * float(k) - 0.25f);
        pat.Sigma.push_back(0.01f);
        pat.G_Calc.push_back(0.125f * float(k) - 0.125f);
    }
    ASSERT_TRUE(Pairwell::Write_GR_Prf(job, pat, (folder / "rutile.prf").string(), message)) << message;

    const fs::path start = fs::current_path();
    struct Road {
        fs::path from;
        std::string name;
    };
    for (const Road& road : {Road{folder, "rutile.prf"}, Road{folder, "./rutile.prf"}, Road{dir, "pdf/rutile.prf"},
                             Road{dir, (folder / "rutile.prf").string()}}) {
        SCOPED_TRACE(road.name);
        fs::current_path(road.from);
        Spectrel::Testing::Fixture f("crossing_gr");
        f.s.st.file_name = road.name;
        f.s.st.format_number = 101;
        Spectrel::lecture_rietveld_file(f.s);
        fs::current_path(start);
        EXPECT_TRUE(f.s.st.read_ok) << testing::PrintToString(f.Boxes());
        ASSERT_GE(f.s.st.X.size(), 4u);
        ASSERT_EQ(f.s.st.X[0].size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(f.s.st.X[0][k], pat.R[k]);
            EXPECT_FLOAT_EQ(f.s.st.Y[0][k], 1000 * pat.G_Obs[k]);
            EXPECT_FLOAT_EQ(f.s.st.Y[1][k], 1000 * pat.G_Calc[k]);
        }
        EXPECT_EQ(f.s.st.X[3], (std::vector<float>{1.9491f, 2.5346f, 2.7806f}));
        ASSERT_GE(f.s.st.H_ref.size(), 3u);
        EXPECT_EQ(f.s.st.H_ref[0].hkl_label, " d=  1.9491 Ti-O mult=   6");
        EXPECT_EQ(f.s.st.H_ref[2].phase, 2);
        // The phase without a pairs file is no file that is missing.
        for (const std::string& b : f.Boxes()) EXPECT_EQ(b.find("does not exist"), std::string::npos) << b;
    }
}

struct Crossing {
    const char* kind;
    const char* writer;
    const char* reader;
    std::function<void(const fs::path&)> run;
};

const std::vector<Crossing>& Crossings() {
    static const std::vector<Crossing> table = {
        {".bgr", "Spectrel-2006 Save_Background_File", "Tabrell Import_Background_Points",
         [](const fs::path& d) { Expect_Points(Tabrell_Import(Spectrel2006_Background(d)), Picked); }},
        {".bgr", "Spectrel save_background_points", "Tabrell Import_Background_Points",
         [](const fs::path& d) { Expect_Points(Tabrell_Import(Spectrel_Background(d)), Picked); }},
        {".bgr", "Spectrel-2006 Save_Background_File", "Strativ READ_BACKGROUND_FILE",
         [](const fs::path& d) { Expect_Points(Interpolated_At_Points(Spectrel2006_Background(d)), Picked); }},
        {".bgr", "Spectrel save_background_points", "Strativ READ_BACKGROUND_FILE",
         [](const fs::path& d) { Expect_Points(Interpolated_At_Points(Spectrel_Background(d)), Picked); }},
        {".prf", "kv2k WRITE_PRF, WRITE_PRF_FIXED", "Spectrel Read_Prf_Profile, Spectrel-2006 Read_Prf_File",
         Tab_Profile_Case},
        {".kvc", "Tabrell Contribution_Dialog, Write_Control_File", "kv2k Read_Kvc_Stream",
         Contribution_Shape_Case},
        {".lcf .kvc", "Write_LCF_File, Tabrell Write_Control_File", "Tabrell Import_LCF, Readn_set_Xtal_Structure",
         Atom_Limit_Case},
        {"_pf.irf", "Spectrel-2006 Quenta's Resolution_Table_Text", "kv2k READ_IRF", Resolution_Table_Case},
        {"<job>n.hkl", "kv2k's list of a profile-matching phase", "Sievra Probe_Reflection_File, Read_Reflection_File",
         Profile_Matching_List_Case},
        {".prf (G(r))", "Pairwell Write_GR_Prf, Write_Pairs_File", "Spectrel lecture_rietveld_file",
         Pair_Distribution_Case},
    };
    return table;
}

TEST(File_Crossings, EveryKindReadsBackAsItsWriterWasGiven) {
    for (const Crossing& c : Crossings()) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.writer + " -> " + c.reader);
        Korvel::Testing::Temp_Folder folder{"crossing"};
        c.run(folder.Path());
    }
}

}  // namespace
