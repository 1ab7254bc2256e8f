// The current instrument written back: a new wavelength and UB matrix into
// its definition file, and the instrument as keyword lines or as a listing.
#include <charconv>
#include <fstream>
#include <iostream>

#include "instruments/numor_support.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Report;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// A number of a keyword line in its field, widened (with a blank before
// it) when it does not fit, so that the line always reads back; a value
// too wide for a short fixed form is written in its shortest exact form.
std::string Field_F(float x, int w, int d) {
    // 140 in width 8 with 5 decimals needs nine characters, "140.00000". That does not fit and
    // comes back as asterisks, so the wider form " 140.00000" is used. The blank in front is
    // required because fields are written with nothing between them.
    std::string s = Fmt_F(x, w, d);
    if (s.find('*') == std::string::npos && s[0] == ' ') return s;
    // Width 60 has room for the largest finite float, 39 digits, with the decimals asked for here.
    // The length tested below is thus that of the number itself.
    s = Fmt_F(x, 60, d);
    LTCX_Text::Adjust_Left(s);
    if (s.find('*') == std::string::npos && LTCX_Text::Len_Trim(s) <= 16) return " " + std::string(LTCX_Text::Trimmed(s));
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float:
    // 1e20 becomes "1e+20" instead of 21 digits and decimals. Such texts are far shorter than the
    // buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return " " + std::string(buffer, end);
}
std::string Field_I(int n, int w) {
    // 12345 in width 5 fits but leaves no blank in front, so it is written as " 12345" and stays
    // apart from the field before it.
    std::string s = Fmt_I(n, w);
    if (s.find('*') == std::string::npos && s[0] == ' ') return s;
    return " " + std::to_string(n);
}

// A motor's name as one word of a group (at least 12 characters): quoted
// when it would not read as one word.
std::string Motor_Word(const std::string& name) {
    const bool plain = !name.empty() && name.find_first_of(" \t,\r") == std::string::npos && name[0] != '\'' &&
                       name[0] != '"';
    // "Two Theta" becomes 'Two Theta', and a name holding an apostrophe goes into double quotes.
    // An empty name is written as two quotes, so that the first limit is not read as the name.
    std::string w = plain ? name : name.find('\'') == std::string::npos ? "'" + name + "'" : '"' + name + '"';
    // Padding goes after the closing quote and so does not become part of the name. Longer names
    // are not cut.
    if (w.size() < 12) w.resize(12, ' ');
    return w;
}
// A motor's name on its range-time line: one word that is no comment.
std::string Range_Word(std::string name) {
    // The reader splits this line at its first blank and ignores quotes, so "Two Theta" must
    // become Two_Theta. The changed name does no harm to the record, whose names come from
    // ANG_LIMITS.
    for (char& c : name)
        if (c == ' ' || c == '\t') c = '_';
    // An empty name becomes "_"; otherwise the count would be read as the name.
    if (name.empty() || name[0] == '!' || name[0] == '#') name.insert(0, "_");
    if (name.size() < 12) name.resize(12, ' ');
    return name;
}

// The detector type with its layout code, as the reader finds it again in
// the field's 30 characters: the text alone when it already says the code
// (or the code is the default 2), else " ipsd" and the code after the text,
// which gives up its end to them when the field is full.
std::string Det_Type_Text(const Diffractometer_Type& d) {
    const std::string text(LTCX_Text::Trimmed(d.Det_Type.substr(0, std::min<std::size_t>(30, d.Det_Type.size()))));
    const std::size_t at = text.find("ipsd");
    // Starts from the reader's own default, so a text without "ipsd" says 2. The -1 marks an
    // "ipsd" without a readable number, which the reader would refuse.
    int said = 2;
    if (at != std::string::npos && !LTCX_Lines::Text_List(std::string_view(text).substr(at + 4)).Next(said))
        said = -1;
    // "Flat_rect" with layout 2 is written as it stands; with layout 1 it becomes "Flat_rect ipsd
    // 1".
    if (said == d.Ipsd) return text;
    const std::string code = " ipsd " + std::to_string(d.Ipsd);
    std::string head = text;
    // " ipsd 1" takes 7 of the 30 characters and leaves 23 for the text. The code must not be the
    // part that is cut.
    if (head.size() + code.size() > 30) head.resize(30 - std::min<std::size_t>(30, code.size()));
    // A cut text must not end in an "ipsd" of its own.
    while (head.find("ipsd") != std::string::npos) head.erase(head.find("ipsd"), 1);
    // The loop above has taken the i out of "ipsd" wherever the text held it, so the reader's
    // search, which stops at the first match, lands on this code.
    return head + code;
}

std::string Rule() { return " " + std::string(75, '-'); }

// Pairs of motor m whose range is set.
int Pair_Count(const Diffractometer_Type& d, int m) {
    int c = 0;
    // m counts from 1, and motor m needs the first m * 2 * Max_Range_Pairs floats. A shorter table
    // gives 0, which also keeps the callers from indexing it.
    if (std::size_t(m) * 2 * Max_Range_Pairs > d.Range_Time.size()) return 0;
    // Counts the set entries wherever they stand, while the callers write pairs 1 to c. The set
    // pairs must therefore come first, without gaps.
    for (int p = 1; p <= Max_Range_Pairs; ++p)
        if (d.Range(1, p, m) > 1e-4f) ++c;
    return c;
}

// Three fields of 16 make a row of 48 characters, well within the 120 that the reader keeps.
std::string Ub_Row(const Matrix3& ub, int i) {
    std::string s;
    for (int j = 0; j < 3; ++j) s += Fmt_F(ub[i][j], 16, 9);
    return s;
}

}  // namespace

// Changes the lines in memory and then writes the file anew, so lines other than the wavelength
// and the matrix rows keep their text. The order is read, back up, edit, set the orientation,
// write.
void Update_Current_Instrm_File(std::string_view file, const Matrix3& ub, float wave) {
    auto& st = Instrm_Data;
    const std::string name(LTCX_Text::Trimmed(file));
    // The setting applied further down comes from the current instrument, so there has to be one.
    if (!st.Current_Instrm_Set)
        return void(Report(" Current Instrument not set! (call subroutine: Read_Current_Instrm) "));
    std::vector<std::string> lines;
    {
        // The stream closes with this block, before the file is backed up and written. Lines are
        // kept at full length here, without the reader's cut.
        std::ifstream in(name, std::ios::binary);
        for (std::string s; in && LTCX_Lines::Get_Line(in, s);) lines.push_back(std::move(s));
    }
    if (lines.empty()) return void(Report("Error opening the file: " + name + " => ZERO lines found!"));
    // The old file is kept whole as the backup before anything changes.
    std::string why;
    if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(name), why, LTCX_Files::To_Path(name + ".bak")))
        return void(Report("Error opening the backup file: " + name + ".bak"));

    // -1 means not found. The whole keyword is compared, so WAVE_LIMITS is not taken for WAVE.
    int wave_at = -1, ub_at = -1;
    for (std::size_t i = 0; i < lines.size() && (wave_at < 0 || ub_at < 0); ++i) {
        std::string left = lines[i];
        // Otherwise a bare "UBMAT" line of a file with carriage returns would not match. The
        // stored line is not touched, as left is a copy.
        if (!left.empty() && left.back() == '\r') left.pop_back();
        LTCX_Text::Adjust_Left(left);
        if (left.empty() || left[0] == '!' || left[0] == '#') continue;
        const std::string key = LTCX_String_Utilities::U_Case(left.substr(0, left.find(' ')));
        if (key == "WAVE") wave_at = int(i);
        else if (key == "UBMAT") ub_at = int(i);
    }
    const std::string wave_text = Fmt_F(wave, 10, 5);
    if (wave_at >= 0) {
        std::string& l = lines[std::size_t(wave_at)];
        // Indentation and keyword stay, and all after the first blank is replaced: "WAVE 0.84 old"
        // with 0.71 keeps "WAVE " and gets the new number, while the words behind it go.
        const std::size_t key = l.find_first_not_of(' ');
        const std::size_t blank = l.find(' ', key);
        l = (blank == std::string::npos ? l + " " : l.substr(0, blank + 1)) + wave_text;
    } else {
        lines.push_back("WAVE " + wave_text);
    }
    if (ub_at >= 0) {
        // Rows the file lacks after a late UBMAT line are added.
        for (int i = 0; i < 3; ++i) {
            // The rows stand directly below the UBMAT line, at ub_at + 1 to ub_at + 3, and a row
            // replaces its whole line.
            const std::size_t at = std::size_t(ub_at + 1 + i);
            if (at < lines.size()) lines[at] = Ub_Row(ub, i);
            else lines.push_back(Ub_Row(ub, i));
        }
    } else {
        lines.push_back("UBMAT");
        for (int i = 0; i < 3; ++i) lines.push_back(Ub_Row(ub, i));
    }
    // The file gets ub without the setting, and memory gets Setting * ub, just as reading the file
    // would give. This comes before the write, so the new orientation stays even if the write
    // fails.
    Update_Current_Instrm_UB(wave, ub, &st.Current_Instrm.Setting);

    LTCX_Files::Output_File out(name);
    if (!out) return void(Report("Error updating the file: " + out.Path_And_Reason()));
    for (const std::string& l : lines) out.Stream() << l << '\n';
    // The one test after the lines are written: errors are not looked for line by line.
    if (!out.Commit()) Report("Error updating the file: " + out.Path_And_Reason());
}

// A null unit means standard output. Whether keyword_form is given, not its value, selects the
// keyword lines; without it the listing is written. The keyword order matters to the reader: the
// NUM lines must precede the limits and range sections, and DIM_XZP must precede DET_ALPHAS.
void Write_Current_Instrm_Data(std::ostream* unit, std::optional<bool> keyword_form) {
    std::ostream& o = unit ? *unit : std::cout;
    const Diffractometer_Type& d = Instrm_Data.Current_Instrm;
    const Orient_Type& orient = Instrm_Data.Current_Orient;
    const bool laue = d.Laue();
    if (keyword_form) {
        // The widths of the text fields here are the ones the reader cuts them to.
        o << "INFO " << Fixed_Text(d.Info, 80) << '\n';
        o << "NAME " << Fixed_Text(d.Name, 12) << '\n';
        o << "GEOM " << Field_I(d.Igeom, 3) << "  " << Fixed_Text(d.Geom, 15) << '\n';
        o << "BLFR " << Fixed_Text(d.BL_Frame, 6) << '\n';
        o << "ROT_ORDER " << Fixed_Text(d.Rot_Order, 3) << '\n';
        o << "DIST_UNITS " << Fixed_Text(d.Dist_Units, 4) << '\n';
        o << "ANGL_UNITS " << Fixed_Text(d.Angl_Units, 4) << '\n';
        o << "DET_TYPE " << Det_Type_Text(d) << '\n';
        o << "DIST_DET " << Field_F(d.Dist_SDetr, 8, 3) << '\n';
        if (laue) o << "WAVE_LIMITS " << Field_F(d.Wave_Min, 8, 3) << Field_F(d.Wave_Max, 8, 3) << '\n';
        o << "DIM_XZP     " << Field_F(d.Horiz, 8, 3) << Field_F(d.Vert, 8, 3) << Field_I(d.Np_Horiz, 5)
          << Field_I(d.Np_Vert, 5) << '\n';
        o << "GAPS_DET    " << Field_F(d.Anode_Gap, 8, 4) << Field_F(d.Cathode_Gap, 8, 4) << '\n';
        // Taken from the orientation, as it belongs to the UB matrix written below; d.Wave is not
        // written.
        o << "WAVE        " << Field_F(orient.Orient_Wave, 8, 5) << '\n';
        o << "GN_CENTRE   " << Field_F(d.Gamma_Centre, 8, 5) << Field_F(d.Nu_Centre, 8, 5) << '\n';
        o << "TILT_ANGLES " << Field_F(d.Tilt_X, 8, 5) << Field_F(d.Tilt_Y, 8, 5) << Field_F(d.Tilt_Z, 8, 5) << '\n';
        o << "RESOL       " << Field_F(d.D_Min, 8, 5) << '\n';
        // Left out unless all were given, because writing them would make Limits_Given true when
        // the file is read.
        if (d.Limits_Given) {
            o << "GAM+_LIMITS " << Field_F(d.Gam_Pos_Min, 8, 5) << Field_F(d.Gam_Pos_Max, 8, 5) << '\n';
            o << "GAM-_LIMITS " << Field_F(d.Gam_Neg_Min, 8, 5) << Field_F(d.Gam_Neg_Max, 8, 5) << '\n';
            o << "NU_LIMITS   " << Field_F(d.Nu_Min, 8, 5) << Field_F(d.Nu_Max, 8, 5) << '\n';
            o << "X_LIMITS    " << Field_F(d.X_Min, 8, 5) << Field_F(d.X_Max, 8, 5) << '\n';
            o << "Z_LIMITS    " << Field_F(d.Z_Min, 8, 5) << Field_F(d.Z_Max, 8, 5) << '\n';
        }
        // The setting is written with one decimal and applied again when the
        // file is read, so the matrix written is the orientation with that
        // setting taken off: reading the file back gives the same UB.
        Matrix3 setting_read{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // A setting of 0.866 is written as 0.9, and 0.9 is what the reader multiplies by.
                // An element that overflows its six characters shows asterisks, which std::stof
                // would throw on, so the value itself is taken.
                std::string t = Fmt_F(d.Setting[i][j], 6, 1);
                setting_read[i][j] = t.find('*') == std::string::npos ? std::stof(t) : d.Setting[i][j];
            }
        // A Laue file gets no UBMAT, so reading it back leaves the orientation alone.
        if (!laue) {
            const Matrix3 inverse = LTCX_Math_3D::Invert_Sp(setting_read);
            // An inverse of zeros is taken as the sign that the rounded setting cannot be
            // inverted; UB is then written as it is.
            const bool singular = inverse == Matrix3{};
            const Matrix3 ub = singular ? orient.UB : Detail::Product(inverse, orient.UB);
            o << "UBMAT\n";
            for (int i = 0; i < 3; ++i)
                o << Field_F(ub[i][0], 14, 9) << Field_F(ub[i][1], 14, 9) << Field_F(ub[i][2], 14, 9) << '\n';
        }
        o << "SETTING  ";
        // j is the outer loop, so the setting goes out column by column, the order in which the
        // reader fills it.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) o << Field_F(d.Setting[i][j], 6, 1);
        o << '\n';
        o << "NUM_ANG  " << Field_I(d.Num_Ang, 4) << '\n';
        o << "NUM_DISP " << Field_I(d.Num_Disp, 4) << '\n';
        if (d.Num_Ang > 0) {
            // The column titles can share the line because the reader does not look at the text
            // after this keyword.
            o << "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)\n";
            // The second bound keeps the index within the arrays even if Num_Ang holds more than
            // they do.
            for (int m = 0; m < d.Num_Ang && m < Max_Ang_Motors; ++m)
                o << "      " << Motor_Word(d.Ang_Names[m]) << Field_F(d.Ang_Limits[m][0], 8, 2)
                  << Field_F(d.Ang_Limits[m][1], 8, 2) << Field_F(d.Ang_Offsets[m], 10, 4)
                  << Field_F(d.Ang_Velocity[m], 10, 4) << '\n';
        }
        if (d.Has_Range_Time) {
            o << "RANGE_TIME\n";
            for (int m = 1; m <= d.Num_Ang && m <= Max_Ang_Motors; ++m) {
                const int c = Pair_Count(d, m);
                // The reader passes over one word before the count.
                o << Range_Word(d.Ang_Names[std::size_t(m - 1)]) << Field_I(c, 4) << '\n';
                // The number of rows must equal the count just written, since the reader takes
                // exactly that many.
                for (int p = 1; p <= c; ++p)
                    o << Field_F(d.Range(1, p, m), 10, 4) << Field_F(d.Range(2, p, m), 10, 4) << '\n';
            }
        }
        if (d.Num_Disp > 0) {
            o << "DISP_LIMITS\n";
            for (int m = 0; m < d.Num_Disp && m < Max_Disp_Motors; ++m)
                o << "      " << Motor_Word(d.Disp_Names[m]) << Field_F(d.Disp_Limits[m][0], 8, 2)
                  << Field_F(d.Disp_Limits[m][1], 8, 2) << Field_F(d.Disp_Offsets[m], 10, 4) << '\n';
        }
        o << "DET_OFF " << Field_F(d.Det_Offsets[0], 10, 4) << Field_F(d.Det_Offsets[1], 10, 4)
          << Field_F(d.Det_Offsets[2], 10, 4) << '\n';
        // Larger detectors are written without the table; the reader then fills it with ones in
        // the DIM_XZP size.
        if (!laue && d.Np_Vert <= 512 && d.Np_Horiz <= 512) {
            o << "DET_ALPHAS\n";
            // The pixel counts and the table are separate fields and may differ. A table too small
            // in either direction is not indexed; ones are written instead, as Fill_Alphas would
            // set.
            const bool held = d.Alphas.rows >= d.Np_Horiz && d.Alphas.cols >= d.Np_Vert;
            // The reader keeps 120 characters of a line: a longer row goes on
            // over further lines, as its group may.
            for (int v = 1; v <= d.Np_Vert; ++v) {
                std::string line;
                for (int h = 1; h <= d.Np_Horiz; ++h) {
                    const std::string x = Field_F(held ? d.Alphas(h, v) : 1.0f, 8, 4);
                    // Fifteen fields of 8 fill exactly 120 characters, and the sixteenth starts a
                    // new line: a row of 32 goes out as 15, 15 and 2. The comma puts both the
                    // output and the clear under the condition.
                    if (line.size() + x.size() > 120) o << line << '\n', line.clear();
                    line += x;
                }
                o << line << '\n';
            }
        }
        return;
    }

    // From here on the listing is meant for people. It uses plain Fmt_F and Fmt_I fields, which do
    // not widen for large values as the keyword lines do.
    o << Rule() << '\n'
      << " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---\n"
      << Rule() << '\n'
      << " \n";
    o << "        INFO: " << d.Info << '\n';
    o << "        NAME: " << d.Name << '\n';
    o << "        GEOM: " << d.Geom << '\n';
    o << "    BL_FRAME: " << d.BL_Frame << '\n';
    o << "  DIST_UNITS: " << d.Dist_Units << '\n';
    o << "  ANGL_UNITS: " << d.Angl_Units << '\n';
    o << "    DET_TYPE: " << d.Det_Type << '\n';
    o << "  DIST_SDETR: " << Fmt_F(d.Dist_SDetr, 8, 3) << " " << d.Dist_Units << '\n';
    // A Laue instrument shows its wavelength range here; the others show the orientation's single
    // wavelength near the end.
    if (laue) {
        o << "  LAMBDA_MIN: " << Fmt_F(d.Wave_Min, 8, 3) << " Angstroms\n";
        o << "  LAMBDA_MAX: " << Fmt_F(d.Wave_Max, 8, 3) << " Angstroms\n";
    }
    o << "  HORIZ_SIZE: " << Fmt_F(d.Horiz, 8, 3) << " " << d.Dist_Units << '\n';
    o << "   VERT_SIZE: " << Fmt_F(d.Vert, 8, 3) << " " << d.Dist_Units << '\n';
    o << "   ANODE_GAP: " << Fmt_F(d.Anode_Gap, 8, 3) << " " << d.Dist_Units << '\n';
    o << " CATHODE_GAP: " << Fmt_F(d.Cathode_Gap, 8, 3) << " " << d.Dist_Units << '\n';
    o << "  HORIZ_PXEL: " << Fmt_I(d.Np_Horiz, 5) << '\n';
    o << "   VERT_PXEL: " << Fmt_I(d.Np_Vert, 5) << '\n';
    o << "   GN_CENTRE: " << Fmt_F(d.Gamma_Centre, 9, 3) << Fmt_F(d.Nu_Centre, 9, 3) << '\n';
    if (d.Num_Ang > 0) {
        o << "  NUMBER_ANG: " << Fmt_I(d.Num_Ang, 5) << '\n';
        o << "  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   \n";
        for (int m = 0; m < d.Num_Ang && m < Max_Ang_Motors; ++m)
            o << "         " << Fixed_Text(d.Ang_Names[m], 12) << Fmt_F(d.Ang_Limits[m][0], 9, 3)
              << Fmt_F(d.Ang_Limits[m][1], 9, 3) << Fmt_F(d.Ang_Offsets[m], 9, 3) << Fmt_F(d.Ang_Velocity[m], 9, 3)
              << '\n';
    }
    if (d.Num_Disp > 0) {
        o << "  NUMBER_DISP: " << Fmt_I(d.Num_Disp, 5) << '\n';
        o << "  Names of Displacement Motors, Limits (Min-Max) and Offsets:   \n";
        for (int m = 0; m < d.Num_Disp && m < Max_Disp_Motors; ++m)
            o << "         " << Fixed_Text(d.Disp_Names[m], 12) << Fmt_F(d.Disp_Limits[m][0], 9, 3)
              << Fmt_F(d.Disp_Limits[m][1], 9, 3) << Fmt_F(d.Disp_Offsets[m], 9, 3) << '\n';
    }
    o << "  DET_OFFSET: " << Fmt_F(d.Det_Offsets[0], 8, 2) << Fmt_F(d.Det_Offsets[1], 8, 2)
      << Fmt_F(d.Det_Offsets[2], 8, 2) << '\n';
    static const char* const components[3] = {"   e1_COMPNT: ", "   e2_COMPNT: ", "   e3_COMPNT: "};
    // One line per setting vector, that is, per column of Setting, so the row index changes along
    // the line.
    for (int j = 0; j < 3; ++j)
        o << components[j] << Fmt_F(d.Setting[0][j], 8, 3) << Fmt_F(d.Setting[1][j], 8, 3)
          << Fmt_F(d.Setting[2][j], 8, 3) << '\n';
    o << " \n";
    o << "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX\n";
    o << Rule() << '\n' << " \n";
    // Row i of UB and row i of its inverse share a line. This is the stored UB with the setting
    // applied, unlike the matrix of the keyword form.
    for (int i = 0; i < 3; ++i) {
        o << "  ";
        for (int j = 0; j < 3; ++j) o << Fmt_F(orient.UB[i][j], 11, 6);
        o << "        ";
        for (int j = 0; j < 3; ++j) o << Fmt_F(orient.UBINV[i][j], 11, 5);
        o << '\n';
    }
    o << " \n";
    if (!laue) o << "  WAVELENGTH:" << Fmt_F(orient.Orient_Wave, 8, 4) << " angstroms\n";
    if (d.Has_Range_Time) {
        o << "RANGE_TIME:\n";
        for (int m = 1; m <= d.Num_Ang && m <= Max_Ang_Motors; ++m) {
            // A motor without set pairs still gets its line, with a count of 0.
            const int c = Pair_Count(d, m);
            o << "            " << Fixed_Text(d.Ang_Names[std::size_t(m - 1)], 12) << Fmt_I(c, 4) << '\n';
            for (int p = 1; p <= c; ++p)
                o << "            " << Fmt_F(d.Range(1, p, m), 10, 4) << Fmt_F(d.Range(2, p, m), 10, 4) << '\n';
        }
    }
}

}  // namespace LTCX_Vintor_Instrm_Data
