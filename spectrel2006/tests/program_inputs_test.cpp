// The input files of DICVOL06, ITO15, TREOR90 and Vectrix: each layout and
// peak type against a golden file written independently, the edge cases of
// the layouts and the commands with their dialogs.
#include <cerrno>
#include <cstring>
#include <sstream>

#include "math/fixed_format.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/io/program_inputs.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

// A fixed text instead of the clock, since the DICVOL06 and Vectrix files carry the date and must
// match their golden files on any day.
const std::string Date = " 5/ 3/2026 at  7: 8: 9 ";

// The peak type is the one thing that varies. The title holds CELL: and SPGR: parts because the
// Vectrix preset takes its cell from there.
Peak_Input_Source Source(int peak_type) {
    Peak_Input_Source s;
    s.file_name = "sample.dat";
    s.file_dir = "/data/run7";
    s.instrument = "D1B";
    s.title = "Test pattern CELL:  5.4310 5.4310 5.4310 90.0 90.0 90.0 SPGR: F d -3 m";
    s.scat_var = "2theta";
    s.lambda1 = 1.2345f;
    s.peak_type = peak_type;
    s.peaks = {{28.44312f, 1234.5f, 56.25f}, {47.30125f, 800.75f, 60.5f}, {56.1221f, 412.25f, 62.0f}};
    return s;
}

// Read in binary so that line ends are compared too. ASSERT cannot be used in a function that
// returns a value: a missing file is recorded as a failure and an empty text goes back.
std::string Golden(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/program_inputs/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A line end at the close of the text adds no empty line, so the size is the number of lines
// written.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Runs the four writers over peak types 1 to 4, each from the preset of its own program. Vectrix
// goes by the scattering variable and the x space instead, so the table gives it a pair for each
// round.
TEST(Program_Inputs, EveryPeakTypeAndProgramAgainstItsGoldenFile) {
    const char* const cases[4][2] = {{"2theta", "----"}, {"TOF", "TOF"}, {"2theta", "d-space"}, {"2theta", "Q-space"}};
    for (int t = 1; t <= 4; ++t) {
        const Peak_Input_Source src = Source(t);
        std::ostringstream dic, ito, tre, vec;
        Write_Dicvol_Input(dic, src, Dicvol_Preset(src), Date);
        Write_Ito_Input(ito, src, Ito_Preset(src));
        Write_Treor_Input(tre, src, Treor_Preset(src));
        EXPECT_EQ(dic.str(), Golden("dicvol_" + std::to_string(t) + ".dic")) << t;
        EXPECT_EQ(ito.str(), Golden("ito_" + std::to_string(t) + ".ito")) << t;
        EXPECT_EQ(tre.str(), Golden("treor_" + std::to_string(t) + ".inp")) << t;
        Peak_Input_Source vs = src;
        vs.scat_var = cases[t - 1][0];
        vs.xspace = cases[t - 1][1];
        Vectrix_Input v = Vectrix_Preset(vs);
        // Over the four rounds the output choice takes 1, 2, 3 and 0, and the special k option is
        // on in rounds 2 and 4, so the golden files cover all of these.
        v.output = t % 4;
        v.special_k = t % 2 == 0;
        Write_Vectrix_Input(vec, vs, v, Date);
        EXPECT_EQ(vec.str(), Golden("vectrix_" + std::to_string(t) + ".sat")) << t;
    }
}

// Peak values at the edges of their fields (1E9 beyond F14.5 and F16.3,
// 0.0004 and 1E-6 below the last decimals, negative) read back held from
// DICVOL's, TREOR's and Vectrix's free-format lines and ITO's columns of
// F10.5; never asterisks, never 0.
TEST(Program_Inputs, PeakValuesBeyondTheirFieldsReadBackHeld) {
    const float values[] = {1.0e9f, 4.0e-4f, 1.0e-6f, -3.5e-5f, 99999.99f};
    Peak_Input_Source src = Source(2);
    src.peaks.clear();
    // The three numbers of a peak are made equal, so each column of a line can be checked against
    // the same value.
    for (float v : values) src.peaks.push_back({v, v, v});
    // Reads numbers until the first word that is not one, so a text line gives an empty list and a
    // keyword after numbers ends it.
    const auto numbers = [](const std::string& line) {
        std::vector<double> v;
        std::istringstream in(line);
        for (double x; in >> x;) v.push_back(x);
        return v;
    };
    std::ostringstream d, t, v;
    Dicvol_Input di = Dicvol_Preset(src);
    di.lines = int(src.peaks.size());
    Write_Dicvol_Input(d, src, di, Date);
    Write_Treor_Input(t, src, Treor_Preset(src));
    Write_Vectrix_Input(v, src, Vectrix_Input{}, Date);
    for (const std::string& text : {d.str(), t.str(), v.str()}) {
        EXPECT_EQ(text.find("**"), std::string::npos) << text;  // TREOR's own END* stays
        std::size_t k = 0;
        for (const std::string& line : Lines_Of(text)) {
            const std::vector<double> n = numbers(line);
            // A peak line is known by its three numbers and the absence of "!". Header lines with
            // another count are passed over, and the peaks are matched in the order they were
            // written.
            if (n.size() != 3 || line.find('!') != std::string::npos || k >= std::size(values)) continue;
            // The tolerance is relative: for 1E-6 it is 1E-11, so a value rounded to 0 fails,
            // while 1E9 may be off by 10000.
            for (double x : n) EXPECT_NEAR(x, values[k], 1e-5 * std::fabs(values[k])) << line;
            ++k;
        }
        // Guards the filter above: a peak line that no longer reads as three numbers would be
        // skipped there and shows up here as a short count.
        EXPECT_EQ(k, std::size(values)) << text;
    }
    std::ostringstream io;
    Write_Ito_Input(io, src, Ito_Preset(src));
    const auto il = Lines_Of(io.str());
    EXPECT_EQ(io.str().find('*'), std::string::npos) << io.str();
    for (std::size_t k = 0; k < std::size(values); ++k) {
        double x = 0;
        std::string error;
        // ITO's peaks begin on the fourth line. The value is read by its columns, as a Fortran
        // program would, so it must stand within the first ten.
        ASSERT_TRUE(LTCX_Format::Read_Formatted(il[3 + k], "(f10.5)", error, x)) << il[3 + k] << error;
        EXPECT_NEAR(x, values[k], 1e-5 * std::fabs(values[k])) << il[3 + k];
    }
}

// Takes one layout after another to its limits: counts, missing values, blank titles and texts
// without the expected marks. The source is changed as the test goes on, so later parts see the
// earlier changes.
TEST(Program_Inputs, EdgesOfTheLayouts) {
    Peak_Input_Source src = Source(2);
    // The three peaks of the source stay and nine copies of the given one are added.
    src.peaks.resize(12, {30.0f, 100.0f, 10.0f});
    // The line count is the smaller of the field and the picks; all are listed.
    for (const auto& [field, n] : {std::pair{20, 12}, std::pair{8, 8}}) {
        Dicvol_Input in = Dicvol_Preset(src);
        in.lines = field;
        std::ostringstream o;
        Write_Dicvol_Input(o, src, in, Date);
        const auto l = Lines_Of(o.str());
        // Ten lines besides the peaks, and twelve peak lines in both rounds: the field limits the
        // count in the header, not the list.
        ASSERT_EQ(l.size(), 10u + 12u);
        // The count is right-aligned in its first four columns: "  12" for a field of 20 with 12
        // picks, "   8" for a field of 8.
        EXPECT_EQ(l[6].substr(0, 8), (n == 12 ? "  12   2" : "   8   2")) << field;
    }
    // A wavelength of 0 for ITO15: the control line is "9".
    Ito_Input ito = Ito_Preset(src);
    ito.wave = 0.0f;
    // A title of blanks counts as none, so the file gets its default first line.
    ito.title = " ";
    std::ostringstream io;
    Write_Ito_Input(io, src, ito);
    const auto il = Lines_Of(io.str());
    EXPECT_EQ(il[0], "ITO input parameters");
    EXPECT_EQ(il[1], "9");
    // TREOR90 without Beta_max and F.O.M., with a cell edge of 0.
    Treor_Input tr = Treor_Preset(src);
    tr.beta_max = 0.0f;
    tr.fom = 0.0f;
    tr.cell_edge = 0.0f;
    tr.title.clear();
    tr.choice = 4;
    std::ostringstream to;
    Write_Treor_Input(to, src, tr);
    const std::string t = to.str();
    // A zero means something different by field: for Beta_max and F.O.M. the keyword is left out,
    // while the cell edge falls back to 20 and is written.
    EXPECT_EQ(t.find("MONO="), std::string::npos);
    EXPECT_EQ(t.find("MERIT="), std::string::npos);
    // The line ends around the text make sure it is a whole line and not the tail of another.
    EXPECT_NE(t.find("\n  CEM=  20.,\n"), std::string::npos);
    EXPECT_NE(t.find("\n  CHOICE=4,\n"), std::string::npos);
    EXPECT_NE(t.find("\nTreor input parameters\n"), std::string::npos);
    // Every program is offered the Kalpha1 line; Co's Kalpha2 is one value.
    for (int type : {3, 4}) {
        src.peak_type = type;
        float preset = 0, l1 = 0, l2 = 0, r = 0;
        Peak_Input_Wavelengths(src, preset, l1, l2, r);
        // Both presets are compared with the Kalpha1 result and not with the separate preset
        // wavelength that the same call returns.
        EXPECT_EQ(Ito_Preset(src).wave, l1);
        EXPECT_EQ(Dicvol_Preset(src).wave, l1);
        if (type == 4) {
            EXPECT_FLOAT_EQ(l2, 1.79285f);
        }
    }
    // Vectrix presets without CELL: and SPGR:, and an x space of no list.
    src.title = "plain title";
    src.scat_var = "d-space";
    src.xspace = "energy";
    const Vectrix_Input v = Vectrix_Preset(src);
    EXPECT_EQ(v.title, "plain title");
    // Without marks in the title, lattice and cell take fixed defaults and the title is used
    // whole. An x space the program does not know leaves the tolerance empty, so neither a TOL
    // line nor a list is written.
    EXPECT_EQ(v.lattice, " P");
    EXPECT_EQ(v.cell, "   5.5000  5.5000  6.0000   90.0   90.0   90.0");
    EXPECT_EQ(v.tolerance, "");
    std::ostringstream vo;
    Write_Vectrix_Input(vo, src, v, Date);
    EXPECT_EQ(vo.str().find("TOL "), std::string::npos);
    EXPECT_EQ(vo.str().find("_LIST"), std::string::npos);
    // SPGR: before CELL: leaves the cell field empty.
    src.title = "name SPGR: P 1 CELL: 1 2 3 90 90 90";
    EXPECT_EQ(Vectrix_Preset(src).cell, "");
    // The title is cut at CELL:, so an SPGR: part in front of it stays in the title.
    EXPECT_EQ(Vectrix_Preset(src).title, "name SPGR: P 1");
    // The date text pads with blanks.
    std::tm tm{};
    // Months count from 0 and years from 1900 in std::tm, so 2 and 126 give 3/2026. Minutes and
    // seconds below 10 get a blank, not a zero.
    tm.tm_mday = 5, tm.tm_mon = 2, tm.tm_year = 126, tm.tm_hour = 17, tm.tm_min = 8, tm.tm_sec = 9;
    EXPECT_EQ(Input_Date_Text(tm), " 5/ 3/2026 at 17: 8: 9 ");
}

// Prepares one profile and two picked peaks, the state a save of peaks starts from. The folder and
// name of the profile's file matter here because the proposed file name is built from them.
class Program_Input_Command_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Start();
        s->config.Sep = "/";
        Add_Slot();
        s->store.Info(1).file_dir = (root_ / "data").string();
        s->store.Info(1).file_name = "sample.dat";
        s->store.Data(1).instrument = "D1B";
        s->store.Data(1).title = "run 7";
        s->store.Data(1).conversion[0] = 1.5406f;
        s->fit.Picked_Peak_Count = 2;
        s->fit.Picked_Peaks[0] = {28.44312f, 1234.5f, 56.25f};
        s->fit.Picked_Peaks[1] = {47.30125f, 800.75f, 60.5f};
    }
    // Applies the edits and presses button 1, the accepting one; button 2 is the cancelling one
    // and is scripted apart.
    static LTCX_UI::Recording_Kit::Form_Step OK(int form, std::vector<LTCX_UI::Recording_Kit::Form_Edit> e = {}) {
        return {std::move(e), Press(form, 1)};
    }
    // Starts as true, so a first call that never reports success fails its check.
    bool error = true;
    std::string message, written;
};

TEST_F(Program_Input_Command_Test, DialogsFileNamesAndTheOverwriteQuestion) {
    // The excerpt in `expect` is text that must occur in the file as a result of the edits, not
    // the whole content.
    struct Case {
        const char* form;
        int dialog;
        const char* name;
        std::vector<LTCX_UI::Recording_Kit::Form_Edit> edits;
        const char* expect;
    };
    const fs::path dir = root_ / "data";
    const std::vector<Case> cases = {
        {"DicvolFormat", 150, "sample.dic", {{150, 1384, "1"}, {150, 1364, "1"}, {150, 1023, "1"}},
         "   1   3   1   1   1   1   1   0"},
        {"ItoFormat", 167, "sample.ito", {{167, 1598, "0"}}, "\n9\n"},
        {"TreorFormat", 168, "sample.inp", {{168, 1606, "1"}, {168, 1609, "0"}}, "  CHOICE=4,\n  WAVE= 1.54060,\n  VOL="},
        {"vectrixFormat", 164, "vectrix.sat", {{164, 1572, "1"}, {164, 1574, "1"}}, "LONG-OUTPUT\nK_COMMENSURATE\n"}};
    for (const Case& c : cases) {
        const fs::path path = dir / c.name;
        // The order of the questions is the dialog, then the file selector, then the overwrite
        // question if the file exists. The first save of each case meets no file and needs no box
        // answer.
        kit.form_steps = {OK(c.dialog, c.edits)};
        kit.save_choices = {LTCX_UI::File_Choice{true, path.string()}};
        Save_Peaks_File(kit, *s, c.form, error, message, &written);
        // Stops the test here on an error, since the rest of the round reads the file and saves
        // over it.
        ASSERT_FALSE(error) << c.form << ": " << message;
        EXPECT_EQ(written, path.string());
        // On success the message is the path written; after a refusal it is "Cancelled".
        EXPECT_EQ(message, path.string());
        const std::string text = Read(path);
        EXPECT_NE(text.find(c.expect), std::string::npos) << c.form << "\n" << text;
        // The proposed name and the folder of the profile's file.
        const auto sel = kit.Calls_Named("Select_Save_File");
        ASSERT_FALSE(sel.empty());
        // Three of the names follow the profile's "sample.dat" with another extension; Vectrix
        // proposes its own fixed name.
        EXPECT_NE(sel.back().find(c.name), std::string::npos) << sel.back();
        // Asked again over the file: No keeps it, Cancel in the dialog too.
        kit.form_steps = {OK(c.dialog)};
        kit.save_choices = {LTCX_UI::File_Choice{true, path.string()}};
        kit.box_answers = {LTCX_UI::Answer::No};
        Save_Peaks_File(kit, *s, c.form, error, message, &written);
        EXPECT_TRUE(error);
        EXPECT_EQ(message, "Cancelled");
        EXPECT_EQ(Read(path), text);
        // Button 2 ends the command inside the dialog, so no file choice is queued for this step.
        kit.form_steps = {{{}, Press(c.dialog, 2)}};
        Save_Peaks_File(kit, *s, c.form, error, message, &written);
        EXPECT_EQ(message, "Cancelled");
    }
    // A Mo peak type gives the ITO file Mo's Kalpha1.
    s->search_conditions.peak_type = 3;
    kit.form_steps = {OK(167)};
    kit.save_choices = {LTCX_UI::File_Choice{true, (dir / "mo.ito").string()}};
    Save_Peaks_File(kit, *s, "ItoFormat", error, message, &written);
    // The ten columns are searched with their leading blanks. The profile's own wavelength of
    // 1.5406 is not used for this peak type.
    EXPECT_NE(Read(dir / "mo.ito").find("   0.70926"), std::string::npos);
    // A folder that cannot take the file.
    kit.form_steps = {OK(164)};
    kit.save_choices = {LTCX_UI::File_Choice{true, (root_ / "none" / "v.sat").string()}};
    Save_Peaks_File(kit, *s, "vectrixFormat", error, message, &written);
    EXPECT_TRUE(error);
    // The system's reason is taken from strerror instead of typed in, since its wording depends on
    // the C library.
    EXPECT_EQ(message, "Unable to write Satellites data file! " + (root_ / "none" / "v.sat").string() + " (" +
                           std::strerror(ENOENT) + ")");
}

}  // namespace
}  // namespace Spectrel2006::Testing
