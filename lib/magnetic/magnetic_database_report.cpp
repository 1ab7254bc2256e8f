/*
 * Prints one magnetic group as text in three forms: a full report with an optional change of
 * setting, a bare dump and a labelled listing. Each entry point first calls Group_Available, which
 * clears the error state and checks that a database is loaded, and then reads through the MagDB_
 * accessors. Description hides whether the BNS or the OG accessors are used, so the same writers
 * serve both blocks. In a changed setting the report transforms the positions alone and names the
 * new setting in its heading.
 */
#include "magnetic/magnetic_database_report.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_family.hpp"
#include "magnetic/magnetic_group_support.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"
#include "math/norms.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Magnetic_Database {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

namespace {

// Ends a row of items; on a row already ended it gives a line of two blanks.
constexpr std::string_view Closing = "  \n";

// One description of a group: BNS (or the common one) or OG. The OG block
// keeps its own counts and its own position matrices.
struct Description {
    // Holds just the group number and the choice of block, so it is cheap to copy and looks
    // everything up afresh. It follows that it shows whatever database is visible at the time of
    // the call.
    int g;
    bool og;

    // For a group that is not of type 4 the OG counts are 0, so loops over them do nothing.
    int Op_Count() const { return og ? MagDB_OG_Op_Count(g) : MagDB_Op_Count(g); }
    int Lat_Count() const { return og ? MagDB_OG_Lat_Count(g) : MagDB_BNS_Lat_Count(g); }
    int Site_Count() const { return og ? MagDB_OG_Site_Count(g) : MagDB_Site_Count(g); }
    int Pos_Count(int s) const { return og ? MagDB_OG_Site_Pos_Count(s, g) : MagDB_Site_Pos_Count(s, g); }
    int Mult(int s) const { return og ? MagDB_OG_Site_Mult(s, g) : MagDB_Site_Mult(s, g); }
    char Letter(int s) const { return og ? MagDB_OG_Site_Letter(s, g) : MagDB_Site_Letter(s, g); }

    // Here k must lie within 1 to Op_Count, as a failed lookup would give 0 for the denominator.
    // Numerators 1, 0, 1 over 2 give the translation (0.5, 0, 0.5).
    std::string Seitz(int k) const {
        const int den = og ? MagDB_OG_Op_Den(k, g) : MagDB_BNS_Op_Den(k, g);
        Vec3<float> t{};
        for (int i = 1; i <= 3; ++i)
            t[i - 1] = float(og ? MagDB_OG_Op_Trans(i, k, g) : MagDB_BNS_Op_Trans(i, k, g)) / float(den);
        std::string text;
        LTCX_Crystallographic_Symmetry::Get_Seitz_Symbol(
            og ? MagDB_OG_Op_Rot(k, g) : MagDB_BNS_Op_Rot(k, g),
            og ? MagDB_OG_Op_Time(k, g) : MagDB_BNS_Op_Time(k, g), t, text);
        return text;
    }
    // The same division as in Seitz, with k within 1 to Lat_Count.
    Vec3<float> Lattice(int k) const {
        const int den = og ? MagDB_OG_Lat_Den(k, g) : MagDB_BNS_Lat_Den(k, g);
        Vec3<float> t{};
        for (int i = 1; i <= 3; ++i)
            t[i - 1] = float(og ? MagDB_OG_Lat_Vec(i, k, g) : MagDB_BNS_Lat_Vec(i, k, g)) / float(den);
        return t;
    }
    // Fills w with the coordinate matrix, u with the moment matrix and t with the translation. The
    // accessors take row and column from 1, the matrices here from 0. Both q and s must lie within
    // their counts.
    void Position(int q, int s, Mat3<int>& w, Mat3<int>& u, Vec3<float>& t) const {
        const int den = og ? MagDB_OG_Pos_Den(q, s, g) : MagDB_BNS_Pos_Den(q, s, g);
        for (int i = 1; i <= 3; ++i) {
            t[i - 1] =
                float(og ? MagDB_OG_Pos_Trans(i, q, s, g) : MagDB_BNS_Pos_Trans(i, q, s, g)) / float(den);
            for (int j = 1; j <= 3; ++j) {
                w[i - 1][j - 1] = og ? MagDB_OG_Pos_Xyz(i, j, q, s, g) : MagDB_BNS_Pos_Xyz(i, j, q, s, g);
                u[i - 1][j - 1] = og ? MagDB_OG_Pos_Mom(i, j, q, s, g) : MagDB_BNS_Pos_Mom(i, j, q, s, g);
            }
        }
    }
};

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// With moment_form the symbol is asked for in the mx, my, mz form; the dump and the listing pass
// false, the report passes the module's switch.
std::string Position_Text(const Mat3<int>& w, const Mat3<int>& u, const Vec3<float>& t, bool moment_form) {
    std::string text;
    LTCX_Crystallographic_Symmetry::Get_Shubnikov_Operator_Symbol(w, u, t, text, moment_form);
    return text;
}

// Right-aligned in 35 columns, or whole when longer: the mx, my, mz form of
// a transformed position can exceed the field.
std::string Position_Field(std::string_view text) {
    const std::string t = Trim(text);
    // A text of 20 characters is padded to 35, one of 41 keeps its 41.
    return Fmt_A(t, int(std::max<std::size_t>(35, t.size())));
}

// The group texts of the heading: numbers with their 12 characters, or
// trimmed for the compact listing.
std::string Group_Text(std::string_view tag, const std::string& number, const std::string& symbol,
                       bool trim) {
    return std::string(tag) + (trim ? Trim(number) : LTCX_Text::Fixed_Text(number, MagDB_Number_Len)) + " " +
           Trim(symbol);
}

std::string BNS_OG_Transformation(int g) { return OG_BNS_Transformation_Text(g); }

// The setting text with the basis in exact fractions ("(0,0,0; a/2+b/2,...)"):
// rounding the matrix to integers would misprint a centring change.
std::string Setting_Text(const Mat3<float>& basis, const Vec3<float>& origin) {
    // The unit matrix only fills the place of a basis: the symbol made from it is cut after its
    // first blank, and the exact basis text is put behind the origin instead.
    const Mat3<int> unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::string text = LTCX_Crystallographic_Symmetry::Get_Trasfm_Symbol(unit, origin);
    text.erase(text.find(' ') + 1);  // keep "(origin; "
    return text + LTCX_String_Utilities::Get_Symb_From_Mat(basis, "abc") + ")";
}

// Clears the error state first, so after a refused or an accepted call ERR_MagDB speaks of this
// request and not of an earlier one.
bool Group_Available(int Num) {
    Init_Err_MagDB();
    // Tested before the number, so that a missing database is not reported as a bad group.
    if (MagDB_Tables() == nullptr) {
        LTCX_Error::Set_Error(ERR_MagDB, ERR_MagDB_Mess,
                              " => The magnetic database has not been read: no group can be reported");
        return false;
    }
    if (Num < 1 || Num > MagDB_Num_Groups) {
        LTCX_Error::Set_Error(ERR_MagDB, ERR_MagDB_Mess,
                              " => Magnetic group number " + std::to_string(Num) + " is outside 1 to " +
                                  std::to_string(MagDB_Num_Groups));
        return false;
    }
    return true;
}

Mat3<int> Nint(const Mat3<double>& m) {
    Mat3<int> r{};
    // The clamp keeps the conversion to int within range for very large elements. Halves are
    // rounded away from zero: 0.5 gives 1 and -0.5 gives -1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = int(std::lround(std::clamp(m[i][j], -1.0e6, 1.0e6)));
    return r;
}

// One position in the new setting, by the transformation the group's own
// setting change uses: W' and U' by similarity (rounded), t' from the
// position's W as it stands in the standard setting.
struct Setting_Change {
    LTCX_Magnetic_Symmetry::detail::Setting_Transformation T;

    void Apply(Mat3<int>& w, Mat3<int>& u, Vec3<float>& t) const {
        // The translation must be moved first, because it needs w as it stands in the standard
        // setting and the next steps overwrite w.
        const Vec3<double> moved = T.Translation(w, Vec3<double>{t[0], t[1], t[2]});
        for (int i = 0; i < 3; ++i) t[i] = float(moved[i]);
        w = Nint(T.Rotation(w));
        u = Nint(T.Rotation(u));
    }
};

// Four operators to a row. The row end after the loop closes a short row, and after a full one it
// leaves a line of blanks: 6 operators give rows of 4 and 2, 8 give two rows and the blank line.
void Write_Operators(std::ostream& out, const Description& d) {
    const int n = d.Op_Count();
    for (int k = 1; k <= n; ++k) {
        out << "   #" << Fmt_I(k, 3) << ": " << Fmt_A(Trim(d.Seitz(k)), 25);
        if (k % 4 == 0) out << Closing;
    }
    out << Closing;
}

// When listed, each vector has its own line with the components in decimals; otherwise four go to
// a row. A short row is left open here, and in the report whatever follows begins with Closing.
void Write_Translations(std::ostream& out, const Description& d, bool listed) {
    const int n = d.Lat_Count();
    for (int k = 1; k <= n; ++k) {
        const Vec3<float> t = d.Lattice(k);
        const std::string text = Trim(LTCX_Crystallographic_Symmetry::Get_Transl_Symbol(t));
        out << "   #" << Fmt_I(k, 3) << ": " << Fmt_A(text, 20);
        if (listed) {
            out << "    " << Fmt_F(t[0], 8, 4) << Fmt_F(t[1], 8, 4) << Fmt_F(t[2], 8, 4) << "\n";
        } else if (k % 4 == 0) {
            out << Closing;
        }
    }
}

// The two numbers are the count of positions stored for the site and its multiplicity, with the
// letter directly behind.
void Write_Site_Line(std::ostream& out, const Description& d, int s) {
    out << "   Wyckoff site #" << Fmt_I(s, 3) << ": " << Fmt_I(d.Pos_Count(s), 4) << Fmt_I(d.Mult(s), 4)
        << d.Letter(s) << "\n";
}

// The Wyckoff positions of one description; BNS positions in a new setting
// are brought into the cell, OG ones keep their translations.
void Write_Positions(std::ostream& out, const Description& d, const std::string& count_label, bool listed,
                     const Setting_Change* change) {
    // The leading Closing also ends a row of translations that may still be open.
    out << Closing << count_label << Fmt_I(d.Site_Count(), 3) << "\n";
    for (int s = 1; s <= d.Site_Count(); ++s) {
        out << Closing;
        Write_Site_Line(out, d, s);
        for (int q = 1; q <= d.Pos_Count(s); ++q) {
            Mat3<int> w{}, u{};
            Vec3<float> t{};
            d.Position(q, s, w, u, t);
            // A null change means the standard setting, and the positions are printed as stored.
            if (change) {
                change->Apply(w, u, t);
                // Comes after the move, since the moved translation may lie outside the cell.
                if (!d.og) t = LTCX_Math_General::Modulo_Lat(t);
            }
            const std::string text = Position_Text(w, u, t, MagDB_Mxmymz_Symbols);
            out << "   #" << Fmt_I(q, 3) << ": ";
            if (listed) {
                out << (d.og ? Position_Field(text) : Trim(text)) << "\n";
            } else {
                out << Position_Field(text);
                // Three positions to a row; a row left short is ended by the Closing in front of
                // the next site.
                if (q % 3 == 0) out << Closing;
            }
        }
    }
}

// Gives exactly three characters, so "og" becomes "OG " and has to be compared with the trailing
// blank. Longer texts are cut: "bns setting" becomes "BNS". Letters outside a to z stay as they
// are.
std::string Upper3(std::string_view s) {
    std::string c = LTCX_Text::Fixed_Text(s.substr(0, std::min<std::size_t>(3, s.size())), 3);
    for (char& ch : c)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return c;
}

void Write_Dashed_Title(std::ostream& out, std::string_view dashes, std::string_view title) {
    out << "\n" << dashes << "\n" << title << "\n" << dashes << "\n\n";
}

}  // namespace

// Everything that can fail is done before the first line is written, so an error leaves no partial
// report. Failures go to ERR_MagDB.
void write_magnetic_data(int Num, std::ostream* Lun, const std::optional<Mat3<float>>& Trans_Mat,
                         const std::optional<Vec3<float>>& Orig_Shift, std::optional<bool> Direct,
                         std::optional<std::string_view> Setting) {
    if (!Group_Available(Num)) return;
    const int g = Num;
    const int type = MagDB_Group_Type(g);
    // Without a stream the report goes to standard output in rows of several items; with one, each
    // translation and position gets its own line.
    std::ostream& out = Lun ? *Lun : std::cout;
    const bool listed = Lun != nullptr;

    std::optional<Setting_Change> change;
    std::string setting_text;
    // A change of setting needs both the matrix and the shift; one of them alone is ignored and
    // the standard setting is reported.
    if (Trans_Mat && Orig_Shift) {
        // Checked before the inversion, so the message names the bad input and not a failed
        // inverse.
        bool finite = true;
        for (int i = 0; i < 3; ++i) {
            finite = finite && std::isfinite((*Orig_Shift)[i]);
            for (int j = 0; j < 3; ++j) finite = finite && std::isfinite((*Trans_Mat)[i][j]);
        }
        if (!finite) {
            LTCX_Error::Set_Error(
                ERR_MagDB, ERR_MagDB_Mess,
                " => write_magnetic_data: the change of setting holds a value that is not finite");
            return;
        }
        Mat3<float> R{}, Q{};  // R the transpose of Trans_Mat, Q its inverse
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] = (*Trans_Mat)[j][i];
        int ierr = 0;
        // Of this call only ierr is used, as a test for a singular matrix; the transformation
        // itself comes from From_Setting.
        LTCX_Math_3D::Matrix_Inverse(R, Q, ierr);
        const auto given = LTCX_Magnetic_Symmetry::detail::Setting_Transformation::From_Setting(*Trans_Mat,
                                                                                              *Orig_Shift);
        if (ierr != 0 || !given) {
            LTCX_Error::Set_Error(ERR_MagDB, ERR_MagDB_Mess,
                                  " => Inversion Matrix Failed in: write_magnetic_data!");
            return;
        }
        // The inverse request gives the way from the new setting back to the
        // standard one: the positions move by its inverse, which the
        // heading shows.
        Setting_Change c{Direct.value_or(true) ? *given : given->Inverse()};
        // The columns of P become the rows of the basis, so basis[0] holds the first new axis as
        // the text routine is given it.
        Mat3<float> basis{};  // rows: the new axes
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) basis[i][j] = float(c.T.P[j][i]);
        setting_text = Setting_Text(basis, {float(c.T.p[0]), float(c.T.p[1]), float(c.T.p[2])});
        change = c;
    }
    // The wish for a setting counts for type 4 alone; the other types have one common description,
    // which is printed as BNS.
    const std::string choice = (Setting && type == 4) ? Upper3(*Setting) : std::string("BNS");
    // Any other word leaves both false. No positions are printed then, but without a change of
    // setting the operators and translations of both blocks still are.
    const bool bns = choice == "BNS", og = choice == "OG ";
    const Description bns_d{g, false}, og_d{g, true};
    // Points into change, which lives to the end of the function; null means the standard setting.
    const Setting_Change* moved = change ? &*change : nullptr;

    out << " \n\n";
    out << " Group Ordering Number (BNS): " << Fmt_I(Num, 4) << "\n";
    out << "         Magnetic Group type: " << Fmt_I(type, 4) << "\n";
    out << "      Magnetic Group Symbols: "
        << LTCX_Text::Fixed_Text(Group_Text("BNS:", MagDB_BNS_Number(g), MagDB_BNS_Symbol(g), false), 34)
        << LTCX_Text::Fixed_Text(Group_Text(" OG:", MagDB_OG_Number(g), MagDB_OG_Symbol(g), false), 34)
        << "\n";

    // Operators and translations are listed in the standard setting only. With a change, the
    // branches below write a title and the transformation in their place.
    if (!change) {
        if (type == 4) {
            out << "       OG-BNS transformation: " << Trim(BNS_OG_Transformation(g)) << "\n";
            Write_Dashed_Title(out, "   ----------------------------------- ",
                               "   Belov-Neronova-Smirnova Description ");
            out << "   Number of BNS operators: ";
        } else {
            Write_Dashed_Title(out, "   ------------------------- ", "   Common BNS-OG Description ");
            out << "   Number of operators: ";
        }
        out << Fmt_I(bns_d.Op_Count(), 3) << "\n";
        Write_Operators(out, bns_d);
        out << (type == 4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ")
            << Fmt_I(bns_d.Lat_Count(), 3) << "\n";
        Write_Translations(out, bns_d, listed);
    } else if (bns) {
        const std::string_view dashes = "   ----------------------------------------------------------- ";
        Write_Dashed_Title(out, dashes,
                           type == 4 ? "   Belov-Neronova-Smirnova Description in non-standard setting "
                                     : "   Common BNS/OG Description in non-standard setting ");
        out << "   The operators are transformed from the standard setting to: " << Trim(setting_text)
            << "\n";
    }

    if (bns)
        Write_Positions(out, bns_d,
                        type == 4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ",
                        listed, moved);
    // The other types have no OG block, so their report ends here.
    if (type != 4) return;

    if (!change) {
        out << Closing;
        Write_Dashed_Title(out, "   ------------------------------- ", "   Opechowski-Guccione Description ");
        out << "   Number of OG operators: " << Fmt_I(og_d.Op_Count(), 3) << "\n";
        Write_Operators(out, og_d);
        out << "  Number of OG lattice translations: " << Fmt_I(og_d.Lat_Count(), 3) << "\n";
        Write_Translations(out, og_d, listed);
    } else if (og) {
        // Title for the OG positions in the new setting; it is skipped when the BNS block was
        // chosen.
        const std::string_view dashes = "   --------------------------------------------------------- ";
        Write_Dashed_Title(out, dashes, "   Opechowski-Guccione Description in a non-standard setting ");
        out << "   The operators are transformed from the standard setting to: " << Trim(setting_text)
            << "\n";
    }
    if (og) Write_Positions(out, og_d, "  Number of OG Wyckoff positions: ", listed, moved);
    out << Closing;
}

namespace {

// The items shared by the dump and the listing, in their common order: a
// count with its label, a site record, or one symbol.
template <class Count, class Site, class Item>
void Write_Group_Items(int g, bool with_og, Count count, Site site, Item item) {
    // Goes through the BNS block and then, if wanted, the OG block, handing each count, site and
    // symbol to the caller's functions. The order is thus fixed here, and the callers decide the
    // looks alone.
    for (const Description d : {Description{g, false}, Description{g, true}}) {
        if (d.og && !with_og) break;
        // The label goes along with every count, though a caller may ignore it as the dump does.
        count(d.og ? "# Operators (OG) :" : "# Operators:", d.Op_Count());
        for (int k = 1; k <= d.Op_Count(); ++k) item(LTCX_Text::Fixed_Text(d.Seitz(k), 30));
        count(d.og ? "# Lattice vectors (OG):" : "# Lattice vectors:", d.Lat_Count());
        for (int k = 1; k <= d.Lat_Count(); ++k)
            item(LTCX_Text::Fixed_Text(LTCX_Crystallographic_Symmetry::Get_Transl_Symbol(d.Lattice(k)), 30));
        count(d.og ? "# Wyckoff sites (OG):" : "# Wyckoff sites:", d.Site_Count());
        for (int s = 1; s <= d.Site_Count(); ++s) {
            site(d, s);
            for (int q = 1; q <= d.Pos_Count(s); ++q) {
                Mat3<int> w{}, u{};
                Vec3<float> t{};
                d.Position(q, s, w, u, t);
                // Passing false makes these outputs independent of MagDB_Mxmymz_Symbols, unlike
                // the report.
                const std::string text = Position_Text(w, u, t, false);
                // At least 35 characters wide, and whole when longer, so that no symbol is cut.
                item(LTCX_Text::Fixed_Text(text, std::max<std::size_t>(35, text.size())));
            }
        }
    }
}

}  // namespace

// Bare values, one record a line behind a leading blank and without labels, so a reader has to go
// by the order and the counts. Texts keep their padding.
void dump_magnetic_data(int Num, std::ostream& Lun) {
    if (!Group_Available(Num)) return;
    const int g = Num;
    const int type = MagDB_Group_Type(g);
    Lun << " " << Num << "\n"
        << " " << type << "\n";
    Lun << " "
        << LTCX_Text::Fixed_Text(Group_Text("BNS:", MagDB_BNS_Number(g), MagDB_BNS_Symbol(g), false), 34)
        << "\n";
    Lun << " " << LTCX_Text::Fixed_Text(Group_Text(" OG:", MagDB_OG_Number(g), MagDB_OG_Symbol(g), false), 34)
        << "\n";
    // This line exists for type 4 only, so the type printed above tells whether to expect it.
    if (type == 4) Lun << " " << Trim(BNS_OG_Transformation(g)) << "\n";
    Write_Group_Items(
        g, type == 4, [&](std::string_view, int n) { Lun << " " << n << "\n"; },
        [&](const Description& d, int s) {
            Lun << " " << d.Pos_Count(s) << " " << d.Mult(s) << " " << d.Letter(s) << "\n";
        },
        [&](const std::string& text) { Lun << " " << text << "\n"; });
}

// The same items as the dump in the same order, but with labels and with the texts trimmed.
void list_magnetic_data(int Num, std::ostream& Lun) {
    if (!Group_Available(Num)) return;
    const int g = Num;
    const int type = MagDB_Group_Type(g);
    // Trimming also takes the blank in front of "OG:", so a single blank separates the two group
    // names.
    Lun << "Group Number:" << Fmt_I(Num, 5) << " "
        << Trim(Group_Text("BNS:", MagDB_BNS_Number(g), MagDB_BNS_Symbol(g), true)) << " "
        << Trim(Group_Text(" OG:", MagDB_OG_Number(g), MagDB_OG_Symbol(g), true)) << "\n";
    Lun << "Group Type:" << Fmt_I(type, 5) << "\n";
    if (type == 4) Lun << Trim(BNS_OG_Transformation(g)) << "\n";
    Write_Group_Items(
        g, type == 4, [&](std::string_view label, int n) { Lun << label << Fmt_I(n, 4) << "\n"; },
        [&](const Description& d, int s) {
            Lun << "Wyckoff site #" << Fmt_I(s, 3) << ": " << Fmt_I(d.Pos_Count(s), 4) << Fmt_I(d.Mult(s), 4)
                << d.Letter(s) << "\n";
        },
        [&](const std::string& text) { Lun << Trim(text) << "\n"; });
}

}  // namespace LTCX_Magnetic_Database
