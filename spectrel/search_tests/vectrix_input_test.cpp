// The propagation-vector search input: the dialog's first state, the file
// against the golden file of an independent writer and read back by the
// search program's own reader, the names, the short peak list, and the
// questions after the file (the program starts only on Yes after a written
// file).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "spectrel/search/search.hpp"
#include "spectrel/tests/fixture.hpp"
#include "vectrix/vectrix.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using LTCX_UI::Answer;

using Testing::Slurp;

LTCX_UI::Recording_Kit::Form_Step Press(int button, std::vector<LTCX_UI::Recording_Kit::Form_Edit> edits = {}) {
    LTCX_UI::Recording_Kit::Form_Step st;
    st.edits = std::move(edits);
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = 416;
    st.message.value1 = button;
    return st;
}

// A profile of MnO with three peaks in the last slot.
void Mno(Fixture& f) {
    Spectrel_Params& st = f.s.st;
    st.prf_title = "MnO at 2 K", st.prf_space_group_text = "F m -3 m";
    st.prf_cell_text = "4.445 4.445 4.445 90 90 90", st.prf_file_name = "mno.prf";
    st.nb_patterns = st.nb_plotted = st.current_pattern = 1;
    st.longueur_d_onde.assign(std::size_t(st.Max_Patterns), 0);
    st.longueur_d_onde[0] = 2.4f;
    st.X_Of(1) = {12.5f, 25.125f, 33.0625f};
    st.peak_list = {{12.5f, 1000, 50.25f}, {25.125f, 250.5f, 40}, {33.0625f, 12, 30.5f}};
    st.vectrix.base_level = 10;
}

TEST(Vectrix_Input, TheFirstDialogAndTheFileAsTheIndependentWriterHasIt) {
    Fixture f("vectrix_golden");
    Mno(f);
    f.kit.form_steps.push_back(Press(19));
    dialog_box_vectrix(f.s);
    ASSERT_TRUE(f.s.st.dialog_ok);
    const auto& v = f.s.st.vectrix;
    EXPECT_EQ(v.title, "MnO at 2 K");
    EXPECT_TRUE(v.short_output && v.special_k && !v.long_output && !v.no_output);
    std::string text, error;
    ASSERT_TRUE(Vectrix_Lines(f.s.st, "20-12-2026  at 04:05:06", text, error));
    EXPECT_EQ(text, Slurp(fs::path(KORVEL_TEST_DATA) / "vectrix_3peaks.sat"));
    // The search program reads it back.
    Vectrix::Vectrix_State vs;
    std::ostringstream console, listing;
    vs.console = &console;
    vs.kup = &listing;
    vs.input_name = "vectrix_3peaks.sat";
    std::istringstream in(text);
    ASSERT_FALSE(Vectrix::Read_Sat_Stream(vs, in)) << console.str();
    EXPECT_EQ(vs.input.n_obs, 3);
    EXPECT_FLOAT_EQ(vs.input.lambda, 2.4f);
    EXPECT_FLOAT_EQ(vs.input.tolerance, 0.3f);
    EXPECT_FLOAT_EQ(vs.input.cell[0], 4.445f);
    EXPECT_FLOAT_EQ(vs.input.k_range[1], 0.5f);
    EXPECT_EQ(vs.input.k_div[2], 100);
    EXPECT_TRUE(vs.input.short_output);
    EXPECT_FLOAT_EQ(vs.input.position[2], 33.0625f);
    // A peak list shorter than the slot is refused.
    f.s.st.peak_list.pop_back();
    EXPECT_FALSE(Vectrix_Lines(f.s.st, "x", text, error));
    EXPECT_THAT(error, ::testing::HasSubstr("3 points but 2 peaks"));
}

// Peak values that fill the F15.5 columns or are too wide for them keep a
// blank before them and their figures: Vectrix reads each line back as the
// position, intensity and background written (the intensity plus the base
// level of 10).
TEST(Vectrix_Input, WideValuesReadBack) {
    struct Case { float intensity; const char* text; };
    for (const Case& c : {Case{99999992.0f, "100000000.00000"}, Case{2.0e10f, "20000000000.00000"},
                          Case{-9999990.0f, "-9999980.00000"}}) {
        Fixture f("vectrix_wide");
        Mno(f);
        f.s.st.peak_list[1].intensity = c.intensity;
        std::string text, error;
        ASSERT_TRUE(Vectrix_Lines(f.s.st, "x", text, error));
        EXPECT_NE(text.find(" " + std::string(c.text)), std::string::npos) << text;
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        Vectrix::Vectrix_State vs;
        std::ostringstream console, listing;
        vs.console = &console, vs.kup = &listing;
        std::istringstream in(text);
        ASSERT_FALSE(Vectrix::Read_Sat_Stream(vs, in)) << console.str() << text;
        EXPECT_EQ(vs.input.n_obs, 3);
        EXPECT_FLOAT_EQ(vs.input.position[1], 25.125f);
    }
}

TEST(Vectrix_Input, TheOtherOutputOptions) {
    const struct {
        const char* golden;
        int radio;
        bool special;
    } cases[] = {{"vectrix_long.sat", 16, false}, {"vectrix_none.sat", 17, true}};
    for (const auto& c : cases) {
        Fixture f(std::string("vectrix_") + c.golden);
        Mno(f);
        f.kit.form_steps.push_back(Press(19, {{0, c.radio, "1"}, {0, 18, c.special ? "1" : "0"}}));
        dialog_box_vectrix(f.s);
        std::string text, error;
        ASSERT_TRUE(Vectrix_Lines(f.s.st, "20-12-2026  at 04:05:06", text, error));
        EXPECT_EQ(text, Slurp(fs::path(KORVEL_TEST_DATA) / c.golden)) << c.golden;
        Vectrix::Vectrix_State vs;
        std::ostringstream console, listing;
        vs.console = &console, vs.kup = &listing;
        std::istringstream in(text);
        ASSERT_FALSE(Vectrix::Read_Sat_Stream(vs, in)) << console.str();
        EXPECT_EQ(vs.input.long_output, c.radio == 16) << c.golden;
        EXPECT_EQ(vs.input.n_obs, 3);
    }
}

TEST(Vectrix_Input, NamesQuestionsAndTheStartOfTheProgram) {
    Fixture f("vectrix_start");
    Mno(f);
    f.Fake("edition_fichier");
    // The stand-in answers to the name "vectrix" on the search path.
    const fs::path bin = f.dir / "bin", work = f.dir / "a.b";
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(SPECTREL_CHILD, bin / "vectrix");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    f.s.st.working_directory = work.string() + "/";
    // No extension in the bare name: ".sat" added, even in a folder with a dot.
    f.kit.form_steps.push_back(Press(19));
    f.kit.save_choices = {LTCX_UI::File_Choice{true, (work / "mno").string()}};
    f.kit.box_answers = {Answer::Ok, Answer::No, Answer::Yes};
    save_as_vectrix_file(f.s);
    EXPECT_TRUE(fs::exists(work / "mno.sat"));
    EXPECT_EQ(f.s.st.nb_selected, 0);
    for (int k = 0; k < 200 && !fs::exists(work / "child_record.txt"); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Slurp(work / "child_record.txt"), "cwd:" + work.string() + "\n" +
                                                    std::to_string((work / "mno.sat").string().size()) + ":" +
                                                    (work / "mno.sat").string() + "\n");
    EXPECT_THAT(f.Boxes()[0], ::testing::HasSubstr("mno.sat has been created "));
    // A cancelled save: the editor may open the last file, the program is
    // not started whatever the answer.
    fs::remove(work / "child_record.txt");
    f.kit.form_steps.push_back(Press(19));
    f.kit.save_choices = {LTCX_UI::File_Choice{}};
    f.kit.box_answers = {Answer::Yes, Answer::Yes};
    save_as_vectrix_file(f.s);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"edition_fichier(" + (work / "mno.sat").string() + ")"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(work / "child_record.txt"));
    // Cancel in the dialog: no file, no question.
    const std::size_t boxes = f.Boxes().size();
    f.kit.form_steps.push_back(Press(20));
    save_as_vectrix_file(f.s);
    EXPECT_EQ(f.Boxes().size(), boxes);
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace Spectrel
