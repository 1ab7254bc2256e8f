// The control-file template of one magnetic structure (one pattern, one
// phase of Jbt 10 holding the nuclear and the magnetic structure) and the
// instrument values that give its wavelength, range and peak widths.
#include <cmath>
#include <fstream>

#include "control_file/phase/structure_species.hpp"
#include "magnetic/magnetic_cif.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "magport/magport.hpp"

namespace Magport {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Text::Trimmed;

namespace {

// Whether x keeps its value in the template's field of w columns with d
// decimals: not asterisks, and not 0 where it must be above 0.
bool Writes_As(float x, int w, int d, bool positive) {
    // The test is made on the written text, so rounding counts: a step of 0.00004 becomes 0.0000
    // in f12.4 and is refused, while 0.00006 becomes 0.0001 and passes.
    const std::string t = Fmt_F(x, w, d);
    if (t.find('*') != std::string::npos) return false;
    return !positive || std::stod(t) > 0.0;
}

// A value the file hands on: the digits that give back the float read
// (an occupancy of 1E-5 as 0.00001, a moment of 2.5E-6 as 0.0000025), in
// the column's width where they fit, widened with a blank where not.
std::string V(float x, int w, int d) { return LTCX_String_Utilities::Float_Field_Text(x, w, d); }

}  // namespace

// Goes line by line with the first word as the key, so a key given twice keeps its last values.
// The first bad line ends the reading with false, and v may then hold values from the lines before
// it. True does not mean that a key was found: the caller must look at Any_Line.
bool Read_Instrument_Lines(std::istream& in, std::string_view file, Instrument_Values& v, std::string& why) {
    v = Instrument_Values{};
    std::string line;
    int line_no = 0;
    // Takes line_no by reference, so the message carries the number of the line being read when it
    // is called.
    const auto fail = [&](const std::string& what) {
        why = what + " (" + std::string(file) + ", line " + std::to_string(line_no) + ")";
        return false;
    };
    while (LTCX_Lines::Get_Line(in, line)) {
        ++line_no;
        if (line.size() > 180) line.resize(180);
        // The caller opens the file in binary mode, where a CR before the line feed stays in the
        // line. Left there, it would become part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Unknown words are passed over; bytes that no text holds are damage.
        if (LTCX_Lines::Holds_No_Text(line)) return fail("The file holds bytes that are no text");
        const std::size_t s = line.find_first_not_of(' ');
        if (s == std::string::npos) continue;
        const std::string text = LTCX_String_Utilities::L_Case(std::string_view(line).substr(s));
        const std::size_t blank = text.find(' ');
        // With no blank in the line, substr(0, npos) takes the whole line as the word, and the
        // value list below is built from an empty view.
        const std::string word = text.substr(0, blank);
        // Longer than any key, so the line cannot matter and its values are not looked at.
        if (word.size() > 15) continue;
        LTCX_Lines::Text_List values(blank == std::string::npos ? std::string_view() : std::string_view(text).substr(blank + 1));
        // A value that does not read is refused rather than left at its
        // default, and so is one that the template cannot hold in its field
        // (the wavelength in f9.6, the range in f12.4, the widths in f11.6).
        if (word == "lambda" || word == "thrange" || word == "uvwxy") v.Any_Line = true;
        if (word == "lambda") {
            if (!values.Read(v.Lambda)) return fail("The wavelength of the lambda line cannot be read");
            // f9.6 holds two digits before the point: 99.5 gives 99.500000, exactly 9 columns, and
            // 100 would need 10. A wavelength that rounds to 0.000000 is refused too.
            if (!Writes_As(v.Lambda, 9, 6, true) || v.Lambda >= 100.0f)
                return fail("The wavelength of the lambda line must lie above 0 and below 100 angstroms");
        } else if (word == "thrange") {
            if (!values.Read(v.Thmin, v.Step, v.Thmax))
                return fail("The first 2theta, step and last 2theta of the thrange line cannot be read");
            // The range tests are written as negated conditions so that a NaN, for which every
            // comparison is false, is refused as well. A line "thrange 10 0.05 120" passes: 0 <=
            // 10 < 120 <= 180, the step writes as 0.0500, and 0.05 is within the span of 110.
            if (!(v.Thmin >= 0.0f && v.Thmin < v.Thmax && v.Thmax <= 180.0f) || !Writes_As(v.Step, 12, 4, true) ||
                !(v.Step <= v.Thmax - v.Thmin))
                return fail("The thrange line must give 0 <= first < last <= 180 degrees and a step of at least "
                            "0.0001 within the range");
        } else if (word == "uvwxy") {
            if (!values.Read(v.U, v.V, v.W, v.X, v.Y)) return fail("The five widths of the uvwxy line cannot be read");
            // Widths may be zero or negative, so only the field's size is tested. The sign takes a
            // column: 1000 fills all 11 as 1000.000000, while -1000 needs 12 and is refused.
            for (float x : {v.U, v.V, v.W, v.X, v.Y})
                if (!Writes_As(x, 11, 6, false))
                    return fail("A width of the uvwxy line lies beyond the template's field (f11.6)");
        }
    }
    return true;
}

bool Read_Instrument_Values(Instrument_Values& values, std::string& why, const std::filesystem::path& file) {
    values = Instrument_Values{};
    std::error_code ec;
    // symlink_status does not follow a link, so a link to nothing still counts as there and
    // reaches its own message below instead of giving the defaults.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (!std::filesystem::exists(status)) return true;  // no file: the defaults
    // A file that is there and gives nothing is not taken for the
    // defaults: the user put it there for its values.
    const std::string whole = LTCX_Files::Whole_Path(file.string());
    // Here exists follows the link, which tells a link to nothing from one that leads to a file.
    if (std::filesystem::is_symlink(status) && !std::filesystem::exists(file, ec)) {
        why = "The instrument file " + whole + " is a link to a file that is not there";
        return false;
    }
    // A folder, a device, UTF-16 or a hole after the text, named as what it is.
    if (const std::string kind = LTCX_Text_Files::Not_Text(file, true); !kind.empty()) {
        why = "The instrument file " + whole + " " + kind;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "The instrument file " + whole + " cannot be read";
        return false;
    }
    if (!Read_Instrument_Lines(in, file.string(), values, why)) return false;
    // Read_Instrument_Lines passes over words it does not know, so a file of nothing but such
    // words comes back true and is caught here.
    if (!values.Any_Line) {
        why = "The instrument file " + whole + " holds no lambda, thrange or uvwxy line";
        return false;
    }
    return true;
}

// Writes the blocks in a fixed order, each heading line followed by its values and, for refinable
// values, a line of codes. The result tells only whether the title was cut, not whether the
// writing succeeded. The wavelength, range and widths go out through the same field formats that
// Read_Instrument_Lines tested, so inst should come from there or hold the defaults.
bool Write_Magnetic_KVC_Template(std::string_view code, std::ostream& out,
                                 const LTCX_Crystal_Metrics::Cell_Type& cell,
                                 const LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type& g,
                                 const LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                                 const Instrument_Values& inst) {
    auto L = [&](const std::string& s) { out << s << '\n'; };
    const std::string trimmed_code(Trimmed(code));
    const std::string whole_title = "Nuclear and Magnetic Structure of: " + trimmed_code;
    // The fixed words take 35 of the 80 characters, which leaves 45 for the code; a code of 46
    // loses its last character.
    const std::string title = LTCX_Text::Fixed_Text(whole_title, 80);
    int with_moment = 0;
    for (const auto& a : atoms.Atom) with_moment += a.Moment >= 0.01f ? 1 : 0;
    // One atom under the limit is enough to leave Mag_Only off the phase's name line: two moments
    // among three atoms give 2 against 3.
    const bool all_magnetic = with_moment == atoms.N_Atoms;

    // Head.
    L("COMM KVC-template automatically generated by Magport for: " + trimmed_code);
    L("! Current global Chi2 (Bragg contrib.) =  9999999.0");
    L("! Files => DAT-file:                ,  KVC-file: ");
    L("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    // These counts must agree with the lines written further down: Nph 1 with the single phase,
    // Nba 6 with the six background points and Nex 2 with the two excluded regions. Change them
    // together.
    L("   3   7   1   6   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1");
    L("!");
    L("!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    L("   3   0   1   0   1   0   0   0   0  -3   0   0   0   0   0   0   0  ");
    L("!");
    L("! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1");
    // Both wavelength columns get the same value, and the ratio beside them is 0.
    L(Fmt_F(inst.Lambda, 9, 6) + Fmt_F(inst.Lambda, 9, 6) +
      "   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
    L("!");
    L("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0");
    L("  1  0.02  1.00  1.00  1.00  1.00" + Fmt_F(inst.Thmin, 12, 4) + Fmt_F(inst.Step, 12, 4) + Fmt_F(inst.Thmax, 12, 4) +
      "    0.000  0.000");
    L("!");
    L("!2Theta/TOF/E(Kev)   Background  for Pattern#   1");
    for (const char* x : {"      2.00", "     20.00", "     40.00", "     80.00", "    100.00", "    130.00"})
        L(std::string(x) + "             100.00         0.00");
    L("! ");
    L("! Excluded regions (LowT  HighT) for Pattern#  1");
    L("         0.00         2.00");
    L("       130.00       180.00");
    L("! ");
    L("!");
    // Agrees with the codes of this template, which are zero in every block. A code set to refine
    // something would need this count raised.
    L("       0      !Number of refined parameters");
    L("!");
    L("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#  1");
    L("   0.00    0.00     0.00    0.00    0.00    0.00  0.00000    0.00   0");

    // Phase head.
    const std::string rule = "!" + std::string(79, '-');
    L(rule);
    L("!  Data for PHASE number: 1  ==> Current R_Bragg for Pattern#  1: " + Fmt_F(999.0, 8, 2));
    L(rule);
    // The title is trimmed first, so the keywords follow the name directly and not after the
    // blanks that may fill it to 80.
    L(std::string(Trimmed(title)) + "   VARY mxmymz   " + (all_magnetic ? "Mag_Only" : ""));
    L("!");
    L("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
    // The first number is the count of atoms the phase announces, so it must equal the number of
    // atoms written by the loop below. Jbt is 10, Isy 2, and Npr 7 as in the head of the file.
    L(Fmt_I(atoms.N_Atoms, 4) + Fmt_I(0, 4) + Fmt_I(0, 4) + Fmt_F(0.0, 4, 1) + Fmt_F(0.0, 4, 1) + Fmt_F(1.0, 4, 1) +
      Fmt_I(10, 4) + Fmt_I(0, 4) + Fmt_I(2, 4) + Fmt_I(0, 4) + Fmt_I(0, 4) + Fmt_F(0.0, 15, 3) + Fmt_I(0, 4) +
      Fmt_I(7, 4) + Fmt_I(0, 4));
    L("!");

    // Magnetic space group.
    L(std::string(Trimmed(LTCX_String_Utilities::Pack_String(g.BNS_Symbol))) + "  number:" + std::string(Trimmed(g.BNS_Number)) +
      "     <--Magnetic Space group symbol (BNS symbol & number)");
    L("Transform to standard: " + std::string(Trimmed(g.Trans_To_Standard)));
    L("Parent Space Group: " + std::string(Trimmed(LTCX_String_Utilities::Pack_String(g.Parent_Symbol))) + "     IT_number: " +
      Fmt_I(g.Parent_Number, 4));
    L("Transform from Parent: " + std::string(Trimmed(g.Trans_From_Parent)));
    L("! Nsym   Cen  N_Clat N_Ant");
    // The smallest of the count and both array sizes keeps the operator loop inside SymopSymb and
    // MSymOp. A NumOps of 8 with 6 symbols gives 6, in the counts line and in the list alike.
    const int nsym = std::min<int>(g.NumOps, int(std::min(g.SymopSymb.size(), g.MSymOp.size())));
    const int nlat = std::min<int>(g.Num_Lat, int(g.Latt_trans.size()));
    const int nalat = std::min<int>(g.Num_aLat, int(g.aLatt_trans.size()));
    // The first lattice translation is not listed, so N_Clat is one less than nlat: Num_Lat 2
    // writes 1 and one vector follows. The max keeps an empty list at 0 rather than -1.
    // Anti-translations are counted and listed from the first.
    L(Fmt_I(nsym, 6) + Fmt_I(g.Centred == 2 ? 2 : 0, 6) + Fmt_I(std::max(nlat - 1, 0), 6) + Fmt_I(nalat, 6));
    L("!");
    auto vector_line = [&](const LTCX_Math::Vec3<float>& v) { L(V(v[0], 10, 5) + V(v[1], 10, 5) + V(v[2], 10, 5)); };
    if (nlat > 1) {
        L("! Centring vectors");
        for (int i = 1; i < nlat; ++i) vector_line(g.Latt_trans[std::size_t(i)]);
    }
    if (nalat >= 1) {
        L("! Anti-Centring vectors");
        for (int i = 0; i < nalat; ++i) vector_line(g.aLatt_trans[std::size_t(i)]);
    }
    L("! Symmetry operators");
    for (int k = 1; k <= nsym; ++k) {
        // The phase is rounded to a whole number and written in two columns, then a leading blank
        // becomes a plus: 1 gives " 1" and then "+1", while -1 stays "-1".
        std::string tr = Fmt_I(std::lround(g.MSymOp[std::size_t(k - 1)].Phase), 2);
        if (tr[0] == ' ') tr[0] = '+';
        L(Fmt_I(k, 3) + " " + std::string(Trimmed(g.SymopSymb[std::size_t(k - 1)])) + "," + tr);
    }
    L("!");

    // Atoms.
    L("!Atom   Typ    Mag Vek      X         Y    "
      "     Z       Biso      Occ    N_type    Spc  /Line below:Codes");
    L("!       Rx       Ry        Rz        Ix   "
      "     Iy        Iz      MagPh  / Line below:Codes");
    L("!      beta11   beta22   beta33   beta12"
      "   beta13   beta23  / Line below:Codes");
    // The 22 blanks equal the columns before X in an atom line (6+1+4+3+4+1+2+1), so the five
    // codes stand under X, Y, Z, Biso and Occ.
    const std::string codes5 = Fmt_X(22) + [] { std::string s; for (int i = 0; i < 5; ++i) s += Fmt_F(0.0, 10, 2); return s; }();
    for (int i = 0; i < atoms.N_Atoms && i < int(atoms.Atom.size()); ++i) {
        const auto& a = atoms.Atom[std::size_t(i)];
        // This flag decides the kind of type name, the N_type column (1 or 0) and whether moment
        // lines follow. The three must stay in step.
        const bool magnetic = a.Moment > 0.001f;
        // A nonmagnetic atom is named by its element, as the scattering
        // tables know it: a type written for its role ("Ow") or its charge
        // ("O2-") names no species of theirs.
        const std::string type = magnetic
                                     ? LTCX_Magnetic_Symmetry::Write_Magnetic_Form_Code(LTCX_Text::Fixed_Text(a.Scatt_Symbol, 6))
                                     : Korvel::Structure_Species(a);
        // Labels are texts of 10, types of 6: A6 and A4 take their first characters.
        L(Fmt_A(LTCX_Text::Fixed_Text(a.Label, 10), 6) + Fmt_X(1) + Fmt_A(LTCX_Text::Fixed_Text(type, 6), 4) + Fmt_X(3) + Fmt_I(1, 4) + Fmt_X(1) + Fmt_I(0, 2) + Fmt_X(1) +
          V(a.X[0], 10, 5) + V(a.X[1], 10, 5) + V(a.X[2], 10, 5) + V(a.Biso, 10, 5) + V(a.Occ, 10, 5) +
          Fmt_I(magnetic ? 1 : 0, 5) + Fmt_I(0, 5) + Fmt_X(2) + "  # ");
        L(codes5);
        // A nonmagnetic atom ends after two lines; a magnetic one has four, with its moment
        // components and their codes.
        if (!magnetic) continue;
        // The moment line holds seven numbers in the order of the heading: three real parts, three
        // imaginary parts and a phase of 0. The seven codes start after the same two blanks to
        // stand under them. Only the first set, SkR[0] and SkI[0], is written.
        std::string m = Fmt_X(2), c = Fmt_X(2);
        for (int k = 0; k < 3; ++k) m += V(a.SkR[0][std::size_t(k)], 10, 5);
        for (int k = 0; k < 3; ++k) m += V(a.SkI[0][std::size_t(k)], 10, 5);
        m += Fmt_F(0.0, 10, 5) + " <-MagPar";
        for (int k = 0; k < 7; ++k) c += Fmt_F(0.0, 10, 2);
        L(m);
        L(c);
    }

    // Profile block.
    L("!-------> Profile Parameters for Pattern #" + Fmt_I(1, 3));
    L("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
    std::string s = Fmt_G(1.0, 12, 5);
    for (int k = 0; k < 5; ++k) s += Fmt_F(0.0, 10, 5);
    L(s + Fmt_I(0, 8));
    // Same widths as the scale line above, one of 12 and five of 10, so each code falls under its
    // value; the strain model has no code.
    s = Fmt_F(0.0, 12, 5);
    for (int k = 0; k < 5; ++k) s += Fmt_F(0.0, 10, 3);
    L(s);
    L("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
    L(Fmt_F(inst.U, 11, 6) + Fmt_F(inst.V, 11, 6) + Fmt_F(inst.W, 11, 6) + Fmt_F(inst.X, 11, 6) + Fmt_F(inst.Y, 11, 6) +
      "   0.000000   0.000000    0");
    // Seven codes for the five widths and the two sizes; the size model has none.
    L("      0.000      0.000      0.000      0.000      0.000      0.000      0.000");
    L("!     a          b         c        alpha      beta       gamma      #Cell Info");
    s.clear();
    // Lengths come before angles, and the six codes below use the same width of 11.
    for (int k = 0; k < 3; ++k) s += V(cell.lengths[std::size_t(k)], 11, 6);
    for (int k = 0; k < 3; ++k) s += V(cell.angles[std::size_t(k)], 11, 6);
    L(s + Fmt_X(3) + "      #");
    s.clear();
    for (int k = 0; k < 6; ++k) s += Fmt_F(0.0, 11, 5);
    L(s);
    L("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    s = Fmt_F(1.0, 9, 5);
    for (int k = 0; k < 7; ++k) s += Fmt_F(0.0, 9, 5);
    L(s);
    s.clear();
    for (int k = 0; k < 8; ++k) s += Fmt_F(0.0, 9, 2);
    L(s);
    L("!  2Th1/TOF1    2Th2/TOF2  Pattern #   1");
    L("   2.000         130.000       1");
    // Compares lengths, not texts: blanks added to a short title make it longer, so only a real
    // cut gives true.
    return whole_title.size() > title.size();
}

}  // namespace Magport
