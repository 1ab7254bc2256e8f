// The visualiser's input file: an LCF structure file with the keywords that
// name what is shown (reflections, spots, angles, electron-diffraction
// planes, geometry, detector), and the files they name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "crystal/reflection_generation.hpp"
#include "formats/structure_frame.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_text.hpp"
#include "math/keyword_lines.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "orvane/visualiser.hpp"
#include "structure_factors/scatterer_tables.hpp"
#include "structure_factors/strfac_lists.hpp"
#include "structure_factors/strfac_single.hpp"
#include "math/line_ends.hpp"

namespace Orvane {

namespace {

namespace SU = LTCX_String_Utilities;
using LTCX_Structure_Files::File_Lines_Type;

// An error of the reader: the box with its text, the place on the console,
// and the reading ends.
struct Input_Failure {};

constexpr int Max_Generated_Reflections = 2000000;

[[noreturn]] void Fail(Visualiser& v, const std::string& text, const std::string& place = {}) {
    if (!place.empty()) *v.console << " => " << text << place << '\n';
    Show_Error(v, text + place);
    v.view.Input_Error = true;
    throw Input_Failure{};
}

std::string Place(const std::string& file, int line) {
    return " (" + file + ", line " + std::to_string(line) + ")";
}

// A keyword line that gives no value (the keyword alone, or a line cut
// before its value), or values no detector has: the default taken instead
// is said with the line.
void Say_Default(Visualiser& v, std::string_view key, std::string_view taken, const std::string& place) {
    const std::string text = std::string(key) + " gives no value that reads: " + std::string(taken) + " is taken" + place;
    *v.console << " => " << text << '\n';
    LTCX_Message_Windows::Show_Warning_Message(v.kit, v.windows, text);
}

std::string Left_Lower(std::string_view s, std::size_t length = 80) {
    std::string t = SU::L_Case(s.substr(0, std::min(s.size(), length)));
    LTCX_Text::Adjust_Left(t);
    return std::string(LTCX_Text::Trimmed(t));
}

struct Numbers {
    std::array<float, 16> r{};
    std::array<int, 16> i{};
    int count = 0;
};

// A keyword line: the keyword is the line's first word, so a title or a
// comment that names a keyword ("TITLE a triclinic cell") is never taken
// for it. `line` is 0 when no line from `from` on holds it.
struct Directive {
    int line = 0;
    std::string rest;  // what follows the keyword, case kept, trimmed
};

Directive Find_Directive(const File_Lines_Type& fl, std::string_view key, int from = 1) {
    for (int k = std::max(from, 1); k <= fl.nlines; ++k) {
        std::string_view s = fl.line[k - 1];
        const std::size_t lead = s.find_first_not_of(" \t");
        if (lead == std::string_view::npos || s[lead] == '!') continue;
        s = s.substr(lead);
        const std::size_t end = std::min(s.find_first_of(" \t"), s.size());
        if (SU::L_Case(s.substr(0, end)) != SU::L_Case(key)) continue;
        std::string rest(s.substr(end));
        LTCX_Text::Adjust_Left(rest);
        return {k, std::string(LTCX_Text::Trimmed(rest))};
    }
    return {};
}

// The numbers of a keyword line (before its comment). Every word written
// there must read as a finite number: a default standing in for a word
// that does not read would be a value the file does not mean.
Numbers Directive_Numbers(Visualiser& v, const File_Lines_Type& fl, const Directive& d, const std::string& message) {
    Numbers n;
    if (d.line == 0) return n;
    const std::string_view text = std::string_view(d.rest).substr(0, d.rest.find('!'));
    LTCX_Lines::Text_List list(text);
    while (!list.At_End()) {
        float x = 0;
        if (n.count == int(n.r.size()) || !list.Next(x)) Fail(v, message, Place(fl.name, d.line));
        n.r[std::size_t(n.count)] = x;
        n.i[std::size_t(n.count)] = std::fabs(x) < 2.0e9f ? int(x) : 0;
        ++n.count;
    }
    return n;
}

// The text after the keyword; found_at its line (0 when absent).
std::string Key_Text(const File_Lines_Type& fl, std::string_view key, int& found_at, int from = 1) {
    const Directive d = Find_Directive(fl, key, from);
    found_at = d.line;
    return d.rest;
}

std::string File_Name(const File_Lines_Type& fl, std::string_view key, int& found_at) {
    return Key_Text(fl, key, found_at);
}

// An auxiliary file that is not there gives the reader's own message; one
// that is no file of text (a folder, a device, UTF-16) is named as what it
// is. An empty one is left to its reader.
void Auxiliary_File(Visualiser& v, const std::string& name, const char* missing) {
    const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(name), true);
    if (LTCX_Text_Files::Not_There(why)) Fail(v, missing, " (" + name + ")");
    if (!why.empty()) Fail(v, "The file " + LTCX_Files::Whole_Path(name) + " " + why);
}

// The lines of an auxiliary file, with the two errors every one of them has.
std::vector<std::string> Auxiliary_Lines(Visualiser& v, const std::string& name, const char* missing) {
    Auxiliary_File(v, name, missing);
    std::ifstream in(LTCX_Files::To_Path(name));
    std::vector<std::string> lines;
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    if (lines.empty()) Fail(v, "No lines could be read for " + name);
    return lines;
}

Numbers Line_Numbers(const std::string& line) {
    Numbers n;
    SU::GetNum(line, n.r, n.i, n.count);
    return n;
}

// Everything a file sets goes back to its start value, so that nothing of
// the previous file survives the reading of the next.
void Clear_File_Records(Visualiser& v) {
    const std::string input = v.files.Input_File, job = v.files.Job_Code, edit = v.files.Edit_File;
    v.files = File_Names{};
    v.files.Input_File = input, v.files.Job_Code = job, v.files.Edit_File = edit;
    v.crystal = Crystal_Data{};
    v.refl = Reflection_Data{};
    v.points = Point_Data{};
    v.instrument = Instrument_Data{};
    v.ed = ED_Plane_Data{};
}

void Read_Reflection_File(Visualiser& v, const std::string& name, bool& last_five) {
    const std::vector<std::string> lines =
        Auxiliary_Lines(v, name, "Reflection file not found. Please check it!");
    Refl_List_Type& list = v.refl.Reflections;
    LTCX_Reflections_Utilities::Init_Reflist(list, int(lines.size()));
    last_five = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Numbers n = Line_Numbers(lines[k]);
        auto& r = list.Ref[k];
        if (n.count == 5 || n.count == 6) {
            r.H = {n.i[0], n.i[1], n.i[2]};
            r.Fobs = n.r[3];
            if (n.count == 5)
                r.SFobs = n.r[4];
            else
                r.Fc = n.r[4], r.SFobs = n.r[5];
        }
        last_five = n.count == 5;
        r.SinTh_Lda = LTCX_Reflections_Utilities::Hs_I(r.H, v.crystal.Cells[0]);
    }
}

void Structure_Factors(Visualiser& v, bool hkl_read, bool last_five) {
    namespace SF = LTCX_Structure_Factors;
    Crystal_Data& c = v.crystal;
    if (c.Radiation_Text.find("neu") != std::string::npos)
        c.Radiation_Code = "NEU";
    else if (c.Radiation_Text.find("elec") != std::string::npos)
        c.Radiation_Code = "ELE";
    else
        c.Radiation_Code = "XRA";
    Refl_List_Type& list = v.refl.Reflections;
    SF::Structure_Factor_Tables tables;
    if (hkl_read && last_five) {
        if (c.Radiation_Code == "XRA")
            SF::Set_Scattering_Tables(tables, c.Atoms, c.Radiation_Code, c.Wavelength);
        else
            SF::Set_Scattering_Tables(tables, c.Atoms, c.Radiation_Code);
        for (auto& r : list.Ref)
            r.Fc = SF::Calc_StrFactor(tables, "S", c.Radiation_Code, r.H, r.SinTh_Lda * r.SinTh_Lda, c.Atoms, c.SpG)
                       .sf2;
        return;
    }
    // A list of millions of reflections would stall the program for minutes
    // and exhaust the memory: such a resolution is refused.
    const int estimate = LTCX_Reflections_Utilities::Get_Maxnumref(1.0f / c.D_Min, c.Cells[0].volume);
    if (!(estimate >= 0 && estimate <= Max_Generated_Reflections) || !(c.Cells[0].volume > 0))
        Fail(v, "Too many reflections up to D_MIN: choose a larger minimum d-spacing");
    int n = 0;
    LTCX_Reflections_Utilities::Hkl_Gen_Sxtal_List(c.Cells[0], c.SpG, 0.0001f, 1.0f / c.D_Min, n, list);
    SF::Init_Structure_Factors(tables, list, c.Atoms, c.SpG, c.Radiation_Code);
    SF::STRUCTURE_FACTORS(tables, c.Atoms, c.SpG, list, c.Radiation_Code);
}

void Read_Spot_File(Visualiser& v, const std::string& name) {
    const std::vector<std::string> lines =
        Auxiliary_Lines(v, name, "Reflection file not found. Please check it!");
    v.kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    std::vector<Spot_Entry> spots;
    for (const std::string& line : lines) {
        const Numbers n = Line_Numbers(line);
        if (n.count != 4) continue;
        spots.push_back(Spot_Entry{n.r[0], n.r[1], n.r[2], 0, 0, 0, n.r[3]});
    }
    v.kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    if (spots.empty()) Fail(v, "No valid reflections information could be read for " + name);
    v.refl.Spot_List = std::move(spots);
    v.refl.Num_Observations = int(v.refl.Spot_List.size());
}

void Read_Plane_File(Visualiser& v, const std::string& name) {
    Auxiliary_File(v, name, "Electron diffraction file not found. Please check it!");
    // An empty file would load no plane without a word.
    if (std::error_code ec; std::filesystem::file_size(LTCX_Files::To_Path(name), ec) == 0 && !ec)
        Fail(v, "No lines could be read for " + name);
    std::ifstream in(LTCX_Files::To_Path(name));
    Read_ED_Plane_File(v, in);
    std::ostream& o = *v.console;
    o << " => List of processed Electron Diffraction reciprocal experimental planes\n"
      << "   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type\n";
    for (int k = 0; k < v.ed.Num_Planes; ++k) {
        const ED_Plane& p = v.ed.Planes[k];
        char buf[96];
        std::snprintf(buf, sizeof buf, "%13.4f%13.4f%13.4f%13.4f%c", p.U1_Module, p.U2_Module, p.U1_U2_Angle,
                      p.Ref_Angle, p.Cent_Type);
        o << buf << '\n';
    }
    v.view.ED_Loaded = true;
    v.instrument.Geometry_Code = 5;
}

void Read_Angle_File(Visualiser& v, const std::string& name) {
    const std::vector<std::string> lines =
        Auxiliary_Lines(v, name, "Reflection file not found. Please check it!");
    const int code = v.instrument.Geometry_Code;
    if (code < 0 || code > 5) Fail(v, "Diffractometer Geometry not known!");
    using namespace Angle_Slot;
    struct Layout {
        int minimum;
        std::array<int, 6> slots;
        const char* message;
    };
    static constexpr std::array<Layout, 5> layouts = {{
        {3, {Omega, Chi, Phi}, "Error reading the angles for (bisecting geometry)"},
        {4, {Gamma, Omega, Chi, Phi}, "Error reading the angles for (4C+0D)"},
        {6, {Gamma, Omega, Chi, Phi, Pix_X, Pix_Y}, "Error reading the angles for (4C+2D)"},
        {3, {Gamma, Nu, Omega}, "Error reading the angles for (NB+0D)"},
        {5, {Gamma, Nu, Omega, Pix_X, Pix_Y}, "Error reading the angles for (NB+2D)"},
    }};
    std::vector<Angle_Entry> entries(lines.size(), Angle_Entry{});
    if (code < 5) {
        const Layout& lay = layouts[code];
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Numbers n = Line_Numbers(lines[k]);
            if (n.count < lay.minimum) Fail(v, lay.message, Place(name, int(k) + 1));
            for (int s = 0; s < lay.minimum; ++s) entries[k][lay.slots[s]] = n.r[s];
            if (n.count == lay.minimum + 1) entries[k][Intensity] = n.r[lay.minimum];
        }
    }
    float top = 0;
    for (const auto& e : entries) top = std::max(top, e[Intensity]);
    // In double precision: 100 times an intensity above 3.4E36 has no float.
    for (auto& e : entries) e[Intensity] = top > 0.1f ? float(100.0 * double(e[Intensity]) / double(top)) : 99.9f;
    v.refl.Angle_List = std::move(entries);
    v.refl.Num_Observations = int(v.refl.Angle_List.size());
    v.view.Angles_Loaded = true;
}

void Read_Detector_Block(Visualiser& v, const File_Lines_Type& fl) {
    int start = -1;
    for (int k = 0; k < fl.nlines; ++k) {
        const std::string line = Left_Lower(fl.line[k]);
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        if (line == "psd_data") {
            start = k + 1;
            break;
        }
    }
    if (start < 0) return;
    namespace DG = LTCX_Diffractometer_Geometry;
    DG::Set_Detector_Geometry(764.0f, 2.5f, 1.5625f, 640, 256, 3);
    v.instrument.PSD_Name = "VR9";
    auto& d = DG::SXTGeom.Detector_Layout;
    for (int k = start; k < fl.nlines; ++k) {
        const std::string line = Left_Lower(fl.line[k]);
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        if (line.rfind("name_inst", 0) == 0) {
            std::string_view raw = fl.line[k];
            const std::size_t at = raw.find_first_not_of(' ');
            std::string name(raw.substr(std::min(raw.size(), at + 9)));
            LTCX_Text::Adjust_Left(name);
            v.instrument.PSD_Name = std::string(LTCX_Text::Trimmed(name.substr(0, std::min<std::size_t>(12, name.size()))));
        } else if (line.rfind("nh_nv_pixels", 0) == 0) {
            LTCX_Lines::Text_List list(std::string_view(line).substr(std::min<std::size_t>(12, line.size())));
            int h = 0, w = 0;
            if (list.Read(h, w) && h > 0 && w > 0) {
                d.Np_H = h, d.Np_V = w;
            } else {
                d.Np_H = 640, d.Np_V = 256;
                Say_Default(v, "nh_nv_pixels", "the detector of 640 x 256 pixels", Place(fl.name, k + 1));
            }
        } else if (line.rfind("pixel_mm_hv ", 0) == 0) {
            LTCX_Lines::Text_List list(std::string_view(line).substr(12));
            float h = 0, w = 0;
            if (list.Read(h, w) && h > 0 && w > 0) {
                d.Pix_Size_H = h, d.Pix_Size_V = w;
            } else {
                d.Pix_Size_H = 2.5f, d.Pix_Size_V = 1.5625f;
                Say_Default(v, "pixel_mm_hv", "pixels of 2.5 x 1.5625 mm", Place(fl.name, k + 1));
            }
        }
    }
}

void Read_Keywords(Visualiser& v, File_Lines_Type& fl) {
    Crystal_Data& c = v.crystal;
    int at = 0;
    c.Title = Key_Text(fl, "TITLE", at);
    if (c.Title.size() > 80) c.Title.resize(80);

    c.Num_Cells = 0;
    for (int from = 1; c.Num_Cells < Max_Cells;) {
        const Directive d = Find_Directive(fl, "CELL", from);
        if (d.line == 0) break;
        const char* message = "The number of items for defining the Cell Parameters is wrong";
        const Numbers n = Directive_Numbers(v, fl, d, message);
        if (n.count != 6) Fail(v, message, Place(fl.name, d.line));
        ++c.Num_Cells;
        if (c.Num_Cells > 1)  // the first is the cell the structure reader built
            LTCX_Crystal_Metrics::Set_Crystal_Cell({n.r[0], n.r[1], n.r[2]}, {n.r[3], n.r[4], n.r[5]},
                                                   c.Cells[c.Num_Cells - 1]);
        from = d.line + 1;
    }

    if (LTCX_Text::Trimmed(c.SpG.Laue_Class).empty()) {
        std::string laue = Key_Text(fl, "LAUE", at);
        if (at) c.Laue_Text = laue.substr(0, std::min<std::size_t>(5, laue.size()));
    }
    std::string radiation = Key_Text(fl, "RADIATION", at);
    c.Radiation_Text = SU::L_Case(radiation.substr(0, std::min<std::size_t>(10, radiation.size())));

    c.D_Max = 50.0f, c.D_Min = 1.0f;
    const char* d_min_message = "The minimum d-spacing (D_MIN) must be a positive number";
    Directive d = Find_Directive(fl, "D_MIN");
    Numbers n = Directive_Numbers(v, fl, d, d_min_message);
    if (n.count == 0) {
        const Directive empty = d;
        d = Find_Directive(fl, "DMIN");
        n = Directive_Numbers(v, fl, d, d_min_message);
        if (n.count == 0 && (d.line || empty.line))
            Say_Default(v, d.line ? "DMIN" : "D_MIN", "the minimum d-spacing 1.0",
                        Place(fl.name, d.line ? d.line : empty.line));
    }
    if (n.count >= 1) c.D_Min = n.r[0];
    if (!(c.D_Min > 0) || !std::isfinite(c.D_Min)) Fail(v, d_min_message, d.line ? Place(fl.name, d.line) : "");
    // A resolution of millions of reflections (1E-45: the limits of the
    // plot at infinity too) is refused at its own line, before anything is
    // generated from it.
    if (const float s_max = 1.0f / c.D_Min; !std::isfinite(s_max) ||
        (c.Cells[0].volume > 0 && !(LTCX_Reflections_Utilities::Get_Maxnumref(s_max, c.Cells[0].volume) <=
                                    Max_Generated_Reflections)))
        Fail(v, "Too many reflections up to D_MIN: choose a larger minimum d-spacing",
             d.line ? Place(fl.name, d.line) : "");
    for (int k = 0; k < 3; ++k) c.XYZ_Limits[2 * k] = -1.0f / c.D_Min, c.XYZ_Limits[2 * k + 1] = 1.0f / c.D_Min;

    c.Wavelength = 1.54056f;
    d = Find_Directive(fl, "WAVE");
    n = Directive_Numbers(v, fl, d, "Error reading the Wavelength");
    if (n.count == 1)
        c.Wavelength = n.r[0];
    else if (n.count > 1)
        Fail(v, "Error reading the Wavelength", Place(fl.name, d.line));
    else if (const Directive empty = d;
             d = Find_Directive(fl, "LAMBDA"), (n = Directive_Numbers(v, fl, d, "Error reading the Wavelength")).count >= 1)
        c.Wavelength = n.r[0];
    else if (d.line || empty.line)
        Say_Default(v, d.line ? "LAMBDA" : "WAVE", "the wavelength 1.54056", Place(fl.name, d.line ? d.line : empty.line));

    Read_Detector_Block(v, fl);

    bool hkl_read = false, last_five = false;
    std::string name = File_Name(fl, "HKLFIL", at);
    if (!name.empty()) {
        v.files.HKL_File = name;
        Read_Reflection_File(v, name, last_five);
        hkl_read = true;
    }
    if (c.Atoms.N_Atoms >= 1) Structure_Factors(v, hkl_read, last_five);
    for (auto& r : v.refl.Reflections.Ref) r.Aux1 = r.Fobs - r.Fc;  // the difference the plots show
    v.refl.Reflection_Count = v.refl.Reflections.NRef;

    name = File_Name(fl, "REFFIL", at);
    if (!name.empty()) {
        v.files.Ref_File = name;
        Read_Spot_File(v, name);
    }

    v.instrument.Det_Sample_Dist = 0.0f;
    const char* detsamp_message = "Error reading the Distance between Detector and Sample";
    d = Find_Directive(fl, "DETSAMP");
    n = Directive_Numbers(v, fl, d, detsamp_message);
    if (n.count == 1)
        v.instrument.Det_Sample_Dist = n.r[0];
    else if (n.count > 1)
        Fail(v, detsamp_message, Place(fl.name, d.line));
    else if (d.line)
        Say_Default(v, "DETSAMP", "the distance 0 (none)", Place(fl.name, d.line));

    // The geometry is a code: a number that is no integer names none.
    v.instrument.Geometry_Code = -1;
    const char* difgeom_message = "Error reading the Diffractometer Geometry";
    d = Find_Directive(fl, "DIFGEOM");
    n = Directive_Numbers(v, fl, d, difgeom_message);
    if (n.count == 1 && std::fabs(n.r[0]) < 2.0e9f && float(n.i[0]) == n.r[0])
        v.instrument.Geometry_Code = n.i[0];
    else if (n.count >= 1)
        Fail(v, difgeom_message, Place(fl.name, d.line));
    else if (d.line)
        Say_Default(v, "DIFGEOM", "no geometry", Place(fl.name, d.line));

    int eld_line = 0;
    name = File_Name(fl, "ELDFIL", eld_line);
    if (!name.empty()) {
        v.files.ELD_File = name;
        Read_Plane_File(v, name);
    }

    for (int k = std::max(1, eld_line); k <= fl.nlines; ++k) {
        std::string line = SU::U_Case(fl.line[k - 1]);
        LTCX_Text::Adjust_Left(line);
        if (line.rfind("TOLERANCES", 0) != 0) continue;
        // Three tolerances, or none (the defaults); a word that does not
        // read, or a line of one or two, is refused at its line.
        std::string_view values = std::string_view(line).substr(10);
        values = values.substr(0, values.find('!'));
        float tol[3] = {3.0f, 0.2f, 0.002f};
        const int count = LTCX_Lines::Leading_Values(values, tol[0], tol[1], tol[2]);
        LTCX_Lines::Text_List after(values);
        float skipped[3];
        const bool surplus = count == 3 && after.Read(skipped[0], skipped[1], skipped[2]) && !after.At_End();
        if (!(count == 0 || count == 3) || surplus)
            Fail(v, "Error reading the tolerances (three reals) of the TOLERANCES line", Place(fl.name, k));
        if (count == 0) Say_Default(v, "TOLERANCES", "the tolerances 3.0 0.2 0.002", Place(fl.name, k));
        c.Ang_Tol = tol[0], c.D_Tol = tol[1], c.Rec_Tol = tol[2];
        break;
    }

    name = File_Name(fl, "ANGFIL", at);
    if (!name.empty()) {
        v.files.HKL_File = name;
        Read_Angle_File(v, name);
    }
}

// Whether the input holds an ATOM line (its first four columns, as the
// structure reader takes them).
bool Holds_Atom_Line(const File_Lines_Type& fl) {
    for (int k = 0; k < fl.nlines; ++k)
        if (fl.line[k].size() >= 4 && SU::U_Case(fl.line[k].substr(0, 4)) == "ATOM") return true;
    return false;
}

void Console_Banner(Visualiser& v) {
    const std::string dashes(49, '-');
    *v.console << '\n' << dashes << "\n-----  Output screen of the program Orvane  -----\n" << dashes << "\n\n";
}

}  // namespace

namespace {

// A reader run on its own: false when it failed (its error shown).
template <class Read>
bool Read_Alone(Read&& read) {
    try {
        read();
        return true;
    } catch (const Input_Failure&) {
        return false;
    }
}

}  // namespace

bool Read_Spot_List(Visualiser& v, const std::string& name) {
    return Read_Alone([&] { Read_Spot_File(v, name); });
}

bool Read_Angle_List(Visualiser& v, const std::string& name) {
    return Read_Alone([&] { Read_Angle_File(v, name); });
}

void Read_Input_Lines(Visualiser& v, File_Lines_Type& fl) {
    v.view.Input_Error = v.view.Angles_Loaded = v.view.ED_Loaded = false;
    Clear_File_Records(v);
    try {
        LTCX_Structure_Files::Readn_set_Xtal_Structure(fl.name, v.crystal.Cells[0], v.crystal.SpG,
                                                       v.crystal.Atoms, "LCF", {}, &fl);
        // An input without atoms is read for its reflections alone; one
        // whose atoms did not read would show a crystal the file does not
        // hold (no atoms, no reflections), so its reader's message stops it.
        if (LTCX_Structure_Files::ERR_Files && Holds_Atom_Line(fl))
            Fail(v, std::string(LTCX_Text::Trimmed(LTCX_Structure_Files::ERR_Files_Mess)));
        Read_Keywords(v, fl);
    } catch (const Input_Failure&) {
    }
}

void Read_Input_File(Visualiser& v) {
    v.view.Input_Error = v.view.Angles_Loaded = v.view.ED_Loaded = false;
    Console_Banner(v);
    const std::string name(LTCX_Text::Trimmed(v.files.Input_File));
    if (name.empty()) {
        v.view.Input_Error = true;
        return;
    }
    // A folder, a device or a UTF-16 file is named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(name); !why.empty() && why.find(" is not there") == std::string::npos) {
        Show_Error(v, why);
        v.view.Input_Error = true;
        return;
    }
    File_Lines_Type fl;
    LTCX_Structure_Files::Get_File_Lines(name, fl);
    if (fl.nlines == 0) {
        Show_Error(v, LTCX_Structure_Files::ERR_Files
                          ? std::string(LTCX_Text::Trimmed(LTCX_Structure_Files::ERR_Files_Mess))
                          : "The file " + name + " contains nothing");
        v.view.Input_Error = true;
        return;
    }
    fl.name = name;
    Read_Input_Lines(v, fl);
}

}  // namespace Orvane
