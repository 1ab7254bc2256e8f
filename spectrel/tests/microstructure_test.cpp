// Microstructure files: the .mic columns, .whp/.ass written and read back,
// .ipc with and without indices, the two forms of the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "math/files.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"
#include "ui/tests/save_plants.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

bool Load(Fixture& f, const std::string& path, int format) {
    f.s.st.file_name = path;
    f.s.st.format_number = format;
    lecture_mic_file(f.s);
    return f.s.st.read_ok;
}

// One reflection line: 9F10.4, F10.2, F10.4, 3I6, 2X, 3F8.4, 2F10.2, F10.4.
std::string Mic_Line(double dstar, double beta, int h, int k, int l) {
    char t[256];
    std::snprintf(t, sizeof t, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d  %8.4f%8.4f%8.4f%10.2f%10.2f%10.4f\n",
                  dstar, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, beta, 0.07, 250.0, 12.5, h, k, l, 20.0, 0.1, 0.5, 1000.0,
                  990.0, 0.08);
    return t;
}

TEST(Microstructure, MicColumnsFormsAndTheWhpFileReadBack) {
    Fixture f("mic");
    f.s.st.Max_Points = 3;
    const std::string mic = "! refinement\n" + Mic_Line(0.25, 1.5, 1, 0, 0) + Mic_Line(0.5, 2.0, 1, 1, 0) +
                            Mic_Line(0.75, 3.0, 2, 0, 0) + "\n  summary  of the sizes\n";
    ASSERT_TRUE(Load(f, f.Write("a.mic", mic), 201));  // exactly Max_Points reflections fit
    auto& st = f.s.st;
    EXPECT_EQ(st.X_Of(1), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(st.Y_Of(1), (std::vector<float>{1.5f, 2.0f, 3.0f}));
    EXPECT_EQ(st.H_ref[1].hkl_label, "(  1  1  0)");
    EXPECT_TRUE(st.mic_hkl);
    EXPECT_EQ(st.data_file[0].label, "a.mic");
    // WHP to ASS: X' = Y/X^2, Y' = (Y/X)^2; and back.
    change_from_whp_to_ass(f.s);
    EXPECT_FLOAT_EQ(st.X_Of(1)[1], 2.0f / 0.25f);
    EXPECT_FLOAT_EQ(st.Y_Of(1)[1], 16.0f);
    EXPECT_EQ(st.x_legend, "beta* / d*2 (A)");
    change_from_ass_to_whp(f.s);
    EXPECT_NEAR(st.X_Of(1)[2], 0.75f, 1e-6);
    EXPECT_NEAR(st.Y_Of(1)[2], 3.0f, 1e-5);
    EXPECT_EQ(st.x_legend, "d* (A-1)");
    // Saved as .whp (last point first) and read back.
    st.whp_plot = true;
    const std::string saved = (f.dir / "b.whp").string();
    f.kit.save_choices = {LTCX_UI::File_Choice{true, saved}};
    save_as_mic_file(f.s);
    const std::string text = Testing::Slurp(saved);
    EXPECT_EQ(text.substr(0, text.find('\n')), "! data file: a.mic");
    EXPECT_NE(text.find("       0.75000       3.00000       2  0  0\n"), std::string::npos);
    st.Max_Points = 10;
    ASSERT_TRUE(Load(f, saved, 202));
    EXPECT_EQ(st.X_Of(2), (std::vector<float>{0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(st.H_ref[0].hkl_label, "(  2  0  0)");
    // One reflection more than the slot: refused.
    st.Max_Points = 2;
    EXPECT_FALSE(Load(f, f.Write("c.mic", mic), 201));
    EXPECT_EQ(st.nb_patterns, 2);
    // A reflection line cut before its indices: refused at its line.
    st.Max_Points = 10;
    const std::string cut = "! refinement\n" + Mic_Line(0.25, 1.5, 1, 0, 0) + Mic_Line(0.5, 2.0, 1, 1, 0).substr(0, 60) +
                            "\n" + Mic_Line(0.75, 3.0, 2, 0, 0);
    EXPECT_FALSE(Load(f, f.Write("cut.mic", cut), 201));
    bool told = false;
    for (const std::string& b : f.Boxes()) told |= b.find("!! Erroneous KVMIC format !! (line 3)") != std::string::npos;
    EXPECT_TRUE(told);
    // Three values a line is no .ass layout.
    EXPECT_FALSE(Load(f, f.Write("d.ass", "! x\n1 2 3\n"), 203));
    bool seen = false;
    for (const std::string& b : f.Boxes()) seen |= b.find("!! Erroneous format !!") != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST(Microstructure, IpcWithAndWithoutIndices) {
    Fixture f("ipc");
    auto line = [](double dstar, double beta, bool hkl) {
        std::string t;
        for (int k = 0; k < 19; ++k) t += " " + std::to_string(k == 1 ? dstar : k == 14 ? beta : 0.5 + k);
        return t + (hkl ? " 1 2 3\n" : "\n");
    };
    ASSERT_TRUE(Load(f, f.Write("a.ipc", line(0.3, 4.0, false) + line(0.6, 5.0, false)), 204));
    EXPECT_EQ(f.s.st.X_Of(1), (std::vector<float>{0.3f, 0.6f}));
    EXPECT_EQ(f.s.st.Y_Of(1), (std::vector<float>{4.0f, 5.0f}));
    EXPECT_FALSE(f.s.st.mic_hkl);
    // In the size-strain form the points come converted.
    f.s.st.ass_plot = true;
    ASSERT_TRUE(Load(f, f.Write("b.ipc", line(0.5, 2.0, true)), 204));
    EXPECT_TRUE(f.s.st.mic_hkl);
    EXPECT_EQ(f.s.st.H_ref[0].hkl_label, "(  1  2  3)");
    EXPECT_FLOAT_EQ(f.s.st.X_Of(2)[0], 8.0f);
    EXPECT_FLOAT_EQ(f.s.st.Y_Of(2)[0], 16.0f);
}

// A microstructure file named on the command line or in a command file
// opens its plot as the File menu does: in one form, with the form
// changes, the linear fit and the plot-state file offered.
TEST(Microstructure, EveryRoadOpensTheMicrostructurePlot) {
    struct Case {
        const char* file;
        std::string text;
        int format;
        bool whp;
    };
    const Case cases[] = {
        {"a.whp", "! beta* = f(d*)\n0.2 2.4\n0.4 2.8\n", 202, true},
        {"a.ass", "! size-strain\n60 144\n17.5 49\n", 203, false},
        {"a.mic", "! refinement\n" + Mic_Line(0.25, 1.5, 1, 0, 0) + Mic_Line(0.5, 2.0, 1, 1, 0), 201, true},
    };
    for (const Case& c : cases) {
        Fixture f(std::string("roads_") + c.file);
        f.Fake("dessin");
        auto& st = f.s.st;
        st.command_line_mode = true;
        st.file_name = f.Write(c.file, c.text);
        lecture_fichier_cmd(f.s, c.format);
        ASSERT_TRUE(st.read_ok) << c.file;
        EXPECT_TRUE(st.plot_file_loaded) << c.file;
        EXPECT_EQ(st.whp_plot, c.whp) << c.file;
        EXPECT_EQ(st.ass_plot, !c.whp) << c.file;
        modification_menus(f.s);
        EXPECT_TRUE(f.kit.Menu_Enabled(626)) << c.file;                // the linear fit
        EXPECT_TRUE(f.kit.Menu_Enabled(c.whp ? 510 : 508)) << c.file;  // the other form
        const std::string spx = (f.dir / "plot.spx").string();
        f.kit.save_choices = {LTCX_UI::File_Choice{true, spx}};
        save_as_spx(f.s);
        EXPECT_NE(Testing::Slurp(spx).find(c.whp ? "[X_space]:   0 -1" : "[X_space]:   0 -2"), std::string::npos)
            << c.file;
    }
}

// The plot file saved tells what stands at the name chosen (a pipe, a
// folder, another user's file, a read-only one) and writes nothing through it.
TEST(Microstructure, SaveTellsWhatStandsAtTheNameAndWritesNothingThroughIt) {
    Fixture f("mic_plants");
    ASSERT_TRUE(Load(f, f.Write("a.mic", "! refinement\n" + Mic_Line(0.25, 1.5, 1, 0, 0)), 201));
    f.s.st.whp_plot = true;
    LTCX_Testing::Check_Save_Refuses_What_Stands_At_Its_Name("spectrel", ".whp", [&](const std::filesystem::path& at) {
        const std::size_t before = f.Boxes().size();
        f.kit.save_choices = {LTCX_UI::File_Choice{true, at.string()}};
        f.kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::Yes};
        save_as_mic_file(f.s);
        std::string boxes;
        const auto all = f.Boxes();
        for (std::size_t i = before; i < all.size(); ++i) boxes += all[i] + "\n";
        return boxes;
    });
}


// A file written beside one the user chose (a scan list, the XY data of a
// point list) has no other name to offer: what the user may not write over
// is told and nothing is written through it; the user's own file is asked
// about and replaced.
TEST(Microstructure, FilesNamedBesideAChosenOneTellWhatStandsThere) {
    Fixture f("beside_plants");
    LTCX_Testing::Check_Save_Refuses_What_Stands_At_Its_Name("spectrel_beside", ".buf", [&](const std::filesystem::path& at) {
        const std::size_t before = f.Boxes().size();
        f.kit.box_answers = {LTCX_UI::Answer::Yes};
        if (Replace_Allowed(f.s, at.string())) {
            LTCX_Files::Output_File out(at);
            out.Stream() << "written\n";
            EXPECT_TRUE(out.Commit()) << at;
        }
        std::string boxes;
        const auto all = f.Boxes();
        for (std::size_t i = before; i < all.size(); ++i) boxes += all[i] + "\n";
        return boxes;
    });
}

}  // namespace
}  // namespace Spectrel
