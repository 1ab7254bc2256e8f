// example_kit_session: runs one of the desktop calculators (Glyptor,
// Ferrisk, Sievra) or supercell through its own main routine on the
// recording kit, with the entries of a session file as a user would make
// them in its window, and writes what the window shows to standard output.
// The example tests use it where the desktop program itself would wait for
// a person.
//
//   example_kit_session glyptor|ferrisk|sievra SESSION [argument]
//   example_kit_session supercell LINES argument
//
// A session holds, one a line ('#' comments): "Name = text" (typed into the
// field Name before the next press), "press Name" (a push button),
// "choose Name" (a radio button, with the change it reports) and
// "show Name" (after the press before it, the field's text is written
// out under a line "=== Name"). For supercell every line of LINES is a line
// typed in its window. A message box the program shows is written out at
// the end and makes the exit status 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ferrisk/ferrisk.hpp"
#include "glyptor/glyptor.hpp"
#include "sievra/sievra.hpp"
#include "supercell/supercell.hpp"
#include "ui/recording_kit.hpp"

namespace {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using Names = std::map<std::string, int>;

const Names Glyptor_Names = {
    {"Symbol", Glyptor::Id::Symbol}, {"Go", Glyptor::Id::Go}, {"Setting", Glyptor::Id::Setting},
    {"From_Generators", Glyptor::Id::From_Generators}, {"Generators", Glyptor::Id::Generators},
    {"IT_Number", Glyptor::Id::IT_Number}, {"Reduced_Ops", Glyptor::Id::Reduced_Ops},
    {"Multiplicity", Glyptor::Id::Multiplicity}, {"HM", Glyptor::Id::HM}, {"Hall", Glyptor::Id::Hall},
    {"General_Symbol", Glyptor::Id::General_Symbol}, {"Crystal_System", Glyptor::Id::Crystal_System},
    {"Laue", Glyptor::Id::Laue}, {"Point_Group", Glyptor::Id::Point_Group}, {"Lattice", Glyptor::Id::Lattice},
    {"Centrosymmetry", Glyptor::Id::Centrosymmetry}, {"Cell_Axes", Glyptor::Id::Cell_Axes},
    {"Cell_Angles", Glyptor::Id::Cell_Angles}, {"Full_List", Glyptor::Id::Full_List},
    {"Reduced_Set", Glyptor::Id::Reduced_Set}, {"No_Centring", Glyptor::Id::No_Centring},
    {"Symbol_Operators", Glyptor::Id::Symbol_Operators}, {"Metrics", Glyptor::Id::Metrics},
    {"Wyckoff", Glyptor::Id::Wyckoff}, {"Extinctions", Glyptor::Id::Extinctions}, {"Orbit", Glyptor::Id::Orbit},
    {"Point", Glyptor::Id::Point}, {"Text_Pane", Glyptor::Id::Text_Pane}};

const Names Ferrisk_Names = {
    {"Log", Ferrisk::Id::Log}, {"Family_BNS", Ferrisk::Id::Family_BNS}, {"Family_OG", Ferrisk::Id::Family_OG},
    {"Full_Info_OG", Ferrisk::Id::Full_Info_OG}, {"Symbol", Ferrisk::Id::Symbol},
    {"Setting", Ferrisk::Id::Setting}, {"Go", Ferrisk::Id::Go}, {"Symbol_Operators", Ferrisk::Id::Symbol_Operators},
    {"Metrics", Ferrisk::Id::Metrics}, {"Full_Info", Ferrisk::Id::Full_Info}, {"Orbit", Ferrisk::Id::Orbit},
    {"Atom", Ferrisk::Id::Atom}, {"Text_Pane", Ferrisk::Id::Text_Pane}, {"Number", Ferrisk::Id::Number},
    {"BNS_Symbol", Ferrisk::Id::BNS_Symbol}, {"OG_Symbol", Ferrisk::Id::OG_Symbol},
    {"Trf_To_Standard", Ferrisk::Id::Trf_To_Standard}, {"Crystal_System", Ferrisk::Id::Crystal_System},
    {"Point_Group", Ferrisk::Id::Point_Group}, {"Lattice", Ferrisk::Id::Lattice},
    {"Multiplicity", Ferrisk::Id::Multiplicity}, {"Centrosymmetry", Ferrisk::Id::Centrosymmetry},
    {"Cell_Axes", Ferrisk::Id::Cell_Axes}, {"Cell_Angles", Ferrisk::Id::Cell_Angles}, {"Exit", Ferrisk::Id::Exit}};

const Names Sievra_Names = {
    {"Code", Sievra::Id::Code}, {"Title", Sievra::Id::Title}, {"Cell", Sievra::Id::Cell},
    {"Lambda", Sievra::Id::Lambda}, {"System", Sievra::Id::System}, {"Centred", Sievra::Id::Centred},
    {"File", Sievra::Id::File}, {"Format", Sievra::Id::Format}, {"Threshold", Sievra::Id::Threshold},
    {"N_Sigma", Sievra::Id::N_Sigma}, {"Max_Angle", Sievra::Id::Max_Angle}, {"Fwhm", Sievra::Id::Fwhm},
    {"Run", Sievra::Id::Run}, {"Exit", Sievra::Id::Exit}};

// The recording kit, writing the fields a step asked for before the
// program takes its next message.
class Session_Kit : public LTCX_UI::Recording_Kit {
  public:
    Session_Kit(int dialog, std::ostream& out) : dialog_(dialog), out_(out) {}
    std::vector<std::vector<std::pair<std::string, int>>> shows;  // per step

    Form_Message Wait_Form_Message() override {
        if (taken_ > 0 && taken_ <= shows.size())
            for (const auto& [name, id] : shows[taken_ - 1]) {
                std::string text;
                for (char c : Form_Text(dialog_, id))
                    if (c != '\r') text += c;
                out_ << "=== " << name << '\n' << text << (text.empty() || text.back() != '\n' ? "\n" : "");
            }
        ++taken_;
        return Recording_Kit::Wait_Form_Message();
    }

  private:
    int dialog_;
    std::ostream& out_;
    std::size_t taken_ = 0;
};

std::string Trim(const std::string& t) {
    const auto a = t.find_first_not_of(" \t\r");
    return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(" \t\r") - a + 1);
}

// The session's steps into the kit's script; false with a message on a
// line it cannot take.
bool Load_Session(const std::string& path, const Names& names, int dialog, Session_Kit& kit) {
    std::ifstream in(path);
    if (!in) return std::cerr << "example_kit_session: cannot read " << path << '\n', false;
    std::vector<LTCX_UI::Recording_Kit::Form_Edit> edits;
    int line_no = 0;
    const auto id_of = [&](const std::string& name, int& id) {
        const auto it = names.find(name);
        if (it == names.end()) {
            std::cerr << path << ", line " << line_no << ": no field or button named " << name << '\n';
            return false;
        }
        id = it->second;
        return true;
    };
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        int id = 0;
        if (const auto eq = t.find(" = "); eq != std::string::npos) {
            if (!id_of(Trim(t.substr(0, eq)), id)) return false;
            edits.push_back({0, id, t.substr(eq + 3)});
        } else if (t.rfind("press ", 0) == 0 || t.rfind("choose ", 0) == 0) {
            const bool press = t[0] == 'p';
            if (!id_of(Trim(t.substr(t.find(' ') + 1)), id)) return false;
            if (!press) edits.push_back({0, id, "1"});
            Form_Message m;
            m.kind = press ? Form_Message_Kind::Push_Button : Form_Message_Kind::Field_Changed;
            m.form = dialog;
            m.value1 = id;
            m.value2 = press ? 0 : id;
            kit.form_steps.push_back({edits, m});
            kit.shows.emplace_back();
            edits.clear();
        } else if (t.rfind("show ", 0) == 0) {
            const std::string name = Trim(t.substr(5));
            if (!id_of(name, id)) return false;
            if (kit.shows.empty()) return std::cerr << path << ", line " << line_no << ": show before any press\n", false;
            kit.shows.back().push_back({name, id});
        } else {
            return std::cerr << path << ", line " << line_no << ": cannot read \"" << t << "\"\n", false;
        }
    }
    return true;
}

// The program's end: each message box it showed written out ("message
// box: " and its text), and exit status 1 when there was one, as a refused
// entry is told to a person; else the program's own status.
int Ended(const LTCX_UI::Recording_Kit& kit, int code) {
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    for (const std::string& box : boxes) std::cout << "message box: " << box << '\n';
    return boxes.empty() ? code : 1;
}

int Supercell_Session(const std::string& lines, const std::string& argument) {
    LTCX_UI::Recording_Kit kit;
    std::ifstream in(lines);
    if (!in) return std::cerr << "example_kit_session: cannot read " << lines << '\n', 2;
    for (std::string l; std::getline(in, l);) kit.typed_lines.push_back({LTCX_UI::Line_Status::Ok, l});
    auto s = std::make_unique<Supercell::Supercell_State>();
    const int code = Supercell::Supercell_Main(kit, {argument}, *s);
    std::cout << kit.Pane_Text(LTCX_UI::Main_Window);
    return Ended(kit, code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: example_kit_session glyptor|ferrisk|sievra SESSION [argument]\n"
                     "       example_kit_session supercell LINES argument\n";
        return 2;
    }
    const std::string program = argv[1], session = argv[2];
    const std::vector<std::string> args(argv + 3, argv + argc);
    if (program == "supercell") return args.size() == 1 ? Supercell_Session(session, args[0]) : 2;
    if (program == "glyptor") {
        Session_Kit kit(Glyptor::Id::Dialog, std::cout);
        if (!Load_Session(session, Glyptor_Names, Glyptor::Id::Dialog, kit)) return 2;
        auto s = std::make_unique<Glyptor::Glyptor_State>();
        return Ended(kit, Glyptor::Glyptor_Main(kit, *s));
    }
    if (program == "ferrisk") {
        Session_Kit kit(Ferrisk::Id::Dialog, std::cout);
        if (!Load_Session(session, Ferrisk_Names, Ferrisk::Id::Dialog, kit)) return 2;
        auto s = std::make_unique<Ferrisk::Ferrisk_State>();
        return Ended(kit, Ferrisk::Ferrisk_Main(kit, *s));
    }
    if (program == "sievra") {
        Session_Kit kit(Sievra::Id::Dialog, std::cout);
        if (!Load_Session(session, Sievra_Names, Sievra::Id::Dialog, kit)) return 2;
        auto s = std::make_unique<Sievra::Sievra_State>();
        return Ended(kit, Sievra::Sievra_Main(kit, *s, args));
    }
    std::cerr << "example_kit_session: no desktop program " << program << '\n';
    return 2;
}
