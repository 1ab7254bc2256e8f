// The LCF job reader: pattern and phase blocks, the library's structure read,
// thermal parameters, occupancies, supercells, densities and fractions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "crystal/cell.hpp"
#include "formats/element_tables.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "formats/vesta_writer.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/pairwell_job.hpp"
#include "symmetry/space_group_report.hpp"

namespace Pairwell {

namespace SF = LTCX_Structure_Files;
namespace SU = LTCX_String_Utilities;
namespace CM = LTCX_Crystal_Metrics;

namespace {

std::string Where(const SF::File_Lines_Type& f, int line) {
    return " (" + f.name + ", line " + std::to_string(line + 1) + ")";
}

std::string Left(std::string_view s) {
    const auto p = s.find_first_not_of(" \t");
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}
std::string Cut_Comment(std::string s) {
    auto p = s.find('!');
    if (p == std::string::npos) p = s.find('#');
    if (p != std::string::npos) s.resize(p);
    return Trim(s);
}

// The values a keyword line writes, in order, from the text after the
// keyword up to its comment: -1 when a written word does not read (it
// would fall back to a default), else how many were read; the values not
// written keep theirs.
template <class... T>
int Written_Values(const std::string& rest, T&... v) {
    return LTCX_Lines::Leading_Values(std::string_view(rest).substr(0, rest.find('!')), v...);
}

struct Line_Parts {
    std::string line, upper, key, rest_u, text;
};

Line_Parts Analyse(const std::string& raw, std::string_view block_key) {
    Line_Parts p;
    p.line = Left(raw);
    if (p.line.size() > 140) p.line.resize(140);
    p.upper = SU::U_Case(p.line);
    const auto blank = p.upper.find_first_of(" \t");
    p.key = p.upper.substr(0, blank);
    if (p.key.rfind(block_key, 0) == 0) p.key = std::string(block_key);
    if (blank != std::string::npos) {
        p.rest_u = p.upper.substr(blank + 1);
        p.text = Trim(Left(Left(raw).substr(std::min(Left(raw).size(), blank + 1))));
    }
    return p;
}

// The job's numbers are kept in single precision: a word of a numeric line
// beyond it is refused with its line, not read as unreadable (and replaced
// by the default) nor as infinity. False, with the message, for one.
bool Within_Single(const Line_Parts& p, std::string& message, const std::string& where) {
    static const std::set<std::string, std::less<>> numeric = {
        "PATTERN_", "PDF_RANGE", "SCALE_FACTOR", "DAMP",  "BROAD",  "QMAX",   "MODIF",  "GLOBAL_ITERATIONS",
        "PHASE_",   "SUPCEL",    "DNS",          "RCUT",  "SRATIO", "DELTAS", "SHARPF", "SPSIZE", "SPHSIZE"};
    if (!numeric.contains(p.key)) return true;
    // nan and inf are damage too: a default stands in only for a value
    // that does not read at all.
    const std::string_view unfit =
        LTCX_Lines::Unfit_Single(std::string_view(p.rest_u).substr(0, p.rest_u.find('!')));
    if (unfit.empty()) return true;
    message = "The value " + std::string(unfit) + " of " + p.key +
              (LTCX_Lines::Beyond_Single(unfit).empty() ? " is no finite number" : " lies beyond single precision") +
              where;
    return false;
}

// "std" numbers: value(sigma) pairs; false with a message.
bool Std_Values(const Line_Parts& p, int need, float* v, float* s, std::string& msg, const std::string& where) {
    std::array<float, 8> val{}, sig{};
    int n = 0;
    SU::Init_Err_String();
    SU::GetNum_Std(p.rest_u, val, sig, n);
    if (SU::ERR_String || n < need) {
        msg = (SU::ERR_String ? Trim(SU::ERR_String_Mess) : std::string("Missing value")) + " Line read as: " +
              Trim(p.line) + where;
        return false;
    }
    for (int k = 0; k < need; ++k) v[k] = val[k], s[k] = sig[k];
    return true;
}

// The generated supercell atoms, one line each.
void Write_Supercell_Listing(const Atom_List_Type& atoms, std::ostream& lst) {
    using LTCX_Format::Fmt_F;
    lst << "\n => List of atom positions in the generated super-cell:\n\n"
        << "           Label       ScattFact          X           Y           Z         Biso         Occ         U(11)"
           "       U(22)       U(33)       U(12)       U(13)       U(23)\n";
    for (const auto& a : atoms.Atom) {
        std::string line = "    Atom " + LTCX_Text::Fixed_Text(a.Label, 20) + LTCX_Text::Fixed_Text(a.Scatt_Symbol, 4) + "  ";
        for (float v : {a.X[0], a.X[1], a.X[2], a.Biso}) line += Fmt_F(v, 12, 6);
        line += Fmt_F(a.Occ, 12, 5);
        for (float u : a.Aniso) line += Fmt_F(u, 12, 5);
        lst << line << "\n";
    }
    lst.flush();
}

// One line of pattern block k: the values of its keyword into the pattern
// (or the job); false, with the message, for a line that cannot be used.
bool Read_Pattern_Line(Job& job, int k, const Line_Parts& p, const std::string& where, const SF::File_Lines_Type& lines,
                       std::string& message) {
    PDF_Pattern& pat = job.Patterns[std::size_t(k)];
    std::ostream* con = job.Console;
    std::ostream* lst = job.Listing;
    float v[3]{}, s[3]{};
    if (p.key == "PATTERN_") {
        // The word after PATTERN_n: its block number is part of the keyword.
        const std::string after = p.rest_u;
        pat.Weight = 1.0f;
        if (Written_Values(after, pat.Weight) < 0 || !(pat.Weight >= 0.0f)) {
            message = "The weight of a pattern must be a number from 0 up: " + Trim(p.rest_u) + where;
            return false;
        }
    } else if (p.key == "TITLE") {
        pat.Title = p.text;
    } else if (p.key == "JOBTYPE" || p.key == "RADIATION") {
        const char c = p.text.empty() ? ' ' : p.text[0];
        if (c == 'N' || c == 'n') {
            pat.Radiation = 1;
            if (con) *con << " => Neutrons Job ....\n";
        } else if (c == 'X' || c == 'x') {
            pat.Radiation = 0;
            if (con) *con << " => X-rays Job ....\n";
        } else {
            message = "Unknown radiation type: " + Trim(p.text.substr(0, 8)) + where;
            return false;
        }
    } else if (p.key == "PDFGETFILE") {
        // Files named in the job are taken from the job file's folder.
        pat.Data_File = Cut_Comment(p.text);
        if (pat.Data_File.empty()) pat.Data_File = "pdf_pattern.dat";
        pat.Data_File = LTCX_Files::Beside_Job(lines.name, pat.Data_File);
        if (lst) *lst << " => Observed PDF patterns are taken from '" << pat.Data_File << "' file\n";
    } else if (p.key == "PDFFORMAT") {
        pat.Data_Format = p.text.empty() ? "pdfgui" : Cut_Comment(p.text);
        if (lst) *lst << " => PDF pattern format is '" << pat.Data_Format << "'\n";
    } else if (p.key == "PDF_RANGE") {
        // A range that does not read, or runs backwards, is no
        // grid of the file's: refused, never the default grid.
        v[0] = 0.1f, v[1] = 0.01f, v[2] = 20.0f;
        const int n = Written_Values(p.rest_u, v[0], v[1], v[2]);
        if ((n != 0 && n != 3) || !(v[1] > 0.0f && v[2] > v[0])) {
            message = "PDF_RANGE needs rmin, a step above 0 and rmax above rmin: " + Trim(p.rest_u) + where;
            return false;
        }
        pat.Rmin = v[0], pat.Dr = v[1], pat.Rmax = v[2];
        const double points = (double(pat.Rmax) - double(pat.Rmin)) / double(pat.Dr) + 1.02;
        if (!(pat.Rmin >= 0.0f && pat.Rmax <= Max_PDF_R && points <= double(Max_PDF_Points))) {
            message = "PDF_RANGE must lie within 0 and " + std::to_string(int(Max_PDF_R)) +
                      " Angstroms in at most " + std::to_string(Max_PDF_Points) + " points: " +
                      Trim(p.rest_u) + where;
            return false;
        }
        pat.Npts = int(points);
    } else if (p.key == "SCALE_FACTOR") {
        if (!Std_Values(p, 1, v, s, message, where)) return false;
        // The scale of a G(r) lies near 1: beyond this range the fit
        // starts from nothing it can refine (or from asterisks).
        if (!(v[0] >= Min_Scale_Factor && v[0] <= Max_Scale_Factor)) {
            message = "SCALE_FACTOR must lie within 1e-6 and 1000: " + Trim(p.rest_u) + where;
            return false;
        }
        pat.Scalef = v[0], pat.Scalef_Std = s[0];
    } else if (p.key == "DAMP" || p.key == "BROAD") {
        if (!Std_Values(p, 1, v, s, message, where)) return false;
        // Both act as exp(-(q r)^2 / 2) on G(r) or its widths: beyond
        // 1 per Angstrom no G(r) is left to fit.
        if (!(v[0] >= 0.0f && v[0] <= Max_Q_Damping)) {
            message = p.key + " must lie within 0 and 1 1/Angstrom: " + Trim(p.rest_u) + where;
            return false;
        }
        (p.key == "DAMP" ? pat.Qdamp : pat.Qbroad) = v[0];
        (p.key == "DAMP" ? pat.Qdamp_Std : pat.Qbroad_Std) = s[0];
    } else if (p.key == "QMAX") {
        pat.Qmax = 0.0f;
        if (Written_Values(p.rest_u, pat.Qmax) < 0 || !(pat.Qmax >= 0.0f && pat.Qmax <= Max_Qmax)) {
            message = "QMAX must lie within 0 and " + std::to_string(int(Max_Qmax)) + " 1/Angstrom: " +
                      Trim(p.rest_u) + where;
            return false;
        }
        pat.Qmax_On = pat.Qmax > 3.0f;
    } else if (p.key == "MODIF") {
        pat.Modif_On = true;
        v[0] = 0.95f, v[1] = 10.0f, v[2] = 0.0f;
        if (const int n = Written_Values(p.rest_u, v[0], v[1], v[2]); n != 0 && n != 3) {
            message = "MODIF needs its three values: " + Trim(p.rest_u) + where;
            return false;
        }
        pat.Modif = {v[0], v[1], v[2]};
    } else if (p.key == "PATT_NOACTIVE") {
        job.Pattern_Active[std::size_t(k)] = false;
    } else if (p.key == "GLOBAL_ITERATIONS") {
        float n = 1.0f;
        if (Written_Values(p.rest_u, n) < 0 || !(n >= 1.0f && n <= float(Max_Global_Iterations)) ||
            n != std::floor(n)) {
            message = "GLOBAL_ITERATIONS must lie within 1 and " + std::to_string(Max_Global_Iterations) +
                      ": " + Trim(p.rest_u) + where;
            return false;
        }
        job.Global_Iterations = int(n);
    } else if (p.key == "NO_WRITE_SIGMA") {
        job.No_Write_Sigma = true;
    } else if (p.key == "JUST_CALC") {
        job.Just_Calc = true;
    }
    return true;
}

// The structure of phase ph (from 0) as the library reads it, its thermal
// parameters as U and its occupancies as site fractions of the fullest site.
bool Read_Phase_Structure(Job& job, int ph, const SF::File_Lines_Type& lines, std::string& message) {
    std::ostream* con = job.Console;
    Cell_Type& cell = job.Cells[std::size_t(ph)];
    Space_Group_Type& spg = job.SpGs[std::size_t(ph)];
    Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(ph)];
    SF::Init_Err_Files();
    SF::File_Lines_Type copy = lines;
    SF::Readn_set_Xtal_Structure(lines.name, cell, spg, atoms, "LCF", {.iphase = ph + 1}, &copy);
    if (SF::ERR_Files) {
        message = Trim(SF::ERR_Files_Mess);
        return false;
    }
    if (atoms.N_Atoms <= 0 || spg.Multiplicity <= 0 || !(cell.volume > 0.0f)) {
        message = "Phase " + std::to_string(ph + 1) + " has no cell, space group or atoms (" + lines.name + ")";
        return false;
    }
    const float multip = float(spg.Multiplicity);
    for (auto& a : atoms.Atom) {
        if (a.Thermal_Kind == "isotr" || a.Thermal_Kind.rfind("iso", 0) == 0) {
            if (a.Biso <= 0.001f) {
                if (con) *con << " => Warning! Atom " << Trim(a.Label)
                              << " has a zero or negative Biso -> changed to Biso=0.1\n";
                a.Biso = 0.1f;
            }
            a.Aniso = CM::Convert_Betas_U(CM::Get_Betas_From_Biso(a.Biso, cell), cell);
            a.Aniso_Kind = "u_ij";
            a.Thermal_Kind = "isotr";
        } else if (a.Aniso_Kind == "beta") {
            // The model holds U: the kind says so, or a writer would take them for betas.
            a.Aniso = CM::Convert_Betas_U(a.Aniso, cell);
            a.Aniso_Sigma = CM::Convert_Betas_U(a.Aniso_Sigma, cell);
            a.Aniso_Kind = "u_ij";
        } else if (a.Aniso_Kind == "b_ij") {
            a.Aniso = CM::Convert_B_U(a.Aniso);
            a.Aniso_Sigma = CM::Convert_B_U(a.Aniso_Sigma);
            a.Aniso_Kind = "u_ij";
        }
        if (!std::isfinite(a.Occ) || a.Occ < 0.0f || a.Mult <= 0) {
            message = "Atom " + Trim(a.Label) + " of phase " + std::to_string(ph + 1) +
                      " has an impossible occupancy (" + lines.name + ")";
            return false;
        }
    }
    // Site fractions relative to the fullest site of the list.
    float smax = 0.0f;
    for (const auto& a : atoms.Atom) smax = std::max(smax, a.Occ * multip / float(a.Mult));
    if (!(smax > 0.0f)) {
        message = "All occupancies of phase " + std::to_string(ph + 1) + " are zero (" + lines.name + ")";
        return false;
    }
    for (auto& a : atoms.Atom) a.Occ /= smax;
    return true;
}

// One line of phase block ph: the values of its keyword into the phase (or
// the job); false, with the message, for a line that cannot be used.
bool Read_Phase_Line(Job& job, int ph, const Line_Parts& p, const std::string& where, const SF::File_Lines_Type& lines,
                     std::string& message) {
    PDF_Phase& phase = job.Phases[std::size_t(ph)];
    std::ostream* con = job.Console;
    float v[3]{}, s[3]{};
    if (p.key == "PHASE_") {
        if (!Std_Values(p, 1, v, s, message, where)) return false;
        // The fractions are normalised to sum 1; a value is listed
        // as written, in f5.2.
        if (!(v[0] >= 0.0f && v[0] <= 99.99f)) {
            message = "The concentration of a phase must lie within 0 and 99.99: " + Trim(p.rest_u) + where;
            return false;
        }
        phase.xfract = v[0], phase.xfract_Std = s[0];
    } else if (p.key == "KVW_CMD") {
        // Written to the VESTA file as it stands: a command whose
        // numbers do not read is refused here, at its line.
        if (const std::string why = LTCX_Structure_Files::Viewer_Command_Fault(p.text); !why.empty()) {
            message = "The KVW_CMD line cannot be used: " + why + where;
            return false;
        }
        auto& cmd = job.Cmd_Lines[std::size_t(ph)];
        std::string t = p.text.substr(0, 80);
        if (cmd.size() < 15) cmd.push_back(t);
        else cmd.back() = t;
    } else if (p.key == "TITLE") {
        phase.Title = p.text;
    } else if (p.key == "SUPCEL") {
        // Ignored, a multiplier outside 1..100 would leave the
        // unit cell calculated as if it were the job's supercell.
        std::istringstream in(p.rest_u);
        std::string words[4];
        in >> words[0] >> words[1] >> words[2] >> words[3];
        int n[3]{};
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            float x = 0.0f;
            ok = ok && LTCX_Lines::List_Value(words[k], x) && x == std::floor(x) && x >= 1.0f &&
                 x <= float(Max_Supercell_Multiplier);
            n[k] = ok ? int(x) : 0;
        }
        if (!ok) {
            message = "SUPCEL needs three whole multipliers from 1 to " +
                      std::to_string(Max_Supercell_Multiplier) + ": " + Trim(p.rest_u) + where;
            return false;
        }
        phase.Supcel = {n[0], n[1], n[2]};
        if (!words[3].empty() && words[3][0] == 'Y') {
            job.Write_Supercell_Atoms = true;
            if (con) *con << " => The generated atoms will be written in output file\n";
        }
    } else if (p.key == "CHEM_FORM") {
        phase.Chem_Form = Cut_Comment(p.text);
    } else if (p.key == "DNS") {
        // No value: the density of the cell contents.
        phase.Dns = -1.0f;
        const int n = Written_Values(p.rest_u, phase.Dns);
        if (n < 0 || (n == 1 && !(phase.Dns > 0.0f && phase.Dns <= Max_Mass_Density))) {
            message = "DNS must be a mass density above 0 and up to " + std::to_string(int(Max_Mass_Density)) +
                      " g/cm^3: " + Trim(p.rest_u) + where;
            return false;
        }
    } else if (p.key == "RCUT") {
        phase.Rcut = 0.0f;
        if (Written_Values(p.rest_u, phase.Rcut) < 0 || !(phase.Rcut >= 0.0f && phase.Rcut <= Max_PDF_R)) {
            message = "RCUT must lie within 0 and " + std::to_string(int(Max_PDF_R)) +
                      " Angstroms: " + Trim(p.rest_u) + where;
            return false;
        }
    } else if (p.key == "SRATIO") {
        phase.Sratio = 1.0f;
        if (Written_Values(p.rest_u, phase.Sratio) < 0 ||
            !(phase.Sratio > 0.0f && phase.Sratio <= Max_Width_Ratio)) {
            message = "SRATIO must lie above 0 and up to " + std::to_string(int(Max_Width_Ratio)) + ": " +
                      Trim(p.rest_u) + where;
            return false;
        }
    } else if (p.key == "DELTAS") {
        if (!Std_Values(p, 2, v, s, message, where)) return false;
        if (!(std::fabs(v[0]) <= Max_Delta_Correction && std::fabs(v[1]) <= Max_Delta_Correction)) {
            message = "DELTAS must lie within -100 and 100: " + Trim(p.rest_u) + where;
            return false;
        }
        phase.delta1 = v[0], phase.delta2 = v[1], phase.delta1_Std = s[0], phase.delta2_Std = s[1];
    } else if (p.key == "SHARPF") {
        if (!Std_Values(p, 1, v, s, message, where)) return false;
        phase.Sharpf = v[0], phase.Sharpf_Std = s[0], phase.Sharp_On = true;
    } else if (p.key == "MODEL_SHARPF") {
        std::istringstream in(p.rest_u);
        std::string model, mode, more;
        in >> model >> mode >> more;
        phase.Sharp_Model = model == "EXPONENT" || model == "FACTOR" ? model : "Factor";
        phase.Dist_Mode = mode == "RESTR_DIST" ? 1 : mode == "INTRA_DIST" ? 2 : mode == "ALL_DIST" ? 3 : 4;
        phase.Write_Dist_Sharp = !more.empty();
    } else if (p.key == "SPSIZE" || p.key == "SPHSIZE") {
        std::array<float, 8> val{}, sig{};
        int n = 0;
        SU::Init_Err_String();
        SU::GetNum_Std(p.rest_u, val, sig, n);
        if (SU::ERR_String || n < 2) {
            message = "The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: " + Trim(p.upper) +
                      where;
            return false;
        }
        // The order is rounded to the nearest whole number, and one
        // below 3 (no envelope has it) becomes 5. Above 50 (sizes
        // spread by less than 15 %) the series takes an order of
        // terms a point that no fit of a G(r) asks for.
        const float order = std::round(val[0]);
        if (!(order <= 50.0f) || !(val[1] >= 0.0f && val[1] <= Max_Particle_Size)) {
            message = "SPHSIZE needs an order up to 50 and a diameter from 0 to 1e6 Angstroms: " +
                      Trim(p.rest_u) + where;
            return false;
        }
        phase.Size = val[1], phase.Size_Std = sig[1];
        phase.Size_Order = order >= 3.0f ? int(order) : 5;
    } else if (p.key == "PAIRFILE") {
        phase.Write_Pairs = true;
        phase.Pair_File = LTCX_Files::Beside_Job(lines.name, p.text.empty() ? "pdf_pairs.dat" : p.text);
        if (con) *con << " => Information on calculated pairs is in '" << phase.Pair_File << "' file\n";
    } else if (p.key == "RESTR_FILE") {
        phase.Restr_File = LTCX_Files::Beside_Job(lines.name, Cut_Comment(p.text));
        phase.NoRest_Angl = phase.NoRest_Dist = false;
        phase.Has_Restraints = !phase.Restr_File.empty();
        if (phase.Has_Restraints) {
            if (con)
                *con << " => Information on distance and angle restraints is in '" << phase.Restr_File
                     << "' file\n";
            // Only a regular file: a device or a pipe would never end.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(phase.Restr_File, ec)) {
                phase.Has_Restraints = false;
                message = "Restraint file: " + phase.Restr_File + " Not Found!" + where;
                return false;
            }
            SF::Init_Err_Files();
            SF::Get_File_Lines(phase.Restr_File, job.Restr_Lines[std::size_t(ph)]);
            if (SF::ERR_Files) {
                message = Trim(SF::ERR_Files_Mess) + where;
                return false;
            }
        }
    } else if (p.key == "NOREST_ANGL") {
        phase.NoRest_Angl = true;
    } else if (p.key == "NOREST_DIST") {
        phase.NoRest_Dist = true;
    } else if (p.key == "DEBUG") {
        phase.Debug_On = true;
    }
    return true;
}

// The supercell of phase ph, within what the pair search and the pair keys
// can hold, and its atoms: every limit checked before the supercell, the
// pair kinds or the pairs take their memory. `where` gives the places of
// the phase's block, its cell line and its SUPCEL line.
struct Phase_Places {
    std::string block, cell, supcel;
};
bool Make_Supercell(Job& job, int ph, const Phase_Places& where, const SF::File_Lines_Type& lines,
                    std::string& message) {
    const PDF_Phase& phase = job.Phases[std::size_t(ph)];
    const Cell_Type& cell = job.Cells[std::size_t(ph)];
    const Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(ph)];
    const std::string name = "phase " + std::to_string(ph + 1);
    // Each pair of asymmetric atoms is a kind of its own: their table grows
    // with the square of the atoms.
    const double nA = atoms.N_Atoms, kinds = nA * (nA + 1.0) / 2.0;
    if (!(kinds - 1.0 <= double(Key_F_Max)) || !(nA - 1.0 <= double(Key_I_Max))) {
        std::ostringstream m;
        m << "Phase " << ph + 1 << " has " << atoms.N_Atoms << " atoms in its asymmetric unit, " << std::fixed
          << std::setprecision(0) << kinds << " kinds of pairs: the pair keys hold " << Key_F_Max + 1
          << " kinds, those of " << Max_Key_Asym_Atoms << " atoms at most" << where.block;
        message = m.str();
        return false;
    }
    const float multip = float(job.SpGs[std::size_t(ph)].Multiplicity);
    Cell_Type super = cell;
    const auto& n = phase.Supcel;
    if (!CM::Set_Crystal_Cell({cell.lengths[0] * float(n[0]), cell.lengths[1] * float(n[1]),
                               cell.lengths[2] * float(n[2])},
                              cell.angles, super, cell.frame_code)) {
        message = "Impossible supercell of phase " + std::to_string(ph + 1) + " (" + lines.name + ")";
        return false;
    }
    job.Super_Cells[std::size_t(ph)] = super;
    // The atoms of the supercell: every image of each atom in each cell.
    double generated = 0.0;
    for (const auto& a : atoms.Atom) generated += double(std::max(a.Mult, 1));
    generated *= double(n[0]) * double(n[1]) * double(n[2]);
    if (!(generated - 1.0 <= double(Key_J_Max)) || generated > double(Max_Supercell_Atoms)) {
        std::ostringstream m;
        m << "The supercell of " << name << " would hold " << std::fixed << std::setprecision(0) << generated
          << " atoms: the pair keys hold " << std::min<long>(Key_J_Max + 1, Max_Supercell_Atoms) << " at most"
          << where.supcel;
        message = m.str();
        return false;
    }
    // Every pair within the range widened by the supercell's longest
    // diagonal is calculated: a cell edge of 1000 A (a mutated 2.97)
    // made millions of pairs a cycle and a fit of minutes. No crystal
    // whose G(r) can be measured has such a cell.
    const float D = Longest_Cell_Diagonal(super);
    if (!(D <= Max_Cell_Diagonal)) {
        std::ostringstream m;
        m << "The supercell of " << name << " has a diagonal of " << D << " Angstroms; at most " << Max_Cell_Diagonal
          << " can be held" << where.cell;
        message = m.str();
        return false;
    }
    // The translations the pairs of the widened range may take, from a box
    // of the supercell's cells: the box and the translations counted before
    // any is listed.
    const float rlo = std::max(job.Rmin_Job - D, 0.1f), rhi = job.Rmax_Job + D;
    if (const double cells = Pair_Translation_Cells(super, rhi); !(cells <= Max_Translation_Cells)) {
        std::ostringstream m;
        m << "The supercell of " << name << " up to r = " << job.Rmax_Job << " Angstroms reaches " << cells
          << " lattice translations; at most " << Max_Translation_Cells << " can be searched" << where.cell;
        message = m.str();
        return false;
    }
    const long translations = Pair_Translation_Count(super, rlo, rhi);
    double reach = 0.0;  // the most cells of the supercell a translation spans along an axis
    for (int k = 0; k < 3; ++k) reach = std::max(reach, std::ceil(double(rhi + D) * double(super.rlengths[std::size_t(k)])) + 1.0);
    if (translations - 1 > long(Key_T_Max) || !(reach < double(Max_Key_Cells))) {
        std::ostringstream m;
        m << "The supercell of " << name << " up to r = " << job.Rmax_Job << " Angstroms takes " << translations
          << " lattice translations, of up to " << reach << " cells along an axis: the pair keys hold "
          << Key_T_Max + 1 << " translations of fewer than " << Max_Key_Cells << " cells" << where.cell;
        message = m.str();
        return false;
    }
    (void)multip;
    Expand_Supercell(job, ph);
    return true;
}

// The concentration of phase ph on the console, and the phase in the listing.
void List_Phase(const Job& job, int ph) {
    std::ostream* con = job.Console;
    std::ostream* lst = job.Listing;
    const PDF_Phase& phase = job.Phases[std::size_t(ph)];
    const Cell_Type& cell = job.Cells[std::size_t(ph)];
    const Space_Group_Type& spg = job.SpGs[std::size_t(ph)];
    const Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(ph)];
    const std::string conc = " => Concentration of the phase '" + Trim(phase.Title) + "' is " +
                             LTCX_Format::Fmt_F(phase.xfract, 5, 2) + "\n";
    if (con) *con << conc;
    if (lst) {
        *lst << "\n ==============> Phase " << LTCX_Format::Fmt_I(ph + 1, 2) << " :\n\n" << conc;
        LTCX_Crystal_Metrics::Write_Crystal_Cell(cell, *lst);
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(spg, *lst);
        SF::Write_LCF_Atoms(atoms, lst);
    }
    if (lst && job.Write_Supercell_Atoms) Write_Supercell_Listing(job.Supercell_Atoms[std::size_t(ph)], *lst);
}

// The cell contents of phase ph: its formula (given, or of its atoms), its
// number and mass densities, and its mean scattering length in each pattern.
bool Cell_Contents(Job& job, int ph, const SF::File_Lines_Type& lines, std::string& message) {
    std::ostream* con = job.Console;
    PDF_Phase& phase = job.Phases[std::size_t(ph)];
    const Cell_Type& cell = job.Cells[std::size_t(ph)];
    const Space_Group_Type& spg = job.SpGs[std::size_t(ph)];
    const Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(ph)];
    const float multip = float(spg.Multiplicity);
    // Cell contents: the concentrations of the elements and the densities.
    std::map<std::string, double> amount;
    double sites = 0.0, mass = 0.0;
    for (const auto& a : atoms.Atom) {
        std::string sym;
        LTCX_Element_Tables::Get_Element_Z(a.Chem_Symbol.empty() ? a.Label : a.Chem_Symbol, sym);
        const double count = double(multip) * double(a.Occ);
        amount[sym] += count;
        sites += count;
        mass += double(LTCX_Element_Tables::Get_Element_Weight(sym)) * count;
    }
    // A given formula sets the concentrations; its species must be those of the atoms.
    // Without one, the formula of the cell contents is shown and the
    // concentrations come from the exact amounts.
    const bool given = !phase.Chem_Form.empty();
    phase.Formula_Given = given;
    if (given) {
        if (con) *con << " => The formula you've entered is: " << phase.Chem_Form << "\n";
    } else {
        Formula_From_Atoms(atoms, spg.Multiplicity, phase.Chem_Form);
        if (con) *con << " => The calculated formula is: " << phase.Chem_Form << "\n";
    }
    if (given) {
        std::vector<Formula_Entry> entries;
        int distinct = 0;
        if (!Parse_Chemical_Formula(phase.Chem_Form, entries, distinct, message)) {
            message += " (" + lines.name + ", phase " + std::to_string(ph + 1) + ")";
            return false;
        }
        if (distinct != int(amount.size())) {
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          "Error: There is a discrepancy in the number of different chemical species.\n"
                          "       I've found %2d in chemical formula and %2d on the list in the lcf file.",
                          distinct, int(amount.size()));
            message = std::string(buf) + " (" + lines.name + ", phase " + std::to_string(ph + 1) + ")";
            return false;
        }
        std::map<std::string, double> from_formula;
        double total = 0.0;
        for (const auto& e : entries) {
            std::string sym;
            LTCX_Element_Tables::Get_Element_Z(e.Symbol, sym);
            from_formula[sym] += double(e.Amount);
            total += double(e.Amount);
        }
        if (!(total > 0.0)) {
            message = "The chemical formula of phase " + std::to_string(ph + 1) + " has no amount (" + lines.name + ")";
            return false;
        }
        for (const auto& [sym, a] : from_formula)
            if (!amount.count(sym)) {
                message = "Element " + sym + " of the chemical formula is not in the atom list of phase " +
                          std::to_string(ph + 1) + " (" + lines.name + ")";
                return false;
            }
        // Keep the cell contents for the densities from the cell; concentrations from the formula.
        if (phase.Dns >= 0.0f) {
            mass = 0.0;
            for (const auto& [sym, a] : from_formula) mass += double(LTCX_Element_Tables::Get_Element_Weight(sym)) * a;
            mass *= sites / total;
        }
        for (auto& [sym, c] : amount) c = from_formula[sym] / total * sites;
    }
    if (phase.Dns < 0.0f) {
        Phase_Densities(atoms, spg.Multiplicity, cell.volume, phase.Rho0, phase.Mass_Density);
    } else {
        const double m = mass / sites;
        phase.Rho0 = float(double(phase.Dns) * 6.0221 / (10.0 * m));
        phase.Mass_Density = phase.Dns;
    }
    if (con) {
        *con << " => The Number Density of the compound is " << LTCX_Format::Fmt_F_Wide(phase.Rho0, 9, 6) << "\n";
        *con << " => The Mass Density of the compound is " << LTCX_Format::Fmt_F_Wide(phase.Mass_Density, 9, 6)
             << " g/cm^3\n";
    }
    phase.Avg_Scatt.assign(std::size_t(job.N_Patterns), 0.0f);
    for (int k = 0; k < job.N_Patterns; ++k) {
        const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        if ((pat.Qbroad > 0.0f || phase.delta1 > 0.0f || phase.delta2 > 0.0f) && phase.Rcut <= 1.0e-4f)
            phase.Rcut = job.Rmax_Job;
        double avg = 0.0;
        for (const auto& [sym, c] : amount) {
            std::string clean;
            int z = 0;
            LTCX_Element_Tables::Get_Element_Z(sym, clean, z);
            const double b = pat.Radiation == 0 ? double(z) : double(LTCX_Element_Tables::Get_Element_Fermi_Length(clean));
            avg += c / sites * b;
        }
        phase.Avg_Scatt[std::size_t(k)] = float(avg);
    }
    phase.N_Pair_Kinds = atoms.N_Atoms * (atoms.N_Atoms + 1) / 2;
    if (con && spg.Centre_Code == 1)
        *con << "\n    Warning! Acentric SPG, for refinement don't forget to fix the appropriate coordinates of one atom\n\n";
    return true;
}

// The phase fractions and the pattern weights, each normalised to a sum of 1.
bool Normalise_Fractions(Job& job, const SF::File_Lines_Type& lines, std::string& message) {
    double xsum = 0.0, wsum = 0.0;
    for (const auto& p : job.Phases) xsum += double(p.xfract);
    for (const auto& p : job.Patterns) wsum += double(p.Weight);
    if (!(xsum > 0.0)) {
        message = "The phase fractions add up to zero (" + lines.name + ")";
        return false;
    }
    if (!(wsum > 0.0)) {
        message = "The pattern weights add up to zero (" + lines.name + ")";
        return false;
    }
    for (auto& p : job.Phases) p.xfract = float(double(p.xfract) / xsum);
    for (auto& p : job.Patterns) p.Weight = float(double(p.Weight) / wsum);
    return true;
}

}  // namespace

bool Read_LCF_Job(Job& job, const std::string& code, std::string& message) {
    SF::File_Lines_Type lines;
    SF::Init_Err_Files();
    SF::Get_File_Lines(code + ".lcf", lines);
    if (SF::ERR_Files || lines.nlines == 0) {
        message = Trim(SF::ERR_Files_Mess);
        if (message.empty()) message = "The file " + code + ".lcf contains nothing";
        return false;
    }
    if (lines.name.empty()) lines.name = code + ".lcf";
    job.Code = code;
    return Read_LCF_Lines(job, lines, message);
}

bool Read_LCF_Lines(Job& job, const SF::File_Lines_Type& lines, std::string& message) {
    std::ostream* con = job.Console;
    std::ostream* lst = job.Listing;
    job.Job_Lines = lines;
    // A line passed over that looks like a keyword is named: misspelt, its
    // value would stay the default in silence.
    for (std::ostream* o : {con, lst})
        if (o) Name_Look_Alikes(lines, *o), Name_Repeated_Keywords(lines, *o);
    const int nl = lines.nlines;
    // Block starts; every line of the file belongs to the last block of its kind.
    std::vector<int> pat_start, ph_start;
    for (int i = 0; i < nl; ++i) {
        const std::string u = SU::U_Case(Left(lines.line[std::size_t(i)]));
        if (u.rfind("PHASE_", 0) == 0) ph_start.push_back(i);
        else if (u.rfind("PATTERN_", 0) == 0) pat_start.push_back(i);
        if (int(ph_start.size()) > Max_Phases) {
            message = " => Too many phases in this file " + Where(lines, i);
            return false;
        }
        if (int(pat_start.size()) > Max_Patterns) {
            message = " => Too many patterns in this file " + Where(lines, i);
            return false;
        }
    }
    // Without block lines the one pattern or phase starts at line 1.
    if (pat_start.empty()) pat_start.push_back(0);
    if (ph_start.empty()) ph_start.push_back(0);
    job.N_Patterns = int(pat_start.size());
    job.N_Phases = int(ph_start.size());
    const bool has_phase_lines = ph_start[0] > 0 || SU::U_Case(Left(lines.line[0])).rfind("PHASE_", 0) == 0;
    const int pat_end_all = has_phase_lines && ph_start[0] > 0 ? ph_start[0] : nl;
    job.Pattern_Active.assign(std::size_t(job.N_Patterns), true);
    job.Patterns.assign(std::size_t(job.N_Patterns), PDF_Pattern{});
    {
        // To the listing, then to the console.
        const std::string text = " => Initial information taken from '" + job.Code + ".lcf' file\n" +
                                 " => Number of patterns found in file " + job.Code + ".lcf :" +
                                 LTCX_Format::Fmt_I(job.N_Patterns, 2) + "\n => Number of phases   found in file " +
                                 job.Code + ".lcf :" + LTCX_Format::Fmt_I(job.N_Phases, 2) + "\n";
        if (lst) *lst << text;
        if (con) *con << text;
    }

    for (int k = 0; k < job.N_Patterns; ++k) {
        PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        const int end = k + 1 < job.N_Patterns ? pat_start[std::size_t(k + 1)] : pat_end_all;
        pat.Block = "pattern " + std::to_string(k + 1) + Where(lines, pat_start[std::size_t(k)]);
        for (int i = pat_start[std::size_t(k)]; i < end; ++i) {
            const Line_Parts p = Analyse(lines.line[std::size_t(i)], "PATTERN_");
            const std::string where = Where(lines, i);
            if (!Within_Single(p, message, where) || !Read_Pattern_Line(job, k, p, where, lines, message)) return false;
        }
        if (pat.Npts == 0) pat.Npts = int((pat.Rmax - pat.Rmin) / pat.Dr + 1.02f);
        job.Rmin_Job = std::min(job.Rmin_Job, pat.Rmin);
        job.Rmax_Job = std::max(job.Rmax_Job, pat.Rmax);
    }

    const std::size_t np = std::size_t(job.N_Phases);
    job.Cells.assign(np, Cell_Type{});
    job.Super_Cells.assign(np, Cell_Type{});
    job.SpGs.assign(np, Space_Group_Type{});
    job.Asym_Atoms.assign(np, Atom_List_Type{});
    job.Supercell_Atoms.assign(np, Atom_List_Type{});
    job.Phases.assign(np, PDF_Phase{});
    job.Gen_Operator.assign(np, {});
    job.Parent.assign(np, {});
    job.Cmd_Lines.assign(np, {});
    job.Restr_Lines.assign(np, {});

    for (int ph = 0; ph < job.N_Phases; ++ph) {
        if (!Read_Phase_Structure(job, ph, lines, message)) return false;
        const int first = ph_start[std::size_t(ph)];
        const int end = ph + 1 < job.N_Phases ? ph_start[std::size_t(ph + 1)] : nl;
        Phase_Places places;
        places.block = Where(lines, first);
        places.cell = places.supcel = " (" + lines.name + ")";
        for (int i = first; i < end; ++i) {
            const std::string& raw = lines.line[std::size_t(i)];
            if (Left(raw).rfind('!', 0) == 0) continue;
            const Line_Parts p = Analyse(raw, "PHASE_");
            const std::string where = Where(lines, i);
            if (!Within_Single(p, message, where)) return false;
            if (p.key == "CELL") places.cell = where;
            if (p.key == "SUPCEL") places.supcel = where;
            if (!Read_Phase_Line(job, ph, p, where, lines, message)) return false;
        }
        if (places.supcel == " (" + lines.name + ")") places.supcel = places.block;
        if (!Make_Supercell(job, ph, places, lines, message)) return false;
        List_Phase(job, ph);
        if (!Cell_Contents(job, ph, lines, message)) return false;
    }
    return Normalise_Fractions(job, lines, message);
}

}  // namespace Pairwell
