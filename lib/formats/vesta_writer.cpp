#include "formats/vesta_writer.hpp"

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Structure_Files {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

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
    l.push_back(box.find_first_not_of(' ') != std::string_view::npos
                    ? std::string(box)
                    : std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 "));
    l.push_back("  0   0   0   0  0");
    l.push_back("SBOND");
    for (std::size_t k = 0; k < v.Bonds.size(); ++k)
        l.push_back(Fmt_I(long(k + 1), 3) + "  " + std::string(LTCX_Text::Trimmed(v.Bonds[k].Rule)) + Fmt_I(0, 3) +
                    Fmt_I(1, 3) + Fmt_I(v.Bonds[k].Polyhedra ? 1 : 0, 3) + Fmt_I(0, 3) + Fmt_I(1, 3));
    l.push_back("  0 0 0 0");
    l.push_back(" ");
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

bool Write_VESTA_Import(std::string_view filename, const VESTA_Import& v, std::string& error) {
    LTCX_Files::Output_File out(LTCX_Files::To_Path(filename));
    if (!out) {
        error = out.Error();
        return false;
    }
    for (const std::string& line : VESTA_Import_Lines(v)) out.Stream() << line << '\n';
    if (!out.Commit()) {
        error = out.Error();
        return false;
    }
    return true;
}

}  // namespace LTCX_Structure_Files
