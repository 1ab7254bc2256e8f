// The single-crystal job of the run and program tests: the control file
// and the intensity file of cctbx's F2 of a P 1 21/c 1 crystal of 12 atoms
// (tools/gen_intint_refinement_reference.py), started from displaced
// positions, B and scale.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

// Holds an atom as the reference file gives it. Write_Sx_Job displaces a copy, so these values
// stay the undisplaced ones to compare a result with.
struct Atom {
    std::string label, element;
    double x, y, z, b;
};

// Formats one record and ends it with a newline. The text is cut at 255 characters, and the
// arguments go through C varargs, so a std::string has to be passed as c_str().
inline std::string Line(const char* fmt, auto... v) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, v...);
    return std::string(buf) + "\n";
}

// `nobs` counts the records written, not the reflections: a twinned job writes two per reflection.
struct Sx_Fixture {
    std::vector<Atom> atoms;
    int nobs = 0;
};

// Writes sx.int and sx.kvc of the cctbx crystal, started from displaced
// positions (the true ones when `displaced` is false); `prf` sets Prf and
// Kvc (the control file written back).
inline Sx_Fixture Write_Sx_Job(bool prf, bool twin = false, bool displaced = true) {
    Sx_Fixture fx;
    auto& atoms = fx.atoms;
    int& nobs = fx.nobs;
    std::ifstream ref(std::string(KORVEL_SOURCE_ROOT) + "/korvel/single_crystal/tests/data/intint_refinement.txt");
    std::string records, species = "! Additional scattering factors for Pattern#  1\n";
    for (std::string l; std::getline(ref, l);) {
        std::istringstream s(l);
        std::string key;
        s >> key;
        if (key == "species") {
            // cctbx's coefficients, without dispersion: the user species of the run.
            std::string name;
            s >> name;
            species += name + "   0.00000   0.00000   0\n";
            for (int c = 0; c < 9; ++c) {
                double v;
                s >> v;
                // Line ends its text with a newline; keeping 12 characters drops it, so the nine
                // coefficients stay on one row. 2.31 becomes 2.310000, right-aligned in 12
                // columns.
                species += Line("%12.6f", v).substr(0, 12);
            }
            species += "\n";
        } else if (key == "atom") {
            Atom a;
            double occ;
            s >> a.label >> a.element >> a.x >> a.y >> a.z >> a.b >> occ;
            atoms.push_back(a);
        } else if (key == "obs") {
            int h, k, l2;
            double f2, sig, truth;
            s >> h >> k >> l2 >> f2 >> sig >> truth;
            // Both records of a twin carry the same indices and share the intensity: f2 = 100 with
            // sig = 2 gives 70 and 1.4 under code 1, 30 and 0.6 under code 2.
            if (twin) {
                // Two domains of fractions 0.7 and 0.3 (codes 1 and 2).
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, 0.7 * f2, 0.7 * sig, 1);
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, 0.3 * f2, 0.3 * sig, 2);
                nobs += 2;
            } else {
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, f2, sig, 1);
                ++nobs;
            }
        }
    }
    // The format in the second line has to match the records built above: three indices of width
    // 4, two reals of width 14 and the code of width 4. The temporary stream closes at the end of
    // the statement, which completes the file.
    std::ofstream("sx.int") << "cctbx F2 of a P 1 21/c 1 crystal\n(3i4,2f14.4,i4,3f8.4)\n!  Lambda  Itypdata  iPow\n  0.7107  0  0\n"
                            << records;
    // The fixed counts have to agree with what is filled in: Nat is 12, so the reference must
    // supply 12 atoms. The 49 refined parameters are 12 times 4 (x, y, z, Biso) and one scale; a
    // twin adds a second scale and makes 50.
    std::string t = "COMM single-crystal refinement of cctbx intensities\n"
                    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                    "   0   7   1   0   0   4   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
                    "!\n!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                    "   0   0   1   0" + std::string(prf ? "   1" : "   0") + "   0   0   0   0" + std::string(prf ? "   1" : "   0") +
                    "   0   0   0   0   0   0   0\n"
                    "!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
                    " 30  0.01  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000\n"
                    + species +
                    "!\n      " + std::string(twin ? "50" : "49") + "    !Number of refined parameters\n"
                    "!-------------------------------------------------------------------------------\n"
                    "!  Data for PHASE number:   1\n"
                    "!-------------------------------------------------------------------------------\n"
                    "Test crystal\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
                    "  12   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   7   1\n"
                    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                    "   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    0      0      0      " +
                    std::string(twin ? "2" : "0") + "\n"
                    "P 1 21/c 1           <--Space group symbol\n"
                    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    int p = 0;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        Atom a = atoms[j];
        const int jj = int(j) + 1;
        double* c[3] = {&a.x, &a.y, &a.z};
        // The shift goes to y, z and x in turn with alternating sign: atom 1 gets y + 0.02, atom 2
        // z - 0.02, atom 3 x + 0.02. `c` points into the copy `a`, so the fixture is untouched.
        if (displaced) *c[jj % 3] += jj % 2 ? 0.02 : -0.02;
        t += Line("%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0", a.label.c_str(), a.element.c_str(), a.x, a.y,
                  a.z, a.b + (displaced ? 0.3 : 0.0), 1.0);
        // A code is ten times the parameter number plus one: atom 1 (p = 0) gets 11, 21, 31 and
        // 41, atom 12 (p = 44) 451 to 481. The occupancy has code 0 and is not among the refined
        // parameters.
        t += Line("               %9.2f%9.2f%9.2f%9.2f%9.2f", 10.0 * (p + 1) + 1, 10.0 * (p + 2) + 1, 10.0 * (p + 3) + 1,
                  10.0 * (p + 4) + 1, 0.0);
        p += 4;
    }
    // The scale codes carry on from the 48 atom parameters: 491 is number 49, 501 is number 50.
    // The start scales are the same whether or not the atoms are displaced.
    t += "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale\n"
         + std::string(twin ? "   1.20000    0.50000    0.00000    0.00000    0.00000    0.00000\n"
                              "    491.00     501.00       0.00       0.00       0.00       0.00\n"
                            : "   1.20000    0.00000    0.00000    0.00000    0.00000    0.00000    1\n"
                              "    491.00       0.00       0.00       0.00       0.00       0.00\n") +
         "!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0\n"
         "      0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
         "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
         "   7.123000   9.348000  10.477000  90.000000 105.200000  90.000000\n"
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "      0.00       0.00       0.00       0.00       0.00\n";
    std::ofstream("sx.kvc") << t;
    return fx;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string Slurp(const std::string& name) {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace Korvel::Testing
