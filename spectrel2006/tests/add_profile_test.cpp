/*
 * Drives Add_Profile and Set_XSpace on a started program whose recording kit answers dialogs from
 * a queue and logs the calls made on it. The tests write the default preferences before Start, and
 * those for Add_Profile then set plot.XSpace directly and pass a pattern built by hand. The
 * outcome comes back in err, msg and the pattern itself, which a conversion rewrites in place and
 * a refusal must leave alone. Where the log is examined, kit.calls is cleared first, so that the
 * checks see just the call under test.
 */
#include "spectrel2006/tests/fixture.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;

// Endings shared by many refusals. The beginnings differ in capitals and spacing from cell to
// cell, so the table spells them out.
const char* const Merge_Scat = "It is not possible to merge different scattering variables";
const char* const Merge_X = "It is not possible to merge different x-spaces";
const char* const No_Conv = "conversion of xspace is not permitted";

// Each row pairs the space on the plot with the variable of a new file. Equal variables are
// accepted except for a second mono, and d-, q- and s-space take 2theta and TOF by converting
// them; the remaining rows are refusals.
TEST_F(Spectrel_Test, AdmissionMatrixEveryCell) {
    Write_Default_Preferences();
    Start();
    struct Case {
        std::string present, file;
        std::string msg;  // "noerror", a refusal, or "convert" (a pending conversion)
    };
    const std::string G = "Energy";
    // Messages are compared whole, so trailing blanks, the "2Theta" spelling and the \r between
    // the two lines all count.
    const std::vector<Case> cases = {
        {"2theta", "2theta", "noerror"},
        {"2theta", "TOF", std::string("Present space: 2theta, file in TOF,\r") + Merge_Scat + " "},
        {"2theta", "mono", std::string("Present Space: 2theta, file type Integrated Intensity,\r") + No_Conv},
        {"2theta", "Time", std::string("Present Space: 2theta, file type: General Abcisa,\r") + Merge_X},
        {"TOF", "2theta", std::string("Present space: TOF, file in 2theta,\r") + Merge_Scat},
        {"TOF", "TOF", "noerror"},
        {"TOF", "mono", std::string("Present space: TOF, file type Integrated Intensity,\r") + No_Conv},
        {"TOF", "Lambda", std::string("Present Space: TOF, file type: General Abcisa,\r") + Merge_X},
        {"mono", "2theta", std::string("Present space: Integrated Intensity, file in 2theta,\r") + No_Conv},
        {"mono", "TOF", std::string("Present space: Integrated Intensity, file in TOF,\r") + No_Conv},
        {"mono", "mono",
         "Present space: Integrated Intensity, file type Integrated Intensity,\ronly one profile of type Integrated "
         "Intensity can be plotted at same time"},
        {"mono", "Energy", std::string("Present Space: Integrated Intensity, file type: General Abcisa,\r") + Merge_X},
        {"d-space", "2theta", "convert"},
        {"d-space", "TOF", "convert"},
        {"d-space", "mono",
         "Present space: d-spacing, file type Integrated Intensity,\ronly a single Integrated Intensity type is "
         "allowed at the same time"},
        {"d-space", "Time", std::string("Present Space: d-spacing, file type: General Abcisa,\r") + Merge_X},
        {"q-space", "2theta", "convert"},
        {"q-space", "TOF", "convert"},
        {"q-space", "mono",
         "Present Space: q-space, file type Integrated Intensity ,\ronly one profile of type Integrated Intensity is "
         "allowed at same time"},
        {"q-space", "Time", std::string("Present Space: q-space, file type: General Abcisa,\r") + Merge_X},
        {"s-space", "2theta", "convert"},
        {"s-space", "TOF", "convert"},
        {"s-space", "mono",
         "Present Space: s-space, file type Integrated Intensity,\ronly one Integrated Intensity pattern is allowed "
         "at the same time"},
        {"s-space", "Time", std::string("Present Space: s-space, file type: General Abcisa,\r") + Merge_X},
        {G, "2theta", "Present space: Energy, file in 2Theta,\r" + std::string(Merge_X)},
        {G, "TOF", "Present space: Energy, file in TOF,\r" + std::string(Merge_X)},
        {G, "mono", "Present Space: Energy, file type Integrated Intensity \r" + std::string(Merge_X)},
        {G, "Energy", "noerror"},
        {"r.l.u.", "Time", "Present Space: r.l.u., file type General Abcisa \r" + std::string(Merge_X)},
        {"2theta", "d-space", "Unknown scattering variable: d-space"},
        {"----", "d-space", "Unknown scattering variable: d-space"},
        {"Strange", "2theta", "Spectrel in unknown X-space "},
    };
    for (const Case& c : cases) {
        // The state is shared by all rows, so the space is set anew for each one.
        s->plot.XSpace = c.present;
        Diffraction_Pattern d;
        d.scattering_variable = c.file;
        d.conversion[0] = 1.5406f;  // wavelength or dtt1 present: no dialog
        // Only the converting rows need a point. The others run on an empty pattern, which shows
        // that the decision does not depend on the data.
        if (c.msg == "convert") d.npts = 1, d.x = {60}, d.y = {1};
        Profile_Info info;
        info.file_name = "new.dat";
        // A full copy, compared after the call to show that neither acceptance nor refusal altered
        // any compared field.
        const Diffraction_Pattern before = d;
        bool err = false;
        std::string msg;
        kit.calls.clear();
        Add_Profile(kit, *s, d, info, err, msg);
        if (c.msg == "convert") {
            EXPECT_FALSE(err) << c.present << " " << c.file;
            // One point at 60: d = lambda / (2 sin 30 deg) = lambda, or t / dtt1.
            const double dd = c.file == "2theta" ? 1.5406 : 60 / 1.5406;
            // For 2theta the point gives d = 1.5406, q = 4.0784 and s = 0.6491; for TOF it gives d
            // = 38.946, q = 0.16133 and s = 0.025677.
            const double want = c.present == "q-space" ? 6.283185307179586 / dd : c.present == "s-space" ? 1 / dd : dd;
            ASSERT_EQ(d.x.size(), 1u);
            // The tolerance is relative because the wanted values run from about 0.026 to 39, and
            // it leaves room for several roundings in float.
            EXPECT_NEAR(d.x[0], want, 2e-6 * want) << c.present << " " << c.file;
            EXPECT_FALSE(Box_Shown("Not yet built"));
        } else {
            EXPECT_EQ(msg, c.msg) << c.present << " " << c.file;
            EXPECT_EQ(err, c.msg != "noerror");
            EXPECT_EQ(d, before);
        }
        // Holds for the refused rows too: with "----" present, a file of unknown variable does not
        // set the space.
        EXPECT_EQ(s->plot.XSpace, c.present);
    }
}

// With "----" as the present space the first profile is accepted whatever its variable here, and
// its variable becomes the space of the plot.
TEST_F(Spectrel_Test, FirstProfileSetsTheXSpaceAndItsTitles) {
    Write_Default_Preferences();
    Start();
    struct Case {
        std::string name, x_legend, y_legend, x_label, y_label;
    };
    // Energy uses the legends of the file and falls back to "F(Energy)." for an empty y legend.
    // Time without an x legend gets its name and "F(time)", although a y legend is given. For
    // 2theta the built-in title wins over the legend "two theta".
    for (const Case& c : {Case{"Energy", "E (keV)", "", "E (keV)", "F(Energy)."},
                          Case{"Energy", "E (keV)", "counts", "E (keV)", "counts"},
                          Case{"Time", "", "counts", "Time", "F(time)"},
                          Case{"2theta", "two theta", "", "2theta (deg)", "Intensity (arb. units)"},
                          Case{"mono", "", "", "sin(theta)/lambda", "Fcalc. - Fobs."}}) {
        // The previous case left its own variable here, which would turn this one into a merge.
        s->plot.XSpace = "----";
        Diffraction_Pattern d;
        d.scattering_variable = c.name;
        d.x_legend = c.x_legend;
        d.y_legend = c.y_legend;
        Profile_Info info;
        // Starts as true, so the check below fails if the call does not write it.
        bool err = true;
        std::string msg;
        Add_Profile(kit, *s, d, info, err, msg);
        EXPECT_FALSE(err);
        EXPECT_EQ(msg, "noerror");
        EXPECT_EQ(s->plot.XSpace, c.name);
        EXPECT_EQ(s->plot.X_Axis_Label, c.x_label) << c.name;
        EXPECT_EQ(s->plot.Y_Axis_Label, c.y_label) << c.name;
    }
}

// A zero conversion[0] makes Add_Profile ask for the value: dialog 124 with field 1314 for 2theta,
// dialog 134 with field 1316 for TOF. One pattern goes through cancel, accept and bad input in
// turn, so each stage depends on what the last one left.
TEST_F(Spectrel_Test, MissingWavelengthAsksAndCancelLeavesTheProfileUnchanged) {
    Write_Default_Preferences();
    Start();
    for (bool tof : {false, true}) {
        s->plot.XSpace = "q-space";
        Diffraction_Pattern d;
        d.scattering_variable = tof ? "TOF" : "2theta";
        d.npts = 1, d.x = {60}, d.y = {1};
        Profile_Info info;
        // The blanks around the name must be gone when the dialog shows it, as the check on field
        // 1315 demands.
        info.file_name = "  cu.dat  ";
        const int field = tof ? 1316 : 1314;
        // Cancel after typing a value.
        kit.dialog_steps.push_back({{{field, "1.5406"}}, {}, 2});
        bool err = false;
        std::string msg;
        kit.calls.clear();
        Add_Profile(kit, *s, d, info, err, msg);
        EXPECT_TRUE(err);
        EXPECT_EQ(msg, "Load profile cancelled");
        // The typed value must not have been stored; the next call also relies on this zero to be
        // asked again.
        EXPECT_EQ(d.conversion[0], 0.f);
        EXPECT_EQ(kit.Calls_Named("Dialog_Load")[0].substr(0, 16), tof ? "Dialog_Load(134," : "Dialog_Load(124,");
        EXPECT_EQ(kit.Calls_Named("Dialog_Put_String")[0], "Dialog_Put_String(1315, \"cu.dat\")");
        // OK with the value: converted to d, then q.
        kit.dialog_steps.push_back({{{field, "1.5406"}}, {}, 1});
        kit.calls.clear();
        Add_Profile(kit, *s, d, info, err, msg);
        EXPECT_FALSE(err);
        EXPECT_FLOAT_EQ(d.conversion[0], 1.5406f);
        ASSERT_EQ(d.x.size(), 1u);
        // The point at 60 ends at q = 4.0784 for 2theta and 0.16133 for TOF, the same numbers as
        // in the table of cells.
        const double dd = tof ? 60 / 1.5406 : 1.5406;
        EXPECT_NEAR(d.x[0], 6.283185307179586 / dd, 1e-5);
        // The accepted call left x converted, so the point is put back before the next stage.
        d.x = {60};
        // OK with something that is not a number: refused naming the
        // field, the dialog waiting again; Cancel then leaves it unchanged.
        d.conversion[0] = 0;
        kit.dialog_steps.push_back({{{field, "abc"}}, {}, 1});
        kit.dialog_steps.push_back({{}, {}, 2});
        kit.calls.clear();
        Add_Profile(kit, *s, d, info, err, msg);
        EXPECT_TRUE(err);
        EXPECT_EQ(msg, "Load profile cancelled");
        EXPECT_EQ(d.conversion[0], 0.f);
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        // Exactly one box: the bad number is reported once and the cancel that follows adds none.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"abc\" is not a number"), std::string::npos) << boxes[0];
    }
}

TEST_F(Spectrel_Test, SetXSpaceTitlesAndMenu) {
    Write_Default_Preferences();
    Start();
    Set_XSpace(kit, *s, "q-space");
    // The angstrom sign is the single byte 197 of Latin-1. The length of 7 (3 + 1 + 3) would be 8
    // if it were written as UTF-8.
    EXPECT_EQ(s->plot.X_Axis_Label, std::string("Q (") + char(197) + "-1)");
    EXPECT_EQ(s->plot.X_Axis_Label.size(), 7u);
    EXPECT_EQ(s->plot.Y_Axis_Label, "Intensity (arb. units)");
    EXPECT_TRUE(kit.Menu_Check(40089));
    for (int id : {40017, 40089, 40081}) EXPECT_TRUE(kit.Menu_Enabled(id));
    EXPECT_FALSE(kit.Menu_Enabled(40087) || kit.Menu_Enabled(40088));

    // The x title passed in is used for TOF, while the y title "counts" is not.
    Set_XSpace(kit, *s, "TOF", false, "t (us)", "counts");
    EXPECT_EQ(s->plot.X_Axis_Label, "t (us)");
    EXPECT_EQ(s->plot.Y_Axis_Label, "Intensity (arb. units)");
    EXPECT_TRUE(kit.Menu_Check(40043));
    EXPECT_FALSE(kit.Menu_Check(40089));
    EXPECT_TRUE(kit.Menu_Enabled(40088));
    // The flag only changes the y title of Distance; left out, it counts as false, as the next
    // call shows.
    Set_XSpace(kit, *s, "Distance", true);
    EXPECT_EQ(s->plot.Y_Axis_Label, "G(R) x 1000");
    Set_XSpace(kit, *s, "Distance");
    EXPECT_EQ(s->plot.Y_Axis_Label, "G(R)");
    Set_XSpace(kit, *s, "----");
    EXPECT_EQ(s->plot.Y_Axis_Label, "G(R)");  // titles kept
    EXPECT_FALSE(kit.Menu_Check(40043));
    // Without a space all five commands go off, including the two that q-space had left disabled.
    for (int id : {40017, 40089, 40081, 40087, 40088}) EXPECT_FALSE(kit.Menu_Enabled(id));
    // The 26 letters are cut to the first 20, so the stored name ends in t.
    Set_XSpace(kit, *s, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(s->plot.XSpace, "abcdefghijklmnopqrst");
}

}  // namespace
