// Instrument runs (numors), the Numfetch option line and raw multi-detector
// files, through the main window's commands on a recording kit.
#include <cstdlib>
#include <set>
#include <sstream>

#include "math/files.hpp"
#include "fixture.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/fixed_format.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/tests/scoped_env.hpp"

namespace Spectrel2006::Testing {
namespace {

namespace VI = LTCX_Vintor_Instrm_Data;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// Tests copy what they need from here into their own root_, so loading, unpacking or overwriting
// works on a copy and the shared data stays as it is.
fs::path Numor_Fixtures() { return fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "lib" / "instruments" / "tests" / "data"; }

TEST(Numfetch, OptionLineForEveryChoice) {
    // Each case edits its own copy of this base, so a setting made in one row cannot leak into the
    // next. The base itself leaves the monitor at its default, which the first row shows as
    // 10000.00.
    Numfetch_Options base;
    base.instrument = "VR2";
    base.data_dir = "/d/run s";
    base.first = 1200;
    base.last = 1210;
    struct Case {
        void (*set)(Numfetch_Options&);
        const char* tail;
    };
    // The rows mark the edges of each option. A monitor of 99 drops -nor while 99.01 writes it,
    // right-aligned with two decimals. The code " ab " loses its outer blanks before it is quoted.
    // Mode 3 adds a bare -add, while modes 2 and 4 carry a block size or a temperature step. The
    // last row combines options to pin their order: -fmt, -cod, -lab, -add.
    const Case cases[] = {
        {[](Numfetch_Options&) {}, " -nor     10000.00 -fmt 1"},
        {[](Numfetch_Options& o) { o.monitor = 99; }, " -fmt 1"},
        {[](Numfetch_Options& o) { o.monitor = 99.01; }, " -nor        99.01 -fmt 1"},
        {[](Numfetch_Options& o) { o.xys_format = false; }, " -nor     10000.00 -fmt 2"},
        {[](Numfetch_Options& o) { o.code_file = true, o.code = " ab "; }, " -nor     10000.00 -fmt 1 -cod \"ab\""},
        {[](Numfetch_Options& o) { o.label_temperature = true; }, " -nor     10000.00 -fmt 1 -lab T"},
        {[](Numfetch_Options& o) { o.add_mode = 2, o.block = 5; }, " -nor     10000.00 -fmt 1 -add N    5"},
        {[](Numfetch_Options& o) { o.add_mode = 3; }, " -nor     10000.00 -fmt 1 -add"},
        {[](Numfetch_Options& o) { o.add_mode = 4, o.dT = 0.5; }, " -nor     10000.00 -fmt 1 -add T    0.500"},
        {[](Numfetch_Options& o) { o.monitor = 0, o.code_file = o.label_temperature = true, o.code = "c", o.add_mode = 3; },
         " -fmt 1 -cod \"c\" -lab T -add"},
    };
    for (const Case& c : cases) {
        Numfetch_Options o = base;
        c.set(o);
        // The folder is quoted because its name holds a blank. The last run is right-aligned in
        // eight columns after the first: 1210 gets four blanks before it here, and 12 gets six in
        // the save-only test below.
        EXPECT_EQ(Numfetch_Line(o), std::string("-ins VR2 -dir \"/d/run s\" -num 1200    1210") + c.tail);
    }
}

TEST(Numor_Paths, InstrumentFromTheFolder) {
    struct Case {
        const char* folder;
        const char* instrument;
    };
    // The instrument is the folder that follows a three-digit folder or one named data or data-1,
    // and it keeps its case. The rest must give an empty name: 000, the four digits of 0731,
    // database, a path ending at data itself, and one with no such folder.
    for (const Case c : {Case{"/archive/073/vr2", "vr2"}, Case{"/x/data/VR5x/cycle", "VR5x"},
                         Case{"/x/data-1/VR1", "VR1"}, Case{"/x/000/vr2", ""}, Case{"/x/0731/vr2", ""},
                         Case{"/x/data", ""}, Case{"/home/user/numors", ""}, Case{"/x/database/VR2", ""}})
        EXPECT_EQ(Instrument_From_Path(c.folder, "/"), c.instrument) << c.folder;
}

// Runs each test against a started main window. Library_Pattern gives an independent reference,
// because it calls the instrument library directly and bypasses the program's own loading code.
class Numors : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // The library's own reading and sum of one numor file.
    static Diffraction_Pattern Library_Pattern(const fs::path& file) {
        std::vector<VI::Powder_Numor> num(1);
        VI::Read_Powder_Numor(file.string(), "VR2", num[0]);
        // The library reports failure through this shared flag and its message, not through a
        // return value. EXPECT is used because the ASSERT macros return without a value and cannot
        // stand in a function that returns a pattern.
        EXPECT_FALSE(VI::ERR_InstrmData) << VI::ERR_InstrmData_Mess;
        Diffraction_Pattern p;
        // One switch per numor tells the sum which runs to include; here the single run is
        // switched on.
        const bool act[] = {true};
        VI::Adding_Numors_DiffPattern(num, 1, act, p);
        return p;
    }
};

// A damaged numor unpacked from its .Z is refused naming the user's file
// and the line of its text, not the scratch copy gone with its folder.
TEST_F(Numors, ADamagedCompressedNumorIsNamedByItsOwnFile) {
    const fs::path packed = root_ / "data" / "000124.Z";
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "numfetch" / "tests" / "data" / "compressed" / "000124.Z", packed);
    // The test accepts any outcome except Added; what matters is that the box text is right and
    // that the store stays empty.
    EXPECT_NE(Add_Numor_Profile(kit, *s, packed.string(), "VR2", true), Numor_Outcome::Added);
    EXPECT_TRUE(Box_Shown(LTCX_Files::Whole_Path(packed.string()) + " (uncompressed), line 36)"))
        << testing::PrintToString(Boxes());
    EXPECT_EQ(s->store.nperfiles, 0);
}

TEST_F(Numors, ProfileEqualsTheLibrarySumAndCompressedRunsLeaveTheOriginal) {
    const fs::path plain = root_ / "data" / "102576", packed = root_ / "data" / "102576.Z";
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576", plain);
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576.Z", packed);
    // The bytes are kept because gzip -d on its own replaces the compressed file with the unpacked
    // one. Comparing them after each pass shows that the user's .Z survives.
    const std::string packed_bytes = Read(packed);
    const Diffraction_Pattern want = Library_Pattern(plain);
    // A temporary folder of this test's own, so that other tests running
    // at the same time cannot add or remove folders in it.
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    // On POSIX systems temp_directory_path() looks at TMPDIR first, so the program and the scratch
    // lambda below both end up in this folder. The object must live until the last scratch() call,
    // since the old value returns when it is destroyed.
    const LTCX_Testing::Scoped_Env tmpdir("TMPDIR", tmp.string());
    // Our scratch folders in the temporary folder, before and after.
    auto scratch = [] {
        // A scratch folder is recognised by its 13-character prefix plus six more characters,
        // hence the length of 19. Other entries are ignored.
        std::set<std::string> v;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
            if (e.path().filename().string().starts_with("spectrel2006_") &&
                e.path().filename().string().size() == 19)
                v.insert(e.path().string());
        return v;
    };
    const auto before = scratch();
    // Without this guard an empty reference would match an empty result and the comparisons below
    // would prove nothing.
    ASSERT_GT(want.npts, 1);
    // Plain, then compressed by the library's decoder, then by gzip.
    for (const char* program : {"", "", "gzip -d"}) {
        // The store is empty on the first pass, so that one loads the plain file. The second and
        // third passes find a profile there and load the .Z, once with each decoder.
        const bool z = s->store.nperfiles > 0;
        s->config.Compression_Program = program;
        EXPECT_EQ(Add_Numor_Profile(kit, *s, (z ? packed : plain).string(), "VR2", z), Numor_Outcome::Added)
            << testing::PrintToString(Boxes());
        // Slots count from 1 and a new profile goes at the end, so the current count is also the
        // index of the one just added.
        const Diffraction_Pattern& got = s->store.Data(s->store.nperfiles);
        ASSERT_EQ(got.npts, want.npts) << program;
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(Read(packed), packed_bytes);
        // Nothing unpacked may be left beside the original, in the user's data folder.
        EXPECT_FALSE(fs::exists(root_ / "data" / "102576.Z.out"));
    }
    EXPECT_EQ(s->store.nperfiles, 3);
    EXPECT_EQ(s->store.Info(1).profile_kind.substr(0, 10), "DATA      ");
    // The profile remembers the .Z that the user chose, not the scratch copy its counts were read
    // from.
    EXPECT_EQ(s->store.Info(2).file_name, packed.string());
    // The uncompressed copies went with their folders.
    EXPECT_EQ(scratch(), before);
}

TEST_F(Numors, RangeReplacesTheStoreAndAnEmptyRangeLeavesIt) {
    Add_Slot();
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576", root_ / "data" / "102576");
    // last < first: the dialog says so and the store stays.
    kit.form_steps.push_back(Step{{{182, 1661, "5"}, {182, 1662, "3"}}, Press(182, 1)});
    // The answers must be queued before the command, because the dialog opens and is answered
    // while the command runs. Control 1661 takes the first run, 1662 the last and 1659 the folder.
    Command(40211);
    EXPECT_TRUE(Box_Shown("No Numors for allocating are present!!!"));
    EXPECT_EQ(s->store.nperfiles, 1);
    // The five points identify the profile made by Add_Slot(). A count of 1 alone could also mean
    // that it had been replaced.
    EXPECT_EQ(s->store.Data(1).npts, 5);
    // A range whose runs are all missing ends at the first with the
    // library's message and keeps the store too.
    kit.form_steps.push_back(
        Step{{{182, 1659, (root_ / "data").string()}, {182, 1661, "7"}, {182, 1662, "8"}}, Press(182, 1)});
    Command(40211);
    EXPECT_EQ(s->store.nperfiles, 1);
    // One good run replaces what was loaded.
    kit.form_steps.push_back(
        Step{{{182, 1659, (root_ / "data").string()}, {182, 1661, "102576"}, {182, 1662, "102576"}}, Press(182, 1)});
    Command(40211);
    ASSERT_EQ(s->store.nperfiles, 1) << testing::PrintToString(Boxes());
    // The count is 1 before and after this load, so the file name is what proves the replacement.
    EXPECT_EQ(s->store.Info(1).file_name, (root_ / "data" / "102576").string());
    EXPECT_TRUE(s->store.Profiles_Uniform);
}

TEST_F(Numors, BrowsingFoldersWidensTheRunRange) {
    // Of these names, notes is not a number and 012345.Z is compressed. Neither may enter the
    // range; counting the latter would push the last run to 12345.
    for (const char* f : {"a/001200", "a/001210", "a/notes", "a/012345.Z", "b/001100", "b/001205"}) {
        fs::create_directories((root_ / "data" / f).parent_path());
        Write(root_ / "data" / f, "x\n");
    }
    // Folder choices are used up in order, one for each press of the browse button 1660. The third
    // step then accepts the dialog.
    kit.folder_choices.push_back({true, (root_ / "data" / "a").string()});
    kit.folder_choices.push_back({true, (root_ / "data" / "b").string()});
    kit.form_steps.push_back(Step{{}, Press(182, 1660)});
    kit.form_steps.push_back(Step{{}, Press(182, 1660)});
    kit.form_steps.push_back(Step{{}, Press(182, 1)});
    Numor_Range r;
    Numor_Range_Dialog(kit, *s, r);
    // Folder a holds 1200 to 1210 and folder b 1100 to 1205. The second browse lowers the first
    // run to 1100 but keeps 1210 from folder a, although the data folder is now b.
    EXPECT_EQ(r.first, 1100);
    EXPECT_EQ(r.last, 1210);
    EXPECT_EQ(r.data_dir, (root_ / "data" / "b").string());
    EXPECT_EQ(r.instrument, "VR2");
    EXPECT_FALSE(r.compressed);
}

TEST_F(Numors, SaveOnlyWritesTheNumfetchFileAndAsksBeforeReplacing) {
    Add_Slot();
    // Control 1680 switches to saving the option line without loading runs, and 1670 names the
    // file. The same edits serve both passes, so the second one meets a file that already exists.
    const std::vector<LTCX_UI::Recording_Kit::Form_Edit> edits = {
        {182, 1659, "/data/vr2"}, {182, 1661, "10"}, {182, 1662, "12"}, {182, 1680, "1"}, {182, 1670, "nf.inp"}};
    kit.form_steps.push_back(Step{edits, Press(182, 1)});
    Command(40211);
    // The dialog got a bare file name, which lands in the start folder.
    const fs::path file = root_ / "start" / "nf.inp";
    EXPECT_EQ(Read(file), "-ins VR2 -dir \"/data/vr2\" -num 10      12 -nor     10000.00 -fmt 1\n");
    EXPECT_TRUE(Box_Shown("Input File for Numfetch: nf.inp has been created "));
    EXPECT_EQ(s->store.nperfiles, 1);
    Write(file, "mine\n");
    kit.form_steps.push_back(Step{edits, Press(182, 1)});
    // An answer is queued for the second pass alone, since the first finds no file to ask about.
    // After No, the text "mine" must still be there.
    kit.box_answers.push_back(LTCX_UI::Answer::No);
    Command(40211);
    EXPECT_EQ(Read(file), "mine\n");
}

TEST_F(Numors, HeaderViewListsTheChosenRunsAndLeavesTheStore) {
    Add_Slot();
    // The instrument comes from the folder after the three-digit one, so these two folders present
    // the same run as belonging to vr2 and to VRA.
    const fs::path vr2 = root_ / "runs" / "073" / "vr2", vra = root_ / "runs" / "073" / "VRA";
    fs::create_directories(vr2);
    fs::create_directories(vra);
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576", vr2 / "102576");
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576.Z", vr2 / "102577.Z");
    fs::copy_file(Numor_Fixtures() / "vr2_l1_102576", vra / "102576");
    kit.files_choices.push_back({true, {(vr2 / "102576").string(), (vr2 / "102577.Z").string()}});
    Command(40210);
    const auto shown = kit.Calls_Named("Edit_File");
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(Boxes());
    EXPECT_NE(shown[0].find("\"Internal Viewer Window\""), std::string::npos);
    EXPECT_EQ(shown[0].find("new file"), std::string::npos);  // the listing was there when shown
    // The path is the second quoted argument of the recorded call. Adding 3 steps over the comma,
    // blank and opening quote, and rfind locates the closing quote.
    const std::size_t at = shown[0].find(", \"") + 3;
    EXPECT_FALSE(fs::exists(shown[0].substr(at, shown[0].rfind('"') - at)));  // and is gone now
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_EQ(s->store.Data(1).npts, 5);
    kit.calls.clear();
    kit.files_choices.push_back({true, {(vra / "102576").string()}});
    Command(40210);
    // The file has the same bytes as the one listed above, so the refusal rests on the folder's
    // instrument name and not on the data.
    EXPECT_TRUE(Box_Shown("Impossible to read Numor of Instrument VRA"));
}

// A raw file of ndet detectors: the twelve header lines, then `points`
// data lines (angle 10 + t, detector k counts 100 k + t, temperature 4.2).
// The wavelength stands in a wide field: a text too long to be held inside
// a string object, which the reader must read where it lies.
std::string Raw_File(int ndet, int points, const std::string& eff, const std::string& shift) {
    std::ostringstream o;
    o << "title\nlambda :            2.4500   \nfree\n" << eff << "\n" << shift << "\nalpha\nmon\nomega\ntemp\nowner\nfree\ndescr\n";
    for (int t = 0; t < points; ++t) {
        if (t == 2) o << "   \n";
        o << 10 + t;
        for (int k = 1; k <= ndet; ++k) o << ' ' << 100 * k + t;
        o << " 4.2\n";
    }
    return o.str();
}

TEST_F(Numors, RawFileGivesOneProfilePerDetector) {
    std::string eff, shift;
    for (int k = 1; k <= 70; ++k) {
        // Detector 3 gets an efficiency that visibly changes its counts, and detectors 4 and 5 get
        // zero and a negative value, which cannot be used as divisors.
        eff += k == 3 ? " 0.5" : k == 4 ? " 0" : k == 5 ? " -1" : " 0.9";
        shift += k == 1 ? " 0.25" : " 0";
    }
    const fs::path file = root_ / "data" / "run.tz2";
    Write(file, Raw_File(70, 30, eff, shift));
    // Control 1525 turns on the correction by efficiencies and shifts; the second load below
    // leaves it off.
    kit.form_steps.push_back(Step{{{158, 1525, "1"}}, Press(158, 1)});
    kit.file_choices.push_back({true, file.string()});
    Command(40157);
    ASSERT_EQ(s->store.nperfiles, 70) << testing::PrintToString(Boxes());
    EXPECT_EQ(s->store.Data(1).npts, 30);
    EXPECT_EQ(s->store.Data(70).title, "Detector No.     70 of run.tz2");
    EXPECT_EQ(s->store.Info(70).profile_kind, "RAW");
    EXPECT_EQ(s->store.Info(1).file_dir, (root_ / "data").string());
    // The shift is subtracted from the angle: 10 - 0.25 = 9.75.
    EXPECT_FLOAT_EQ(s->store.Data(1).x[0], 9.75f);
    // Counts are divided by the efficiency. Detector 3 has 100 * 3 + 1 = 301 at its second point,
    // and 301 / 0.5 = 602.
    EXPECT_FLOAT_EQ(s->store.Data(3).y[1], 2 * 301.0f);
    EXPECT_FLOAT_EQ(s->store.Data(4).y[1], 401.0f);  // efficiency 0 counts as 1
    // A negative efficiency is treated like zero, so the count stays 501.
    EXPECT_FLOAT_EQ(s->store.Data(5).y[1], 501.0f);
    EXPECT_FLOAT_EQ(s->store.Data(1).conversion[0], 2.45f);
    // Without correction: the counts themselves; appended after the first file.
    kit.form_steps.push_back(Step{{}, Press(158, 1)});
    kit.file_choices.push_back({true, file.string()});
    Command(40157);
    ASSERT_EQ(s->store.nperfiles, 140);
    // The second file starts at slot 71, so its detector 3 is slot 70 + 3 = 73, now with the raw
    // 301.
    EXPECT_FLOAT_EQ(s->store.Data(73).y[1], 301.0f);
    EXPECT_EQ(s->store.Data(71).title, "Detector No.      1 of run.tz2");
    // No room for 70 more beside 1940 profiles.
    s->store.nperfiles = Max_Profiles - 60;
    kit.form_steps.push_back(Step{{}, Press(158, 1)});
    Open_Raw_Data_File(kit, *s, file.string());
    // Sixty slots are free for seventy detectors. The file is refused as a whole instead of being
    // loaded up to the limit.
    EXPECT_EQ(s->store.nperfiles, Max_Profiles - 60);
    EXPECT_TRUE(Box_Shown("The maximum number of profiles has been attained!"));
}

TEST_F(Numors, RawHeaderErrorsNameTheirLine) {
    const std::string full = Raw_File(20, 2, "efficiencies", "shifts");
    std::vector<std::string> lines;
    std::istringstream in(full);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const char* expected[12] = {"ERROR: Reading line #1",
                                "ERROR: Reading line #2: wavelength",
                                "ERROR: Reading line #4:",
                                "ERROR: Reading line #4:",
                                "ERROR: Reading line #5: detectors shift",
                                "ERROR: Reading line #6: alpha1 divergency",
                                "ERROR: Reading line #7: monitor value",
                                "ERROR: Reading line #8: omega",
                                "ERROR: Reading line #9: sample temperature",
                                "ERROR: Reading line #10: sample owner",
                                "ERROR: Reading line #12: descriptors",
                                "ERROR: Reading line #12: descriptors"};
    const fs::path file = root_ / "data" / "cut.tz1o";
    for (int k = 0; k < 12; ++k) {
        std::string text;
        for (int i = 0; i < k; ++i) text += lines[std::size_t(i)] + "\n";
        Write(file, text);
        int count = 0;
        bool error = false;
        std::string message;
        Read_Raw_TwoAxis(*s, file.string(), 20, count, error, message);
        EXPECT_TRUE(error);
        EXPECT_EQ(message, expected[k]) << k;
        EXPECT_EQ(count, 0);
    }
    // A data line with a word that is no number is refused at its line.
    Write(file, full + "12 1 2 x\n");
    int count = 0;
    bool error = false;
    std::string message;
    Read_Raw_TwoAxis(*s, file.string(), 20, count, error, message);
    EXPECT_TRUE(error);
    // Twelve header lines and two data lines make 14, so the appended line is number 15.
    EXPECT_NE(message.find("line #15"), std::string::npos) << message;
    // One cut short of its twenty counts too: no count of 0 stands for them.
    Write(file, full + "12 1 2\n");
    Read_Raw_TwoAxis(*s, file.string(), 20, count, error, message);
    EXPECT_TRUE(error);
    EXPECT_NE(message.find("line #15: counts"), std::string::npos) << message;
    // Line 4 with some of the twenty efficiencies, not all: refused.
    std::string part = full;
    // Three numbers out of twenty are an error, whereas the word that stood here before passed as
    // no efficiencies at all.
    part.replace(part.find(lines[3]), lines[3].size(), "1.0 1.1 0.9");
    Write(file, part);
    Read_Raw_TwoAxis(*s, file.string(), 20, count, error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "ERROR: Reading line #4: 3 of the 20 detector efficiencies of cut.tz1o");
    Read_Raw_TwoAxis(*s, (root_ / "none").string(), 20, count, error, message);
    EXPECT_EQ(message, "ERROR 00: File not found");
    // The tz1o in the middle of the name wins over the final tz2. It must also be told apart from
    // plain tz1, which it contains and which means 50 detectors.
    EXPECT_EQ(Raw_Detector_Count("a.tz1o.tz2"), 20);
    EXPECT_EQ(Raw_Detector_Count("a.tz2"), 70);
    EXPECT_EQ(Raw_Detector_Count("a.tz1"), 50);
}

}  // namespace
}  // namespace Spectrel2006::Testing
