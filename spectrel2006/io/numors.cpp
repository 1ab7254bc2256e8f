// Instrument runs (numors) of the powder diffractometers: a range of runs
// or chosen files into the store, the Numfetch option line, the header
// listings. Reading and summing are the instrument-data library's.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <optional>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "instruments/vintor_instrm_data.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/process.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
namespace VI = LTCX_Vintor_Instrm_Data;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_Message_Windows::Show_Info_Message;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

std::string Upper(std::string_view t) {
    std::string u(t);
    std::transform(u.begin(), u.end(), u.begin(), [](char c) { return LTCX_Ascii::Upper(c); });
    return u;
}

// A compressed run: ".Z" in its name (a folder's name does not count).
bool Ends_Z(const std::string& path) { return fs::path(path).filename().string().find(".Z") != std::string::npos; }

// Unpacked numors go to a folder of our own (never one the user owns).
using Scratch_Folder = LTCX_Files::Scratch_Folder;

// A numor read from `path`, uncompressed first when it is a ".Z" file;
// false with the reason (shown by the caller) otherwise.
bool Read_Numor(const S_State& s, const std::string& path, std::string_view instrument, VI::Powder_Numor& num,
                bool compressed, std::string& why, bool header_only = false) {
    // This is the path that is really opened. It stays equal to the given path for a plain run and
    // becomes the unpacked copy for a compressed one, and the error branch below compares the two
    // to tell the cases apart.
    std::string readable = path;
    // Declared outside the compressed branch so that the folder, and the unpacked copy in it,
    // lasts until the function returns. Declared inside, it would be gone before the reader opens
    // the file.
    std::optional<Scratch_Folder> scratch;
    if (compressed) {
        scratch.emplace("spectrel2006");
        if (scratch->Path().empty()) {
            why = "No temporary directory was found in your system: " + scratch->Error();
            return false;
        }
        readable = Uncompress_Numor(s, path, scratch->Path(), why);
        if (readable.empty()) return false;
    }
    VI::Read_Powder_Numor(readable, instrument, num, header_only);
    // The library reports through a global flag and message rather than a return value, so both
    // are looked at right after the call, before another library call can change them.
    if (VI::ERR_InstrmData) {
        // For an unpacked run the library knows only the temporary path, which means nothing to
        // the user. The message is therefore passed on together with both paths, while a plain
        // run's message is taken as it is.
        why = readable == path ? Trim(VI::ERR_InstrmData_Mess) : VI::Named_By_Compressed(Trim(VI::ERR_InstrmData_Mess), readable, path);
        return false;
    }
    return true;
}

// The instruments of dialog 180: groups, their types and names.
struct Instrument_Type {
    const char* type;
    std::vector<std::string> names;
};
// The dialog takes the first type of a group and the first name of a type without a test, so a
// group needs at least one type and a type at least one name.
struct Instrument_Group {
    const char* group;
    std::vector<Instrument_Type> types;
};
// Built once on the first call and kept for the whole run, so callers may hold the reference and
// index into it.
const std::vector<Instrument_Group>& Instrument_Table() {
    static const std::vector<Instrument_Group> table = {
        {"Diffraction (DIF)",
         {{"Powder Diffractometers", {"VR1", "VR2", "VR3", "VR5", "VR0", "VRA"}},
          {"Single-crystal Diffractometers", {"VRB", "VR4", "VR6", "VR7", "VRC", "VR9", "VRE", "VRG", "VRH"}}}},
        {"Large Scale Structures (LSS)",
         {{"Large-scale structure Diffractometers", {"VRL", "VRM"}}, {"Reflectometers", {"VRN", "VRO"}}}},
        {"Time of Flight (TOF / HR)",
         {{"Time of Flight Spectrometers", {"VRP", "VRQ"}}, {"High-resolution Spectometers", {"VRR", "VRS"}}}},
        {"Triple Axis (TAS)", {{"Three-axis Spectrometers", {"VRT", "VRU", "VRV"}}}},
    };
    return table;
}

}  // namespace

// Leaves a readable copy of the run in the given folder, which must exist and outlive the use of
// the returned path. Without a configured program the built-in decoder does the work; with one,
// the program runs first and the decoder is the second resort. The source file itself is only
// read.
std::string Uncompress_Numor(const S_State& s, const std::string& path, const fs::path& folder, std::string& why) {
    if (folder.empty()) {
        why = "No temporary directory was found in your system";
        return {};
    }
    const fs::path source = LTCX_Files::To_Path(path);
    std::string name = source.filename().string();
    // The last ".Z" and whatever follows it are cut off, so "012345.Z" becomes "012345". A name
    // without ".Z" gets ".txt" added, which keeps the target's name different from that of the
    // copy made further down.
    const std::size_t z = name.rfind(".Z");
    const std::string plain = z == std::string::npos ? name + ".txt" : name.substr(0, z);
    const fs::path target = folder / plain;
    // The library's own decoder.
    auto decode = [&](std::string& reason) -> std::string {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            reason = " Cannot read the compressed numor " + path;
            return {};
        }
        // The whole file is read into memory as bytes, since the decoder takes one contiguous
        // span. The binary mode above keeps the platform from translating line ends inside the
        // compressed data.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        if (!VI::Decode_Z(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), text,
                          reason)) {
            // The decoder's own reason is still in the string while the right-hand side is built,
            // so it ends up after the path in the new message.
            reason = " Cannot uncompress " + path + ": " + reason;
            return {};
        }
        LTCX_Files::Output_File out(target);
        if (out) out.Stream().write(text.data(), std::streamsize(text.size()));
        // Commit is tried only when the stream is good, and a failure of either one counts as a
        // failed write. Without a successful Commit the path must not be returned as a finished
        // file.
        if (!out || !out.Commit()) {
            reason = " Cannot write the uncompressed numor " + out.Path_And_Reason();
            return {};
        }
        return target.string();
    };
    const std::string program = Trim(s.config.Compression_Program);
    // Here the decoder's reason is the final one, so it goes straight to the caller. Further down
    // it is collected apart, because the message there is to name the program.
    if (program.empty()) return decode(why);
    // The user's program on a copy in our folder: it may leave the file
    // without ".Z" beside the copy, or write it on its standard output.
    // When it does neither (a compressor named without its option to
    // uncompress, say), the library's decoder has its turn.
    const fs::path copy = folder / name;
    std::error_code ec;
    fs::copy_file(source, copy, ec);
    if (ec) {
        why = " Cannot copy " + path + " to " + copy.string();
        return {};
    }
    std::vector<std::string> argv;
    // The setting is split at blanks and has no quoting: "prog -d" gives the arguments "prog",
    // "-d" and then the path of the copy. The path is added as one argument afterwards, so blanks
    // in it do no harm.
    std::istringstream words(program);
    for (std::string w; words >> w;) argv.push_back(w);
    argv.push_back(copy.string());
    // Standard output gets a name of its own, "012345.out" for "012345.Z", so that capturing it
    // cannot overwrite a file "012345" which the program writes itself.
    const fs::path captured = folder / (plain + ".out");
    const auto r =
        LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, captured.string(), folder.string());
    // Results are looked for only after a normal end with code 0; a program that stopped halfway
    // may have left a partial file behind.
    if (r.started && r.exited && r.exit_code == 0) {
        // A file written beside the copy is preferred to the captured output, which may then hold
        // nothing but messages.
        if (fs::is_regular_file(target, ec)) return target.string();
        // The error code has to be tested as well as the size: on failure file_size returns the
        // largest unsigned value, which would pass the test for being above 0. An empty capture
        // counts as no result.
        if (fs::file_size(captured, ec) > 0 && !ec) return captured.string();
    }
    std::string reason;
    // The decoder starts again from the source and not from the copy, which the program may have
    // changed or removed.
    const std::string decoded = decode(reason);
    if (!decoded.empty()) return decoded;
    // When both ways fail the message names the configured program and adds the process's own
    // message if there is one. The decoder's reason is dropped.
    why = " Cannot uncompress " + path + " with " + program + (r.message.empty() ? "" : ": " + r.message);
    return {};
}

// Builds the option line piece by piece; an option whose choice is off is left out altogether.
// With instrument "VR2", folder "/d" and runs 1001 to 1010 it starts as -ins VR2 -dir "/d" -num
// 1001    1010, where the padding of the second number to eight columns separates the two.
std::string Numfetch_Line(const Numfetch_Options& o) {
    std::string line = "-ins " + Trim(o.instrument) + " -dir \"" + Trim(o.data_dir) + "\" -num " +
                       Trim(Fmt_I(o.first, 8) + Fmt_I(o.last, 8));
    // A monitor of 99 or less writes no normalization option at all; the dialog's initial 10000
    // does write one.
    if (o.monitor > 99) line += " -nor " + LTCX_Format::Fmt_F_Figures_After(o.monitor, 12, 2);
    line += o.xys_format ? " -fmt 1" : " -fmt 2";
    // Only the first 20 characters of the code are used, and the cut comes before the trim, so
    // leading blanks count towards the 20.
    if (o.code_file) line += " -cod \"" + Trim(o.code.substr(0, std::min<std::size_t>(20, o.code.size()))) + "\"";
    if (o.label_temperature) line += " -lab T";
    // Mode 1, each run on its own, has no case here and writes no option. Mode 3 ends in a blank
    // with no argument after it, which the final trim removes.
    switch (o.add_mode) {
        case 2:
            line += " -add N " + Fmt_I(o.block, 4);
            break;
        case 3:
            line += " -add ";
            break;
        case 4:
            line += " -add T " + LTCX_Format::Fmt_F_Figures_After(o.dT, 8, 3);
            break;
        default:
            break;
    }
    return Trim(line);
}

// Splits the folder at the separator, then takes the component that follows the first one
// recognized. "/net/data/VR2/raw" splits into "net", "data", "VR2" and "raw", and "data" leads to
// "VR2". Text before the first separator is not a component, so a relative "data/VR2" yields a
// blank, as does a path where nothing matches.
std::string Instrument_From_Path(std::string_view folder, std::string_view sep) {
    std::vector<std::string> parts;
    std::size_t at = folder.find(sep);
    while (at != std::string_view::npos) {
        const std::size_t next = folder.find(sep, at + 1);
        parts.emplace_back(folder.substr(at + sep.size(), next == std::string_view::npos ? std::string_view::npos
                                                                                          : next - at - sep.size()));
        at = next;
    }
    // The loop stops one short of the end because a match needs a component after it. A folder
    // that itself ends in "data" therefore gives no instrument.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Comparing the first six characters lets longer names through: "data-12" is cut to
        // "data-1" and matches, while "database" becomes "databa" and does not.
        const std::string head = parts[i].substr(0, 6);
        int v = 0;
        const bool three = parts[i].size() == 3 && LTCX_Lines::List_Value(parts[i], v) && v > 0;
        // The first match decides, and the result is cut to four characters like the instrument
        // names taken from the dialogs.
        if (head == "data" || head == "data-1" || three) return parts[i + 1].substr(0, 4);
    }
    return {};
}

// Runs dialog 182 and fills the range only when OK was pressed with a last run not below the
// first. In the other cases the range keeps its defaults, and the blank instrument is what tells
// the caller to stop. The option file is written from here too, before the form is unloaded.
void Numor_Range_Dialog(Kit& kit, S_State& s, Numor_Range& r) {
    r = Numor_Range{};
    // A folder chosen in an earlier run of the dialog must not carry over; blank means that the
    // option file goes to the current directory.
    s.io.Numfetch_Save_Dir.clear();
    const std::vector<std::string> list = {"VR2", "VR0", "VR3", "VR5", "VR1", "VRA"};
    LTCX_UI::Form_Template t;
    t.id = 182;
    t.caption = "Vintor 2-axes Diffractometer and Numors";
    t.width = 360;
    t.height = 330;
    // A label takes the number of its field plus 20000, so 1664 gets label 21664 and the two
    // identifiers cannot clash.
    auto label = [&](int id, const char* text, int y, int x = 5, int width = 200) {
        t.controls.push_back(Form_Ctl(id + 20000, Form_Control_Kind::Label, text, x, y, width, 10));
    };
    label(1664, "Instrument Name:", 5);
    Form_Control lc = Form_Ctl(1664, Form_Control_Kind::List_Box, {}, 5, 17, 60, 50);
    lc.items = list;
    t.controls.push_back(lc);
    label(1659, "Data Directory", 70);
    t.controls.push_back(Form_Ctl(1659, Form_Control_Kind::Edit_Field, {}, 5, 82, 250, 12));
    t.controls.push_back(Form_Ctl(1660, Form_Control_Kind::Push_Button, ".Browse...", 260, 82, 60, 12));
    label(1661, "Initial Numor", 98);
    t.controls.push_back(Form_Ctl(1661, Form_Control_Kind::Edit_Field, {}, 80, 98, 60, 12));
    label(1662, "Final Numor", 112);
    t.controls.push_back(Form_Ctl(1662, Form_Control_Kind::Edit_Field, {}, 80, 112, 60, 12));
    t.controls.push_back(Form_Ctl(1663, Form_Control_Kind::Radio_Button, "Un-Compressed", 160, 98, 80, 10));
    t.controls.push_back(Form_Ctl(1021, Form_Control_Kind::Radio_Button, "Compressed", 160, 112, 80, 10));
    t.controls.push_back(Form_Ctl(1680, Form_Control_Kind::Check_Box, "Save only the Numfetch file", 5, 128, 200, 10));
    t.controls.push_back(
        Form_Ctl(1667, Form_Control_Kind::Check_Box, "Save file to run Numfetch       File Name:", 5, 142, 200, 10));
    t.controls.push_back(Form_Ctl(1670, Form_Control_Kind::Edit_Field, {}, 210, 142, 100, 12));
    label(1679, "Directory for saving input file for Numfetch and data files", 158);
    t.controls.push_back(Form_Ctl(1679, Form_Control_Kind::Edit_Field, {}, 5, 170, 250, 12));
    t.controls.push_back(Form_Ctl(1678, Form_Control_Kind::Push_Button, ".Browse..", 260, 170, 60, 12));
    label(1668, "Monitor for normalization in Numfetch", 186);
    t.controls.push_back(Form_Ctl(1668, Form_Control_Kind::Edit_Field, {}, 210, 186, 80, 12));
    label(1669, "Format of the data files", 200);
    t.controls.push_back(Form_Ctl(1669, Form_Control_Kind::Radio_Button, "X,Y, Sigma", 5, 212, 80, 10));
    t.controls.push_back(Form_Ctl(1023, Form_Control_Kind::Radio_Button, "Inst=5 Format", 90, 212, 80, 10));
    t.controls.push_back(
        Form_Ctl(1675, Form_Control_Kind::Check_Box, "Prepend a CodeFile to names     Codefile:", 5, 226, 200, 10));
    t.controls.push_back(Form_Ctl(1676, Form_Control_Kind::Edit_Field, {}, 210, 226, 100, 12));
    t.controls.push_back(Form_Ctl(1677, Form_Control_Kind::Check_Box,
                                  "Append the Temperature (in 0.01K) to the name of the files", 5, 240, 300, 10));
    t.controls.push_back(Form_Ctl(1673, Form_Control_Kind::Radio_Button, "Save each Numor independently", 5, 254, 160, 10));
    t.controls.push_back(Form_Ctl(1682, Form_Control_Kind::Radio_Button, "Add blocks of N Numors", 5, 266, 160, 10));
    t.controls.push_back(Form_Ctl(1683, Form_Control_Kind::Radio_Button, "Add Numors into a single file", 5, 278, 160, 10));
    t.controls.push_back(Form_Ctl(1684, Form_Control_Kind::Radio_Button,
                                  "Adds Numors with temperatures within a range of +/- dT", 5, 290, 200, 10));
    // (Right of the choices they belong to, not over them.)
    label(1671, "Number of numors in each block to be added:", 254, 168, 130);
    t.controls.push_back(Form_Ctl(1671, Form_Control_Kind::Integer_Spin, {}, 300, 254, 40, 12));
    label(1672, "Temperature interval to add numors (in K)", 270, 168, 130);
    t.controls.push_back(Form_Ctl(1672, Form_Control_Kind::Edit_Field, {}, 300, 270, 50, 12));
    t.controls.push_back(Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 240, 310, 50, 14));
    t.controls.push_back(Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 300, 310, 50, 14));
    kit.Form_Load(t);
    // Options are numbered from 1 here and when the selection is read back, hence the subtraction
    // of 1 when the list is indexed.
    kit.Form_Put_Options(1664, list, 1);
    kit.Form_Put_Integer(1661, 0);
    kit.Form_Put_Integer(1662, 0);
    // The upper limit is the largest 32-bit integer. With both fields held to zero or more, their
    // difference further down cannot overflow.
    kit.Form_Integer_Range(1661, 0, 2147483647);
    kit.Form_Integer_Range(1662, 0, 2147483647);
    kit.Form_Put_Radio(1663);
    kit.Form_Put_Text(1670, "numfetch.inp");
    kit.Form_Put_Real(1668, 10000, "F14.2");
    kit.Form_Put_Radio(1669);
    kit.Form_Put_Radio(1673);
    kit.Form_Put_Integer(1671, 0);
    kit.Form_Put_Real(1672, 0.5, "F8.3");
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    // These start at 999999 and 0, so the first run number found in a folder replaces both: 12345
    // gives 12345 and 12345. If no name reads as a number, the fields show 999999 and 0, a range
    // that OK refuses.
    int first = r.first, last = r.last;
    bool ok = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        // The form calls below work on the selected form, so it is selected again after each wait,
        // and likewise after the folder selector.
        kit.Form_Select(182);
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        // A number field that holds none is refused naming it; the form stays.
        if (m.value1 == 1 &&
            !LTCX_UI::Numbers_Held(kit, kit.Form_Get_Check(1667) ? std::initializer_list<int>{1668, 1672}
                                                                 : std::initializer_list<int>{},
                                   kit.Form_Get_Check(1667) ? std::initializer_list<int>{1661, 1662, 1671}
                                                            : std::initializer_list<int>{1661, 1662},
                                   "Spectrel-2006"))
            continue;
        if (m.value1 == 1 || m.value1 == 2) {
            ok = m.value1 == 1;
            break;
        }
        // The folder selector started from the field's text; its answer
        // back into the field, "" when the user left it.
        auto browse = [&](const char* title, int field) {
            LTCX_UI::File_Request fr;
            fr.title = title;
            fr.folder = Trim(kit.Form_Get_Text(field));
            const LTCX_UI::File_Choice c = kit.Select_Folder(fr);
            kit.Form_Select(182);
            if (c.confirmed) kit.Form_Put_Text(field, c.path);
            return c.confirmed ? c.path : std::string();
        };
        if (m.value1 == 1660) {
            const std::string folder = browse("Select Data Directory", 1659);
            if (folder.empty()) continue;
            // Names that read as integers are run numbers.
            std::error_code ec;
            int seen = 0;
            // The forms taking an error code are used throughout, so an unreadable folder ends the
            // scan instead of throwing. At most 90000 entries are visited, which bounds the wait
            // on a huge folder; names beyond that do not widen the range.
            for (fs::directory_iterator it(LTCX_Files::To_Path(folder), ec), end; !ec && it != end && seen < 90000;
                 it.increment(ec), ++seen) {
                // Only the first ten characters of a name are tried as a number; names that do not
                // read as one are passed over.
                const std::string n = it->path().filename().string().substr(0, 10);
                int v = 0;
                if (!LTCX_Lines::List_Value(n, v)) continue;
                first = std::min(first, v);
                last = std::max(last, v);
            }
            kit.Form_Put_Integer(1661, first);
            kit.Form_Put_Integer(1662, last);
        } else if (m.value1 == 1678) {
            const std::string folder = browse("Select Directory to store dat files and Numfetch input file", 1679);
            // Stored only after a confirmed choice, so leaving the selector keeps the folder
            // chosen before.
            if (!folder.empty()) s.io.Numfetch_Save_Dir = folder;
        }
    }
    if (ok) {
        const int sel = kit.Form_Get_Option(1664);
        // A selection outside the list falls back to its first entry instead of indexing past the
        // end.
        const std::string instrument = sel >= 1 && sel <= int(list.size()) ? list[std::size_t(sel - 1)] : list[0];
        const std::string dir = Trim(kit.Form_Get_Text(1659));
        int f = 0, l = 0;
        kit.Form_Get_Integer(1661, f);
        kit.Form_Get_Integer(1662, l);
        // Equal numbers are accepted and mean a single run. A refused range leaves the instrument
        // blank, so nothing is loaded afterwards.
        if (l - f < 0) {
            Show_Info_Message(kit, s.messages, "No Numors for allocating are present!!!");
        } else {
            r.instrument = instrument.substr(0, 4);
            r.data_dir = dir;
            r.first = f;
            r.last = l;
            r.compressed = kit.Form_Get_Radio(1663) == 1021;
            // Saving only the file implies writing it, so box 1667 is ticked here, before it is
            // read just below. In the other order the choice would write nothing when 1667 had
            // been left empty.
            if (kit.Form_Get_Check(1680)) {
                r.save_only = true;
                kit.Form_Put_Check(1667, true);
            }
            if (kit.Form_Get_Check(1667)) {
                Numfetch_Options o;
                o.instrument = r.instrument;
                o.data_dir = dir;
                o.first = f;
                o.last = l;
                kit.Form_Get_Real(1668, o.monitor);
                o.xys_format = kit.Form_Get_Radio(1669) != 1023;
                o.code_file = kit.Form_Get_Check(1675);
                o.code = kit.Form_Get_Text(1676);
                o.label_temperature = kit.Form_Get_Check(1677);
                // Asking with the first button of the group returns the one that is set; 1673
                // itself, or an unexpected number, becomes mode 1.
                const int add = kit.Form_Get_Radio(1673);
                o.add_mode = add == 1682 ? 2 : add == 1683 ? 3 : add == 1684 ? 4 : 1;
                kit.Form_Get_Integer(1671, o.block);
                kit.Form_Get_Real(1672, o.dT);
                kit.Form_Read_Failed();
                std::string file = Trim(kit.Form_Get_Text(1670));
                file = file.substr(0, std::min<std::size_t>(40, file.size()));
                const std::string line = Numfetch_Line(o);
                const std::string save = Trim(s.io.Numfetch_Save_Dir);
                std::error_code ec;
                // With no folder chosen the current directory is used, asked for in the form that
                // reports an error through the code instead of throwing.
                const fs::path target = save.empty() ? fs::current_path(ec) / file
                                                     : fs::path(LTCX_Files::To_Path(save)) / file;
                // A blank name, or a refusal to replace an existing file, skips only the writing.
                // The range filled in above stands, so the runs are still loaded unless only the
                // file was wanted.
                if (!file.empty() && May_Replace(kit, target.string(), "Numfetch input file")) {
                    LTCX_Files::Output_File out(target);
                    if (out) out.Stream() << line << '\n';
                    if (!out || !out.Commit()) {
                        Show_Error_Message(kit, s.messages, "Unable to write " + out.Path_And_Reason());
                    } else {
                        std::string text = "Input File for Numfetch: " + file + " has been created ";
                        if (!save.empty()) text += "\rThe directory to store data files is: \r" + save;
                        text += "\rThe written command line is: \r" + line;
                        Show_Info_Message(kit, s.messages, text);
                    }
                }
            }
        }
    }
    kit.Form_Report_Changes(false, false);
    kit.Form_Select(182);
    // Unloading comes last because the fields, the check boxes and the radio buttons were still
    // being read from the form above.
    kit.Form_Unload();
}

// Three linked lists: a new group refills types and names, a new type refills names. Returns the
// chosen name, cut to four characters, or "" after Cancel or a close request.
std::string Select_Instrument_Dialog(Kit& kit, S_State& s) {
    (void)s;
    const auto& table = Instrument_Table();
    auto groups = [&] {
        std::vector<std::string> v;
        for (const auto& g : table) v.emplace_back(g.group);
        return v;
    };
    auto types = [&](std::size_t g) {
        std::vector<std::string> v;
        for (const auto& t : table[g].types) v.emplace_back(t.type);
        return v;
    };
    LTCX_UI::Form_Template t;
    t.id = 180;
    t.caption = "Vintor Instrument";
    t.width = 240;
    t.height = 120;
    t.controls = {Form_Ctl(21642, Form_Control_Kind::Label, "Instrument Group:", 5, 5, 100, 10),
                  Form_Ctl(1642, Form_Control_Kind::Combo_Box, {}, 110, 5, 120, 60),
                  Form_Ctl(21643, Form_Control_Kind::Label, "Instrument Type:", 5, 25, 100, 10),
                  Form_Ctl(1643, Form_Control_Kind::Combo_Box, {}, 110, 25, 120, 60),
                  Form_Ctl(21644, Form_Control_Kind::Label, "Instrument Name:", 5, 45, 100, 10),
                  Form_Ctl(1644, Form_Control_Kind::Combo_Box, {}, 110, 45, 120, 60),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 110, 100, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 170, 100, 50, 14)};
    kit.Form_Load(t);
    // The zero-based group and type now on show. They must change together with the lists in the
    // form, because OK looks up the chosen name through them.
    std::size_t g = 0, ty = 0;
    kit.Form_Put_Options(1642, groups(), 1);
    kit.Form_Put_Options(1643, types(0), 1);
    kit.Form_Put_Options(1644, table[0].types[0].names, 1);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    std::string name;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(180);
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2)) {
            if (m.value1 == 1) {
                const int k = kit.Form_Get_Option(1644);
                const auto& names = table[g].types[ty].names;
                // The option number is checked against the current list, so no valid selection
                // gives a blank name, which callers treat as cancelled.
                if (k >= 1 && k <= int(names.size())) name = names[std::size_t(k - 1)].substr(0, 4);
            }
            break;
        }
        if (m.kind != Form_Message_Kind::Field_Changed) continue;
        const int ng = kit.Form_Get_Option(1642);
        // Acts only when the group really differs from the one on show. A change reported for the
        // name list would otherwise refill the lists and lose the user's choice.
        if (ng >= 1 && ng <= int(table.size()) && std::size_t(ng - 1) != g) {
            g = std::size_t(ng - 1);
            // The old type index may not exist in the new group: going from the third group,
            // second type, to the fourth, which has a single type, would read past the end.
            ty = 0;
            kit.Form_Put_Options(1643, types(g), 1);
            kit.Form_Put_Options(1644, table[g].types[0].names, 1);
            // The type list has just been reset to its first entry, so there is no type change
            // left to handle for this message.
            continue;
        }
        const int nt = kit.Form_Get_Option(1643);
        if (nt >= 1 && nt <= int(table[g].types.size()) && std::size_t(nt - 1) != ty) {
            ty = std::size_t(nt - 1);
            kit.Form_Put_Options(1644, table[g].types[ty].names, 1);
        }
    }
    kit.Form_Report_Changes(false, false);
    kit.Form_Select(180);
    kit.Form_Unload();
    return name;
}

namespace {

// The load's state: whether the store was replaced yet, so a load that
// reads nothing leaves it as it was.
struct Numor_Load {
    bool replaced = false;
};

// Reads one run, checks it and only then touches the store, so a bad run cannot cost the user the
// profiles already open. Failed tells the load to stop, Skipped lets it go on with the next run,
// and Full means that no slot is left.
Numor_Outcome Add_Numor(Kit& kit, S_State& s, Numor_Load& load, const std::string& path, std::string_view instrument,
                        bool compressed) {
    Profile_Store& st = s.store;
    // A vector of one, because the summing routine takes a list of runs with a matching list of
    // active flags. Passing a single run turns that routine into a plain conversion to a pattern.
    std::vector<VI::Powder_Numor> num(1);
    std::string why;
    if (!Read_Numor(s, path, instrument, num[0], compressed, why)) {
        if (why == "No temporary directory was found in your system") {
            Show_Info_Message(kit, s.messages, why);
            return Numor_Outcome::Skipped;
        }
        Show_Error_Message(kit, s.messages, why);
        return Numor_Outcome::Failed;
    }
    // Until the store is replaced, its old profiles count as none, since they are closed before
    // the first new one goes in. A full store therefore does not block a new load.
    if ((load.replaced ? st.nperfiles : 0) >= Max_Profiles) {
        Show_Info_Message(kit, s.messages, "The maximum number of profiles has been attained!");
        return Numor_Outcome::Full;
    }
    Diffraction_Pattern pd;
    const std::array<bool, 1> active{true};
    VI::Adding_Numors_DiffPattern(num, 1, active, pd);
    if (VI::ERR_InstrmData) {
        Show_Error_Message(kit, s.messages, Trim(VI::ERR_InstrmData_Mess));
        return Numor_Outcome::Failed;
    }
    std::string bad;
    // Written as a negated "less than" so that limits that are not numbers are refused too; a test
    // for "greater or equal" would let them pass.
    if (!(pd.x_min < pd.x_max))
        bad = "ERROR Opening file: " + path + "\rxmin value >= xmax value";
    else if (pd.npts < 1)
        bad = "ERROR in file: " + path + "\rnpts<1";
    else if (pd.x.size() < std::size_t(pd.npts) || !(pd.x[0] < pd.x[std::size_t(pd.npts - 1)]))
        bad = "ERROR Opening file: " + path + "\rx(1)>=x(npts)";
    if (!bad.empty()) {
        Show_Error_Message(kit, s.messages, bad);
        return Numor_Outcome::Skipped;
    }
    // Put off until the first run has passed all the checks above, and done once per load. Later
    // runs are then added behind the first.
    if (!load.replaced) {
        Close_All_Profiles(kit, s);
        Set_Mode_None(kit, s);
        load.replaced = true;
    }
    // Slots are numbered from 1 and the new one follows the last in use. The capacity test above
    // keeps this number within Max_Profiles.
    const int n = st.nperfiles + 1;
    Diffraction_Pattern& slot = st.Data(n);
    slot = std::move(pd);
    // The check above already ensured at least npts values, so a different size here means arrays
    // longer than the profile.
    if (slot.x.size() != std::size_t(slot.npts)) Copy_Profile_Arrays(slot);
    Profile_Info& pi = st.Info(n);
    Init_Profile_Info(pi);
    pi.file_name = path;
    // The kind is padded to ten characters, so the instrument name begins in the eleventh.
    pi.profile_kind = "DATA      " + num[0].Instrument;
    // The count is raised first because Admit_Slot works on the last slot in use. When it refuses,
    // it gives the slot back itself, and the run is not entered among the recent files.
    st.nperfiles = n;
    if (!Admit_Slot(kit, s, n)) return Numor_Outcome::Skipped;
    Add_Recent_File(s, path);
    Update_Recent_Files(kit, s);
    return Numor_Outcome::Added;
}

// The end of a load that replaced the store.
void Final_Steps(S_State& s, const Numor_Load& load) {
    Profile_Store& st = s.store;
    // If no run was accepted the old profiles are still in place, and neither their arrays nor the
    // uniform flag may be touched.
    if (!load.replaced) return;
    if (st.nperfiles >= 1)
        LTCX_Diffraction_Patterns::Release_Pattern_Arrays(st.Data(st.nperfiles), st.nperfiles > 20 ? "DATA" : "RIETV");
    st.Profiles_Uniform = true;
}

// The runs `path_of(0 .. n-1)` in order, one profile each; a run that the
// library cannot read ends the load at once, a full store ends it with the
// final steps. A ".Z" name is uncompressed first.
template <class Path_Of>
void Load_Numor_Files(Kit& kit, S_State& s, long long n, std::string_view instrument, Path_Of path_of) {
    Numor_Load load;
    // The counter is as wide as the count, because a range from 0 to the largest integer holds one
    // run more than an int can express.
    for (long long k = 0; k < n; ++k) {
        const std::string path = path_of(k);
        // Compression is judged from each name and not from a setting for the whole load, so one
        // selection may mix plain and ".Z" files.
        const Numor_Outcome o = Add_Numor(kit, s, load, path, instrument, Ends_Z(path));
        if (o == Numor_Outcome::Failed) return;
        if (o == Numor_Outcome::Full) break;
    }
    Final_Steps(s, load);
}

// The selector of numor files: the folder, the names and the instrument
// (blank: cancelled).
bool Choose_Numors(Kit& kit, S_State& s, std::string& dir, std::vector<std::string>& names, std::string& instrument) {
    LTCX_UI::File_Request r;
    r.title = "Select Numors to open";
    r.filter = "Numor Data File |*.*;*.Z|";
    r.folder = Trim(s.plot.Numor_Dir);
    const LTCX_UI::Files_Choice c = kit.Select_Open_Files(r);
    if (!c.confirmed || c.paths.empty()) return false;
    // The folder of the first file stands for them all; callers put the paths together again from
    // it and the bare names.
    dir = fs::path(c.paths.front()).parent_path().string();
    for (const std::string& p : c.paths) names.push_back(fs::path(p).filename().string());
    // The folder path is tried first, with "/" when no separator is configured, and the dialog
    // comes up only when the path names no instrument.
    instrument = Instrument_From_Path(dir, s.config.Sep.empty() ? "/" : s.config.Sep);
    if (instrument.empty()) instrument = Select_Instrument_Dialog(kit, s);
    return !Trim(instrument).empty();
}

}  // namespace

Numor_Outcome Add_Numor_Profile(Kit& kit, S_State& s, const std::string& path, std::string_view instrument,
                                bool compressed) {
    // Marking the store as replaced beforehand makes the run join the open profiles: nothing is
    // closed, and the capacity test counts those already there. The final steps of a load are not
    // run here.
    Numor_Load load{true};
    return Add_Numor(kit, s, load, path, instrument, compressed);
}

void Load_Numors_TwoAxis(Kit& kit, S_State& s) {
    VI::Initialize_Data_Directory();
    Numor_Range r;
    Numor_Range_Dialog(kit, s, r);
    // A blank instrument covers a cancelled dialog as well as a refused range. With only the
    // option file wanted, the dialog has already done all the work.
    if (Trim(r.instrument).empty() || r.save_only) return;
    // Widened before the subtraction, since 2147483647 - 0 + 1 would overflow an int.
    Load_Numor_Files(kit, s, (long long)r.last - r.first + 1, r.instrument, [&](long long k) {
        // Run files are named by at least six digits with leading zeros: run 1234 is "001234", or
        // "001234.Z" when compressed. That ending is also what makes the loader unpack it.
        std::string name = Fmt_I(r.first + k, 6, 6);
        if (r.compressed) name += ".Z";
        return (fs::path(LTCX_Files::To_Path(r.data_dir)) / name).string();
    });
}

void Open_Numors(Kit& kit, S_State& s) {
    VI::Initialize_Data_Directory();
    std::string dir, instrument;
    std::vector<std::string> names;
    if (!Choose_Numors(kit, s, dir, names, instrument)) return;
    Load_Numor_Files(kit, s, (long long)names.size(), instrument,
                     [&](long long k) { return (fs::path(dir) / names[std::size_t(k)]).string(); });
}

// Collects the headers of all chosen runs in one text and shows it in a viewer at the end. A run
// that cannot be read ends the command without showing what was collected before it.
void View_Numor_Header(Kit& kit, S_State& s) {
    VI::Initialize_Data_Directory();
    std::string dir, instrument;
    std::vector<std::string> names;
    if (!Choose_Numors(kit, s, dir, names, instrument)) return;
    std::ostringstream text;
    const std::string up = Upper(Trim(instrument));
    // Decides which of the two readers is used; the library has separate record types for powder
    // and single-crystal runs.
    const bool powder = up == "VR2" || up == "VR0" || up == "VR5" || up == "VR1" || up == "VR3";
    const bool sxtal = up == "VR6" || up == "VR9";
    for (const std::string& n : names) {
        const std::string path = (fs::path(dir) / n).string();
        if (!powder && !sxtal) {
            Show_Info_Message(kit, s.messages, "Impossible to read Numor of Instrument " + Trim(instrument));
            break;
        }
        std::string readable = path, why;
        std::optional<Scratch_Folder> scratch;
        if (Ends_Z(path)) {
            scratch.emplace("spectrel2006");
            // An empty folder path needs no test here, because Uncompress_Numor refuses it with
            // the message that is compared below.
            readable = Uncompress_Numor(s, path, scratch->Path(), why);
            if (readable.empty()) {
                // No folder of ours stands while a box is open: a program
                // ended there (its session closed) would leave it behind.
                scratch.reset();
                if (why == "No temporary directory was found in your system") {
                    Show_Info_Message(kit, s.messages, why);
                    continue;
                }
                Show_Error_Message(kit, s.messages, why);
                return;
            }
        }
        if (powder) {
            VI::Powder_Numor num;
            // The last argument asks for the header only, as the counts are not needed for a
            // listing.
            VI::Read_Powder_Numor(readable, instrument, num, true);
            if (!VI::ERR_InstrmData) VI::Write_Powder_Numor_Info(num, &text);
        } else {
            VI::SXTAL_Numor num;
            VI::Read_SXTAL_Numor(readable, instrument, num, true);
            if (!VI::ERR_InstrmData) VI::Write_SXTAL_Numor_Info(num, &text);
        }
        // The unpacked copy is no longer needed once its header is read, and the error box below
        // must not open while the folder exists. The library's flag is unaffected and can still be
        // tested afterwards.
        scratch.reset();
        if (VI::ERR_InstrmData) {
            Show_Error_Message(kit, s.messages, Trim(VI::ERR_InstrmData_Mess));
            return;
        }
    }
    // The listing lives in a folder of our own, so no file of the user's
    // working folder is replaced or deleted.
    Scratch_Folder listing_dir("spectrel2006");
    if (listing_dir.Path().empty()) {
        Show_Info_Message(kit, s.messages, "No temporary directory was found in your system: " + listing_dir.Error());
        return;
    }
    const fs::path listing = listing_dir.Path() / "headerinfo.tmp";
    {
        // The inner block ends the life of the output object before the viewer is started, so the
        // listing is no longer held open for writing when it is shown.
        LTCX_Files::Output_File out(listing);
        if (out) out.Stream() << text.str();
        if (!out || !out.Commit()) {
            Show_Error_Message(kit, s.messages, "Unable to write " + out.Path_And_Reason());
            return;
        }
    }
    LTCX_UI::Child_Window_Spec spec;
    spec.title = "Internal Viewer Window";
    // The scratch folder belongs to the function's outer scope, so the listing is still on disk
    // during this call and goes away when the function returns.
    kit.Edit_File(spec, listing.string());
}

}  // namespace Spectrel2006
