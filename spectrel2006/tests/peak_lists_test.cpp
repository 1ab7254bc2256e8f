// The picked peaks and background points saved as plain lists: the
// refusals, the layout, the overwrite question and the commands that run
// them.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Answer;
using LTCX_UI::File_Choice;

// Calls the save functions with one known profile in slot 1 and scripted answers from the kit. The
// error and message members are shared by successive calls in a test, so each check must follow
// its own call.
class Peak_Lists_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        // The header joins folder and file name with this separator, so it is fixed to match the
        // paths expected below.
        s->config.Sep = "/";
        Add_Slot();
        s->store.Info(1).file_dir = "/data/run7";
        s->store.Info(1).file_name = "sample.dat";
        s->store.Data(1).instrument = "D1B";
        Add_Slot();  // the header names slot 1 whatever else is loaded
    }
    void Pick_Peak() {
        // The peak is put straight into the fit state, with no plot or mouse involved. Its values
        // are position, intensity and background, in the order of the file's columns.
        s->fit.Picked_Peak_Count = 1;
        s->fit.Picked_Peaks[0] = {28.44312f, 1234.5f, 56.25f};
    }
    // A file that cannot be opened gives an empty list, which then fails the comparison with the
    // expected lines.
    std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    bool error = false;
    std::string message;
};

TEST_F(Peak_Lists_Test, RefusalsBeforeAnythingIsAsked) {
    for (const char* form :
         {"FreeFormat", "DicvolFormat", "ItoFormat", "vectrixFormat", "TreorFormat", "Other"}) {
        // The old text shows that a refusal also clears the name of the written file, so a caller
        // cannot take an earlier name for a new one.
        std::string written = "old";
        Save_Peaks_File(kit, *s, form, error, message, &written);
        EXPECT_TRUE(error) << form;
        // Even the unknown form "Other" gets this message, so the peaks are checked before the
        // format. Once a peak is picked, the same form is refused for its format.
        EXPECT_EQ(message, "No peaks has been selected") << form;
        EXPECT_EQ(written, "") << form;
    }
    Pick_Peak();
    Save_Peaks_File(kit, *s, "Other", error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "File format unknow!");
    Save_Background_File(kit, *s, error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "No background points has been selected");
    EXPECT_TRUE(kit.Calls_Named("Select_Save_File").empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Peak_Lists_Test, PeakListLayoutAndTheOverwriteQuestion) {
    Pick_Peak();
    kit.save_choices = {File_Choice{true, "peaks.aps"}};
    // The trailing blanks are deliberate: a padded format name must be recognised like the bare
    // one used further down.
    Save_Peaks_File(kit, *s, "FreeFormat  ", error, message);
    ASSERT_FALSE(error) << message;
    // On success the message carries the name of the file written, so error must be tested before
    // the text is read as a complaint.
    EXPECT_EQ(message, "peaks.aps");
    const std::string selector = kit.Calls_Named("Select_Save_File").at(0);
    EXPECT_NE(selector.find("peak.aps"), std::string::npos);
    EXPECT_NE(selector.find("/data/run7"), std::string::npos);  // opened in the profile's folder
    // Each number takes 15 columns with five decimals: 28.44312 has seven blanks before it and
    // 1234.50000 has five.
    const std::vector<std::string> want = {"! Data file : /data/run7/sample.dat", "! Format    : D1B",
                                           "! peak_position   peak_intensity    peak_background",
                                           "       28.44312     1234.50000       56.25000"};
    EXPECT_EQ(Lines("peaks.aps"), want);
    // No to the question leaves the file as it was; Yes replaces it.
    s->fit.Picked_Peaks[0].position = 30.0f;
    kit.save_choices = {File_Choice{true, "peaks.aps"}};
    kit.box_answers = {Answer::No};
    Save_Peaks_File(kit, *s, "FreeFormat", error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "Cancelled");
    EXPECT_TRUE(Box_Shown("The file exist,\rDo you want overwrite it?"));
    // The picked position is 30 by now, so finding 28.44312 still in the file proves that nothing
    // was written after No.
    EXPECT_EQ(Lines("peaks.aps"), want);
    kit.save_choices = {File_Choice{true, "peaks.aps"}};
    kit.box_answers = {Answer::Yes};
    Save_Peaks_File(kit, *s, "FreeFormat", error, message);
    EXPECT_FALSE(error);
    EXPECT_EQ(Lines("peaks.aps").at(3), "       30.00000     1234.50000       56.25000");
    // A selector left, and a folder that is not there.
    kit.save_choices = {File_Choice{false, ""}};
    Save_Peaks_File(kit, *s, "FreeFormat", error, message);
    EXPECT_EQ(message, "Cancelled");
    kit.save_choices = {File_Choice{true, "no_such_folder/p.aps"}};
    Save_Peaks_File(kit, *s, "FreeFormat", error, message);
    // The folder is not created on the user's behalf; the save fails, and the relative name is
    // made absolute for the message.
    EXPECT_TRUE(error);
    // The refusal names the whole path and the system's reason.
    EXPECT_EQ(message, "Unable to write peaks data file! " + std::filesystem::absolute("no_such_folder/p.aps").string() +
                           " (" + std::strerror(ENOENT) + ")");
}

TEST_F(Peak_Lists_Test, BackgroundList) {
    s->fit.Picked_Background_Count = 2;
    s->fit.Fit_Background[0] = {20.0f, 101.25f};
    s->fit.Fit_Background[1] = {80.5f, 99.0f};
    kit.save_choices = {File_Choice{true, "bg.bgr"}};
    Save_Background_File(kit, *s, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(message, "bg.bgr");
    // The background list uses the same two header lines and 15-column numbers as the peak list,
    // but has two columns.
    EXPECT_EQ(Lines("bg.bgr"),
              (std::vector<std::string>{"! Data file : /data/run7/sample.dat", "! Format    : D1B",
                                        "! Position      Background_value", "       20.00000      101.25000",
                                        "       80.50000       99.00000"}));
    // The overwrite question of the background list carries the stop icon.
    kit.save_choices = {File_Choice{true, "bg.bgr"}};
    kit.box_answers = {Answer::No};
    Save_Background_File(kit, *s, error, message);
    EXPECT_EQ(message, "Cancelled");
    EXPECT_NE(Boxes().back().find("stop"), std::string::npos);
}

TEST_F(Peak_Lists_Test, CommandsShowEverythingButACancel) {
    Start();
    // Set again after Start(), so the separator holds whatever the start-up leaves in the
    // configuration.
    s->config.Sep = "/";
    Command(40010);  // nothing picked
    EXPECT_TRUE(Box_Shown("No peaks has been selected"));
    Pick_Peak();
    // The refusal above has already added a box, so the later checks compare with this count
    // instead of expecting none.
    const std::size_t boxes = Boxes().size();
    kit.save_choices = {File_Choice{false, ""}};
    Command(40010);
    EXPECT_EQ(Boxes().size(), boxes);  // "Cancelled" is not shown
    kit.form_steps = {{{}, Press(168, 2)}};
    Command(40191);  // the TREOR90 dialog left: nothing shown
    EXPECT_EQ(Boxes().size(), boxes);
    // A peak is still picked here, yet the background command refuses: the two lists are counted
    // separately.
    Command(40002);
    EXPECT_TRUE(Box_Shown("No background points has been selected"));
}

}  // namespace
}  // namespace Spectrel2006::Testing
