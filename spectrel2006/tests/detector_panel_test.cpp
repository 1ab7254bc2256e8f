// The numor panel of the window "Graphics in 2D" on the recording kit:
// an instrument chosen, its data folder listed (the process's folder left
// alone), a range of numors read from copies of the instrument data's
// fixtures, numors and frames stepped, the typed UB matrix; and the cases
// where a reading or a search used to go wrong.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "math/tests/scoped_env.hpp"

namespace Spectrel2006::Testing {
namespace {

namespace VI = LTCX_Vintor_Instrm_Data;
namespace G = LTCX_Diffractometer_Geometry;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using Step = LTCX_UI::Recording_Kit::Form_Step;

fs::path Numor_Fixtures() {
    return fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data";
}

LTCX_UI::Form_Message Changed(int field) {
    return {Form_Message_Kind::Field_Changed, Panel_Dialog_2D, field, field};
}

// The frame holding the largest count of a fixture, from the values its
// generator wrote down.
int Fixture_Maximum_Frame(const std::string& fixture) {
    std::ifstream in(Numor_Fixtures() / "expected_sxtal.tsv");
    double best = -1;
    int frame = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string name, key;
        double v = 0;
        if (!(f >> name >> key >> v) || name != fixture || key.rfind("Counts(", 0) != 0) continue;
        const int at = std::stoi(key.substr(key.find(',') + 1));
        if (v > best) best = v, frame = at;
    }
    return frame;
}

class Panel_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        saved_data_ = VI::Instrm_Data;
        saved_geometry_ = G::SXTGeom;
        const char* env = std::getenv("VINTORDATA");
        saved_env_ = env ? std::optional<std::string>(env) : std::nullopt;
        archive_ = root_ / "vintor";
        fs::create_directories(archive_ / "data");
        ::setenv("VINTORDATA", archive_.string().c_str(), 1);
        VI::Initialize_Data_Directory();
    }
    void TearDown() override {
        VI::Instrm_Data = saved_data_;
        G::SXTGeom = saved_geometry_;
        if (saved_env_)
            ::setenv("VINTORDATA", saved_env_->c_str(), 1);
        else
            ::unsetenv("VINTORDATA");
        VI::Init_Err_InstrmData();
        Spectrel_Test::TearDown();
    }
    // A copy of a fixture numor under the number `numor` (its record and
    // its file name), in `folder`.
    static void Numor_File(const fs::path& folder, int numor, const std::string& fixture = "vr6_000601") {
        fs::create_directories(folder);
        std::istringstream in(Read(Numor_Fixtures() / fixture));
        std::string text, line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (n == 2) {
                char b[16];
                std::snprintf(b, sizeof b, "%8d", numor);
                line.replace(0, 8, b);
            }
            text += line + "\n";
        }
        char name[16];
        std::snprintf(name, sizeof name, "%06d", numor);
        Write(folder / name, text);
    }
    fs::path Instrument_Folder(const std::string& name) { return archive_ / "data" / name; }

    // The panel on a window of its own, for the routines called one by one.
    Detector2D_State& Open_Panel() {
        s->detector2d = std::make_shared<Detector2D_State>();
        Detector2D_State& d = *s->detector2d;
        d.Win_Main2D = kit.Open_Child_Window({"Graphics in 2D", 1000, 650});
        const auto panes = kit.Split_Window(d.Win_Main2D, LTCX_UI::Split_Direction::Side_By_Side, 2);
        d.Win_Plot2D = panes[1];
        d.Year_List = Year_List_2D(2026);
        Start_Panel_2D(kit, d, panes[0]);
        return d;
    }
    void Choose(Detector2D_State& d, int field, int option) {
        kit.Form_Put_Option(field, option);
        Field_Changed_2D(kit, *s, d, field);
    }
    std::string Field(int id) const { return kit.Form_Text(Panel_Dialog_2D, id); }
    Field_State State(int id) const { return kit.Form_State(Panel_Dialog_2D, id); }
    // The range read through the Read button.
    void Read_Range(Detector2D_State& d, int first, int last) {
        kit.Form_Put_Integer(1582, first);
        kit.Form_Put_Integer(1583, last);
        Load_Numors_2D(kit, *s, d, 1584);
    }
    void Answer_Boxes(int n = 10) {
        for (int k = 0; k < n; ++k) kit.box_answers.push_back(LTCX_UI::Answer::Ok);
    }

    fs::path archive_;

  private:
    VI::Instrm_Data_State saved_data_;
    G::Geometry_State saved_geometry_;
    std::optional<std::string> saved_env_;
};

// The whole road through the window's own loop: instrument, range read,
// frames stepped to the largest count, the next numor, the UB typed.
TEST_F(Panel_Test, ScriptReadsARangeStepsFramesAndTakesTheTypedUB) {
    Numor_File(Instrument_Folder("VR6"), 601);
    Numor_File(Instrument_Folder("VR6"), 603);
    const LTCX_UI::Window_Id w = kit.Open_Child_Window({"probe", 10, 10}) + 1;
    kit.Close_Child_Window(w - 1);
    const LTCX_UI::Window_Id panel = w + 1, plot = w + 2;
    const fs::path start = fs::current_path();
    std::vector<Step> steps = {
        {{{Panel_Dialog_2D, 1577, "3"}}, Changed(1577)},
        {{{Panel_Dialog_2D, 1583, "603"}}, Changed(1583)},
        {{}, Press(Panel_Dialog_2D, 1584)},
        {{}, Press(Panel_Dialog_2D, 2022)},
        {{}, Press(Panel_Dialog_2D, 2018)},
        {{}, Press(Panel_Dialog_2D, 2024)},
        {{}, Press(Panel_Dialog_2D, 2019)},
        {{}, Press(Panel_Dialog_2D, 1654)},
        {{}, Press(Panel_Dialog_2D, 2017)},
    };
    for (const Step& st : steps) {
        kit.form_steps.push_back(st);
        kit.messages.push_back(LTCX_UI::Recording_Kit::Form_Turn());
    }
    kit.messages.push_back(Message{Message_Type::Close_Request, w});
    kit.dialog_steps.push_back({{{1655, "0.1 0 0\n0 0.2 0\n0,0,0.3"}}, {}, 1});
    Answer_Boxes();
    kit.calls.clear();
    Command(40169);
    EXPECT_TRUE(kit.form_steps.empty());
    EXPECT_TRUE(kit.messages.empty());
    // The panel in the first pane, the four status fields under the image.
    EXPECT_EQ(kit.Calls_Named("Form_Show_In_Pane"),
              std::vector<std::string>{"Form_Show_In_Pane(165, " + std::to_string(panel) + ")"});
    EXPECT_EQ(
        kit.Calls_Named("Set_Child_Status_Parts"),
        std::vector<std::string>{"Set_Child_Status_Parts(" + std::to_string(plot) + ", 450, 250, 150, 0)"});
    const std::string years =
        "Form_Put_Options(1626, " + std::to_string(s->detector2d->Year_List.size()) + " items, 1)";
    EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), years), 1);
    EXPECT_EQ(kit.Calls_Named("Show_Child_Toolbar"),
              std::vector<std::string>{"Show_Child_Toolbar(" + std::to_string(plot) + ", 30107)"});
    const Detector2D_State& d = *s->detector2d;
    EXPECT_EQ(d.Instrm_Name, "VR6");
    EXPECT_EQ(d.Det_NX, 32);
    EXPECT_EQ(d.Data_Dir, (Instrument_Folder("VR6") / "").string());
    EXPECT_EQ(fs::current_path(), start);
    ASSERT_EQ(d.N_Numors, 2);
    EXPECT_TRUE(d.Numors_Read);
    // Frames 1, 2, then the largest count; the next numor shows its own
    // largest; the previous one goes back.
    const int top = Fixture_Maximum_Frame("vr6_000601");
    EXPECT_EQ(top, 3);
    const auto frames = kit.Calls_Named("Form_Put_Integer");
    std::vector<std::string> shown;
    for (const std::string& c : frames)
        if (c.rfind("Form_Put_Integer(1586, ", 0) == 0) shown.push_back(c.substr(23, c.size() - 24));
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "1", "2", "3", "3", "3"}));
    EXPECT_EQ(d.Numor_Shown, 601);
    EXPECT_EQ(d.Current_Frame, top);
    // The typed matrix is the instrument's from the next numor shown on.
    EXPECT_TRUE(d.UB_From_User);
    EXPECT_FLOAT_EQ(VI::Instrm_Data.Current_Orient.UB[1][1], 0.2f);
    EXPECT_FLOAT_EQ(VI::Instrm_Data.Current_Orient.UB[2][2], 0.3f);
    EXPECT_FLOAT_EQ(VI::Instrm_Data.Current_Orient.UB[0][1], 0.0f);
    // The detector of the table for VR6.
    EXPECT_EQ(G::SXTGeom.Detector_Layout.Np_H, 32);
    EXPECT_FLOAT_EQ(G::SXTGeom.Detector_Layout.Det_Dist, 488.0f);
    EXPECT_TRUE(d.Plot_Shown_2D);
    EXPECT_TRUE(Box_Shown("Leaving 2D mode"));
    EXPECT_FALSE(kit.script_ran_out);
}

TEST_F(Panel_Test, InstrumentTableSetsDetectorAndSearchFields) {
    fs::create_directories(Instrument_Folder("VR6new"));
    struct Case {
        int entry;
        const char* name;
        int nx, ny;
        bool settings;
    };
    const Case cases[] = {{3, "VR6", 32, 32, true},     {4, "VR6new", 128, 128, true},
                          {6, "VR9", 640, 256, true},   {7, "LARINO", 0, 0, false},
                          {8, "2DMatrix", 0, 0, false}, {1, "", 0, 0, false}};
    {
        // At the start only the instrument, its file box and the preferences work.
        Detector2D_State& d = Open_Panel();
        for (int id : {1620, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1652, 1654, 2018, 2024, 1585})
            EXPECT_EQ(State(id), Field_State::Disabled) << id;
        EXPECT_EQ(State(1577), Field_State::Enabled);
        EXPECT_EQ(State(1656), Field_State::Enabled);
        End_Panel_2D(kit, d);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Answer_Boxes();
        Detector2D_State& d = Open_Panel();
        Choose(d, 1577, c.entry);
        EXPECT_EQ(d.Instrm_Name, c.name);
        EXPECT_EQ(d.Det_NX, c.nx);
        EXPECT_EQ(d.Det_NY, c.ny);
        EXPECT_EQ(d.Instrm_Settings_Wanted, c.settings);
        EXPECT_EQ(d.Image2D.size(), std::size_t(c.nx * c.ny));
        EXPECT_EQ(State(1620), c.settings ? Field_State::Enabled : Field_State::Disabled);
        End_Panel_2D(kit, d);
    }
    // A missing instrument folder: the library's reason and the hint.
    EXPECT_TRUE(Box_Shown("An instrument file should be given!"));
    struct Geometry_Case {
        const char* name;
        int columns, layout;
        float pixel;
    };
    const Geometry_Case geometry[] = {
        {"VR6   ", 32, 2, 2.0f}, {"vr7", 32, 2, 2.0f},  {"vr6new", 128, 2, 1.0f}, {"VR6NEW", 128, 2, 1.0f},
        {"vr6NEW", 32, 2, 2.0f}, {"VR9", 640, 3, 2.5f}, {"LARINO", 32, 2, 2.0f}};
    for (const Geometry_Case& g : geometry) {
        const Detector_Geometry_2D x = Detector_Geometry_Of(g.name);
        EXPECT_EQ(x.columns, g.columns) << g.name;
        EXPECT_EQ(x.layout, g.layout) << g.name;
        EXPECT_FLOAT_EQ(x.pixel_width, g.pixel) << g.name;
    }
}

TEST_F(Panel_Test, FolderListingProposesTheRangeWithoutMovingTheProcess) {
    const fs::path folder = Instrument_Folder("VR6");
    Numor_File(folder, 123);
    Numor_File(folder, 130);
    Write(folder / "readme.txt", "notes\n");
    const fs::path start = fs::current_path();
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 3);
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_EQ(Field(1579), (folder / "").string());
    EXPECT_EQ(Field(1580), "123");
    EXPECT_EQ(Field(1581), "130");
    EXPECT_EQ(Field(1582), "123");
    EXPECT_EQ(Field(1583), "123");  // entry 3 / 2 of the listing
    EXPECT_EQ(State(1584), Field_State::Enabled);
    // Another folder chosen: one file only gives its own number for both.
    const fs::path other = root_ / "other data";
    Numor_File(other, 777);
    kit.folder_choices.push_back({true, other.string()});
    Load_Numors_2D(kit, *s, d, 1578);
    EXPECT_EQ(Field(1579), (other / "").string());
    EXPECT_EQ(d.Data_Dir, (other / "").string());
    EXPECT_EQ(Field(1582), "777");
    EXPECT_EQ(Field(1583), "777");
    EXPECT_EQ(fs::current_path(), start);
    // A range field changed: red indicator, display fields off until read.
    Field_Changed_2D(kit, *s, d, 1582);
    EXPECT_EQ(kit.Form_Field_Colour_Of(1592), (LTCX_UI::Colour{255, 0, 0}));
    EXPECT_EQ(State(2018), Field_State::Disabled);
    // An empty folder zeroes the proposal.
    const fs::path empty = root_ / "empty";
    fs::create_directories(empty);
    kit.folder_choices.push_back({true, empty.string()});
    Load_Numors_2D(kit, *s, d, 1578);
    EXPECT_EQ(Field(1580), "0");
    EXPECT_EQ(Field(1581), "0");
}

TEST_F(Panel_Test, ReadingFindsOnlyTheNumorsOfTheRangeAndListsTheFolderAgain) {
    const fs::path folder = Instrument_Folder("VR6");
    Numor_File(folder, 601);
    Numor_File(folder, 605);
    Numor_File(folder, 640);
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 3);
    Read_Range(d, 601, 610);
    ASSERT_EQ(d.N_Numors, 2);
    EXPECT_EQ(d.Numors2D[1].Numor, 605);
    EXPECT_EQ(kit.Form_Field_Colour_Of(1592), (LTCX_UI::Colour{0, 255, 0}));
    EXPECT_EQ(Field(1587), "EXP-601      19-Dec-26 21:00:00");
    EXPECT_EQ(State(2019), Field_State::Enabled);
    EXPECT_EQ(State(2023), Field_State::Disabled);
    // Frames: the largest count first, the steps kept within 1..3, the
    // numor's own angles for its scan type (gamma, omega, chi, phi).
    EXPECT_EQ(d.Current_Frame, 3);
    {
        std::istringstream angles(Field(1589));
        const double fixture[4] = {-0.110483443, -0.787046861, 0.0759476121, 0.56313653};  // Angles(4..1)
        for (double want : fixture) {
            double v = 0;
            ASSERT_TRUE(angles >> v);
            EXPECT_NEAR(v, want, 1e-6);
        }
    }
    Load_Numors_2D(kit, *s, d, 2018);
    EXPECT_EQ(d.Current_Frame, 3);
    EXPECT_EQ(State(2020), Field_State::Disabled);
    EXPECT_EQ(State(2016), Field_State::Enabled);
    Load_Numors_2D(kit, *s, d, 2022);
    Load_Numors_2D(kit, *s, d, 2016);
    EXPECT_EQ(d.Current_Frame, 1);
    EXPECT_EQ(State(2016), Field_State::Disabled);
    EXPECT_EQ(State(2018), Field_State::Enabled);
    // A second reading after a file arrived sees it.
    Numor_File(folder, 603);
    Read_Range(d, 601, 610);
    ASSERT_EQ(d.N_Numors, 3);
    EXPECT_EQ(d.Numors2D[1].Numor, 603);
    // An empty or reversed range reads nothing.
    Answer_Boxes();
    Read_Range(d, 605, 601);
    EXPECT_TRUE(Box_Shown("No Numors for allocating are present!!!"));
}

TEST_F(Panel_Test, NextAndPreviousNumorSearchesEnd) {
    const fs::path folder = Instrument_Folder("VR6");
    Numor_File(folder, 601);
    Numor_File(folder, 603);
    Numor_File(folder, 620);
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 3);
    // The range ends at a numor without a file: the next-numor search
    // stops there and comes back to the last numor read.
    Read_Range(d, 601, 619);
    ASSERT_EQ(d.N_Numors, 2);
    Load_Numors_2D(kit, *s, d, 2019);
    EXPECT_EQ(d.Numor_Shown, 603);
    Answer_Boxes();
    Load_Numors_2D(kit, *s, d, 2019);
    EXPECT_TRUE(
        Box_Shown("Searched Numor is not loaded in the list, change the range and re-start reading!"));
    EXPECT_EQ(d.Numor_Shown, 603);
    EXPECT_EQ(d.Numor_Index, 2);
    // Back over a gap of more than ten numbers: the message, then the first.
    Read_Range(d, 601, 620);
    Load_Numors_2D(kit, *s, d, 2021);
    EXPECT_EQ(d.Numor_Shown, 620);
    kit.calls.clear();
    Answer_Boxes();
    Load_Numors_2D(kit, *s, d, 2017);
    EXPECT_TRUE(Box_Shown("Searched Numor is not loaded"));
    EXPECT_EQ(d.Numor_Shown, 601);
    EXPECT_EQ(d.Numor_Index, 1);
}

TEST_F(Panel_Test, PowderInstrumentEndsTheReadingWithAMessage) {
    const fs::path folder = Instrument_Folder("VR3");
    fs::create_directories(folder);
    fs::copy_file(Numor_Fixtures() / "vr3_000321", folder / "000321");
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 2);
    ASSERT_EQ(d.Det_NX, 3200);
    Answer_Boxes();
    Read_Range(d, 321, 321);
    EXPECT_TRUE(Box_Shown("Not Implemented for the SXTAL Instrument name: VR3"));
    EXPECT_EQ(d.N_Numors, 0);
    EXPECT_EQ(d.Numor_Index, 0);
    EXPECT_FALSE(d.Numors_Read);
    EXPECT_EQ(State(2018), Field_State::Disabled);
    // The buttons of a reading that did not happen do nothing.
    Load_Numors_2D(kit, *s, d, 2019);
    Load_Numors_2D(kit, *s, d, 2018);
    EXPECT_EQ(d.Numor_Index, 0);
}

TEST_F(Panel_Test, ArchiveSearchTakesTheFoldersOfTheFileFound) {
    const fs::path found = archive_ / "data" / "vr6" / "vr6_0";
    Numor_File(found, 601);
    Detector2D_State& d = Open_Panel();
    Answer_Boxes();
    Choose(d, 1577, 3);
    kit.Form_Put_Integer(1620, 601);
    Load_Numors_2D(kit, *s, d, 1628);
    EXPECT_EQ(d.Data_Dir, (found / "").string());
    EXPECT_EQ(Field(1579), (found / "").string());
    EXPECT_EQ(Field(1582), "601");
    EXPECT_EQ(Field(1583), "601");
    // A number not in the archive: the message and the search reset.
    kit.Form_Put_Integer(1620, 999);
    Answer_Boxes();
    Load_Numors_2D(kit, *s, d, 1628);
    EXPECT_TRUE(Box_Shown("Given Numor not found! Please check it!"));
    EXPECT_EQ(Field(1620), "1");
    // The year 2000 reads as year 0: refused with the year-and-cycle text.
    kit.Form_Put_Option(1626, 2000 - 1973 + 2);
    kit.Form_Put_Option(1627, 3);
    Answer_Boxes();
    Load_Numors_2D(kit, *s, d, 1628);
    EXPECT_TRUE(Box_Shown("Please, Select a Year and the Reactor cycle on the respective list!!"));
}

// A numor the archive holds only compressed: the folder taken is the
// archive's, not the scratch folder its uncompressed copy went to, and that
// copy is not left there.
TEST_F(Panel_Test, ArchiveSearchOfACompressedNumorTakesTheArchiveFolder) {
    const fs::path found = archive_ / "733" / "vr6" / "vr6_0", scratch = root_ / "scratch";
    fs::create_directories(found);
    fs::create_directories(scratch);
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576.Z", found / "000601.Z");
    // The scratch folder is the first of TEMP, TMP, ... that is set.
    const LTCX_Testing::Scoped_Env temp("TEMP", scratch.string());
    VI::Set_Uncompress_Command("");
    Detector2D_State& d = Open_Panel();
    Answer_Boxes();
    Choose(d, 1577, 3);
    kit.Form_Put_Integer(1620, 601);
    kit.Form_Put_Option(1626, 2);  // 1973
    kit.Form_Put_Option(1627, 3);
    Load_Numors_2D(kit, *s, d, 1628);
    EXPECT_FALSE(Box_Shown("Given Numor not found! Please check it!"));
    EXPECT_EQ(d.Data_Dir, (found / "").string());
    EXPECT_EQ(Field(1582), "601");
    EXPECT_TRUE(fs::is_empty(scratch));
}

TEST_F(Panel_Test, TypedUBIsTakenWholeOrNotAtAll) {
    Numor_File(Instrument_Folder("VR6"), 601);
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 3);
    Read_Range(d, 601, 601);
    ASSERT_TRUE(d.Numors_Read);
    // The dialog opens on the numor's own matrix, row i = UB(i, 1..3).
    kit.dialog_steps.push_back({{}, {}, 2});
    kit.calls.clear();
    Load_Numors_2D(kit, *s, d, 1654);
    const auto put = kit.Calls_Named("Dialog_Put_String");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_NE(put[0].find("0.104108 -0.7570399 0.8737056"), std::string::npos) << put[0];
    EXPECT_FALSE(d.UB_From_User);
    // A second row of two numbers: nothing stored, the message.
    kit.dialog_steps.push_back({{{1655, "1 0 0\n0 2\n0 0 3"}}, {}, 1});
    Answer_Boxes();
    Load_Numors_2D(kit, *s, d, 1654);
    EXPECT_TRUE(Box_Shown(" Error reading the UB-Matrix"));
    EXPECT_FALSE(d.UB_From_User);
    EXPECT_FLOAT_EQ(d.UB_User[0][0], 0.0f);
    // Blanks and commas, CR LF breaks: the matrix row by row.
    kit.dialog_steps.push_back({{{1655, "1 0 0\r\n0, 2, 0\r\n0 0 3"}}, {}, 1});
    Load_Numors_2D(kit, *s, d, 1654);
    EXPECT_TRUE(d.UB_From_User);
    EXPECT_FLOAT_EQ(d.UB_User[1][1], 2.0f);
    EXPECT_FLOAT_EQ(d.UB_User[2][2], 3.0f);
    // Cancel keeps it.
    kit.dialog_steps.push_back({{{1655, "9 9 9\n9 9 9\n9 9 9"}}, {}, 2});
    Load_Numors_2D(kit, *s, d, 1654);
    EXPECT_FLOAT_EQ(d.UB_User[0][0], 1.0f);
    EXPECT_EQ(kit.Form_Selected(), Panel_Dialog_2D);
}

TEST_F(Panel_Test, SpaceListSwitchesViewsAndTheNumorShownSetsItsDetector) {
    Numor_File(Instrument_Folder("VR9"), 4711, "vr9_004711");
    Detector2D_State& d = Open_Panel();
    Choose(d, 1577, 6);
    // Reciprocal space before any reading: the mode, nothing built.
    Choose(d, 1648, 2);
    EXPECT_TRUE(d.Map_Mode);
    EXPECT_EQ(d.Map.Map_HKL.size(), 0u);
    EXPECT_EQ(State(1652), Field_State::Enabled);
    EXPECT_EQ(State(2019), Field_State::Disabled);
    Choose(d, 1648, 1);
    EXPECT_FALSE(d.Map_Mode);
    EXPECT_EQ(d.Image2D.size(), std::size_t(640 * 256));
    EXPECT_EQ(State(1652), Field_State::Disabled);
    EXPECT_EQ(State(1653), Field_State::Enabled);
    // The numor shown sets the VR9 detector of the table and its own UB.
    Read_Range(d, 4711, 4711);
    ASSERT_TRUE(d.Numors_Read);
    const G::Detector_Layout_Type& g = G::SXTGeom.Detector_Layout;
    EXPECT_EQ(g.Np_H, 640);
    EXPECT_EQ(g.Np_V, 256);
    EXPECT_EQ(g.Layout_Code, 3);
    EXPECT_FLOAT_EQ(g.Det_Dist, 760.0f);
    EXPECT_FLOAT_EQ(g.Pix_Size_V, 1.56f);
    EXPECT_FLOAT_EQ(VI::Instrm_Data.Current_Orient.UB[0][1], 0.298849657f);  // UB(1,2) of the fixture
    EXPECT_EQ(Field(1590), "omega");
    EXPECT_EQ(Field(1596), "5");
}

TEST(Detector_Panel, ZonesKeepThePartsGivenAndTheMaximumFrameIsTheFirst) {
    Detector2D_State d;
    Zone_Parts_2D p;
    p.plot_units = std::array<double, 4>{1, 2, 33, 34};
    p.z = std::array<double, 2>{-1, 5};
    Set_Zone_2D(d, 2, p);
    Zone_Parts_2D q;
    q.plot_area = std::array<double, 4>{0.1, 0.2, 0.8, 0.9};
    Set_Zone_2D(d, 2, q);
    Set_Zone_2D(d, 4, q);  // no such zone
    const Zone_Parts_2D g = Get_Zone_2D(d, 2);
    EXPECT_EQ(*g.plot_units, (std::array<double, 4>{1, 2, 33, 34}));
    EXPECT_EQ(*g.plot_area, (std::array<double, 4>{0.1, 0.2, 0.8, 0.9}));
    EXPECT_EQ(*g.z, (std::array<double, 2>{-1, 5}));
    EXPECT_EQ(*g.graphics_units, (std::array<double, 4>{0, 0, 1, 1}));  // reset state
    EXPECT_EQ(d.Zones_2D[1].x2, 33);
    EXPECT_EQ(d.Zones_2D[1].y1, 2);
    SXTAL_Numor r;
    EXPECT_EQ(Maximum_Frame_2D(r), 1);
    r.Counts.Allocate(3, 4);
    r.Counts(2, 2) = 7, r.Counts(1, 4) = 7, r.Counts(3, 3) = 6;
    EXPECT_EQ(Maximum_Frame_2D(r), 2);
}

}  // namespace
}  // namespace Spectrel2006::Testing
