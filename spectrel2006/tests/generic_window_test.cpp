// The generic-graphics window: its loop driven by a script from the main
// window's command, the drawing of each curve kind as kit calls, and the
// sequential-refinement files plotted through dialog 175.
#include "patterns/sequential_summary.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "ui/presentation.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::File_Choice;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// The data sets drawn, kept whole, beside the record.
class Capture_Kit : public LTCX_UI::Recording_Kit {
  public:
    // A set owns its numbers, so a test can compare them after the drawing call has returned.
    struct Set {
        std::string style;
        std::vector<double> x, y, error;
        double scale = 0;
        LTCX_UI::Colour colour;
    };
    // Sets are added in drawing order, and clearing the call record does not clear them; a test
    // that counts sets must start from an empty list.
    std::vector<Set> sets;
    // One inner list for each histogram set, holding its y values alone.
    std::vector<std::vector<double>> histogram;
    // The base method is called as well, so the text record still gets its Plot_Data line and both
    // views of one drawing can be checked.
    void Plot_Data(const LTCX_UI::Data_Set& d) override {
        Recording_Kit::Plot_Data(d);
        Set s;
        // Any style other than lines or markers is put down as "bars".
        s.style = d.style == LTCX_UI::Plot_Style::Lines     ? "lines"
                  : d.style == LTCX_UI::Plot_Style::Markers ? "markers"
                                                            : "bars";
        // x, y and error are copied by their own lengths, since a set need not carry as many
        // errors as points.
        for (std::size_t i = 0; i < d.x.size(); ++i) s.x.push_back(d.x[i]);
        for (std::size_t i = 0; i < d.y.size(); ++i) s.y.push_back(d.y[i]);
        for (std::size_t i = 0; i < d.error.size(); ++i) s.error.push_back(d.error[i]);
        s.scale = d.error_scale;
        s.colour = d.colour;
        sets.push_back(std::move(s));
    }
    // The sets arrive as a span, which owns nothing, so the values are copied out here before the
    // call ends.
    void Plot_Histogram(std::span<const LTCX_UI::Histogram_Set> h) override {
        for (const auto& set : h) {
            histogram.emplace_back();
            for (std::size_t i = 0; i < set.y.size(); ++i) histogram.back().push_back(set.y[i]);
        }
        Recording_Kit::Plot_Histogram(h);
    }
};

// The numbers fix the limits checked later: x runs from 1 to 5 and y from 1 to 30 over both sets,
// and the largest sigma is 1.5. The third row's missing sigma is to count as 0.
const char* Xy_Gdf =
    "TITLE  Lattice parameter\n"
    "N_PLOTS 2\n"
    "LEGEND_X  Temperature (K)\n"
    "LEGEND_Y  a (A)\n"
    "PLOT_TYPE polyline\n"
    "{/ First set\n"
    "N_POINTS 3\n"
    "1 10 0.5\n"
    "2 20 1.5\n"
    "3 30\n"
    "marker\n"
    "errbar\n"
    "/}\n"
    "{/ Second set\n"
    "N_POINTS 5\n"
    "1 1\n2 4\n3 9\n4 16\n5 25\n"
    "scatter\n"
    "legend\n"
    "/}\n";

// The word "explode" after a label marks the sector to be pulled out and is not to show up in the
// label, which stays "Oxide".
const char* Pie_Gdf =
    "TITLE Phases\n"
    "N_PLOTS 1\n"
    "PLOT_TYPE piechart\n"
    "{/ fractions\n"
    "N_POINTS 3\n"
    "1 50 Iron\n"
    "2 30 Oxide explode\n"
    "3 20 Other\n"
    "legend\n"
    "/}\n";

// Three blocks of the refinement program's sequential layout, one phase and
// two refined parameters; temperatures 10, 20 and 30 K.
std::string Seq_Text(bool temperatures = true) {
    std::string t;
    for (int b = 1; b <= 3; ++b) {
        // Without temperatures the field stays in place as 0.0000, so the layout is the same and
        // the reader has to fall back on the file order.
        const std::string temp = temperatures ? std::to_string(10 * b) + ".0000" : "0.0000";
        t += "NEW_REFINEMENT  Series of LaMnO3\n";
        t += "NUMPAR   2\nN_PATT   1\nNPHASE   1\n";
        t += "PARVAL   " + std::to_string(b) + "  " + temp + "  1\n";
        t += "GLOBAL_CHI_2   " + std::to_string(1 + b) + ".5\n";
        t += "1 R_Bragg(%): " + std::to_string(3 + b) + ".25 0.0\n";
        t += "1 Unit_Cell_Volume: 24" + std::to_string(b) + ".5 0.0" + std::to_string(b) + "\n";
        t += "1 Weight_Fraction: 100.0 0.0\n";
        t += "1 Scale_ph1 " + std::to_string(b) + ".125 0.01\n";
        t += "2 Cell_a 5.5" + std::to_string(b) + " 0.002\n";
    }
    return t;
}

// Adds a started program to the base fixture, with helpers that build scripted messages, write
// data files and search the call record. Tests that need the drawn numbers themselves use a
// Capture_Kit of their own beside the fixture's kit, with the same state s.
class Generic_Window_Test : public Spectrel_Test {
  protected:
    // The order matters: the base makes the folders and the state, the preferences are written
    // into that state's home, and the start then finds them and shows no warning box.
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // The id the next child window of the recording kit will get.
    LTCX_UI::Window_Id Next_Window() {
        // Opens and closes a throwaway window, relying on the kit's ids going up by one. The probe
        // leaves its own lines in the record, so later checks on Open_Child_Window look at the
        // last line and not the first.
        const LTCX_UI::Window_Id w = kit.Open_Child_Window({"probe", 10, 10});
        kit.Close_Child_Window(w);
        return w + 1;
    }
    // Builds a message for the script without sending it; Command in the base fixture sends at
    // once, and to the main window.
    static Message Cmd(LTCX_UI::Window_Id w, int id) { return Message{Message_Type::Menu_Command, w, id}; }
    // A name used twice overwrites the earlier file, which the histogram test uses to read a
    // changed text.
    fs::path File(const std::string& name, const std::string& text) {
        const fs::path p = root_ / "data" / name;
        Write(p, text);
        return p;
    }
    // The record from the last line starting with `from` on.
    std::vector<std::string> After(const std::string& from) const {
        // The search keeps the last match. With no match it stays at 0 and the whole record comes
        // back, so callers check what follows the line they asked for.
        std::size_t at = 0;
        for (std::size_t i = 0; i < kit.calls.size(); ++i)
            if (kit.calls[i].rfind(from, 0) == 0) at = i;
        return {kit.calls.begin() + std::ptrdiff_t(at), kit.calls.end()};
    }
    static std::size_t Count(const std::vector<std::string>& calls, const std::string& start) {
        std::size_t n = 0;
        // rfind with position 0 can match at the start alone, so this counts lines that begin with
        // the text, not lines that contain it.
        for (const auto& c : calls) n += c.rfind(start, 0) == 0;
        return n;
    }
    // Opens a window on the given kit and fills its store straight from the file, without the
    // selector or the window loop. Drawing is left to the caller.
    Generic_Window Window_With(Kit& k, const std::string& name, const std::string& text) {
        Generic_Window w;
        Open_Generic_Window(k, *s, w);
        int status = -1;
        Read_Gdf_File(k, *s, w.g, File(name, text).string(), status);
        // EXPECT and not ASSERT, because a fatal assertion of the test library needs a function
        // that returns void.
        EXPECT_EQ(status, 0);
        return w;
    }
};

TEST_F(Generic_Window_Test, ScriptOpensReloadsExportsAndReturnsToTheMainWindow) {
    // The scripted messages must carry the window's id before the window exists, so the id is
    // worked out first.
    const LTCX_UI::Window_Id gw = Next_Window();
    const fs::path gdf = File("xy.gdf", Xy_Gdf);
    kit.file_choices = {File_Choice{true, gdf.string()}};
    // The typed extension gives way to the menu item's.
    kit.save_choices = {File_Choice{true, (root_ / "data" / "plot.emf").string()}};
    // In order: an expose while nothing is loaded, the open command sent to the wrong window, then
    // to this one, reload, export and exit. The loop takes them one after another, so moving one
    // changes what the later ones find.
    kit.messages = {Message{Message_Type::Expose, gw},
                    Cmd(LTCX_UI::Main_Window, 40200),
                    Cmd(gw, 40200),
                    Cmd(gw, 40198),
                    Cmd(gw, 40199),
                    Cmd(gw, 40205)};
    // The window's own loop runs inside this call and uses up the script, so files, answers and
    // messages all have to be set before it.
    Command(40179);
    const std::string opened =
        "Open_Child_Window(\"Generic Graphics on Spectrel\", 1000x600) -> " + std::to_string(gw);
    ASSERT_EQ(kit.Calls_Named("Open_Child_Window").back(), opened);
    EXPECT_EQ(kit.Calls_Named("Set_Child_Menu")[0], "Set_Child_Menu(" + std::to_string(gw) + ", 2 popups)");
    EXPECT_EQ(kit.Calls_Named("Show_Child_Toolbar")[0],
              "Show_Child_Toolbar(" + std::to_string(gw) + ", 30108)");
    // The loop ended on the exit command and did not go on asking for messages after the last one.
    EXPECT_FALSE(kit.script_ran_out);
    // The empty banner first, and again on the expose; the main window's
    // command did nothing (one selector only).
    EXPECT_EQ(kit.Calls_Named("Select_Open_File").size(), 1u);
    // The banner is known by its quoted text, since it is one text among others in the record.
    std::size_t banners = 0;
    for (const auto& c : kit.calls) banners += c.find("\"Generic Graphics Mode\"") != std::string::npos;
    EXPECT_EQ(banners, 2u);
    // Open and reload each draw the two curves: the first with its markers
    // and error bars, the second as points only.
    const auto data = kit.Calls_Named("Plot_Data");
    // One drawing makes four sets: line, markers and error bars for the first curve and markers
    // for the second. Two drawings make eight.
    ASSERT_EQ(data.size(), 2 * 4u);  // open and reload (the page records its own)
    const std::string svg = Read(root_ / "data" / "plot.svg");
    // The name was typed as plot.emf, but the item chosen writes SVG, so a file under the typed
    // name must not appear.
    EXPECT_FALSE(fs::exists(root_ / "data" / "plot.emf"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Lattice parameter"), std::string::npos);
    EXPECT_NE(svg.find("Second set"), std::string::npos);  // the key
    // Exit closes the window, and the main window is drawn again.
    const auto tail = After("Close_Child_Window(" + std::to_string(gw) + ")");
    ASSERT_GT(tail.size(), 1u);
    EXPECT_EQ(tail[1], "Select_Window(0)");
    EXPECT_GT(Count(tail, "Copy_Image"), 0u);
    // The kit no longer keeps a menu for the closed window.
    EXPECT_EQ(kit.Child_Menu(gw), nullptr);
}

TEST_F(Generic_Window_Test, XyPlotTakesLimitsErrorBarsMarkersAndStylesFromTheStore) {
    // This kit is separate from the one the program was started on, so it needs a main window of
    // its own before the generic window can be opened; the preferences still come from s.
    Capture_Kit cap;
    cap.Open_Main_Window({"Main", 0.5, true, {}});
    Generic_Window w = Window_With(cap, "xy.gdf", Xy_Gdf);
    // Opening the window has already left lines in the record. With them gone, index 0 below is
    // the first call of this redraw.
    cap.calls.clear();
    Redraw_Generic_Graphics(cap, *s, w.g);
    // x over the points drawn; y widened by the largest sigma at both ends.
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Area")[0], "Set_Plot_Area(0.15, 0.85, 0.15, 0.85)");
    // The y values run from 1 to 30 and the largest sigma is 1.5, which gives 1 - 1.5 = -0.5 and
    // 30 + 1.5 = 31.5. x stays at 1 to 5.
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Units")[0], "Set_Plot_Units(1, 5, -0.5, 31.5)");
    EXPECT_EQ(cap.Calls_Named("Plot_Axes")[0], "Plot_Axes(x axis at -0.5, y axis at 1, ticks and numbers)");
    // The frame two pixels wide, then back to one.
    const auto r = std::find(cap.calls.begin(), cap.calls.end(), "Rectangle(0.15, 0.15, 0.85, 0.85)");
    ASSERT_NE(r, cap.calls.end());
    // The line style is looked for exactly three calls before the frame, so another call put
    // between them would fail here even if the picture were the same.
    EXPECT_EQ(*(r - 3), "Set_Line_Style(2, solid)");
    // The order is line, markers and bars of curve 1, then the markers of curve 2; the indexes
    // below depend on it.
    ASSERT_EQ(cap.sets.size(), 4u);
    const Curve_Style_Row& c1 = s->prefs.Curve_Style[0];
    const Curve_Style_Row& c2 = s->prefs.Curve_Style[1];
    EXPECT_EQ(cap.sets[0].style, "lines");
    EXPECT_EQ(cap.sets[0].x, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(cap.sets[0].colour, LTCX_UI::Colour_From_RGB(c1.line_colour));
    EXPECT_EQ(cap.sets[1].style, "markers");
    EXPECT_EQ(cap.sets[1].colour, LTCX_UI::Colour_From_RGB(c1.marker_colour));
    // Each bar sigma long: half of sigma either side; 0 where none was given.
    EXPECT_EQ(cap.sets[2].style, "bars");
    // The errors are handed over as read and the factor goes beside them: sigma 1.5 with scale 0.5
    // reaches 0.75 up and 0.75 down.
    EXPECT_EQ(cap.sets[2].error, (std::vector<double>{0.5, 1.5, 0}));
    EXPECT_DOUBLE_EQ(cap.sets[2].scale, 0.5);
    // Scatter: markers, no line, five points.
    EXPECT_EQ(cap.sets[3].style, "markers");
    EXPECT_EQ(cap.sets[3].y.size(), 5u);
    EXPECT_EQ(cap.sets[3].colour, LTCX_UI::Colour_From_RGB(c2.marker_colour));
    // The title, and the key with one entry a curve.
    EXPECT_NE(std::find_if(
                  cap.calls.begin(), cap.calls.end(),
                  [](const std::string& c) { return c.find("\"Lattice parameter\"") != std::string::npos; }),
              cap.calls.end());
    EXPECT_NE(
        std::find_if(cap.calls.begin(), cap.calls.end(),
                     [](const std::string& c) { return c.find("\"Second set\"") != std::string::npos; }),
        cap.calls.end());
}

TEST_F(Generic_Window_Test, CurveThirteenTakesTheFirstStyleAgain) {
    std::string text = "N_PLOTS 13\n";
    // These blocks ask for neither markers nor error bars, so each curve is drawn as a single set
    // and a set's index is its curve's index.
    for (int k = 1; k <= 13; ++k)
        text += "{/ c" + std::to_string(k) + "\nN_POINTS 2\n0 " + std::to_string(k) + "\n1 1\n/}\n";
    // Colours are stored as one number with red in the lowest byte: 255 is full red, and 65280 =
    // 255 * 256 is full green. Two clearly different values show which style row a curve took.
    s->prefs.Curve_Style[0].line_colour = 255;
    s->prefs.Curve_Style[1].line_colour = 65280;
    Capture_Kit cap;
    cap.Open_Main_Window({"Main", 0.5, true, {}});
    Generic_Window w = Window_With(cap, "many.gdf", text);
    cap.sets.clear();
    Draw_Generic_XY(cap, *s, w.g);
    ASSERT_EQ(cap.sets.size(), 13u);
    // Index 12 is the thirteenth curve, back at style row 0; index 1 still has row 1.
    EXPECT_EQ(cap.sets[12].colour, (LTCX_UI::Colour{255, 0, 0}));
    EXPECT_EQ(cap.sets[1].colour, (LTCX_UI::Colour{0, 255, 0}));
}

TEST_F(Generic_Window_Test, HistogramRangeHoldsTheZeroElementsAndStartsAtZero) {
    std::string text = Xy_Gdf;
    // The 8 letters of "polyline" are swapped for a longer word; the rest of the file stays as it
    // was, so both types are tested on the same numbers.
    text.replace(text.find("polyline"), 8, "histogram");
    Capture_Kit cap;
    cap.Open_Main_Window({"Main", 0.5, true, {}});
    Generic_Window w = Window_With(cap, "h.gdf", text);
    cap.calls.clear();
    Redraw_Generic_Graphics(cap, *s, w.g);
    // Rows 4 and 5 of curve 1 are zeros: x from 0, y from 0.
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Units")[0], "Set_Plot_Units(0, 5, 0, 30)");
    ASSERT_EQ(cap.histogram.size(), 2u);
    // The filled-up zeros are passed on as bars of height 0, so both sets have the same five
    // values' length.
    EXPECT_EQ(cap.histogram[0], (std::vector<double>{10, 20, 30, 0, 0}));
    EXPECT_EQ(cap.histogram[1], (std::vector<double>{1, 4, 9, 16, 25}));
    const LTCX_UI::Colour c1 = LTCX_UI::Colour_From_RGB(s->prefs.Curve_Style[0].line_colour);
    // The first colour is taken apart and put together again and the second is used as stored;
    // both forms must give the number that the record shows.
    EXPECT_EQ(cap.Calls_Named("Plot_Histogram")[0],
              "Plot_Histogram(2 sets, 5 values colour " + std::to_string(LTCX_UI::RGB_Number(c1)) +
                  ", 5 values colour " + std::to_string(s->prefs.Curve_Style[1].line_colour) + ")");
    // Negative values start the axis at the smallest.
    text.replace(text.find("\n2 4\n"), 5, "\n2 -4\n");
    int status = -1;
    // The same store is read into again, so this also shows a second file replacing the first.
    Read_Gdf_File(cap, *s, w.g, File("h.gdf", text).string(), status);
    ASSERT_EQ(status, 0);
    cap.calls.clear();
    Redraw_Generic_Graphics(cap, *s, w.g);
    // With -4 among the values the lower y limit follows the smallest value in place of 0.
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Units")[0], "Set_Plot_Units(0, 5, -4, 30)");
}

TEST_F(Generic_Window_Test, PolarAndPieDrawTheirMarkersAndSectors) {
    Capture_Kit cap;
    cap.Open_Main_Window({"Main", 0.5, true, {}});
    // The rows are an angle in degrees and a radius, so the last one, "180 4", gives the largest
    // radius, 4.
    Generic_Window w =
        Window_With(cap, "p.gdf", "N_PLOTS 1\nPLOT_TYPE polar\n{/ r\nN_POINTS 3\n0 1\n90 2\n180 4\n/}\n");
    cap.calls.clear();
    Redraw_Generic_Graphics(cap, *s, w.g);
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Area")[0], "Set_Plot_Area(0.1, 0.8, 0.1, 0.8)");
    EXPECT_EQ(cap.Calls_Named("Plot_Polar_Grid")[0], "Plot_Polar_Grid(4, 4, 12)");  // the largest radius
    ASSERT_EQ(cap.sets.size(), 1u);
    // At 0, 90 and 180 degrees: on the axes.
    EXPECT_NEAR(cap.sets[0].x[0], 1, 1e-12);
    // The radius 2 at 90 degrees becomes x = 2 cos 90 = 0 and y = 2 sin 90 = 2. A small tolerance
    // is needed because the angle is turned into radians, where the cosine of 90 degrees does not
    // come out as an exact 0.
    EXPECT_NEAR(cap.sets[0].y[1], 2, 1e-12);
    EXPECT_NEAR(cap.sets[0].x[2], -4, 1e-12);
    EXPECT_NEAR(cap.sets[0].y[2], 0, 1e-12);

    int status = -1;
    // The pie goes into the store that held the polar plot, so nothing of the earlier type may
    // remain in the drawing.
    Read_Gdf_File(cap, *s, w.g, File("pie.gdf", Pie_Gdf).string(), status);
    ASSERT_EQ(status, 0);
    cap.calls.clear();
    Redraw_Generic_Graphics(cap, *s, w.g);
    // One sector is marked in the file, so the 2 is that sector's number counted from 1 and not
    // how many are pulled out.
    EXPECT_EQ(cap.Calls_Named("Plot_Pie")[0], "Plot_Pie(3 values, start 90, exploded 2)");
    EXPECT_EQ(cap.Calls_Named("Set_Plot_Area")[0], "Set_Plot_Area(0.2, 0.8, 0.2, 0.8)");
    // The sectors in the curve styles' line colours, the key of their labels.
    for (const char* label : {"\"Iron\"", "\"Oxide\"", "\"Other\""})
        EXPECT_NE(std::find_if(cap.calls.begin(), cap.calls.end(),
                               [&](const std::string& c) { return c.find(label) != std::string::npos; }),
                  cap.calls.end())
            << label;
    EXPECT_EQ(cap.polygons.colours.size(), 3u);  // the sectors
}

TEST_F(Generic_Window_Test, CloseFailedReadsAndCancelLeaveTheBannerAndAnEmptyStore) {
    const LTCX_UI::Window_Id gw = Next_Window();
    const fs::path good = File("xy.gdf", Xy_Gdf);
    // The file promises three points and holds one, which makes the reader refuse it.
    const fs::path bad = File("bad.gdf", "N_PLOTS 1\n{/ a\nN_POINTS 3\n1 1\n/}\n");
    const fs::path other = File("other.txt", "x\n");
    // The selector takes these in order: a good file, a cancel, the bad file, and, for the reload,
    // a file with an extension that is not accepted.
    kit.file_choices = {File_Choice{true, good.string()}, File_Choice{false, ""},
                        File_Choice{true, bad.string()}, File_Choice{true, other.string()}};
    // The expose comes straight after the refused file, because the redraw shows whether the store
    // was really emptied. 40203 puts the banner back and leaves the window open; the close request
    // after it ends the loop.
    kit.messages = {Cmd(gw, 40200),
                    Cmd(gw, 40200),
                    Cmd(gw, 40200),
                    Message{Message_Type::Expose, gw},
                    Cmd(gw, 40198),
                    Cmd(gw, 40203),
                    Message{Message_Type::Close_Request, gw}};
    kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Ok};  // the two error boxes
    Command(40179);
    EXPECT_FALSE(kit.script_ran_out);
    // The cancelled selector drew nothing; the bad file was refused, the
    // store emptied, so the expose drew the banner.
    EXPECT_TRUE(Box_Shown("Error in the number of points for this data set"));
    // The reload after the failure has no name: it asks again.
    EXPECT_TRUE(Box_Shown("Incompatible format for Graphics representation!"));
    // Three open commands and the reload, which has no file name left to use.
    EXPECT_EQ(kit.Calls_Named("Select_Open_File").size(), 4u);
    std::size_t banners = 0;
    for (const auto& c : kit.calls) banners += c.find("\"Generic Graphics Mode\"") != std::string::npos;
    EXPECT_EQ(banners, 3u);  // start, the expose after the failure, Close
    // A close request from the window frame ends in the same closing call as the exit command
    // does.
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").back(), "Close_Child_Window(" + std::to_string(gw) + ")");
}

TEST_F(Generic_Window_Test, ExportNamesTakeTheMenuItemsExtensionAndAskBeforeReplacing) {
    Generic_Window w = Window_With(kit, "xy.gdf", Xy_Gdf);
    // The dot in the folder's name checks that the extension is looked for in the file name alone:
    // "v1.2/c" must become "v1.2/c.ps" and not "v1.ps".
    const fs::path dotted = root_ / "data" / "v1.2";
    fs::create_directories(dotted);
    struct Case {
        fs::path typed, written;
    };
    const Case cases[] = {{root_ / "data" / "a.emf", root_ / "data" / "a.ps"},
                          {root_ / "data" / "b", root_ / "data" / "b.ps"},
                          {dotted / "c", dotted / "c.ps"}};
    for (const Case& c : cases) {
        kit.save_choices = {File_Choice{true, c.typed.string()}};
        Export_Generic_Graphics(kit, *s, w, "ps");
        EXPECT_TRUE(fs::exists(c.written)) << c.written;
        // A PostScript file begins with "%!PS", so the contents are checked and not just the name.
        EXPECT_EQ(Read(c.written).rfind("%!PS", 0), 0u);
    }
    // An existing file: No (the default) keeps it.
    Write(root_ / "data" / "b.ps", "mine\n");
    // The typed name is "b" while the file already there is "b.ps", so the question can come up
    // only if the check is made after the extension has been added.
    kit.save_choices = {File_Choice{true, (root_ / "data" / "b").string()}};
    kit.box_answers = {LTCX_UI::Answer::No};
    Export_Generic_Graphics(kit, *s, w, "ps");
    EXPECT_EQ(Read(root_ / "data" / "b.ps"), "mine\n");
    // Enhanced metafiles are not written here; printing writes a PDF.
    Export_Generic_Graphics(kit, *s, w, "emf");
    EXPECT_TRUE(Box_Shown("not written on this platform"));
    kit.save_choices = {File_Choice{true, (root_ / "data" / "print").string()}};
    Print_Generic_Graphics(kit, *s, w);
    // "%PDF" at the very start marks a PDF, and the ".pdf" was added to a name typed without it.
    EXPECT_EQ(Read(root_ / "data" / "print.pdf").rfind("%PDF", 0), 0u);
}

TEST_F(Generic_Window_Test, SequentialResultsButtonAsksForTheFileAtOnce) {
    const LTCX_UI::Window_Id gw = Next_Window();
    kit.file_choices = {File_Choice{true, File("series.seq", Seq_Text()).string()}};
    // Dialog 175: OK with Cell_a ticked; then the preferences from the
    // window's own menu, left with Exit.
    kit.form_steps = {{{Edit{175, 1634, "1", 1, 7}}, {K::Push_Button, 175, 1, 0}},
                      {{}, {K::Push_Button, 115, 2, 0}}};
    // No open command is scripted: the file has to come from the button's own action, before these
    // two messages are read.
    kit.messages = {Cmd(gw, 40206), Cmd(gw, 40205)};
    Command(40155);
    EXPECT_FALSE(kit.script_ran_out);
    // The selector came before any message of the window was read.
    std::size_t selector = 0, first_wait = 0;
    // Finds the first place of each call; 0 means not found yet, which works because the record
    // already begins with the calls of the start-up.
    for (std::size_t i = 0; i < kit.calls.size(); ++i) {
        if (!selector && kit.calls[i].rfind("Select_Open_File", 0) == 0) selector = i;
        if (!first_wait && kit.calls[i].rfind("Wait_Message", 0) == 0) first_wait = i;
    }
    EXPECT_LT(selector, first_wait);
    EXPECT_EQ(kit.Calls_Named("Plot_Data").size(), 1u);  // Cell_a against the temperatures
    EXPECT_EQ(Count(kit.calls, "Form_Load(115"), 1u);
    // After the preferences this window is drawn into again.
    const auto tail = After("Form_Unload");
    ASSERT_GT(tail.size(), 1u);
    EXPECT_EQ(tail[1], "Select_Window(" + std::to_string(gw) + ")");
}

// ---------------------------------------------------------------- .seq files

Step Ok_With(std::vector<Edit> edits) { return {std::move(edits), {K::Push_Button, 175, 1, 0}}; }
// Grid 1633 holds the choice for X and 1634 the choices for Y. In the Y grid column 1 picks a
// quantity, column 3 its error bars and column 5 its legend. Columns and rows count from 1.
Edit Tick(int grid, int column, int row, bool on = true) { return {175, grid, on ? "1" : "0", column, row}; }

TEST_F(Generic_Window_Test, SeqBlocksGiveOneCurvePointPerBlock) {
    Generic_Window w;
    Open_Generic_Window(kit, *s, w);
    const fs::path seq = File("series.seq", Seq_Text());
    // Y: the cell volume (row 4) with error bars and the parameter Cell_a (row 7).
    kit.form_steps = {Ok_With({Tick(1634, 1, 4), Tick(1634, 3, 4), Tick(1634, 1, 7), Tick(1634, 5, 7)})};
    int status = -1;
    // The flag says whether the file is to be read; with false the quantities already held are
    // offered again.
    Read_Seq_File(kit, *s, w, seq.string(), true, status);
    ASSERT_EQ(status, 0) << (Boxes().empty() ? "" : Boxes().back());
    const Generic_Store& g = w.g;
    EXPECT_EQ(g.title, "Series of LaMnO3");
    EXPECT_EQ(g.plot_type, "polyl");
    // Curves follow the order of the ticked rows: row 4 gives curve 0 and row 7 curve 1.
    ASSERT_EQ(g.curve_count, 2);
    EXPECT_EQ(g.point_count[0], 3);
    EXPECT_EQ(g.legend[0], "Unit_Cell_Volume");
    EXPECT_EQ(g.legend[1], "Cell_a");
    for (int b = 0; b < 3; ++b) {
        EXPECT_FLOAT_EQ(g.X(b, 0), 10.0f * float(b + 1));  // the temperatures
        EXPECT_FLOAT_EQ(g.X(b, 1), 10.0f * float(b + 1));
        // 241.5 is block 1's volume and each later block adds 1; b counts from 0 here and from 1
        // in the text.
        EXPECT_FLOAT_EQ(g.Y(b, 0), 241.5f + float(b));
        EXPECT_FLOAT_EQ(g.S(b, 0), 0.01f * float(b + 1));
        EXPECT_FLOAT_EQ(g.Y(b, 1), 5.51f + 0.01f * float(b));
    }
    EXPECT_TRUE(g.error_flag[0] && !g.error_flag[1]);
    EXPECT_TRUE(g.legend_flag[1] && !g.legend_flag[0]);
    // The quantities offered: 2 fixed, 3 of the first phase, 2 parameters.
    EXPECT_EQ(w.seq.names,
              (std::vector<std::string>{"Temperature/File Order", "Global Chi**2", "R_Bragg(%)",
                                        "Unit_Cell_Volume", "Weight_Fraction", "Scale_ph1", "Cell_a"}));

    // Reload: the dialog again with the last ticks; the file is not read.
    Write(seq, "changed\n");
    // The only edit chooses the histogram. No quantity is ticked, so any curve that comes out
    // stems from the ticks kept since the last time.
    kit.form_steps = {Step{{Edit{175, 1639, "1"}}, {K::Push_Button, 175, 1, 0}}};
    kit.calls.clear();
    Read_Seq_File(kit, *s, w, seq.string(), false, status);
    ASSERT_EQ(status, 0);
    // The record was cleared just before, so these lines come from the second dialog putting the
    // old ticks back.
    EXPECT_EQ(Count(kit.calls, "Grid_Put_Check(1634, 1, 7, checked)"), 1u);
    EXPECT_EQ(Count(kit.calls, "Grid_Put_Check(1634, 3, 4, checked)"), 1u);
    EXPECT_EQ(w.g.plot_type, "histo");
    // Histogram chosen: the error-bar ticks stay those of the last line plot.
    EXPECT_TRUE(w.g.error_flag[0]);
}

TEST_F(Generic_Window_Test, SeqWithoutTemperaturesPlotsAgainstFileOrderAndOkWithNoTicksTakesRowFour) {
    Generic_Window w;
    Open_Generic_Window(kit, *s, w);
    const fs::path seq = File("order.seq", Seq_Text(false));
    // The X tick of row 1 taken off, nothing ticked for Y.
    kit.form_steps = {Ok_With({Tick(1633, 1, 1, false)})};
    int status = -1;
    Read_Seq_File(kit, *s, w, seq.string(), true, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(w.g.curve_count, 1);
    EXPECT_EQ(w.g.legend[0], "Unit_Cell_Volume");
    // With all temperatures 0 the X values are the blocks' places in the file: 1, 2, 3.
    for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(w.g.X(b, 0), float(b + 1));
    // Cancel builds nothing and says nothing.
    kit.form_steps = {Step{{Tick(1634, 1, 2)}, {K::Push_Button, 175, 2, 0}}};
    const std::size_t boxes = Boxes().size();
    Read_Seq_File(kit, *s, w, seq.string(), false, status);
    // A cancel gives status 1 just as a refusal does. The differences are that no box is shown and
    // that the old curve stays in the store.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(w.g.curve_count, 1);
}

TEST_F(Generic_Window_Test, SeqWithTwoPhasesReadsTheParametersSixLinesFurtherDown) {
    std::string t;
    for (int b = 1; b <= 2; ++b) {
        t += "NEW_REFINEMENT  two phases\nNUMPAR   1\nN_PATT   1\nNPHASE   2\nPARVAL   " + std::to_string(b) +
             " 300.0000 1\nGLOBAL_CHI_2   1.5\n";
        for (int f = 1; f <= 2; ++f)
            t += std::to_string(f) + " R_Bragg(%): " + std::to_string(f) + ".5 0.0\n" + std::to_string(f) +
                 " Unit_Cell_Volume: " + std::to_string(100 * f + b) + ".0 0.1\n" + std::to_string(f) +
                 " Weight_Fraction: " + std::to_string(10 * f) + ".0 0.2\n";
        t += "1 Zero " + std::to_string(b) + ".75 0.05\n";
    }
    Generic_Window w;
    Open_Generic_Window(kit, *s, w);
    // Row 6 is the parameter: two fixed rows and three of the first phase come before it.
    kit.form_steps = {Ok_With({Tick(1634, 1, 4), Tick(1634, 1, 6)})};
    int status = -1;
    Read_Seq_File(kit, *s, w, File("two.seq", t).string(), true, status);
    ASSERT_EQ(status, 0) << (Boxes().empty() ? "" : Boxes().back());
    // Only the first phase's quantities are offered; the parameter after both.
    EXPECT_EQ(w.seq.names.size(), 6u);
    EXPECT_EQ(w.seq.names[5], "Zero");
    ASSERT_EQ(w.g.curve_count, 2);
    for (int b = 0; b < 2; ++b) {
        EXPECT_FLOAT_EQ(w.g.X(b, 0), 300.0f);
        EXPECT_FLOAT_EQ(w.g.Y(b, 0), 101.0f + float(b));  // the first phase's volume
        // Reading the parameter too early would land in the second phase's lines; 1.75 and 2.75
        // occur only on the "Zero" lines.
        EXPECT_FLOAT_EQ(w.g.Y(b, 1), 1.75f + float(b));
        // The sigma is stored although error bars were not ticked for this row.
        EXPECT_FLOAT_EQ(w.g.S(b, 1), 0.05f);
    }
}

// The summary as kv2k writes it (the library's lines), and as it wrote it
// before the blank between a line's number and a name from the label's
// first column: run together they are read as the line's number and name.
TEST_F(Generic_Window_Test, SeqAsTheRefinementProgramWritesItNowAndBefore) {
    namespace SS = LTCX_Sequential_Summary;
    // Both forms go through the same checks, so they have to be read to the same names and values.
    for (const bool before : {false, true}) {
        std::string t;
        for (int b = 1; b <= 2; ++b) {
            t += std::string(SS::New_Refinement) + "       data" + std::to_string(b) + "\n" +
                 SS::Count_Line(SS::Numpar, 1) + SS::Count_Line(SS::N_Patt, 1) +
                 SS::Count_Line(SS::Nphase, 1);
            // One pattern is declared, so the temperatures and run numbers are lists of one value.
            const float temperature[] = {100.0f * float(b)};
            const int numor[] = {b};
            t += SS::Parval_Line(b, temperature, numor) + "GLOBAL_CHI_2       1.25000    \n";
            // The phase labels are padded with blanks on the left to 20 characters, so they stay
            // clear of the line number whether or not a blank is written after it.
            t += SS::Value_Line(1, "         R_Bragg(%):", 3.5, 2.25) +
                 SS::Value_Line(1, "   Unit_Cell_Volume:", 254.8, 0.02) +
                 SS::Value_Line(1, "    Weight_Fraction:", 100.0, 0.0);
            std::string par = SS::Value_Line(1, "Cell_a_ph1_pat1", 4.75 + 0.01 * b, 0.0002);
            // Takes out the seventh character, the blank between number and name, so that the line
            // reads "1Cell_a_ph1_pat1".
            if (before) par.erase(6, 1);
            t += par;
        }
        Generic_Window w;
        Open_Generic_Window(kit, *s, w);
        kit.form_steps = {Ok_With({Tick(1634, 1, 6)})};
        int status = -1;
        Read_Seq_File(kit, *s, w, File(before ? "before.seq" : "now.seq", t).string(), true, status);
        ASSERT_EQ(status, 0) << (Boxes().empty() ? "" : Boxes().back());
        ASSERT_EQ(w.seq.names.size(), 6u);
        // The leading 1 must have been split off as the line's number and must not turn up in the
        // name.
        EXPECT_EQ(w.seq.names[5], "Cell_a_ph1_pat1");
        ASSERT_EQ(w.g.curve_count, 1);
        for (int b = 0; b < 2; ++b) {
            EXPECT_FLOAT_EQ(w.g.X(b, 0), 100.0f * float(b + 1));
            EXPECT_FLOAT_EQ(w.g.Y(b, 0), 4.76f + 0.01f * float(b));
            EXPECT_FLOAT_EQ(w.g.S(b, 0), 0.0002f);
        }
    }
}

TEST_F(Generic_Window_Test, SeqXTickIsSingleAndYTicksStopAtForty) {
    std::string t;
    for (int b = 1; b <= 2; ++b) {
        // With 40 parameters the grid has 2 + 3 + 40 = 45 rows, more than the 40 curves allowed.
        // The temperatures are 0, so X could fall back on the file order.
        t += "NEW_REFINEMENT  many\nNUMPAR   40\nN_PATT   1\nNPHASE   1\nPARVAL   " + std::to_string(b) +
             " 0.0000 1\nGLOBAL_CHI_2   1.5\n1 R_Bragg(%): 3.2 0.0\n1 Unit_Cell_Volume: 241.5 0.01\n"
             "1 Weight_Fraction: 100.0 0.0\n";
        for (int p = 1; p <= 40; ++p) t += std::to_string(p) + " P" + std::to_string(p) + " 1.0 0.1\n";
    }
    Generic_Window w;
    Open_Generic_Window(kit, *s, w);
    std::vector<Step> steps;
    // X: row 3 ticked, row 1 loses its tick.
    steps.push_back({{Tick(1633, 1, 3)}, {K::Field_Changed, 175, LTCX_UI::Pack_Cell(1, 3), 0, 1633}});
    // Rows 1 to 40 fill the curves; the tick in row 41 is the one too many.
    for (int r = 1; r <= 41; ++r)
        steps.push_back({{Tick(1634, 1, r)}, {K::Field_Changed, 175, LTCX_UI::Pack_Cell(1, r), 0, 1634}});
    steps.push_back(Ok_With({}));
    kit.form_steps.assign(steps.begin(), steps.end());
    int status = -1;
    Read_Seq_File(kit, *s, w, File("many.seq", t).string(), true, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Box_Shown("Maximum number of curves attained!"));
    EXPECT_EQ(w.g.curve_count, 40);
    // The tick lists count from 0: index 0 is row 1, and index 2 is row 3.
    EXPECT_EQ(w.seq.x_tick[0], 0);
    EXPECT_EQ(w.seq.x_tick[2], 1);
    EXPECT_EQ(w.seq.y_tick[40], 0);  // row 41 unticked again
    // Row 3 is R_Bragg(%), 3.2 in both blocks. Had X still been the file order, the second block
    // would give 2.
    EXPECT_FLOAT_EQ(w.g.X(1, 0), 3.2f);
}

TEST_F(Generic_Window_Test, SeqRefusalsNameFileAndLineAndEmptyTheStore) {
    const std::string good = Seq_Text();
    auto cut = [&](int lines) {
        std::string t;
        std::size_t at = 0;
        for (int k = 0; k < lines; ++k) at = good.find('\n', at) + 1;
        return good.substr(0, at);
    };
    // Changes the first match alone, so a text found in all blocks is altered in block 1; to reach
    // a later block the search text must include something that only that block has, such as
    // "PARVAL   2".
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        std::string text, message;
        int line;
    };
    const Case cases[] = {
        {"", "No lines could be read", 0},
        {"NUMPAR 2\n", "No Sequential Blocks were found!", 0},
        {replaced("NUMPAR   2", "NUMPAR 2 3"), "Error reading the number of Parameters!", 2},
        {replaced("N_PATT   1", "N_PATT"), "Error reading the number of Patterns!", 3},
        {replaced("NPHASE   1", "NPHASE x"), "Error reading the number of Phases!", 4},
        {replaced("1 R_Bragg(%): 4.25 0.0", "1 R_Bragg(%): 4.25"), "Error reading the Phase Parameters!", 7},
        {replaced("1 Scale_ph1 1.125 0.01", "Scale"), "Error reading the Plot Parameters!", 10},
        // The last block cut short, and a block with one parameter more.
        {cut(30), "Sequential block shorter than the first!", 23},
        {replaced("NUMPAR   2\nN_PATT   1\nNPHASE   1\nPARVAL   2",
                  "NUMPAR   3\nN_PATT   1\nNPHASE   1\nPARVAL   2"),
         "Sequential block laid out differently from the first!", 12},
        {replaced("2 Cell_a 5.53", "2 Cell_a x"), "Error reading the Plot Parameters!", 33},
    };
    for (const Case& c : cases) {
        Generic_Window w;
        Open_Generic_Window(kit, *s, w);
        int status = -1;
        // The store is filled from a good plot first, so that the curve count of 0 below is the
        // work of the refusal.
        Read_Gdf_File(kit, *s, w.g, File("xy.gdf", Xy_Gdf).string(), status);
        ASSERT_EQ(status, 0);
        // An OK without ticks is ready for any text that gets as far as the dialog.
        kit.form_steps = {Ok_With({})};
        Read_Seq_File(kit, *s, w, File("s.seq", c.text).string(), true, status);
        EXPECT_EQ(status, 1) << c.message;
        const std::string e = Boxes().empty() ? "" : Boxes().back();
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
        EXPECT_NE(e.find("s.seq"), std::string::npos) << e;
        if (c.line) {
            EXPECT_NE(e.find("line " + std::to_string(c.line) + ")"), std::string::npos) << e;
        }
        EXPECT_EQ(w.g.curve_count, 0) << c.message;
        // No quantities may be left on offer after a refusal, since a reload would build its
        // dialog from them without reading the file.
        EXPECT_TRUE(w.seq.names.empty()) << c.message;
    }
}

}  // namespace
}  // namespace Spectrel2006::Testing
