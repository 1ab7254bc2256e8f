// The indexing programs' front ends on the recording kit: the input files
// of one list of 25 peaks against golden files, the questions before
// replacing and running, the starts on existing inputs with a stand-in
// program, and the McMaille reflection-file check.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "math/fixed_format.hpp"
#include "spectrel/shell/indexing.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using Testing::Boxed;
using Testing::Fixture;
using Testing::Slurp;

std::string Golden(const std::string& name) { return Slurp(fs::path(KORVEL_TEST_DATA) / "indexing" / name); }

// The stand-in's record, once it has written it.
std::string Child_Record(const fs::path& folder) {
    const fs::path record = folder / "child_record.txt";
    for (int k = 0; k < 200 && !fs::exists(record); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Slurp(record);
}

// 25 peaks of the automatic search (or, as selected points, their position
// and intensity) on a 2theta pattern read from "data dir/sample.run2.xy".
struct Index_Fixture : Fixture {
    fs::path data_dir;
    std::string data;
    explicit Index_Fixture(const std::string& name, bool search = true) : Fixture(name) {
        Spectrel_Params& st = s.st;
        data_dir = dir / "data dir";
        fs::create_directories(data_dir);
        data = (data_dir / "sample.run2.xy").string();
        st.nb_patterns = 1, st.current_pattern = 1, st.X_space = 1;
        st.data_file.resize(2);
        st.data_file[0].file_name = data, st.data_file[0].format = 1;
        st.wavelength = {1.5406};
        st.working_directory = dir.string() + "/";
        st.peaks_from_search = search;
        for (int i = 1; i <= 25; ++i) {
            const float x = 10.125f + 2.25f * float(i), y = 100.0f * float(i) + 0.5f, b = 10 + 0.25f * float(i);
            st.peak_list.push_back({x, y, b});
            // The selected points are the curve after the loaded pattern.
            st.X_Of(2).push_back(x), st.Y_Of(2).push_back(y);
        }
        if (!search) st.nb_patterns = 2, st.point_mode = 2, st.nb_selected = 25;
        else st.nb_peaks = 25;
        st.program_dicvol = st.program_treor = st.program_ito = st.program_supercell = SPECTREL_CHILD;
        s.run.editor_program = "/nonexistent/editor";
    }
    std::string Written(const std::string& name) { return Slurp(data_dir / name); }
};

std::string Without_Stamp(std::string text) {
    const std::size_t a = text.find("# created by Spectrel: ") + 23, b = text.find('\n', a);
    return text.replace(a, b - a, "<stamp>");
}

TEST(Indexing, DicvolInputBesideTheDataFileAndRunOnYesOnly) {
    Index_Fixture f("index_dicvol");
    f.s.st.doublet_choice = 2;
    f.kit.form_steps.push_back(Testing::Answer(4110, {{2, "Sample 25 peaks"}, {4, "30"}}, 51));
    f.kit.box_answers = {Answer::Ok, Answer::No, Answer::Yes};
    dialog_box_dicvol06(f.s);
    const std::string text = f.Written("sample.run2.dic");
    EXPECT_EQ(Without_Stamp(text), Golden("sample.dic"));
    EXPECT_TRUE(Boxed(f, "sample.run2.dic file has been created"));
    EXPECT_EQ(f.s.run.dicvol_input_file, (f.data_dir / "sample.run2.dic").string());
    // The input file is one argument, blank and all.
    const std::string path = (f.data_dir / "sample.run2.dic").string();
    EXPECT_NE(Child_Record(f.dir).find(std::to_string(path.size()) + ":" + path + "\n"), std::string::npos);
    EXPECT_NEAR(f.s.st.wavelength[0], 1.5406, 1e-6);

    // Again: No to replacing keeps the file and asks nothing more; then
    // Yes replaces it, and No to running starts nothing.
    fs::remove(f.dir / "child_record.txt");
    f.kit.box_answers = {Answer::No};
    f.kit.form_steps.push_back(Testing::Answer(4110, {{2, "other title"}}, 51));
    dialog_box_dicvol06(f.s);
    EXPECT_EQ(f.Written("sample.run2.dic"), text);
    f.kit.box_answers = {Answer::Yes, Answer::Ok, Answer::No, Answer::No};
    f.kit.form_steps.push_back(Testing::Answer(4110, {{2, "other title"}}, 51));
    dialog_box_dicvol06(f.s);
    EXPECT_NE(f.Written("sample.run2.dic").find(" other title\n"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(f.dir / "child_record.txt"));
}

TEST(Indexing, DicvolRefusesAsManyImpurityLinesAsPeaksAndDropsTheWaveLine) {
    Index_Fixture f("index_dicvol_imp");
    f.s.st.doublet_choice = 0;
    f.kit.form_steps.push_back(Testing::Answer(4110, {{4, "3"}, {47, "-3"}}, 51));
    dialog_box_dicvol06(f.s);
    EXPECT_TRUE(Boxed(f, "! Number of impurity lines = Number of peaks !"));
    EXPECT_FALSE(fs::exists(f.data_dir / "sample.run2.dic"));
    f.kit.box_answers = {Answer::Ok, Answer::No, Answer::No};
    f.kit.form_steps.push_back(Testing::Answer(4110, {{2, ""}, {4, "4"}, {47, "-3"}, {12, "1"}}, 51));
    dialog_box_dicvol06(f.s);
    const std::string t = f.Written("sample.run2.dic");
    // No wave line: the title is line 5; with tetragonal alone, JC is 0.
    EXPECT_NE(t.find("! INSTRM:  1\n  DICVOL input parameters:\n   4   2   0   1   0   0   0   0"), std::string::npos);
}

// Intensities at the edges of their fields (1E9 beyond F15.5, 0.004 and
// 1E-6 below the last decimals of the intensity columns, negative) read back
// held: DICVOL's and McMaille's free-format lines by their numbers, ITO's
// columns by their F15.5; never asterisks, never 0.
TEST(Indexing, PeakValuesBeyondTheirFieldsReadBackHeld) {
    const float values[] = {1.0e9f, 0.004f, 1.0e-6f, -3.5e-5f, 123456789.0f};
    Index_Fixture f("index_edges", false);
    for (std::size_t i = 0; i < std::size(values); ++i) f.s.st.Y_Of(2)[i] = values[i];
    f.s.st.X_Of(2)[0] = 1.0e9f;  // a position beyond F15.5 too
    f.kit.form_steps.push_back(Testing::Answer(4110, {{2, "edges"}, {4, "25"}}, 51));
    f.kit.box_answers = {Answer::Ok, Answer::No};
    dialog_box_dicvol06(f.s);
    f.kit.form_steps.push_back(Testing::Answer(4140, {{2, "edges"}}, 8));
    f.kit.box_answers = {Answer::Ok, Answer::No};
    dialog_box_mcmaille(f.s);
    f.kit.form_steps.push_back(Testing::Answer(4130, {{2, "edges"}}, 8));
    f.kit.box_answers = {Answer::Ok, Answer::No};
    dialog_box_ito(f.s);
    for (const char* name : {"sample.run2.dic", "sample.run2_mcmy.dat", "sample.run2.ito"})
        EXPECT_EQ(f.Written(name).find('*'), std::string::npos) << name << f.Written(name);
    // The (position, intensity) rows of a free-format file, in order.
    const auto rows = [&](const std::string& name) {
        std::vector<std::pair<double, double>> r;
        std::istringstream in(f.Written(name));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            double x = 0, y = 0;
            std::string rest;
            if (words >> x >> y && !(words >> rest) && x > 5.0) r.emplace_back(x, y);
        }
        return r;
    };
    for (const char* name : {"sample.run2.dic", "sample.run2_mcmy.dat"}) {
        const auto r = rows(name);
        ASSERT_GE(r.size(), std::size(values)) << name << f.Written(name);
        EXPECT_NEAR(r[0].first, 1.0e9, 1.0) << name;
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_NEAR(r[i].second, values[i], 1e-5 * std::fabs(values[i])) << name << " " << i;
    }
    // ITO: one position per line in F15.5 after its three head lines.
    std::istringstream ito(f.Written("sample.run2.ito"));
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(ito, line);
    std::getline(ito, line);
    double x = 0;
    std::string error;
    ASSERT_TRUE(LTCX_Format::Read_Formatted(line, "(f15.5)", error, x)) << line << error;
    EXPECT_NEAR(x, 1.0e9, 1e-5 * 1.0e9) << line;
}

TEST(Indexing, TreorItoAndMcmailleInputFiles) {
    Index_Fixture f("index_treor");
    f.s.st.doublet_choice = 1;
    f.kit.form_steps.push_back(Testing::Answer(4120, {{2, "Sample 25 peaks"}}, 22));
    f.kit.box_answers = {Answer::Ok, Answer::No, Answer::Yes};
    dialog_box_treor(f.s);
    EXPECT_EQ(f.Written("sample.run2.inp"), Golden("sample.inp"));
    const std::string inp = (f.data_dir / "sample.run2.inp").string();
    EXPECT_NE(Child_Record(f.dir).find(std::to_string(inp.size()) + ":" + inp + "\n"), std::string::npos);
    // BETAmax 0 and MERIT 0 leave their lines out; a wavelength 0 is 1.5406.
    f.kit.form_steps.push_back(Testing::Answer(4120, {{11, "0"}, {21, "0"}, {16, "0"}}, 22));
    f.kit.box_answers = {Answer::Yes, Answer::Ok, Answer::No, Answer::No};
    dialog_box_treor(f.s);
    const std::string t = f.Written("sample.run2.inp");
    EXPECT_EQ(t.find("MONO="), std::string::npos);
    EXPECT_EQ(t.find("MERIT="), std::string::npos);
    EXPECT_NE(t.find("  WAVE= 1.54060,"), std::string::npos);

    Index_Fixture g("index_ito", false);
    g.kit.form_steps.push_back(Testing::Answer(4130, {{2, "Sample 25 peaks"}}, 8));
    dialog_box_ito(g.s);
    EXPECT_EQ(g.Written("sample.run2.ito"), Golden("sample.ito"));
    g.kit.form_steps.push_back(Testing::Answer(4140, {{2, "Sample 25 peaks"}}, 8));
    dialog_box_mcmaille(g.s);
    EXPECT_EQ(g.Written("sample.run2_mcmy.dat"), Golden("sample_mcmy.dat"));
    // A wavelength 0 becomes Cu K-alpha1 in the file and in the pattern.
    g.kit.box_answers = {Answer::Yes};
    g.kit.form_steps.push_back(Testing::Answer(4140, {{5, "0"}}, 8));
    dialog_box_mcmaille(g.s);
    EXPECT_NE(g.Written("sample.run2_mcmy.dat").find("\n  1.540598   0.000  3\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(g.s.st.wavelength[0], 1.540598);
}

TEST(Indexing, TheCommandsAskForTwentyPeaks) {
    Index_Fixture f("index_twenty", false);
    f.Fake("dialog_box_ito");
    f.s.st.nb_selected = 19;
    rw_control(f.s, 413);
    EXPECT_TRUE(Boxed(f, "!20 selected peaks are necessary to run ITO!"));
    EXPECT_TRUE(f.calls.empty());
    f.s.st.nb_selected = 20;
    rw_control(f.s, 413);
    EXPECT_EQ(f.calls, std::vector<std::string>{"dialog_box_ito"});
}

TEST(Indexing, McmailleCheckStopsAtTheFirstMissingFile) {
    Index_Fixture f("index_mcm_check");
    for (const char* n : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "tet.hkl", "tri.hkl"}) f.Write(n, "x");
    test_mcmaille_files(f.s);
    EXPECT_FALSE(f.s.st.file_read_ok);
    EXPECT_TRUE(Boxed(f, "! rho.hkl file is missing in the current directory!"));
    EXPECT_EQ(f.Boxes().size(), 1u);
    f.Write("rho.hkl", "x");
    test_mcmaille_files(f.s);
    EXPECT_TRUE(f.s.st.file_read_ok);
    // A folder-less working folder fails at once without a message.
    f.s.st.working_directory.clear();
    test_mcmaille_files(f.s);
    EXPECT_FALSE(f.s.st.file_read_ok);
    EXPECT_EQ(f.Boxes().size(), 1u);
}

TEST(Indexing, StartsOnExistingInputsAndTheCopyForIto) {
    Index_Fixture f("index_starts");
    const std::string dic = (f.data_dir / "x.dic").string();
    f.Write("data dir/x.dic", "dicvol input\n");
    f.kit.file_choices.push_back({true, dic});
    calcul_dicvol(f.s);
    EXPECT_EQ(f.s.st.working_directory, f.data_dir.string() + "/");
    EXPECT_NE(Child_Record(f.data_dir).find(std::to_string(dic.size()) + ":" + dic + "\n"), std::string::npos);
    // ITO: the chosen file copied over an older ito_inp.dat, no argument.
    fs::remove(f.data_dir / "child_record.txt");
    f.Write("data dir/ito_inp.dat", "old\n");
    f.Write("data dir/y.ito", "ito input\n");
    f.kit.file_choices.push_back({true, (f.data_dir / "y.ito").string()});
    calcul_ito(f.s);
    EXPECT_EQ(f.Written("ito_inp.dat"), "ito input\n");
    const std::string record = Child_Record(f.data_dir);
    EXPECT_EQ(record.find("\n"), record.size() - 1) << record;
    // Cancelled: nothing changes.
    const std::string folder = f.s.st.working_directory;
    f.kit.file_choices.push_back({false, ""});
    calcul_treor(f.s);
    EXPECT_EQ(f.s.st.working_directory, folder);
}

}  // namespace
}  // namespace Spectrel
