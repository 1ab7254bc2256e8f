// The preferences dialog: one tabbed form whose pages edit the current
// preferences. Colours and list choices go to a working copy first; texts,
// sizes and check boxes stay in the controls; Apply takes both into the
// current preferences, the save buttons write only what was applied.
#include <algorithm>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_Text::Fixed_Text;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
namespace fs = std::filesystem;

// Builds the tabbed preferences form, fills it and answers its messages until Exit or a close
// request. Preferences_Dialog loads the forms from Pages and passes messages to a Dialog_State,
// whose working copy takes colours, line styles and widths, while titles, marker types and sizes
// wait in the controls for Apply. A control is reached by its number on the form selected last, so
// a page must be selected before its fields are touched. The tables tie control numbers to
// settings and are shared by building, filling and applying. Paths picked with a chooser button
// skip the working copy and go into the configuration at once.
constexpr int Dialog = 115, Tab = 1075;

// Packs a colour with red in the lowest byte: Rgb(255, 0, 0) is 255, Rgb(0, 255, 0) is 65280 and
// Rgb(0, 0, 255) is 16711680. The stored preferences hold this form, so a chosen colour passes
// through here before it is kept. The parts are not checked and must lie in 0 to 255, or they
// spill into the next one.
long Rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

// Colour buttons, their labels and the working-copy value each edits.
struct Colour_Button {
    // Control numbers are looked up together with their page: Labels selects the page before it
    // colours the label, and Colour wants both page and button to match.
    int page, button, label;
    // Returns a reference, so one entry serves both for showing the colour and for replacing it. A
    // function is used because a pointer to member cannot reach a nested value such as
    // Title_Font.colour or one element of Surface_Colours.
    long& (*value)(Preferences&);
};
// A colour added here is shown by Labels and edited by Colour without further code, but it reaches
// the current preferences only if an Apply method copies it as well. The button and label must
// also be placed on the page in Pages.
const Colour_Button Colour_Buttons[] = {
    {111, 1059, 1057, [](Preferences& p) -> long& { return p.Graph_Back_Colour; }},
    {111, 1060, 1058, [](Preferences& p) -> long& { return p.Graph_Fore_Colour; }},
    {111, 1078, 1077, [](Preferences& p) -> long& { return p.Title_Font.colour; }},
    {111, 1084, 1083, [](Preferences& p) -> long& { return p.LabelX_Font.colour; }},
    {111, 1090, 1292, [](Preferences& p) -> long& { return p.LabelY_Font.colour; }},
    {111, 1096, 1095, [](Preferences& p) -> long& { return p.ScaleX_Font.colour; }},
    {111, 1102, 1101, [](Preferences& p) -> long& { return p.ScaleY_Font.colour; }},
    {112, 1074, 1073, [](Preferences& p) -> long& { return p.Graph3D_Background; }},
    {113, 1071, 1069, [](Preferences& p) -> long& { return p.QV_Back_Colour; }},
    {113, 1072, 1070, [](Preferences& p) -> long& { return p.QV_Fore_Colour; }},
    {114, 1065, 1061, [](Preferences& p) -> long& { return p.Surface_Colours[0]; }},
    {114, 1066, 1062, [](Preferences& p) -> long& { return p.Surface_Colours[1]; }},
    {114, 1067, 1063, [](Preferences& p) -> long& { return p.Surface_Colours[2]; }},
    {114, 1068, 1064, [](Preferences& p) -> long& { return p.Surface_Colours[3]; }},
    {125, 1277, 1273, [](Preferences& p) -> long& { return p.Contour_Colours[0]; }},
    {125, 1278, 1274, [](Preferences& p) -> long& { return p.Contour_Colours[1]; }},
    {125, 1279, 1275, [](Preferences& p) -> long& { return p.Contour_Colours[2]; }},
    {125, 1280, 1276, [](Preferences& p) -> long& { return p.Contour_Colours[3]; }},
    {117, 1255, 1251, [](Preferences& p) -> long& { return p.Ycalc_Style.colour; }},
    {117, 1254, 1250, [](Preferences& p) -> long& { return p.Ydif_Style.colour; }},
    {117, 1256, 1252, [](Preferences& p) -> long& { return p.Refl_Colour; }},
    {117, 1398, 1399, [](Preferences& p) -> long& { return p.Excl_Colour; }}};

// The text groups of page 111: position (none for the scales), font,
// style and size controls, and which list of positions they offer.
enum class Places { None, Across, Y_Label, Legend };
// A position of 0 means that the group has no position box; Pages, Fill_Fonts and Apply_Fonts all
// test for it before they use the number.
struct Font_Group {
    Font_Setting Preferences::*value;
    int position, font, style, size;
    Places places;
};
// The order counts: Pages walks this table by index beside its own lists of colour controls and
// captions, so a group moved or inserted here must be moved or inserted there too.
const Font_Group Font_Groups[] = {{&Preferences::Title_Font, 1080, 1079, 1081, 1088, Places::Across},
                                  {&Preferences::LabelX_Font, 1085, 1086, 1087, 1296, Places::Across},
                                  {&Preferences::LabelY_Font, 1091, 1092, 1093, 1298, Places::Y_Label},
                                  {&Preferences::Legend_Font, 1302, 1303, 1295, 1297, Places::Legend},
                                  {&Preferences::ScaleX_Font, 0, 1294, 1099, 1100, Places::None},
                                  {&Preferences::ScaleY_Font, 0, 1104, 1105, 1304, Places::None}};
// These lists are stored by item number from 1, so their order is part of the saved preferences.
// Fill_Fonts clamps to their lengths, 4 fonts and 9 styles; a longer list needs a wider clamp
// there.
const std::vector<std::string> Font_Names = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> Style_Names = {"Normal", "Bold",  "Italic", "Underline", "Opaque",
                                              "B+I",    "B+I+U", "I+U",    "B+U"};
const std::vector<std::string> Across_Places = {"-none-", "Left", "Centre", "Right"};
// Ten items against four in the other two position lists; Fill_Fonts picks its upper limit by the
// same distinction.
const std::vector<std::string> Y_Places = {" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                           "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> Legend_Places = {"No leyend", "In left", "In right", "Out right"};

// The twelve curve rows of page 116: line-colour button and label, line
// style, pen width, marker-colour button and label, marker type and size,
// Match.
struct Curve_Row_Ids {
    // The numbers follow no regular step from row to row, so a control's row is found by searching
    // the table and not by arithmetic.
    int line_button, line_label, style, width, marker_button, marker_label, marker, size, match;
};
constexpr Curve_Row_Ids Curve_Rows[12] = {{1187, 1107, 1108, 1109, 1199, 1110, 1213, 1082, 1114},
                                          {1191, 1115, 1205, 1209, 1200, 1116, 1214, 1089, 1117},
                                          {1195, 1118, 1206, 1210, 1201, 1119, 1215, 1094, 1120},
                                          {1196, 1121, 1122, 1123, 1202, 1124, 1216, 1097, 1125},
                                          {1197, 1126, 1207, 1211, 1203, 1127, 1217, 1106, 1128},
                                          {1198, 1129, 1208, 1212, 1204, 1130, 1131, 1132, 1133},
                                          {1139, 1134, 1135, 1136, 1140, 1137, 1218, 1138, 1141},
                                          {1143, 1142, 1144, 1145, 1147, 1182, 1148, 1149, 1150},
                                          {1152, 1151, 1153, 1154, 1156, 1146, 1157, 1158, 1159},
                                          {1161, 1160, 1162, 1163, 1165, 1155, 1166, 1167, 1168},
                                          {1170, 1169, 1171, 1172, 1174, 1164, 1175, 1176, 1177},
                                          {1179, 1178, 1180, 1181, 1183, 1173, 1184, 1185, 1186}};
// The row below the twelve, which sets one property for all curves at once. It has no size control
// and no Match box.
constexpr int All_Line_Colour = 1188, All_Style = 1189, All_Width = 1190, All_Marker_Colour = 1192,
              All_Marker = 1193;
// Item 1 is "no line" and stands for the stored style -1, item 2 for style 0, up to item 6 for
// style 4. Stored style and item number therefore differ by 2.
const std::vector<std::string> Line_Styles = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> Widths = {"1", "2", "3", "4", "5"};
const std::vector<std::string> Markers = {"-none-",  "circle",  "custom1", "custom2",
                                          "custom3", "custom4", "custom5", "custom6"};
// Without a "no line" entry the stored style is the item number less 1, where the curve rows take
// off 2; the two conversions must not be mixed.
const std::vector<std::string> Prf_Line_Styles = {"Solid", "Dotted", "Dashed", "DotDash"};

// The calculated and difference curves of page 117: colour, line style,
// pen width, marker and marker-size controls.
struct Prf_Curve_Ids {
    // Points at the whole style inside a Preferences object, so the same entry can be applied to
    // the working copy and to the current preferences.
    Prf_Curve_Style Preferences::*value;
    int style, width, marker, size;
};
const Prf_Curve_Ids Prf_Curves[] = {{&Preferences::Ycalc_Style, 1243, 1242, 1244, 1194},
                                    {&Preferences::Ydif_Style, 1249, 1248, 1247, 1245}};

// The environment page's texts: field, the setting, its length (0: a
// folder or program, kept whole), the chooser's button and title (folder
// chooser for the suite folder).
struct Program_Field {
    // A button of 0 marks a text that is only typed; Pages then adds no button and the message
    // loop skips the entry, so its null title is not used.
    int field, button;
    std::string Config::* value;
    std::size_t length;
    const char* title;
};
// Pages places the fields from top to bottom in this order, 15 units apart, and puts the two check
// boxes under the last one. A new entry thus moves the check boxes down and is filled and applied
// by the same loops.
const Program_Field Program_Fields[] = {
    {1232, 1237, &Config::Suite_Folder, 0, "Select Korvel Directory"},
    {1563, 1564, &Config::Korvel_Exe, 0, "Select Korvel Executable file"},
    {1233, 1238, &Config::Text_Editor, 0, "Select text editor program"},
    {1234, 1239, &Config::Web_Browser, 0, "Select web navigator program"},
    {1387, 1388, &Config::PDF_Reader, 0, "Select PDF reader program"},
    {1389, 1390, &Config::CIF_Viewer, 0, "Select CIF viewer program"},
    {1391, 1392, &Config::PS_Viewer, 0, "Select PS viewer program"},
    {1645, 1646, &Config::Compression_Program, 0, "Select Compression program"},
    {1576, 0, &Config::Console_Prefix, 30, nullptr}};

// A path chosen or typed is kept whole: cut, it would name another program.
std::string Field_Text(const Program_Field& f, const std::string& text) {
    // Both ways of setting a path come through here, the typed text in Apply and the chosen file
    // in Choose_Program, so the same rule of length holds for both.
    return f.length == 0 ? Trim_Right(text) : Fixed_Text(text, f.length);
}

// "Palette A": the first g custom colours for a number of levels g.
std::vector<long> Palette_A(int g) {
    // Each of the five lists has exactly as many colours as the level count it is meant for, and
    // each ends in red for the highest level.
    const std::vector<long> p4 = {Rgb(255, 255, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 0, 0)};
    const std::vector<long> p8 = {Rgb(255, 255, 192), Rgb(255, 255, 0), Rgb(192, 255, 0), Rgb(0, 255, 0),
                                  Rgb(0, 128, 128),   Rgb(0, 0, 255),   Rgb(128, 0, 128), Rgb(255, 0, 0)};
    const std::vector<long> p12 = {Rgb(255, 255, 255), Rgb(255, 255, 162), Rgb(255, 255, 0), Rgb(212, 255, 0),
                                   Rgb(150, 255, 0),   Rgb(0, 255, 0),     Rgb(0, 192, 64),  Rgb(0, 128, 128),
                                   Rgb(0, 0, 255),     Rgb(64, 0, 192),    Rgb(128, 0, 128), Rgb(255, 0, 0)};
    // Takes the first eight colours of the 12-level list, white to blue-green, and replaces its
    // last four by the eight that follow, which makes 16.
    std::vector<long> p16(p12.begin(), p12.begin() + 8);
    for (long c : {Rgb(200, 193, 255), Rgb(0, 169, 255), Rgb(0, 0, 255), Rgb(100, 0, 115), Rgb(170, 0, 153),
                   Rgb(255, 0, 137), Rgb(100, 0, 115), Rgb(255, 0, 0)})
        p16.push_back(c);
    // The 16 colours and four more, 20 in all.
    std::vector<long> p20 = p16;
    for (long c : {Rgb(170, 0, 153), Rgb(255, 0, 137), Rgb(100, 0, 115), Rgb(255, 0, 0)}) p20.push_back(c);
    // Picks the shortest list that covers g: 8 gives the 8-colour list, 12 the 12-colour one, and
    // anything above 16 the 20-colour one. For a g that is a multiple of 4 from 4 to 20 the size
    // equals g.
    return g <= 4 ? p4 : g <= 8 ? p8 : g <= 12 ? p12 : g <= 16 ? p16 : p20;
}

// Gives the pages one common size, a little smaller than the 390 by 260 tab control that holds
// them.
Form_Template Page(int id, std::string caption) {
    Form_Template t;
    t.id = id;
    t.caption = std::move(caption);
    t.width = 380;
    t.height = 250;
    return t;
}

// The page numbers made here must be those named in the tab control of Preferences_Dialog, and the
// controls must carry the numbers used in the tables above, since filling and applying find them
// by number alone.
std::vector<Form_Template> Pages() {
    std::vector<Form_Template> pages;
    Form_Template p111 = Page(111, "Graph 2D");
    p111.controls = {Form_Ctl(1059, Form_Control_Kind::Push_Button, "Color", 5, 5, 40, 12),
                     Form_Ctl(1057, Form_Control_Kind::Label, "Frame background", 50, 7, 80, 10),
                     Form_Ctl(1060, Form_Control_Kind::Push_Button, "Color", 5, 20, 40, 12),
                     Form_Ctl(1058, Form_Control_Kind::Label, "Frame foreground", 50, 22, 80, 10),
                     Form_Ctl(1301, Form_Control_Kind::Edit_Field, "Single", 5, 40, 200, 12),
                     Form_Ctl(1283, Form_Control_Kind::Edit_Field, "Multi", 5, 55, 200, 12)};
    // The text groups: colour, position, font, style and size in a row.
    {
        // Runs parallel to Font_Groups and repeats the button and label numbers of Colour_Buttons.
        // The pair of zeros is the legend, which has no colour of its own to edit.
        const int colour_ids[6][2] = {{1078, 1077}, {1084, 1083}, {1090, 1292},
                                      {0, 0},       {1096, 1095}, {1102, 1101}};
        const char* names[6] = {"Title", "X label", "Y label", "Legend", "X scale", "Y scale"};
        int y = 75;
        for (int k = 0; k < 6; ++k, y += 16) {
            const Font_Group& f = Font_Groups[k];
            if (colour_ids[k][0]) {
                p111.controls.push_back(
                    Form_Ctl(colour_ids[k][0], Form_Control_Kind::Push_Button, "Color", 5, y, 30, 12));
                p111.controls.push_back(
                    Form_Ctl(colour_ids[k][1], Form_Control_Kind::Label, names[k], 38, y + 2, 40, 10));
            } else {
                // The legend's caption gets number 0 because no other code addresses it; the other
                // captions need numbers so that Labels can show the chosen colour in them.
                p111.controls.push_back(Form_Ctl(0, Form_Control_Kind::Label, names[k], 38, y + 2, 40, 10));
            }
            if (f.position) {
                Form_Control c = Form_Ctl(f.position, Form_Control_Kind::Combo_Box, {}, 80, y, 70, 60);
                // The list offered must fit the limit used in Fill_Fonts: ten places for the y
                // label, four for the rest.
                c.items = f.places == Places::Y_Label  ? Y_Places
                          : f.places == Places::Legend ? Legend_Places
                                                       : Across_Places;
                p111.controls.push_back(c);
            }
            Form_Control font = Form_Ctl(f.font, Form_Control_Kind::Combo_Box, {}, 155, y, 80, 60);
            font.items = Font_Names;
            p111.controls.push_back(font);
            Form_Control style = Form_Ctl(f.style, Form_Control_Kind::Combo_Box, {}, 240, y, 60, 60);
            style.items = Style_Names;
            p111.controls.push_back(style);
            p111.controls.push_back(Form_Ctl(f.size, Form_Control_Kind::Integer_Spin, {}, 305, y, 35, 12));
        }
        // The scale formats are not offered.
        p111.controls.push_back(Form_Ctl(1098, Form_Control_Kind::Combo_Box, {}, 345, 155, 30, 60));
        // Both format boxes get no items, and Fill_Fonts disables them by number; taking them out
        // of the page means taking out those two calls as well.
        p111.controls.push_back(Form_Ctl(1103, Form_Control_Kind::Combo_Box, {}, 345, 171, 30, 60));
    }
    pages.push_back(p111);
    Form_Template p112 = Page(112, "Plot 3D");
    p112.controls = {Form_Ctl(1284, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1074, Form_Control_Kind::Push_Button, "Change", 5, 25, 40, 12),
                     Form_Ctl(1073, Form_Control_Kind::Label, "Background", 50, 27, 80, 10)};
    pages.push_back(p112);
    Form_Template p113 = Page(113, "Quick view PRF");
    p113.controls = {Form_Ctl(1071, Form_Control_Kind::Push_Button, "Color", 5, 5, 40, 12),
                     Form_Ctl(1069, Form_Control_Kind::Label, "Background", 50, 7, 80, 10),
                     Form_Ctl(1072, Form_Control_Kind::Push_Button, "Color", 5, 20, 40, 12),
                     Form_Ctl(1070, Form_Control_Kind::Label, "Foreground", 50, 22, 80, 10)};
    pages.push_back(p113);
    Form_Template p114 = Page(114, "Plot 3D surface");
    p114.controls = {Form_Ctl(1287, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1222, Form_Control_Kind::Combo_Box, "Type graph", 5, 25, 200, 60)};
    // The items go to the control added last, so the "Type graph" box must stay at the end of the
    // list above.
    p114.controls.back().items = {"Graduated contouring, smooth shading", "Uniform colour", "Graduated colour",
                                  "Variable"};
    {
        const char* names[4] = {"Background", "Lattice", "Minimum Z", "Maximum Z"};
        // Button and label numbers count up with k and have to agree with the page 114 entries of
        // Colour_Buttons: k = 2, "Minimum Z", is button 1067 and label 1063, which edit
        // Surface_Colours[2].
        for (int k = 0; k < 4; ++k) {
            p114.controls.push_back(
                Form_Ctl(1065 + k, Form_Control_Kind::Push_Button, "Color", 5, 45 + 15 * k, 40, 12));
            p114.controls.push_back(
                Form_Ctl(1061 + k, Form_Control_Kind::Label, names[k], 50, 47 + 15 * k, 80, 10));
        }
    }
    pages.push_back(p114);
    Form_Template p116 = Page(116, "Lines and markers");
    // Sets the items together with the control, so each list box of this page and the next is made
    // in one call.
    auto combo = [](int id, const std::vector<std::string>& items, int x, int y, int w) {
        Form_Control c = Form_Ctl(id, Form_Control_Kind::Combo_Box, {}, x, y, w, 60);
        c.items = items;
        return c;
    };
    for (int r = 0; r < 12; ++r) {
        const Curve_Row_Ids& c = Curve_Rows[r];
        const int y = 5 + 15 * r;
        p116.controls.push_back(
            Form_Ctl(c.line_button, Form_Control_Kind::Push_Button, std::to_string(r + 1), 5, y, 20, 12));
        p116.controls.push_back(Form_Ctl(c.line_label, Form_Control_Kind::Label, "    ", 28, y + 2, 14, 10));
        p116.controls.push_back(combo(c.style, Line_Styles, 45, y, 60));
        p116.controls.push_back(combo(c.width, Widths, 110, y, 30));
        p116.controls.push_back(
            Form_Ctl(c.marker_button, Form_Control_Kind::Push_Button, "C", 145, y, 16, 12));
        p116.controls.push_back(
            Form_Ctl(c.marker_label, Form_Control_Kind::Label, "    ", 164, y + 2, 14, 10));
        p116.controls.push_back(combo(c.marker, Markers, 182, y, 60));
        p116.controls.push_back(Form_Ctl(c.size, Form_Control_Kind::Integer_Spin, {}, 247, y, 30, 12));
        p116.controls.push_back(Form_Ctl(c.match, Form_Control_Kind::Check_Box, "Match", 282, y + 1, 40, 10));
    }
    {
        // The position of a thirteenth row, y = 185, directly below the twelve curves.
        const int y = 5 + 15 * 12;
        // The leading dashes are the resting state of the row and mean "change nothing". They push
        // the real items one place down, which Curves_Changed takes off again.
        std::vector<std::string> all_styles{"------"}, all_widths{"---"}, all_markers{"--------"};
        all_styles.insert(all_styles.end(), Line_Styles.begin(), Line_Styles.end());
        all_widths.insert(all_widths.end(), Widths.begin(), Widths.end());
        all_markers.insert(all_markers.end(), Markers.begin(), Markers.end());
        p116.controls.push_back(
            Form_Ctl(All_Line_Colour, Form_Control_Kind::Push_Button, "Same color", 5, y, 38, 12));
        p116.controls.push_back(combo(All_Style, all_styles, 45, y, 60));
        p116.controls.push_back(combo(All_Width, all_widths, 110, y, 30));
        p116.controls.push_back(
            Form_Ctl(All_Marker_Colour, Form_Control_Kind::Push_Button, "Same color", 140, y, 38, 12));
        p116.controls.push_back(combo(All_Marker, all_markers, 182, y, 60));
    }
    pages.push_back(p116);
    Form_Template p117 = Page(117, "Profile PRF");
    p117.controls = {Form_Ctl(1240, Form_Control_Kind::Label, "---", 60, 5, 40, 10),
                     Form_Ctl(1241, Form_Control_Kind::Label, "--- No file PRF loaded --", 160, 5, 200, 10)};
    {
        const int colour_ids[3][2] = {{1255, 1251}, {1254, 1250}, {1256, 1252}};
        const char* names[3] = {"Calculated", "Difference", "Reflections"};
        for (int k = 0; k < 3; ++k) {
            const int y = 22 + 16 * k;
            p117.controls.push_back(
                Form_Ctl(colour_ids[k][0], Form_Control_Kind::Push_Button, "Color", 5, y, 30, 12));
            p117.controls.push_back(
                Form_Ctl(colour_ids[k][1], Form_Control_Kind::Label, names[k], 38, y + 2, 50, 10));
            // The first two rows are the calculated and difference curves, in the order of
            // Prf_Curves. The reflections have no line style or marker, only the pen width 1253.
            if (k < 2) {
                const Prf_Curve_Ids& c = Prf_Curves[k];
                p117.controls.push_back(combo(c.style, Prf_Line_Styles, 90, y, 60));
                p117.controls.push_back(combo(c.width, Widths, 155, y, 30));
                p117.controls.push_back(combo(c.marker, Markers, 190, y, 60));
                p117.controls.push_back(
                    Form_Ctl(c.size, Form_Control_Kind::Integer_Spin, {}, 255, y, 30, 12));
            } else {
                p117.controls.push_back(combo(1253, Widths, 155, y, 30));
            }
        }
        p117.controls.push_back(
            Form_Ctl(1260, Form_Control_Kind::Check_Box, "Enable Live mode  Reflexions", 5, 75, 150, 10));
        p117.controls.push_back(
            Form_Ctl(1394, Form_Control_Kind::Check_Box, "Show exclude regions", 5, 95, 120, 10));
        p117.controls.push_back(Form_Ctl(1398, Form_Control_Kind::Push_Button, "Color", 130, 94, 30, 12));
        p117.controls.push_back(Form_Ctl(1399, Form_Control_Kind::Label, "    ", 165, 96, 14, 10));
        p117.controls.push_back(
            Form_Ctl(1396, Form_Control_Kind::Check_Box, "Match color with foreground", 5, 110, 150, 10));
        p117.controls.push_back(
            Form_Ctl(1395, Form_Control_Kind::Check_Box, "Ignore exclude region at sides", 5, 125, 150, 10));
        p117.controls.push_back(
            Form_Ctl(1397, Form_Control_Kind::Check_Box, "Hide negative values", 5, 140, 150, 10));
    }
    pages.push_back(p117);
    Form_Template p118 = Page(118, "Environment");
    int y = 5;
    for (const Program_Field& f : Program_Fields) {
        p118.controls.push_back(Form_Ctl(f.field, Form_Control_Kind::Edit_Field, {}, 5, y, 280, 12));
        // Button 1237 belongs to the suite folder, the one entry that is searched as a folder;
        // Choose_Program makes the same distinction.
        if (f.button)
            p118.controls.push_back(Form_Ctl(f.button, Form_Control_Kind::Push_Button,
                                             f.button == 1237 ? "Search..." : "Select...", 290, y, 50, 12));
        y += 15;
    }
    p118.controls.push_back(Form_Ctl(1235, Form_Control_Kind::Check_Box, "Always save context", 5, y, 150, 10));
    p118.controls.push_back(Form_Ctl(1236, Form_Control_Kind::Check_Box, "Use internal text editor", 160, y, 150, 10));
    pages.push_back(p118);
    Form_Template p125 = Page(125, "Plot 2D contour");
    p125.controls = {Form_Ctl(1286, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1281, Form_Control_Kind::Combo_Box, "Type graph", 5, 20, 200, 60),
                     Form_Ctl(1442, Form_Control_Kind::Combo_Box, "# Levels", 5, 35, 60, 60),
                     Form_Ctl(1484, Form_Control_Kind::Integer_Spin, "Granularity", 80, 35, 40, 12),
                     Form_Ctl(1506, Form_Control_Kind::Push_Button, "Palette A", 130, 35, 50, 12),
                     Form_Ctl(1740, Form_Control_Kind::Check_Box, "Apply Saturation Value", 5, 200, 120, 10),
                     Form_Ctl(1741, Form_Control_Kind::Edit_Field, "Saturation Value (counts)", 130, 200, 60, 12)};
    // The two lists are attached by place in the list above: index 1 is the graph type 1281 and
    // index 2 the number of levels 1442. A control put in before them would shift the items to the
    // wrong one.
    p125.controls[1].items = {"Line base - fine", "Line base - gross", "Fill base - granulated", "Fill base - smooth",
                              "Fill custom - granulated"};
    // Item k stands for 4 * k levels, which Fill and Field_Changed rely on when they divide or
    // multiply by 4.
    p125.controls[2].items = {"4", "8", "12", "16", "20"};
    {
        const char* names[4] = {"Background", "Foreground", "Minimum Z", "Maximum Z"};
        for (int k = 0; k < 4; ++k) {
            p125.controls.push_back(
                Form_Ctl(1277 + k, Form_Control_Kind::Push_Button, "Color", 5, 90 + 15 * k, 40, 12));
            p125.controls.push_back(
                Form_Ctl(1273 + k, Form_Control_Kind::Label, names[k], 50, 92 + 15 * k, 80, 10));
        }
    }
    // Twenty buttons, 1464 to 1483, and their labels, 1444 to 1463, in step with the entries 0 to
    // 19 of Contour_Palette. Custom_Scale and Colour compute the numbers from the same bases.
    for (int n = 0; n < 20; ++n) {
        p125.controls.push_back(Form_Ctl(1464 + n, Form_Control_Kind::Push_Button, "C", 5 + 18 * n, 55, 16, 12));
        p125.controls.push_back(Form_Ctl(1444 + n, Form_Control_Kind::Label, {}, 5 + 18 * n, 70, 16, 10));
    }
    pages.push_back(p125);
    return pages;
}

// Lives for one run of the dialog and refers to the caller's kit and state, which must outlast it.
// Edits held in `work` are lost when the dialog ends unless Apply has copied them.
struct Dialog_State {
    Kit& kit;
    S_State& s;
    Preferences work;  // the working copy

    // Shows every colour of the working copy on its label. It moves from page to page and ends
    // with the main form selected, so a caller that goes on with a page must select that page
    // again.
    void Labels() {
        for (const Colour_Button& b : Colour_Buttons) {
            kit.Form_Select(b.page);
            kit.Form_Text_Colour(b.label, LTCX_UI::Colour_From_RGB(b.value(work)));
        }
        kit.Form_Select(116);
        for (int r = 0; r < 12; ++r) {
            const Curve_Style_Row& c = work.Curve_Style[std::size_t(r)];
            kit.Form_Text_Colour(Curve_Rows[r].line_label, LTCX_UI::Colour_From_RGB(c.line_colour));
            kit.Form_Text_Colour(Curve_Rows[r].marker_label, LTCX_UI::Colour_From_RGB(c.marker_colour));
        }
        Custom_Scale();
        kit.Form_Select(Dialog);
    }
    // The custom colours of the contour page follow its number of levels.
    void Custom_Scale() {
        kit.Form_Select(125);
        const int levels = work.Contour_Levels;
        for (int n = 1; n <= 20; ++n) {
            // Colours are switched on in blocks of four: for n = 9 the block needs (9 - 1) / 4 + 1
            // = 3 times 4, so 12 levels or more. With 8 levels, colours 1 to 8 are on and 9 to 20
            // are off.
            const bool on = n <= 4 || levels >= 4 * ((n - 1) / 4 + 1);
            kit.Form_Field_State(1463 + n, on ? LTCX_UI::Field_State::Enabled : LTCX_UI::Field_State::Disabled);
            // Grey is only shown for a colour that is off; the palette entry keeps its value and
            // comes back when the number of levels is raised again.
            const long c = on ? work.Contour_Palette[std::size_t(n - 1)] : Rgb(192, 192, 192);
            kit.Form_Text_Colour(1443 + n, LTCX_UI::Colour_From_RGB(c));
        }
    }
    // Every page from the current preferences; the working copy anew.
    void Fill() {
        // A reference, so the two corrections below change the current preferences themselves,
        // even if Apply is never pressed.
        Preferences& p = s.prefs;
        // The number of levels is a multiple of 4 from 4 to 20; the
        // granularity 3 to 50; stored values outside are forced in.
        p.Contour_Levels = std::clamp(p.Contour_Levels, 4, 20) / 4 * 4;
        p.Contour_Granularity = std::clamp(p.Contour_Granularity, 3, 50);
        // Must come after the corrections and before the first fill method: Fill_Curves,
        // PutFieldSubD_Pref_PRF and Labels show the working copy and not the current preferences.
        // Unapplied edits are dropped here.
        work = p;
        const Config& c = s.config;
        Fill_Curves();
        PutFieldSubD_Pref_PRF();
        kit.Form_Select(111);
        kit.Form_Put_Text(1301, p.Graph2D_Single_Title);
        kit.Form_Put_Text(1283, p.Graph2D_Title);
        Fill_Fonts();
        kit.Form_Select(112);
        kit.Form_Put_Text(1284, p.Graph3D_Title);
        kit.Form_Select(114);
        kit.Form_Put_Text(1287, p.Surface_Title);
        // The clamp only chooses the item to show. The working copy keeps its number until
        // Field_Changed takes a new choice, and Apply copies that number.
        kit.Form_Put_Option(1222, std::clamp(p.Surface_Type, 1, 4));
        kit.Form_Select(118);
        for (const Program_Field& f : Program_Fields) kit.Form_Put_Text(f.field, c.*f.value);
        kit.Form_Put_Check(1235, p.Always_Save_Context);
        kit.Form_Put_Check(1236, p.Use_Internal_Editor);
        Editor_State();
        kit.Form_Select(125);
        kit.Form_Put_Text(1286, p.Contour_Title);
        kit.Form_Put_Option(1281, std::clamp(p.Contour_Type, 1, 5));
        // The item number is the level count over 4, so 12 levels select item 3. This needs the
        // count already brought to 4 to 20 above.
        kit.Form_Put_Option(1442, p.Contour_Levels / 4);
        kit.Form_Integer_Range(1484, 3, 50);
        kit.Form_Put_Integer(1484, p.Contour_Granularity);
        if (p.Contour_Saturation) {
            kit.Form_Put_Check(1740, true);
            kit.Form_Put_Real(1741, p.Contour_Saturation_Value, "(F9.1)");
        }
        // Comes last because it needs the finished working copy and leaves the main form selected.
        Labels();
    }
    // The path of an external editor and its chooser are of use only while the internal editor is
    // off. The flag is read from the current preferences and not from the working copy, because
    // Field_Changed stores this check box there directly.
    void Editor_State() {
        kit.Form_Select(118);
        const auto st = s.prefs.Use_Internal_Editor ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled;
        kit.Form_Field_State(1233, st);
        kit.Form_Field_State(1238, st);
    }
    // ---- page 111: the text groups
    void Fill_Fonts() {
        const Preferences& p = s.prefs;
        kit.Form_Select(111);
        for (const Font_Group& g : Font_Groups) {
            const Font_Setting& f = p.*g.value;
            // The limit must equal the number of items Pages offered. Groups without a position
            // box also get the 4, but the test on the next line keeps it unused.
            const int places = g.places == Places::Y_Label ? 10 : 4;
            if (g.position) kit.Form_Put_Option(g.position, std::clamp(f.position, 1, places));
            kit.Form_Put_Option(g.font, std::clamp(f.font, 1, 4));
            kit.Form_Put_Option(g.style, std::clamp(f.style, 1, 9));
            // The size is shown as stored, without a clamp; Apply_Fonts checks on the way back
            // that it is above 0.
            kit.Form_Put_Integer(g.size, f.size);
        }
        kit.Form_Field_State(1098, LTCX_UI::Field_State::Disabled);
        kit.Form_Field_State(1103, LTCX_UI::Field_State::Disabled);
    }
    void Apply_Fonts() {
        Preferences& p = s.prefs;
        kit.Form_Select(111);
        for (const Font_Group& g : Font_Groups) {
            Font_Setting& f = p.*g.value;
            // Position, font and style are read from the controls, as no change message carries
            // them to the working copy. A result below 1 is stored as 1, the first item, so the
            // stored number still names an entry.
            if (g.position) f.position = std::max(kit.Form_Get_Option(g.position), 1);
            f.font = std::max(kit.Form_Get_Option(g.font), 1);
            f.style = std::max(kit.Form_Get_Option(g.style), 1);
            int size = f.size;
            // The old size stands when the field cannot be read or holds 0 or less.
            if (kit.Form_Get_Integer(g.size, size) && size > 0) f.size = size;
        }
        kit.Form_Read_Failed();
        // Colours come from the working copy, since the labels only display them. The legend is
        // not among the five because it has no colour button.
        for (Font_Setting Preferences::*f :
             {&Preferences::Title_Font, &Preferences::LabelX_Font, &Preferences::LabelY_Font,
              &Preferences::ScaleX_Font, &Preferences::ScaleY_Font})
            (p.*f).colour = (work.*f).colour;
    }
    // ---- page 116: the twelve curve rows
    void Match_Row(int r) {
        Curve_Style_Row& c = work.Curve_Style[std::size_t(r)];
        kit.Form_Field_State(Curve_Rows[r].marker_button, c.marker_follows_line
                                                              ? LTCX_UI::Field_State::Disabled
                                                              : LTCX_UI::Field_State::Enabled);
        if (c.marker_follows_line) c.marker_colour = c.line_colour;
    }
    // Style -1 draws no line, so its pen width is locked. Relies on the caller to have selected
    // page 116 and to have put the new style in the working copy first.
    void Width_State(int r) {
        kit.Form_Field_State(Curve_Rows[r].width, work.Curve_Style[std::size_t(r)].line_style == -1
                                                      ? LTCX_UI::Field_State::Disabled
                                                      : LTCX_UI::Field_State::Enabled);
    }
    void Fill_Curves() {
        kit.Form_Select(116);
        for (int r = 0; r < 12; ++r) {
            const Curve_Row_Ids& id = Curve_Rows[r];
            const Curve_Style_Row& c = work.Curve_Style[std::size_t(r)];
            // The stored style runs from -1 to 4 and the items from 1 to 6: -1 selects "-None-"
            // and 0 selects "Solid".
            kit.Form_Put_Option(id.style, std::clamp(c.line_style + 2, 1, 6));
            kit.Form_Put_Option(id.width, std::clamp(c.line_pitch, 1, 5));
            // Can follow at once, as it looks at the working copy and not at the style box just
            // set.
            Width_State(r);
            kit.Form_Put_Check(id.match, c.marker_follows_line);
            Match_Row(r);
            kit.Form_Put_Option(id.marker, std::clamp(c.marker_type, 1, 8));
            kit.Form_Put_Integer(id.size, c.marker_size);
        }
        // Puts the common row on its dashes, so that it asks for no change.
        for (int id : {All_Style, All_Width, All_Marker}) kit.Form_Put_Option(id, 1);
    }
    // Takes styles, widths and Match into the working copy as soon as they change, because other
    // controls of the row depend on them. A row's marker type and size are not handled here;
    // Apply_Curves reads them from the controls.
    void Curves_Changed(int id) {
        kit.Form_Select(116);
        for (int r = 0; r < 12; ++r) {
            Curve_Style_Row& c = work.Curve_Style[std::size_t(r)];
            if (id == Curve_Rows[r].style) {
                // The reverse of Fill_Curves: item 1 gives -1, item 3, "Dotted", gives 1.
                c.line_style = kit.Form_Get_Option(id) - 2;
                Width_State(r);
            } else if (id == Curve_Rows[r].width) {
                c.line_pitch = std::clamp(kit.Form_Get_Option(id), 1, 5);
            } else if (id == Curve_Rows[r].match) {
                c.marker_follows_line = kit.Form_Get_Check(id);
                Match_Row(r);
                // Leaves the main form selected. That does no harm here, since the number of a
                // Match box equals none of the numbers tested after it.
                Labels();
            }
        }
        if (id == All_Style) {
            const int u = kit.Form_Get_Option(All_Style);
            // Item 1 is the dashes, so there is nothing to spread. The same test ends a call that
            // comes from this method putting the box back to 1.
            if (u < 2) return;
            for (int r = 0; r < 12; ++r) {
                // The dashes shift the items by one more than in a row: u = 2, "-None-", gives
                // style -1 and row item 1; u = 3, "Solid", gives style 0 and row item 2.
                work.Curve_Style[std::size_t(r)].line_style = u - 3;
                kit.Form_Put_Option(Curve_Rows[r].style, u - 1);
                Width_State(r);
            }
            // Back to the dashes, because the box gives an order to all rows and does not show
            // what they hold afterwards.
            kit.Form_Put_Option(All_Style, 1);
            // With no line on any curve a common width would mean nothing, so its box is locked
            // until a common style other than "-None-" is chosen.
            kit.Form_Field_State(All_Width,
                                 u == 2 ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled);
        } else if (id == All_Width) {
            const int w = kit.Form_Get_Option(All_Width);
            if (w < 2) return;
            for (int r = 0; r < 12; ++r) {
                // The dashes take item 1, so item 4 is width 3. The rows' own boxes have no
                // dashes, and there width and item number are the same.
                work.Curve_Style[std::size_t(r)].line_pitch = w - 1;
                kit.Form_Put_Option(Curve_Rows[r].width, w - 1);
            }
            kit.Form_Put_Option(All_Width, 1);
        } else if (id == All_Marker) {
            const int m = kit.Form_Get_Option(All_Marker);
            if (m < 2) return;
            // Goes to the row controls alone and not to the working copy, since Apply_Curves takes
            // the marker types from those controls.
            for (int r = 0; r < 12; ++r) kit.Form_Put_Option(Curve_Rows[r].marker, m - 1);
            kit.Form_Put_Option(All_Marker, 1);
        }
    }
    // Returns true when the button belongs to page 116, even if the colour choice was cancelled,
    // and false otherwise, so that Colour can go on looking.
    bool Curve_Colour(int button) {
        // Opens the colour choice at `start` and writes `chosen` only on confirmation, so a
        // cancelled choice changes no curve.
        auto choose = [&](long start, long& chosen) {
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(start));
            if (c.confirmed) chosen = Rgb(c.colour.red, c.colour.green, c.colour.blue);
            return c.confirmed;
        };
        auto& rows = work.Curve_Style;
        long v = 0;
        if (button == All_Line_Colour) {
            // One choice for all twelve rows has no single present colour, so it starts from that
            // of the first row.
            if (choose(rows[0].line_colour, v))
                for (Curve_Style_Row& c : rows) {
                    c.line_colour = v;
                    // Each change of a line colour has to carry the marker along while Match is
                    // on, because Apply_Curves copies the marker colour as it finds it.
                    if (c.marker_follows_line) c.marker_colour = v;
                }
        } else if (button == All_Marker_Colour) {
            if (choose(rows[0].marker_colour, v))
                for (Curve_Style_Row& c : rows)
                    if (!c.marker_follows_line) c.marker_colour = v;
        } else {
            bool found = false;
            for (int r = 0; r < 12 && !found; ++r) {
                Curve_Style_Row& c = rows[std::size_t(r)];
                if (button == Curve_Rows[r].line_button) {
                    found = true;
                    if (choose(c.line_colour, v)) {
                        c.line_colour = v;
                        if (c.marker_follows_line) c.marker_colour = v;
                    }
                } else if (button == Curve_Rows[r].marker_button) {
                    found = true;
                    // Needs no test of Match, as Match_Row disables this button while the marker
                    // follows the line.
                    if (choose(c.marker_colour, v)) c.marker_colour = v;
                }
            }
            if (!found) return false;
        }
        Labels();
        return true;
    }
    // Joins the two sources: marker type and size from the controls, everything else from the
    // working copy. It selects its page itself, so it can be called whatever form was selected
    // before.
    void Apply_Curves() {
        kit.Form_Select(116);
        for (int r = 0; r < 12; ++r) {
            Curve_Style_Row& c = s.prefs.Curve_Style[std::size_t(r)];
            const Curve_Style_Row& w = work.Curve_Style[std::size_t(r)];
            c.marker_type = std::max(kit.Form_Get_Option(Curve_Rows[r].marker), 1);
            int size = c.marker_size;
            // An unreadable size, or one of 0 or less, leaves the former size in place.
            if (kit.Form_Get_Integer(Curve_Rows[r].size, size) && size > 0) c.marker_size = size;
            c.line_colour = w.line_colour;
            c.line_style = w.line_style;
            c.line_pitch = w.line_pitch;
            c.marker_colour = w.marker_colour;
            c.marker_follows_line = w.marker_follows_line;
        }
        kit.Form_Read_Failed();
    }
    // ---- page 117: the curves of a profile file, the reflections and the
    // excluded regions
    void PutFieldSubD_Pref_PRF() {
        const Profile_Store& st = s.store;
        kit.Form_Select(117);
        bool shown = false;
        if (st.PRF_Loaded) {
            // Valid profile numbers run from 1 to nperfiles. Anything else is reported and the
            // page is then filled as if no file were loaded, so Info is not asked for a profile
            // that does not exist.
            if (st.ProfilePRFactive <= 0 || st.ProfilePRFactive > st.nperfiles) {
                Report_Fault(
                    kit, s,
                    std::string("Fault: /spxg_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive") +
                        (st.ProfilePRFactive <= 0 ? "=0" : ">nperfiles"));
                // Reporting goes through the same kit, so the page is selected again before more
                // fields are set.
                kit.Form_Select(117);
            } else {
                const Profile_Info& info = s.store.Info(st.ProfilePRFactive);
                kit.Form_Put_Text(1241, info.file_name);
                // Wraps the profile number into 1 to 12, the range of the curve rows of page 116:
                // profile 12 shows 12, profile 13 shows 1 and profile 25 shows 1 again.
                kit.Form_Put_Text(1240, std::to_string((st.ProfilePRFactive - 1) % 12 + 1));
                const auto state = info.profile_kind == "MONO" ? LTCX_UI::Field_State::Disabled
                                                               : LTCX_UI::Field_State::Enabled;
                // The line style and pen width boxes of both curves. For a "MONO" profile they are
                // locked, while the marker boxes stay open.
                for (int id : {1243, 1242, 1249, 1248}) kit.Form_Field_State(id, state);
                shown = true;
            }
        }
        if (!shown) {
            kit.Form_Put_Text(1241, "--- No file PRF loaded --");
            kit.Form_Put_Text(1240, "---");
        }
        for (const Prf_Curve_Ids& c : Prf_Curves) {
            const Prf_Curve_Style& v = work.*c.value;
            // Stored styles count from 0 here, so style 0 selects item 1, "Solid".
            kit.Form_Put_Option(c.style, std::clamp(v.line_style + 1, 1, 4));
            kit.Form_Put_Option(c.width, std::clamp(v.pitch, 1, 5));
            kit.Form_Put_Option(c.marker, std::clamp(v.marker_style, 1, 8));
            kit.Form_Put_Integer(c.size, v.marker_size);
        }
        kit.Form_Put_Option(1253, std::clamp(work.Refl_Pitch, 1, 5));
        kit.Form_Put_Check(1260, work.Refl_Live);
        kit.Form_Put_Check(1394, work.Show_Excl);
        kit.Form_Put_Check(1396, work.Match_Excl_Colour);
        kit.Form_Put_Check(1395, work.Ignore_Excluded_Sides);
        kit.Form_Put_Check(1397, work.Hide_Negative);
        // The colour of the excluded regions can be chosen only while it does not follow the frame
        // foreground.
        kit.Form_Field_State(
            1398, work.Match_Excl_Colour ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled);
    }
    // Takes the line styles, widths and live mode into the working copy. Markers, sizes and the
    // other check boxes are left in their controls, where Apply_Prf reads them.
    void Prf_Changed(int id) {
        kit.Form_Select(117);
        for (const Prf_Curve_Ids& c : Prf_Curves) {
            // Clamped before the 1 is taken off, so the stored style stays within 0 to 3 whatever
            // the box returns.
            if (id == c.style) (work.*c.value).line_style = std::clamp(kit.Form_Get_Option(id), 1, 4) - 1;
            if (id == c.width) (work.*c.value).pitch = std::clamp(kit.Form_Get_Option(id), 1, 5);
        }
        if (id == 1253) work.Refl_Pitch = std::clamp(kit.Form_Get_Option(id), 1, 5);
        if (id == 1260) work.Refl_Live = kit.Form_Get_Check(id);
        if (id == 1396) {
            const bool match = kit.Form_Get_Check(id);
            kit.Form_Field_State(1398,
                                 match ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled);
            if (match) {
                // Uses the foreground of the working copy, so a colour chosen but not yet applied
                // already counts. Unticking the box later leaves this colour and only unlocks the
                // button.
                work.Excl_Colour = work.Graph_Fore_Colour;
                Labels();
            }
        }
    }
    // Reads markers, sizes and four check boxes from the page and takes the rest from the working
    // copy. The Match box is read here for the first time, as Prf_Changed acts on it without
    // storing it.
    void Apply_Prf() {
        Preferences& p = s.prefs;
        kit.Form_Select(117);
        for (const Prf_Curve_Ids& c : Prf_Curves) {
            Prf_Curve_Style& v = p.*c.value;
            const Prf_Curve_Style& w = work.*c.value;
            v.marker_style = std::max(kit.Form_Get_Option(c.marker), 1);
            int size = v.marker_size;
            // The size before stays when the field cannot be read or is not above 0.
            if (kit.Form_Get_Integer(c.size, size) && size > 0) v.marker_size = size;
            v.colour = w.colour;
            v.line_style = w.line_style;
            v.pitch = w.pitch;
        }
        kit.Form_Read_Failed();
        p.Refl_Colour = work.Refl_Colour;
        p.Refl_Pitch = work.Refl_Pitch;
        p.Refl_Live = work.Refl_Live;
        p.Show_Excl = kit.Form_Get_Check(1394);
        p.Match_Excl_Colour = kit.Form_Get_Check(1396);
        p.Ignore_Excluded_Sides = kit.Form_Get_Check(1395);
        p.Hide_Negative = kit.Form_Get_Check(1397);
        p.Excl_Colour = work.Excl_Colour;
    }
    // Carries the edits of all pages into the current preferences and configuration, page by page.
    // Each block selects its form before reading it, because the helpers in between leave other
    // forms selected. Nothing is written to a file here.
    void Apply() {
        Preferences& p = s.prefs;
        Apply_Curves();
        kit.Form_Select(111);
        // The titles have fixed lengths: 50 characters for the two 2D titles, 150 for the 3D and
        // surface titles and 180 for the contour title.
        p.Graph2D_Single_Title = Fixed_Text(kit.Form_Get_Text(1301), 50);
        p.Graph2D_Title = Fixed_Text(kit.Form_Get_Text(1283), 50);
        Apply_Fonts();
        p.Graph_Back_Colour = work.Graph_Back_Colour;
        p.Graph_Fore_Colour = work.Graph_Fore_Colour;
        Apply_Prf();
        p.QV_Back_Colour = work.QV_Back_Colour;
        p.QV_Fore_Colour = work.QV_Fore_Colour;
        kit.Form_Select(112);
        p.Graph3D_Title = Fixed_Text(kit.Form_Get_Text(1284), 150);
        p.Graph3D_Background = work.Graph3D_Background;
        Apply_Contour();
        kit.Form_Select(114);
        p.Surface_Title = Fixed_Text(kit.Form_Get_Text(1287), 150);
        p.Surface_Colours = work.Surface_Colours;
        p.Surface_Type = work.Surface_Type;
        kit.Form_Select(118);
        // Takes the paths as they stand in the fields. A path picked with a chooser has also been
        // written into its field, so this loop does not bring back an older one.
        for (const Program_Field& f : Program_Fields) s.config.*f.value = Field_Text(f, kit.Form_Get_Text(f.field));
        kit.Form_Select(Dialog);
        // Redraws with the new settings at once, except in the mode "graph_2dcontour", which keeps
        // its present picture.
        if (s.plot.Plot_Mode != "graph_2dcontour") Plot_Graph(kit, s);
        // Drawing uses the same kit, so the main form is selected again for the message loop.
        kit.Form_Select(Dialog);
    }
    void Apply_Contour() {
        Preferences& p = s.prefs;
        kit.Form_Select(125);
        std::string title = Trim_Right(kit.Form_Get_Text(1286));
        // Marks the part of the title that this method adds itself, so that it can be found and
        // replaced at the next Apply.
        const std::string mark = "(Saturation:";
        const std::size_t at = title.find(mark);
        if (kit.Form_Get_Check(1740)) {
            double v = 0;
            kit.Form_Read_Failed();
            // A saturation that holds no number is refused naming the field
            // (the value before is kept).
            if (kit.Form_Get_Real(1741, v)) p.Contour_Saturation_Value = v;
            else LTCX_UI::Reads_Taken(kit, "Spectrel-2006");
            kit.Form_Select(125);
            p.Contour_Saturation = true;
            const std::string value = LTCX_Format::Fmt_F(p.Contour_Saturation_Value, 9, 1) + " )";
            // With the title "Map" and 500 counts the result is "Map (Saturation:    500.0 )". At
            // the next Apply the text is kept up to the mark and the number written anew, so the
            // addition does not pile up. Whatever was typed behind the mark is lost.
            title = at != std::string::npos ? title.substr(0, at + mark.size()) + value : title + " " + mark + value;
        } else {
            p.Contour_Saturation = false;
            // Switching the saturation off cuts the title at the mark and trims the blank before
            // it, which gives "Map" again.
            if (at != std::string::npos) title = Trim_Right(title.substr(0, at));
        }
        p.Contour_Title = Fixed_Text(title, 180);
        // Shows the title as stored, so the next Apply finds the mark in the field.
        kit.Form_Put_Text(1286, p.Contour_Title);
        p.Contour_Colours = work.Contour_Colours;
        p.Contour_Type = work.Contour_Type;
        p.Contour_Levels = work.Contour_Levels;
        // Copies all colours, also those above the present number of levels, so they are still
        // there when more levels are chosen later.
        p.Contour_Palette = work.Contour_Palette;
        int g = p.Contour_Granularity;
        // Here a readable value is never refused but brought into 3 to 50; an unreadable one
        // leaves the former granularity.
        if (kit.Form_Get_Integer(1484, g)) p.Contour_Granularity = std::clamp(g, 3, 50);
        kit.Form_Read_Failed();
    }
    // Hands over the state and not the working copy, so edits that were not applied stay out of
    // the file. `place` is "global" or "local". On failure the user sees a general text, not the
    // message of the writer.
    void Save(std::string_view place) {
        int ierr = 0;
        std::string message;
        Write_Preferences(s, ierr, message, place);
        if (ierr != 0)
            LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Trouble saving preferences! Check file!");
    }
    void Load_Local() {
        // The file of the current folder, whatever the system.
        std::error_code here_ec;
        const std::string path = fs::current_path(here_ec).string() + s.config.Sep + s.config.Pref_File;
        // One box serves both failures below; caption and icon are set once and only the text
        // differs.
        LTCX_UI::Message_Box box;
        box.caption = "Loading preferences file";
        box.icon = LTCX_UI::Icon::Stop;
        std::error_code ec;
        if (!fs::exists(LTCX_Files::To_Path(path), ec)) {
            box.text = "ERROR: Local preferences file not found";
            kit.Show_Message_Box(box);
            return;
        }
        int ierr = 0;
        std::string message;
        Read_Preferences(s, path, ierr, message, true);
        if (ierr != 0) {
            box.text = "ERROR: Reading local preferences file.\r" + Trim(message) + " The preferences default will be restore";
            kit.Show_Message_Box(box);
            // A failed reading may leave a mixture of old and new values, so the defaults are set
            // before the form is filled again.
            Set_Default_Preferences(s.prefs);
        }
        // Builds the working copy and all pages anew, so edits made before loading are dropped.
        // The loaded values are already the current ones and the plot follows at once, without
        // Apply.
        Fill();
        Plot_Graph(kit, s);
        kit.Form_Select(Dialog);
    }
    // Handles a colour button of any page and returns whether it was one. A cancelled choice also
    // returns true, so the message loop does not look for another meaning of the button.
    bool Colour(int page, int button) {
        for (const Colour_Button& b : Colour_Buttons) {
            if (b.button != button || b.page != page) continue;
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(b.value(work)));
            if (c.confirmed) b.value(work) = Rgb(c.colour.red, c.colour.green, c.colour.blue);
            // The excluded regions follow a new frame foreground while
            // "Match color with foreground" is ticked.
            if (c.confirmed && button == 1060) {
                kit.Form_Select(117);
                // Looks at the check box itself, because a tick made since the last Apply is not
                // in the working copy.
                if (kit.Form_Get_Check(1396)) work.Excl_Colour = work.Graph_Fore_Colour;
            }
            Labels();
            return true;
        }
        if (page == 116 && Curve_Colour(button)) return true;
        // The twenty palette buttons are found by range: button 1464 is entry 0 and button 1483
        // entry 19.
        if (button >= 1464 && button <= 1483) {
            long& v = work.Contour_Palette[std::size_t(button - 1464)];
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(v));
            if (c.confirmed) v = Rgb(c.colour.red, c.colour.green, c.colour.blue);
            Labels();
            return true;
        }
        return false;
    }
    // Stores the chosen path in the configuration immediately, without waiting for Apply; leaving
    // the dialog afterwards does not undo it. Called only for entries that have a button.
    void Choose_Program(const Program_Field& f) {
        LTCX_UI::File_Request r;
        r.title = f.title;
        const std::string start = s.config.*f.value;
        LTCX_UI::File_Choice c;
        // The suite folder is chosen with the folder chooser, all other entries with the file
        // chooser; only the Korvel program has a filter of its own.
        if (f.button == 1237) {
            r.folder = start;
            c = kit.Select_Folder(r);
        } else {
            r.filter = f.button == 1564 ? "Input executable Korvel File |*.exe|" : "Programs files|*.exe;*|";
            r.initial_name = start;
            c = kit.Select_Open_File(r);
        }
        if (!c.confirmed) return;
        s.config.*f.value = Field_Text(f, c.path);
        kit.Form_Select(118);
        // Shows the path in its field as well, because Apply later copies the fields into the
        // configuration and would otherwise put the old path back.
        kit.Form_Put_Text(f.field, s.config.*f.value);
    }
    // Sends a change to the page it came from; value1 is the number of the control. Changes of
    // controls not named here need no action, as Apply reads them.
    void Field_Changed(const Form_Message& m) {
        kit.Form_Select(m.form);
        if (m.form == 116) {
            Curves_Changed(m.value1);
        } else if (m.form == 117) {
            Prf_Changed(m.value1);
        } else if (m.form == 125 && m.value1 == 1442) {
            // Item 3 gives 12 levels; the clamp keeps the result within 4 to 20. The labels follow
            // because the number of levels decides which palette buttons are on.
            work.Contour_Levels = 4 * std::clamp(kit.Form_Get_Option(1442), 1, 5);
            Labels();
        } else if (m.form == 125 && m.value1 == 1281) {
            work.Contour_Type = std::clamp(kit.Form_Get_Option(1281), 1, 5);
        } else if (m.form == 114 && m.value1 == 1222) {
            work.Surface_Type = std::clamp(kit.Form_Get_Option(1222), 1, 4);
            Labels();
        } else if (m.form == 118 && (m.value1 == 1235 || m.value1 == 1236)) {
            // These two flags bypass the working copy and hold from now on, whether or not Apply
            // is pressed. Both are read on either change, which is harmless as each box shows its
            // own flag.
            s.prefs.Always_Save_Context = kit.Form_Get_Check(1235);
            s.prefs.Use_Internal_Editor = kit.Form_Get_Check(1236);
            Editor_State();
        }
        kit.Form_Select(Dialog);
    }
};

// Chooses the page that fits what is on the screen. An open quick view goes before the plot mode,
// and a mode not named here opens page 111. No mode beginning with "graph" may lead to 116 or 117,
// as the dialog locks those pages for such modes.
int First_Page(const S_State& s) {
    const std::string& m = s.plot.Plot_Mode;
    if (s.plot.QuickView_Open) return 113;
    if (m == "none") return 118;
    // The profile page is of use only with an active profile file; otherwise the general 2D page
    // opens.
    if (m == "single" || m == "multi" || m == "multi_log") return s.store.ProfilePRFactive > 0 ? 117 : 111;
    if (m == "graph2dcontour" || m == "graph_2dcontour" || m == "graph2dcontour_log") return 125;
    if (m == "graph3d") return 112;
    if (m == "graph3dsurf") return 114;
    return 111;
}

}  // namespace

void Preferences_Dialog(Kit& kit, S_State& s) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Preferences";
    t.width = 400;
    t.height = 300;
    Form_Control tab = Form_Ctl(Tab, Form_Control_Kind::Tab_Control, {}, 5, 5, 390, 260);
    // The same numbers as the forms returned by Pages; First_Page must also return one of these.
    tab.pages = {111, 112, 113, 114, 116, 117, 118, 125};
    t.controls = {tab,
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "Apply", 5, 275, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Exit", 60, 275, 50, 14),
                  Form_Ctl(1076, Form_Control_Kind::Push_Button, "Save global preferences", 115, 275, 100, 14),
                  Form_Ctl(1321, Form_Control_Kind::Push_Button, "Save local pref.", 220, 275, 80, 14),
                  Form_Ctl(1393, Form_Control_Kind::Push_Button, "Load local pref.", 305, 275, 80, 14)};
    kit.Form_Load(t, Pages());
    // The copy given here only starts the object; Fill replaces it after it has corrected the
    // stored values.
    Dialog_State d{kit, s, s.prefs};
    // The forms have to be loaded before this, and it runs before the dialog is shown, so the
    // first display already holds the values.
    d.Fill();
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    const std::string& m = s.plot.Plot_Mode;
    // Tests for a mode name that begins with "graph". Curve styles and profile settings have no
    // part in those plots, so their pages are locked.
    if (m.rfind("graph", 0) == 0) {
        kit.Form_Tab_Page_Enabled(Tab, 116, false);
        kit.Form_Tab_Page_Enabled(Tab, 117, false);
    }
    kit.Form_Tab_Page(Tab, First_Page(s));
    // Switched on only after the first filling and the choice of page, so that setting those does
    // not arrive as edits of the user.
    kit.Form_Report_Changes(true, false);
    for (;;) {
        const Form_Message msg = kit.Wait_Form_Message();
        kit.Form_Select(Dialog);
        if (msg.kind == Form_Message_Kind::Expose) {
            // The label colours are set again with the redrawing of the plot, after which the main
            // form has to be selected once more.
            d.Labels();
            Plot_Refresh(kit, s);
            kit.Form_Select(Dialog);
            continue;
        }
        // Closing the window ends the dialog like Exit: what was not applied is dropped without a
        // question.
        if (msg.kind == Form_Message_Kind::Close_Request) break;
        if (msg.kind == Form_Message_Kind::Field_Changed) {
            d.Field_Changed(msg);
            continue;
        }
        if (msg.kind != Form_Message_Kind::Push_Button) continue;
        const int b = msg.value1;
        // The form is tested too, because the numbers 1 and 2 mean Exit and Apply only on the main
        // form.
        if (msg.form == Dialog && b == 2) break;
        if (msg.form == Dialog && b == 1) d.Apply();
        else if (msg.form == Dialog && b == 1076) d.Save("global");
        else if (msg.form == Dialog && b == 1321) d.Save("local");
        else if (msg.form == Dialog && b == 1393) d.Load_Local();
        else if (d.Colour(msg.form, b)) {
        } else if (msg.form == 125 && b == 1506) {
            // Fills the working copy only; the palette takes effect with Apply.
            const std::vector<long> pal = Palette_A(d.work.Contour_Levels);
            // With 8 levels, entries 0 to 7 are replaced and 8 to 19 keep their colours. The
            // second condition stops at the end of the list should it be shorter than the number
            // of levels.
            for (int n = 0; n < d.work.Contour_Levels && n < int(pal.size()); ++n) d.work.Contour_Palette[std::size_t(n)] = pal[std::size_t(n)];
            d.Labels();
        } else {
            // Reached when the button was neither a command nor a colour. A number found in no
            // entry does nothing.
            for (const Program_Field& f : Program_Fields)
                if (f.button == b && f.button != 0) d.Choose_Program(f);
        }
        // The handlers may leave a page selected, so each turn of the loop ends on the main form.
        kit.Form_Select(Dialog);
    }
    kit.Form_Select(Dialog);
    // Change reports are switched off before the form is unloaded, the reverse of the order in
    // which they were set up.
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Spectrel2006
