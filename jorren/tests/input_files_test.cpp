// Documents made, saved and opened: what Jorren writes is what the Fourier
// program reads, names keep their case, a "tran" matrix and B survive a
// save; running fourier loads a map only when fourier succeeded.
#include <sys/stat.h>

#include "fixture.hpp"
#include "fourier/binary_map.hpp"
#include "fourier/fourier_job.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/scoped_env.hpp"
#include "ui/tests/save_plants.hpp"

namespace {

using namespace Jorren;
using Jorren_Test::Scratch;
namespace fs = std::filesystem;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// Tests here run in the scratch folder that Scratch makes the current folder, so a bare name such
// as "job.inp" and the path dir / "job.inp" mean the same file. The helpers supply what surrounds
// Jorren: fourier's own parser to judge a saved file, small shell scripts to stand in for the
// program, and a ready binary map for a script to deliver.
class InputFiles : public Scratch {
  protected:
    // The Fourier program's own reading of a directive file.
    Fourier::Fourier_Job_Type Fourier_Reads(const std::string& name) {
        // The file is read whole, split at newlines into job.input_lines and parsed in this
        // process, with no program started. Read gives an empty string for a file that cannot be
        // opened, so a missing file turns up as a job without lines.
        Fourier::Fourier_Job_Type job;
        Fourier::Init_Fourier_Job(job);
        job.input_name = name;
        std::istringstream in(Read(dir / name));
        for (std::string line; std::getline(in, line);) job.input_lines.push_back(line);
        std::ostringstream sink;
        // Console() hands out a shared object. Its stream points at sink during the parse, so
        // fourier's messages stay out of the test output and are printed with a failure; it must
        // be put back before sink goes out of scope, or the console would keep a dangling pointer.
        auto& con = LTCX_Messages_Console::Console();
        std::ostream* old = con.out;
        con.out = &sink;
        Fourier::Read_Fourier_Input(job);
        con.out = old;
        EXPECT_FALSE(job.error) << sink.str();
        return job;
    }
    // A file made through an ofstream gets no execute permission, so the mode is set to 0755 after
    // the text is written. Without it the script could not be started in place of the Fourier
    // program.
    static void Executable(const fs::path& p, const std::string& text) {
        Write(p, text);
        ::chmod(p.c_str(), 0755);
    }
    // A valid binary map of 2 x 2 x 2 points, all `value`.
    static void Binary_Map(const fs::path& p, float value) {
        // The header has to agree with the data written after it: two points an edge give a step
        // of 1/2 over the limits 0 to 1, and a constant map has its minimum, maximum and average
        // all equal to value.
        Fourier::Binary_Map_Header h;
        h.title = "small map";
        h.release = "04.06";
        LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, h.cell);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", h.spg);
        h.kind = 1;
        h.ngrid = {2, 2, 2};
        h.rho_min = h.rho_max = h.average = value;
        h.limits = {{{0, 1}, {0, 1}, {0, 1}}};
        h.steps = {0.5f, 0.5f, 0.5f};
        std::ofstream out(p, std::ios::binary);
        // One value for each grid point, 2 * 2 * 2 = 8. A change of ngrid needs the same change
        // here and in steps.
        const std::vector<float> rho(8, value);
        // A failed ASSERT returns from this helper alone; the test that called it is marked failed
        // but runs on.
        ASSERT_TRUE(Fourier::Write_Binary_Map_Stream(out, h, rho, nullptr));
    }
};

// The kit answers from queues, so the form steps and the save choice are all queued before
// New_Input is called. The saved file is then checked twice: by fourier's parser, and by a second
// Jorren state that opens it and is compared field by field with the first.
TEST_F(InputFiles, NewWithEveryPageFilledIsReadByFourierAndOpensAsTheSameDocument) {
    Write(dir / "Data_HKL.fou", "1 0 0 10.0 9.0 0.5\n");
    // The atom count first (the grid gets its rows), then every page, then OK.
    kit.form_steps.push_back({{{118, 1005, "1"}, {118, 1268, "2"}},
                              Form_Message{Form_Message_Kind::Field_Changed, 118, 1268, 1268, 0}});
    // An edit names a page, a field and a text; in the atom grid it also names column and row, in
    // that order. So {118, 1007, "0.5", 5, 2} fills column 5 of row 2 and comes back below as
    // Atom[1].Occ = 0.5.
    std::vector<Edit> e = {
        {116, 1147, "Iron Oxide Map"},
        {102, 1028, "MyJob"}, {102, 1078, dir.string()}, {102, 1049, "MyJob.fout"},
        {103, 1008, "5.1"}, {103, 1009, "6.2"}, {103, 1010, "7.3"}, {103, 1011, "90"}, {103, 1012, "101.5"},
        {103, 1013, "90"},
        {104, 1020, "14"},
        {106, 1016, "3"}, {106, 1014, "12.5"}, {106, 1015, "1.5"}, {106, 1024, "1"}, {106, 1025, "32"},
        {106, 1026, "36"}, {106, 1027, "40"},
        {118, 1007, "Fe1", 1, 1}, {118, 1007, "0.1", 2, 1}, {118, 1007, "0.2", 3, 1}, {118, 1007, "0.3", 4, 1},
        {118, 1007, "1.0", 5, 1}, {118, 1007, "0.5", 6, 1},
        {118, 1007, "O2", 1, 2}, {118, 1007, "0.25", 2, 2}, {118, 1007, "0.3", 3, 2}, {118, 1007, "0.35", 4, 2},
        {118, 1007, "0.5", 5, 2}, {118, 1007, "1.25", 6, 2},
        {115, 1050, "Data_HKL.fou"}, {115, 1130, "1"}, {115, 1132, "2"}, {115, 1133, "3"}, {115, 1134, "4"},
        {115, 1135, "5"}, {115, 1140, "6"}, {115, 1131, "0"}, {115, 1077, "0.05"}, {115, 1149, "0.6"},
        {115, 1150, "2.0"},
        {109, 1031, "1"}, {109, 1030, "10"},
        {105, 1064, "1"}, {105, 1118, "1"}, {105, 1119, "1.2"}, {105, 1122, "3.1"}, {105, 1126, "2.9"},
    };
    // Button 1 accepts the document here. The second kit further down presses button 2 of the same
    // page and ends with cancel_flag set.
    kit.form_steps.push_back({e, Form_Message{Form_Message_Kind::Push_Button, 116, 1, 0, 0}});
    kit.save_choices.push_back({true, (dir / "MyJob.inp").string()});
    Start_Main_Window(s);
    New_Input(s);
    ASSERT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    ASSERT_TRUE(fs::exists(dir / "MyJob.inp"));
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Fourier_Program));
    EXPECT_TRUE(kit.Popup_Enabled("&Edit"));
    EXPECT_EQ(kit.Status_Text(2), "File: MyJob.inp");

    // This check does not pass through Open_Input, so a mistake that Jorren's writer and reader
    // had in common would still show.
    const Fourier::Fourier_Job_Type job = Fourier_Reads("MyJob.inp");
    EXPECT_EQ(job.title_as_written, "Iron Oxide Map");
    EXPECT_FLOAT_EQ(job.cell.lengths[1], 6.2f);
    // The middle angle is the one that is not 90, so an angle stored in the wrong place is
    // noticed. The lengths 5.1, 6.2 and 7.3 and the grid 32, 36, 40 differ from axis to axis in
    // the same way.
    EXPECT_FLOAT_EQ(job.cell.angles[1], 101.5f);
    EXPECT_EQ(job.spg.IT_Number, 14);
    ASSERT_EQ(job.atoms.N_Atoms, 2);
    EXPECT_EQ(job.atoms.Atom[0].Label, "Fe1");  // capitals kept
    EXPECT_EQ(job.atoms.Atom[1].Label, "O2");
    EXPECT_FLOAT_EQ(job.atoms.Atom[1].X[2], 0.35f);
    EXPECT_FLOAT_EQ(job.atoms.Atom[1].Occ, 0.5f);
    EXPECT_FLOAT_EQ(job.atoms.Atom[1].Biso, 1.25f);  // B kept
    EXPECT_EQ(job.kind, 3);
    EXPECT_FLOAT_EQ(job.f000, 12.5f);
    EXPECT_FLOAT_EQ(job.scale, 1.5f);
    EXPECT_EQ(job.grid_given, (LTCX_Math::Vec3<int>{32, 36, 40}));
    EXPECT_FLOAT_EQ(job.smin, 0.05f);
    EXPECT_FLOAT_EQ(job.smax, 0.6f);
    EXPECT_FLOAT_EQ(job.sigma_factor, 2.0f);
    // The numbers 1 to 6 typed on the page fill the first six places in that order, and the other
    // three places are 0.
    EXPECT_EQ(job.columns, (Fourier::Column_Layout{1, 2, 3, 4, 5, 6, 0, 0, 0}));
    EXPECT_EQ(job.refl_name, "Data_HKL.fou");
    EXPECT_EQ(job.got_bin, 1);
    EXPECT_EQ(job.peaks_wanted, 10);
    EXPECT_EQ(job.list_state, 3);
    EXPECT_FLOAT_EQ(job.dmin, 1.2f);
    EXPECT_FLOAT_EQ(job.dmax, 3.1f);
    EXPECT_FLOAT_EQ(job.angle_limit, 2.9f);

    // Opened again: the same document.
    LTCX_UI::Recording_Kit kit2;
    // The second state has its own kit, so the menu states and calls checked on kit2 come from
    // this opening and not from the session above. The home folder is set by hand because SetUp
    // does that for s alone.
    Jorren_State t(kit2);
    t.settings.home = dir.string();
    kit2.file_choices.push_back({true, (dir / "MyJob.inp").string()});
    Open_Input(t);
    ASSERT_FALSE(t.session.error_flag);
    const Fourier_Map& a = s.map;
    const Fourier_Map& b = t.map;
    EXPECT_EQ(b.code_file, "MyJob");
    EXPECT_EQ(b.input_name, "MyJob.inp");
    EXPECT_EQ(b.work_dir, dir.string());
    EXPECT_EQ(b.title, a.title);
    // These comparisons are exact, not EXPECT_FLOAT_EQ: a number must be written with enough
    // decimals to come back as the same float. An x of 0.1 saved as 0.1000 does; a value cut short
    // in the file would fail here.
    EXPECT_EQ(b.cell.lengths, a.cell.lengths);
    EXPECT_EQ(b.cell.angles, a.cell.angles);
    EXPECT_EQ(b.group_symbol, a.group_symbol);
    ASSERT_EQ(b.atoms.N_Atoms, a.atoms.N_Atoms);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(b.atoms.Atom[i].Label, a.atoms.Atom[i].Label);
        EXPECT_EQ(b.atoms.Atom[i].X, a.atoms.Atom[i].X);
        EXPECT_EQ(b.atoms.Atom[i].Occ, a.atoms.Atom[i].Occ);
        EXPECT_EQ(b.atoms.Atom[i].Biso, a.atoms.Atom[i].Biso);
    }
    EXPECT_EQ(b.synthesis, a.synthesis);
    EXPECT_EQ(b.f000_value, a.f000_value);
    EXPECT_EQ(b.scale, a.scale);
    EXPECT_EQ(std::tie(b.nx, b.ny, b.nz), std::tie(a.nx, a.ny, a.nz));
    EXPECT_EQ(std::tie(b.s_min, b.s_max, b.sigma_cut), std::tie(a.s_min, a.s_max, a.sigma_cut));
    EXPECT_EQ(b.columns, a.columns);
    EXPECT_EQ(b.reflections_file, a.reflections_file);
    EXPECT_EQ(b.n_peaks, a.n_peaks);
    EXPECT_EQ(b.list_mode, a.list_mode);
    EXPECT_EQ(std::tie(b.dist_min, b.dist_max, b.angle_dist_max), std::tie(a.dist_min, a.dist_max, a.angle_dist_max));
    // An opened input file can be run, but there is no map to plot until a run has loaded one.
    EXPECT_TRUE(kit2.Menu_Enabled(Cmd_Fourier_Program));
    EXPECT_FALSE(kit2.Menu_Enabled(Cmd_Plot));

    // The Edit pages show it: the Atoms page lists both atoms, three rows.
    kit2.form_steps.push_back({{}, Form_Message{Form_Message_Kind::Push_Button, 116, 2, 0, 0}});
    Edit_Command(t, 118);
    EXPECT_TRUE(t.session.cancel_flag);
    // The recorded calls are searched for one match, so the test does not depend on how often or
    // in what order the form sets the rows of its grids.
    bool three_rows = false;
    for (const std::string& c : kit2.Calls_Named("Grid_Rows")) three_rows = three_rows || c == "Grid_Rows(1007, 3)";
    EXPECT_TRUE(three_rows);
}

TEST_F(InputFiles, CapitalsTranAndBSurviveOpenAndSave) {
    Write(dir / "Data_HKL.fou", "1 0 0 10.0 9.0 0.5\n");
    // The directives mix upper and lower case, and the two atoms differ on purpose: Fe1 has
    // coordinates alone, while Ox2 also gives an occupancy of 0.75 and a B of 2.5. The saved copy
    // must keep that difference.
    Write(dir / "Orig.inp",
          "TITLE Mixed Case Title\n"
          "CELL 5 5 5 90 90 90\n"
          "SPGR P 21 3\n"
          "ATOM Fe1 0.1 0.2 0.3\n"
          "atom Ox2 0.4 0.5 0.6 0.75 2.5\n"
          "Tran matr 0 1 0 1 0 0 0 0 -1\n"
          "FOURIER fobs\n"
          "FILE fou Data_HKL.fou\n"
          "FORM h k l fo fc\n"
          "Refl sran 0.5 0.1\n"
          "SCAN 5\n"
          "END\n");
    kit.file_choices.push_back({true, (dir / "Orig.inp").string()});
    Open_Input(s);
    ASSERT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    EXPECT_EQ(s.map.title, "Mixed Case Title");
    EXPECT_EQ(s.map.reflections_file, "Data_HKL.fou");
    EXPECT_EQ(s.map.atoms.Atom[0].Label, "Fe1");
    EXPECT_TRUE(s.map.has_tran);
    // The file gives the range as "0.5 0.1", the larger number first; the document holds it in
    // order, 0.1 as s_min and 0.5 as s_max.
    EXPECT_FLOAT_EQ(s.map.s_min, 0.1f);
    EXPECT_FLOAT_EQ(s.map.s_max, 0.5f);
    // The name is chosen without an extension; the save must add ".inp", which the next check
    // relies on.
    kit.save_choices.push_back({true, (dir / "Copy").string()});
    Save_Input(s);
    ASSERT_TRUE(fs::exists(dir / "Copy.inp"));
    const std::string text = Read(dir / "Copy.inp");
    // The newline straight after 0.3000 is part of the check: an atom read without occupancy and B
    // is saved without them, where Ox2 below keeps both.
    EXPECT_NE(text.find("\n Atom  Fe1   0.1000  0.2000  0.3000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n Atom  Ox2   0.4000  0.5000  0.6000   0.750   2.500\n"), std::string::npos) << text;
    // Original and copy go through the same parser, so the matrix U, the columns and the limits
    // can be compared as fourier understands them, however differently the two files are laid out.
    const Fourier::Fourier_Job_Type a = Fourier_Reads("Orig.inp"), b = Fourier_Reads("Copy.inp");
    EXPECT_EQ(b.title_as_written, "Mixed Case Title");
    EXPECT_EQ(b.U, a.U);
    EXPECT_EQ(b.got_tran, 1);
    EXPECT_EQ(b.refl_name, a.refl_name);
    EXPECT_EQ(b.spg.IT_Number, 198);
    EXPECT_EQ(b.columns, a.columns);
    // 2.5 and 0.75 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(b.atoms.Atom[1].Biso, 2.5f);
    EXPECT_EQ(b.atoms.Atom[1].Occ, 0.75f);
    EXPECT_EQ(std::tie(b.smin, b.smax, b.peaks_wanted), std::tie(a.smin, a.smax, a.peaks_wanted));
}

// The first save has no reflections name, so a file selection is expected after the save choice,
// and the queued answer cancels it. The name must then still be the empty one it was before.
TEST_F(InputFiles, SaveAsksForTheReflectionsAndACancelKeepsTheOldName) {
    s.map.title = "t";
    kit.save_choices.push_back({true, (dir / "job.inp").string()});
    kit.file_choices.push_back({false, ""});
    Save_Input(s);
    EXPECT_EQ(kit.Calls_Named("Select_Open_File").size(), 1u);
    EXPECT_EQ(s.map.reflections_file, "");
    // No file Keep.fou is made: a name in the document is enough to skip the question and to be
    // written on the File line.
    s.map.reflections_file = "Keep.fou";
    kit.save_choices.push_back({true, (dir / "job.inp").string()});
    Save_Input(s);
    EXPECT_EQ(kit.Calls_Named("Select_Open_File").size(), 1u);  // not asked: a name is there
    EXPECT_NE(Read(dir / "job.inp").find(" File fou Keep.fou\n"), std::string::npos);
}

// The code is the name less its last extension (as fourier takes it): a
// point inside the code stays, x.300K and x.10K are two jobs.
TEST_F(InputFiles, NamesOnTheCommandLineAreClassified) {
    Write(dir / "a.inp", "END\n");
    Write(dir / "x.300K.inp", "END\n");
    Write(dir / "m.xyz", "x");
    // m.xyz does exist, so its refusal is about the extension, while missing.inp has a known
    // extension and no file. "x.300K" has a point but no ".inp": it must still find x.300K.inp
    // instead of being refused for an unknown type "300K".
    const struct {
        std::string name;
        bool ok;
        int kind;
        std::string message, input, code;
    } cases[] = {{"a", true, Kind_Input, "", "a.inp", "a"},
                 {(dir / "a.inp").string(), true, Kind_Input, "", "a.inp", "a"},
                 {"x.300K.inp", true, Kind_Input, "", "x.300K.inp", "x.300K"},
                 {"x.300K", true, Kind_Input, "", "x.300K.inp", "x.300K"},
                 {"m.xyz", false, 0, "Input file type is unknown", "", ""},
                 {"missing.inp", false, 0, "Input Control File Not Found", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls are dropped for each case, so the count of one error box below
        // belongs to the case at hand.
        kit.calls.clear();
        Init_Input_Data(s);
        // The argument goes in through code_file, the same field that holds the result:
        // "x.300K.inp" goes in and "x.300K" comes out, with the file's own name left in
        // input_name.
        s.map.code_file = c.name;
        Input_Name_From_Argument(s);
        EXPECT_EQ(!s.session.error_flag, c.ok);
        if (c.ok) {
            EXPECT_EQ(s.session.file_kind, c.kind);
            EXPECT_EQ(s.map.input_name, c.input);
            EXPECT_EQ(s.map.code_file, c.code);
            // A bare name and a full path must give the same work_dir; for the bare ones it comes
            // from the current folder, which SetUp set to dir.
            EXPECT_EQ(s.map.work_dir, dir.string());
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_NE(Errors()[0].find(c.message), std::string::npos);
        }
    }
}

// The two planted maps hold different constants, 7 for the stale job.bin and 3 for the one the
// good script delivers, so the value found in rho tells which file was loaded.
TEST_F(InputFiles, AFailedRunLoadsNothingAndASuccessfulOneLoadsItsMap) {
    Write(dir / "job.inp", "END\n");
    Binary_Map(dir / "job.bin", 7.0f);    // an old map of an earlier run
    Binary_Map(dir / "ready.bin", 3.0f);  // what the good run writes
    Executable(dir / "fails.sh", "#!/bin/sh\nexit 1\n");
    // The script counts on being given the input name as its first argument and on running in the
    // scratch folder. ${1%.inp} strips the extension, so job.inp yields job.bin, written over the
    // stale map, and job.fout.
    Executable(dir / "works.sh", "#!/bin/sh\ncp ready.bin \"${1%.inp}.bin\"\necho \"the listing\" > \"${1%.inp}.fout\"\n");
    Start_Main_Window(s);
    s.map.input_name = "job.inp";
    s.session.file_kind = Kind_Input;

    s.fourier_program = (dir / "fails.sh").string();
    Dispatch_Command(s, Cmd_Fourier_Program);
    EXPECT_TRUE(s.session.error_flag);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Error executing Fourier Calculations (exit code 1)"), std::string::npos);
    EXPECT_FALSE(s.map.map_loaded);
    // job.bin is a valid map and lies ready beside the input, so an empty rho shows that the
    // failed exit code alone kept it from being loaded.
    EXPECT_TRUE(s.map.rho.empty());
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Plot));
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Output_Fourier));
    // The pointer must be back to the arrow after a failure too, not just after a good run.
    EXPECT_EQ(kit.Cursor(), LTCX_UI::Cursor_Shape::Arrow);
    // A listing left by an earlier run is not this run's reason.
    Write(dir / "job.fout", " => Message Error: an old refusal\n");
    // The listing was written a moment ago, so its time is set back an hour to make it clearly
    // older than the run that follows. With a fresh time it could pass for that run's own listing.
    std::filesystem::last_write_time(dir / "job.fout",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    Dispatch_Command(s, Cmd_Fourier_Program);
    // The calls were not cleared since the first failure, so two boxes means one for each run, and
    // index 1 is the second.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1].find("old refusal"), std::string::npos) << Errors()[1];
    std::filesystem::remove(dir / "job.fout");

    kit.calls.clear();
    s.fourier_program = (dir / "works.sh").string();
    Dispatch_Command(s, Cmd_Fourier_Program);
    EXPECT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(s.map.map_loaded);
    ASSERT_EQ(s.map.rho.size(), 8u);
    EXPECT_EQ(s.map.rho[0], 3.0f);
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Plot));
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Output_Fourier));
    // With the map loaded the roles are reversed: plotting and the listing are offered, and
    // running fourier is not.
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Fourier_Program));
    EXPECT_FALSE(kit.Calls_Named("Modeless_Load").empty());
    EXPECT_FALSE(kit.Calls_Named("Process_Pending").empty() && kit.Calls_Named("Modeless_Unload").empty());

    // The listing in its window; a second look replaces it in a new window.
    View_Output(s);
    ASSERT_GT(s.session.output_window, 0);
    // echo ends the listing with a newline, but the pane text compared here has none.
    EXPECT_EQ(kit.Pane_Text(s.session.output_window), "the listing");
    const int first = s.session.output_window;
    View_Output(s);
    EXPECT_EQ(kit.Pane_Text(s.session.output_window), "the listing");
    // Two views and a single close: the second View_Output closes the window of the first before
    // showing its own, so listings do not pile up.
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").size(), 1u);
    (void)first;
}

// A failed run's console is read before the box tells its reason, and the
// folder it was kept in is gone by then: a program ended while the box is
// open (its session closed, or no screen to show it) leaves nothing in the
// temporary folder.
TEST_F(InputFiles, AFailedRunsConsoleFolderIsGoneBeforeItsBoxShows) {
    // A temporary folder of this test's own, so that no other process's
    // folders are counted.
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const LTCX_Testing::Scoped_Env tmpdir("TMPDIR", tmp.string());
    // The kit looks into the temporary folder at the moment a box is requested, then passes the
    // box on to Recording_Kit so that it is still recorded and answered. A look after
    // Dispatch_Command returns could not tell whether the folder went before or after the box.
    struct Watching_Kit : LTCX_UI::Recording_Kit {
        fs::path tmp;
        std::vector<std::string> left;
        LTCX_UI::Answer Show_Message_Box(const LTCX_UI::Message_Box& box) override {
            for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
            return Recording_Kit::Show_Message_Box(box);
        }
    } watching;
    // The folder must be set before a box can be shown, since directory_iterator throws on an
    // empty path.
    watching.tmp = tmp;
    Jorren_State w{watching};
    w.settings.home = dir.string();
    Init_Input_Data(w);
    Write(dir / "job.inp", "END\n");
    // The reason is printed on standard output and no listing is written, so the text found in the
    // box below can have come from the console alone.
    Executable(dir / "full.sh", "#!/bin/sh\necho ' => Message Error: no space left for the map'\nexit 2\n");
    Start_Main_Window(w);
    w.map.input_name = "job.inp";
    w.session.file_kind = Kind_Input;
    w.fourier_program = (dir / "full.sh").string();
    Dispatch_Command(w, Cmd_Fourier_Program);
    const auto boxes = watching.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("exit code 2"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("no space left for the map"), std::string::npos) << boxes[0];
    // Names are collected rather than counted, so a failure prints what was still there when the
    // box opened. The check after it covers anything left behind once the box was closed.
    EXPECT_EQ(watching.left, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(tmp));
}

// The whole road with the Fourier program itself: a document saved,
// fourier run on it, its map loaded and its listing shown.
TEST_F(InputFiles, TheFourierProgramRunsOnASavedDocument) {
    Write(dir / "x.fou", "1 0 0 10.0 10.0 0.0\n");
    Fourier_Map& m = s.map;
    m.title = "Whole Road";
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 1}, {90, 90, 90}, m.cell));
    m.group_symbol = "P 1";
    m.f000_value = 50.0f;
    m.nx = 16, m.ny = 16, m.nz = 8;
    m.reflections_file = "x.fou";
    // The six columns match the six numbers on the line of x.fou.
    m.columns = {1, 2, 3, 4, 5, 6, 0, 0, 0};
    Start_Main_Window(s);
    kit.save_choices.push_back({true, (dir / "x.inp").string()});
    Save_Input(s);
    ASSERT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    s.fourier_program = JORREN_FOURIER;
    Dispatch_Command(s, Cmd_Fourier_Program);
    ASSERT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(s.map.map_loaded);
    EXPECT_EQ(std::tie(s.map.nx, s.map.ny, s.map.nz), std::make_tuple(16, 16, 8));
    // rho holds the 16 * 16 * 8 = 2048 grid points; plot_map has one more along each edge to close
    // the period, 17 * 17 * 9 = 2601.
    EXPECT_EQ(s.map.rho.size(), 16u * 16u * 8u);
    EXPECT_EQ(s.map.plot_map.size(), 17u * 17u * 9u);
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Output_Fourier));
    View_Output(s);
    EXPECT_NE(kit.Pane_Text(s.session.output_window).find("Fourier Program finished OK"), std::string::npos);
}

// fourier refusing its input: the box tells its reason and the listing
// that holds it, as fourier wrote them.
TEST_F(InputFiles, AFourierRefusalIsToldInTheBox) {
    Write(dir / "bad.fou", "1 0 0 10.0 10.0 0.0\n");
    // The unknown command stands on the third line, after two that are valid, so the box can be
    // checked for the exact line number.
    Write(dir / "bad.inp", "TITLE Bad line three\nCELL 4 4 4 90 90 90\nQQQQ 1\nSPGR P 1\n");
    Start_Main_Window(s);
    s.map.input_name = "bad.inp";
    s.session.file_kind = Kind_Input;
    s.fourier_program = JORREN_FOURIER;
    Dispatch_Command(s, Cmd_Fourier_Program);
    ASSERT_EQ(Errors().size(), 1u);
    const std::string box = Errors()[0];
    EXPECT_NE(box.find("Error executing Fourier Calculations (exit code 1)"), std::string::npos) << box;
    EXPECT_NE(box.find("=> Message Error: Unknown command name"), std::string::npos) << box;
    EXPECT_NE(box.find("bad.inp, line 3"), std::string::npos) << box;
    EXPECT_NE(box.find("(listing: bad.fout)"), std::string::npos) << box;
}

// Save Input Data tells what stands at the name chosen (a pipe, a folder,
// another user's file, a read-only one) and writes nothing through it.
TEST_F(InputFiles, SaveTellsWhatStandsAtTheNameAndWritesNothingThroughIt) {
    // With a reflections name present Save_Input has no need to ask for one, so the boxes
    // collected below are about the file name.
    s.map.title = "t";
    s.map.reflections_file = "job.fou";
    // The callback is handed a path, tries to save there and returns the text of the boxes shown
    // by that one attempt. It may be called repeatedly, so it counts the earlier boxes first and
    // assigns the answer queues instead of adding to them.
    LTCX_Testing::Check_Save_Refuses_What_Stands_At_Its_Name("jorren", ".inp", [&](const fs::path& at) {
        const std::size_t before = kit.Calls_Named("Show_Message_Box").size();
        kit.save_choices = {{true, at.string()}};
        // Both answers are Yes, so a refusal cannot be owed to the user declining: even with
        // consent nothing may be written through what stands there.
        kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes};
        Jorren::Save_Input(s);
        std::string boxes;
        const auto all = kit.Calls_Named("Show_Message_Box");
        for (std::size_t i = before; i < all.size(); ++i) boxes += all[i] + "\n";
        return boxes;
    });
}

// Saving over the file read after another program changed it asks first:
// No keeps the other change, Yes writes over it; a save over a file the
// program wrote itself asks nothing.
TEST_F(InputFiles, SaveOverTheFileReadAfterItChangedOnDiskAsksFirst) {
    Write(dir / "job.fou", "1 0 0 10.0 9.0 0.5\n");
    Write(dir / "job.inp", "TITLE first\nCELL 5 5 5 90 90 90\nSPGR P 21 3\nATOM Fe1 0.1 0.2 0.3\nFOURIER fobs\n"
                           "FILE fou job.fou\nFORM h k l fo fc\nSCAN 5\nEND\n");
    kit.file_choices.push_back({true, (dir / "job.inp").string()});
    Open_Input(s);
    ASSERT_FALSE(s.session.error_flag) << ::testing::PrintToString(Errors());
    // The added line changes the size as well as the content, so the two versions differ even if
    // their file times should be equal.
    const std::string other = Read(dir / "job.inp") + " ! a line of another editor's, and more\n";
    Write(dir / "job.inp", other);
    s.map.title = "second";
    // The order matters. No leaves the other program's text in place, so the second round has to
    // ask again; after Yes the file is Jorren's own and a later save would not ask, as the end of
    // the test shows.
    for (const LTCX_UI::Answer a : {LTCX_UI::Answer::No, LTCX_UI::Answer::Yes}) {
        const std::size_t before = kit.Calls_Named("Show_Message_Box").size();
        kit.save_choices = {{true, "job"}};  // relative, ".inp" added: the same file
        kit.box_answers = {a};
        Save_Input(s);
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_NE(boxes.back().find("has been changed on disk"), std::string::npos) << boxes.back();
        if (a == LTCX_UI::Answer::No) { EXPECT_EQ(Read(dir / "job.inp"), other); }
        else { EXPECT_NE(Read(dir / "job.inp").find("Title  second"), std::string::npos); }
    }
    // No answer is queued for this save because no box is expected; the count must stay as it was.
    const std::size_t before = kit.Calls_Named("Show_Message_Box").size();
    kit.save_choices = {{true, (dir / "job.inp").string()}};
    Save_Input(s);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), before);
}

}  // namespace
