/*
 * Fills a table of the atoms in a unit cell from a list of independent atoms, copies between the
 * two forms, and works out bond texts and bond valences. Allocate_Cell_Atoms has to run first,
 * because the later steps write into its arrays by index and never enlarge them; the length of
 * Label is the room they check. The expansion names an image by atom name, underscore and number,
 * and the bond-type functions cut at that underscore to get the atom name back. Lack of room is
 * reported through ERR_Atoms.
 */
#include "crystal/cell_atom_tables.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "crystal/atoms_in_cell.hpp"
#include "math/error_state.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

// Image 3 of "Fe1" becomes "Fe1_3". The name is trimmed first so that no blank comes before the
// underscore.
std::string Image_Label(std::string_view label, int k) {
    return std::string(LTCX_Text::Trimmed(
        LTCX_Text::Fixed_Text(std::string(LTCX_Text::Trimmed(label)) + "_" + std::to_string(k), 20)));
}

// At most four characters of what precedes the underscore: "Fe1_12" gives "Fe1". A label without
// an underscore gives its first four characters.
std::string_view Species(std::string_view label) {
    const auto u = label.find('_');
    return u == std::string_view::npos ? label.substr(0, std::min<std::size_t>(4, label.size()))
                                       : label.substr(0, std::min<std::size_t>(4, u));
}

void No_Room(std::string_view what) {
    LTCX_Error::Set_Error(ERR_Atoms, ERR_Atoms_Mess,
                          std::string(" => No room for the atoms in ") + std::string(what));
}

}  // namespace

// A negative n or m counts as zero and gives an empty table. For d_max 3.3 the radius r is 3 and
// 0.74048 * 27 rounds to 20, so 8 atoms get 20 slots each, while 50 atoms get 50.
void Allocate_Cell_Atoms(int n, int m, float d_max, Cell_Atoms_Type& t) {
    const long long N = std::max(0LL, (long long)std::max(n, 0) * std::max(m, 0));
    const double r = std::max(0.0, double(d_max)) / 1.1;
    // The cap is applied before rounding, so a huge d_max cannot overflow the conversion to an
    // integer.
    const long long by_volume = std::llround(std::min(0.74048 * r * r * r, 1.0e6));
    const long long C = std::max(N, by_volume);
    const std::size_t slots = std::size_t(C) * std::size_t(N);
    t.N_Atoms = int(N);
    t.Max_Coord = int(C);
    t.Label.assign(std::size_t(N), std::string());
    t.X.assign(std::size_t(N), Vec3<float>{});
    t.Charge.assign(std::size_t(N), 0.0f);
    t.Moment.assign(std::size_t(N), 0.0f);
    t.Free.assign(std::size_t(N), std::array<float, 10>{});
    t.Neighbour_Count.assign(std::size_t(N), 0);
    t.Neighbour_Atom.assign(slots, 0);
    t.Neighbour_Dist.assign(slots, 0.0f);
    t.Neighbour_X.assign(slots, Vec3<float>{});
    t.Bond_Dist.assign(slots, 0.0f);
    t.Bond_Type.assign(slots, std::string());
}

// Afterwards N_Atoms can exceed Room(), which is then 0, so a walk over the table has to be
// bounded by both, as in Cell_Atoms_To_Atom_List.
void Deallocate_Cell_Atoms(Cell_Atoms_Type& t) {
    const int n = t.N_Atoms, b = t.N_Bonds;
    t = Cell_Atoms_Type{};
    t.N_Atoms = n;
    t.N_Bonds = b;
}

void Expand_Atoms_To_Cell_Atoms(std::ostream* out, const Space_Group_Type& g, Atom_List_Type& asym,
                                Cell_Atoms_Type& t, bool conventional) {
    Expand_Atoms_To_Cell_Atoms(out, g, LTCX_Crystal_Metrics::Nominal_Cell(), asym, t, conventional);
}

void Expand_Atoms_To_Cell_Atoms(std::ostream* out, const Space_Group_Type& g,
                                const LTCX_Crystal_Metrics::Cell_Type& cell, Atom_List_Type& asym,
                                Cell_Atoms_Type& t, bool conventional, float tolerance) {
    using LTCX_Format::Fmt_F;
    Init_Err_Atoms();
    // Conventional cell: only whole-cell translations make two images one
    // atom; a primitive share also identifies images by centring vectors.
    if (out) {
        *out << '\n';
        if (conventional)
            *out << "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n     "
                    "=============================================== \n\n";
        else
            *out << "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL \n     "
                    "=========================================== \n\n";
    }
    const int room = t.Room();
    int n_out = 0;
    std::vector<Vec3<float>> found;
    // Appends one image, or returns false with nothing written when the table is full. Free and
    // the neighbour slots are not touched here.
    auto put = [&](const Atom_Type& a, const Vec3<float>& x, int k) {
        if (n_out >= room) return false;
        const std::size_t e = std::size_t(n_out++);
        t.Label[e] = Image_Label(a.Label, k);
        t.X[e] = x;
        t.Charge[e] = a.Charge;
        t.Moment[e] = a.Moment;
        if (out)
            *out << "       " << LTCX_Text::Fixed_Text(t.Label[e], 5) << "  " << Fmt_F(x[0], 10, 5)
                 << Fmt_F(x[1], 10, 5) << Fmt_F(x[2], 10, 5) << "   M = " << Fmt_F(a.Moment, 6, 3)
                 << " Q = " << Fmt_F(a.Charge, 6, 3) << '\n';
        return true;
    };
    const int n = std::min<int>(asym.N_Atoms, int(asym.Atom.size()));
    for (int i = 0; i < n; ++i) {
        Atom_Type& a = asym.Atom[std::size_t(i)];
        if (out) *out << "\n => Equivalent positions of atom: " << LTCX_Text::Fixed_Text(a.Label, 5) << '\n';
        found = Site_Images_In_Cell(g, cell, a.X, conventional, tolerance);
        bool ok = true;
        // Numbering restarts at 1 for each atom of the list, and the first image that does not fit
        // ends the loop.
        for (std::size_t k = 0; k < found.size() && ok; ++k) ok = put(a, found[k], int(k) + 1);
        if (!ok) {
            // N_Atoms still counts the images that fitted, while Mult of this atom and of those
            // after it stays as it was.
            t.N_Atoms = n_out;
            No_Room("the cell atom table");
            return;
        }
        a.Mult = int(found.size());
    }
    if (out) *out << "\n\n";
    t.N_Atoms = n_out;
}

void Atom_List_To_Cell_Atoms(const Atom_List_Type& atoms, Cell_Atoms_Type& t) {
    Init_Err_Atoms();
    const int n = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));
    // Tested before the first write, so a refused copy leaves the table unchanged.
    if (n > t.Room()) return No_Room("the cell atom table");
    t.N_Atoms = n;
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = atoms.Atom[std::size_t(i)];
        t.Label[std::size_t(i)] = a.Label;
        t.X[std::size_t(i)] = a.X;
        std::copy_n(a.Free.begin(), 10, t.Free[std::size_t(i)].begin());
    }
}

void Cell_Atoms_To_Atom_List(const Cell_Atoms_Type& t, Atom_List_Type& atoms) {
    Init_Err_Atoms();
    const int n = std::min<int>(t.N_Atoms, t.Room());
    // The list is not resized here; the caller must have given it at least n atoms.
    if (n > int(atoms.Atom.size())) return No_Room("the atom list");
    atoms.N_Atoms = n;
    for (int i = 0; i < n; ++i) {
        Atom_Type& a = atoms.Atom[std::size_t(i)];
        a.Label = t.Label[std::size_t(i)];
        a.Chem_Symbol = a.Label.substr(0, std::min<std::size_t>(2, a.Label.size()));
        a.X = t.X[std::size_t(i)];
        // The table has no source for occupancy, Biso, multiplicity or atomic number, so they get
        // fixed starting values.
        a.Occ = 1.0f;
        a.Biso = 0.0f;
        a.Mult = 1;
        a.Atomic_Number = 0;
        std::copy_n(t.Free[std::size_t(i)].begin(), 10, a.Free.begin());
        a.Charge = t.Charge[std::size_t(i)];
        a.Moment = t.Moment[std::size_t(i)];
    }
}

// Two fields of four characters, in the order given: "Fe1_2" and "O2_5" give "Fe1 " followed by
// "O2  ".
std::string Get_Bond_Type(std::string_view label1, std::string_view label2) {
    return LTCX_Text::Fixed_Text(Species(label1), 4) + LTCX_Text::Fixed_Text(Species(label2), 4);
}

// Both labels need an underscore, otherwise nothing matches. The two names are looked for at
// positions 0 and 4 in either order, so a bond listed as Fe-O also fits the pair O-Fe.
bool Same_Bond_Type(std::string_view label1, std::string_view label2, std::string_view bond) {
    const auto u1 = label1.find('_'), u2 = label2.find('_');
    if (u1 == std::string_view::npos || u2 == std::string_view::npos) return false;
    const std::string b = LTCX_Text::Fixed_Text(bond, 20);
    const std::string_view p1 = label1.substr(0, u1), p2 = label2.substr(0, u2);
    auto at = [&](std::size_t pos, std::string_view part) {
        return pos + part.size() <= b.size() && std::string_view(b).substr(pos, part.size()) == part;
    };
    return (at(0, p1) && at(4, p2)) || (at(4, p1) && at(0, p2));
}

// The deviation follows from |ds/dd| = s / b0 and counts only the error of d. With d equal to r0,
// s is 1; b0 0.37 and sigma_d 0.01 then give sigma_s 0.027. b0 must not be zero.
void Get_Bond_Valence(float r0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
    s = std::exp((r0 - d) / b0);
    sigma_s = s * sigma_d / b0;
}

}  // namespace LTCX_Atom_Lists
