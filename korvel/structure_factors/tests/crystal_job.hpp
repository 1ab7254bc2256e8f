// A one-phase, one-pattern job for the structure-factor tests: the space
// group from the library, atoms and user species as the control file gives
// them, the species set up as in a run, work arrays for a few hundred
// reflections.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_job.hpp"
#include "formats/element_tables.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/structure_factors.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel::Testing {

// An atom starts fully weighted, with zero biso and beta and n_t 0. Set_Atom copies beta and n_t
// without checking one against the other, so a test that fills beta by hand has to set n_t too, as
// Read_Reference does.
struct Test_Atom {
    std::string label, typ;
    double x = 0, y = 0, z = 0, biso = 0, occ = 1;
    std::array<double, 6> beta{};
    int n_t = 0;
};

// The constructor of Crystal_Job puts fp in Value1 and fpp in Value2 of the pattern's species
// entry; coeff goes over unchanged.
struct Test_Species {
    std::string name;
    std::array<float, 9> coeff{};
    float fp = 0, fpp = 0;
};

struct Reference_Reflection {
    int h = 0, k = 0, l = 0;
    std::complex<double> F, Fm;   // F(h), F(-h)
};

struct Reference_Structure {
    std::string name, radiation, group;
    std::array<double, 6> cell{};
    std::vector<Test_Species> species;
    std::vector<Test_Atom> atoms;
    std::vector<Reference_Reflection> refl;
};

// Each line is handled by its first word, so blank lines and unknown words are passed over. A file
// that cannot be opened gives an empty list, not an error; callers should check that they got
// structures.
inline std::vector<Reference_Structure> Read_Reference(const std::string& path) {
    std::ifstream in(path);
    std::vector<Reference_Structure> all;
    std::string line;
    Reference_Structure cur;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "structure") {
            // A fresh record, or the atoms, species and reflections of the previous block would
            // carry over into this one.
            cur = Reference_Structure{};
            s >> cur.name >> cur.radiation;
        } else if (key == "group") {
            // The symbol can hold blanks, so the rest of the line is taken: "P 1" read with >>
            // would stop at "P".
            std::getline(s >> std::ws, cur.group);
        } else if (key == "cell") {
            for (double& v : cur.cell) s >> v;
        } else if (key == "species") {
            Test_Species sp;
            s >> sp.name;
            for (float& c : sp.coeff) s >> c;
            s >> sp.fp >> sp.fpp;
            cur.species.push_back(sp);
        } else if (key == "atom") {
            Test_Atom a;
            s >> a.label >> a.typ >> a.x >> a.y >> a.z >> a.biso >> a.occ;
            cur.atoms.push_back(a);
        } else if (key == "beta") {
            std::string label;
            s >> label;
            // Only atoms already read are searched, so a beta line must follow its atom line.
            // Labels must be unique within a structure, since the first match uses up the six
            // numbers.
            for (Test_Atom& a : cur.atoms)
                if (a.label == label) {
                    for (double& b : a.beta) s >> b;
                    a.n_t = 2;
                }
        } else if (key == "refl") {
            Reference_Reflection r;
            double a, b, c, d;
            s >> r.h >> r.k >> r.l >> a >> b >> c >> d;
            r.F = {a, b};
            r.Fm = {c, d};
            cur.refl.push_back(r);
        } else if (key == "end") {
            // A structure reaches the result only here; a block without its end line is left out.
            all.push_back(cur);
        }
    }
    return all;
}

// (sin(theta)/lambda)^2 = H.G*.H / 4 from the cell, in double precision.
inline double Sin_Theta_Over_Lambda_Sq(const std::array<double, 6>& c, double h, double k, double l) {
    // The cell is a, b, c, then alpha, beta, gamma in degrees.
    const double d2r = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
    // The direct metric tensor: element ij is the dot product of cell edges i and j.
    const double G[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                            {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                            {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
    // The determinant is the squared cell volume, so it is zero for a cell left at zeros and the
    // division below then gives no number.
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                       G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices give each cofactor its sign without a separate factor. For i = 0, j =
            // 1 the product is G[2][1] G[0][2] - G[2][2] G[0][1], already the negated minor.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            R[i][j] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
        }
    const double H[3] = {h, k, l};
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += H[i] * R[i][j] * H[j];
    // The sum is 1/d squared, and sin(theta)/lambda is 1/(2d). A cubic cell of edge 4 with
    // reflection 1 0 0 gives 1/16 in the sum and 1/64 here.
    return s / 4.0;
}

// Owns both the job state and the workspace. Args hands out a pointer to ws, so its result must
// not outlive this object. The constructor leaves cell at zeros; a test fills it before calling
// Args.
struct Crystal_Job {
    Job_State job;
    Stfac_Workspace ws;
    std::array<double, 6> cell{};

    // job_code: 0 X-rays, 1 neutrons, 4 electrons.
    // With set_up false the species are left for the test to set up (after
    // Open_Listing, or to see it stop).
    Crystal_Job(const std::string& group, const std::vector<Test_Atom>& atoms, const std::vector<Test_Species>& species,
                int job_code, int max_reflections = 600, bool set_up = true) {
        // The limits have to stand in the job before ALLOCATE_WORK_ARRAYS, which receives nothing
        // else.
        job.dims.NumPATT = 1;
        job.dims.MaxPOINT = 1000;
        job.dims.MaxREFLX = max_reflections;
        job.dims.MaxOVERL = 10;
        job.dims.MaxPARAM = 200;
        ALLOCATE_WORK_ARRAYS(job);
        Bind_Default_Routines(job);   // the routines a run binds (the rigid-body set-up, ...)
        LTCX_Element_Tables::Set_Element_Table();
        LTCX_Element_Tables::Set_Anomalous_Table();
        LTCX_Element_Tables::Set_Xray_Form_Table();
        LTCX_Element_Tables::Set_Magnetic_Form_Tables();
        job.kvc.Nph = 1;
        Pattern_Entry& p = job.patt.pattern[0];
        p.Job = job_code;
        p.Nsc = int(species.size());
        p.Scatt.assign(species.size(), Scatt_Factor{});
        // Only codes 1 and 3 keep the species names as given; the others pass them through L_Case.
        const bool neutron = job_code == 1 || job_code == 3;
        for (std::size_t k = 0; k < species.size(); ++k) {
            Scatt_Factor& s = p.Scatt[k];
            s.Value1 = species[k].fp;
            s.Value2 = species[k].fpp;
            s.Type = 0;
            s.Coeff = species[k].coeff;
            p.Scatt_Names[k] = neutron ? species[k].name : LTCX_String_Utilities::L_Case(species[k].name);
        }
        Set_Group(group);
        Phase_Entry& ph = job.phase.phase[0];
        ph.Nat = int(atoms.size());
        Phase_Pattern_Entry& pp = job.phase.In_Pattern(1, 1);
        pp.Jtyp = job_code;
        pp.Contribution = 1;
        for (std::size_t j = 0; j < atoms.size(); ++j) Set_Atom(int(j) + 1, atoms[j]);
        Size_Stfac_Workspace(ws, 64, 192);
        // Last, because it reads the species count, the job code and the atom count stored above.
        if (set_up) Set_Up_Species();
    }
    // Counts and codes are read from the job at the time of the call, so changes made after
    // construction with set_up false take effect. The absolute values let a signed code through:
    // Job -1 is passed as 1.
    void Set_Up_Species(int iwave = 0) {
        const Pattern_Entry& p = job.patt.pattern[0];
        LOAD_USER_SPECIES(job, 1);
        SET_SCATT_FACTORS(job, 1, 1, job.phase.phase[0].Nat, std::abs(p.Nsc), iwave, std::abs(p.Job));
    }
    // The listing (job.out) and summary in the current folder; messages recorded.
    Recording_Hooks* Open_Listing() {
        // Recording starts before the files are opened, so messages from the opening are caught
        // too.
        Recording_Hooks* hooks = Record_Messages(job);
        job.shell.CODEFIL[0] = "job";
        OPEN_RUN_FILE(job, 2, 0, 1);
        return hooks;
    }
    std::string Listing() {
        return Channel_Text(job, 7);
    }

    void Set_Group(const std::string& symbol) {
        auto& g = job.crystal.phase[0].SpG;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
        Phase_Entry& ph = job.phase.phase[0];
        // As the phase reader keeps them: operators that differ by a centring
        // once, and with the centre at the origin one of each pair.
        ph.Cen = std::max(g.Centre_Code, 1);
        // With Multiplicity 8, Num_Lattice 2 and Cen 2 this keeps 2 operators; F_Mult is then 4
        // and Fsq_Mult 16, which restore the weight of those left out.
        ph.Nsym = g.Multiplicity / std::max(g.Num_Lattice, 1) / (ph.Cen == 2 ? 2 : 1);
        ph.F_Mult = float(g.Num_Lattice * ph.Cen);
        ph.Fsq_Mult = (g.Num_Lattice * ph.Cen) * (g.Num_Lattice * ph.Cen);
        // Anything cached for phase 1 was built with the previous operators.
        Clear_Structure_Cache(job, 1);
    }
    // The reader's form of the operators: signed rows of the rotation table.
    void Tabulate_Operators() {
        // Not called by the constructor. Call it after Set_Group, and again after every change of
        // group, since Set_Group leaves these two lists alone.
        auto& cr = job.crystal.phase[0];
        cr.Op_Index.clear();
        cr.Op_Trans.clear();
        for (int s = 0; s < job.phase.phase[0].Nsym; ++s) {
            const auto& op = cr.SpG.SymOp[std::size_t(s)];
            // The search is limited to rows 25 to 36 for a hexagonal group and 1 to 24 otherwise.
            cr.Op_Index.push_back(LTCX_Crystallographic_Symmetry::SearchOp(op.Rotation, cr.SpG.Is_Hexagonal ? 25 : 1,
                                                                            cr.SpG.Is_Hexagonal ? 36 : 24));
            cr.Op_Trans.push_back(op.Translation);
        }
        Clear_Structure_Cache(job, 1);
    }

    // j counts from 1, while the label and species arrays count from 0. Nat and the phase cache
    // are not touched here.
    void Set_Atom(int j, const Test_Atom& a) {
        Atom_Tables& at = job.atoms;
        at.Label[std::size_t(j - 1)] = a.label;
        at.Species[std::size_t(j - 1)] = a.typ;
        at.N_t[std::size_t(j - 1)] = a.n_t;
        Value(j, 1) = float(a.x);
        Value(j, 2) = float(a.y);
        Value(j, 3) = float(a.z);
        Value(j, 4) = float(a.biso);
        Value(j, 5) = float(a.occ);
        // The six beta values take slots 13 to 18.
        for (int q = 0; q < 6; ++q) Value(j, 13 + q) = float(a.beta[std::size_t(q)]);
    }
    float& Value(int atom, int slot) { return job.atoms.value[Atom_Tables::Index(atom, slot)]; }
    // Refines slot q of an atom as parameter p with multiplier m.
    void Refine(int atom, int slot, int p, float m = 1.0f) {
        // Slots given the same p share one parameter, each with its own multiplier. The parameter
        // count only grows, so p = 3 alone makes it 3.
        job.atoms.number[Atom_Tables::Index(atom, slot)] = p;
        job.atoms.code[Atom_Tables::Index(atom, slot)] = m;
        job.codes.NUM_LSQ_PARAMS = std::max(job.codes.NUM_LSQ_PARAMS, p);
    }

    Stfac_Args Args(int iref, double h, double k, double l, std::span<float> deriv = {}) {
        Stfac_Args a = Phase_Args(job, 1, 1);
        a.IREF = iref;
        a.HKL = {float(h), float(k), float(l)};
        a.SS = float(Sin_Theta_Over_Lambda_Sq(cell, h, k, l));
        a.work = &ws;
        a.DERIV = deriv;
        return a;
    }
    // The phase is prepared on each call, ahead of the kernel, so a cleared cache is rebuilt
    // before use.
    float F2(const Stfac_Args& a) {
        PREPARE_STFAC_PHASE(job, 1);
        float f2 = 0;
        STFAC_CRYSTAL(job, a, f2);
        return f2;
    }
    // Reads the work arrays for phase 1, so F2 must have run with the same iref, which counts from
    // 1.
    std::complex<double> F(int iref) const {
        return {job.work.refl.ASFA(std::size_t(iref - 1), 0), job.work.refl.BSFA(std::size_t(iref - 1), 0)};
    }
};

// dF2/dv by five-point central differences in a value v of the job's tables,
// phase 1's cache rebuilt for each F2 (f2(), without derivatives); v restored.
template <typename F2_Of>
double Five_Point_In(Job_State& job, float& v, double step, F2_Of f2) {
    const float keep = v;
    auto at = [&](double x) {
        // The value is stored as a float, so the step must be well above float spacing, about 1e-7
        // near 1.
        v = float(x);
        Clear_Structure_Cache(job, 1);
        return double(f2());
    };
    // The four calls may run in any order, as each sets v and clears the cache itself. For f = v
    // squared at v = 1 and step 0.1: (0.64 - 6.48 + 9.68 - 1.44) / 1.2 = 2.
    const double d = (at(keep - 2 * step) - 8 * at(keep - step) + 8 * at(keep + step) - at(keep + 2 * step)) /
                     (12 * step);
    // Value first, then cache, so that the next F2 does not use tables built for a displaced v.
    v = keep;
    Clear_Structure_Cache(job, 1);
    return d;
}

}  // namespace Korvel::Testing
