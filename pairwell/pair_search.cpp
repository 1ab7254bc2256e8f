#include "pairwell/pair_search.hpp"

#include <algorithm>
#include <cstdlib>

namespace Pairwell {

namespace {

// A fraction brought into [0, 1) and the whole number taken off it (a
// value that is no number is left as it is: its pairs have no distance).
double Reduced(double f, int& shift) {
    shift = 0;
    if (!(std::fabs(f) < 1.0e9)) return f;
    const double s = std::floor(f);
    double r = f - s;
    shift = int(s);
    if (r >= 1.0) r -= 1.0, ++shift;  // a value just below a whole one
    return r;
}

}  // namespace

void Make_Pair_Frame(const Job& job, int iph, Pair_Frame& frame) {
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const auto n = job.Phases[std::size_t(iph)].Supcel;
    auto& f = frame;
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) f.Axis[k][r] = double(super.Cr_Orth_cel[std::size_t(r)][std::size_t(k)]);
    const auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1], w[1] = u[2] * v[0] - u[0] * v[2], w[2] = u[0] * v[1] - u[1] * v[0];
    };
    cross(f.Axis[1], f.Axis[2], f.Frac[0]);
    cross(f.Axis[2], f.Axis[0], f.Frac[1]);
    cross(f.Axis[0], f.Axis[1], f.Frac[2]);
    const double volume = f.Axis[0][0] * f.Frac[0][0] + f.Axis[0][1] * f.Frac[0][1] + f.Axis[0][2] * f.Frac[0][2];
    for (int k = 0; k < 3; ++k) {
        for (double& v : f.Frac[k]) v /= volume;
        f.Rho[k] = std::sqrt(f.Frac[k][0] * f.Frac[k][0] + f.Frac[k][1] * f.Frac[k][1] + f.Frac[k][2] * f.Frac[k][2]);
    }
    // In double from the positions as the job holds them, so that the frame
    // is the same whichever cell an atom is written in (up to the last bit
    // of a double): an asymmetric atom at x / SUPCEL, a supercell atom at
    // the image of its parent's position under its operator in its cell of
    // the supercell, (R x + t + cell) / SUPCEL, not its own rounded copy.
    const auto place = [&](const double g[3], Vec3d& cart, Vec3d& fr, Triple& shift) {
        for (int k = 0; k < 3; ++k) fr[std::size_t(k)] = Reduced(g[k], shift[std::size_t(k)]);
        for (int r = 0; r < 3; ++r)
            cart[std::size_t(r)] = fr[0] * f.Axis[0][r] + fr[1] * f.Axis[1][r] + fr[2] * f.Axis[2][r];
    };
    const auto& A = job.Asym_Atoms[std::size_t(iph)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(iph)].Atom;
    const auto& parent = job.Parent[std::size_t(iph)];
    const auto& gen = job.Gen_Operator[std::size_t(iph)];
    const auto& ops = job.SpGs[std::size_t(iph)].SymOp;
    f.A.resize(A.size()), f.A_Frac.resize(A.size()), f.A_Shift.resize(A.size());
    f.B.resize(B.size()), f.B_Frac.resize(B.size()), f.B_Shift.resize(B.size());
    for (std::size_t i = 0; i < A.size(); ++i) {
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = double(A[i].X[std::size_t(k)]) / n[std::size_t(k)];
        place(g, f.A[i], f.A_Frac[i], f.A_Shift[i]);
    }
    for (std::size_t j = 0; j < B.size(); ++j) {
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = double(B[j].X[std::size_t(k)]);
        const int i = j < parent.size() ? parent[j] : -1, op = j < gen.size() ? gen[j] : 0;
        if (i >= 0 && std::size_t(i) < A.size() && op >= 1 && std::size_t(op) <= ops.size()) {
            const auto& R = ops[std::size_t(op - 1)].Rotation;
            const auto& t = ops[std::size_t(op - 1)].Translation;
            double image[3], cell_of[3];
            bool found = true;
            for (int k = 0; k < 3; ++k) {
                image[k] = double(t[std::size_t(k)]);
                for (int q = 0; q < 3; ++q) image[k] += R[std::size_t(k)][std::size_t(q)] * double(A[std::size_t(i)].X[std::size_t(q)]);
                // The cell of the supercell the expansion put it in.
                cell_of[k] = std::round(g[k] * n[std::size_t(k)] - image[k]);
                found = found && std::fabs(g[k] * n[std::size_t(k)] - image[k] - cell_of[k]) < 1.0e-3;
            }
            if (found)
                for (int k = 0; k < 3; ++k) g[k] = (image[k] + cell_of[k]) / n[std::size_t(k)];
        }
        place(g, f.B[j], f.B_Frac[j], f.B_Shift[j]);
    }
}

void Make_Pair_Atoms(const Job& job, int iph, Pair_Atoms& atoms) {
    Make_Pair_Frame(job, iph, atoms.Frame);
    const Cell_Type& cell = job.Cells[std::size_t(iph)];
    const auto& M = cell.Cr_Orth_cel;
    const auto cart = [&](const std::array<float, 6>& u) {
        std::array<double, 9> out{};
        const double Um[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                double s = 0.0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        s += double(M[std::size_t(a)][std::size_t(k)]) * double(cell.rlengths[std::size_t(k)]) * Um[k][l] *
                             double(cell.rlengths[std::size_t(l)]) * double(M[std::size_t(b)][std::size_t(l)]);
                out[std::size_t(a * 3 + b)] = s;
            }
        return out;
    };
    // The supercell's atoms repeat a few tensors (one per atom and operator,
    // in every cell of the supercell): each made once, by the atom's last
    // one of equal U.
    const auto fill = [&](const std::vector<LTCX_Atom_Lists::Atom_Type>& list, std::vector<std::array<double, 9>>& U,
                          std::vector<char>& iso, std::vector<double>& biso, const std::vector<int>* key, int keys) {
        U.resize(list.size()), iso.resize(list.size()), biso.resize(list.size());
        std::vector<int> last(std::size_t(std::max(keys, 0)), -1);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int at = key && k < key->size() && (*key)[k] >= 0 && (*key)[k] < keys ? (*key)[k] : -1;
            const int seen = at >= 0 ? last[std::size_t(at)] : -1;
            if (seen >= 0 && list[std::size_t(seen)].Aniso == list[k].Aniso) U[k] = U[std::size_t(seen)];
            else U[k] = cart(list[k].Aniso);
            if (at >= 0) last[std::size_t(at)] = int(k);
            iso[k] = list[k].Thermal_Kind == "isotr";
            biso[k] = list[k].Biso;
        }
    };
    fill(job.Asym_Atoms[std::size_t(iph)].Atom, atoms.UA, atoms.Iso_A, atoms.Biso_A, nullptr, 0);
    // Keyed by parent and operator.
    const auto& parent = job.Parent[std::size_t(iph)];
    const auto& gen = job.Gen_Operator[std::size_t(iph)];
    const int nops = std::max(job.SpGs[std::size_t(iph)].Multiplicity, 1), nA = job.Asym_Atoms[std::size_t(iph)].N_Atoms;
    std::vector<int> key(parent.size(), -1);
    for (std::size_t j = 0; j < parent.size() && j < gen.size(); ++j)
        if (gen[j] >= 1 && gen[j] <= nops) key[j] = parent[j] * nops + gen[j] - 1;
    fill(job.Supercell_Atoms[std::size_t(iph)].Atom, atoms.UB, atoms.Iso_B, atoms.Biso_B, &key, nA * nops);
    atoms.Iso_B_Max = atoms.Row_B_Max = 0.0;
    for (std::size_t j = 0; j < atoms.UB.size(); ++j) {
        if (atoms.Iso_B[j]) atoms.Iso_B_Max = std::max(atoms.Iso_B_Max, atoms.Biso_B[j] * 0.012665148);
        atoms.Row_B_Max = std::max(atoms.Row_B_Max, Row_Bound(atoms.UB[j]));
    }
}

void Pair_Cells::Set(const Pair_Frame& frame, double edge) {
    std::copy(&frame.Axis[0][0], &frame.Axis[0][0] + 9, &axis_[0][0]);
    std::copy(&frame.Frac[0][0], &frame.Frac[0][0] + 9, &frac_[0][0]);
    std::copy(frame.Rho, frame.Rho + 3, rho_);
    const std::size_t n = frame.B.size();
    // Bins of about `edge` across each axis (its width between the faces),
    // never more bins than atoms.
    double fit[3];
    for (int k = 0; k < 3; ++k) fit[k] = rho_[k] > 0.0 ? 1.0 / (rho_[k] * std::max(edge, 1.0e-3)) : 1.0;
    for (int k = 0; k < 3; ++k) nb_[k] = int(std::clamp(std::floor(fit[k]), 1.0, 1024.0));
    while (double(nb_[0]) * nb_[1] * nb_[2] > double(std::max<std::size_t>(n, 1))) {
        const int k = int(std::max_element(nb_, nb_ + 3) - nb_);
        nb_[k] = std::max(1, nb_[k] / 2);
    }
    const std::size_t bins = std::size_t(nb_[0]) * std::size_t(nb_[1]) * std::size_t(nb_[2]);
    first_.assign(bins + 1, 0);
    std::vector<int> bin_of(n);
    for (std::size_t j = 0; j < n; ++j) {
        int b[3];
        for (int k = 0; k < 3; ++k) {
            const double v = frame.B_Frac[j][std::size_t(k)] * nb_[k];
            b[k] = v >= 0.0 && v < nb_[k] ? int(v) : 0;  // a position that is no number: any bin
        }
        bin_of[j] = (b[0] * nb_[1] + b[1]) * nb_[2] + b[2];
        ++first_[std::size_t(bin_of[j]) + 1];
    }
    for (std::size_t b = 0; b < bins; ++b) first_[b + 1] += first_[b];
    atom_.resize(n), x_.resize(n), y_.resize(n), z_.resize(n);
    std::vector<int> at(first_.begin(), first_.end() - 1);
    for (std::size_t j = 0; j < n; ++j) {
        const int m = at[std::size_t(bin_of[j])]++;
        atom_[std::size_t(m)] = int(j);
        x_[std::size_t(m)] = frame.B[j][0], y_[std::size_t(m)] = frame.B[j][1], z_[std::size_t(m)] = frame.B[j][2];
    }
    // Half the longest diagonal of a bin.
    half_ = 0.0;
    for (const int s1 : {-1, 1})
        for (const int s2 : {-1, 1}) {
            double d2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                const double c = axis_[0][r] / nb_[0] + s1 * axis_[1][r] / nb_[1] + s2 * axis_[2][r] / nb_[2];
                d2 += c * c;
            }
            half_ = std::max(half_, 0.5 * std::sqrt(d2));
        }
}

void Translation_Index::Set(const std::vector<Vec3f>& list) {
    for (int& h : half_) h = 0;
    for (const Vec3f& t : list)
        for (int k = 0; k < 3; ++k) half_[k] = std::max(half_[k], std::abs(int(t[std::size_t(k)])));
    const std::size_t n1 = std::size_t(2 * half_[1] + 1), n2 = std::size_t(2 * half_[2] + 1);
    index_.assign(std::size_t(2 * half_[0] + 1) * n1 * n2, -1);
    for (std::size_t l = 0; l < list.size(); ++l) {
        const Vec3f& t = list[l];
        index_[(std::size_t(int(t[0]) + half_[0]) * n1 + std::size_t(int(t[1]) + half_[1])) * n2 +
               std::size_t(int(t[2]) + half_[2])] = int(l);
    }
}

}  // namespace Pairwell
