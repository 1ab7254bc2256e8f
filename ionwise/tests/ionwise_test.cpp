/*
 * Checks Ionwise from the reading of its words up to whole runs. The parser, the BVEL line, the
 * oxidation numbers and the species choice are called directly on values built in memory. The run
 * tests go through Run_Ionwise_In, which puts string streams in place of the console and the
 * keyboard, and then judge the exit status, the console text and the files left behind. File names
 * in these runs are relative, so a Work_Dir must be made first and stay alive until the last
 * check. It moves the current folder of the whole process, so two such tests cannot run at once in
 * threads of one process.
 */
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ionwise/ionwise.hpp"
#include "valdris/valdris_state.hpp"
#include "math/tests/process_scratch.hpp"

using namespace Ionwise;
namespace fs = std::filesystem;

namespace {

// A scratch folder that is the current folder for as long as the object lives. The old folder is
// kept before the move so that the destructor can return to it. Two tests alive at once in a
// process need different names, since the constructor empties the folder it is given.
class Work_Dir {
public:
    explicit Work_Dir(const std::string& name) : old_(fs::current_path()) {
        dir_ = LTCX_Testing::Process_Scratch() / ("ionwise_" + name);
        // Leftovers of a run that was cut short would satisfy or spoil the checks on which files
        // exist, so the folder starts empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        fs::current_path(dir_);
    }
    ~Work_Dir() {
        // The process steps out before the folder is deleted, as some platforms refuse to remove a
        // current folder and later tests need a valid one.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // The target is taken from the scratch folder and its own folder must already exist: "sub"
    // does, others are made by the test. An existing copy is replaced.
    void Copy(const std::string& fixture, const std::string& as) const {
        fs::copy_file(fs::path(KORVEL_TEST_DATA) / fixture, dir_ / as, fs::copy_options::overwrite_existing);
    }

private:
    fs::path old_, dir_;
};

// A file that cannot be opened reads as an empty string, so a missing result shows up as a failed
// comparison and not as an exception.
std::string Read_File(const std::string& name) {
    std::ifstream in(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each call makes a fresh state, so the count of treated files and the exit status start from
// zero. With the default empty input a prompt or a final wait meets the end of input at once and
// cannot block the test. The console text replaces what the caller's string held.
int Run_Ionwise_In(std::vector<std::string> args, std::string* console = nullptr, const std::string& input = {}) {
    Ionwise_State st;
    std::ostringstream out;
    std::istringstream in(input);
    st.Console = &out;
    st.Input = &in;
    const int status = Run_Ionwise(st, args);
    if (console) *console = out.str();
    return status;
}

}  // namespace

TEST(IonwiseCommandLine, AFolderNameHoldsNoExtension) {
    struct Case { const char* arg; const char* name; const char* ext; bool list; };
    // In the first case only the ".cif" of the file name is cut, and the ".lcf" in the folder
    // stays. In the second the ".buf" inside "old.buffers" must not turn on list mode. In the
    // third the list keeps its whole name, because Run_Ionwise opens it under that name.
    for (const Case& c : {Case{"runs.lcf.d/abc.cif", "runs.lcf.d/abc", ".cif", false},
                          Case{"old.buffers/abc", "old.buffers/abc", "", false},
                          Case{"a.cif.d/l.buf", "a.cif.d/l.buf", "", true}}) {
        const auto k = Parse_Ionwise_Command(std::vector<std::string>{c.arg});
        EXPECT_EQ(k.Name, c.name) << c.arg;
        EXPECT_EQ(k.Extension, c.ext) << c.arg;
        EXPECT_EQ(k.List_Mode, c.list) << c.arg;
    }
}

TEST(IonwiseCommandLine, Cases) {
    {
        const auto c = Parse_Ionwise_Command(std::vector<std::string>{"abc.cif"});
        EXPECT_EQ(c.Name, "abc");
        EXPECT_EQ(c.Extension, ".cif");
        // An extension on the first word is what asks for the wait at the end; the bare "abc"
        // below does not.
        EXPECT_TRUE(c.Wait && c.File_Given);
    }
    {
        const auto c = Parse_Ionwise_Command(std::vector<std::string>{"abc"});
        EXPECT_FALSE(c.Wait);
        EXPECT_TRUE(c.Extension.empty());
    }
    // The second word is cut to six characters before it is compared, so "softbvs" is recognised
    // as "SOFTBV" and not taken for a species.
    EXPECT_TRUE(Parse_Ionwise_Command(std::vector<std::string>{"abc", "softbvs"}).Requested_Species.empty());
    EXPECT_TRUE(Parse_Ionwise_Command(std::vector<std::string>{"abc", "Wait"}).Requested_Species.empty());
    {
        const auto c = Parse_Ionwise_Command(std::vector<std::string>{"abc", "Na+1", "SOFTBVS"});
        EXPECT_EQ(c.Requested_Species, "Na+1");
        // The flag is looked for in all words after the first, in any case, so it is found behind
        // a species too.
        EXPECT_TRUE(c.Soft);
    }
    EXPECT_TRUE(Parse_Ionwise_Command(std::vector<std::string>{"jobs.buf"}).List_Mode);
    // The options are taken out before (the run's tests check them).
    EXPECT_TRUE(Parse_Ionwise_Command(std::vector<std::string>{"a.cif"}, true).No_Wait);
}

TEST(IonwiseBVELLine, GridFromTheCellAndHalvesAwayFromZero) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    // 8.33 A gives 83.3 grid points, rounded to 83.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 5.1f, 8.33f}, {90, 90, 90}, cell);
    EXPECT_EQ(BVEL_Line(cell, "Li+1"), "BVEL    51   51   83 Li+1     10.00    3.00");
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.95f, 4.85f, 4.94f}, {90, 90, 90}, cell);
    // The first 20 characters are "BVEL " and three counts of five columns. 4.95 gives 49.5 and so
    // 50, and 4.85 gives 48.5 and so 49, while 4.94 stays at 49. Multiplying the float 4.9499998
    // directly would give 49 for the first edge.
    EXPECT_EQ(BVEL_Line(cell, "O-2").substr(0, 20), "BVEL    50   49   49");
}

// The BVEL line read back by Valdris's own instruction reader for cells up
// to the longest edge written: counts that fill their five columns ran
// together ("BVEL    2153310") and Valdris could not read the line.
TEST(IonwiseBVELLine, ValdrisReadsTheLineOfEveryCell) {
    struct Case { float a, b, c; int na, nb, nc; };
    // The edge 999.96 lies below 1000 A, yet 9999.6 rounds to 10000 and fills the five columns.
    // 9999.9 is Max_Cell_Length and gives 99999, the largest count of five digits.
    for (const Case& c : {Case{5.1f, 5.1f, 8.33f, 51, 51, 83}, Case{1000.0f, 5.1f, 8.33f, 10000, 51, 83},
                          Case{21.5f, 3310.0f, 8.0f, 215, 33100, 80}, Case{9999.9f, 9999.9f, 9999.9f, 99999, 99999, 99999},
                          Case{999.96f, 0.15f, 1234.5f, 10000, 2, 12345}}) {
        LTCX_Crystal_Metrics::Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({c.a, c.b, c.c}, {90, 90, 90}, cell);
        const std::string line = BVEL_Line(cell, "Li+1");
        Valdris::Valdris_Instructions ins;
        const std::vector<std::string> lines = {line};
        Valdris::Read_Instructions(lines, {}, ins);
        EXPECT_EQ(ins.Unread_Line, 0) << line;
        EXPECT_TRUE(ins.Map_BVEL) << line;
        EXPECT_EQ((std::array{ins.Na, ins.Nb, ins.Nc}), (std::array{c.na, c.nb, c.nc})) << line;
        // The reader gives the ion back in capitals, though the line holds "Li+1".
        EXPECT_EQ(ins.Test_Ion, "LI+1") << line;
        EXPECT_FLOAT_EQ(ins.Map_Dmax, 10.0f) << line;
        EXPECT_FLOAT_EQ(ins.Delta, 3.0f) << line;
    }
}

TEST(IonwiseRun, TetragonalLcfFile) {
    Work_Dir w("lcf");
    w.Copy("tetragonal.lcf", "tet.lcf");
    std::string console;
    EXPECT_EQ(Run_Ionwise_In({"tet"}, &console), 0) << console;
    const std::string lcf = Read_File("tet_fch.lcf");
    // 42 characters are the whole title line with its line end, so nothing may stand before it.
    EXPECT_EQ(lcf.substr(0, 42), "Title  LCF-file generated from by Ionwise\n");
    EXPECT_NE(lcf.find("\n!   Valdris instructions\n"), std::string::npos);
    EXPECT_NE(lcf.find("\nBVEL    51   51   83 Li+1     10.00    3.00\nPERCOLATION   3.5\n"), std::string::npos) << lcf;
    EXPECT_EQ(lcf.find("SOFTBVS"), std::string::npos);
    const std::string fch = Read_File("tet.fch");
    // Labels are padded to four characters and charges to five columns with two decimals, hence
    // the blank after "Li1" and the two after "O1".
    EXPECT_NE(fch.find(" => Formal Charges: \n\n    Li1 :  1.00\n    O1  : -2.00\n"), std::string::npos) << fch;
    EXPECT_NE(console.find("  => Treating the file: #     1  tet"), std::string::npos);
    EXPECT_EQ(console.find("press <cr>"), std::string::npos);
}

TEST(IonwiseRun, OxidationNumbersBySymbolNotByRow) {
    LTCX_Structure_Files::File_Lines_Type lines;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/shuffled.cif");
    for (std::string l; std::getline(in, l);) lines.line.push_back(l);
    lines.nlines = int(lines.line.size());
    LTCX_Atom_Lists::Atom_List_Type atoms;
    atoms.Atom.resize(2);
    atoms.N_Atoms = 2;
    // Only the scattering symbols are set, as the rows are matched by these and not by label or
    // chemical symbol.
    atoms.Atom[0].Scatt_Symbol = "Mg", atoms.Atom[1].Scatt_Symbol = "O";
    ASSERT_TRUE(Set_Reported_Oxidation_Numbers(lines, atoms));
    EXPECT_FLOAT_EQ(atoms.Atom[0].Charge, 2.0f);
    EXPECT_FLOAT_EQ(atoms.Atom[1].Charge, -2.0f);
    // Without a symbol column the rows go by position.
    for (auto& l : lines.line)
        if (l == "_atom_type_symbol") l = "_atom_type_description";
    // The lines are parsed again and the earlier charges overwritten. The first row of the loop
    // holds -2, which now falls to the first distinct symbol, Mg; this shows that the rows stand
    // in another order than the atoms.
    ASSERT_TRUE(Set_Reported_Oxidation_Numbers(lines, atoms));
    EXPECT_FLOAT_EQ(atoms.Atom[0].Charge, -2.0f);
}

TEST(IonwiseRun, ListWithFolders) {
    Work_Dir w("list");
    w.Copy("mgo.cif", "sub/x.cif");
    w.Copy("tetragonal.lcf", "y.lcf");
    // The first entry uses a backslash, which has to work as a folder separator on every platform.
    // The temporary stream closes at the end of the statement, so the list is complete before the
    // run reads it.
    std::ofstream("jobs.buf") << "sub\\x.cif\ny.lcf\n";
    std::string console;
    EXPECT_EQ(Run_Ionwise_In({"jobs.buf", "--no-wait"}, &console), 0) << console;
    // The results of sub\x.cif stand beside the list and not in "sub": the code of an entry is its
    // bare file name joined to the list's folder.
    EXPECT_TRUE(fs::exists("x.fch") && fs::exists("x_fch.lcf") && fs::exists("y_fch.lcf"));
    EXPECT_EQ(Read_File("lcf_buffer.buf"), "x_fch.lcf\ny_fch.lcf\n");
    EXPECT_NE(console.find("  Total number of treated files:     2"), std::string::npos);
    // MgO: no Li, Na or H; the cation of smallest charge.
    EXPECT_NE(Read_File("x_fch.lcf").find("BVEL    42   42   42 Mg+2  "), std::string::npos);
}

TEST(IonwiseRun, AListInAnotherFolderHasItsResultsBesideIt) {
    Work_Dir w("list_elsewhere");
    // The dot in the folder's name must not be taken for the start of an extension when the paths
    // of the list and its entries are worked out.
    fs::create_directories("runs.2026/sub");
    w.Copy("mgo.cif", "runs.2026/sub/x.cif");
    w.Copy("tetragonal.lcf", "runs.2026/y.lcf");
    std::ofstream("runs.2026/jobs.buf") << "sub\\x.cif\ny.lcf\n";
    std::string console;
    EXPECT_EQ(Run_Ionwise_In({"runs.2026/jobs.buf", "--no-wait"}, &console), 0) << console;
    for (const char* f : {"x.fch", "x_fch.lcf", "y.fch", "y_fch.lcf"})
        EXPECT_TRUE(fs::exists(fs::path("runs.2026") / f)) << f;
    // Named from the buffer's folder, as Valdris takes the entries of a list.
    EXPECT_EQ(Read_File("runs.2026/lcf_buffer.buf"), "x_fch.lcf\ny_fch.lcf\n");
    // The current folder is listed whole to show that no result strayed there: it holds just the
    // list's folder and the "sub" that Work_Dir makes.
    std::set<std::string> here;
    for (const auto& e : fs::directory_iterator(".")) here.insert(e.path().filename().string());
    EXPECT_EQ(here, (std::set<std::string>{"runs.2026", "sub"}));
}

TEST(IonwiseRun, SpeciesChoice) {
    LTCX_Atom_Lists::Atom_List_Type a;
    a.Atom.resize(3);
    a.N_Atoms = 3;
    a.Atom[0].Chem_Symbol = "Fe", a.Atom[0].Charge = 3;
    a.Atom[1].Chem_Symbol = "Mn", a.Atom[1].Charge = 2;
    a.Atom[2].Chem_Symbol = "O", a.Atom[2].Charge = -2;
    // O is passed over for its negative charge, and Mn with 2 is below Fe with 3.
    EXPECT_EQ(Choose_Species(a, ""), "Mn+2");
    a.Atom[1].Chem_Symbol = "H", a.Atom[1].Charge = 1;
    // The one-letter symbol is padded to "H " before it is compared, and the search ends there.
    EXPECT_EQ(Choose_Species(a, ""), "H+1");
    // A requested species is returned unchanged, without a check that the structure holds it:
    // there is no Na here.
    EXPECT_EQ(Choose_Species(a, "Na+1"), "Na+1");
    a.Atom[0].Charge = -1, a.Atom[1].Charge = -1;
    EXPECT_EQ(Choose_Species(a, ""), "Fe-1");  // all negative: the first atom
}

TEST(IonwiseRun, ExitStatusAndCodesThatAreNotCommands) {
    Work_Dir w("exit");
    std::string console;
    EXPECT_EQ(Run_Ionwise_In({"missing.cif", "--no-wait"}, &console), 1);
    EXPECT_NE(console.find(" File: " + (fs::current_path() / "missing.cif").string() + " doesn't exist!"),
              std::string::npos)
        << console;
    // An empty line answers the prompt for the code, which ends the run with status 1 before any
    // file is looked for.
    EXPECT_EQ(Run_Ionwise_In({}, &console, "\n"), 1);
    EXPECT_NE(console.find(" => No file has been provided!"), std::string::npos);
    EXPECT_EQ(Run_Ionwise_In({"a", "--bad"}, &console), 2);
    // Position 0 shows that the command line is refused before the banner is printed. Such errors
    // give status 2, against 1 for a run that fails.
    EXPECT_EQ(console.find("ionwise: unknown option --bad\n Usage: ionwise [code"), 0u) << console;
    // A word where the program takes none (the species after softbvs, a
    // fourth word) is refused before any file is read, naming it.
    for (const std::vector<std::string>& misplaced :
         {std::vector<std::string>{"LiFePO4", "softbvs", "Na+1"}, std::vector<std::string>{"LiFePO4", "Na+1", "Li+1"},
          std::vector<std::string>{"LiFePO4", "Na+1", "softbvs", "x"}}) {
        EXPECT_EQ(Run_Ionwise_In(misplaced, &console), 2) << misplaced.back();
        EXPECT_EQ(console.find("ionwise: unexpected word " + misplaced.back() +
                               " (the species is the second word, softbvs the second or the third"),
                  0u)
            << console;
    }
    EXPECT_EQ(Misplaced_Word(std::vector<std::string>{"LiFePO4", "Na+1", "SOFTBVS"}), "");
    // Answered before the run: no banner, no file looked for, no wait.
    EXPECT_EQ(Run_Ionwise_In({"a.cif", "--help"}, &console, "left\n"), 0);
    EXPECT_EQ(console.find(" Usage: ionwise [code"), 0u) << console;
    EXPECT_EQ(console.find("Please, press"), std::string::npos) << console;
    // Waits after a file with extension; the end of the input ends the wait.
    EXPECT_EQ(Run_Ionwise_In({"x;touch pwned $(touch pwned2).cif"}, &console), 1);
    // The missing file stops the run by an exception, but End_Program still follows and asks for
    // the key.
    EXPECT_NE(console.find(" => Please, press <cr> to finish the program"), std::string::npos);
    // The name is used as plain text for a path. These two files would exist only if a shell had
    // run it as a command.
    EXPECT_FALSE(fs::exists("pwned") || fs::exists("pwned2"));
}

// A cell edge the BVEL line cannot hold ends the run within seconds, in
// error, naming the file and the line of the edge; nothing is written.
TEST(IonwiseRun, CellEdgeBeyondTheGridIsRefusedWithItsLine) {
    Work_Dir w("cell");
    struct Case {
        std::string file, text, message;
    };
    const std::vector<Case> cases = {
        {"huge.lcf", "TITLE x\nCELL 1e9 5.1 8.33 90 90 90\nSPGR P 4/m m m\nATOM Li1 Li1+ 0.5 0 0 0.5 0.125\n",
         // Beyond any crystal: the structure reader's own refusal.
         " Bad cell parameters: the cell length a must lie between 0.1 and 10000 angstroms (huge.lcf, line 2)"},
        {"wide.lcf", "TITLE x\n\ncell 5.1 5.1 10000.0 90 90 90\nSPGR P 4/m m m\nATOM Li1 Li1+ 0.5 0 0 0.5 0.125\n",
         " => Cell length c beyond 9999.9 A (wide.lcf, line 3)"},
        {"big.cif", "data_x\n_cell_length_a 4.2\n_cell_length_b 123456789(5)\n_cell_length_c 4.2\n"
                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                     "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
                     "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nMg1 Mg 0 0 0\nO1 O 0.5 0.5 0.5\n",
         " Bad cell parameters: the cell length _cell_length_b must lie between 0.1 and 10000 angstroms (big.cif, line 3)"},
    };
    for (const Case& c : cases) {
        std::ofstream(c.file) << c.text;
        // The code is the file name up to its first dot, the stem of the results that must not
        // appear.
        const std::string code = c.file.substr(0, c.file.find('.'));
        std::string console;
        // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
        constexpr double Hang_Limit = 30.0;
        const std::clock_t start = std::clock();  // CPU time: a busy disk or machine does not count
        EXPECT_EQ(Run_Ionwise_In({c.file, "--no-wait"}, &console), 1) << c.file;
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit) << c.file;
        EXPECT_NE(console.find(c.message + "\n\n => PROGRAM IONWISE finished in error!\n"), std::string::npos)
            << console;
        EXPECT_FALSE(fs::exists(code + "_fch.lcf")) << c.file;
        // For an LCF the report is opened before the cell is checked, so its absence shows that an
        // Output_File left without Commit leaves no file under its name.
        EXPECT_FALSE(fs::exists(code + ".fch")) << c.file;
    }
    // A length that is no number is the reader's refusal: an error, no abort.
    std::ofstream("nan.lcf") << "TITLE x\nCELL nan 5.1 8.33 90 90 90\nSPGR P 4/m m m\nATOM Li1 Li1+ 0.5 0 0 0.5 0.125\n";
    EXPECT_EQ(Run_Ionwise_In({"nan.lcf", "--no-wait"}), 1);
    EXPECT_FALSE(fs::exists("nan_fch.lcf"));
}

// A structure without a single atom (an LCF without ATOM lines, a CIF cut
// after its atom loop's names) has no charges to find: the run ends in
// error naming the file, alone or in a list, and writes nothing.
TEST(IonwiseRun, AStructureWithoutAtomsIsRefused) {
    Work_Dir w("no_atoms");
    const std::string head = "data_x\n_cell_length_a 4.2\n_cell_length_b 4.2\n_cell_length_c 4.2\n"
                             "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
                             "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    std::ofstream("cut.cif") << head;
    std::ofstream("empty.lcf") << "TITLE x\nCELL 4.2 4.2 4.2 90 90 90\nSPGR F m -3 m\n";
    std::ofstream("mgo.cif") << head << "Mg1 Mg 0 0 0\nO1 O 0.5 0.5 0.5\n";
    // The good entry comes first, so the run is already under way when empty.lcf stops it.
    std::ofstream("list.buf") << "mgo.cif\nempty.lcf\n";
    struct Case {
        std::string file, message, code;
    };
    // The last field is the stem whose results must be missing. For the list it is "empty", the
    // entry that fails, since mgo.cif before it may have written its own files. An error in an
    // entry ends the whole list with status 1.
    for (const Case& c :
         {Case{"cut.cif", " Error reading atoms: the atom loop holds no atom (cut.cif, line 6)", "cut"},
          Case{"empty.lcf", " => The structure holds no atom: nothing can be calculated (empty.lcf)", "empty"},
          Case{"list.buf", " => The structure holds no atom: nothing can be calculated (empty.lcf)", "empty"}}) {
        std::string console;
        EXPECT_EQ(Run_Ionwise_In({c.file, "--no-wait"}, &console), 1) << c.file;
        EXPECT_NE(console.find(c.message + "\n\n => PROGRAM IONWISE finished in error!\n"), std::string::npos)
            << console;
        EXPECT_FALSE(fs::exists(c.code + ".fch")) << c.file;
        EXPECT_FALSE(fs::exists(c.code + "_fch.lcf")) << c.file;
    }
}
