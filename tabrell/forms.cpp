// The editor's resources: the menu, the toolbar and the forms of the main
// window, the About box and the refinement dialog with its pages.
#include <algorithm>
#include <string>

#include "math/fixed_format.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/toolbar_pictures.hpp"
#include "ui/window_place.hpp"

namespace Tabrell {

using namespace LTCX_UI;

// The position in the array gives the number: pattern 1 is page 124 and pattern 4 is page 272.
// Refinement_Form hangs these ids on its tabs and Refinement_Pages builds the templates under the
// same ids, so both follow one order. The phase array works alike, and its ids are not sorted:
// phase 1 is 263 and phase 2 is 262.
const std::array<int, 7> Pattern_Pages = {124, 125, 151, 272, 273, 274, 275};
// One page for every phase slot of the model.
const std::array<int, 16> Phase_Pages = {263, 262, 264, 290, 298, 306, 314, 322,
                                         330, 331, 332, 333, 334, 335, 336, 337};

namespace {

Form_Control C(int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
    return Form_Item(id, k, std::move(text), x, y, w, h);
}

using K = Form_Control_Kind;

}  // namespace

// Fills only what every kind of control has. Combo box items, tab pages and grid columns are added
// by the caller to the returned control.
Form_Control Form_Item(int id, Form_Control_Kind kind, std::string text, int x, int y, int width, int height) {
    Form_Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.x = x, c.y = y, c.width = width, c.height = height;
    return c;
}

// OK and Cancel are placed from the right edge, so `t.width` must be set before the call. With a
// width of 470 they start at 346 and 408, and Cancel ends at 464, 6 short of the edge.
void Add_Dialog_Buttons(Form_Template& t, int y) {
    t.controls.push_back(Form_Item(1342, K::Push_Button, "Refine All", 6, y, 56, 16));
    t.controls.push_back(Form_Item(1343, K::Push_Button, "Fix All", 66, y, 56, 16));
    t.controls.push_back(Form_Item(1, K::Push_Button, "OK", t.width - 124, y, 56, 16));
    t.controls.push_back(Form_Item(2, K::Push_Button, "Cancel", t.width - 62, y, 56, 16));
}

// Puts OK and Cancel where Add_Dialog_Buttons has them, for a form without codes to refine or fix.
// A form takes one of the two helpers, as both add ids 1 and 2.
void Add_Ok_Cancel(Form_Template& t, int y) {
    t.controls.push_back(Form_Item(1, K::Push_Button, "OK", t.width - 124, y, 56, 16));
    t.controls.push_back(Form_Item(2, K::Push_Button, "Cancel", t.width - 62, y, 56, 16));
}

std::string Pattern_Word(int pattern) { return "Pattern" + LTCX_Format::Fmt_I(pattern, 3); }

// Takes a pattern number counted from 1 and checks it against both the job's pattern count and the
// slots of the model. With three patterns in use, 3 gives element 2, while 0 and 4 give null, so
// callers must test the result.
Korvel::Pattern_Entry* Pattern_In_Use(Editor& e, int n) {
    Korvel::Job_State& job = *e.job;
    return n >= 1 && n <= std::min(job.dims.NumPATT, job.npatt) ? &job.patt.pattern[std::size_t(n - 1)] : nullptr;
}

// Looks for a dot only after the last slash of either kind, so a dot in a folder name does not
// count: "run.1/data" with ".dat" becomes "run.1/data.dat", while "run/data.int" stays as it is.
// `ext` has to bring its own dot.
std::string With_Extension(const std::string& path, const std::string& ext) {
    const std::size_t slash = path.find_last_of("/\\");
    return path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos ? path + ext : path;
}

// Each label makes two columns, the value and an untitled tick box for its code. Counted from 1,
// label n has its value in column 2n - 1 and its box in column 2n, so the third label uses columns
// 5 and 6. The form snapshot relies on this pairing when it colours a value by its box.
Form_Control Code_Grid(int id, const std::vector<std::string>& labels, const std::string& format, int x, int y,
                       int width) {
    Form_Control g = Form_Item(id, K::Grid, "", x, y, width, 30);
    for (const std::string& label : labels) {
        Grid_Column value, box;
        value.title = label, value.kind = Grid_Column_Kind::Real, value.format = format, value.width = 50;
        box.title = "", box.kind = Grid_Column_Kind::Check_Box, box.width = 12;
        g.columns.push_back(value);
        g.columns.push_back(box);
    }
    return g;
}

Main_Window_Spec Main_Window() {
    Main_Window_Spec s;
    s.title = "Editor of KVC Files";
    s.width = 820;
    s.height = 600;
    // The toolbar uses these command numbers again for the same actions, so a number changed here
    // must change in Main_Toolbar and, where it has a drawn icon, in Picture too. The last entry
    // is a plain command on the bar, not a popup.
    s.menu = {
        Popup("&File", {Command(40006, "&New"), Command(40007, "&Open ..."), Command(40041, "&Close"),
                        Command(40008, "&Save"), Command(40009, "Save &As..."), Command(40036, "&Reload"),
                        Command(40022, "&Print"), Command(40012, "E&xit")}),
        Popup("&Editor",
              {Command(40023, "Input Control File (.KVC)"), Command(40029, "Input Data File (.DAT)"),
               Command(40010, "Instrument Resolution File (.IRF)"), Command(40011, "Numerical Profile File (.SHP)"),
               Command(40019, "Intensity Correction File (.COR)"), Command(40030, "Microstructural File (.MIC)"),
               Command(40037, "Unsaved Input File"), Command(40025, "General Output File (.OUT)"),
               Command(40024, "Summary Information File (.SUM)"), Command(40026, "Background File (.BAC)"),
               Command(40027, "Profile Output File (.SUB)"), Command(40028, "Reflections Output File (.HKL)"),
               Command(40031, "Integrated Intensities File (.INT)"), Command(40032, "Symmetry Output File (.SYM)"),
               Command(40033, "Atom List File (.ATM)"), Command(40034, "Distances/Angles/BVS File (.DIS)"),
               Command(40035, "Fourier Input File (.INP)")}),
        Popup("T&ools", {Command(40038, "Mintary"), Command(40039, "Irvenna"), Command(40013, "Korvel"),
                         Command(40040, "Strativ"), Popup("User Defined", {Command(40043, "Empty")}),
                         Popup("Conversions", {Command(40015, "CIF -> KVC"), Command(40017, "INS -> KVC")})}),
        Popup("&Templates",
              {Command(40018, "Simple Calculations ..."), Command(40045, "Instrumental Resolution File")}),
        Popup("&Help", {Command(40020, "Manual"), Command(40021, "About...")}),
        Command(40005, "E&xit"),
    };
    return s;
}

namespace {

// The toolbar's pictures: a page for the files, a band below it naming the
// file or the program, a green start mark over the programs' bands.
const Picture_Palette Palette = {{'k', 0},
                                 {'w', RGB_Number({255, 255, 255})},
                                 {'g', RGB_Number({150, 150, 150})},
                                 {'r', RGB_Number({200, 30, 30})},
                                 {'G', RGB_Number({20, 150, 40})},
                                 {'b', RGB_Number({30, 80, 200})},
                                 {'y', RGB_Number({250, 200, 60})},
                                 {'o', RGB_Number({220, 110, 20})},
                                 {'p', RGB_Number({130, 50, 160})},
                                 {'c', RGB_Number({0, 130, 150})},
                                 {'n', RGB_Number({120, 70, 30})}};

// A sheet with a folded corner and lines of text, from row 0 to `bottom`.
void Page(Picture_Canvas& p, int bottom) {
    // The steps paint over each other: the sheet and its border come first, then three dots at the
    // upper right are cleared with '.', and the fold is drawn across the gap.
    p.Fill(3, 0, 12, bottom, 'w').Box(3, 0, 12, bottom, 'k');
    p.Dot(11, 0, '.').Dot(12, 0, '.').Dot(12, 1, '.').Line(10, 0, 12, 2, 'k').Line(10, 0, 10, 2, 'k');
    // Stopping before `bottom` - 1 keeps the text lines off the lower border: a sheet with bottom
    // 10 gets lines at rows 3, 5 and 7.
    for (int y = 3; y < bottom - 1; y += 2) p.Line(5, y, 10, y, 'g');
}

// A band across the bottom with a short name on it.
void Band(Picture_Canvas& p, std::string_view name, char colour) {
    // Covers rows 9 to 15 over the full width, hiding whatever was drawn there before.
    p.Fill(0, 9, 15, 15, colour);
    // Centres the name on the 16 columns: a text 11 wide starts at column 2. A name wider than 16
    // would start left of the picture.
    p.Text((16 - Picture_Canvas::Text_Width(name)) / 2, 10, name, 'w');
}

Toolbar_Icon File_Icon(std::string_view name, char colour) {
    Picture_Canvas p;
    p.Colours(Palette);
    // The sheet reaches down to row 10 and the band starts at row 9, so the band must be drawn
    // second to cover the sheet's lower edge.
    Page(p, 10);
    Band(p, name, colour);
    return p.Icon();
}

Toolbar_Icon Program_Icon(std::string_view name, char colour) {
    Picture_Canvas p;
    p.Colours(Palette);
    // Each row starts at column 5 and grows towards the middle: the added lengths for rows 1 to 7
    // are 0, 1, 3, 5, 3, 1 and 0, which makes a triangle pointing right. Multiplying by 5 before
    // dividing by 3 matters, as 5 / 3 alone would be cut to 1. The mark ends above the band.
    for (int y = 1; y <= 7; ++y) p.Line(5, y, 5 + std::min(y - 1, 7 - y) * 5 / 3, y, 'G');  // a start mark
    Band(p, name, colour);
    return p.Icon();
}

// Tries the table of named icons first and then the hand-drawn ones. An id in neither gives the
// icon of an empty canvas, so a new toolbar button needs an entry here unless it takes one of the
// kit's standard pictures.
Toolbar_Icon Picture(int id) {
    // The files' pages and the programs' start marks over their named bands.
    struct Named_Picture {
        int id;
        // True draws a sheet above the band, false a start mark.
        bool file;
        const char* name;
        char colour;
    };
    // A match here returns at once, so a case for the same id in the switch below would not be
    // reached.
    static constexpr Named_Picture named[] = {
        {40023, true, "KVC", 'b'},  {40025, true, "OUT", 'c'},  {40015, true, "CIF", 'o'},
        {40017, true, "INS", 'p'},  {40013, false, "KV", 'r'},  {40039, false, "IRV", 'o'},
        {40040, false, "STR", 'c'}, {40102, false, "JOR", 'p'}, {40038, false, "MNT", 'b'}};
    for (const Named_Picture& n : named)
        if (n.id == id) return n.file ? File_Icon(n.name, n.colour) : Program_Icon(n.name, n.colour);
    // Save as draws on the kit's disk.
    Picture_Canvas p =
        id == 40009 ? Picture_Canvas(Standard_Toolbar_Icon(Standard_Picture::Save)) : Picture_Canvas();
    p.Colours(Palette);
    switch (id) {
        case 40006:  // new: a blank sheet and a plus
            // The sheet goes down to row 15 because no band follows. The green square then covers
            // its lower right corner, and the plus on it has bars two dots thick.
            Page(p, 15);
            p.Fill(8, 9, 15, 15, 'G').Line(9, 11, 14, 11, 'w').Line(9, 12, 14, 12, 'w');
            p.Line(11, 10, 11, 14, 'w').Line(12, 10, 12, 14, 'w');
            break;
        case 40036:  // reload: a turning arrow
            // Two rings of radius 7 and 6 make a thick circle. Its upper right quarter is then
            // cleared with '.', and the arrowhead is drawn into that gap, so it has to come after
            // the clearing.
            p.Ring(7, 8, 7, 'G').Ring(7, 8, 6, 'G').Fill(8, 0, 15, 7, '.');
            p.Fill(8, 0, 8, 4, 'G').Line(9, 0, 11, 2, 'G').Line(9, 4, 11, 2, 'G').Line(9, 1, 10, 2, 'G');
            p.Line(9, 3, 10, 2, 'G').Dot(9, 2, 'G');
            break;
        case 40009:  // save as: the disk with "AS" on a label
            // The label covers the lower right corner of the kit's disk picture, which this canvas
            // started from.
            p.Fill(6, 9, 15, 15, 'y').Box(6, 9, 15, 15, 'k').Text(7, 10, "AS", 'k');
            break;
        case 40020:  // help: a question mark on a blue disc
            p.Disc(7, 7, 7, 'b');
            // The hook and stem end at row 9 and the point below starts at row 11. Row 10 stays
            // blue, which keeps the two apart.
            p.Fill(5, 3, 9, 4, 'w').Fill(9, 4, 10, 7, 'w').Fill(7, 7, 9, 8, 'w').Fill(7, 9, 8, 9, 'w');
            p.Fill(4, 4, 5, 5, 'w').Fill(7, 11, 8, 12, 'w');
            break;
        case 40005:  // exit: an open door and an arrow going out
            // The door comes first, as the arrow's shaft starts inside it at column 6 and runs out
            // to column 14. Each side of the arrowhead is drawn twice, one column apart, to make
            // it thicker.
            p.Fill(1, 1, 8, 15, 'n').Box(1, 1, 8, 15, 'k').Fill(3, 3, 6, 13, 'k');
            p.Fill(6, 7, 14, 8, 'r').Line(14, 7, 11, 4, 'r').Line(14, 8, 11, 11, 'r').Line(13, 7, 10, 4, 'r');
            p.Line(13, 8, 10, 11, 'r');
            break;
        default: break;
    }
    return p.Icon();
}

}  // namespace

Toolbar Main_Toolbar() {
    Toolbar t;
    t.id = 30102;
    // The buttons stand in this order. Entries with id 0 part the groups and get neither a picture
    // nor an icon.
    const std::pair<int, const char*> buttons[] = {
        {40006, "New Data"},        {40036, "Reload Data"},         {40007, "Open Data File"},
        {40008, "Save Data"},       {40009, "Save Data as..."},     {0, ""},
        {40023, "View KVC file"},   {40025, "View Output file"},    {40022, "Print file"},
        {0, ""},                    {40013, "Run Korvel program"},  {40039, "Run Irvenna profram"},
        {40040, "Strativ program"}, {40102, "Jorren Program"},      {40038, "Run Mintary program"},
        {0, ""},                    {40015, "Load CIF file"},       {40017, "Load SHELX file"},
        {0, ""},                    {40020, "Help"},                {0, ""},
        {40005, "Exit of the Tabrell program"}};
    for (const auto& [id, tip] : buttons) {
        Toolbar_Button b;
        b.id = id;
        b.tooltip = tip;
        // Open, Save and Print use the kit's own pictures; the other commands get an icon drawn by
        // Picture.
        if (id == 40007) b.picture = Standard_Picture::Open;
        else if (id == 40008) b.picture = Standard_Picture::Save;
        else if (id == 40022) b.picture = Standard_Picture::Print;
        else if (id != 0) b.icon = Picture(id);
        t.buttons.push_back(b);
    }
    return t;
}

// The form id 181 and the picture id 1287 are also written out in Default_Picture in file_ops.cpp,
// which selects this form and sets its picture, so they must change together.
Form_Template Main_Form() {
    Form_Template t;
    t.id = 181;
    t.caption = "Editor of KVC Files";
    t.width = 540;
    t.height = 330;
    t.controls.push_back(C(1287, K::Picture, "", 8, 8, 150, 150));
    const std::tuple<int, const char*, const char*> rows[] = {
        {1002, "General", "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ..."},
        {1004, "Patterns", "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ..."},
        {1005, "Phases", "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ..."},
        {1030, "Refinement", "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters"},
        {1457, "Constraints", "Constraints definitions, adding, deleting, modifying..."},
        {1006, "Box/Restraints", "Fixing range of parameters, distances, angles, magnetic moments and linear restraints"},
        {1008, "Output", "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS..."}};
    // `y` moves both the button and its description down by 30, from 8 in the first row to 188 in
    // the seventh. `k` numbers the descriptions 2000 to 2006, apart from the ids of their buttons.
    int y = 8, k = 0;
    for (const auto& [id, text, description] : rows) {
        t.controls.push_back(C(id, K::Push_Button, text, 170, y, 70, 16));
        t.controls.push_back(C(2000 + k++, K::Label, description, 248, y, 285, 24));
        y += 30;
    }
    t.controls.push_back(C(1389, K::Label, "", 8, 300, 300, 12));
    return t;
}

// The picture and the first two labels are empty here; only the authors' box has its text in the
// template.
Form_Template About_Form() {
    Form_Template t;
    t.id = 102;
    t.caption = "About...";
    t.width = 220;
    t.height = 140;
    t.controls = {C(1289, K::Picture, "", 8, 8, 40, 40),
                  C(1351, K::Label, "", 60, 10, 150, 12),
                  C(1312, K::Label, "", 60, 26, 150, 12),
                  C(1313, K::Group_Box, "Authors", 8, 56, 204, 50),
                  C(1314, K::Label, "The developers of the Korvel suite", 16, 70, 190, 24),
                  C(1, K::Push_Button, "OK", 80, 115, 60, 16)};
    return t;
}

// The two tab controls hold page ids only. The pages themselves come from Refinement_Pages, and
// the dialog needs both parts.
Form_Template Refinement_Form() {
    Form_Template t;
    t.id = 104;
    t.caption = "Refinement Information";
    t.width = 470;
    t.height = 380;
    t.controls = {C(1044, K::Label, "Cycles of Refinement:", 8, 10, 80, 10),
                  C(1045, K::Integer_Spin, "", 90, 8, 50, 14),
                  C(1048, K::Label, "Forced Termination when  shifts <", 150, 10, 120, 10),
                  C(1049, K::Edit_Field, "", 272, 8, 30, 14),
                  C(1050, K::Label, " x  E.S.D.", 304, 10, 40, 10),
                  C(1056, K::Group_Box, "Relaxation factors", 8, 28, 340, 30),
                  C(1057, K::Label, "Atomic", 14, 42, 30, 10),
                  C(1052, K::Edit_Field, "", 46, 40, 30, 14),
                  C(1058, K::Label, "Anisotropic", 90, 42, 40, 10),
                  C(1054, K::Edit_Field, "", 132, 40, 30, 14),
                  C(1060, K::Label, "Profile", 176, 42, 30, 10),
                  C(1053, K::Edit_Field, "", 208, 40, 30, 14),
                  C(1061, K::Label, "Global", 252, 42, 30, 10),
                  C(1055, K::Edit_Field, "", 284, 40, 30, 14),
                  C(1062, K::Label, "Others:", 8, 66, 30, 10),
                  C(1041, K::Combo_Box, "", 40, 64, 240, 14),
                  C(1059, K::Check_Box, "Bragg R-Factor excluding  reflections limiting excluded regions", 8, 82, 300,
                    12),
                  C(1063, K::Group_Box, "Reflections ordering", 350, 28, 110, 40),
                  C(1212, K::Radio_Button, "Only at the first cycle", 356, 40, 100, 10),
                  C(1213, K::Radio_Button, "Each cycle", 356, 54, 100, 10),
                  C(1051, K::Tab_Control, "", 8, 100, 454, 120),
                  C(1093, K::Tab_Control, "", 8, 225, 454, 120),
                  C(1, K::Push_Button, "OK", 330, 355, 60, 16),
                  C(2, K::Push_Button, "Cancel", 400, 355, 60, 16)};
    // These indexes are places in the list above, counted from 0: 15 is the combo box 1041, 20 the
    // pattern tabs 1051 and 21 the phase tabs 1093. A control inserted or removed before them
    // shifts the places, and the items or pages would land on the wrong control.
    t.controls[15].items = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                            "Local Divergence (Increase Chi**2)"};
    t.controls[20].pages.assign(Pattern_Pages.begin(), Pattern_Pages.end());
    t.controls[21].pages.assign(Phase_Pages.begin(), Phase_Pages.end());
    return t;
}

// Builds 7 pattern pages and then 16 phase pages, each under its id from the arrays. Pages of one
// kind repeat the same control ids, so a control is known only together with its page: 1094 on
// page 124 belongs to pattern 1 and on page 125 to pattern 2.
std::vector<Form_Template> Refinement_Pages() {
    std::vector<Form_Template> pages;
    for (std::size_t k = 0; k < Pattern_Pages.size(); ++k) {
        Form_Template p;
        p.id = Pattern_Pages[k];
        p.caption = "Pattern " + std::to_string(k + 1);
        p.width = 440;
        p.height = 90;
        p.controls = {C(1207, K::Group_Box, "Refinement weighting model", 8, 4, 150, 50),
                      C(1209, K::Radio_Button, "Least Squares", 14, 16, 130, 10),
                      C(1210, K::Radio_Button, "Maximum Likelihood", 14, 28, 130, 10),
                      C(1211, K::Radio_Button, "Unit Weights", 14, 40, 130, 10),
                      C(1095, K::Label, "Reduction factor of number of data points:", 170, 8, 160, 10),
                      C(1094, K::Integer_Spin, "", 334, 6, 50, 14),
                      C(1125, K::Push_Button, "Background", 170, 40, 80, 16),
                      C(1127, K::Push_Button, "Instrumental", 256, 40, 80, 16),
                      C(1126, K::Push_Button, "Micro-Absorption", 342, 40, 90, 16)};
        pages.push_back(p);
    }
    for (std::size_t k = 0; k < Phase_Pages.size(); ++k) {
        Form_Template p;
        p.id = Phase_Pages[k];
        // The caption counts from 1 and the array from 0, so page 263 at index 0 reads "Phase 1".
        p.caption = "Phase " + std::to_string(k + 1);
        p.width = 440;
        p.height = 90;
        p.controls = {C(1034, K::Push_Button, "Atoms", 8, 6, 80, 16),
                      C(1273, K::Push_Button, "Prop. Vectors", 94, 6, 80, 16),
                      C(1271, K::Push_Button, "Profile", 180, 6, 80, 16),
                      C(1346, K::Push_Button, "Micro-Structure", 8, 28, 80, 16),
                      C(1396, K::Push_Button, "Further Parameters", 94, 28, 80, 16),
                      C(1383, K::Push_Button, "HKL Shifts", 180, 28, 80, 16),
                      C(1197, K::Group_Box, "Patterns", 270, 4, 160, 40)};
        // One radio button for each of the seven patterns, with ids 1190 to 1196, so the pattern
        // number is the id less 1189. They stand 21 apart: the seventh starts at 402 and ends at
        // 422, inside the group box that ends at 430. More pattern pages would need more buttons
        // and a wider box.
        for (int i = 1; i <= 7; ++i)
            p.controls.push_back(C(1189 + i, K::Radio_Button, std::to_string(i), 276 + 21 * (i - 1), 20, 20, 10));
        pages.push_back(p);
    }
    return pages;
}

}  // namespace Tabrell
