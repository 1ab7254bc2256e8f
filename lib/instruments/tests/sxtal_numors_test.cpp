// Single-crystal numors: the four readers against the generator's values,
// VR9 frame selections and the frame index, the listings and frame images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "instrm_test_support.hpp"
#include "math/fixed_format.hpp"
#include "math/string_utilities.hpp"

using namespace LTCX_Vintor_Instrm_Data;
using namespace Instrm_Test;

namespace {

// The fixtures are named after their instrument: "vr9_004711" gives "VR9".
std::string Instrument_Of(const std::string& fixture) { return LTCX_String_Utilities::U_Case(fixture.substr(0, 3)); }

// The shared fields are tried first; what they leave must be a single-crystal field. A name known
// to neither is a failure, so a new row in the table can't go unchecked.
void Check_Sxtal_Field(const SXTAL_Numor& n, const std::string& field, const std::string& want) {
    if (Check_Common_Field(n, field, want)) return;
    const auto ix = Indices(field);
    const std::string b = Base(field);
    auto at = [&](int k) { return std::size_t(ix[std::size_t(k)] - 1); };
    // Of the fields below, UB has two indices but lies in a flat array by columns: UB(2,3) is
    // element 3 * 2 + 1 = 7.
    if (b == "HKL_Min") Expect_Real(n.HKL_Min[at(0)], want, field);
    else if (b == "HKL_Max") Expect_Real(n.HKL_Max[at(0)], want, field);
    else if (b == "Delta_HKL") Expect_Real(n.Delta_HKL[at(0)], want, field);
    else if (b == "UB") Expect_Real(n.UB[3 * at(1) + at(0)], want, field);  // by columns
    else if (b == "Aux_Real") Expect_Real(n.Aux_Real, want, field);
    else if (b == "Preset") Expect_Real(n.Preset, want, field);
    else if (b == "Coupling_Factor") Expect_Real(n.Coupling_Factor, want, field);
    else ADD_FAILURE() << "unknown field " << field;
}

const std::string Vr9 = "vr9_004711";

// Open descriptors of this process, to see that no reader keeps a file.
int Open_Files() {
    // The count includes the descriptor that the directory iterator itself holds. It is there in
    // each call, so only the difference between two counts has a meaning. The folder /proc/self/fd
    // exists on Linux.
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

TEST(SxtalNumors, EveryFieldReadEqualsTheGeneratorsValue) {
    const auto expected = Expected("expected_sxtal.tsv");
    // A missing table would give an empty map and a loop that checks nothing; the size rules that
    // out.
    ASSERT_EQ(expected.size(), 4u);
    for (const auto& [fixture, fields] : expected) {
        SCOPED_TRACE(fixture);
        SXTAL_Numor n;
        Read_SXTAL_Numor(Fixture(fixture), Instrument_Of(fixture), n);
        // Stops at the reader's message instead of adding a failure for each field.
        ASSERT_FALSE(ERR_InstrmData) << Message();
        for (const auto& [field, want] : fields) Check_Sxtal_Field(n, field, want);
    }
    // The VR6 frame of six values keeps the five rows there are; the frame
    // without values has a zero column and its counts.
    SXTAL_Numor n;
    Read_SXTAL_Numor(Fixture("vr6_000601"), "VR6", n);
    EXPECT_EQ(n.Per_Frame_Values.rows, 5);
    // Column 3 is the frame without values. The sum of its first two counts, tested below, shows
    // that the counts were still read.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(n.Per_Frame_Values(r, 3), 0.0f);
    EXPECT_GT(n.Counts(1, 3) + n.Counts(2, 3), 0.0f);
}

TEST(SxtalNumors, CutOrDamagedFixturesGiveAMessage) {
    const Scratch s;
    for (const auto& [fixture, fields] : Expected("expected_sxtal.tsv")) {
        SCOPED_TRACE(fixture);
        const auto lines = Lines_Of(Slurp(Fixture(fixture)));
        const std::string ins = Instrument_Of(fixture);
        SXTAL_Numor n;
        // From 0 lines, an empty file, up to all lines but the last. The whole file is not among
        // the cuts, so each of them must be refused.
        for (std::size_t cut = 0; cut < lines.size(); ++cut) {
            // A file of its own each time: a VR9 file is known by its path,
            // size and time, and two cuts may share all three.
            Read_SXTAL_Numor(s.Write("cut_" + std::to_string(cut), Join(lines, cut)), ins, n);
            EXPECT_TRUE(ERR_InstrmData) << "cut after line " << cut;
        }
        const std::vector<int> numeric = Numeric_Lines(fields);
        ASSERT_FALSE(numeric.empty());
        for (int at : numeric) {
            auto damaged = lines;
            // Line numbers count from 1, and the seventh character is overwritten, so each listed
            // line must have at least seven. The change is made on a fresh copy, which keeps the
            // damage to one line per file.
            damaged[std::size_t(at - 1)][6] = 'x';
            Read_SXTAL_Numor(s.Write("damaged_" + std::to_string(at), Join(damaged, damaged.size())), ins, n);
            EXPECT_TRUE(ERR_InstrmData) << "damaged line " << at;
        }
    }
}

TEST(SxtalNumors, FrameRulesOfTheInstruments) {
    const Scratch s;
    // These lines stay unchanged; the damaged VR8 file further down is made from a copy.
    const auto lines = Lines_Of(Slurp(Fixture("vr8_000803")));
    // The VR8 numor read as a VR6 one: the name test refuses it.
    SXTAL_Numor n;
    Read_SXTAL_Numor(Fixture("vr8_000803"), "VR6", n);
    // Named at the A block that holds the name (line 4, after the R block).
    const std::string place = " (" + std::string(Fixture("vr8_000803")) + ", line 4)";
    EXPECT_EQ(Message(), "This numor does not correspond with VR6 Format" + place);
    // So is it as a VR9 one, also when asked again on the same record.
    for (int call = 0; call < 2; ++call) {
        Read_SXTAL_Numor(Fixture("vr8_000803"), "VR9", n);
        EXPECT_EQ(Message(), "This numor does not match with VR9 Format" + place);
    }
    // A point-detector VR7 numor (second integer not 2).
    auto vr7 = Lines_Of(Slurp(Fixture("vr7_000702")));
    // rfind with position 0 tests whether the line starts with the marker. Two lines below it,
    // characters 8 to 15 are the second integer of width 8; Fmt_I(1, 8) fills the same width, so
    // the other fields keep their columns. Only the first such block is changed.
    for (std::size_t i = 0; i < vr7.size(); ++i)
        if (vr7[i].rfind("IIIIIIIIII", 0) == 0) {
            vr7[i + 2].replace(8, 8, LTCX_Format::Fmt_I(1, 8));
            break;
        }
    Read_SXTAL_Numor(s.Write("vr7", Join(vr7, vr7.size())), "VR7", n);
    EXPECT_EQ(Message(), "This numor was made using Point detector in the VR7 Instrument");
    // A VR8 frame of four values where five are due names the frame and numor.
    auto vr8 = lines;
    // f counts the F blocks, and ++f runs only on a marker line because of the && before it. The
    // third block belongs to frame 2, as the message below shows. The line after the marker gives
    // the number of values, which becomes 4.
    for (std::size_t i = 0, f = 0; i < vr8.size(); ++i)
        if (vr8[i].rfind("FFFFFFFFFF", 0) == 0 && ++f == 3) {
            vr8[i + 1].replace(0, 8, LTCX_Format::Fmt_I(4, 8));
            break;
        }
    Read_SXTAL_Numor(s.Write("vr8", Join(vr8, vr8.size())), "VR8", n);
    EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:000803");
    EXPECT_EQ(n.Per_Frame_Values.cols, 2);  // kept with the frame read before
    // Header only: the number of frames is known, but no counts are held, although n went through
    // a full read just before.
    Read_SXTAL_Numor(Fixture("vr8_000803"), "VR8", n, true);
    EXPECT_FALSE(ERR_InstrmData);
    EXPECT_FALSE(n.Counts.Allocated());
    EXPECT_EQ(n.N_Frames, 2);
}

TEST(SxtalNumors, DispatchByTheFirstFourCharacters) {
    const Scratch s;
    SXTAL_Numor n;
    std::ostringstream listing;
    // Leading blanks and small letters in the instrument's name are accepted. The two empty
    // arguments leave out the header-only switch and the frame selection.
    Read_SXTAL_Numor(Fixture(Vr9), "  vr9", n, {}, {}, &listing);
    EXPECT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(listing.str(), " Reading ASCII files\n");
    Read_SXTAL_Numor(Fixture(Vr9), "VR9 two-dimensional", n);
    EXPECT_FALSE(ERR_InstrmData) << Message();
    // The fixture is a good one; the fourth character of the name alone makes the reader refuse
    // it.
    Read_SXTAL_Numor(Fixture(Vr9), "VR6X ", n);
    EXPECT_EQ(Message(), "Not Implemented for the SXTAL Instrument name: VR6X");
    Read_SXTAL_Numor(s.Write("data.Z/vr9_004711", Slurp(Fixture(Vr9))), "VR9", n);
    EXPECT_FALSE(ERR_InstrmData) << "a folder's name is not the file's";
    // The file exists and holds a single character; the message expected is the one about
    // compression, not one about its content.
    Read_SXTAL_Numor(s.Write("vr9_004711.Z", "x"), "VR9", n);
    EXPECT_EQ(Message(), "Numor file is compressed. Please uncompress the numor before to use this routine");
    // A name ending in .z that has no file behind it must be reported as missing, not as
    // compressed.
    Read_SXTAL_Numor(s.dir.string() + "/absent.z", "VR9", n);
    EXPECT_EQ(Message(), "The file " + s.dir.string() + "/absent.z does not exist.");
    // A blank path or an empty instrument name makes the call do nothing: the flag is down
    // afterwards, and the 7 set here is still there.
    SXTAL_Numor untouched;
    untouched.Numor = 7;
    Read_SXTAL_Numor("   ", "VR9", untouched);
    Read_SXTAL_Numor(Fixture(Vr9), "", untouched);
    EXPECT_FALSE(ERR_InstrmData);
    EXPECT_EQ(untouched.Numor, 7);
}

TEST(Vr9Frames, SelectionsReadTheirFramesInTheirOrder) {
    SXTAL_Numor all, n;
    Read_SXTAL_Numor(Fixture(Vr9), "VR9", all);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    ASSERT_EQ(all.Counts.cols, 5);
    EXPECT_EQ(all.Header_Lines, 27);
    EXPECT_EQ(all.Lines_Per_Frame, 8);
    // Out of order, with a repeat and a number beyond the five frames. The repeat is kept and 99
    // is dropped, which leaves three columns.
    const std::vector<int> pick = {3, 1, 3, 99};
    Read_SXTAL_Numor(Fixture(Vr9), "VR9", n, {}, std::span<const int>(pick));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(n.Selected_Frames, (std::vector<int>{3, 1, 3}));
    ASSERT_EQ(n.Counts.cols, 3);
    // N_Frames stays the number in the file, while Counts.cols is the number of frames held.
    EXPECT_EQ(n.N_Frames, 5);
    const int from[3] = {3, 1, 3};
    // Column k of the selection must equal the column of the full read that the k-th entry names.
    // Columns count from 1, the array from 0.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(std::ranges::equal(n.Counts.Column(k), all.Counts.Column(from[k - 1])));
        EXPECT_TRUE(std::ranges::equal(n.Per_Frame_Values.Column(k), all.Per_Frame_Values.Column(from[k - 1])));
    }
    // No more entries than the numor has frames.
    const std::vector<int> many = {1, 1, 1, 1, 1, 1, 1};
    Read_SXTAL_Numor(Fixture(Vr9), "VR9", n, {}, std::span<const int>(many));
    EXPECT_EQ(n.Selected_Frames.size(), 5u);
    // Neither 0 nor 99 is a frame, so nothing remains of the first selection. An empty selection
    // is refused as well; it isn't the same as giving none, which reads all frames.
    for (const std::vector<int>& bad : {std::vector<int>{0, 99}, std::vector<int>{}}) {
        Read_SXTAL_Numor(Fixture(Vr9), "VR9", n, {}, std::span<const int>(bad));
        EXPECT_EQ(Message(), "Invalid frames selection.");
    }
}

TEST(Vr9Frames, TheHeaderIsReadOncePerFileAndNoFileStaysOpen) {
    const Scratch s;
    const std::string file = s.Write(Vr9, Slurp(Fixture(Vr9)));
    SXTAL_Numor n;
    const std::vector<int> first = {1, 2, 3}, second = {2};
    // Taken before the first read, so that a descriptor still open after it shows up as a
    // difference.
    const int open_before = Open_Files();
    Read_SXTAL_Numor(file, "VR9", n, {}, std::span<const int>(first));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(Open_Files(), open_before);
    // A copy, because the next reads put other frames into n.
    const std::vector<float> frame2(n.Counts.Column(2).begin(), n.Counts.Column(2).end());
    // A mark in a header field. Reading the header again would replace it with the file's title,
    // so its survival shows that the second call took the header from the record.
    n.Title = "kept from the first call";
    Read_SXTAL_Numor(file, "VR9", n, {}, std::span<const int>(second));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    EXPECT_EQ(n.Title, "kept from the first call");
    // The selection holds frame 2 alone, so that frame now stands in column 1.
    EXPECT_TRUE(std::ranges::equal(n.Counts.Column(1), frame2));
    // A header-only read of the same file keeps the tables of the last one.
    Read_SXTAL_Numor(file, "VR9", n, true);
    EXPECT_EQ(n.Counts.cols, 1);
    EXPECT_TRUE(std::ranges::equal(n.Counts.Column(1), frame2));
    // A changed file is read anew: its header and its frames' places.
    auto lines = Lines_Of(Slurp(file));
    lines.insert(lines.begin() + 2, "second run line");
    lines[1].replace(8, 8, LTCX_Format::Fmt_I(2, 8));
    fs::remove(file);
    s.Write(Vr9, Join(lines, lines.size()));
    // A file is known by its path, size and time. Both versions may be written within one step of
    // the file clock, so the time is pushed forward to make it differ for certain.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    Read_SXTAL_Numor(file, "VR9", n, {}, std::span<const int>(second));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // The file's own title replaces the mark, so the header was read this time.
    EXPECT_EQ(n.Title, "VR9 crystal 4711");
    EXPECT_EQ(n.Header_Lines, 28);
    EXPECT_TRUE(std::ranges::equal(n.Counts.Column(1), frame2));
}

TEST(Vr9Frames, FramesBeyondTheFileAndFilesWithoutFrames) {
    const Scratch s;
    auto lines = Lines_Of(Slurp(Fixture(Vr9)));
    SXTAL_Numor n;
    // Four whole frames where the header says five.
    const std::string short_file = s.Write("short", Join(lines, lines.size() - 3));
    const std::vector<int> five = {4, 5};
    Read_SXTAL_Numor(short_file, "VR9", n, {}, std::span<const int>(five));
    EXPECT_EQ(Message(), "Problem reading the Frame: 5 beyond the end of the file, Numor:004711");
    // The table keeps the two columns of the selection, though the second frame could not be read.
    EXPECT_EQ(n.Counts.cols, 2);  // frame 4 read before
    // Reading all frames must fail at the same frame with the same words as the selection did.
    Read_SXTAL_Numor(short_file, "VR9", n);
    EXPECT_EQ(Message(), "Problem reading the Frame: 5 beyond the end of the file, Numor:004711");
    // The first 27 lines are the whole header. The file after it is the reverse: the frames
    // without those lines.
    const std::string header_only = s.Write("header", Join(lines, 27));
    Read_SXTAL_Numor(header_only, "VR9", n);
    EXPECT_EQ(Message(), header_only + " has no frame.");
    const std::string frames_only = s.Write("frames", Join(std::vector<std::string>(lines.begin() + 27, lines.end()),
                                                           lines.size() - 27));
    Read_SXTAL_Numor(frames_only, "VR9", n);
    EXPECT_EQ(Message(), frames_only + " has no header.");
}

// ---- listings ------------------------------------------------------------------

TEST(SxtalListings, ScanUnitsFramesHeldAndPowderMinutes) {
    // The current instrument is shared by all tests of this program, and another test loads one
    // from a file. Resetting it keeps this test independent of the order in which they run.
    Init_Current_Instrm();
    SXTAL_Numor n;
    Read_SXTAL_Numor(Fixture("vr8_000803"), "VR8", n);
    std::ostringstream info;
    Write_SXTAL_Numor_Info(n, &info);
    auto lines = Lines_Of(info.str());
    // Guards the fixed line numbers used below against a listing that is too short.
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(lines[1], " ---  Information about the NUMOR:    803 of instrument VR8");
    // The line is a label of 17 characters, a number 14 wide and then the unit, which therefore
    // starts at position 31.
    EXPECT_EQ(lines[10].substr(0, 17), "     SCAN_START: ");
    EXPECT_EQ(lines[10].substr(31), " r.l.u.");
    EXPECT_EQ(lines[10].substr(17, 14), LTCX_Format::Fmt_F(n.Scans[0], 14, 3));
    EXPECT_EQ(lines.back(), " ");
    n.Scan_Type = "q-scan";
    info.str("");
    Write_SXTAL_Numor_Info(n, &info);
    EXPECT_EQ(Lines_Of(info.str())[10].substr(31), " deg ");

    // A selection of two frames of five lists the two frames it holds.
    const std::vector<int> pick = {5, 2};
    Read_SXTAL_Numor(Fixture(Vr9), "VR9", n, {}, std::span<const int>(pick));
    std::ostringstream full;
    Write_SXTAL_Numor_Full(n, &full);
    lines = Lines_Of(full.str());
    const auto at = std::find(lines.begin(), lines.end(), "  Profile with all counts in detector: ");
    ASSERT_NE(at, lines.end());
    // The title and one line for each of the two frames held, with nothing after them.
    ASSERT_EQ(lines.end() - at, 3);
    float sum = 0;
    // Column 1 holds frame 5, the first of the selection; the listing shows the sum of its counts.
    for (float c : n.Counts.Column(1)) sum += c;
    const auto& pf = n.Per_Frame_Values;
    // Values 1, 2, 4 and 5 come first, each 12 wide with two decimals; value 3 follows them as a
    // whole number, then the sum, both 8 wide.
    EXPECT_EQ(*(at + 1), LTCX_Format::Fmt_F(pf(1, 1), 12, 2) + LTCX_Format::Fmt_F(pf(2, 1), 12, 2) +
                             LTCX_Format::Fmt_F(pf(4, 1), 12, 2) + LTCX_Format::Fmt_F(pf(5, 1), 12, 2) +
                             LTCX_Format::Fmt_I(std::llround(pf(3, 1)), 8) + LTCX_Format::Fmt_I(std::llround(sum), 8));
    // This line gives the file's five frames, not the two held.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Number of frames:      5"), lines.end());

    Powder_Numor p;
    Init_Powder_Numor(p, 0, 25, 2);
    p.N_Frames = 2;
    // 90 is listed as 1.500 minutes.
    p.Time = 90;
    // The counts run from 1.5 to 25.5, so each of them ends in a half and tests the rounding.
    for (int j = 1; j <= 25; ++j) p.Counts(j, 1) = p.Counts(j, 2) = float(j) + 0.5f;
    std::ostringstream powder;
    Write_Powder_Numor_Full(p, &powder);
    lines = Lines_Of(powder.str());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    TIME(min):          1.500"), lines.end());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[lines.size() - 7], "  Profile with all counts in detector: ");
    EXPECT_EQ(lines[lines.size() - 1], "      22      23      24      25      26");  // halves away from zero
    // Without a table of counts the title is still written, and nothing follows it.
    p.Counts.Release();
    powder.str("");
    Write_Powder_Numor_Full(p, &powder);
    EXPECT_EQ(Lines_Of(powder.str()).back(), "  Profile with all counts in detector: ");
}

// ---- frame images ----------------------------------------------------------------

TEST(FrameImages, TheThreeByTwoExample) {
    Init_Current_Instrm();
    // A reference to the shared instrument, so the sizes set here are the ones Get_Frame_Image
    // works with.
    auto& d = Instrm_Data.Current_Instrm;
    d.Np_Horiz = 3;
    d.Np_Vert = 2;
    SXTAL_Numor n;
    n.Counts.Allocate(6, 1);
    // Each count equals its own index, so the images below show directly where each pixel went.
    for (int k = 1; k <= 6; ++k) n.Counts(k, 1) = float(k);
    Real_Table image;
    image.Allocate(3, 2);
    // Lists the image row by row, with the horizontal index first in image(j, i). It refers to the
    // image itself, so each call shows the latest state.
    auto rows = [&] {
        std::vector<float> v;
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) v.push_back(image(j, i));
        return v;
    };
    ASSERT_TRUE(Get_Frame_Image(1, 1, n, image));
    EXPECT_EQ(rows(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(Get_Frame_Image(1, 3, n, image));
    // The counts fill the columns from the right, each from the top: 1 and 2 make the third
    // column, 3 and 4 the second, 5 and 6 the first.
    EXPECT_EQ(rows(), (std::vector<float>{5, 3, 1, 6, 4, 2}));
    ASSERT_TRUE(Get_Frame_Image(1, 4, n, image));
    // The order is fully reversed: the place that held k in orientation 1 now holds 7 - k.
    EXPECT_EQ(rows(), (std::vector<float>{6, 5, 4, 3, 2, 1}));
    // Orientation 5 writes nothing; the weighting multiplies what is there.
    d.Alphas.Allocate(3, 2);
    std::fill(d.Alphas.v.begin(), d.Alphas.v.end(), 2.0f);
    ASSERT_TRUE(Get_Frame_Image(1, 5, n, image, true));
    // Each value is twice that of orientation 4 above, as 6 * 2 = 12, which shows that the image
    // was left from that call and then weighted.
    EXPECT_EQ(rows(), (std::vector<float>{12, 10, 8, 6, 4, 2}));
    // Checks: the image stays as it was.
    const Real_Table before = image;
    // From here each call breaks one condition: weighting without its table, a frame 2 where there
    // is one, 3 x 3 pixels against 6 counts, and an image with one row too few.
    d.Alphas.Release();
    EXPECT_FALSE(Get_Frame_Image(1, 1, n, image, true));
    EXPECT_TRUE(ERR_InstrmData);
    EXPECT_FALSE(Get_Frame_Image(2, 1, n, image));
    d.Np_Vert = 3;
    EXPECT_FALSE(Get_Frame_Image(1, 1, n, image));
    // Put back so that the size of the image is the only thing wrong in the last call.
    d.Np_Vert = 2;
    Real_Table small;
    small.Allocate(3, 1);
    EXPECT_FALSE(Get_Frame_Image(1, 1, n, small));
    EXPECT_EQ(image, before);
}

TEST(FrameImages, FourOrientationsAgainstNumpy) {
    // The instrument must be loaded before the images are made, since Get_Frame_Image takes the
    // detector's size and the weights from it.
    Read_Current_Instrm(Fixture("instr_4c.ins"));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    SXTAL_Numor n;
    Read_SXTAL_Numor(Fixture(Vr9), "VR9", n);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    std::istringstream in(Slurp(Fixture("frame_images.tsv")));
    Real_Table image;
    image.Allocate(4, 2);
    // No frame and no orientation is 0, so the first row of the table always makes an image.
    int last_frame = 0, last_o = 0, checked = 0;
    for (int frame, o, j, i; in >> frame >> o >> j >> i;) {
        double want;
        in >> want;
        // The table has one row per pixel; an image is made only when the frame or the orientation
        // changes, and the rows after it read from the same one.
        if (frame != last_frame || o != last_o) {
            // Orientation 5 of the table: orientation 1 weighted.
            ASSERT_TRUE(Get_Frame_Image(frame, o == 5 ? 1 : o, n, image, o == 5)) << Message();
            last_frame = frame, last_o = o;
        }
        EXPECT_NEAR(image(j, i), want, 1e-6 * std::max(1.0, std::fabs(want))) << frame << " " << o;
        ++checked;
    }
    // Five frames, five orientation codes and eight pixels give 200 rows. The loop ends quietly at
    // the first row it can't read, so this count is what shows a missing or broken table.
    EXPECT_EQ(checked, 5 * 5 * 8);
}

// The numor of 2,000 frames that the generator writes for the CTest test
// instruments_vr9_big (too large to commit).
TEST(Vr9Big, TwoThousandFramesAllOrSomeAndAgain) {
    const char* folder = std::getenv("KORVEL_VR9_BIG");
    // Without the variable the test is skipped, not failed, so a plain run of the program needs no
    // big file.
    if (!folder) GTEST_SKIP() << "run by the CTest test instruments_vr9_big";
    const std::string file = std::string(folder) + "/vr9_002000";
    std::istringstream in(Slurp(std::string(folder) + "/vr9_big_expected.tsv"));
    std::vector<std::pair<std::string, std::string>> fields;
    // Splits at any white space, unlike Expected(), so no value here may hold a blank. The first
    // column is read and dropped, as all rows are checked against the one numor.
    for (std::string name, field, value; in >> name >> field >> value;) fields.emplace_back(field, value);
    // A missing table would leave no fields and so nothing to compare.
    ASSERT_GT(fields.size(), 40u);
    SXTAL_Numor all;
    Read_SXTAL_Numor(file, "VR9", all);
    ASSERT_FALSE(ERR_InstrmData) << Message();
    ASSERT_EQ(all.Counts.cols, 2000);
    for (const auto& [field, want] : fields) Check_Sxtal_Field(all, field, want);
    // Some frames, then one of them again on the same record.
    const std::vector<int> some = {2000, 1, 1500}, again = {1500};
    SXTAL_Numor n;
    Read_SXTAL_Numor(file, "VR9", n, {}, std::span<const int>(some));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(std::ranges::equal(n.Counts.Column(k), all.Counts.Column(some[std::size_t(k - 1)])));
    Read_SXTAL_Numor(file, "VR9", n, {}, std::span<const int>(again));
    ASSERT_FALSE(ERR_InstrmData) << Message();
    // The second selection has one entry, so frame 1500 stands in column 1 here, after being
    // column 3 in the call before.
    EXPECT_TRUE(std::ranges::equal(n.Per_Frame_Values.Column(1), all.Per_Frame_Values.Column(1500)));
}
