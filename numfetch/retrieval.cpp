// The numors of a run: found in the data folder, unpacked when compressed,
// read, and listed in the information file of an information run.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

namespace Numfetch {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Messages_Console::Print_Error;
namespace fs = std::filesystem;

std::string Numor_Text(int n) { return Fmt_I(n, 6, 6); }

namespace {

std::string Message() { return std::string(LTCX_Text::Trimmed(Instrm::ERR_InstrmData_Mess)); }

bool Is_File(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A folder of this run alone for an unpacked numor, removed with all it
// holds once the numor is read; the working folder is never touched.
using Scratch_Folder = LTCX_Files::Scratch_Folder;

// The ".Z" numor unpacked into the scratch folder: the path of the plain
// numor, or "" with the reason printed.
std::string Unpack(const Numfetch_State& st, const fs::path& compressed, const std::string& numor_text,
                   const Scratch_Folder& scratch) {
    if (scratch.Path().empty()) {
        Print_Error("Cannot uncompress " + compressed.string() + ": " + scratch.Error());
        return {};
    }
    const fs::path target = scratch.Path() / numor_text;
    if (st.Decompress_Command.empty()) {
        std::ifstream in(compressed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text, why;
        if (!Instrm::Decode_Z(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), text,
                              why)) {
            Print_Error("Cannot uncompress " + compressed.string() + ": " + why);
            return {};
        }
        LTCX_Files::Output_File out(target);
        if (out) out.Stream().write(text.data(), std::streamsize(text.size()));
        if (!out || !out.Commit()) {
            Print_Error("Cannot write the uncompressed numor " + out.Path_And_Reason());
            return {};
        }
        return target.string();
    }
    // An outside unpacker works on a copy in the scratch folder, started
    // there, so whatever it writes lands in that folder alone.
    std::error_code ec;
    const fs::path copy = scratch.Path() / (numor_text + ".Z");
    fs::copy_file(compressed, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Print_Error("Cannot copy " + compressed.string() + " to " + copy.string() + " (" + ec.message() + ")");
        return {};
    }
    std::vector<std::string> argv;
    std::istringstream words(st.Decompress_Command);
    for (std::string w; words >> w;) argv.push_back(w);
    argv.push_back(copy.filename().string());
    const fs::path here = fs::current_path(ec);
    fs::current_path(scratch.Path(), ec);
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait);
    fs::current_path(here, ec);
    if (!r.started) Print_Error("Cannot start " + argv.front() + ": " + r.message);
    return Is_File(target) ? target.string() : std::string();
}

std::string Padded(std::string_view s, std::size_t n) { return LTCX_Text::Fixed_Text(s, n); }

std::string Powder_Line(const Instrm::Powder_Numor& r, bool read_ok) {
    std::string s = Fmt_I(r.Numor, 8) + "  " + Padded(r.Title, 32) + "  " + Padded(r.Header, 32);
    if (read_ok)
        s += Fmt_F(r.Time, 8, 2) + Fmt_F(r.Monitor, 12, 1) + Fmt_F(r.Conditions[0], 8, 2) +
             Fmt_F(r.Conditions[1], 8, 2) + Fmt_F(r.Conditions[2], 8, 2) + Fmt_F(r.Wave, 12, 5);
    return s;
}

std::string Sxtal_Line(const Instrm::SXTAL_Numor& r) {
    std::string s = Fmt_I(r.Numor, 8) + "  " + Padded(r.Title, 32) + "  " + Padded(r.Header, 32);
    auto three = [&](float a, float b, float c) { s += Fmt_F(a, 8, 2) + Fmt_F(b, 8, 2) + Fmt_F(c, 8, 2) + "  "; };
    three(r.HKL_Min[0], r.HKL_Min[1], r.HKL_Min[2]);
    three(r.HKL_Max[0], r.HKL_Max[1], r.HKL_Max[2]);
    three(r.Conditions[0], r.Conditions[1], r.Conditions[2]);
    return s + Fmt_F(r.Wave, 12, 5);
}

}  // namespace

void Retrieve_Numors(Numfetch_State& st, int lowest, int highest) {
    const auto& o = st.Options;
    const std::string ins(LTCX_Text::Trimmed(o.Instrument));
    const std::string upper = LTCX_String_Utilities::U_Case(ins);
    const std::string info_name = "info_data_" + ins + ".inf";
    std::unique_ptr<LTCX_Files::Output_File> info;
    auto both = [&](const std::string& line) {
        if (info && *info) info->Stream() << line << '\n';
        st.Out() << line << '\n';
    };
    if (o.Info_Only) {
        info = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(info_name));
        if (!*info) Report_Failed_Step(st, " Error opening the file: " + info->Path_And_Reason() + " for writing!");
        if (st.Log) st.Log->Stream() << " => Information file: " << info_name << '\n';
        auto& f = info->Stream();
        if (!o.Year_Cycle_Given) {
            f << "  INFORMATION ABOUT NUMORS " << Numor_Text(lowest) << " TO " << Numor_Text(highest) << " FROM "
              << upper << '\n'
              << "  " << std::string(62, '=') << '\n';
        } else {
            f << "  INFORMATION ABOUT NUMORS " << Numor_Text(lowest) << " TO " << Numor_Text(highest) << " OF CYCLE"
              << Numor_Text(o.Cycle) << " AND YEAR " << Numor_Text(o.Year) << " FROM " << upper << '\n'
              << "  " << std::string(67, '=') << '\n';
        }
        f << " \n";
        both(o.Powder ? "   Numor             Title                          Header                  Time(sec.)  "
                        "Monitor    Tset    Treg  Tsample  Wavelength"
                      : "   Numor          Title                                  Header                 Hmin    "
                        "Kmin    Lmin      Hmax    Kmax    Lmax      Tset    Treg  Tsample   Wavelength");
    }
    const int length = (highest - lowest) / o.Numor_Step + 1;
    if (o.Powder) Instrm::Allocate_Powder_Numors(length, 0, 0, 0, st.Powder_Numors);
    else Instrm::Allocate_SXTAL_Numors(length, 0, 0, 0, st.SXTAL_Numors);
    if (Instrm::ERR_InstrmData) {
        if (info && *info) Print_Error(Message(), &info->Stream());
        Print_Error(Message());
        if (info) info->Commit();
        Pause_And_Stop(st, 1);
    }
    st.Numors_Read = 0;
    int visited = 0;
    for (int n = lowest; n <= highest; n += o.Numor_Step) {
        ++visited;
        bool in_block = false;
        for (int b = 0; b < o.Num_Blocks; ++b)
            in_block = in_block || (o.Block_Start[std::size_t(b)] <= n && n <= o.Block_End[std::size_t(b)]);
        // A skip period p leaves out every p-th number visited.
        if (!in_block || (o.Skip_Mode && visited % o.Skip_Period == 0)) continue;
        const int i = ++st.Numors_Read;
        const std::string text = Numor_Text(n);
        const std::string path = std::string(LTCX_Text::Trimmed(o.Data_Dir)) + text;
        const fs::path file = LTCX_Files::To_Path(path);
        std::optional<Scratch_Folder> scratch;
        std::string read_path;
        // A numor that is no text (a folder, a device, UTF-16, a hole
        // after its blocks) is named as what it is, not as missing.
        const std::string kind = LTCX_Text_Files::Not_Text(file, true);
        if (!kind.empty() && !LTCX_Text_Files::Not_There(kind)) {
            Print_Error("The Numor " + LTCX_Files::Whole_Path(path) + " " + kind);
            if (!o.Info_Only) Pause_And_Stop(st, 1);
            --st.Numors_Read;
            continue;
        }
        if (Is_File(file)) {
            read_path = file.string();
        } else if (Is_File(LTCX_Files::To_Path(path + ".Z"))) {
            scratch.emplace("numfetch");
            read_path = Unpack(st, LTCX_Files::To_Path(path + ".Z"), text, *scratch);
            // A numor asked for and not had ends a run that would treat the
            // others as the whole; a listing goes on without it. Its folder
            // goes before the pause, which the user may end by interrupting.
            if (read_path.empty()) {
                scratch.reset();
                if (!o.Info_Only) Pause_And_Stop(st, 1);
                --st.Numors_Read;
                continue;
            }
        } else {
            Print_Error("The Numor " + LTCX_Files::Whole_Path(path) + " doesn't exist");
            if (!o.Info_Only) Pause_And_Stop(st, 1);
            --st.Numors_Read;
            continue;
        }
        const auto k = std::size_t(i - 1);
        if (o.Powder) Instrm::Read_Powder_Numor(read_path, upper, st.Powder_Numors[k], o.Info_Only);
        else Instrm::Read_SXTAL_Numor(read_path, upper, st.SXTAL_Numors[k], o.Info_Only);
        const bool ok = !Instrm::ERR_InstrmData;
        scratch.reset();  // the copy is read: its folder goes before any pause below
        if (o.Info_Only) both(o.Powder ? Powder_Line(st.Powder_Numors[k], ok) : Sxtal_Line(st.SXTAL_Numors[k]));
        // A damaged numor is refused at its file and line, never dropped;
        // an unpacked one by the user's .Z, not by the scratch copy that
        // is gone with its folder.
        if (!ok) {
            const std::string m = read_path == file.string() ? Message()
                                                             : Instrm::Named_By_Compressed(Message(), read_path, path + ".Z");
            Print_Error(m);
            if (info && *info) Print_Error(m, &info->Stream());
            Pause_And_Stop(st, 1);
        }
    }
    if (o.Info_Only) {
        if (info && *info && !info->Commit()) Report_Failed_Step(st, " Error writing the file: " + info->Path_And_Reason());
        // A listing of no numor at all, every one refused, is no result.
        if (st.Numors_Read == 0)
            Report_Failed_Step(st, " No numor from " + Numor_Text(lowest) + " to " + Numor_Text(highest) +
                                       " could be read: none is listed");
        if (st.Failed_Steps > 0) Pause_And_Stop(st, 1);
        st.Out() << " => The information about read Numors are in file: " << info_name << '\n';
        Pause_And_Stop(st, 0);
    }
}

}  // namespace Numfetch
