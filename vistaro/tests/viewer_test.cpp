// The viewer program on the recording kit: start-up names, the file
// commands with their questions, the mouse in each mode, the tool bar,
// the continuous read, exports and the moment list.
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "math/files.hpp"
#include "ui/recording_kit.hpp"
#include "vistaro/viewer.hpp"
#include "math/tests/file_kinds.hpp"
#include "math/tests/process_scratch.hpp"

using namespace Vistaro;
using LTCX_UI::Answer;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;

namespace {

namespace fs = std::filesystem;

std::string Read_All(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Viewer : ::testing::Test {
    LTCX_UI::Recording_Kit kit;
    Program_State p{kit};
    fs::path dir;
    std::string rutile;

    void SetUp() override {
        kit.record_model_calls = false;
        dir = LTCX_Testing::Process_Scratch() / (std::string("vistaro_viewer_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        rutile = (dir / "rutile.kvw").string();
        fs::copy_file(fs::path(KORVEL_TEST_DATA) / "rutile.kvw", rutile);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Start(std::vector<std::string> args) { Start_Viewer(p, args, false); }
    void Run(std::vector<Message> messages) {
        for (const auto& m : messages) kit.messages.push_back(m);
        Run_Loop(p);
    }
    static Message Menu(int command, LTCX_UI::Window_Id w = LTCX_UI::Main_Window) {
        return Message{Message_Type::Menu_Command, w, command};
    }
    // A mouse message at a window pixel.
    Message Mouse(Message_Type t, double x, double y) {
        const auto g = kit.State().Pixel_To_Graphics({x, y}, {p.view.view.draw_width, p.view.view.draw_height});
        Message m{t, LTCX_UI::Main_Window};
        m.x = g.x, m.y = g.y;
        m.button = LTCX_UI::Mouse_Button::Left;
        return m;
    }
    static Message Close() { return Message{Message_Type::Close_Request, LTCX_UI::Main_Window}; }
    // The user sets a control of the panel: the step the next Form_Turn hands over.
    static LTCX_UI::Recording_Kit::Form_Step Panel_Step(int field, const char* value) {
        return {{{Panel_Dialog, field, value, 0, 0}},
                {LTCX_UI::Form_Message_Kind::Field_Changed, Panel_Dialog, field, field, 0}};
    }
    void Panel_Change(int field, const char* value) {
        kit.messages = {LTCX_UI::Recording_Kit::Form_Turn()};
        kit.form_steps = {Panel_Step(field, value)};
        const LTCX_UI::Any_Message a = kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        ASSERT_EQ(a.source, LTCX_UI::Any_Source::Form);
        Panel_Message(p, a.form);
    }
    std::string Status() const { return kit.Form_Text(Panel_Dialog, Field_Status); }
};

TEST(Viewer_Names, CommandLineArgument) {
    struct Case {
        const char* argument;
        const char* name;
    } cases[] = {
        {"si", "si.kvw"},           {"si.lcf", "si.lcf"},         {"model.KvW", "model.KvW"},
        {"\"si\"", "si.kvw"},       {"\"my model.LCF\"", "my model.LCF"}, {"  x.kvw", "x.kvw"},
        {"a.kvw.bak", "a.kvw.bak"},  // the test looks anywhere in the name
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Scene_Name_From_Argument(c.argument), c.name) << c.argument;
}

// A scene file the command line names that is not there, or is no file
// that reads, is said and ends the program with 1 before any window opens
// (it opened an empty window and ended 0 without a word).
TEST_F(Viewer, ACommandLineFileThatIsNotThereIsSaidAndEndsTheProgram) {
    struct Case {
        std::string argument, said;
    };
    const std::string missing = (dir / "nothere").string();
    for (const Case& c : {Case{missing, "vistaro: the file " + missing + ".kvw is not there\n"},
                          Case{(dir / "gone.lcf").string(),
                               "vistaro: the file " + (dir / "gone.lcf").string() + " is not there\n"},
                          Case{dir.string() + ".kvw", ""}}) {
        if (c.said.empty()) fs::create_directories(c.argument);  // a folder of that name
        LTCX_UI::Recording_Kit k;
        std::ostringstream errors;
        EXPECT_EQ(Vistaro_Main(k, std::vector<std::string>{c.argument}, "", &errors), 1) << c.argument;
        EXPECT_EQ(errors.str(), c.said.empty() ? "vistaro: the file " + c.argument + " is a folder\n" : c.said);
        EXPECT_TRUE(k.Calls_Named("Open_Main_Window").empty()) << c.argument;
    }
}

TEST_F(Viewer, StartsOnTheNamedSceneWithoutTheExtension) {
    Start({"\"" + rutile.substr(0, rutile.size() - 4) + "\""});
    EXPECT_EQ(p.scene_file_name, rutile);
    ASSERT_EQ(p.scene.atoms.size(), 2u);
    EXPECT_EQ(kit.title, "");  // the recording kit keeps titles set later only
    ASSERT_FALSE(kit.Calls_Named("Open_Main_Window").empty());
    EXPECT_NE(kit.Calls_Named("Open_Main_Window")[0].find("Vistaro Ver-2.0"), std::string::npos);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30102);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Bottom), 30101);
    EXPECT_EQ(Status(), rutile);
    EXPECT_GT(kit.last_view.spheres, 0u);
    Run({});
    EXPECT_FALSE(p.running);
}

TEST_F(Viewer, WithoutArgumentSaveAsksForAName) {
    Start({});
    EXPECT_EQ(p.scene_file_name, "");
    EXPECT_EQ(Status(), "");
    kit.save_choices.push_back({false, ""});
    Run({Menu(Cmd_Save), Close()});
    ASSERT_EQ(kit.Calls_Named("Select_Save_File").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Select_Save_File")[0].find("Save Vistaro files"), std::string::npos);
}

TEST_F(Viewer, OpenReloadAndSaveAs) {
    Start({});
    kit.file_choices.push_back({true, rutile});
    // Save as an .lcf name writes the scene under the .kvw name.
    const std::string lcf = (dir / "copy.lcf").string();
    kit.save_choices.push_back({true, lcf});
    Run({Menu(Cmd_Open), Menu(Tb_Save_As), Close()});
    EXPECT_EQ(p.scene.atoms.size(), 2u);
    EXPECT_FALSE(fs::exists(lcf));
    EXPECT_TRUE(fs::exists(dir / "copy.kvw"));
    EXPECT_EQ(p.scene_file_name, (dir / "copy.kvw").string());
    EXPECT_NE(Read_All(dir / "copy.kvw").find("Ti1"), std::string::npos);
}

// A scene file that is no text (a folder, a device, UTF-16, nothing) read
// as an empty scene: opened from the menu or reloaded, it is named in a
// box and the scene stays; named on the command line, it ends the program.
TEST_F(Viewer, AFileThatIsNoSceneTextIsNamedAndTheSceneStays) {
    const std::string scene = Read_All(rutile);
    const fs::path kind = dir / "kind.kvw";
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(dir)) continue;
        SCOPED_TRACE(row.name);
        LTCX_UI::Recording_Kit k;
        k.record_model_calls = false;
        Program_State q{k};
        Start_Viewer(q, std::vector<std::string>{rutile}, false);
        ASSERT_EQ(q.scene.atoms.size(), 2u);
        LTCX_Testing::Plant_File_Kind(kind, row.kind, scene);
        k.file_choices.push_back({true, kind.string()});
        k.messages = {Menu(Cmd_Open), Menu(Tb_Reload), Close()};
        Run_Loop(q);
        const auto boxes = k.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
        for (const std::string& b : boxes) {
            EXPECT_NE(b.find(LTCX_Files::Whole_Path(kind.string()) + " "), std::string::npos) << b;
            EXPECT_NE(b.find(row.said), std::string::npos) << b;
        }
        EXPECT_EQ(q.scene.atoms.size(), 2u);
        std::ostringstream errors;
        LTCX_UI::Recording_Kit k2;
        EXPECT_EQ(Vistaro_Main(k2, std::vector<std::string>{kind.string()}, "", &errors), 1);
        EXPECT_NE(errors.str().find(row.said), std::string::npos) << errors.str();
    }
}

TEST_F(Viewer, ReloadKeepsTheOrientationAndSaveOfAnLcfGoesThroughSaveAs) {
    Start({rutile});
    p.scene.view_quaternion = {0, 1, 0, 0};
    Run({Menu(Tb_Reload), Close()});
    EXPECT_EQ(p.scene.view_quaternion, (Quaternion{0, 1, 0, 0}));
    EXPECT_EQ(p.reads, 2);

    LTCX_UI::Recording_Kit k2;
    k2.record_model_calls = false;
    Program_State q(k2);
    Start_Viewer(q, {}, false);
    q.scene_file_name = (dir / "structure.lcf").string();
    std::ofstream(q.scene_file_name) << "structure\n";
    k2.save_choices.push_back({false, ""});
    Save_Scene(q);
    EXPECT_EQ(k2.Calls_Named("Select_Save_File").size(), 1u);
    EXPECT_EQ(Read_All(q.scene_file_name), "structure\n");
}

TEST_F(Viewer, CloseCancelKeepsTheSceneYesAndNoEmptyAllOfIt) {
    Start({rutile});
    ASSERT_TRUE(Add_Poly_Rule(p.scene, "Ti1", false));
    const auto before = Read_All(rutile);
    kit.box_answers = {Answer::Cancel, Answer::No};
    Run({Menu(Cmd_Close), Close()});
    // Cancel first: nothing changed; the Exit question did not come (unchanged).
    EXPECT_EQ(p.scene.atoms.size(), 2u);
    EXPECT_EQ(p.scene.poly_rules.size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);

    LTCX_UI::Recording_Kit k2;
    k2.record_model_calls = false;
    Program_State q(k2);
    Start_Viewer(q, std::vector<std::string>{rutile}, false);
    ASSERT_TRUE(Add_Poly_Rule(q.scene, "Ti1", false));
    k2.box_answers = {Answer::No};
    EXPECT_TRUE(Close_Scene(q));
    EXPECT_TRUE(q.scene.atoms.empty());
    EXPECT_TRUE(q.scene.bond_rules.empty());
    EXPECT_TRUE(q.scene.poly_rules.empty());
    EXPECT_EQ(Read_All(rutile), before);

    // Yes writes the scene first, then empties it.
    Start_Viewer(q, std::vector<std::string>{rutile}, false);
    q.scene.background_colour = {0, 0, 0.5f, 1};
    k2.box_answers = {Answer::Yes};
    EXPECT_TRUE(Close_Scene(q));
    EXPECT_TRUE(q.scene.atoms.empty());
    EXPECT_NE(Read_All(rutile), before);
    EXPECT_NE(Read_All(rutile).find("Ti1"), std::string::npos);
}

TEST_F(Viewer, AFailedSaveAfterYesKeepsTheScene) {
    // A scene without a name: Yes opens Save as; cancelling it keeps the
    // scene and the program running.
    Start({});
    Add_Atom(p.scene, "Fe1", "Fe", {0, 0, 0}, 0.5f, 1, false);
    p.changed = true;
    kit.box_answers = {Answer::Yes};
    kit.save_choices = {{false, ""}};
    EXPECT_FALSE(Exit_Viewer(p));
    EXPECT_TRUE(p.running);
    // A file that cannot be written: the writer's message, the scene stays.
    p.scene_file_name = (dir / "no such folder" / "x.kvw").string();
    kit.box_answers = {Answer::Yes, Answer::Ok};
    EXPECT_FALSE(Close_Scene(p));
    EXPECT_EQ(p.scene.atoms.size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 3u);
}

// A scene whose CELL or BOX line did not read holds the 10 10 10 90 90 90
// cell or the default box in its place: a Save names the line and asks, No
// writes nothing; the group its cell did not fit is saved as the file gave
// it. A box set afterwards is the user's own. A sound file saves unasked.
TEST_F(Viewer, SaveAsksBeforeItWritesAStandIn) {
    struct Case {
        std::string given, line, question, saved;
    };
    const std::string atom = "ATOM Al1 Al 0 0 0.3523\n";
    const Case cases[] = {
        {"SPACEG R -3 c\nCELL 4.7602 x\n" + atom, "damaged.kvw, line 2", "Save the scene with the cell 10 10 10 90 90 90?",
         "CELL    10.0000   10.0000   10.0000   90.0000"},
        {"CELL 4.7602 4.7602 12.9933 90 90 120\nBOX 0 1 x\nSPACEG R -3 c\n" + atom, "damaged.kvw, line 2",
         "Save the scene with the default box?", "BOX  -0.150   1.150"},
        {"BOX 0 1 x\nCELL 4.7602 x\nSPACEG R -3 c\n" + atom, "damaged.kvw, line 1",
         "Save the scene with the cell 10 10 10 90 90 90 and the default box?", "BOX  -0.150   1.150"},
    };
    for (const Case& c : cases) {
        LTCX_UI::Recording_Kit k;
        k.record_model_calls = false;
        Program_State q(k);
        const std::string damaged = (dir / "damaged.kvw").string();
        std::ofstream(damaged) << c.given;
        Start_Viewer(q, std::vector<std::string>{damaged}, false);
        const std::size_t told = k.Calls_Named("Show_Message_Box").size();
        ASSERT_GE(told, 1u) << c.given;
        k.box_answers = {Answer::No};
        EXPECT_FALSE(Save_Scene(q)) << c.given;
        ASSERT_EQ(k.Calls_Named("Show_Message_Box").size(), told + 1) << c.given;
        const std::string asked = k.Calls_Named("Show_Message_Box").back();
        EXPECT_NE(asked.find(c.line), std::string::npos) << asked;
        EXPECT_NE(asked.find(c.question), std::string::npos) << asked;
        EXPECT_EQ(Read_All(damaged), c.given);
        k.box_answers = {Answer::Yes};
        EXPECT_TRUE(Save_Scene(q)) << c.given;
        const std::string saved = Read_All(damaged);
        EXPECT_NE(saved.find("\nSPACEG R -3 c "), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
    }
    // The box given in its dialog replaces the stand-in: no question.
    const std::string damaged = (dir / "damaged.kvw").string();
    std::ofstream(damaged) << "BOX 0 1 x\n" + atom;
    Start({damaged});
    ASSERT_TRUE(Set_Box_Limits(p.scene, 0, 1, 0, 1, 0, 1));
    const std::size_t told = kit.Calls_Named("Show_Message_Box").size();
    EXPECT_TRUE(Save_Scene(p));
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), told);

    LTCX_UI::Recording_Kit k2;
    k2.record_model_calls = false;
    Program_State q(k2);
    Start_Viewer(q, std::vector<std::string>{rutile}, false);
    EXPECT_TRUE(Save_Scene(q));
    EXPECT_TRUE(k2.Calls_Named("Show_Message_Box").empty());
}

// Lines the reader skipped are not in the scene: a Save over the file read
// would lose them, so it asks (once); a Save under another name keeps the
// file read as it was and does not ask.
TEST_F(Viewer, SaveOverTheFileReadAsksBeforeItLeavesOutSkippedLines) {
    const std::string given = "CELL 4.7602 4.7602 12.9933 90 90 120\nSPACEG R -3 c\nATOM Al1 Al 0 0 0.3523\n"
                              "ATOM O1 O x y z\nBOND Al O x 2.0\n";
    const std::string damaged = (dir / "skipped.kvw").string();
    std::ofstream(damaged) << given;
    Start({damaged});
    const std::size_t told = kit.Calls_Named("Show_Message_Box").size();
    ASSERT_GE(told, 1u);
    kit.box_answers = {Answer::No};
    EXPECT_FALSE(Save_Scene(p));
    ASSERT_EQ(kit.Calls_Named("Show_Message_Box").size(), told + 1);
    const std::string asked = kit.Calls_Named("Show_Message_Box").back();
    for (const char* t : {"skipped.kvw, line 4", "skipped.kvw, line 5", "without them?"})
        EXPECT_NE(asked.find(t), std::string::npos) << t << "\n" << asked;
    EXPECT_EQ(Read_All(damaged), given);

    const std::string other = (dir / "other.kvw").string();
    kit.save_choices.push_back({true, other});
    EXPECT_TRUE(Save_Scene_As(p));
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), told + 1);
    EXPECT_EQ(Read_All(damaged), given);
    EXPECT_EQ(Read_All(other).find("O1"), std::string::npos);

    Start({damaged});
    const std::size_t told2 = kit.Calls_Named("Show_Message_Box").size();
    kit.box_answers = {Answer::Yes};
    EXPECT_TRUE(Save_Scene(p));
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), told2 + 1);
    EXPECT_NE(Read_All(damaged), given);
    EXPECT_TRUE(Save_Scene(p));  // the user allowed it: asked once
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), told2 + 1);
}

TEST_F(Viewer, ExitAsksOnlyWhenTheSceneChanged) {
    Start({rutile});
    Run({Close()});
    EXPECT_FALSE(p.running);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());

    LTCX_UI::Recording_Kit k2;
    k2.record_model_calls = false;
    Program_State q(k2);
    Start_Viewer(q, std::vector<std::string>{rutile}, false);
    const auto before = Read_All(rutile);
    // Hiding the atoms changes the scene: Cancel stays, Yes saves and ends.
    k2.box_answers = {Answer::Cancel, Answer::Yes};
    k2.messages = {Menu(Tb_Hide_Atoms), Menu(Cmd_Exit), Menu(Cmd_Exit)};
    Run_Loop(q);
    EXPECT_FALSE(q.running);
    EXPECT_EQ(k2.Calls_Named("Show_Message_Box").size(), 2u);
    EXPECT_FALSE(k2.script_ran_out);
    EXPECT_NE(Read_All(rutile), before);
    EXPECT_NE(Read_All(rutile).find("NODISPLAY"), std::string::npos);
}

TEST_F(Viewer, MouseInEachMode) {
    Start({rutile});
    const int w = p.view.view.draw_width, h = p.view.view.draw_height;
    // Rotate: from the centre a tenth of the width to the right turns about +y.
    kit.messages = {Mouse(Message_Type::Mouse_Down, w / 2.0, h / 2.0),
                    Mouse(Message_Type::Mouse_Move, w / 2.0 + w / 20.0, h / 2.0)};
    Handle_Message(p, kit.Wait_Message());
    EXPECT_FALSE(p.scene.primitives.fine_quality);  // coarse while dragging
    EXPECT_TRUE(p.button_held);
    Handle_Message(p, kit.Wait_Message());
    const Quaternion expected = Trackball_Rotation({0, 0, 1}, Trackball_Point(w / 2.0 + w / 20.0, h / 2.0, w, h));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.scene.view_quaternion[i], expected[i], 1e-6);
    EXPECT_GT(p.scene.view_quaternion[2], 0);
    EXPECT_DOUBLE_EQ(p.view.view.rotation_matrix[8], Quat_To_Matrix(p.scene.view_quaternion)[8]);
    kit.messages = {Mouse(Message_Type::Mouse_Up, 0, 0)};
    Handle_Message(p, kit.Wait_Message());
    EXPECT_TRUE(p.scene.primitives.fine_quality);
    EXPECT_FALSE(p.button_held);

    // Zoom: down grows the factor, sideways shrinks it; moves without a button do nothing.
    const auto turned = p.scene.view_quaternion;
    Panel_Change(Field_Zoom, "1");
    kit.messages = {Mouse(Message_Type::Mouse_Move, 100, 300),
                    Mouse(Message_Type::Mouse_Down, 100, 100),
                    Mouse(Message_Type::Mouse_Move, 100, 110),
                    Mouse(Message_Type::Mouse_Move, 140, 110),
                    Mouse(Message_Type::Mouse_Up, 140, 110)};
    for (int i = 0; i < 5; ++i) Handle_Message(p, kit.Wait_Message());
    EXPECT_EQ(p.mouse_mode, 2);
    EXPECT_NEAR(p.view.view.zoom_factor, 1.05 * 0.95, 1e-12);
    EXPECT_EQ(p.scene.view_quaternion, turned);

    // Translate: right 15 and down 6 pixels move the view right 15 and down 6.
    Panel_Change(Field_Translate, "1");
    kit.messages = {Mouse(Message_Type::Mouse_Down, 200, 200), Mouse(Message_Type::Mouse_Move, 215, 206),
                    Mouse(Message_Type::Mouse_Up, 215, 206)};
    for (int i = 0; i < 3; ++i) Handle_Message(p, kit.Wait_Message());
    EXPECT_EQ(p.mouse_mode, 3);
    EXPECT_EQ(p.view.view.pan_offset, (std::array<int, 2>{15, -6}));
    Panel_Message(p, {LTCX_UI::Form_Message_Kind::Push_Button, Panel_Dialog, Field_Recentre, 0, 0});
    EXPECT_EQ(p.view.view.pan_offset, (std::array<int, 2>{0, 0}));
}

TEST_F(Viewer, ToolBarChangesWhatIsDrawn) {
    Start({rutile});
    const auto spheres = kit.last_view.spheres;
    const auto lines = kit.last_view.lines;
    ASSERT_GT(spheres, 0u);
    ASSERT_GT(lines, 0u);
    for (int c : {Tb_Hide_Atoms, Tb_Hide_Cell, Tb_Hide_Axes, Tb_Hide_Bonds}) Handle_Command(p, LTCX_UI::Main_Window, c);
    Redraw_Scene(p.scene, p.view);
    EXPECT_EQ(kit.last_view.spheres, 0u);
    EXPECT_EQ(kit.last_view.lines, 0u);
    EXPECT_EQ(kit.last_view.triangles, 0u);
    EXPECT_TRUE(p.changed);
    Handle_Command(p, LTCX_UI::Main_Window, Tb_Show_Atoms);
    Redraw_Scene(p.scene, p.view);
    EXPECT_EQ(kit.last_view.spheres, spheres);
}

TEST_F(Viewer, ContinuousReadFollowsTheFileOnlyWhenItChanged) {
    Start({rutile});
    p.scene.view_quaternion = {0, 0, 1, 0};
    ASSERT_TRUE(Set_Box_Limits(p.scene, 0, 2, 0, 1, 0, 1));
    int idle = 0;
    kit.on_time_out = [&] {
        // The second time-out finds the file rewritten whole by another writer.
        if (++idle != 2) return;
        std::thread writer([&] {
            LTCX_Files::Output_File out(rutile);
            out.Stream() << Read_All(fs::path(KORVEL_TEST_DATA) / "rutile.kvw") << "ATOM O2 O 0.5 0.5 0.5\n";
            out.Commit();
        });
        writer.join();
    };
    const auto T = LTCX_UI::Recording_Kit::Time_Out();
    kit.form_steps = {Panel_Step(Field_Continuous, "1")};
    Run({LTCX_UI::Recording_Kit::Form_Turn(), T, T, T, Close()});
    EXPECT_EQ(idle, 3);
    EXPECT_EQ(p.reads, 2);  // at start and after the rewrite only
    EXPECT_EQ(p.scene.atoms.size(), 3u);
    EXPECT_EQ(p.scene.view_quaternion, (Quaternion{0, 0, 1, 0}));
    EXPECT_EQ(*p.scene.box, (std::array<float, 6>{0, 2, 0, 1, 0, 1}));
    EXPECT_EQ(Status(), "READ CONTINUOUS");
    // Three waits that timed out after the half second.
    const auto waits = kit.Calls_Named("Wait_Any_Message");
    EXPECT_EQ(std::count(waits.begin(), waits.end(), "Wait_Any_Message(500) -> none"), 3);
}

TEST_F(Viewer, ExportWritesTheChosenFilesAndCancelEndsIt) {
    Start({rutile});
    const std::string bmp = (dir / "view.bmp").string(), png = (dir / "view.png").string();
    kit.save_choices = {{true, bmp}, {true, png}};
    kit.dialog_steps = {LTCX_UI::Dialog_Step{{}, {}, 1023}};
    Export_Graphics(p);
    EXPECT_TRUE(fs::exists(bmp));
    EXPECT_TRUE(fs::exists(png));
    EXPECT_NE(kit.Calls_Named("Create_Image")[0].find("600"), std::string::npos);
    // Back on the window at its size.
    EXPECT_EQ(p.view.view.draw_width, kit.Window_Size(LTCX_UI::Main_Window).width);

    // Cancel in the format dialog: no further selector, nothing written.
    const std::string svg = (dir / "view.svg").string();
    kit.save_choices = {{false, ""}, {true, svg}};
    kit.dialog_steps = {LTCX_UI::Dialog_Step{{}, {}, 2}};
    const auto selectors = kit.Calls_Named("Select_Save_File").size();
    Export_Graphics(p);
    EXPECT_EQ(kit.Calls_Named("Select_Save_File").size(), selectors + 1);
    EXPECT_FALSE(fs::exists(svg));

    // A vector format goes to a hard copy.
    kit.save_choices = {{false, ""}, {true, svg}};
    kit.dialog_steps = {LTCX_UI::Dialog_Step{{}, {}, 1022}};
    Export_Graphics(p);
    EXPECT_TRUE(fs::exists(svg));
    EXPECT_FALSE(kit.Calls_Named("Save_Hard_Copy").empty());
}

// The moment listing is temp.dat of the working folder, a file there before
// replaced whole, and stays after the viewer ends.
TEST_F(Viewer, MomentListIsTempDatOfTheWorkingFolder) {
    Start({rutile});
    { std::ofstream(dir / "temp.dat") << "an older listing\nof several lines\nthat is longer\n"; }
    const auto cwd = fs::current_path();
    fs::current_path(dir);
    Handle_Command(p, LTCX_UI::Main_Window, Cmd_List_Moments);
    fs::current_path(cwd);
    ASSERT_NE(p.child_window, LTCX_UI::No_Window);
    EXPECT_EQ(kit.Pane_Text(p.child_window), "No moments found");
    EXPECT_EQ(Read_All(dir / "temp.dat"), "No moments found\n");
    Run({Close()});
    EXPECT_EQ(Read_All(dir / "temp.dat"), "No moments found\n");
}

TEST_F(Viewer, HelpOpensTheManualOfTheSuiteFolder) {
    Start({});
    Show_Help(p);
    EXPECT_TRUE(kit.Calls_Named("Show_Document").empty());
    p.suite_folder = "/opt/korvel";
    Show_Help(p);
    ASSERT_EQ(kit.Calls_Named("Show_Document").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Show_Document")[0].find("/opt/korvel/Html/vistaro.html"), std::string::npos);
}

}  // namespace

namespace {

struct Dialogs : Viewer {
    // The edit dialogs are modeless forms, known by their numbers.
    int Show(int command, int dialog) {
        Handle_Command(p, LTCX_UI::Main_Window, command);
        EXPECT_TRUE(p.shown.count(dialog));
        return dialog;
    }
    // What the user does in a form before the button that ends the step:
    // typed texts, "1"/"0" for a check box, the entry chosen in a list.
    std::vector<LTCX_UI::Recording_Kit::Form_Edit> typed;
    void Type(int n, std::initializer_list<std::pair<int, const char*>> fields) {
        for (const auto& [id, text] : fields) typed.push_back({Form_Of_Field(n, id), id, text, 0, 0});
    }
    void Step(LTCX_UI::Form_Message m) {
        kit.messages = {LTCX_UI::Recording_Kit::Form_Turn()};
        kit.form_steps = {{typed, m}};
        typed.clear();
        const LTCX_UI::Any_Message a = kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        ASSERT_EQ(a.source, LTCX_UI::Any_Source::Form);
        Edit_Dialog_Message(p, a.form);
        Redraw_Scene(p.scene, p.view);
    }
    void Press(int n, int button) { Step({LTCX_UI::Form_Message_Kind::Push_Button, n, button, 0, 0}); }
    // A field changed: the message comes from the form (or tab page) that holds it.
    void Changed(int n, int field) {
        Step({LTCX_UI::Form_Message_Kind::Field_Changed, Form_Of_Field(n, field), field, field, 0});
    }
    std::string Text(int n, int id) const { return Trim(kit.Form_Text(Form_Of_Field(n, id), id)); }
    std::string List(int n, int id) const {
        std::string text;
        for (const std::string& item : kit.Form_Items(n, id)) text += (text.empty() ? "" : "\n") + item;
        return text;
    }
};

TEST_F(Dialogs, AtomInsertAndDeleteChangeTheListAndTheDrawing) {
    Start({rutile});
    const auto spheres = kit.last_view.spheres;
    const auto w = Show(Cmd_Atoms, 107);
    EXPECT_EQ(List(w, 1069), "  1  Ti Ti1\n  2  O O1\n  3  -New atom-");
    // Entry 3 chosen, the new atom: an atom at the cell centre of P 42/m n m (two sites in the box: centre and none other).
    Type(w, {{1069, "3"}, {1080, "Fe9"}, {1081, "Fe"}, {1082, "0.5"}, {1083, "0"}, {1084, "0.5"}, {1103, "1.2"},
             {1101, "1"}});
    Press(w, 1070);
    ASSERT_EQ(p.scene.atoms.size(), 3u);
    EXPECT_EQ(Trim(p.scene.atoms[2].label), "Fe9");
    EXPECT_GT(kit.last_view.spheres, spheres);
    EXPECT_NE(List(w, 1069).find("Fe Fe9"), std::string::npos);
    EXPECT_TRUE(p.changed);
    // Delete entry 1 (Ti1): its spheres go.
    const auto with_fe = kit.last_view.spheres;
    Type(w, {{1069, "1"}});
    Press(w, 1071);
    ASSERT_EQ(p.scene.atoms.size(), 2u);
    EXPECT_EQ(Trim(p.scene.atoms[0].label), "O1");
    EXPECT_LT(kit.last_view.spheres, with_fe);
    // The "-New atom-" entry deletes nothing; Enter in this dialog does nothing.
    Type(w, {{1069, "3"}});
    Press(w, 1071);
    Press(w, 1);
    EXPECT_EQ(p.scene.atoms.size(), 2u);
    // Close hides it; it stays loaded and is kept up to date.
    Press(w, 2);
    EXPECT_FALSE(p.shown.count(107));
    EXPECT_TRUE(kit.Form_Select(107));
    EXPECT_FALSE(kit.Form_Is_Shown(107));
    Handle_Command(p, LTCX_UI::Main_Window, Tb_Reload);
    EXPECT_EQ(List(w, 1069), "  1  Ti Ti1\n  2  O O1\n  3  -New atom-");
}

TEST_F(Dialogs, BondRuleAndKVectorInsertAndDelete) {
    Start({rutile});
    const auto triangles = kit.last_view.triangles;
    ASSERT_GT(triangles, 0u);
    const auto w = Show(Cmd_Bonds, 112);
    // Entry 1 is the CONN rule of the file: Insert with it selected changes nothing.
    Type(w, {{1139, "1"}, {1145, "1"}, {1168, "Ti1"}, {1169, "Ti1"}, {1149, "0"}, {1150, "3.1"}, {1156, "1"}});
    Press(w, 1142);
    EXPECT_EQ(p.scene.bond_rules.size(), 1u);
    // A BOND rule Ti1-Ti1 up to 3.1 A (the c edge 2.959) as entry 2 (the
    // fields were filled anew from rule 1 after the Insert).
    Type(w, {{1139, "2"}, {1145, "1"}, {1168, "Ti1"}, {1169, "Ti1"}, {1149, "0"}, {1150, "3.1"}, {1156, "1"}});
    Press(w, 1142);
    ASSERT_EQ(p.scene.bond_rules.size(), 2u);
    EXPECT_FALSE(p.scene.bond_rules[1].by_species);
    EXPECT_GT(kit.last_view.triangles, triangles);
    EXPECT_NE(List(w, 1139).find("Ti1--Ti1"), std::string::npos);
    Type(w, {{1139, "1"}});
    Press(w, 1140);
    ASSERT_EQ(p.scene.bond_rules.size(), 1u);
    EXPECT_EQ(Trim(p.scene.bond_rules[0].from_name), "Ti1");

    const auto k = Show(Cmd_K_Vectors, 110);
    EXPECT_EQ(List(k, 1113), "  1  -New k vector-");
    Type(k, {{1113, "1"}, {1117, "0.5"}, {1118, "0"}, {1119, "0"}});
    Press(k, 1120);
    Type(k, {{1113, "2"}, {1117, "0"}, {1118, "0"}, {1119, "0.25"}});
    Press(k, 1120);
    ASSERT_TRUE(p.scene.mag_symmetry);
    ASSERT_EQ(p.scene.mag_symmetry->k_vectors.size(), 2u);
    EXPECT_EQ(List(k, 1113),
              "  1  1-   0.500  0.000  0.000\n  2  2-   0.000  0.000  0.250\n  3  -New k vector-");
    Type(k, {{1113, "1"}, {1117, "0.25"}});
    Press(k, 1120);  // replaces vector 1
    EXPECT_EQ(p.scene.mag_symmetry->k_vectors[0][0], 0.25f);
    Type(k, {{1113, "1"}});
    Press(k, 1112);
    ASSERT_EQ(p.scene.mag_symmetry->k_vectors.size(), 1u);
    EXPECT_EQ(p.scene.mag_symmetry->k_vectors[0][2], 0.25f);
}

TEST_F(Dialogs, EnterAppliesSymmetryBoxCellAndLamp) {
    Start({rutile});
    const auto sym = Show(Cmd_Symmetry, 102);
    EXPECT_EQ(Text(sym, 1008), "P 42/m n m");
    Type(sym, {{1008, "P 1"}});
    Press(sym, 1);
    EXPECT_EQ(Trim(p.scene.space_group->HM_Symbol), "P 1");
    // The operator grid: one row, the identity.
    kit.Form_Select(sym);
    EXPECT_EQ(kit.Grid_Row_Count(1012), 1);
    EXPECT_EQ(kit.Form_Text(sym, 1012, 1, 1), "x,y,z");

    const auto box = Show(Cmd_Box_Limits, 103);
    EXPECT_EQ(Text(box, 1015), "-0.15");
    Type(box, {{1015, "0"}, {1017, "2"}, {1019, "0"}, {1021, "1"}, {1023, "0"}, {1025, "1"}});
    Press(box, 1);
    EXPECT_EQ(*p.scene.box, (std::array<float, 6>{0, 2, 0, 1, 0, 1}));

    const auto cell = Show(Cmd_Lattice, 105);
    Type(cell, {{1029, "0"}});
    Press(cell, 1);  // a = 0: nothing
    EXPECT_FLOAT_EQ(p.scene.cell->a, 4.594f);
    // What is no number is refused naming the field; nothing is applied.
    for (const auto& [typed, said] : {std::pair{"6,25", "a: \"6,25\" is not a number"},
                                      std::pair{"six", "a: \"six\" is not a number"},
                                      std::pair{"", "a: no number is given"}}) {
        kit.calls.clear();
        Type(cell, {{1029, typed}});
        Press(cell, 1);
        EXPECT_FLOAT_EQ(p.scene.cell->a, 4.594f) << typed;
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u) << typed;
        EXPECT_NE(boxes[0].find(said), std::string::npos) << boxes[0];
    }
    Type(cell, {{1029, "5"}});
    Press(cell, 1);
    EXPECT_FLOAT_EQ(p.scene.cell->a, 5.0f);
    EXPECT_NEAR(p.scene.box_centre[0], 5.0, 1e-5);  // the middle of 0..2 cells of 5 A

    const auto lamp = Show(Cmd_Lamp, 118);
    Type(lamp, {{1196, "50"}});
    Changed(lamp, 1196);  // the colour acts as its slider moves
    Type(lamp, {{1189, "1"}, {1190, "2"}, {1191, "30"}});
    Press(lamp, 1);
    EXPECT_EQ(p.view.lighting.lamp_position, (std::array<float, 4>{1, 2, 30, 0}));
    EXPECT_FLOAT_EQ(p.view.lighting.lamp_colour.red, 0.5f);
    EXPECT_EQ(Frame_View(p.scene, p.view).light_direction, (LTCX_UI::Vec3d{1, 2, 30}));
}

// Field changes: choosing a list entry fills the fields from it, the
// lamp's colour acts at once, a typed cell waits for Enter.
TEST_F(Dialogs, FieldChangesFillTheFieldsAndColourTheLampAtOnce) {
    Start({rutile});
    const auto w = Show(Cmd_Atoms, 107);
    Type(w, {{1069, "2"}});
    Changed(w, 1069);
    EXPECT_EQ(Text(w, 1080), "O1");
    EXPECT_EQ(Text(w, 1081), "O");
    EXPECT_EQ(Text(w, 1101), "1");  // shown: the box ticked
    Type(w, {{1069, "3"}});
    Changed(w, 1069);  // the new entry: the fields of a new atom
    EXPECT_EQ(Text(w, 1080), Trim(Get_Atom(p.scene, 3).label));
    EXPECT_NE(Text(w, 1080), "O1");

    const auto b = Show(Cmd_Bonds, 112);
    Type(b, {{1139, "1"}});
    Changed(b, 1139);
    EXPECT_EQ(Text(b, 1168), Trim(p.scene.bond_rules[0].from_name));
    EXPECT_EQ(Text(b, 1154), p.scene.bond_rules[0].nodisplay ? "0" : "1");

    const auto lamp = Show(Cmd_Lamp, 118);
    Type(lamp, {{1197, "25"}});
    Changed(lamp, 1197);
    EXPECT_FLOAT_EQ(p.view.lighting.lamp_colour.green, 0.25f);
    Type(lamp, {{1196, "250"}});  // past the spin's range: 100
    Changed(lamp, 1196);
    EXPECT_FLOAT_EQ(p.view.lighting.lamp_colour.red, 1.0f);

    const auto cell = Show(Cmd_Lattice, 105);
    Type(cell, {{1029, "6"}});
    Changed(cell, 1029);
    EXPECT_FLOAT_EQ(p.scene.cell->a, 4.594f);
    EXPECT_FALSE(p.changed);
    // Two dialogs open at once, each closed by its own frame (button 2).
    Press(lamp, 2);
    Press(w, 2);
    EXPECT_EQ(p.shown, (std::set<int>{105, 112}));
}

// The sliders of the graphics and moment dialogs and the box limits act as
// they change; a radius typed for an atom of the list changes it at once,
// for the new entry only with Insert; the axes and operator dialogs are
// shown and inert; About is a modal dialog.
TEST_F(Dialogs, SlidersBoxAndAtomDisplayActAtOnce) {
    Start({rutile});
    const auto g = Show(Cmd_Graphics, 117);
    EXPECT_EQ(Text(g, 1171), std::to_string(p.scene.primitives.sphere_slices));
    const int slices = p.scene.primitives.sphere_slices;
    Type(g, {{1171, "5"}});
    Changed(g, 1171);
    EXPECT_EQ(p.scene.primitives.sphere_slices, slices);  // below 6: ignored
    Type(g, {{1171, "6"}});
    Changed(g, 1171);
    EXPECT_EQ(p.scene.primitives.sphere_slices, 6);
    Type(g, {{1175, "200"}});  // past the slider's end: 128
    Changed(g, 1175);
    EXPECT_EQ(p.view.lighting.shininess, 128);
    Type(g, {{1182, "40"}});
    Changed(g, 1182);
    EXPECT_FLOAT_EQ(p.view.lighting.specular_colour.green, 0.4f);

    const auto m = Show(Cmd_Moment_Options, 120);
    Type(m, {{1207, "12"}});
    Changed(m, 1207);
    EXPECT_NEAR(p.scene.primitives.shaft_radius, 0.12, 1e-6);

    const auto box = Show(Cmd_Box_Limits, 103);
    Type(box, {{1017, "2"}});
    Changed(box, 1017);
    EXPECT_FLOAT_EQ((*p.scene.box)[1], 2.0f);

    const auto a = Show(Cmd_Atoms, 107);
    Type(a, {{1069, "1"}});
    Changed(a, 1069);
    Type(a, {{1103, "0.25"}});
    Changed(a, 1103);
    EXPECT_FLOAT_EQ(p.scene.atoms[0].radius, 0.25f);
    Type(a, {{1069, "3"}});
    Changed(a, 1069);
    Type(a, {{1103, "2"}});
    Changed(a, 1103);
    EXPECT_EQ(p.scene.atoms.size(), 2u);
    EXPECT_FLOAT_EQ(p.scene.atoms[1].radius, Get_Atom(p.scene, 2).radius);
    EXPECT_NE(p.scene.atoms[1].radius, 2.0f);

    // The colour sliders of the atom chosen: "Transparency" at 0 an
    // invisible atom, at 100 an opaque one; "From table" puts the element's
    // colour back and shows it.
    Type(a, {{1069, "1"}});
    Changed(a, 1069);
    EXPECT_EQ(Text(a, 1107), "1");
    const auto table_colour = p.scene.atoms[0].colour;
    Type(a, {{1108, "1"}, {1124, "100"}, {1125, "0"}, {1126, "0"}, {1105, "0"}});
    Changed(a, 1105);
    EXPECT_FLOAT_EQ(p.scene.atoms[0].colour.red, 1.0f);
    EXPECT_FLOAT_EQ(p.scene.atoms[0].colour.alpha, 0.0f);
    EXPECT_FALSE(p.scene.atoms[0].default_colour);
    Type(a, {{1105, "100"}});
    Changed(a, 1105);
    EXPECT_FLOAT_EQ(p.scene.atoms[0].colour.alpha, 1.0f);
    Type(a, {{1107, "1"}});
    Changed(a, 1107);
    EXPECT_TRUE(p.scene.atoms[0].default_colour);
    EXPECT_EQ(p.scene.atoms[0].colour, table_colour);
    EXPECT_EQ(Text(a, 1124), std::to_string(int(table_colour.red * 100)));

    // The symmetry dialog's modes switch which controls are enabled.
    const auto sym = Show(Cmd_Symmetry, 102);
    EXPECT_EQ(Text(sym, 1009), "1");
    Type(sym, {{1010, "1"}});
    Changed(sym, 1010);
    EXPECT_EQ(kit.Form_State(sym, 1008), LTCX_UI::Field_State::Disabled);
    EXPECT_EQ(kit.Form_State(sym, 1012), LTCX_UI::Field_State::Enabled);

    const auto axes = Show(Cmd_Axes, 106), ops = Show(Cmd_Mag_Operators, 111);
    const auto atoms_before = p.scene.atoms.size();
    Type(axes, {{1041, "3"}});
    Changed(axes, 1041);
    Press(ops, 1131);
    EXPECT_EQ(p.scene.atoms.size(), atoms_before);
    EXPECT_TRUE(p.shown.count(106) && p.shown.count(111));

    kit.dialog_steps = {LTCX_UI::Dialog_Step{{}, {}, 1}};
    Handle_Command(p, LTCX_UI::Main_Window, Cmd_About);
    ASSERT_EQ(kit.Calls_Named("Dialog_Load").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Dialog_Load")[0].find("108"), std::string::npos);
}

// The atoms and bonds dialogs hold their entry's fields on tab pages, whose
// changes speak for the dialog; the thermal page is wholly disabled. The
// panel's radio group and check box act as they change, and so does Enter.
TEST_F(Dialogs, TabPagesAndThePanel) {
    Start({rutile});
    EXPECT_EQ(Text(Panel_Dialog, Field_Rotate), "1");
    EXPECT_EQ(Text(Panel_Dialog, Field_Continuous), "0");
    const auto a = Show(Cmd_Atoms, 107);
    for (int page : {109, 113, 114}) EXPECT_TRUE(kit.Form_Select(page));
    EXPECT_EQ(Form_Of_Field(a, 1080), 109);
    EXPECT_EQ(Form_Of_Field(a, 1105), 114);
    EXPECT_EQ(kit.Form_State(113, 1090), LTCX_UI::Field_State::Disabled);
    EXPECT_EQ(kit.Form_State(109, 1085), LTCX_UI::Field_State::Read_Only);
    Type(a, {{1069, "1"}});
    Changed(a, 1069);
    EXPECT_EQ(Text(a, 1080), "Ti1");
    Type(a, {{1101, "0"}});
    Changed(a, 1101);  // from page 114
    EXPECT_TRUE(p.scene.atoms[0].nodisplay);
    const auto b = Show(Cmd_Bonds, 112);
    EXPECT_EQ(Form_Of_Field(b, 1168), 115);
    EXPECT_EQ(Form_Of_Field(b, 1156), 116);
    Type(b, {{1139, "1"}});
    Changed(b, 1139);
    EXPECT_EQ(Text(b, 1150), "2.1000");  // the rule of the file
    EXPECT_EQ(Text(b, 1157), "1");       // colours from the atoms: the sliders disabled
    EXPECT_EQ(kit.Form_State(116, 1163), LTCX_UI::Field_State::Disabled);

    Panel_Change(Field_Continuous, "1");
    EXPECT_TRUE(p.continuous_read);
    EXPECT_EQ(Status(), "READ CONTINUOUS");
    Panel_Change(Field_Continuous, "0");
    EXPECT_FALSE(p.continuous_read);
    EXPECT_EQ(Status(), rutile);
    kit.messages = {LTCX_UI::Recording_Kit::Form_Turn()};
    kit.form_steps = {{{{Panel_Dialog, Field_Zoom, "1", 0, 0}},
                       {LTCX_UI::Form_Message_Kind::Push_Button, Panel_Dialog, 1, 0, 0}}};
    Panel_Message(p, kit.Wait_Any_Message(LTCX_UI::Wait_Forever).form);  // Enter
    EXPECT_EQ(p.mouse_mode, 2);
}

// The loop serves the view and the dialogs beside it through one wait: a
// drag turns the view while the atoms dialog is open, an entry chosen there
// fills its fields, and the view's commands still come.
TEST_F(Dialogs, TheViewStaysLiveBesideTheDialogs) {
    Start({rutile});
    Show(Cmd_Atoms, 107);
    const auto before = p.view.view.rotation_matrix;
    const double cx = p.view.view.draw_width / 2.0, cy = p.view.view.draw_height / 2.0;
    kit.messages = {Mouse(Message_Type::Mouse_Down, cx, cy), LTCX_UI::Recording_Kit::Form_Turn(),
                    Mouse(Message_Type::Mouse_Move, cx + 60, cy), Mouse(Message_Type::Mouse_Up, cx + 60, cy),
                    Menu(Cmd_Exit)};
    kit.form_steps = {{{{107, 1069, "2", 0, 0}}, {LTCX_UI::Form_Message_Kind::Field_Changed, 107, 1069, 1069, 0}}};
    Run_Loop(p);
    EXPECT_EQ(Text(107, 1080), "O1");
    EXPECT_NE(p.view.view.rotation_matrix, before);
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(kit.script_ran_out);
}

}  // namespace

namespace {

TEST(Moment_List, WithoutACellTheComponentsStandAlone) {
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    Viewer_State s(kit);
    Set_Mag_Symmetry(s, 'P', {{0.5f, 0, 0}}, {"x,y,z"}, {{"u,v,w,0.0"}});
    Moment_Term_Type t;
    t.coef = {std::complex<float>(1, 0), 0.0f, 0.0f};
    Add_Mag_Atom(s, "Fe1", "Fe", {0.5f, 0.5f, 0.5f}, {t}, {});
    std::ostringstream out;
    Write_Magnetic_List(s, out);
    const std::string text = out.str();
    EXPECT_NE(text.find(" Magnetic lattice type : P"), std::string::npos);
    EXPECT_NE(text.find("SYMM x,y,z"), std::string::npos);
    EXPECT_NE(text.find("(Mtot needs a cell)"), std::string::npos);
    EXPECT_NE(text.find("    1    1    1.000    0.000    0.000"), std::string::npos);
}

}  // namespace

namespace {

// Every dialog of the scene's objects shows its labels whole: a label is as
// wide as its text needs (about 4 dialog units a character), no two controls
// overlap, and every control lies inside the dialog. (The Symmetry dialog's
// labels were 60 units wide for texts of 23 characters.)
TEST(Viewer_Dialogs, LabelsWholeAndControlsApart) {
    for (int n : {102, 103, 105, 106, 107, 110, 111, 112, 117, 118, 120}) {
        const LTCX_UI::Form_Template t = Edit_Dialog_Template(n);
        SCOPED_TRACE(t.caption);
        for (std::size_t i = 0; i < t.controls.size(); ++i) {
            const LTCX_UI::Form_Control& c = t.controls[i];
            if (c.kind == LTCX_UI::Form_Control_Kind::Label && !c.text.empty()) {
                EXPECT_GE(c.width, 4 * int(c.text.size())) << c.text;
            }
            EXPECT_LE(c.x + c.width, t.width) << c.id;
            for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
                const LTCX_UI::Form_Control& d = t.controls[j];
                if (c.kind == LTCX_UI::Form_Control_Kind::Tab_Control || d.kind == LTCX_UI::Form_Control_Kind::Tab_Control ||
                    c.kind == LTCX_UI::Form_Control_Kind::Group_Box || d.kind == LTCX_UI::Form_Control_Kind::Group_Box)
                    continue;
                // A closed combo box is one line high; its height is the open list's.
                const auto high = [](const LTCX_UI::Form_Control& e) {
                    return e.kind == LTCX_UI::Form_Control_Kind::Combo_Box ? std::min(e.height, 12) : e.height;
                };
                const bool apart = c.x + c.width <= d.x || d.x + d.width <= c.x || c.y + high(c) <= d.y ||
                                   d.y + high(d) <= c.y;
                EXPECT_TRUE(apart) << c.id << " \"" << c.text << "\" and " << d.id << " \"" << d.text << "\"";
            }
        }
    }
}

}  // namespace
