// Printing and graphics export of the plot: the format dialog, the files
// written and what independent renderers make of them.
#include <cstdlib>

#include "math/files.hpp"
#include "math/process.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "ui/tests/save_plants.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Answer;
using LTCX_UI::File_Choice;
using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

Step Button(int id, std::vector<Edit> edits = {}) { return {std::move(edits), {K::Push_Button, 122, id, 0}}; }
Edit Radio(int id) { return {122, id, "1"}; }

// A binary PPM (P6) image.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    LTCX_UI::Colour At(int x, int y) const {
        const std::size_t k = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return {rgb[k], rgb[k + 1], rgb[k + 2]};
    }
    // Pixels in the box whose colour is within 60 of c in every channel.
    int Count(LTCX_UI::Colour c, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = std::max(0, y1); y < std::min(height, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(width, x2); ++x) {
                const LTCX_UI::Colour p = At(x, y);
                n += std::abs(p.red - c.red) < 60 && std::abs(p.green - c.green) < 60 && std::abs(p.blue - c.blue) < 60;
            }
        return n;
    }
    // Pixels in the box where blue clearly leads (a thin lettering's
    // smoothed strokes keep the hue, not the full colour).
    int Count_Blueish(int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = std::max(0, y1); y < std::min(height, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(width, x2); ++x) {
                const LTCX_UI::Colour p = At(x, y);
                n += p.blue - std::max(p.red, p.green) > 80;
            }
        return n;
    }
};

Picture Read_PPM(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Picture pic;
    // Comment lines (gs writes one) may come between the fields.
    auto field = [&in]() {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    in >> magic;
    pic.width = field();
    pic.height = field();
    maxval = field();
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    pic.rgb.resize(3 * std::size_t(pic.width) * std::size_t(pic.height));
    in.read(reinterpret_cast<char*>(pic.rgb.data()), std::streamsize(pic.rgb.size()));
    return in ? pic : Picture{};
}

// Whether the program is on PATH.
bool Have(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!dir.empty() && fs::exists(fs::path(dir) / program)) return true;
    }
    return false;
}

bool Run_Tool(const std::vector<std::string>& argv) {
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait);
    return r.exited && r.exit_code == 0;
}

class Hard_Copy : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        s->config.Prog_Version = "Version 8.0";
    }
    // A rising line of many points, shown alone.
    void Show_Line() {
        Add_Slot("2theta", "DATA", 200, 10, 1);
        Plot_ReMake(kit, *s);
        ASSERT_EQ(s->plot.Plot_Mode, "single");
    }
    void Export(std::vector<Edit> edits, const fs::path& to, int button = 1) {
        kit.form_steps = {Button(button, std::move(edits))};
        kit.save_choices = {File_Choice{true, to.string()}};
        Command(40044);
    }
    std::string Footer() const { return Trim(s->config.Prog_Name) + " Version 8.0"; }
    // The page of a PDF or PostScript file as pdftoppm or gs makes it, a
    // pixel a point.
    Picture Render(const fs::path& page, bool postscript) {
        const fs::path out = root_ / "render";
        if (postscript) {
            if (!Run_Tool({"timeout", "120", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw", "-r72",
                      "-sOutputFile=" + out.string() + ".ppm", page.string()}))
                return {};
        } else if (!Run_Tool({"pdftoppm", "-r", "72", "-singlefile", page.string(), out.string()})) {
            return {};
        }
        return Read_PPM(out.string() + ".ppm");
    }
    // The curve inside the frame, the frame's edge and the blue footer at the
    // lower right corner of a rendered page of the window's size.
    void Check_Picture(const Picture& pic) {
        const LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
        ASSERT_NEAR(pic.width, size.width, 2);
        ASSERT_NEAR(pic.height, size.height, 2);
        const int W = pic.width, H = pic.height;
        // The rising curve crosses the frame's fill from the lower left to the
        // upper right quarter (y down on the page) and nothing else is there.
        const LTCX_UI::Colour fill = LTCX_UI::Colour_From_RGB(s->prefs.Graph_Fore_Colour);
        const auto not_fill = [&](double x1, double y1, double x2, double y2) {
            const int a = int(x1 * W), b = int(y1 * H), c = int(x2 * W), d = int(y2 * H);
            return (c - a) * (d - b) - pic.Count(fill, a, b, c, d);
        };
        EXPECT_GT(not_fill(0.16, 0.5, 0.5, 0.84), 50);
        EXPECT_GT(not_fill(0.5, 0.16, 0.84, 0.5), 50);
        EXPECT_EQ(not_fill(0.5, 0.6, 0.84, 0.84), 0);
        EXPECT_EQ(not_fill(0.16, 0.16, 0.4, 0.4), 0);
        // The footer: blue, low at the right, nowhere near the top left.
        EXPECT_GT(pic.Count_Blueish(int(0.6 * W), int(0.95 * H), W, H), 5);
        EXPECT_EQ(pic.Count_Blueish(0, 0, int(0.5 * W), int(0.5 * H)), 0);
    }
};

TEST_F(Hard_Copy, CancelExportsNothingAndUnwrittenFormatsAreGreyed) {
    Show_Line();
    const fs::path to = root_ / "plot.svg";
    Export({Radio(1021)}, to, 2);
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(kit.Calls_Named("Select_Save_File").empty());
    std::string states;
    for (const auto& c : kit.Calls_Named("Form_Field_State")) states += c + "\n";
    for (const char* id : {"1023", "1024", "1285"}) EXPECT_NE(states.find(id), std::string::npos) << id;
    for (const char* id : {"1020", "1021", "1022"}) EXPECT_EQ(states.find(id), std::string::npos) << id;
    // A greyed format chosen all the same writes nothing either.
    Export({Radio(1285)}, to);
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(kit.Calls_Named("Select_Save_File").empty());
}

TEST_F(Hard_Copy, SvgExportHoldsTheFooterAndAsksBeforeReplacing) {
    Show_Line();
    const fs::path to = root_ / "plot.svg";
    Export({Radio(1021)}, to);
    const std::string svg = Read(to);
    ASSERT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find(Footer()), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // Replacing: No (the default) keeps the file, Yes replaces it.
    Write(to, "mine\n");
    kit.box_answers = {Answer::No};
    Export({Radio(1021)}, to);
    EXPECT_EQ(Read(to), "mine\n");
    EXPECT_TRUE(Box_Shown("The file exist"));
    kit.box_answers = {Answer::Yes};
    Export({Radio(1021)}, to);
    EXPECT_NE(Read(to).find(Footer()), std::string::npos);
    // A name without extension takes the format's.
    Export({Radio(1020)}, root_ / "plot");
    EXPECT_TRUE(fs::exists(root_ / "plot.ps"));
    // One question each time a file was there, none for a new one.
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Hard_Copy, PngExportGoesThroughTheImageAndTheWindowLosesTheFooter) {
    Show_Line();
    const fs::path to = root_ / "plot.png";
    Export({Radio(1022)}, to);
    EXPECT_TRUE(fs::exists(to));
    ASSERT_EQ(kit.Calls_Named("Save_Image").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Save_Image")[0].find("-> true"), std::string::npos);
    // The footer was written before the image was saved, and the plot drawn
    // again after it.
    std::size_t footer = 0, saved = 0, redrawn = 0;
    for (std::size_t i = 0; i < kit.calls.size(); ++i) {
        if (kit.calls[i].find(Footer()) != std::string::npos) footer = i;
        if (kit.calls[i].rfind("Save_Image", 0) == 0) saved = i;
        if (saved && kit.calls[i].rfind("Copy_Image", 0) == 0) redrawn = i;
    }
    EXPECT_LT(footer, saved);
    EXPECT_GT(redrawn, saved);
}

TEST_F(Hard_Copy, PrintInModeNoneWritesTheBannerWithTheFooter) {
    ASSERT_EQ(s->plot.Plot_Mode, "none");
    kit.save_choices = {File_Choice{true, (root_ / "filename.ps").string()}};
    Command(40122);
    const auto asked = kit.Calls_Named("Select_Save_File");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("filename.ps"), std::string::npos);
    const std::string ps = Read(root_ / "filename.ps");
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_NE(ps.find("Spectrel"), std::string::npos);
    EXPECT_NE(ps.find(Footer()), std::string::npos);
    // A blank name, and an unknown system, print nothing.
    kit.save_choices = {File_Choice{true, "  "}};
    Command(40122);
    EXPECT_TRUE(Box_Shown("Incorrect Filename"));
    s->config.OS_Tag = "UNKN";
    Command(40122);
    EXPECT_TRUE(Box_Shown("Error detecting the Operating System"));
    EXPECT_EQ(kit.Calls_Named("Select_Save_File").size(), 2u);
}

TEST_F(Hard_Copy, PdfSvgAndPostScriptRenderTheCurveAndTheFooter) {
    if (!Have("pdftoppm") || !Have("rsvg-convert") || !Have("gs")) {
        if (std::getenv("CI")) FAIL() << "pdftoppm, rsvg-convert and gs are needed";
        GTEST_SKIP() << "pdftoppm, rsvg-convert or gs missing";
    }
    Show_Line();
    kit.form_steps = {};
    kit.save_choices = {File_Choice{true, (root_ / "plot.pdf").string()}};
    Command(40122);  // printing writes a PDF when asked to
    Check_Picture(Render(root_ / "plot.pdf", false));
    Export({Radio(1021)}, root_ / "plot.svg");
    ASSERT_TRUE(Run_Tool({"rsvg-convert", "-f", "pdf", "-o", (root_ / "svg.pdf").string(), (root_ / "plot.svg").string()}));
    Check_Picture(Render(root_ / "svg.pdf", false));
    Export({Radio(1020)}, root_ / "plot.ps");
    Check_Picture(Render(root_ / "plot.ps", true));
}

// Print tells what stands at the name chosen (a pipe, a folder, another
// user's file, a read-only one) and writes nothing through it.
TEST_F(Hard_Copy, PrintTellsWhatStandsAtTheNameAndWritesNothingThroughIt) {
    LTCX_Testing::Check_Save_Refuses_What_Stands_At_Its_Name("spectrel2006", ".ps", [&](const fs::path& at) {
        const std::size_t before = Boxes().size();
        kit.save_choices = {File_Choice{true, at.string()}};
        kit.box_answers = {Answer::Yes, Answer::Yes};
        Command(40122);
        std::string boxes;
        const auto all = Boxes();
        for (std::size_t i = before; i < all.size(); ++i) boxes += all[i] + "\n";
        return boxes;
    });
}


// The same for a file named beside a chosen one (the Numfetch input and the
// other derived files ask through May_Replace): told, nothing written
// through it; the user's own file asked about and replaced.
TEST_F(Hard_Copy, FilesNamedBesideAChosenOneTellWhatStandsThere) {
    LTCX_Testing::Check_Save_Refuses_What_Stands_At_Its_Name("spectrel2006_beside", ".txt", [&](const fs::path& at) {
        const std::size_t before = Boxes().size();
        kit.box_answers = {Answer::Yes};
        if (May_Replace(kit, at.string(), "Numfetch input file")) {
            LTCX_Files::Output_File out(at);
            out.Stream() << "written\n";
            EXPECT_TRUE(out.Commit()) << at;
        }
        std::string boxes;
        const auto all = Boxes();
        for (std::size_t i = before; i < all.size(); ++i) boxes += all[i] + "\n";
        return boxes;
    });
}

}  // namespace
}  // namespace Spectrel2006::Testing
