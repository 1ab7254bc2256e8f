// The commands that move the model between memory and control files: New,
// Open, Load, Reload, Close, Save, Save As, Print, the unsaved view and the
// run of the refinement program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "model/kvc_model.hpp"
#include "math/files.hpp"
#include "math/free_format.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;
namespace fs = std::filesystem;

namespace {

constexpr const char* Kvc_Filter = "Korvel Input File|*.kvc|";
constexpr const char* Kvc_Title = "Korvel Files (KVC)";

// The editor's builds of the model's console routines: messages show
// nothing, a stop is shown by the command it ends, replies are blank.
class Editor_Hooks : public Korvel::Message_Hooks {
  public:
    Editor_Hooks(Kit& kit, MW::Message_Windows_State& boxes) : kit_(kit), boxes_(boxes) {}
    void Message(std::string_view, std::string_view) override {}
    void Line(std::string_view) override {}
    void Stop_Warning(Korvel::Job_State&, std::string_view) override {}
    void Error_Box(Korvel::Job_State&, std::string_view text, std::string_view) override {
        MW::Show_Error_Message(kit_, boxes_, text);
    }
    bool Read_Reply(std::string& reply) override {
        reply.clear();
        return true;
    }

  private:
    Kit& kit_;
    MW::Message_Windows_State& boxes_;
};

// The hooks of a reading the user does not see (the check of a file
// written): nothing is shown, replies are blank.
class Quiet_Hooks : public Korvel::Message_Hooks {
  public:
    void Message(std::string_view, std::string_view) override {}
    void Line(std::string_view) override {}
    void Stop_Warning(Korvel::Job_State&, std::string_view) override {}
    void Error_Box(Korvel::Job_State&, std::string_view, std::string_view) override {}
    bool Read_Reply(std::string& reply) override {
        reply.clear();
        return true;
    }
};

void Install_Hooks(Editor& e) { Korvel::Set_Message_Hooks(*e.job, std::make_unique<Editor_Hooks>(e.kit, e.boxes)); }

bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The box of a control file that is not there names it.
std::string Not_Found(const std::string& path) {
    return "The required input file wasn't found: " + LTCX_Files::Whole_Path(path);
}

// The codes packed again after their split. Numbered by hand (Aut 0), a
// refined code without a number stays as it was ticked (its multiplier,
// 1.00), not 0.00 as a run's own rewrite has it: the dialogs show it
// refined, a save writes it so and the file opens again with its ticks
// (kv2k leaves it fixed, as the save says).
void Restore_Ticked_Codes(Korvel::Job_State& job) {
    if (!job.codes.Codes_Split) return;
    int& aut = Korvel::Job_Values_In(job).Aut;
    const int as_read = aut;
    if (aut == 0) aut = 1;
    Korvel::RESTORE_CODES(job);
    aut = as_read;
}

// After a read: the codes are numbered as the dialogs show them.
// Aut stays as read: switching a file to automatic numbering would change
// what the codes of its VARY and FIX lines mean.
void Post_Read(Editor& e) {
    Korvel::SET_PARAMETER_CODES(*e.job);
    const Korvel::Job_Values_Held k = Korvel::Job_Values_In(std::as_const(*e.job));
    e.st.unnumbered_as_read =
        k.Aut == 0 && k.Num_Refined > 0 && e.job->codes.Codes_Split ? Korvel::COUNT_UNNUMBERED_CODES(*e.job) : 0;
    Restore_Ticked_Codes(*e.job);
}

void Enable_All(Editor& e) {
    Set_Section_Buttons(e, true);
    Set_File_Menus(e, true);
}

void Default_Picture(Editor& e) {
    e.kit.Form_Select(181);
    e.kit.Form_Picture(1287, "");
}

// The reader finds the data and resolution files by the names the control
// file gives, which stand for files of its own folder: it runs there.
class In_Folder_Of {
  public:
    explicit In_Folder_Of(const std::string& path) {
        const std::string folder = Folder_Of(path);
        std::error_code ec;
        if (folder.empty()) return;
        old_ = fs::current_path(ec);
        if (!ec) fs::current_path(folder, ec);
        if (ec) old_.clear();
    }
    ~In_Folder_Of() {
        std::error_code ec;
        if (!old_.empty()) fs::current_path(old_, ec);
    }
    In_Folder_Of(const In_Folder_Of&) = delete;
    In_Folder_Of& operator=(const In_Folder_Of&) = delete;

  private:
    fs::path old_;
};

}  // namespace

std::string Folder_Of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void Note_Codes_As_Read(Editor& e, const std::string& path);

void Reset_Model(Editor& e) {
    e.st.holes_as_read.clear();
    e.st.unnumbered_as_read = 0;
    Install_Hooks(e);
    Korvel::INIT_ALL_VALUES(*e.job);
}

bool Ask_Overwrite(Editor& e, const std::string& path) {
    if (!Exists(path)) return true;
    Message_Box box;
    box.text = "The file " + path + " exists already.\r\nOverwrite it?";
    box.buttons = Buttons::Yes_No;
    box.icon = Icon::Question;
    box.default_button = 2;  // an overwrite is never the easy answer
    return e.kit.Show_Message_Box(box) == Answer::Yes;
}

bool Read_Control_File(Editor& e, const std::string& path) {
    std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
    if (!in) {
        Reset_Model(e);
        MW::Show_Error_Message(e.kit, e.boxes, Not_Found(path));
        return false;
    }
    const bool read = Read_Control_Lines(e, in, path);
    if (read) Note_Codes_As_Read(e, path);
    return read;
}

bool Read_Control_Lines(Editor& e, std::istream& in, const std::string& path) {
    Korvel::Job_State& job = *e.job;
    const In_Folder_Of here(path);
    Reset_Model(e);
    job.shell.CODEFIL[0] = Kvc_Code(path);
    job.shell.CODEFIL[1].clear();
    Korvel::Clear_Run_Error(job);
    LTCX_String_Utilities::FindFMT_State.code = 0;
    LTCX_String_Utilities::FindFMT_State.report_count = 0;
    e.st.half_read = true;
    e.st.new_file = false;
    e.st.imported = false;
    Korvel::Read_Kvc_Stream(job, in, path);
    if (Korvel::Run_Failed(job)) {
        MW::Show_Error_Message(e.kit, e.boxes, path + ": " + Korvel::Run_Error_Text(job));
        return false;
    }
    const auto& r = LTCX_String_Utilities::FindFMT_State;
    if (r.code != 0) {
        std::string text = path + ":";
        for (int k = 0; k < r.report_count; ++k) {
            std::string line = r.report[std::size_t(k)];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            text += "\r" + line;
        }
        MW::Show_Error_Message(e.kit, e.boxes, text);
        return false;
    }
    e.st.half_read = false;
    Korvel::Set_Global_Chi2(job, job.kvc_frame.Chi2_Read < 1e8f ? job.kvc_frame.Chi2_Read : 0.0f);
    Post_Read(e);
    e.st.modified = false;
    return true;
}

void Write_Control_Lines(Editor& e, std::ostream& out) {
    Korvel::Job_State& job = *e.job;
    Korvel::Job_Values_In(job).Kvc = 1;
    // The opposite vectors -k are added again by the symmetry constraints.
    for (int p = 1; p <= Korvel::Job_Phase_Count(job); ++p) {
        Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
        if (ph.Nvk_Sign == "Y") ph.Nvk /= 2;
    }
    int work = 0;
    Korvel::SYMMETRY_CONSTRAINTS(job, work);
    Korvel::SET_PARAMETER_CODES(job);
    // Numbered by hand (Aut 0), a code refined in a dialog has no number:
    // kv2k would leave it fixed. VARY and FIX lines number codes of their
    // own in the run: then the count says nothing.
    const bool vary_fix = std::any_of(job.vary_fix.pattern.begin(), job.vary_fix.pattern.end(),
                                      [](const Korvel::Vary_Fix_Entry& v) { return v.Vary_Flag || v.Fix_Flag; });
    const Korvel::Job_Values_Held k = Korvel::Job_Values_In(std::as_const(job));
    e.unnumbered_codes = k.Aut == 0 && k.Num_Refined > 0 && job.codes.Codes_Split && !vary_fix
                             ? Korvel::COUNT_UNNUMBERED_CODES(job) : 0;
    Restore_Ticked_Codes(job);
    Korvel::Write_Kvc_Lines(job, out, Korvel::Kvc_Writer::Editor);
}

namespace {

// The parameter numbers of the count that no code of `text` refines as
// kv2k reads its codes (it stops on them: "Hole(s) in the Normal Matrix").
// A file kv2k cannot read at all is its reader's matter, told on opening.
std::vector<int> Holes_As_Kv2k_Reads(const std::string& text, const std::string& path) {
    const LTCX_String_Utilities::FindFMT_State_Type kept = LTCX_String_Utilities::FindFMT_State;
    auto job = std::make_unique<Korvel::Job_State>();
    Korvel::Set_Message_Hooks(*job, std::make_unique<Quiet_Hooks>());
    Korvel::INIT_ALL_VALUES(*job);
    job->shell.CODEFIL[0] = Kvc_Code(path);
    LTCX_String_Utilities::FindFMT_State.code = 0;
    std::vector<int> holes;
    {
        const In_Folder_Of here(path);
        std::istringstream in(text);
        Korvel::Read_Kvc_Stream(*job, in, path);
    }
    // kv2k looks for holes in a refinement only (no global search, no
    // calculated pattern), and VARY and FIX lines number codes of their own
    // in the run, which the codes alone do not show.
    bool tested = !Korvel::Run_Failed(*job) && LTCX_String_Utilities::FindFMT_State.code == 0 &&
                  std::abs(Korvel::Job_Values_In(*job).Cry) < 2;
    for (int n = 1; tested && n <= std::min(job->dims.NumPATT, job->npatt); ++n)
        tested = std::abs(job->patt.pattern[std::size_t(n - 1)].Job) <= 1;
    for (const Korvel::Vary_Fix_Entry& v : job->vary_fix.pattern) tested = tested && !v.Vary_Flag && !v.Fix_Flag;
    if (tested) {
        Korvel::SET_PARAMETER_CODES(*job);
        if (LTCX_String_Utilities::FindFMT_State.code == 0 && job->codes.NUM_LSQ_PARAMS > 0)
            holes = Korvel::Find_Holes(*job, job->codes.NUM_LSQ_PARAMS).missing;
    }
    LTCX_String_Utilities::FindFMT_State = kept;
    return holes;
}

}  // namespace

void Note_Codes_As_Read(Editor& e, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    e.st.holes_as_read = Holes_As_Kv2k_Reads(text.str(), path);
}

bool Write_Control_File(Editor& e, const std::string& path, bool keep_previous) {
    if (e.st.half_read) {
        MW::Show_Error_Message(e.kit, e.boxes,
                               "The control file was not read completely: it is not written over " + path);
        return false;
    }
    LTCX_Files::Output_File out{LTCX_Files::To_Path(path)};
    if (!out) {
        MW::Show_Error_Message(e.kit, e.boxes, "Cannot write the control file " + out.Path_And_Reason());
        return false;
    }
    std::ostringstream text;
    Write_Control_Lines(e, text);
    out.Stream() << text.str();
    if (std::string why; keep_previous && !LTCX_Files::Keep_Previous(LTCX_Files::To_Path(path), why)) {
        MW::Show_Error_Message(e.kit, e.boxes, "Error keeping the previous file as: " + path + ".old: " + why +
                                                   "; the control file is not written");
        return false;
    }
    if (!out.Commit()) {
        MW::Show_Error_Message(e.kit, e.boxes, "Cannot write the control file " + out.Path_And_Reason());
        return false;
    }
    // The file kv2k would refuse is still saved (the user may mend it by
    // hand), but never without a word.
    // Only what the edits add is told: a file kv2k refused as it was read
    // (or whose VARY lines fill its count) is the user's own.
    const std::vector<int> all = Holes_As_Kv2k_Reads(text.str(), path);
    std::vector<int> holes = all;
    holes.erase(std::remove_if(holes.begin(), holes.end(),
                               [&](int n) {
                                   return std::find(e.st.holes_as_read.begin(), e.st.holes_as_read.end(), n) !=
                                          e.st.holes_as_read.end();
                               }),
                holes.end());
    std::string said;
    if (!holes.empty()) {
        std::string numbers;
        for (std::size_t k = 0; k < holes.size() && k < 20; ++k) numbers += (k ? ", " : "") + std::to_string(holes[k]);
        if (holes.size() > 20) numbers += ", ...";
        said = "kv2k will refuse " + path + " (\"Hole(s) in the Normal Matrix\"): no refined code has the parameter "
               "number(s) " + numbers + " of its " + std::to_string(Korvel::Job_Values_In(*e.job).Num_Refined) +
               " refined parameters.";
    }
    if (e.unnumbered_codes > e.st.unnumbered_as_read)
        said += std::string(said.empty() ? "" : "\r") + "kv2k will leave fixed " + std::to_string(e.unnumbered_codes) +
                " refined code(s) of " + path + " that have no parameter number (numbering by hand, Aut = 0).";
    if (!said.empty())
        MW::Show_Warning_Message(e.kit, e.boxes,
                                 said + "\rGive every refined code its number, 1 to the number of refined "
                                        "parameters, or number them automatically (Aut = 1)");
    e.st.holes_as_read = all;
    e.st.unnumbered_as_read = e.unnumbered_codes;
    return true;
}

bool Keep_Edits(Editor& e) {
    if (!e.st.modified || e.st.half_read) return true;
    // Cancel (and Esc) keeps the job and its edits; No leaves them unsaved.
    const Answer a =
        MW::Ask_Yes_No_Cancel(e.kit, e.boxes, "The control file has unsaved changes.\r\nSave them first?");
    if (a == Answer::Cancel) return false;
    if (a != Answer::Yes) return true;
    return Save_KVC(e);
}

void New_KVC(Editor& e) {
    if (!Keep_Edits(e)) return;
    Korvel::Job_State& job = *e.job;
    e.st.saved = false;
    e.st.code.clear();
    e.st.stored = {};
    e.st.stamp.reset();
    e.st.half_read = false;
    e.st.imported = false;
    Reset_Model(e);
    e.st.new_file = true;
    job.shell.CODEFIL[1].clear();
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Title = "COMM ";
    job.dims.NumPATT = 0;
    k.Nph = 0;
    job.kvc_frame.Single_Pattern_Layout = true;
    k.Kvc = 1;
    k.Aut = 1;
    Enable_All(e);
    Show_Status_Bar(e);
    Default_Picture(e);
}

std::string Kvc_Code(const std::string& given) {
    std::string path = LTCX_Files::To_Path(given).string();
    const std::string tail = path.size() >= 4 ? LTCX_String_Utilities::L_Case(path.substr(path.size() - 4)) : "";
    if (tail != ".kvc") return Without_Extension(path);
    path.resize(path.size() - 4);
    // A file named ".kvc" alone: its folder, or this one, is the code.
    if (path.empty()) path = "./";
    return path;
}

void Open_KVC(Editor& e) {
    if (!Keep_Edits(e)) return;
    const std::string sep(1, e.set.separator);
    const std::string initial = e.set.last_folder.empty() ? "*.kvc" : e.set.last_folder + sep + "*.kvc";
    const File_Choice c = e.kit.Select_Open_File({Kvc_Title, Kvc_Filter, initial, e.set.last_folder});
    if (!c.confirmed) return;
    e.set.last_folder = Folder_Of(c.path);
    e.st.code = Kvc_Code(c.path);
    Load_KVC(e);
}

void Load_KVC(Editor& e) {
    e.st.saved = false;
    e.st.stored = {};
    e.st.stamp.reset();
    if (e.st.code.empty()) return;
    e.st.code = Kvc_Code(e.st.code + ".kvc");
    const std::string path = e.st.code + ".kvc";
    if (!Exists(path)) {
        MW::Show_Error_Message(e.kit, e.boxes, Not_Found(path));
        e.st.code.clear();
        return;
    }
    e.st.stored = File_Information(path);
    e.st.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    if (!Read_Control_File(e, path)) return;
    // The open job's folder is the one Open and Save As offer next, however
    // the job came (the command line, wkv2k's Edit KVC, the toolbar), not
    // the folder the settings remember.
    std::error_code ec;
    const std::filesystem::path job = std::filesystem::absolute(LTCX_Files::To_Path(path), ec).lexically_normal();
    if (!ec && job.has_parent_path()) e.set.last_folder = job.parent_path().string();
    Enable_All(e);
    Set_View_Menus(e);
    Show_Status_Bar(e);
    Show_Preview_Image(e);
}

void Reload_KVC(Editor& e) {
    e.st.saved = false;
    if (e.st.code.empty()) return;
    if (!Keep_Edits(e)) return;
    const std::string path = e.st.code + ".kvc";
    // The record is refreshed, so the outside-change question does not
    // come again for the file just read.
    e.st.stored = File_Information(path);
    e.st.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    if (!Read_Control_File(e, path)) return;
    Set_File_Menus(e, true);
    Set_View_Menus(e);
    Show_Status_Bar(e);
}

void Close_KVC(Editor& e) {
    if (!Keep_Edits(e)) return;
    Korvel::Job_State& job = *e.job;
    e.st = Editor_State{};
    Reset_Model(e);
    job.shell.CODEFIL[1].clear();
    job.dims.NumPATT = 0;
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Nph = 0;
    k.Kvc = 1;
    k.Aut = 1;
    Set_Section_Buttons(e, false);
    Set_File_Menus(e, false);
    Show_Status_Bar(e);
    Default_Picture(e);
}

bool Save_KVC(Editor& e) {
    if (e.st.imported && !e.st.code.empty() && !Ask_Overwrite(e, e.st.code + ".kvc")) {
        // An import's code names the structure file, not a control file of
        // the user's choice: an existing one is replaced only when asked.
        Save_KVC_As(e);
        return e.st.saved;
    }
    if (e.st.code.empty()) {
        const std::string sep(1, e.set.separator);
        const File_Choice c = e.kit.Select_Save_File(
            {Kvc_Title, Kvc_Filter, e.set.last_folder.empty() ? std::string() : e.set.last_folder + sep,
             e.set.last_folder});
        if (!c.confirmed) return false;
        e.st.code = Without_Extension(c.path);
    }
    const std::string path = e.st.code + ".kvc";
    switch (LTCX_UI::Before_Writing_Over(e.kit, LTCX_Files::To_Path(path), e.st.imported ? std::nullopt : e.st.stamp,
                                         "Tabrell")) {
        case LTCX_UI::Save_Road::Cancel: return false;
        case LTCX_UI::Save_Road::Save_As: Save_KVC_As(e); return e.st.saved;
        case LTCX_UI::Save_Road::Write: break;
    }
    if (!Write_Control_File(e, path, e.st.imported)) return false;
    e.st.saved = true;
    e.st.modified = false;
    e.st.imported = false;
    e.st.stored = File_Information(path);
    e.st.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    Show_Status_Bar(e);
    return true;
}

void Save_KVC_As(Editor& e) {
    const std::string sep(1, e.set.separator);
    const File_Choice c = e.kit.Select_Save_File(
        {Kvc_Title, Kvc_Filter, e.set.last_folder.empty() ? std::string() : e.set.last_folder + sep, e.set.last_folder});
    if (!c.confirmed) return;
    const std::string code = Without_Extension(c.path);
    const std::string path = code + ".kvc";
    if (!Ask_Overwrite(e, path)) return;
    // The open job's own file keeps its question of another program's
    // change; any file the user cannot write is offered another name.
    const bool open_file = !e.st.imported && path == e.st.code + ".kvc";
    switch (LTCX_UI::Before_Writing_Over(e.kit, LTCX_Files::To_Path(path), open_file ? e.st.stamp : std::nullopt,
                                         "Tabrell")) {
        case LTCX_UI::Save_Road::Cancel: return;
        case LTCX_UI::Save_Road::Save_As: Save_KVC_As(e); return;
        case LTCX_UI::Save_Road::Write: break;
    }
    if (!Write_Control_File(e, path, true)) return;
    e.set.last_folder = Folder_Of(c.path);
    e.st.code = code;
    e.st.saved = true;
    e.st.modified = false;
    e.st.imported = false;
    e.st.stored = File_Information(path);
    e.st.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    Show_Status_Bar(e);
}

void Print_File(Editor& e) {
    const File_Choice c = e.kit.Select_Open_File({"Print Korvel Files", "Korvel Files|*.kvc;*.out|", "", ""});
    if (!c.confirmed) return;
    if (!e.kit.Print_Text_File(c.path, c.path + ".pdf"))
        MW::Show_Error_Message(e.kit, e.boxes, "The file " + c.path + " could not be printed");
}

void View_Unsaved_KVC(Editor& e) {
    // A folder made anew for the view (never a name another run or user
    // could have taken first), removed with the file when the view ends.
    const LTCX_Files::Scratch_Folder scratch("tabrell_unsaved");
    if (scratch.Path().empty()) {
        MW::Show_Error_Message(e.kit, e.boxes,
                               "No folder for the unsaved control file can be made: " + scratch.Error());
        return;
    }
    const std::string path = (scratch.Path() / "Unsaved.kvc").string();
    if (!Write_Control_File(e, path)) return;
    if (e.set.text_editor.empty()) {
        e.kit.Edit_File({"External Tabrell Text Editor"}, path);
    } else {
        std::vector<std::string> argv = Split_Words(e.set.text_editor);
        argv.push_back(path);
        Start_Tool(e, argv, true);
    }
}

void Run_Korvel(Editor& e) {
    std::string name = e.st.code;
    if (name.empty()) {
        const File_Choice c = e.kit.Select_Open_File({Kvc_Title, Kvc_Filter, "", ""});
        if (!c.confirmed) return;
        name = Without_Extension(c.path);
    } else if (e.st.modified || e.st.stored[0] < 1) {
        // Only edits are written: an unedited file is run as it stands.
        if (!Save_KVC(e)) return;
        name = e.st.code;
    }
    std::string data;
    if (e.job->kvc_frame.Single_Pattern_Layout) {
        bool found = false;
        for (const char* ext : {".dat", ".int", ".csv"}) found = found || Exists(name + ext);
        if (!found && std::abs(e.job->patt.pattern[0].Job) <= 1) {
            const File_Choice c =
                e.kit.Select_Open_File({"Korvel Files (DAT, INT, etc)", "Korvel Data File|*.dat;*.int;*.csv|", "", ""});
            if (c.confirmed) data = Without_Extension(c.path);
        }
    }
    // The program runs in the control file's folder with the names as they
    // stand there (a data file elsewhere keeps its folder).
    const std::string folder = Folder_Of(name);
    auto local = [&](const std::string& p) {
        return !folder.empty() && Folder_Of(p) == folder ? p.substr(folder.size() + 1) : p;
    };
    std::vector<std::string> argv = Split_Words(e.set.korvel);
    if (argv.empty()) argv = {"kv2k"};
    argv.push_back(local(name));
    if (!data.empty()) argv.push_back(local(data));
    const LTCX_Process::Process_Result r =
        LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, {}, folder);
    if (!r.started) {
        MW::Show_Error_Message(e.kit, e.boxes, r.message);
        return;
    }
    const File_Info now = File_Information(name + ".kvc");
    const bool same_code = name == e.st.code;
    if (MW::Ask_Yes_No(e.kit, e.boxes, "Re-load KVC File?") == Answer::Yes) {
        e.st.code = name;
        Load_KVC(e);
    } else if (same_code) {
        e.st.stored = now;  // the run's rewrite is not offered again
    }
}

}  // namespace Tabrell
