#include <cerrno>
#include <cstring>
#include <sstream>

#include "spectrel2006/tests/fixture.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

std::string Join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string t;
    for (std::size_t k = from; k < to && k < lines.size(); ++k) t += lines[k] + "\n";
    return t;
}

// Every variable of the file given a value unlike its default.
void Change_Everything(S_State& t) {
    Preferences& p = t.prefs;
    long v = 7;
    auto next = [&] { return v += 13; };
    p.Win_Width = 1234;
    p.Win_Height = 567;
    p.Win_Back_Colour = next();
    p.Win_Text_Colour = next();
    p.Win_Flag = false;
    p.Always_Save_Context = true;
    p.Use_Internal_Editor = false;
    t.config.Suite_Folder = "/opt/korvel";
    t.config.Text_Editor = "vim";
    t.config.Web_Browser = "lynx";
    t.config.PDF_Reader = "evince";
    t.config.CIF_Viewer = "jmol";
    t.config.PS_Viewer = "gv";
    t.config.Compression_Program = "xz";
    t.config.Korvel_Exe = "my_kv2k";
    t.config.Console_Prefix = "konsole -e";
    for (auto& r : p.Curve_Style) {
        r.line_colour = next();
        r.line_style = int(next());
        r.line_pitch = int(next());
        r.marker_colour = next();
        r.marker_type = int(next());
        r.marker_size = int(next());
        r.marker_follows_line = false;
    }
    p.Graph2D_Single_Title = "single";
    p.Graph2D_Title = "multi";
    p.Graph_Back_Colour = next();
    p.Graph_Fore_Colour = next();
    for (Font_Setting* f : {&p.Title_Font, &p.LabelX_Font, &p.LabelY_Font, &p.ScaleX_Font, &p.ScaleY_Font})
        *f = {next(), int(next()), int(next()), int(next()), int(next())};
    p.Legend_Font = {0, int(next()), int(next()), int(next()), int(next())};
    p.Ycalc_Style = {next(), int(next()), int(next()), int(next()), int(next())};
    p.Ydif_Style = {next(), int(next()), int(next()), int(next()), int(next())};
    p.Refl_Colour = next();
    p.Refl_Pitch = int(next());
    p.Refl_Live = true;
    p.Excl_Colour = next();
    p.Show_Excl = false;
    p.Ignore_Excluded_Sides = true;
    p.Match_Excl_Colour = false;
    p.Hide_Negative = false;
    p.Contour_Title = "contour";
    for (long& c : p.Contour_Colours) c = next();
    p.Contour_Type = 4;
    p.Contour_Levels = 12;
    p.Contour_Granularity = 7;
    for (long& c : p.Contour_Palette) c = next();
    p.Graph3D_Title = "g3";
    p.Graph3D_Background = next();
    p.Surface_Title = "surf";
    for (long& c : p.Surface_Colours) c = next();
    p.Surface_Type = 2;
    p.QV_Back_Colour = next();
    p.QV_Fore_Colour = next();
    p.QV_Show_Excl = false;
    p.QV_Excl_Colour = next();
}

bool Same(const Preferences& a, const Preferences& b) {
    std::ostringstream x, y;
    // A plain field-by-field comparison through the writer's own text would
    // restate the writer; compare the values themselves.
    auto dump = [](std::ostream& o, const Preferences& p) {
        o << p.Win_Width << p.Win_Height << p.Win_Back_Colour << p.Win_Text_Colour << p.Win_Flag
          << p.Always_Save_Context << p.Use_Internal_Editor;
        for (const auto& r : p.Curve_Style)
            o << r.line_colour << ',' << r.line_style << ',' << r.line_pitch << ',' << r.marker_colour << ','
              << r.marker_type << ',' << r.marker_size << r.marker_follows_line;
        o << p.Graph2D_Single_Title << '|' << p.Graph2D_Title << '|' << p.Graph_Back_Colour << ','
          << p.Graph_Fore_Colour;
        for (const Font_Setting* f :
             {&p.Title_Font, &p.LabelX_Font, &p.LabelY_Font, &p.Legend_Font, &p.ScaleX_Font, &p.ScaleY_Font})
            o << f->colour << ',' << f->position << ',' << f->font << ',' << f->style << ',' << f->size << ';';
        for (const Prf_Curve_Style* f : {&p.Ycalc_Style, &p.Ydif_Style})
            o << f->colour << ',' << f->line_style << ',' << f->pitch << ',' << f->marker_style << ','
              << f->marker_size << ';';
        o << p.Refl_Colour << p.Refl_Pitch << p.Refl_Live << p.Excl_Colour << p.Show_Excl << p.Ignore_Excluded_Sides
          << p.Match_Excl_Colour << p.Hide_Negative << p.Contour_Title << '|';
        for (long c : p.Contour_Colours) o << c << ',';
        o << p.Contour_Type << p.Contour_Levels << p.Contour_Granularity;
        for (long c : p.Contour_Palette) o << c << ',';
        o << p.Graph3D_Title << '|' << p.Graph3D_Background << p.Surface_Title << '|';
        for (long c : p.Surface_Colours) o << c << ',';
        o << p.Surface_Type << p.QV_Back_Colour << ',' << p.QV_Fore_Colour << p.QV_Show_Excl << p.QV_Excl_Colour;
    };
    dump(x, a);
    dump(y, b);
    return x.str() == y.str();
}

TEST_F(Spectrel_Test, WriteThenReadRestoresEveryVariable) {
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    Change_Everything(*s);
    int ierr = 1;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    ASSERT_EQ(ierr, 0) << msg;
    const std::string path = (Settings() / "sprl050.set").string();
    EXPECT_EQ(Lines(Read(path)).size(), 59u);

    S_State t;
    t.env = s->env;
    init_configure(kit, t);
    Set_Default_Preferences(t.prefs);
    Read_Preferences(t, path, ierr, msg);
    ASSERT_EQ(ierr, 0) << msg;
    EXPECT_TRUE(Same(t.prefs, s->prefs));
    for (auto f : {&Config::Suite_Folder, &Config::Text_Editor, &Config::Web_Browser, &Config::PDF_Reader,
                   &Config::CIF_Viewer, &Config::PS_Viewer, &Config::Compression_Program, &Config::Korvel_Exe,
                   &Config::Console_Prefix})
        EXPECT_EQ(t.config.*f, s->config.*f);

    // The file's lines as the reader takes them: line 4 in I5, I5, 2I10, L3.
    const auto lines = Lines(Read(path));
    EXPECT_EQ(lines[0], "<<<<< Preferences setting file (do not edit and modify) >>>>>");
    EXPECT_EQ(lines[1], "Spectrel-2006 Version: 0.50 June 2013");
    EXPECT_EQ(lines[3].size(), 33u);
    EXPECT_EQ(lines[3].substr(0, 10), " 1234  567");
    EXPECT_EQ(lines[7].size(), 200u);
    EXPECT_EQ(lines[47].size(), 200u);
}

TEST_F(Spectrel_Test, FileCutAtEachLineReportsItsSection) {
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    const auto lines = Lines(Read(Settings() / "sprl050.set"));
    auto section = [](std::size_t line) -> std::string {
        if (line == 1) return "Error reading line 1 of header";
        if (line == 2) return "Error reading line 2 of header";
        if (line == 3) return "Error reading line 1 of main window preferences values";
        if (line == 4) return "Error reading main window preferences values";
        if (line == 5) return "Error reading title section environment";
        if (line <= 15) return "Error reading enviroment preferences values";
        if (line == 16) return "Error reading title section profiles data";
        if (line <= 28) return "Error reading setting of profiles data";
        if (line == 29) return "Error reading title section graphic 2D";
        if (line <= 38) return "Error reading graphic 2D preferences values";
        if (line <= 43) return "Error reading PRF preferences values";
        if (line <= 48) return "Error reading graphic 2D contour preferences values";
        if (line <= 51) return "Error reading graphic 3D preferences values";
        if (line <= 55) return "Error reading graphic 3D Surface preferences values";
        return "Error reading QuickView preferences values";
    };
    const fs::path cut = root_ / "cut.set";
    for (std::size_t k = 1; k <= 59; ++k) {
        Write(cut, Join(lines, 0, k - 1));
        S_State t;
        t.env = s->env;
        init_configure(kit, t);
        Read_Preferences(t, cut.string(), ierr, msg);
        EXPECT_EQ(ierr, -1) << k;
        // Named with the file and the line the file lacks.
        EXPECT_EQ(msg, section(k) + " (" + cut.string() + ", line " + std::to_string(k) + ")") << "cut before line " << k;
    }
    // A damaged value of any line is said with the file and its line.
    for (std::size_t k : {4u, 6u, 17u, 32u, 41u, 46u, 51u, 54u, 57u, 59u}) {
        std::vector<std::string> damaged = lines;
        std::string& l = damaged[k - 1];
        const std::size_t digit = l.find_last_of("0123456789TF");
        ASSERT_NE(digit, std::string::npos) << k << ": " << l;
        l[digit] = 'x';
        Write(cut, Join(damaged, 0, damaged.size()));
        S_State t;
        t.env = s->env;
        init_configure(kit, t);
        Read_Preferences(t, cut.string(), ierr, msg);
        EXPECT_EQ(ierr, -1) << k;
        EXPECT_EQ(msg, section(k) + " (" + cut.string() + ", line " + std::to_string(k) + ")") << l;
    }
    // A colour beyond 16777215 (three bytes of red, green and blue), 2^31
    // or -1, is no colour: refused at its line, where it was taken and drawn
    // as one its lowest bytes make.
    for (const char* colour : {"2147483648", "  16777216", "        -1"})
        for (std::size_t k : {4u, 17u, 32u, 33u, 40u, 42u, 43u, 46u, 48u, 51u, 54u, 57u, 59u}) {
            std::vector<std::string> damaged = lines;
            damaged[k - 1].replace(k == 4 ? 10 : 0, 10, colour);
            Write(cut, Join(damaged, 0, damaged.size()));
            S_State t;
            t.env = s->env;
            init_configure(kit, t);
            Read_Preferences(t, cut.string(), ierr, msg);
            EXPECT_EQ(ierr, -1) << k << ": " << damaged[k - 1];
            EXPECT_EQ(msg, section(k) + " (" + cut.string() + ", line " + std::to_string(k) + ")") << damaged[k - 1];
        }
    Read_Preferences(*s, (root_ / "absent.set").string(), ierr, msg);
    EXPECT_EQ(msg, "Unable to read setting file");
}

TEST_F(Spectrel_Test, OptionalCommandLinesAndTheSecondExcludedRegionLine) {
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    s->config.Korvel_Exe = "kv2k_new";
    s->config.Console_Prefix = "konsole -e";
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    auto lines = Lines(Read(Settings() / "sprl050.set"));
    const fs::path f = root_ / "p.set";
    auto read = [&](std::vector<std::string> l) {
        std::string t;
        for (auto& x : l) t += x + "\n";
        Write(f, t);
        auto st = std::make_unique<S_State>();
        st->env = s->env;
        init_configure(kit, *st);
        Read_Preferences(*st, f.string(), ierr, msg);
        return st;
    };
    auto without = [&](std::initializer_list<int> drop) {  // line numbers from 1
        std::vector<std::string> l;
        for (int k = 1; k <= int(lines.size()); ++k)
            if (std::find(drop.begin(), drop.end(), k) == drop.end()) l.push_back(lines[k - 1]);
        return l;
    };
    auto t = read(without({14, 15}));
    EXPECT_EQ(ierr, 0) << msg;
    EXPECT_EQ(t->config.Korvel_Exe, "kv2k");
    EXPECT_EQ(t->config.Console_Prefix, "xterm -e");
    t = read(without({15}));
    EXPECT_EQ(ierr, 0) << msg;
    EXPECT_EQ(t->config.Korvel_Exe, "kv2k_new");
    EXPECT_EQ(t->config.Console_Prefix, "xterm -e");
    auto blank14 = lines;
    blank14[13] = "";
    t = read(blank14);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(msg, "Error reading setting of profiles data (" + f.string() + ", line 16)");
    auto excl = lines;
    excl[31].replace(20, 10, "       255");  // line 32's exclusion colour
    t = read(excl);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(t->prefs.Excl_Colour, 192 + 256 * 192 + 65536 * 192);  // line 43 wins
}

TEST_F(Spectrel_Test, LocalFileSetsTheLookButNeverTheCommands) {
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    s->config.Korvel_Exe = "evil_kv2k";
    s->config.Text_Editor = "rm -rf";
    s->prefs.Graph2D_Title = "local title";
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    S_State t;
    t.env = s->env;
    init_configure(kit, t);
    Set_Default_Preferences(t.prefs);
    Read_Preferences(t, (Settings() / "sprl050.set").string(), ierr, msg, true);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(t.prefs.Graph2D_Title, "local title");
    EXPECT_EQ(t.config.Korvel_Exe, "kv2k");
    EXPECT_EQ(t.config.Text_Editor, "gedit");

    // On Windows the start-up reads the global file for the commands and a
    // file beside the data for the look.
    auto w = std::make_unique<S_State>();
    w->env = s->env;
    w->env.system = "windows";
    init_configure(kit, *w);
    w->config.Korvel_Exe = "good_kv2k.exe";
    w->config.Suite_Folder = (root_ / "suite").string();
    w->config.Start_Dir = (root_ / "suite").string();
    Set_Default_Preferences(w->prefs);
    Write_Preferences(*w, ierr, msg, "global");
    ASSERT_EQ(ierr, 0);
    fs::copy_file(Settings() / "sprl050.set", root_ / "start" / "sprl050.set");
    auto run = std::make_unique<S_State>();
    run->env = w->env;
    LTCX_UI::Recording_Kit k2;
    ASSERT_TRUE(Start_Spectrel2006(k2, {}, *run));
    EXPECT_EQ(run->config.Korvel_Exe, "good_kv2k.exe");
    EXPECT_EQ(run->prefs.Graph2D_Title, "local title");
}

TEST_F(Spectrel_Test, UnwritableFileIsReported) {
    init_configure(kit, *s);
    s->env.home = (root_ / "file_not_folder").string();
    Write(root_ / "file_not_folder", "x");
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    EXPECT_EQ(ierr, -1);
    // The whole path and the system's reason.
    EXPECT_EQ(msg, "Unable to write setting file: " + (root_ / "file_not_folder" / ".kvs" / "sprl050.set").string() + " (" +
                       std::strerror(ENOTDIR) + ")");
}

}  // namespace
