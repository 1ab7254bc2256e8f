// The resolution-file wizard (dialog 305): an instrument resolution file
// loaded into the page of its resolution kind, edited and written again.
// The wizard keeps values of its own; the control-file model is untouched.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "patterns/resolution_file.hpp"
#include "tabrell/editor.hpp"
#include "math/ascii.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;
using K = Form_Control_Kind;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

constexpr int Dialog = 305, Cw_Page = 310, Tof_Page = 309, Table_Page = 308, Tabs = 1131;
constexpr int Name_Field = 1460, Browse = 1105, Load = 1459, Save = 1458, Title_Field = 1463, Ireso_Spin = 1488,
              Exit = 1486;
constexpr int Points_Spin = 1493, Points_Grid = 1489;

// Job_Lines, Job_Words and Job_Texts share one order: job number j is entry j - 1 in each and also
// option j of the combo box. A job added to one must go to the same place in the others.
const char* const Job_Lines[] = {"JOBT XR", "JOBT XRC", "JOBT NEUT", "JOBT NEUC", "JOBT TOF", "JOBT TOFC"};
const char* const Job_Words[] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
const std::vector<std::string> Job_Texts = {"X-Ray",   "X-Ray - Pattern calculation", "Neutron",
                                            "Neutron - Pattern Calculation", "T.O.F.", "T.O.F. - Pattern Calculation"};
// The profiles the wizard offers: the codes of the codes' table with a
// wizard name, in the order of the peak-shape menus.
constexpr std::size_t Wizard_Profiles() {
    // Counted at compile time, because the number is the size of the array that Wizard_Numbers
    // fills.
    std::size_t n = 0;
    for (const Korvel::Profile_Code& c : Korvel::Profile_Code_Table) n += c.wizard_name.empty() ? 0 : 1;
    return n;
}
// Walks the menu rather than the code table, so the codes come out in menu order. Both must name
// the same profiles: a menu with more named codes than the table would write past the array, which
// stops the compilation.
constexpr std::array<int, Wizard_Profiles()> Wizard_Numbers() {
    std::array<int, Wizard_Profiles()> codes{};
    std::size_t k = 0;
    for (int code : Peak_Shape_Menu())
        if (!Korvel::Profile_Of(code).wizard_name.empty()) codes[k++] = code;
    return codes;
}
// Entry i - 1 is the profile code of option i in the profile combo box. Read and Fill both
// translate through this array.
constexpr std::array<int, Wizard_Profiles()> Profile_Numbers = Wizard_Numbers();
std::vector<std::string> Wizard_Texts() {
    std::vector<std::string> t;
    for (int code : Profile_Numbers) t.emplace_back(Korvel::Profile_Of(code).wizard_name);
    return t;
}
// Built from Profile_Numbers, so text and code of an option keep the same position.
const std::vector<std::string> Profile_Texts = Wizard_Texts();
// The TCH pseudo-Voigt's PROF line gives no shape values.
bool Shape_Values(int profile) { return Korvel::Profile_Of(profile).shape != Korvel::Peak_Shape::Tch_Pseudo_Voigt; }
const std::vector<std::string> Geometry_Texts = {"Bragg-Bretano (BB)",      "Debye-Scherrer (DS)",
                                                 "Synchroton (BB, DS)",     "Flat plate PSD Geometry",
                                                 "Transmission bisecting Geometry", "Transmission fixed Geometry"};
// In the order of Geometry_Texts. The lines that take a value end in a blank, which puts the value
// at column 11, or at column 10 after the shorter PSD. Load_IRF_Lines looks for it at the same
// columns.
const char* const Geometry_Lines[] = {"GEOM BRAG", "GEOM DEBY", "GEOM SYNC ", "GEOM PSD ", "GEOM TRMB", "GEOM TRMF "};

// Geometries 3 (SYNC), 4 (PSD) and 6 (TRMF) carry a number after their word. Writer, loader and
// dialog all ask here, so the value is written, read and enabled for the same three.
bool Geometry_Valued(int g) { return g == 3 || g == 4 || g == 6; }

// A check box of a page and the value controls it switches.
struct Keyed {
    // The keyword is both the word in the file and the entry in the set of seen keywords, which
    // ties a ticked box to a line of the file.
    int box;
    const char* keyword;
    std::vector<int> controls;
};
// The ids must agree with those in IRF_Wizard_Pages. Box 1501 and combo 1465 occur on both keyed
// pages, so an id is meaningful only after its page has been selected.
const std::vector<Keyed> Cw_Keys = {{1501, "JOBT", {1465}},       {1467, "PROF", {1470, 1461}},
                                    {1466, "WAVE", {1469}},       {1496, "GEOM", {1499, 1500}},
                                    {1502, "THRG", {1503}},       {1494, "CTHM", {1497}},
                                    {1495, "RKK", {1498}},        {1468, "ASYM", {1471}},
                                    {1484, "UVW", {1485}}};
const std::vector<Keyed> Tof_Keys = {{1501, "JOBT", {1465}},  {1475, "TWOTH", {1481}}, {1504, "TOFRG", {1505}},
                                     {1472, "D2TOF", {1480}}, {1476, "SIGMA", {1482}}, {1477, "GAMMA", {1483}},
                                     {1474, "D2TOT", {1462}}, {1478, "ALFBE", {1464}}, {1479, "ALFBT", {1473}}};

// Maps the resolution kind to its page: -1 and 1 to 3 to the constant-wavelength page, 4 to the
// table, 5 and 6 to time of flight. Zero and any other number give 0, which callers must test
// before they select a page.
int Page_Of(int ireso) {
    if (ireso == -1 || (ireso >= 1 && ireso <= 3)) return Cw_Page;
    if (ireso == 4) return Table_Page;
    if (ireso == 5 || ireso == 6) return Tof_Page;
    return 0;
}

Grid_Column Real_Column(const char* title, int width = 44) {
    Grid_Column c;
    c.title = title, c.kind = Grid_Column_Kind::Real, c.format = "(f12.5)", c.width = width;
    return c;
}

// The width allows 50 units a column and 30 more: three columns make 180. The height suits a grid
// of one row; the caller enlarges it for more.
Form_Control Grid_Of(int id, std::vector<const char*> titles, int x, int y) {
    Form_Control g = Form_Item(id, K::Grid, "", x, y, 50 * int(titles.size()) + 30, 24);
    for (const char* t : titles) g.columns.push_back(Real_Column(t));
    return g;
}

Form_Control Combo(int id, const std::vector<std::string>& items, int x, int y, int w) {
    Form_Control c = Form_Item(id, K::Combo_Box, "", x, y, w, 14);
    c.items = items;
    return c;
}

// The carriage return is cut as well, so a line from a file with CR LF ends leaves no stray
// character in a title or a word.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

// Fw.d with a blank before it always: a value that fills its field (or
// overflows it) would otherwise join the field before it, and the line
// would read back as other numbers (a row of six as a table's count).
std::string F(float x, int w, int d) {
    // Example: 1234567.125 at width 12 with 4 decimals is "1234567.1250", which fills the field,
    // so a blank is put before it and the text is 13 characters long.
    const std::string s = LTCX_Format::Fmt_F_Wide(double(x), w, d);
    return s.empty() || s[0] == ' ' ? s : " " + s;
}

// The numbers of a text (blanks or commas between them).
int Numbers_Of(std::string text, std::array<float, 12>& v, std::array<int, 12>& iv) {
    // Commas become blanks first, since they may part the numbers too. The count returned is what
    // the callers go by; entries of v past it mean nothing for this text.
    std::replace(text.begin(), text.end(), ',', ' ');
    int n = 0;
    LTCX_String_Utilities::GetNum(text, v, iv, n);
    return n;
}

}  // namespace

// Gives the lines without line ends, in a fixed order: title, job type, then the blocks of the
// page that belongs to v.ireso. A keyword block is written just when its keyword is in v.seen, and
// each block starts with a "!" line naming its columns. Values of another page are left out even
// if they are set.
std::vector<std::string> Write_IRF_Lines(const IRF_Template_Values& v) {
    std::vector<std::string> out;
    std::string title = Trim(v.title);
    // The title line also carries the resolution kind: "Si" with kind 5 becomes "Si ireso    5". A
    // title that already has the word is kept as it stands.
    if (title.find("ireso") == std::string::npos) title += " ireso " + Fmt_I(v.ireso, 4);
    out.push_back(title);
    const int page = Page_Of(v.ireso);
    if (page != Table_Page && v.seen.count("JOBT")) {
        out.push_back("!       JOBT");
        // The range test guards the index into Job_Lines: job 0, where no type was chosen, writes
        // the heading alone.
        if (v.job >= 1 && v.job <= 6) out.push_back(Job_Lines[v.job - 1]);
    }
    auto has = [&](const char* k) { return v.seen.count(k) != 0; };
    if (page == Cw_Page) {
        if (has("PROF")) {
            // All three shape values are written even for a profile that uses none, so the line
            // has the four numbers that the loader tries first.
            out.push_back("!      Profile      Shape_1     Shape_2     Shape_3");
            out.push_back("PROF " + Fmt_I(v.profile, 6) + "   " + F(v.shape[0], 12, 4) + F(v.shape[1], 12, 4) +
                          F(v.shape[2], 12, 4));
        }
        if (has("WAVE")) {
            out.push_back("!         Lambda_1    Lambda_2    Ratio");
            out.push_back("WAVE " + F(v.wave[0], 12, 4) + F(v.wave[1], 12, 4) + F(v.wave[2], 12, 4));
        }
        if (has("GEOM")) {
            out.push_back("!   Geometry Type");
            // As with the job type, geometry 0 leaves just the heading. The value follows for the
            // geometries that take one.
            if (v.geometry >= 1 && v.geometry <= 6)
                out.push_back(std::string(Geometry_Lines[v.geometry - 1]) +
                              (Geometry_Valued(v.geometry) ? F(v.geometry_value, 12, 4) : std::string()));
        }
        if (has("THRG")) {
            out.push_back("!         Th_min       Step        Th_max");
            out.push_back("THRG " + F(v.range[0], 12, 4) + F(v.range[1], 12, 4) + F(v.range[2], 12, 4));
        }
        if (has("CTHM")) {
            out.push_back("!       Cos(TwoThetaMonochromator)^2");
            out.push_back("CTHM " + F(v.cthm, 12, 4));
        }
        if (has("RKK")) {
            out.push_back("!     Polarization factor");
            out.push_back("RKK " + F(v.rkk, 12, 4));
        }
        if (has("ASYM")) {
            out.push_back("!         S_L         S_D");
            out.push_back("ASYM " + F(v.asym[0], 12, 4) + F(v.asym[1], 12, 4));
        }
        if (has("UVW")) {
            // Only the heading differs for kind -1; the row below has six numbers in both cases.
            out.push_back(v.ireso == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                                        : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
            // These rows have no keyword: the loader knows them by their count of six, so every
            // row must be written in full. The clamp gives at least one row and keeps the index
            // within the two that uvw holds.
            for (int r = 0; r < std::clamp(v.rows, 1, 2); ++r) {
                std::string line;
                for (int k = 0; k < 6; ++k) line += F(v.uvw[std::size_t(r)][std::size_t(k)], 12, 5);
                out.push_back(line);
            }
        }
    } else if (page == Table_Page) {
        // The table has no keywords either. The loader takes a line of one number as the count of
        // points and a line of three as a point.
        out.push_back("!   Points");
        out.push_back(Fmt_I(v.points, 4));
        out.push_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
        for (int p = 0; p < std::clamp(v.points, 0, IRF_Max_Points); ++p) {
            const auto& t = v.table[std::size_t(p)];
            out.push_back(F(t[0], 15, 4) + F(t[1], 15, 6) + F(t[2], 15, 6));
        }
    } else if (page == Tof_Page) {
        // One keyword line under its heading; x must point at n or more floats in a row. A single
        // value such as twoth is passed by its address with n = 1.
        auto row = [&](const char* comment, const char* key, const float* x, int n) {
            out.push_back(comment);
            std::string line = key;
            for (int k = 0; k < n; ++k) line += F(x[k], 14, 5);
            out.push_back(line);
        };
        if (has("TWOTH")) row("!     TwoThetaBank", "TWOTH ", &v.twoth, 1);
        if (has("TOFRG")) {
            out.push_back("!         Tof_min       Step        Tof_max");
            out.push_back("TOFRG " + F(v.range[0], 12, 4) + F(v.range[1], 12, 4) + F(v.range[2], 12, 4));
        }
        if (has("D2TOF")) {
            // Kind 5 has two terms here and kind 6 one. The loader and Read choose the same count
            // by the same test, so the line written is the line expected.
            if (v.ireso == 5) row("!      Dtt1_i         Dtt2_i", "D2TOF ", v.dtt.data(), 2);
            else row("!      Dtt1_i", "D2TOF ", v.dtt.data(), 1);
        }
        if (has("SIGMA")) row("!      Sig2_i        Sig1_i        Sig0_i", "SIGMA ", v.sigma.data(), 3);
        if (has("GAMMA")) row("!      Gamma2_i      Gamma1_i      Gamma0_i", "GAMMA ", v.gamma.data(), 3);
        if (has("D2TOT")) row("!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i", "D2TOT ", v.d2tot.data(), 4);
        if (has("ALFBE")) row("!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i", "ALFBE ", v.alfbe.data(), 4);
        if (has("ALFBT")) row("!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i", "ALFBT ", v.alfbt.data(), 4);
    }
    return out;
}

// Takes the first line as the title, then goes by keyword and, for lines without one, by how many
// numbers they hold. The caller gives the kind, which decides how many D2TOF terms are wanted. On
// false the error text is set and v may be half filled, so it must not be used.
bool Load_IRF_Lines(std::istream& in, const std::string& path, int ireso, IRF_Template_Values& v,
                    std::string& error) {
    namespace RF = LTCX_Resolution_File;
    // Everything starts from defaults, because a keyword that is absent or has too few numbers
    // leaves its values untouched.
    v = IRF_Template_Values{};
    v.ireso = ireso;
    // Lines of 150 characters, their keywords the first words of the suite's
    // resolution reader.
    RF::Position at;
    RF::Lines lines(in, at, 150);
    std::string line;
    // An empty file fails here, since even the title is missing.
    if (!lines.Next(line)) {
        error = "Error reading IRF File! " + path;
        return false;
    }
    v.title = line;
    std::array<float, 12> x{};
    std::array<int, 12> ix{};
    RF::Keyword_Line l;
    while (RF::Next_Keyword_Line(lines, RF::Match::First_Word, l)) {
        line = l.text;
        const int number = l.number;
        const RF::Keyword k = l.key;
        // A line without a keyword gets an empty key, matches no name below and ends in the branch
        // for bare numbers.
        const std::string key(k == RF::Keyword::None ? std::string_view() : RF::Name(k));
        // Columns count from 1, and a line that is too short gives an empty text instead of an
        // exception from substr. For "JOBT XR", column 5 gives " XR".
        auto rest = [&](int column) { return int(line.size()) >= column ? line.substr(std::size_t(column - 1)) : std::string(); };
        // The first word from the column on, in capitals and cut at a blank or comma: " xrc, test"
        // gives "XRC".
        auto word = [&](int column) {
            std::string w = Trim(rest(column));
            if (const std::size_t b = w.find_first_of(" ,"); b != std::string::npos) w.resize(b);
            LTCX_Ascii::To_Upper(w);
            return w;
        };
        // All n values, or none taken.
        auto reals = [&](int column, float* out, int n) {
            // The numbers go to a local array first, so a line with too few of them cannot leave
            // half its values in v. The array holds six, which is the limit for n.
            std::array<float, 6> t{};
            if (!RF::Numbers(rest(column), std::span<float>(t.data(), std::size_t(n)))) return false;
            std::copy(t.begin(), t.begin() + n, out);
            return true;
        };
        if (key == "JOBT") {
            // The word is compared whole, so XRC is not taken for XR. The number stored is the
            // position plus one, as in the combo box.
            const std::string w = word(5);
            for (int j = 0; j < 6; ++j)
                if (w == Job_Words[j]) v.job = j + 1;
            v.seen.insert("JOBT");
        } else if (key == "PROF") {
            float p[4];
            // Either four numbers or a single one is accepted. "PROF 7" gives profile 7 with three
            // zero shapes, through the comma expression whose last operand makes the condition
            // true. With two or three numbers the line is passed over and PROF is not marked as
            // seen.
            if (reals(5, p, 4) || (Numbers_Of(rest(5), x, ix) == 1 && (p[0] = x[0], p[1] = p[2] = p[3] = 0, true))) {
                // A profile is one of the numbers the wizard offers; any other
                // (5E29, 2.5, NaN) names none and has no int to become.
                if (std::find(Profile_Numbers.begin(), Profile_Numbers.end(), p[0]) == Profile_Numbers.end()) {
                    // The profiles stand in menu order, which need not be ascending, so the limits
                    // for the message are searched for.
                    const auto [low, high] = std::minmax_element(Profile_Numbers.begin(), Profile_Numbers.end());
                    error = "The profile of " + path + ", line " + std::to_string(number) + " is " + word(5) +
                            ": the profiles are numbered " + std::to_string(*low) + " to " + std::to_string(*high);
                    return false;
                }
                v.profile = int(p[0]);
                std::copy(p + 1, p + 4, v.shape.begin());
                v.seen.insert("PROF");
            }
        } else if (key == "THRG") {
            if (reals(5, v.range.data(), 3)) v.seen.insert("THRG");
        } else if (key == "WAVE") {
            if (reals(5, v.wave.data(), 3)) v.seen.insert("WAVE");
        } else if (key == "GEOM") {
            // Five of the words must match whole. PSD needs only to start the word, so a value
            // written directly against it does not hide the geometry.
            const std::string w = word(5);
            const char* words[] = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};
            for (int g = 0; g < 6; ++g)
                if (g == 3 ? w.rfind("PSD", 0) == 0 : w == words[g]) v.geometry = g + 1;
            v.seen.insert("GEOM");
            // "GEOM PSD " is nine characters long, so its value starts at column 10; the
            // four-letter words push it to 11. These are the columns that Write_IRF_Lines
            // produces.
            const int column = v.geometry == 4 ? 10 : 11;
            if (Geometry_Valued(v.geometry)) reals(column, &v.geometry_value, 1);
        } else if (key == "CTHM") {
            if (reals(5, &v.cthm, 1)) v.seen.insert("CTHM");
        } else if (key == "RKK") {
            // RKK has three letters, so its numbers start at column 4; after the four-letter
            // keywords it is 5, and after the five-letter ones below it is 6.
            if (reals(4, &v.rkk, 1)) v.seen.insert("RKK");
        } else if (key == "ASYM") {
            if (reals(5, v.asym.data(), 2)) v.seen.insert("ASYM");
        } else if (key == "D2TOF") {
            // For kind 6 one number is enough, as just the first term is written for it.
            if (reals(6, v.dtt.data(), ireso == 5 ? 2 : 1)) v.seen.insert("D2TOF");
        } else if (key == "TWOTH") {
            if (reals(6, &v.twoth, 1)) v.seen.insert("TWOTH");
        } else if (key == "TOFRG") {
            if (reals(6, v.range.data(), 3)) v.seen.insert("TOFRG");
        } else if (key == "D2TOT") {
            if (reals(6, v.d2tot.data(), 4)) v.seen.insert("D2TOT");
        } else if (key == "SIGMA") {
            if (reals(6, v.sigma.data(), 3)) v.seen.insert("SIGMA");
        } else if (key == "GAMMA") {
            if (reals(6, v.gamma.data(), 3)) v.seen.insert("GAMMA");
        } else if (key == "ALFBE") {
            if (reals(6, v.alfbe.data(), 4)) v.seen.insert("ALFBE");
        } else if (key == "ALFBT") {
            if (reals(6, v.alfbt.data(), 4)) v.seen.insert("ALFBT");
        } else {
            // With no keyword the count of numbers tells the line's meaning: one is the number of
            // table points, three a table point, six a resolution row. Lines with any other count
            // are passed over.
            const int n = Numbers_Of(line, x, ix);
            const std::string where = path + ", line " + std::to_string(number);
            if (n == 1) {
                // The limit matters beyond this function: Fill runs its loop up to v.points and
                // indexes the table with it.
                if (ix[0] < 0 || ix[0] > IRF_Max_Points) {
                    error = "The table of " + where + " has " + std::to_string(ix[0]) + " points: at most " +
                            std::to_string(IRF_Max_Points) + " are possible";
                    return false;
                }
                v.points = ix[0];
            } else if (n == 3) {
                // read_points counts the rows actually met, apart from the count the file
                // announces, and serves as the next free index. The test must come before the
                // store, as the table has room for IRF_Max_Points rows.
                if (v.read_points >= IRF_Max_Points) {
                    error = "Too many table points in " + where + ": at most " + std::to_string(IRF_Max_Points);
                    return false;
                }
                v.table[std::size_t(v.read_points++)] = {x[0], x[1], x[2]};
            } else if (n == 6) {
                // The same guard for uvw, which holds two rows. v.rows is both the number read and
                // the next index.
                if (v.rows >= 2) {
                    error = "A third resolution row in " + where + ": at most two are possible";
                    return false;
                }
                std::copy(x.begin(), x.begin() + 6, v.uvw[std::size_t(v.rows++)].begin());
                v.seen.insert("UVW");
            }
        }
    }
    return true;
}

namespace {

// Ties the dialog's controls to an IRF_Template_Values: Read collects them, Fill puts them back,
// and the load and save methods join these to the file. Most kit calls act on the form selected
// last, so each method selects its page before touching a control.
struct Wizard {
    Editor& e;
    Kit& kit;
    // Filled by Real and Cell during a Read and looked at by Save_File afterwards.
    std::vector<std::string> unreadable;  // fields that would be written as 0

    // Works on the form selected at the moment; the caller must have selected the page that owns
    // the control.
    void State(int id, bool on) { kit.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled); }
    // Meant for the two keyed pages. The table page has no boxes, so callers deal with it before
    // they ask.
    const std::vector<Keyed>& Keys(int page) { return page == Cw_Page ? Cw_Keys : Tof_Keys; }

    // Leaves one tab enabled, the one for this kind, and brings it to the front. Kind 0 has no
    // page: a message is shown and the tabs stay as they were.
    void Show_Page(int ireso) {
        const int page = Page_Of(ireso);
        if (!page) {
            MW::Show_Error_Message(kit, e.boxes, "Zero value is not permitted");
            kit.Form_Select(Dialog);
            return;
        }
        kit.Form_Select(Dialog);
        for (int p : {Cw_Page, Tof_Page, Table_Page}) kit.Form_Tab_Page_Enabled(Tabs, p, p == page);
        kit.Form_Tab_Page(Tabs, page);
    }
    // The value controls of a ticked box enabled, of an unticked one disabled.
    void Box_Changed(int page, int box) {
        // The page is needed because box 1501 exists on two of them. An id that is no box in the
        // list matches nothing and changes nothing.
        kit.Form_Select(page);
        for (const Keyed& k : Keys(page)) {
            if (k.box != box) continue;
            const bool on = kit.Form_Get_Check(box);
            for (int c : k.controls) State(c, on);
            // The GEOM box alone does not open the value field: the geometry chosen must take a
            // value too. This has to follow the loop, which has just enabled the field with the
            // box.
            if (page == Cw_Page && box == 1496) State(1500, on && Geometry_Valued(kit.Form_Get_Option(1499)));
        }
    }
    // Fits the grid to the number of points. Cells outside the count are blanked and made
    // read-only; a count that is missing or below 1 disables the whole grid.
    void Points_Changed() {
        kit.Form_Select(Table_Page);
        int n = 0;
        if (!kit.Form_Get_Integer(Points_Spin, n) || n < 1) {
            State(Points_Grid, false);
            return;
        }
        n = std::min(n, IRF_Max_Points);
        State(Points_Grid, true);
        // A grid row holds two points, in columns 1 to 4 and 5 to 8, and m is the last row in use.
        // For n = 5, m = 3: rows 1 and 2 are open in full and row 3 in its left half. For n = 6
        // row 3 is open in full.
        const int m = (n + 1) / 2;
        for (int r = 1; r <= IRF_Max_Points / 2; ++r)
            for (int c = 1; c <= 8; ++c) {
                const bool open = r < m || (r == m && (c <= 4 || n % 2 == 0));
                if (!open) kit.Grid_Put_Text(Points_Grid, c, r, "");
                kit.Grid_Cell_State(Points_Grid, c, r, open ? Field_State::Enabled : Field_State::Read_Only);
            }
    }

    // Returns 0 for a field that is empty, unreadable or not finite, and notes its name, so that
    // the user is asked before a zero is written. The first Form_Read_Failed keeps an earlier
    // failure from counting against this field.
    float Real(int id, const char* what) {
        double x = 0;
        kit.Form_Read_Failed();
        if (kit.Form_Get_Real(id, x) && !kit.Form_Read_Failed() && std::isfinite(x)) return float(x);
        unreadable.push_back(what);
        return 0.0f;
    }
    // As Real, for a grid cell; the note adds the grid column. An unreadable third cell of SIGMA
    // is listed as "SIGMA (3)".
    float Cell(int grid, int c, int r, const std::string& what) {
        double x = 0;
        kit.Form_Read_Failed();
        if (kit.Grid_Get_Real(grid, c, r, x) && !kit.Form_Read_Failed() && std::isfinite(x)) return float(x);
        unreadable.push_back(what + " (" + std::to_string(c) + ")");
        return 0.0f;
    }
    // Takes the first n cells of row 1; out must have room for n floats.
    void Cells(int grid, float* out, int n, const char* what) {
        for (int k = 0; k < n; ++k) out[k] = Cell(grid, k + 1, 1, what);
    }

    // The dialog into the values; false (with the message shown) when the
    // job type belongs to the other kind of page.
    bool Read(IRF_Template_Values& v) {
        // Both start empty on every call: keywords not ticked keep default values, and fields
        // reported at an earlier save are not reported again.
        v = IRF_Template_Values{};
        unreadable.clear();
        kit.Form_Select(Dialog);
        v.title = kit.Form_Get_Text(Title_Field);
        if (!kit.Form_Get_Integer(Ireso_Spin, v.ireso)) v.ireso = 0;
        const int page = Page_Of(v.ireso);
        // Without a page there is nothing more to collect, so the values hold the title and the
        // kind.
        if (!page) return true;
        kit.Form_Select(page);
        if (page == Table_Page) {
            if (!kit.Form_Get_Integer(Points_Spin, v.points)) v.points = 0;
            // Keeps the loop below within the table, whatever the spin field holds.
            v.points = std::clamp(v.points, 0, IRF_Max_Points);
            for (int p = 1; p <= v.points; ++p) {
                // The reverse of the layout in Fill: point 7 is in row 4 from column 1, point 8 in
                // row 4 from column 5. The first column of each half is the point's number, so the
                // three values start one further on.
                const int r = (p + 1) / 2, c0 = p % 2 ? 1 : 5;
                for (int k = 0; k < 3; ++k)
                    v.table[std::size_t(p - 1)][std::size_t(k)] = Cell(Points_Grid, c0 + 1 + k, r, "point " + std::to_string(p));
            }
            return true;
        }
        // The ticked boxes decide what is read below and later written; a cell under an unticked
        // box is not looked at, so its content cannot raise a complaint.
        for (const Keyed& k : Keys(page))
            if (kit.Form_Get_Check(k.box)) v.seen.insert(k.keyword);
        auto has = [&](const char* k) { return v.seen.count(k) != 0; };
        if (has("JOBT")) {
            // Jobs 5 and 6 are the time-of-flight ones and belong to that page alone. Job 5 with
            // kind 3 is refused, since tof_job is true and the page is not Tof_Page. Job 0, with
            // no type chosen, passes.
            v.job = std::max(kit.Form_Get_Option(1465), 0);
            const bool tof_job = v.job == 5 || v.job == 6;
            if (v.job != 0 && tof_job != (page == Tof_Page)) {
                MW::Show_Error_Message(kit, e.boxes, "JOBT and IRESO are incompatibles!");
                return false;
            }
        }
        if (page == Cw_Page) {
            if (has("PROF")) {
                // Options count from 1, so entry 1 is Profile_Numbers[0]. With nothing chosen the
                // profile is 0.
                const int entry = kit.Form_Get_Option(1470);
                const bool listed = entry >= 1 && entry <= int(Profile_Numbers.size());
                v.profile = listed ? Profile_Numbers[std::size_t(entry - 1)] : 0;
                // For a profile without shape values the grid is closed; reading it would list its
                // empty cells as unreadable.
                if (Shape_Values(v.profile)) Cells(1461, v.shape.data(), 3, "PROF");
            }
            if (has("THRG")) Cells(1503, v.range.data(), 3, "THRG");
            if (has("WAVE")) Cells(1469, v.wave.data(), 3, "WAVE");
            if (has("GEOM")) {
                v.geometry = std::max(kit.Form_Get_Option(1499), 0);
                if (Geometry_Valued(v.geometry)) v.geometry_value = Real(1500, "GEOM");
            }
            if (has("CTHM")) v.cthm = Real(1497, "CTHM");
            if (has("RKK")) v.rkk = Real(1498, "RKK");
            if (has("ASYM")) Cells(1471, v.asym.data(), 2, "ASYM");
            if (has("UVW")) {
                // The first row is required once UVW is ticked, so its gaps are listed as
                // unreadable. The second is optional: its first cell decides whether there is one.
                for (int k = 0; k < 6; ++k) v.uvw[0][std::size_t(k)] = Cell(1485, k + 1, 1, "UVW row 1");
                v.rows = 1;
                double x = 0;
                kit.Form_Read_Failed();
                if (kit.Grid_Get_Real(1485, 1, 2, x) && !kit.Form_Read_Failed()) {
                    v.rows = 2;
                    for (int k = 0; k < 6; ++k) {
                        kit.Form_Read_Failed();
                        if (!kit.Grid_Get_Real(1485, k + 1, 2, x) || kit.Form_Read_Failed()) break;
                        v.uvw[1][std::size_t(k)] = float(x);
                    }
                }
            }
        } else {
            if (has("TWOTH")) v.twoth = Real(1481, "TWOTH");
            if (has("TOFRG")) Cells(1505, v.range.data(), 3, "TOFRG");
            // Reads as many cells as Write_IRF_Lines writes for this kind, so an empty second cell
            // is no complaint for kind 6.
            if (has("D2TOF")) Cells(1480, v.dtt.data(), v.ireso == 5 ? 2 : 1, "D2TOF");
            if (has("SIGMA")) Cells(1482, v.sigma.data(), 3, "SIGMA");
            if (has("GAMMA")) Cells(1483, v.gamma.data(), 3, "GAMMA");
            if (has("D2TOT")) Cells(1462, v.d2tot.data(), 4, "D2TOT");
            if (has("ALFBE")) Cells(1464, v.alfbe.data(), 4, "ALFBE");
            if (has("ALFBT")) Cells(1473, v.alfbt.data(), 4, "ALFBT");
        }
        return true;
    }

    // Rows and columns of the grid count from 1, while x counts from 0.
    void Put_Cells(int grid, const float* x, int n, int row = 1) {
        for (int k = 0; k < n; ++k) kit.Grid_Put_Real(grid, k + 1, row, x[k], "(f12.5)");
    }
    // The reverse of Read: puts loaded values into the form and sets each control's state to
    // match. It does not choose the tab, which Load_File does before with Show_Page. For a kind
    // without a page it stops after the title and the kind.
    void Fill(const IRF_Template_Values& v) {
        kit.Form_Select(Dialog);
        kit.Form_Put_Text(Title_Field, v.title);
        kit.Form_Put_Integer(Ireso_Spin, v.ireso);
        const int page = Page_Of(v.ireso);
        if (!page) return;
        kit.Form_Select(page);
        if (page == Table_Page) {
            kit.Form_Put_Integer(Points_Spin, v.points);
            for (int p = 1; p <= v.points; ++p) {
                const int r = (p + 1) / 2, c0 = p % 2 ? 1 : 5;
                kit.Grid_Put_Integer(Points_Grid, c0, r, p);
                for (int k = 0; k < 3; ++k)
                    kit.Grid_Put_Real(Points_Grid, c0 + 1 + k, r, v.table[std::size_t(p - 1)][std::size_t(k)], "(f10.4)");
            }
            // Called once the points are in, to open the cells of this table and blank those that
            // a longer table shown before has left.
            Points_Changed();
            return;
        }
        // Runs over all the boxes of the page, not just those seen, so that ticks from a file
        // loaded earlier are taken away.
        for (const Keyed& k : Keys(page)) {
            const bool seen = v.seen.count(k.keyword) != 0;
            kit.Form_Put_Check(k.box, seen);
            for (int c : k.controls) State(c, seen);
        }
        if (v.seen.count("JOBT")) kit.Form_Put_Option(1465, v.job);
        if (page == Cw_Page) {
            if (v.seen.count("PROF")) {
                // The combo box wants the position in its list, not the profile code, so the code
                // is looked up in Profile_Numbers.
                kit.Form_Put_Option(1470, Option_Of(Profile_Numbers, v.profile));
                // The loop above enabled the shape grid along with its box. It is set again here
                // because the profile may have no shape values.
                State(1461, Shape_Values(v.profile));
                if (Shape_Values(v.profile)) Put_Cells(1461, v.shape.data(), 3);
            }
            if (v.seen.count("WAVE")) Put_Cells(1469, v.wave.data(), 3);
            if (v.seen.count("THRG")) Put_Cells(1503, v.range.data(), 3);
            if (v.seen.count("GEOM")) {
                kit.Form_Put_Option(1499, v.geometry);
                kit.Form_Put_Real(1500, v.geometry_value, "(f10.4)");
            }
            if (v.seen.count("CTHM")) kit.Form_Put_Real(1497, v.cthm, "(f10.4)");
            if (v.seen.count("RKK")) kit.Form_Put_Real(1498, v.rkk, "(f10.4)");
            if (v.seen.count("ASYM")) Put_Cells(1471, v.asym.data(), 2);
            for (int r = 0; r < v.rows; ++r) Put_Cells(1485, v.uvw[std::size_t(r)].data(), 6, r + 1);
        } else {
            if (v.seen.count("TWOTH")) kit.Form_Put_Real(1481, v.twoth, "(f10.4)");
            if (v.seen.count("TOFRG")) Put_Cells(1505, v.range.data(), 3);
            if (v.seen.count("D2TOF")) Put_Cells(1480, v.dtt.data(), 2);
            if (v.seen.count("SIGMA")) Put_Cells(1482, v.sigma.data(), 3);
            if (v.seen.count("GAMMA")) Put_Cells(1483, v.gamma.data(), 3);
            if (v.seen.count("D2TOT")) Put_Cells(1462, v.d2tot.data(), 4);
            if (v.seen.count("ALFBE")) Put_Cells(1464, v.alfbe.data(), 4);
            if (v.seen.count("ALFBT")) Put_Cells(1473, v.alfbt.data(), 4);
        }
    }

    // Takes the name without its extension. Every question comes before the output is opened: a
    // wrong job type, a No to the unreadable fields or a refused overwrite ends the save with
    // nothing written.
    void Save_File(const std::string& name) {
        IRF_Template_Values v;
        if (!Read(v)) return;
        const std::string path = name + ".irf";
        if (!unreadable.empty()) {
            std::string list;
            for (const std::string& u : unreadable) list += (list.empty() ? "" : ", ") + u;
            if (MW::Ask_Yes_No(kit, e.boxes, "These fields are empty or no numbers and would be written as 0: " + list +
                                                 "\r\nWrite " + path + " all the same?") != Answer::Yes)
                return;
        }
        if (!Ask_Overwrite(e, path)) return;
        LTCX_Files::Output_File out{LTCX_Files::To_Path(path)};
        if (out)
            for (const std::string& line : Write_IRF_Lines(v)) out.Stream() << line << '\n';
        // The save counts as done only when Commit succeeds. If the file could not be opened, the
        // first test skips the commit and goes straight to the message.
        if (!out || !out.Commit()) {
            MW::Show_Error_Message(kit, e.boxes, "The file " + path + " could not be written: " + out.Error());
            return;
        }
        MW::Show_Info_Message(kit, e.boxes, "The file " + path + " was written");
    }

    // The values go into a local first, so a file that cannot be opened or read leaves the form as
    // the user had it.
    void Load_File(const std::string& name) {
        const std::string path = name + ".irf";
        std::ifstream in(path);
        if (!in) {
            MW::Show_Error_Message(kit, e.boxes, "The file " + path + " cannot be opened");
            return;
        }
        // The kind must be known before the lines are read, as Load_IRF_Lines needs it for D2TOF.
        // This call takes the path, not the stream, which is still at its start for the title.
        const int ireso = Read_IRF_Ireso(path);
        IRF_Template_Values v;
        std::string error;
        if (!Load_IRF_Lines(in, path, ireso, v, error)) {
            MW::Show_Error_Message(kit, e.boxes, error);
            return;
        }
        // The test avoids the "Zero value" message of Show_Page for a file without a usable kind.
        // The tab is switched before Fill writes to it.
        if (ireso != 0 && Page_Of(ireso)) Show_Page(ireso);
        Fill(v);
    }
};

}  // namespace

// Builds the three tab pages. Control ids and check box captions repeat the entries of Cw_Keys and
// Tof_Keys, and the number of columns in each grid is the number of values that Read takes from
// it.
std::vector<Form_Template> IRF_Wizard_Pages() {
    Form_Template cw;
    cw.id = Cw_Page;
    cw.caption = "X-Ray / Neutron (CW)";
    cw.controls = {Form_Item(1501, K::Check_Box, "JOBT", 4, 4, 40, 10),     Combo(1465, Job_Texts, 50, 2, 150),
                   Form_Item(1467, K::Check_Box, "PROF", 4, 20, 40, 10),    Combo(1470, Profile_Texts, 50, 18, 150),
                   Grid_Of(1461, {"Shape_1", "Shape_2", "Shape_3"}, 204, 16),
                   Form_Item(1466, K::Check_Box, "WAVE", 4, 44, 40, 10),
                   Grid_Of(1469, {"Lambda1", "Lambda2", "Ratio"}, 50, 40),
                   Form_Item(1496, K::Check_Box, "GEOM", 4, 68, 40, 10),    Combo(1499, Geometry_Texts, 50, 66, 150),
                   Form_Item(1500, K::Edit_Field, "", 204, 66, 60, 14),
                   Form_Item(1502, K::Check_Box, "THRG", 4, 88, 40, 10),
                   Grid_Of(1503, {"Th_min", "Step", "Th_max"}, 50, 84),
                   Form_Item(1494, K::Check_Box, "CTHM", 4, 112, 40, 10),   Form_Item(1497, K::Edit_Field, "", 50, 110, 60, 14),
                   Form_Item(1495, K::Check_Box, "RKK", 120, 112, 40, 10),  Form_Item(1498, K::Edit_Field, "", 166, 110, 60, 14),
                   Form_Item(1468, K::Check_Box, "ASYM", 4, 132, 40, 10),   Grid_Of(1471, {"S_L", "D_L"}, 50, 128),
                   Form_Item(1484, K::Check_Box, "UVW", 4, 156, 40, 10)};
    // The one grid here with two rows, so the height that Grid_Of gives is enlarged.
    Form_Control uvw = Grid_Of(1485, {"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}, 50, 152);
    uvw.height = 36;
    cw.controls.push_back(uvw);

    Form_Template tof;
    tof.id = Tof_Page;
    tof.caption = "T.O.F.";
    tof.controls = {Form_Item(1501, K::Check_Box, "JOBT", 4, 4, 44, 10), Combo(1465, Job_Texts, 50, 2, 150),
                    Form_Item(1475, K::Check_Box, "TWOTH", 4, 20, 44, 10), Form_Item(1481, K::Edit_Field, "", 50, 18, 60, 14)};
    // Box, grid and keyword must be the same triples as in Tof_Keys: the form is laid out from
    // this list, the states are switched from that one.
    const struct {
        int box, grid;
        const char* key;
        std::vector<const char*> columns;
    } rows[] = {{1504, 1505, "TOFRG", {"TOF_min", "Step", "TOF_max"}},
                {1472, 1480, "D2TOF", {"Dtt1_i", "Dtt2_i"}},
                {1476, 1482, "SIGMA", {"Sig2_i", "Sig1_i", "Sig0_i"}},
                {1477, 1483, "GAMMA", {"Gamma2_i", "Gamma1_i", "Gamma0_i"}},
                {1474, 1462, "D2TOT", {"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"}},
                {1478, 1464, "ALFBE", {"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"}},
                {1479, 1473, "ALFBT", {"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"}}};
    // Each row moves 26 units down, so the seven grids stand at y = 36, 62 and so on to 192.
    int y = 36;
    for (const auto& r : rows) {
        tof.controls.push_back(Form_Item(r.box, K::Check_Box, r.key, 4, y + 4, 44, 10));
        tof.controls.push_back(Grid_Of(r.grid, r.columns, 50, y));
        y += 26;
    }

    Form_Template table;
    table.id = Table_Page;
    table.caption = "Gaussian - Lorentzian Table";
    Form_Control g = Form_Item(Points_Grid, K::Grid, "", 4, 22, 400, 160);
    // Two equal halves of four columns, the number and three values, put two points side by side.
    // Read, Fill and Points_Changed count on the second half starting at column 5.
    for (int half = 0; half < 2; ++half) {
        Grid_Column n;
        n.title = "N", n.kind = Grid_Column_Kind::Integer, n.width = 16;
        g.columns.push_back(n);
        for (const char* t : {"2Theta", "HG(2Th)", "HL(2Th)"}) g.columns.push_back(Real_Column(t));
    }
    table.controls = {Form_Item(1492, K::Label, "N. of Points:", 4, 6, 50, 10),
                      Form_Item(Points_Spin, K::Integer_Spin, "", 56, 4, 40, 14), g};
    return {cw, tof, table};
}

Form_Template IRF_Wizard_Form() {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Visualize | Create | Modify Instrumental Resolution File";
    t.width = 420;
    t.height = 290;
    Form_Control tab = Form_Item(Tabs, K::Tab_Control, "", 4, 60, 412, 210);
    // The ids must be those of the templates from IRF_Wizard_Pages, as Show_Page enables and
    // selects the tabs by them.
    tab.pages = {Cw_Page, Tof_Page, Table_Page};
    t.controls = {Form_Item(1490, K::Group_Box, "IRF File", 4, 2, 412, 24),
                  Form_Item(Name_Field, K::Edit_Field, "", 10, 10, 220, 14),
                  Form_Item(Browse, K::Push_Button, "Browse", 234, 9, 50, 16),
                  Form_Item(Load, K::Push_Button, "Load", 288, 9, 50, 16),
                  Form_Item(Save, K::Push_Button, "Save", 342, 9, 50, 16),
                  Form_Item(1491, K::Group_Box, "General", 4, 28, 412, 30),
                  Form_Item(1487, K::Label, "TITLE", 10, 40, 30, 10),
                  Form_Item(Title_Field, K::Edit_Field, "", 42, 38, 260, 14),
                  Form_Item(1447, K::Label, "IRESO", 310, 40, 30, 10),
                  Form_Item(Ireso_Spin, K::Integer_Spin, "", 342, 38, 40, 14),
                  Form_Item(Exit, K::Push_Button, "Exit", 360, 272, 50, 16),
                  tab};
    return t;
}

// Loads the form, sets it up page by page and then handles messages until Exit or a close request.
// The job in the editor is not touched; what is not saved is gone when the form is unloaded.
void IRF_Wizard(Editor& e) {
    Kit& kit = e.kit;
    if (!kit.Form_Load(IRF_Wizard_Form(), IRF_Wizard_Pages())) return;
    Wizard w{e, kit, {}};
    kit.Form_Select(Dialog);
    // Zero lies within the range because the spin field has to pass it between -1 and 1; Show_Page
    // answers it with a message.
    kit.Form_Integer_Range(Ireso_Spin, -1, 6);
    // The wizard starts on the constant-wavelength page, so the other two tabs are closed until
    // the kind changes.
    kit.Form_Tab_Page_Enabled(Tabs, Tof_Page, false);
    kit.Form_Tab_Page_Enabled(Tabs, Table_Page, false);
    kit.Form_Select(Cw_Page);
    for (int id : {1461, 1469, 1503, 1471}) kit.Grid_Rows(id, 1);
    // Two resolution rows, one for each wavelength; the second may stay empty.
    kit.Grid_Rows(1485, 2);
    kit.Grid_Label_Row(1485, 1, "Lambda1");
    kit.Grid_Label_Row(1485, 2, "Lambda2");
    // The boxes start without ticks, so their value controls start closed. Box_Changed opens them.
    for (int id : {1465, 1470, 1461, 1469, 1499, 1500, 1503, 1497, 1498, 1471, 1485})
        kit.Form_Field_State(id, Field_State::Disabled);
    kit.Form_Select(Tof_Page);
    for (int id : {1505, 1480, 1482, 1483, 1462, 1464, 1473}) kit.Grid_Rows(id, 1);
    kit.Form_Select(Table_Page);
    // Half as many rows as points, since each row takes two.
    kit.Grid_Rows(Points_Grid, IRF_Max_Points / 2);
    kit.Form_Integer_Range(Points_Spin, 0, IRF_Max_Points);
    kit.Form_Select(Dialog);
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    // Selects the main form itself, as a handler may have left a page selected. A name of blanks
    // counts as empty.
    auto name = [&] {
        kit.Form_Select(Dialog);
        return Trim(kit.Form_Get_Text(Name_Field));
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Push_Button) {
            if (m.value1 == Exit) break;
            if (m.value1 == Browse) {
                kit.Form_Select(Dialog);
                // The field is cleared before the choice, so a cancelled choice leaves it empty. A
                // chosen path loses its extension, because Load_File and Save_File add ".irf"
                // themselves.
                kit.Form_Put_Text(Name_Field, "");
                const File_Choice c = kit.Select_Open_File(
                    {"Template Files for Korvel", "Name of Instrumental Resolution File|*.irf|", "", ""});
                kit.Form_Select(Dialog);
                kit.Form_Put_Text(Name_Field, c.confirmed ? Without_Extension(c.path) : std::string());
            } else if (m.value1 == Save || m.value1 == Load) {
                const std::string n = name();
                if (n.empty()) MW::Show_Error_Message(kit, e.boxes, "You need introduce the name of the IRF file");
                else if (m.value1 == Save) w.Save_File(n);
                else w.Load_File(n);
            }
        } else if (m.kind == Form_Message_Kind::Field_Changed) {
            if (m.form == Dialog && m.value1 == Ireso_Spin) {
                int ireso = 0;
                kit.Form_Select(Dialog);
                // A kind typed or stepped to switches the tab at once; a field that cannot be read
                // leaves the tabs alone.
                if (kit.Form_Get_Integer(Ireso_Spin, ireso)) w.Show_Page(ireso);
            } else if (m.form == Cw_Page && m.value1 == 1470) {
                kit.Form_Select(Cw_Page);
                kit.Form_Field_State(1461, kit.Form_Get_Option(1470) == 10 ? Field_State::Disabled : Field_State::Enabled);
            } else if (m.form == Cw_Page && m.value1 == 1499) {
                kit.Form_Select(Cw_Page);
                // The same condition as in Box_Changed, needed here because the geometry can
                // change while the box stays ticked.
                kit.Form_Field_State(1500, kit.Form_Get_Check(1496) && Geometry_Valued(kit.Form_Get_Option(1499))
                                               ? Field_State::Enabled
                                               : Field_State::Disabled);
            } else if ((m.form == Cw_Page || m.form == Tof_Page) && m.control == 0) {
                // Gets every other change on the two keyed pages, and value1 is taken as the id of
                // a box.
                w.Box_Changed(m.form, m.value1);
            } else if (m.form == Table_Page && m.value1 == Points_Spin) {
                w.Points_Changed();
            }
        }
        // The handlers leave whatever page they worked on selected, so the main form is selected
        // again before the next wait.
        kit.Form_Select(Dialog);
    }
    kit.Form_Select(Dialog);
    // Reports of changes are switched off before the form goes.
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Tabrell
