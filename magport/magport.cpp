// The program: one magnetic CIF file or a list of them, each read, its
// group reported and its control-file template written next to it.
#include "magport/magport.hpp"

#include <filesystem>
#include <fstream>

#include "formats/structure_files_common.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "math/command_line.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/magnetic_report.hpp"

namespace Magport {

using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

constexpr const char* Usage_Text =
    " => The program should be invoked with the name of an mCIF file or a buffer file!";
constexpr const char* Help_Text = " Usage: magport name[.mcif] | list.buf [--no-wait]\n";

// The name ends with the extension, in any case.
bool Ends_With_No_Case(std::string_view text, std::string_view extension) {
    return text.size() >= extension.size() &&
           LTCX_String_Utilities::L_Case(text.substr(text.size() - extension.size())) == extension;
}

int End(Magport_State& st, int status) {
    if (!st.No_Wait) {
        *st.Console << "\n => Press <enter> to finish " << std::flush;
        std::string line;
        LTCX_Lines::Get_Line(*st.Input, line);
    }
    *st.Console << '\n';
    return status;
}

}  // namespace

void Derive_Names(Magport_State& st, std::string_view text) {
    // The name is taken whole: a dot in a folder or a code (MnF2_136.499)
    // belongs to it, and only a final ".mcif" is the extension.
    const std::string t(Trimmed(text));
    std::error_code ec;
    const auto is_file = [&ec](const std::string& n) {
        return std::filesystem::is_regular_file(LTCX_Files::To_Path(n), ec);
    };
    if (Ends_With_No_Case(t, ".mcif")) {
        st.MCIF_Name = t;
        st.Code = t.substr(0, t.size() - 5);
    } else if (!t.empty() && !is_file(t + ".mcif") && is_file(t)) {
        st.MCIF_Name = t;  // a magnetic CIF file of another name, as given
        st.Code = t;
    } else {
        st.MCIF_Name = t + ".mcif";
        st.Code = t;
    }
    st.KVC_Name = std::string(Trimmed(st.Code)) + ".kvc";
}

std::string Short_Code(std::string_view code) {
    const std::size_t sep = code.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? code : code.substr(sep + 1));
}

bool Treat_mCIF_File(Magport_State& st) {
    std::ostream& out = *st.Console;
    const std::string name(Trimmed(st.MCIF_Name));
    // Each file starts from empty records: nothing of an earlier file can
    // reach this one's template.
    st.Cell = {};
    st.Group = {};
    st.Atoms = {};
    LTCX_Magnetic_Symmetry::Init_Err_MagSym();
    out << " => Reading Input mCIF file: " << name << '\n';
    auto failed = [&](const std::string& why) {
        out << " => Error found in treating the input mCIF file: " << name << '\n'
            << " => " << Trimmed(why) << '\n';
        st.Bad_Files.push_back(name);
        st.Failed = true;
        out << " => Warning! Input mCIF file: " << name << " has not been treated properly!\n"
            << "    No KVC file has been written for it.\n";
        return false;
    };
    // A missing file is said so, with the line of the list that names it;
    // the reader would only find it empty.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec))
        return failed("The file " + LTCX_Files::Whole_Path(name) + " " +
                      LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(name), "was not found") + st.Named_At);
    LTCX_Magnetic_Symmetry::Readn_Set_Magnetic_Structure_MCIF(st.MCIF_Name, st.Cell, st.Group, st.Atoms);
    if (LTCX_Magnetic_Symmetry::ERR_MagSym) return failed(LTCX_Magnetic_Symmetry::ERR_MagSym_Mess);
    out << " => Input mCIF file: " << name << " treated correctly!\n";
    LTCX_Crystallographic_Symmetry::Write_Magnetic_Space_Group(st.Group, out, true);

    Instrument_Values inst;
    std::string why;
    // The instrument of the templates made in a folder: that folder's file.
    if (!Read_Instrument_Values(inst, why, LTCX_Files::To_Path(LTCX_Files::Beside_Job(name, "inst_kvc.inf"))))
        return failed(why);
    LTCX_Files::Output_File file(LTCX_Files::To_Path(st.KVC_Name));
    if (!file) return failed("The KVC file " + st.KVC_Name + " cannot be created: " + file.Error());
    const bool title_cut =
        Write_Magnetic_KVC_Template(Short_Code(st.Code), file.Stream(), st.Cell, st.Group, st.Atoms, inst);
    // A control file of that name (one the user has since edited) is kept
    // as .kvc.old, as every writer of a control file keeps it.
    if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(st.KVC_Name), why))
        return failed("Error keeping the previous file as: " + st.KVC_Name + ".old: " + why + "; " + st.KVC_Name +
                      " is not written");
    if (!file.Commit()) return failed("The KVC file " + st.KVC_Name + " cannot be written: " + file.Error());
    if (title_cut)
        out << " => Warning! The phase name in " << st.KVC_Name << " holds the code " << Short_Code(st.Code)
            << " cut to fit its 80 characters\n";
    return true;
}

int Run_Magport(Magport_State& st, std::span<const std::string> args) {
    std::ostream& out = *st.Console;
    constexpr LTCX_Command_Line::Program_Line program_line{.program = "magport",
                                                           .usage = Help_Text,
                                                           .version = "magport (Version: December 2026)",
                                                           .no_wait = true};
    const auto words = LTCX_Command_Line::Read_Command_Line(args, program_line, out, out);
    st.No_Wait = words.no_wait;
    if (words.exit_code) return *words.exit_code == 0 ? 0 : End(st, *words.exit_code);
    if (words.words.empty()) return out << Usage_Text << '\n', End(st, 2);
    const std::string argument = LTCX_Text::Padded_Text(words.words[0], Name_Length);

    if (!Ends_With_No_Case(Trimmed(argument), ".buf")) {
        Derive_Names(st, argument);
        Treat_mCIF_File(st);
        return End(st, st.Failed ? 1 : 0);
    }

    std::ifstream list(LTCX_Files::To_Path(std::string(Trimmed(argument))), std::ios::binary);
    if (!list) return out << " => Error opening the buffer file: " << Trimmed(argument) << '\n', End(st, 1);
    std::string line;
    while (int(st.Names.size()) < Max_Names && LTCX_Lines::Get_Line(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        st.Names.push_back(LTCX_Text::Padded_Text(line, Name_Length));
    }
    for (std::size_t k = 0; k < st.Names.size(); ++k) {
        // A name of the list is taken from the list's own folder.
        Derive_Names(st, LTCX_Files::Beside_Job(Trimmed(argument), Trimmed(st.Names[k])));
        // Every line of the list is a name, so the k-th name stands on line k.
        st.Named_At = LTCX_Structure_Files::Detail::Where(Trimmed(argument), int(k + 1));
        out << " => Treating file: " << Trimmed(st.MCIF_Name) << '\n';
        Treat_mCIF_File(st);
    }
    out << " => The total number of treated files is: " << Fmt_I(long(st.Names.size()), 4) << '\n';
    if (!st.Bad_Files.empty()) {
        out << " => The number of bad files is: " << Fmt_I(long(st.Bad_Files.size()), 4) << '\n';
        for (std::size_t k = 0; k < st.Bad_Files.size(); ++k) out << Fmt_I(long(k + 1), 4) << "   " << st.Bad_Files[k] << '\n';
    }
    return End(st, st.Failed ? 1 : 0);
}

int MAGPORT_MAIN(std::span<const std::string> args) {
    Magport_State st;
    return Run_Magport(st, args);
}

}  // namespace Magport
