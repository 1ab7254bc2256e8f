// The preferences file: defaults, the 59-line reader and writer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "ui/settings_home.hpp"

namespace Spectrel2006 {

using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_L;
using LTCX_Text::Fixed_Text;

namespace {

constexpr long RGB(int r, int g, int b) { return r + 256L * g + 65536L * b; }


}  // namespace

void Set_Default_Preferences(Preferences& p) {
    p.Always_Save_Context = false;
    p.Use_Internal_Editor = true;
    const long line[6] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(255, 255, 0),
                          RGB(0, 255, 0),   RGB(255, 0, 255), RGB(0, 255, 255)};
    for (int i = 0; i < 12; ++i) p.Curve_Style[i] = Curve_Style_Row{line[i % 6], 0, 1, line[i % 6], 2, 5, true};
    p.Graph2D_Single_Title.clear();
    p.Graph2D_Title = "Plot multi file";
    p.Graph_Back_Colour = RGB(150, 200, 150);
    p.Graph_Fore_Colour = RGB(235, 235, 235);
    p.Title_Font = {RGB(128, 0, 64), 3, 1, 1, 20};
    p.LabelX_Font = {RGB(0, 64, 128), 3, 1, 1, 15};
    p.LabelY_Font = {RGB(0, 64, 128), 7, 1, 1, 15};
    p.Legend_Font = {0, 3, 1, 1, 10};
    p.ScaleX_Font = {RGB(0, 0, 0), 0, 1, 1, 12};
    p.ScaleY_Font = {RGB(0, 0, 0), 0, 1, 1, 12};
    p.Ycalc_Style = {RGB(0, 0, 0), 0, 1, 2, 5};
    p.Ydif_Style = {RGB(0, 0, 255), 0, 1, 2, 5};
    p.Refl_Colour = RGB(0, 128, 0);
    p.Refl_Pitch = 1;
    p.Refl_Live = false;
    p.Excl_Colour = RGB(192, 192, 192);
    p.Show_Excl = true;
    p.Ignore_Excluded_Sides = false;
    p.Match_Excl_Colour = true;
    p.Hide_Negative = true;
    p.Contour_Title = "Plot 2D contour multi file";
    p.Contour_Colours = {RGB(214, 214, 214), RGB(255, 255, 202), RGB(50, 50, 235), RGB(235, 50, 50)};
    p.Contour_Type = 1;
    p.Contour_Levels = 20;
    p.Contour_Granularity = 30;
    p.Contour_Palette = {RGB(0, 0, 191),     RGB(0, 0, 251),     RGB(23, 23, 255),   RGB(62, 62, 255),
                         RGB(31, 131, 184),  RGB(78, 176, 214),  RGB(128, 128, 255), RGB(3, 222, 222),
                         RGB(103, 254, 213), RGB(10, 245, 169),  RGB(10, 245, 128),  RGB(16, 248, 33),
                         RGB(135, 222, 18),  RGB(199, 247, 53),  RGB(234, 234, 0),   RGB(255, 255, 0),
                         RGB(255, 62, 62),   RGB(255, 60, 60),   RGB(255, 0, 0),     RGB(223, 0, 0)};
    p.Graph3D_Title = "Plot 3D multi file";
    p.Graph3D_Background = RGB(220, 200, 253);
    p.Surface_Title = "Plot 3D surface multi file";
    p.Surface_Colours = {RGB(193, 193, 132), RGB(198, 255, 198), RGB(128, 0, 0), RGB(255, 255, 0)};
    p.Surface_Type = 1;
    p.QV_Back_Colour = RGB(164, 202, 246);
    p.QV_Fore_Colour = RGB(255, 255, 255);
    p.QV_Show_Excl = true;
    p.QV_Excl_Colour = RGB(192, 192, 192);
}

std::string Preferences_Path(const S_State& s, std::string_view place) {
    const Config& c = s.config;
    if (c.OS_Tag == "WIND") {
        if (place == "local") return c.Pref_File;  // the current directory
        const std::string folder = Trim_Right(c.Suite_Folder.empty() ? c.Start_Dir : c.Suite_Folder);
        return folder + c.Sep + c.Pref_File;
    }
    // No home: no file (Write_Preferences says so).
    return s.env.home ? *s.env.home + c.Sep + ".kvs" + c.Sep + c.Pref_File : std::string();
}

void Write_Preferences(S_State& s, int& ierr, std::string& message, std::string_view place) {
    const Preferences& p = s.prefs;
    const Config& c = s.config;
    const std::string path = Preferences_Path(s, place);
    if (path.empty()) {
        ierr = -1;
        message = "Unable to write setting file: HOME is not set (or not a folder from the root)";
        return;
    }
    if (c.OS_Tag != "WIND") {
        std::error_code ec;
        std::filesystem::create_directories(LTCX_Files::To_Path(path).parent_path(), ec);
    }
    LTCX_Files::Output_File file(LTCX_Files::To_Path(path));
    if (!file) {
        ierr = -1;
        message = "Unable to write setting file: " + file.Path_And_Reason();
        return;
    }
    std::ostream& o = file.Stream();
    auto colour5 = [&](const Font_Setting& f) {
        o << Fmt_I(f.colour, 10) << Fmt_I(f.position, 10) << Fmt_I(f.font, 10) << Fmt_I(f.style, 10)
          << Fmt_I(f.size, 10) << '\n';
    };
    auto prf5 = [&](const Prf_Curve_Style& f) {
        o << Fmt_I(f.colour, 10) << Fmt_I(f.line_style, 10) << Fmt_I(f.pitch, 10) << Fmt_I(f.marker_style, 10)
          << Fmt_I(f.marker_size, 10) << '\n';
    };
    o << "<<<<< Preferences setting file (do not edit and modify) >>>>>\n";
    o << Trim(c.Prog_Name) << ' ' << Trim(c.Prog_Version) << ' ' << Trim(c.Prog_Date) << '\n';
    o << "<-- Main window Preferences -->\n";
    o << Fmt_I(p.Win_Width, 5) << Fmt_I(p.Win_Height, 5) << Fmt_I(p.Win_Back_Colour, 10)
      << Fmt_I(p.Win_Text_Colour, 10) << Fmt_L(p.Win_Flag, 3) << '\n';
    o << "<-- Environment Preferences -->\n";
    o << Fmt_L(p.Always_Save_Context, 3) << Fmt_L(p.Use_Internal_Editor, 3) << '\n';
    o << Trim_Right(c.Suite_Folder) << '\n';
    for (const std::string* t : {&c.Text_Editor, &c.Web_Browser, &c.PDF_Reader, &c.CIF_Viewer, &c.PS_Viewer,
                                 &c.Compression_Program})
        o << LTCX_Text::Padded_Text(*t, 200) << '\n';
    o << Trim(c.Korvel_Exe) << '\n';
    o << Trim(c.Console_Prefix) << '\n';
    o << "<-- Profile Data Preferences -->\n";
    for (const Curve_Style_Row& r : p.Curve_Style)
        o << Fmt_I(r.line_colour, 10) << Fmt_I(r.line_style, 10) << Fmt_I(r.line_pitch, 10)
          << Fmt_I(r.marker_colour, 10) << Fmt_I(r.marker_type, 10) << Fmt_I(r.marker_size, 10)
          << Fmt_L(r.marker_follows_line, 3) << '\n';
    o << "<-- Graph 2D Preferences -->\n";
    o << Fixed_Text(p.Graph2D_Single_Title, 50) << '\n';
    o << Fixed_Text(p.Graph2D_Title, 50) << '\n';
    o << Fmt_I(p.Graph_Back_Colour, 10) << Fmt_I(p.Graph_Fore_Colour, 10) << Fmt_I(p.Excl_Colour, 10)
      << Fmt_L(p.Show_Excl, 3) << '\n';
    colour5(p.Title_Font);
    colour5(p.LabelX_Font);
    colour5(p.LabelY_Font);
    o << Fmt_I(p.Legend_Font.position, 10) << Fmt_I(p.Legend_Font.font, 10) << Fmt_I(p.Legend_Font.style, 10)
      << Fmt_I(p.Legend_Font.size, 10) << '\n';
    colour5(p.ScaleX_Font);
    colour5(p.ScaleY_Font);
    o << "<-- Preferences Profile PRF-->\n";
    prf5(p.Ycalc_Style);
    prf5(p.Ydif_Style);
    o << Fmt_I(p.Refl_Colour, 10) << Fmt_I(p.Refl_Pitch, 10) << Fmt_L(p.Refl_Live, 3) << '\n';
    o << Fmt_I(p.Excl_Colour, 10) << Fmt_L(p.Show_Excl, 3) << Fmt_L(p.Ignore_Excluded_Sides, 3)
      << Fmt_L(p.Match_Excl_Colour, 3) << Fmt_L(p.Hide_Negative, 3) << '\n';
    o << "<-- Graph 2D Contour Preferences -->\n";
    o << Fixed_Text(p.Contour_Title, 180) << '\n';
    for (long v : p.Contour_Colours) o << Fmt_I(v, 10);
    o << '\n' << Fmt_I(p.Contour_Type, 10) << Fmt_I(p.Contour_Levels, 10) << Fmt_I(p.Contour_Granularity, 10) << '\n';
    for (long v : p.Contour_Palette) o << Fmt_I(v, 10);
    o << '\n' << "<-- Graph 3D Preferences -->\n";
    o << Fixed_Text(p.Graph3D_Title, 150) << '\n' << Fmt_I(p.Graph3D_Background, 10) << '\n';
    o << "<-- Graph 3D Surface Preferences -->\n";
    o << Fixed_Text(p.Surface_Title, 150) << '\n';
    for (long v : p.Surface_Colours) o << Fmt_I(v, 10);
    o << '\n' << Fmt_I(p.Surface_Type, 10) << '\n';
    o << "<-- QuickView PRF Preferences -->\n";
    o << Fmt_I(p.QV_Back_Colour, 10) << Fmt_I(p.QV_Fore_Colour, 10) << '\n';
    o << Fmt_L(p.QV_Show_Excl, 3) << '\n' << Fmt_I(p.QV_Excl_Colour, 10) << '\n';
    if (!file.Commit()) {
        ierr = -1;
        message = "Unable to write setting file: " + file.Path_And_Reason();
        return;
    }
    ierr = 0;
    message.clear();
}

namespace {

// The file's lines, with one step back, read as formatted records.
class Pref_Reader {
  public:
    explicit Pref_Reader(std::istream& in) {
        std::string l;
        while (LTCX_Lines::Get_Line(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines_.push_back(l);
        }
    }
    bool Text(std::string& out) {
        line_ = next_ + 1;
        if (next_ >= lines_.size()) return false;
        out = lines_[next_++];
        return true;
    }
    void Back() { --next_; }
    // The line (from 1) of the last read, the one a failure names.
    std::size_t Line() const { return line_; }
    // One record read with a format; a short record is padded with blanks.
    template <class... Args>
    bool Values(std::string_view format, Args&... items) {
        std::string line;
        if (!Text(line)) return false;
        line.resize(std::max<std::size_t>(line.size(), 400), ' ');
        std::string error;
        return LTCX_Format::Read_Formatted(line, format, error, items...);
    }
    template <class T, std::size_t N>
    bool Array(std::string_view format, std::array<T, N>& v) {
        std::string line;
        if (!Text(line)) return false;
        line.resize(std::max<std::size_t>(line.size(), 400), ' ');
        std::string error;
        const LTCX_Format::Read_Format* f = LTCX_Format::Cached_Format(format, error);
        if (!f) return false;
        LTCX_Format::Formatted_Reader r(line, *f);
        for (T& x : v) {
            long long k = 0;
            if (!r.Read(k)) return false;
            x = T(k);
        }
        return true;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0, line_ = 0;
};

// A colour is red, green and blue a byte each: 0 to 16777215. One beyond
// (2^31) has no colour, and would be drawn as one its lowest bytes make.
bool Is_Colour(long long c) { return c >= 0 && c <= 0xFFFFFF; }
template <class... C>
bool Colours(const C&... c) {
    return (Is_Colour(c) && ...);
}
template <class T, std::size_t N>
bool Colour_Array(const std::array<T, N>& v) {
    return std::all_of(v.begin(), v.end(), [](T c) { return Is_Colour(c); });
}

bool Read_Font(Pref_Reader& r, Font_Setting& f) {
    long long c = 0;
    if (!r.Values("(5I10)", c, f.position, f.font, f.style, f.size) || !Is_Colour(c)) return false;
    f.colour = long(c);
    return true;
}

bool Read_Prf(Pref_Reader& r, Prf_Curve_Style& f) {
    long long c = 0;
    if (!r.Values("(5I10)", c, f.line_style, f.pitch, f.marker_style, f.marker_size) || !Is_Colour(c)) return false;
    f.colour = long(c);
    return true;
}

}  // namespace

void Read_Preferences(S_State& s, const std::string& path, int& ierr, std::string& message, bool local) {
    // The local file is the current folder's, which others may share: read
    // only where no one else can have written it; a folder, a device or a
    // huge file at the name is named and not read.
    const std::optional<std::string> text = LTCX_UI::Settings_Text("spectrel-2006", LTCX_Files::To_Path(path), local);
    std::istringstream in(text.value_or(""));
    if (!text) {
        ierr = -1;
        message = "Unable to read setting file";
        return;
    }
    Read_Preferences(s, in, ierr, message, local, path);
}

void Read_Preferences(S_State& s, std::istream& in, int& ierr, std::string& message, bool local,
                      std::string_view name) {
    ierr = -1;
    Pref_Reader r(in);
    Preferences& p = s.prefs;
    Config& c = s.config;
    std::string t;
    // A damaged value is said with the file and the line it stands on.
    auto fail = [&](const char* m) {
        message = m;
        if (!name.empty()) message += " (" + std::string(name) + ", line " + std::to_string(r.Line()) + ")";
    };
    if (!r.Text(t)) return fail("Error reading line 1 of header");
    if (!r.Text(t)) return fail("Error reading line 2 of header");
    if (!r.Text(t)) return fail("Error reading line 1 of main window preferences values");
    {
        long long back = 0, text = 0;
        if (!r.Values("(I5,I5,2I10,L3)", p.Win_Width, p.Win_Height, back, text, p.Win_Flag) || !Colours(back, text))
            return fail("Error reading main window preferences values");
        p.Win_Back_Colour = long(back);
        p.Win_Text_Colour = long(text);
    }
    if (!r.Text(t)) return fail("Error reading title section environment");
    {
        const char* env = "Error reading enviroment preferences values";
        if (!r.Values("(L3,L3)", p.Always_Save_Context, p.Use_Internal_Editor)) return fail(env);
        // The folder and the commands: a file of a data folder must not
        // name the programs this one starts, so a local file's are skipped.
        Config read = c;
        auto env_fail = [&] {  // what was read before the error stays
            if (!local) c = read;
            fail(env);
        };
        if (!r.Text(t)) return env_fail();
        read.Suite_Folder = Trim(t);
        for (std::string* v : {&read.Text_Editor, &read.Web_Browser, &read.PDF_Reader, &read.CIF_Viewer,
                               &read.PS_Viewer, &read.Compression_Program}) {
            if (!r.Text(t)) return env_fail();
            *v = Trim_Right(t);
        }
        if (!r.Text(t)) return env_fail();
        if (t.find("kv2k") != std::string::npos)
            read.Korvel_Exe = Trim(t);
        else
            r.Back();
        if (!r.Text(t)) return env_fail();
        if (t.find('<') != std::string::npos)
            r.Back();
        else if (!Trim(t).empty())
            read.Console_Prefix = Trim_Right(Fixed_Text(Trim(t), 30));
        if (!local) c = read;
    }
    if (!r.Text(t)) return fail("Error reading title section profiles data");
    for (Curve_Style_Row& row : p.Curve_Style) {
        long long lc = 0, mc = 0;
        if (!r.Values("(6I10,L3)", lc, row.line_style, row.line_pitch, mc, row.marker_type, row.marker_size,
                      row.marker_follows_line) ||
            !Colours(lc, mc))
            return fail("Error reading setting of profiles data");
        row.line_colour = long(lc);
        row.marker_colour = long(mc);
    }
    if (!r.Text(t)) return fail("Error reading title section graphic 2D");
    {
        const char* g2 = "Error reading graphic 2D preferences values";
        if (!r.Text(t)) return fail(g2);
        p.Graph2D_Single_Title = Trim_Right(Fixed_Text(t, 50));
        if (!r.Text(t)) return fail(g2);
        p.Graph2D_Title = Trim_Right(Fixed_Text(t, 50));
        long long back = 0, fore = 0, excl = 0;
        if (!r.Values("(3I10,L3)", back, fore, excl, p.Show_Excl) || !Colours(back, fore, excl)) return fail(g2);
        p.Graph_Back_Colour = long(back);
        p.Graph_Fore_Colour = long(fore);
        p.Excl_Colour = long(excl);
        if (!Read_Font(r, p.Title_Font) || !Read_Font(r, p.LabelX_Font) || !Read_Font(r, p.LabelY_Font))
            return fail(g2);
        if (!r.Values("(4I10)", p.Legend_Font.position, p.Legend_Font.font, p.Legend_Font.style,
                      p.Legend_Font.size))
            return fail(g2);
        if (!Read_Font(r, p.ScaleX_Font) || !Read_Font(r, p.ScaleY_Font)) return fail(g2);
    }
    {
        const char* prf = "Error reading PRF preferences values";
        if (!r.Text(t) || !Read_Prf(r, p.Ycalc_Style) || !Read_Prf(r, p.Ydif_Style)) return fail(prf);
        long long rc = 0, ec = 0;
        if (!r.Values("(2I10,L3)", rc, p.Refl_Pitch, p.Refl_Live) || !Colours(rc)) return fail(prf);
        p.Refl_Colour = long(rc);
        if (!r.Values("(I10,4L3)", ec, p.Show_Excl, p.Ignore_Excluded_Sides, p.Match_Excl_Colour, p.Hide_Negative) ||
            !Colours(ec))
            return fail(prf);
        p.Excl_Colour = long(ec);
    }
    {
        const char* con = "Error reading graphic 2D contour preferences values";
        if (!r.Text(t) || !r.Text(t)) return fail(con);
        p.Contour_Title = Trim_Right(Fixed_Text(t, 180));
        if (!r.Array("(4I10)", p.Contour_Colours) || !Colour_Array(p.Contour_Colours)) return fail(con);
        if (!r.Values("(3I10)", p.Contour_Type, p.Contour_Levels, p.Contour_Granularity)) return fail(con);
        if (!r.Array("(20I10)", p.Contour_Palette) || !Colour_Array(p.Contour_Palette)) return fail(con);
    }
    {
        const char* g3 = "Error reading graphic 3D preferences values";
        if (!r.Text(t) || !r.Text(t)) return fail(g3);
        p.Graph3D_Title = Trim_Right(Fixed_Text(t, 150));
        long long b = 0;
        if (!r.Values("(I10)", b) || !Colours(b)) return fail(g3);
        p.Graph3D_Background = long(b);
    }
    {
        const char* sf = "Error reading graphic 3D Surface preferences values";
        if (!r.Text(t) || !r.Text(t)) return fail(sf);
        p.Surface_Title = Trim_Right(Fixed_Text(t, 150));
        if (!r.Array("(4I10)", p.Surface_Colours) || !Colour_Array(p.Surface_Colours) || !r.Values("(I10)", p.Surface_Type))
            return fail(sf);
    }
    {
        const char* qv = "Error reading QuickView preferences values";
        long long b = 0, f = 0, e = 0;
        if (!r.Text(t) || !r.Values("(2I10)", b, f) || !Colours(b, f) || !r.Values("(L3)", p.QV_Show_Excl) ||
            !r.Values("(I10)", e) || !Colours(e))
            return fail(qv);
        p.QV_Back_Colour = long(b);
        p.QV_Fore_Colour = long(f);
        p.QV_Excl_Colour = long(e);
    }
    ierr = 0;
    message.clear();
}

}  // namespace Spectrel2006
