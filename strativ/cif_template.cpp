// A template input file from a CIF file: the P1 cell (the atoms expanded by
// the group) cut along c into equal slabs, one layer type each, joined by
// stacking vectors with probability 1, with starting instrument and
// calculation settings.
#include <cmath>
#include <fstream>
#include <ostream>

#include "crystal/atoms_in_cell.hpp"
#include "formats/cif_reader.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

// Returns false after writing one error line to the job's console. The two argument checks come
// before the input is reset, so a bad argument leaves it as it was; a later failure leaves it
// reset or partly filled. The thickness is a fraction of the c axis, as it is compared with the
// fractional z of the atoms.
bool CIF_TO_INPUT_TEMPLATE(Strativ_Job& job, std::string_view cif_file, int n_layers, float thickness) {
    namespace SF = LTCX_Structure_Files;
    std::ostream& out = job.Console();
    const std::string name(LTCX_Text::Stripped(cif_file));
    auto refuse = [&](const std::string& why) {
        out << " => ERROR in " << name << ": " << why << '\n';
        return false;
    };
    if (n_layers < 1 || n_layers > Max_Layers)
        return refuse("the number of layer types must lie in 1.." + std::to_string(Max_Layers));
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values.
    if (!(thickness > 0.0f)) return refuse("the layer thickness must be positive");
    INIT_STACK_INPUT(job);
    STACK_INPUT& in = job.input;

    std::ifstream file(LTCX_Files::To_Path(name));
    if (!file) return refuse("the file cannot be opened");
    std::vector<std::string> lines;
    for (std::string line; LTCX_Lines::Get_Line(file, line);) lines.push_back(line);
    SF::Cell_Type cell;
    SF::Space_Group_Type spg;
    SF::Atom_List_Type asym, atoms;
    // The reader reports failure through shared error state, not a return value, so that state is
    // cleared before the call and tested right after it.
    SF::Init_Err_Files();
    SF::Read_CIF_Structure(lines, int(lines.size()), cell, spg, asym, {.file_name = name});
    if (SF::ERR_Files) return refuse(std::string(LTCX_Text::Trimmed(SF::ERR_Files_Mess)));
    if (asym.N_Atoms < 1) return refuse("no atoms");
    // The layers are stacked along c over an a, b net: c must stand normal
    // to both.
    if (std::fabs(cell.angles[0] - 90.0f) > 1.0e-3f || std::fabs(cell.angles[1] - 90.0f) > 1.0e-3f)
        return refuse("the cell angles alpha and beta must be 90 degrees for a stack of layers along c");
    LTCX_Atom_Lists::Expand_Atoms_In_Cell(spg, cell, asym, atoms, true);

    const double pi = 3.141592653589793;
    in.rad_code = 0;
    in.lambda = 1.54056f, in.lambda2 = 1.54439f, in.ratio = 0.5f;
    in.broadening_code = Pseudo_Voigt;
    in.cell_a = cell.lengths[0], in.cell_b = cell.lengths[1], in.cell_c = cell.lengths[2];
    // The CIF angle is in degrees, the input holds radians. Gamma may take any value, unlike alpha
    // and beta.
    in.cell_gamma = float(cell.angles[2] * pi / 180.0);
    in.u = 0.004133f, in.v = -0.007618f, in.w = 0.006255f;
    in.x = 0.018961f, in.Dg = 50000.0f, in.Dl = 50000.0f;
    in.Scale_Factor = 1.0f, in.Bckg_Level = 100.0f;
    in.point_group_text = "-1", in.point_group_code = 1;
    in.recursive = in.infinite_stack = in.trim_origin = true;
    in.n_layers = n_layers, in.n_fund_layers = n_layers;
    in.title = " Template from CIF file: " + name;
    for (int i = 0; i < n_layers; ++i) {
        in.layer_is_new[std::size_t(i)] = true;
        // Layers are numbered from 1 in these tables, and each one stands for itself: no slab is
        // declared a copy of another.
        in.layer_same_as[std::size_t(i)] = i + 1;
        in.layer_equiv[std::size_t(i)] = i + 1;
    }
    for (int k = 0; k < 4; ++k) job.extras.table_given[std::size_t(k)] = true;
    job.calc.opt_mode = Simulation, job.calc.calc_type = Powder;
    job.calc.thmin_sp = 10.0f, job.calc.thmax_sp = 120.0f, job.calc.step_sp = 0.01f;

    // The counts are raised atom by atom below, so they must start from zero.
    in.layer_n_atoms.fill(0);
    for (int a = 0; a < atoms.N_Atoms; ++a) {
        const auto& atom = atoms.Atom[std::size_t(a)];
        const float z = atom.X[2];
        for (int i = 0; i < n_layers; ++i) {
            // Slabs are half open, so an atom on a boundary goes to the upper one only: with a
            // thickness of 0.25, z = 0.25 falls in the second layer. An atom below 0 or at or
            // above n_layers * thickness enters no layer.
            if (!(float(i) * thickness <= z && z < float(i + 1) * thickness)) continue;
            const std::size_t L = std::size_t(i);
            const int n = ++in.layer_n_atoms[L];
            // The count is raised first, but this test stands before any write for the atom, so
            // the per-layer arrays are not overrun.
            if (n > Max_Atoms) return refuse("more than " + std::to_string(Max_Atoms) + " atoms in layer " + std::to_string(i + 1));
            const std::size_t A = std::size_t(n - 1);
            in.atom_name[L][A] = LTCX_Text::Fixed_Text(atom.Chem_Symbol, 4);
            in.atom_number[L][A] = n;
            in.atom_pos[L][A] = {atom.X[0], atom.X[1], atom.X[2]};
            in.atom_occ[L][A] = atom.Occ;
            in.atom_Biso[L][A] = 0.0f;
        }
    }
    // The reference atom of a layer: the lowest, the last listed of equals.
    std::vector<Vec3f> ref(static_cast<std::size_t>(n_layers));
    for (int i = 0; i < n_layers; ++i) {
        const std::size_t L = std::size_t(i);
        int best = 0;
        for (int a = 1; a < in.layer_n_atoms[L]; ++a)
            if (in.atom_pos[L][std::size_t(a)][2] <= in.atom_pos[L][std::size_t(best)][2]) best = a;
        // A copy, not a reference: the last loop shifts the positions in place, the reference atom
        // included, and still needs its old coordinates.
        ref[L] = in.atom_pos[L][std::size_t(best)];
    }
    for (int i = 0; i < n_layers; ++i) {
        // The layers form a closed chain: each goes to the next and the last back to the first. A
        // single layer follows itself.
        const std::size_t from = std::size_t(i), to = std::size_t((i + 1) % n_layers);
        in.alpha_ij[from][to] = 1.0f;
        for (int c = 0; c < 3; ++c) in.R_ij[from][to][std::size_t(c)] = ref[to][std::size_t(c)] - ref[from][std::size_t(c)];
        // The step from the last layer to the first crosses into the next cell, so one whole c is
        // added. With reference atoms at z = 0.1 and 0.6 the steps are 0.5 and 0.1 - 0.6 + 1 =
        // 0.5, together one cell. A single layer gets the vector (0, 0, 1).
        if (i == n_layers - 1) in.R_ij[from][to][2] += 1.0f;
    }
    // Positions in the form the writer takes (times 2 pi), each layer's
    // reference atom at the origin.
    const float two_pi = float(2.0 * pi);
    for (int i = 0; i < n_layers; ++i) {
        const std::size_t L = std::size_t(i);
        for (int a = 0; a < in.layer_n_atoms[L]; ++a)
            for (int c = 0; c < 3; ++c) {
                float& p = in.atom_pos[L][std::size_t(a)][std::size_t(c)];
                // An atom at z = 0.35 over a reference at 0.10 becomes 0.25 * 2 pi, about 1.571.
                // The stacking vectors are not scaled and stay in cell fractions.
                p = (p - ref[L][std::size_t(c)]) * two_pi;
            }
    }
    return true;
}

}  // namespace Strativ
