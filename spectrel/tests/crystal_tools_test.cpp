// The crystal tools on the recording kit: the hkl generation dialog and its
// files, the space-group dialogue, the control-file items, the molecular
// weight and the cell volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

#include "spectrel/crystal/crystal.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Testing::Answer;
using Testing::Boxed;

// Queues answers for the line prompts, which take them in order. An empty string stands for Return
// on an empty line. Lines are appended, so any left unread by one dialogue would be handed to the
// next.
void Type(Fixture& f, std::initializer_list<const char*> lines) {
    for (const char* l : lines) f.kit.typed_lines.push_back({LTCX_UI::Line_Status::Ok, l});
}

struct Listed {
    int h, k, l, mult;
    double two_theta;
};
// Reads the reflections back from the generated list. A file that cannot be opened gives an empty
// vector, so callers check the size before indexing.
std::vector<Listed> Read_List(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    std::vector<Listed> out;
    int row = 0;
    while (std::getline(in, line)) {
        // The first 15 lines are the heading. A change in the heading's length has to be followed
        // here, or reflections would be lost from the start of the list.
        if (++row <= 15) continue;
        std::istringstream w(line);
        Listed r{};
        int n = 0;
        double stl = 0, d = 0;
        // The serial number, stl and d are read only to reach the angle. A line that does not
        // yield all eight values is skipped.
        if (w >> n >> r.h >> r.k >> r.l >> r.mult >> stl >> d >> r.two_theta) out.push_back(r);
    }
    return out;
}

TEST(Crystal_Tools, SiliconListFromTheDialogWithTheGroupPickedInTheList) {
    Fixture f("hkl_silicon");
    // The output files go to the working directory, so it must point to the test folder before the
    // generation runs.
    f.s.st.working_directory = f.dir.string();
    f.kit.form_steps.push_back(
        Answer(3710, {{2, "Si"}, {4, "5.431"}, {16, "1.5406"}, {18, "0"}, {20, "150"}, {22, "227"}}, 23));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    hkl_generation(f.s);
    // Fails if the dialog asked for more answers than were queued, which would mean an extra form
    // or message box appeared.
    EXPECT_FALSE(f.kit.script_ran_out);
    const Hkl_Gen_Module& h = Hkl_Gen_Of(f.s);
    EXPECT_EQ(h.spg_number, 227);
    EXPECT_EQ(h.spg_symbol, " F D 3 M");
    const std::vector<Listed> list = Read_List(f.dir / "gen_hkl.out");
    ASSERT_GE(list.size(), 3u);
    // 2 asin(lambda / 2d), d = a / sqrt(h2 + k2 + l2).
    const auto angle = [](int q) { return 2 * std::asin(1.5406 * std::sqrt(q) / (2 * 5.431)) * 180 / std::numbers::pi; };
    const Listed expected[3] = {{1, 1, 1, 8, angle(3)}, {2, 2, 0, 12, angle(8)}, {3, 1, 1, 24, angle(11)}};
    for (int n = 0; n < 3; ++n) {
        // Only the sum of the absolute indices is compared, so any equivalent reflection may
        // represent its family: -1 1 1 would pass for 1 1 1.
        EXPECT_EQ(std::abs(list[n].h) + std::abs(list[n].k) + std::abs(list[n].l),
                  expected[n].h + expected[n].k + expected[n].l);
        EXPECT_EQ(list[n].mult, expected[n].mult) << n;
        EXPECT_NEAR(list[n].two_theta, expected[n].two_theta, 1e-3) << n;
    }
    // Checks the helper itself against a fixed number, so that a mistake in the formula cannot
    // hide in the comparisons above.
    EXPECT_NEAR(angle(3), 28.44, 0.005);
    const std::string out = Testing::Slurp(f.dir / "gen_hkl.out"), txt = Testing::Slurp(f.dir / "gen_hkl_out.txt");
    // 45 characters cover the three opening lines: 22, 21 and 2, line ends included.
    EXPECT_EQ(out.substr(0, 45), " HKL list generation:\n -------------------\n \n");
    EXPECT_NE(out.find(" Space group: F d 3 m             \n"), std::string::npos);
    EXPECT_NE(out.find("\n Cell parameters:    5.43100   5.43100   5.43100\n"), std::string::npos);
    EXPECT_NE(out.find("\n          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)\n \n     1 "),
              std::string::npos);
    // The text version puts "!" where the list has its leading blank, and its rows give the angle
    // before the indices.
    EXPECT_NE(txt.find("!HKL list generation:\n!-------------------\n!\n!Title:       Si"), std::string::npos);
    EXPECT_NE(txt.find("!         2theta(deg)    h   k   l\n!\n 28.442   (   1   1   1)\n"), std::string::npos);
    EXPECT_TRUE(Boxed(f, "hkl list stored in the " + (f.dir / "gen_hkl.out").string() + " and "));
    EXPECT_EQ(f.kit.Pane_Text(h.window).substr(0, 21), " HKL list generation:");
}

TEST(Crystal_Tools, DialogDefaultsForcedCellsRangesAndCancel) {
    Fixture f("hkl_dialog");
    f.s.st.working_directory = f.dir.string();
    // First use: 10 / 90 / 1.54060, 0 to 180, P 1; then the cubic cell forced.
    f.kit.form_steps.push_back(
        Answer(3710, {{4, "5"}, {6, "6"}, {8, "7"}, {18, "30"}, {20, "20"}, {22, "225"}}, 23));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    hkl_generation(f.s);
    const LTCX_UI::Form_Template& t = f.kit.loaded_templates.front();
    ASSERT_EQ(t.controls.size(), 24u);
    // Control numbers in the scripted answers count from 1, the vector from 0: field 4 is
    // controls[3] and field 16 is controls[15]. Default numbers are right-aligned in ten
    // characters.
    EXPECT_EQ(t.controls[3].text, "  10.00000");
    EXPECT_EQ(t.controls[9].text, "    90.000");
    EXPECT_EQ(t.controls[15].text, "   1.54060");
    EXPECT_EQ(t.controls[21].items.size(), 230u);
    // The list is in order of group number, so group 14 is item 13.
    EXPECT_EQ(t.controls[21].items[13], " 14. P 21/C");
    const Hkl_Gen_Module& h = Hkl_Gen_Of(f.s);
    // Group 225 is cubic, so the typed 5, 6, 7 becomes 5, 5, 5 with the first length taken for all
    // three.
    EXPECT_EQ(h.cell_lengths, (std::array<float, 3>{5, 5, 5}));
    EXPECT_EQ(f.s.st.cell[1], 6.0);  // the program's cell keeps what was typed
    // The typed range 30 to 20 is reversed, and the full range 0 to 180 replaces it.
    EXPECT_EQ(h.two_theta_min, 0.0f);
    EXPECT_EQ(h.two_theta_max, 180.0f);
    // Cancel writes nothing new.
    std::filesystem::remove(f.dir / "gen_hkl.out");
    f.kit.form_steps.push_back(Answer(3710, {}, 24));
    hkl_generation(f.s);
    // The first run's file was deleted before the cancelled dialog, so its presence now could only
    // come from the cancelled run.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "gen_hkl.out"));
    // The hexagonal and monoclinic metrics.
    Hkl_Gen_Module m;
    // The cell deliberately fits neither group, so each value that has to be forced is seen to
    // change and each free one to stay.
    m.cell_lengths = {3, 4, 5}, m.cell_angles = {80, 100, 70};
    m.spg_number = 194;
    verif_cell_parameters(m);
    EXPECT_EQ(m.cell_lengths, (std::array<float, 3>{3, 3, 5}));
    EXPECT_EQ(m.cell_angles, (std::array<float, 3>{90, 90, 120}));
    // The angles are set again because the hexagonal call overwrote them. In the monoclinic group
    // only the second angle, 100, is free.
    m.cell_angles = {80, 100, 70}, m.spg_number = 14;
    verif_cell_parameters(m);
    EXPECT_EQ(m.cell_angles, (std::array<float, 3>{90, 100, 90}));
    // The first argument is sin(theta)/lambda: 0.9 x 1.5406 = 1.387 is no possible sine, and the
    // result is then 180 instead of a NaN from asin.
    EXPECT_EQ(calcul_2theta(0.9f, 1.5406f), 180.0f);
}

TEST(Crystal_Tools, SpaceGroupDialogueAnswersLineByLineAndRemovesOnlyItsOwnReport) {
    Fixture f("spg_info");
    f.s.st.working_directory = f.dir.string();
    const std::filesystem::path sg = f.dir / "sg.out";
    // Nothing built yet: the report mode shows nothing.
    get_spg_info(f.s, "KVC");
    EXPECT_FALSE(std::filesystem::exists(sg));
    // The first line names no group and must not end the dialogue. The next two name the same
    // group, by number and by symbol, and the empty line ends it.
    Type(f, {"X 9 Q", "225", "F M 3 M", ""});
    get_spg_info(f.s, "");
    Hkl_Gen_Module& h = Hkl_Gen_Of(f.s);
    EXPECT_EQ(h.space_group.IT_Number, 225);
    EXPECT_EQ(h.report_window, LTCX_UI::No_Window);
    EXPECT_EQ(h.input_window, LTCX_UI::No_Window);
    // The dialogue removes the report it wrote itself when it closes.
    EXPECT_FALSE(std::filesystem::exists(sg));
    // Four reads for four typed lines: the dialogue neither stopped early nor asked again after
    // the empty line.
    EXPECT_EQ(f.kit.Calls_Named("Read_Line").size(), 4u);
    // The report of the built group stays; a dialogue that writes nothing
    // leaves it.
    get_spg_info(f.s, "KVC");
    ASSERT_TRUE(std::filesystem::exists(sg));
    const std::string report = Testing::Slurp(sg);
    EXPECT_NE(report.find("Number of Space group: 225"), std::string::npos);
    // An empty line at once ends the dialogue before it writes anything, so the sg.out of the
    // report mode must survive.
    Type(f, {""});
    get_spg_info(f.s, "");
    EXPECT_TRUE(std::filesystem::exists(sg));
}

TEST(Crystal_Tools, ControlFileGivesCellWavelengthAndGroup) {
    Fixture f("kvc_items");
    const std::string kvc = std::string(KORVEL_TEST_DATA) + "/../../../examples/corundum_xray.kvc";
    // Each call picks one item from the file, so the three together are needed to fill the cell,
    // the wavelength and the group.
    for (const char* item : {"CELL", "WAVE", "SPACE_GROUP"}) read_kvc_file(f.s, kvc, item);
    const Hkl_Gen_Module& h = Hkl_Gen_Of(f.s);
    EXPECT_NEAR(f.s.st.cell[0], 4.782795, 1e-9);
    EXPECT_NEAR(f.s.st.cell[2], 13.055955, 1e-9);
    EXPECT_EQ(f.s.st.cell[5], 120.0);
    // The session keeps the cell in double precision and the generation in float, hence the close
    // tolerance above and the float comparison here.
    EXPECT_FLOAT_EQ(h.cell_lengths[2], 13.055955f);
    EXPECT_FLOAT_EQ(h.wavelength, 1.54056f);
    EXPECT_EQ(h.spg_symbol, "R -3 c");
    // The number is derived from the symbol that was read; R -3 c is group 167.
    EXPECT_EQ(h.spg_number, 167);
    // Without the markers only the cell of the generation is refreshed.
    const std::string bare = f.Write("bare.kvc", "P 21/c <--Space group symbol\n");
    // A value the file does not contain. Finding 7 in the generation's cell afterwards shows that
    // it was copied from the session.
    f.s.st.cell[0] = 7;
    read_kvc_file(f.s, bare, "CELL");
    read_kvc_file(f.s, bare, "WAVE");
    read_kvc_file(f.s, bare, "SPACE_GROUP");
    EXPECT_EQ(h.cell_lengths[0], 7.0f);
    // The wavelength is still the one from the first file, as a missing marker leaves it alone,
    // whereas the group line, which has its marker, is replaced.
    EXPECT_FLOAT_EQ(h.wavelength, 1.54056f);
    EXPECT_EQ(h.spg_number, 14);
}

TEST(Crystal_Tools, MolecularWeightOfTypedTypes) {
    Fixture f("molecular_weight");
    Type(f, {"2", "Xx", "2", ""});
    molecular_weight(f.s);
    Hkl_Gen_Module& h = Hkl_Gen_Of(f.s);
    EXPECT_EQ(h.weight_window, LTCX_UI::No_Window);
    // Two types: "fe" is accepted in lower case, and the count "0" for O is refused and asked
    // again, so the 3 that follows gives Fe2O3.
    Type(f, {"2", "fe", "2", "O", "0", "3", "x"});
    molecular_weight(f.s);
    const std::vector<std::string> panes = f.kit.Calls_Named("Append_Line");
    std::string all;
    // The recorded lines of both runs are joined, so the message about the wrong symbol comes from
    // the first run and the weights from the second.
    for (const std::string& p : panes) all += p + "\n";
    EXPECT_NE(all.find(" >>> incorrect atomic symbol !!"), std::string::npos);
    // 2 x 55.847 + 3 x 15.9994 = 159.6922.
    EXPECT_NE(all.find("Fe2O3"), std::string::npos);
    EXPECT_NE(all.find("159.69"), std::string::npos);
    // The weight shares: 111.694 / 159.6922 = 69.94 % for Fe and 47.9982 / 159.6922 = 30.06 % for
    // O.
    EXPECT_NE(all.find("69.94"), std::string::npos);
    EXPECT_NE(all.find("30.06"), std::string::npos);
    EXPECT_EQ(Element_Slot("D"), 201);
    // The index is the atomic number less one: 21 for Ti (22) and 54 for Cs (55).
    EXPECT_EQ(atomic_weights()[21].weight, 47.905f);  // Ti as the table has it
    EXPECT_EQ(atomic_weights()[54].weight, 132.9024f);  // Cs
    // Eleven types close the window at once.
    Type(f, {"11"});
    molecular_weight(f.s);
    EXPECT_EQ(h.weight_window, LTCX_UI::No_Window);
}

TEST(Crystal_Tools, CellVolumeOfTheDialog) {
    Fixture f("cell_volume");
    struct Case {
        std::vector<std::pair<int, std::string>> edits;
        const char* volume;
    };
    // The untouched dialog gives 10 x 10 x 10. The second case is 5.431 cubed, and the third is 3
    // x 3 x 5 x sin(120) = 45 x 0.8660 = 38.971.
    for (const Case& c : {Case{{}, "1000.000"}, Case{{{2, "5.431"}, {4, "5.431"}, {6, "5.431"}}, "160.191"},
                          Case{{{2, "3"}, {4, "3"}, {6, "5"}, {12, "120"}}, "38.971"}}) {
        f.kit.form_steps.push_back(Answer(3711, c.edits, 13));
        f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        uc_volume(f.s);
        // The number is right-aligned in 15 characters, so "38.971" has nine blanks before it.
        EXPECT_TRUE(Boxed(f, std::string(">>>> VOLUME (A3) = ") + std::string(15 - std::strlen(c.volume), ' ') + c.volume))
            << c.volume;
    }
    EXPECT_NEAR(Hkl_Gen_Of(f.s).cell_angles[2], 120.0f, 1e-6);
    // What does not read, or is no length or angle, is refused naming its
    // field, and the cell is kept; each typed as one number or refused.
    const double kept = f.s.st.cell[0];
    // One bad entry: the dialog and field it is typed into, the text, and the part of the message
    // that names the field.
    struct Refused {
        int dialog, field;
        const char* text;
        const char* box;
    };
    // "0" does read as a number and fails only the test for being above zero. "6.2 5" must be
    // refused as a whole, not read as 6.2 with the rest dropped.
    for (const Refused& c : {Refused{3711, 2, "0", "! a (A): 0 is not above zero !"},
                             Refused{3711, 2, "1,5", "! a (A): \"1,5\" is not a number !"},
                             Refused{3711, 10, "6.2 5", "! beta (deg): \"6.2 5\" is not a number !"},
                             Refused{3711, 4, "", "! b (A): no number is given !"},
                             Refused{3710, 16, "1,5", "! Enter wavelength (A): \"1,5\" is not a number !"},
                             Refused{3710, 20, "abc", "! 2Theta_max (deg): \"abc\" is not a number !"}}) {
        // The accepting button differs between the dialogs: 13 for the cell volume, 23 for the hkl
        // generation.
        f.kit.form_steps.push_back(Answer(c.dialog, {{c.field, c.text}}, c.dialog == 3711 ? 13 : 23));
        f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
        c.dialog == 3711 ? uc_volume(f.s) : hkl_generation(f.s);
        ASSERT_FALSE(f.Boxes().empty());
        EXPECT_NE(f.Boxes().back().find(c.box), std::string::npos) << f.Boxes().back();
        EXPECT_EQ(f.s.st.cell[0], kept) << c.text;
    }
    // A plus, a trailing blank and an exponent read as Python's float().
    f.kit.form_steps.push_back(Answer(3711, {{2, "+1.5"}, {4, "1.5 "}, {6, "1.5e0"}}, 13));
    f.kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    uc_volume(f.s);
    // Exact comparison works because 1.5 has an exact binary value, so all three spellings must
    // give the same double.
    EXPECT_EQ(f.s.st.cell[0], 1.5);
    EXPECT_EQ(f.s.st.cell[1], 1.5);
    EXPECT_EQ(f.s.st.cell[2], 1.5);
    EXPECT_FALSE(f.kit.script_ran_out);
}

}  // namespace
}  // namespace Spectrel
