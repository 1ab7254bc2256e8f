#include "crystal/atoms_in_cell.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Crystallographic_Symmetry::ApplySO;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

int Ops_Of(const Space_Group_Type& g, bool conventional) {
    const int all = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    if (conventional) return all;
    return std::min(all, g.Centre_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops);
}

std::string Image_Label(const std::string& label, int k) {
    return LTCX_Text::Fixed_Text(std::string(LTCX_Text::Trimmed(label)) + "_" + std::to_string(k), 20);
}

std::string Trim(const std::string& s) {
    return std::string(LTCX_Text::Trimmed(LTCX_Text::Fixed_Text(s, 20)));
}

Vec3<float> Cart(const LTCX_Math::Mat3<float>& m, const Vec3<float>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

Vec3<float> Reduce_To_Unit_Cell(const Vec3<float>& x) {
    Vec3<float> r;
    for (int m = 0; m < 3; ++m) {
        float v = x[m] - std::floor(x[m]);
        if (!(v < 1.0f) || v < 0.0f) v = 0.0f;  // -1e-9 rounds to 1.0 in single precision
        r[m] = v;
    }
    return r;
}

void Expand_Atoms_In_Cell(const Space_Group_Type& g, const Atom_List_Type& asym, Atom_List_Type& cell_atoms,
                          bool conventional) {
    Expand_Atoms_In_Cell(g, LTCX_Crystal_Metrics::Nominal_Cell(), asym, cell_atoms, conventional);
}

void Expand_Atoms_In_Cell(const Space_Group_Type& g, const LTCX_Crystal_Metrics::Cell_Type& cell,
                          const Atom_List_Type& asym, Atom_List_Type& cell_atoms, bool conventional,
                          float tolerance) {
    cell_atoms = Atom_List_Type{};
    const int m = Ops_Of(g, conventional);
    const int n = std::min<int>(asym.N_Atoms, int(asym.Atom.size()));
    std::vector<Atom_Type> work;
    work.reserve(std::size_t(std::max(n, 0)) * std::size_t(std::max(m, 1)));
    // A primitive share counts images that differ by a centring vector once.
    std::vector<Vec3<float>> latt{Vec3<float>{}};
    if (!conventional)
        for (std::size_t l = 1; l < g.Latt_trans.size() && int(l) < g.Num_Lattice; ++l)
            latt.push_back(g.Latt_trans[l]);
    std::vector<Vec3<float>> found;
    std::vector<std::size_t> where;
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = asym.Atom[std::size_t(i)];
        if (!a.Active) continue;
        const Vec3<float> x0 = Reduce_To_Unit_Cell(a.X);
        found.assign(1, x0);
        where.assign(1, work.size());
        work.push_back(a);
        work.back().X = x0;
        for (int j = 2; j <= m; ++j) {
            const Vec3<float> x = Reduce_To_Unit_Cell(ApplySO(g.SymOp[std::size_t(j - 1)], x0));
            std::size_t p = 0;
            auto same = [&](const Vec3<float>& y) {
                for (const auto& L : latt)
                    if (LTCX_Crystal_Metrics::Same_Image(
                            cell, x, Vec3<float>{y[0] + L[0], y[1] + L[1], y[2] + L[2]}, tolerance))
                        return true;
                return false;
            };
            while (p < found.size() && !same(found[p])) ++p;
            if (p < found.size()) {
                work[where[p]].Occ += a.Occ;
                continue;
            }
            found.push_back(x);
            where.push_back(work.size());
            Atom_Type t = a;
            t.Label = Trim(Image_Label(a.Label, int(found.size())));
            t.X = x;
            t.Active = true;
            t.Mult = 1;
            work.push_back(std::move(t));
        }
    }
    cell_atoms.N_Atoms = int(work.size());
    cell_atoms.Atom = std::move(work);
}

void Write_Atoms_Conventional_Cell(const Space_Group_Type& g, const LTCX_Crystal_Metrics::Cell_Type& cell,
                                   const Atom_List_Type& asym, Atom_Images_List_Type& images,
                                   std::ostream* out, float tolerance) {
    using LTCX_Format::Fmt_F;
    images = Atom_Images_List_Type{};
    const int n = std::min<int>(asym.N_Atoms, int(asym.Atom.size()));
    images.N_Atoms = std::max(n, 0);
    images.Atom.resize(std::size_t(images.N_Atoms));
    const int m = Ops_Of(g, true);
    if (out)
        *out << "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"
             << "     =============================================== \n\n";
    auto line = [&](const std::string& label, const Vec3<float>& x) {
        const Vec3<float> c = Cart(cell.Cr_Orth_cel, x);
        *out << "       " << LTCX_Text::Fixed_Text(label, 20) << "  " << Fmt_F(x[0], 10, 5)
             << Fmt_F(x[1], 10, 5) << Fmt_F(x[2], 10, 5) << "  " << Fmt_F(c[0], 10, 5) << Fmt_F(c[1], 10, 5)
             << Fmt_F(c[2], 10, 5) << '\n';
    };
    for (int i = 0; i < n; ++i) {
        const Atom_Type& a = asym.Atom[std::size_t(i)];
        Atom_Images_Type& im = images.Atom[std::size_t(i)];
        im.Chem_Symbol = a.Chem_Symbol;
        const Vec3<float> x0 = Reduce_To_Unit_Cell(a.X);
        if (out)
            *out << "\n => Equivalent positions of atom: " << LTCX_Text::Fixed_Text(a.Label, 20) << '\n'
                 << "                                    x         y         z          Xc        Yc        "
                    "Zc\n";
        im.Image_X.assign(1, x0);
        im.Image_Label.assign(1, Trim(Image_Label(a.Label, 1)));
        if (out) line(im.Image_Label[0], x0);
        for (int j = 2; j <= m; ++j) {
            const Vec3<float> x = Reduce_To_Unit_Cell(ApplySO(g.SymOp[std::size_t(j - 1)], x0));
            // Images are compared modulo lattice translations: 0.99999 and 0 are one site.
            bool dup = false;
            for (const auto& p : im.Image_X)
                if (LTCX_Crystal_Metrics::Same_Image(cell, x, p, tolerance)) {
                    dup = true;
                    break;
                }
            if (dup) continue;
            im.Image_X.push_back(x);
            im.Image_Label.push_back(Trim(Image_Label(a.Label, int(im.Image_X.size()))));
            if (out) line(im.Image_Label.back(), x);
        }
        im.N_Images = int(im.Image_X.size());
    }
    if (out) *out << "\n\n";
}

void Merge_Equivalent_Atoms(const LTCX_Crystal_Metrics::Cell_Type& cell, const Atom_List_Type& atoms,
                            int n_peaks, std::span<const float> peaks, const Space_Group_Type& g,
                            Atom_List_Type& merged) {
    merged = Atom_List_Type{};
    const int n = std::min<int>(atoms.N_Atoms, int(atoms.Atom.size()));
    const int np = std::clamp(n_peaks, 0, int(peaks.size() / 4));  // never read beyond the caller's array
    const int m = Ops_Of(g, true);
    std::vector<int> peak_of(std::size_t(std::max(n, 0)), 0);
    std::vector<bool> used(std::size_t(np), false);
    for (int i = 0; i < n; ++i) {
        const Vec3<float> xa = atoms.Atom[std::size_t(i)].X;
        for (int j = 1; j <= np; ++j) {
            const Vec3<float> pk{peaks[std::size_t(4 * (j - 1))], peaks[std::size_t(4 * (j - 1) + 1)],
                                 peaks[std::size_t(4 * (j - 1) + 2)]};
            for (int k = 1; k <= m; ++k) {
                const Vec3<float> xp = ApplySO(g.SymOp[std::size_t(k - 1)], pk);
                Vec3<float> d0;
                for (int c = 0; c < 3; ++c) d0[c] = (xp[c] - xa[c]) - std::round(xp[c] - xa[c]);
                // The nearest image in an oblique cell may lie one cell further.
                bool near = false;
                for (int t1 = -1; t1 <= 1 && !near; ++t1)
                    for (int t2 = -1; t2 <= 1 && !near; ++t2)
                        for (int t3 = -1; t3 <= 1 && !near; ++t3) {
                            const Vec3<float> v =
                                Cart(cell.Cr_Orth_cel,
                                     Vec3<float>{d0[0] + float(t1), d0[1] + float(t2), d0[2] + float(t3)});
                            near = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 0.0625f;
                        }
                if (near) {
                    peak_of[std::size_t(i)] = j;
                    break;
                }
            }
        }
        if (peak_of[std::size_t(i)] > 0) used[std::size_t(peak_of[std::size_t(i)] - 1)] = true;
    }
    for (int i = 0; i < n; ++i)
        if (peak_of[std::size_t(i)] > 0) {
            Atom_Type t = atoms.Atom[std::size_t(i)];
            t.Info = "Peak: " + std::to_string(peak_of[std::size_t(i)]);
            merged.Atom.push_back(std::move(t));
        }
    for (int i = 0; i < n; ++i)
        if (peak_of[std::size_t(i)] == 0) merged.Atom.push_back(atoms.Atom[std::size_t(i)]);
    for (int j = 1; j <= np; ++j) {
        if (used[std::size_t(j - 1)]) continue;
        Atom_Type t;
        Init_Atom(t);
        const int pos = int(merged.Atom.size()) + 1;
        t.Label = "Pk_" + std::to_string(n > 0 ? pos : j);
        t.Chem_Symbol = "**";
        t.X = {peaks[std::size_t(4 * (j - 1))], peaks[std::size_t(4 * (j - 1) + 1)],
               peaks[std::size_t(4 * (j - 1) + 2)]};
        t.Active = true;
        t.Occ = peaks[std::size_t(4 * (j - 1) + 3)];
        t.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(t.X, g);
        merged.Atom.push_back(std::move(t));
    }
    merged.N_Atoms = int(merged.Atom.size());
}

}  // namespace LTCX_Atom_Lists
