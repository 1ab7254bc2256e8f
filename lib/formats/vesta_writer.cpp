/*
 * Turns a VESTA_Import into the text lines of a scene and writes them to a file.
 * Write_VESTA_Import gets its lines from VESTA_File_Lines, which first judges the bond rules with
 * Bond_Rule_Fault, then names the imported files as seen from the scene's folder in a copy and
 * passes that copy to VESTA_Import_Lines. The output is opened only after this succeeds, so a
 * refused rule creates no file. Viewer_Command_Fault puts the same bond test on the raw text of a
 * command.
 */
#include "formats/vesta_writer.hpp"

#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Structure_Files {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Formats only: it judges no bond rule and writes the file names as given, so a direct caller has
// to do both beforehand.
std::vector<std::string> VESTA_Import_Lines(const VESTA_Import& v) {
    std::vector<std::string> l = {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"};
    std::string title = v.Title;
    LTCX_Text::Adjust_Left(title);
    l.push_back("  " + std::string(LTCX_Text::Trimmed(title)));
    l.push_back(" ");
    l.push_back("IMPORT_STRUCTURE");
    l.push_back(std::string(LTCX_Text::Trimmed(v.Structure_File)));
    l.push_back(" ");
    if (v.Density_File) {
        l.push_back("IMPORT_DENSITY 1");
        l.push_back("+1.000000E+000 " + std::string(LTCX_Text::Trimmed(*v.Density_File)));
        l.push_back(" ");
    }
    l.push_back("BOUND");
    const std::string_view box = LTCX_Text::Trimmed(v.Bound);
    // A region made up of blanks counts as unset and takes the default box.
    l.push_back(box.find_first_not_of(' ') != std::string_view::npos
                    ? std::string(box)
                    : std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 "));
    l.push_back("  0   0   0   0  0");
    l.push_back("SBOND");
    // Rules are numbered from 1. A first rule "Li O 0.0 2.5" with polyhedra gives "  1  Li O 0.0
    // 2.5  0  1  1  0  1"; the third flag after the rule is the polyhedron one.
    for (std::size_t k = 0; k < v.Bonds.size(); ++k)
        l.push_back(Fmt_I(long(k + 1), 3) + "  " + std::string(LTCX_Text::Trimmed(v.Bonds[k].Rule)) + Fmt_I(0, 3) +
                    Fmt_I(1, 3) + Fmt_I(v.Bonds[k].Polyhedra ? 1 : 0, 3) + Fmt_I(0, 3) + Fmt_I(1, 3));
    l.push_back("  0 0 0 0");
    l.push_back(" ");
    // The scale decides, not the list: vectors without a scale are left out of the file.
    if (v.Vector_Scale) {
        l.push_back("VECTR");
        for (const VESTA_Vector& a : v.Vectors) {
            l.push_back(Fmt_I(a.Number, 3) + Fmt_F(a.Components[0], 10, 5) + Fmt_F(a.Components[1], 10, 5) +
                        Fmt_F(a.Components[2], 10, 5) + Fmt_I(a.Polar, 3));
            l.push_back(Fmt_I(a.Atom, 3) + "  0  0  0  0");
            l.push_back("  0  0  0  0  0");
        }
        l.push_back("  0  0  0  0  0");
        l.push_back(" ");
        l.push_back("VECTT");
        // Number ties each row to its VECTR entry. The colour follows the radius field with no
        // separator, so its text must bring its own leading blanks.
        for (const VESTA_Vector& a : v.Vectors)
            l.push_back(Fmt_I(a.Number, 3) + Fmt_F(a.Radius, 7, 3) + std::string(LTCX_Text::Trimmed(a.Colour)) +
                        Fmt_I(a.Kind, 3));
        l.push_back("  0  0  0  0  0");
        l.push_back(" ");
    }
    l.push_back("STYLE");
    l.push_back("MODEL   2  1  0");
    l.push_back("SURFS   0  1  1");
    l.push_back("SECTS  96  0");
    l.push_back(std::string("POLYS  ") + (v.Polyhedra ? "1" : "0"));
    if (v.Vector_Scale) l.push_back("VECTS  " + LTCX_Format::Fmt_F(*v.Vector_Scale, 10, 5));
    return l;
}

std::string Bond_Rule_Fault(std::string_view rule) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < rule.size();) {
        while (i < rule.size() && (rule[i] == ' ' || rule[i] == '\t')) ++i;
        // The minimum turns npos into the end of the text, so the last word needs no blank after
        // it.
        const std::size_t j = std::min(rule.find_first_of(" \t", i), rule.size());
        if (j > i) words.push_back(rule.substr(i, j - i));
        i = j;
    }
    float d[2] = {};
    // Words after the fourth are not looked at.
    if (words.size() < 4 || !LTCX_Lines::List_Value(words[2], d[0]) || !LTCX_Lines::List_Value(words[3], d[1]))
        return "the bond rule '" + std::string(LTCX_Text::Trimmed(rule)) + "' needs two species and two distances";
    // The condition is negated as a whole because comparisons with NaN are false: a NaN distance
    // is refused here, while the opposite tests joined by "or" would let it pass.
    if (!(d[0] >= 0.0f && d[0] <= d[1] && d[1] <= 100.0f))
        return "the distances of the bond rule '" + std::string(LTCX_Text::Trimmed(rule)) +
               "' must lie in 0 to 100 angstroms, the first not above the second";
    return {};
}

std::string Viewer_Command_Fault(std::string_view command) {
    // The search runs in the upper-case copy but the text is cut from the original at the same
    // position, so "conn Li O 0 2.5" passes on " Li O 0 2.5" with the species as typed.
    const std::string upper = LTCX_String_Utilities::U_Case(command);
    if (const auto at = upper.find("CONN"); at != std::string::npos) return Bond_Rule_Fault(command.substr(at + 4));
    if (const auto at = upper.find("BOX"); at != std::string::npos)
        if (!LTCX_Lines::Unfit_Single(command.substr(at + 3)).empty())
            return "the box '" + std::string(LTCX_Text::Stripped(command.substr(at + 3))) +
                   "' holds a number that is no finite value";
    return {};
}

bool VESTA_File_Lines(std::string_view filename, const VESTA_Import& v, std::vector<std::string>& lines,
                      std::string& error) {
    // The first refused rule ends the call with lines left untouched.
    for (const VESTA_Bond_Rule& b : v.Bonds)
        if (std::string why = Bond_Rule_Fault(b.Rule); !why.empty()) {
            error = "The VESTA file " + std::string(LTCX_Text::Trimmed(filename)) + " is not written: " + why;
            return false;
        }
    // VESTA opens the files a scene imports from the scene's own folder.
    VESTA_Import named = v;
    named.Structure_File = LTCX_Files::Named_From(filename, LTCX_Text::Trimmed(v.Structure_File));
    if (v.Density_File) named.Density_File = LTCX_Files::Named_From(filename, LTCX_Text::Trimmed(*v.Density_File));
    lines = VESTA_Import_Lines(named);
    return true;
}

bool Write_VESTA_Import(std::string_view filename, const VESTA_Import& v, std::string& error) {
    std::vector<std::string> lines;
    if (!VESTA_File_Lines(filename, v, lines, error)) return false;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(filename));
    if (!out) {
        error = out.Error();
        return false;
    }
    for (const std::string& line : lines) out.Stream() << line << '\n';
    // Success is known only from Commit; having written every line is not enough.
    if (!out.Commit()) {
        error = out.Error();
        return false;
    }
    return true;
}

}  // namespace LTCX_Structure_Files
