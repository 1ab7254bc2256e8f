// Whole runs of Valdris on small structures.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include "run_fixture.hpp"

using namespace Valdris_Test;
namespace fs = std::filesystem;

TEST(ValdrisRun, MgOBondValenceSums) {
    Work_Dir w("mgo");
    w.Copy("mgo.lcf");
    const auto r = Run_Valdris_In({"mgo.lcf"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = Read_File("mgo.bvs");
    EXPECT_NE(lst.find("                      ====== PROGRAM VALDRIS ======"), std::string::npos);
    EXPECT_NE(lst.find(" => Content of the input file: \n\n          TITLE MgO rock salt\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" => Summary of BVS in File: mgo_sum.bvs"), std::string::npos);
    EXPECT_NE(lst.find(" => CPU-time: "), std::string::npos);
    // 6 exp((1.693 - 2.106)/0.37) = 1.965
    const std::string sum = Read_File("mgo_sum.bvs");
    ASSERT_FALSE(sum.empty());
    EXPECT_NE(sum.find("1.965"), std::string::npos) << sum;
    // The summary is copied to the console, as it stands in the file.
    EXPECT_NE(r.console.find(sum), std::string::npos);
    EXPECT_NE(r.console.find(" => Treating file #:    1  -> mgo.lcf"), std::string::npos);
    EXPECT_NE(r.console.find(" => TOTAL CPU-time: "), std::string::npos);
    EXPECT_TRUE(fs::exists("mgo_gen.cif"));
}

TEST(ValdrisRun, PairsWithoutParametersAreNamedAndGiveNoSums) {
    // No table holds Pb2+-Te2-: the run names the pair, writes no sums, no
    // d0 of 0 and no GII, and fails.
    Work_Dir w("pbte");
    const std::string structure = "TITLE PbTe rock salt\nCELL 6.46 6.46 6.46 90 90 90\nSPGR F m -3 m\n"
                                  "ATOM Pb1 Pb2+ 0 0 0 1.0 0.020833\nATOM Te1 Te2- 0.5 0.5 0.5 1.0 0.020833\n"
                                  "DMAX 3.5, 3.5\n";
    w.Write("pbte.lcf", structure);
    auto r = Run_Valdris_In({"pbte.lcf"});
    EXPECT_EQ(r.status, 1);
    const std::string lst = Read_File("pbte.bvs");
    EXPECT_NE(lst.find(" => No bond-valence parameters for the pairs: PB+2-TE-2\n"), std::string::npos) << lst;
    EXPECT_NE(r.console.find(" => No bond-valence parameters for the pairs: PB+2-TE-2\n"), std::string::npos);
    EXPECT_EQ(lst.find("d0= 0.000"), std::string::npos);
    EXPECT_EQ(lst.find("Global Instability Index"), std::string::npos);
    EXPECT_FALSE(fs::exists("pbte_sum.bvs"));
    // Given on a BVPAR line the pair is used: six Te at a/2 = 3.23 A give
    // 6 exp((2.9 - 3.23)/0.37) = 2.459.
    // B0 left out is the usual 0.37: the same sum.
    for (const char* line : {"BVPAR Pb+2 Te-2 2.9 0.37\n", "BVPAR Pb+2 Te-2 2.9\n"}) {
        fs::remove("pbte_sum.bvs");
        w.Write("pbte.lcf", structure + line);
        r = Run_Valdris_In({"pbte.lcf"});
        EXPECT_EQ(r.status, 0) << line << r.console;
        EXPECT_NE(Read_File("pbte_sum.bvs").find("2.459"), std::string::npos) << line << Read_File("pbte_sum.bvs");
    }
}

TEST(ValdrisRun, MapsAskForThePairsTheSumsAskFor) {
    // No table holds Ag+-Se2-: a map of Ag+ in BiAgSeO is refused as the
    // sums are, the pair named, no map written (the numbers of a map with
    // the pair given: bond_valence_sums_reference.py).
    Work_Dir w("biagseo");
    const std::string structure =
        "TITLE BiAgSeO\nCELL 3.97 3.97 9.10 90 90 90\nSPGR P 4/n m m:2\n"
        "ATOM Bi1 Bi3+ 0.25 0.25 0.137 1.0 0.125\nATOM Ag1 Ag1+ 0.75 0.25 0.5 1.0 0.125\n"
        "ATOM Se1 Se2- 0.25 0.25 0.675 1.0 0.125\nATOM O1 O2- 0.75 0.25 0.0 1.0 0.125\n";
    struct Case {
        std::string lines, lost;
    };
    for (const Case& c : {Case{"MAP 10 10 20 Ag1+ 4.0\n", "no bond-valence map is calculated"},
                          Case{"BVEL 10 10 20 Ag1+ 4.0\nBVELPAR Bi+3 Se-2 6.0 2.70 6.0 0.50 2.90 1.80\n",
                               "no energy landscape is calculated"}}) {
        w.Write("biagseo.lcf", structure + c.lines);
        const auto r = Run_Valdris_In({"biagseo"});
        EXPECT_EQ(r.status, 1) << c.lines;
        const std::string lst = Read_File("biagseo.bvs");
        const auto at = lst.find(" => No bond-valence parameters for the pairs: ");
        ASSERT_NE(at, std::string::npos) << lst;
        const std::string head = lst.substr(at, lst.find('\n', at) - at);
        EXPECT_NE(head.find("AG+1-SE-2"), std::string::npos) << head;
        EXPECT_NE(lst.find(c.lost, at), std::string::npos) << lst.substr(at);
        EXPECT_NE(r.console.find(head), std::string::npos);
        EXPECT_EQ(lst.find("d0= 0.000"), std::string::npos);
        EXPECT_FALSE(fs::exists("biagseo.map"));
        EXPECT_FALSE(fs::exists("biagseo_bvs.pgrid"));
    }
    // In a list the other structures are treated, and the run ends in error.
    w.Copy("mgo.lcf");
    w.Write("biagseo.lcf", structure + "MAP 10 10 20 Ag1+ 4.0\n");
    w.Write("jobs.buf", "mgo.lcf\nbiagseo.lcf\n");
    const auto r = Run_Valdris_In({"jobs.buf"});
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(Read_File("mgo.bvs").find(" => Summary of BVS in File: mgo_sum.bvs"), std::string::npos);
    EXPECT_NE(r.console.find(" => Continuing with the next file ..."), std::string::npos);
}

TEST(ValdrisRun, AnEnergyLandscapeThatCannotBeFormedEndsTheRunInError) {
    // PuO2 (fluorite) with Li+ moving and BVELPAR lines for every pair: the
    // tables hold no principal quantum number for Pu, so the Coulomb term of
    // Li+ against Pu4+ has no value and no landscape is made.
    Work_Dir w("puo2");
    w.Write("puo2.lcf", "TITLE PuO2\nCELL 5.396 5.396 5.396 90 90 90\nSPGR F m -3 m\n"
                        "ATOM Pu1 Pu4+ 0 0 0 0.5 0.020833\nATOM O1 O2- 0.25 0.25 0.25 0.5 0.041667\n"
                        "BVEL 10 10 10 Li+1 4.0\n"
                        "BVELPAR Li+1 O-2 4.0 1.17 4.0 0.98 1.94 2.00\n"
                        "BVELPAR Pu+4 O-2 8.0 2.10 8.0 1.10 2.34 1.90\n");
    const auto r = Run_Valdris_In({"puo2"});
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("No principal quantum number for species PU+4: the Coulomb term cannot be formed"),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find(" => PROGRAM VALDRIS finished in error!"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Normal End"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("puo2_bvel.pgrid"), std::string::npos) << r.console;
    EXPECT_FALSE(fs::exists("puo2_bvel.pgrid"));
    EXPECT_EQ(Read_File("puo2.bvs").find("Normal End"), std::string::npos);
}

TEST(ValdrisRun, DmaxWithOneNumberIsTheCutoff) {
    // Cs2AgBiBr6: Cs-Br is 3.98 A, beyond the default 3.2 A. With "DMAX 4.3"
    // every Cs has its twelve Br (the sums against numpy:
    // bond_valence_sums_reference.py).
    Work_Dir w("dmax");
    w.Write("cabb.lcf", "TITLE Cs2AgBiBr6\nCELL 11.2711 11.2711 11.2711 90 90 90\nSPGR F m -3 m\n"
                        "ATOM Cs1 Cs1+ 0.25 0.25 0.25 1.0 0.041667\nATOM Ag1 Ag1+ 0.5 0.5 0.5 1.0 0.020833\n"
                        "ATOM Bi1 Bi3+ 0 0 0 1.0 0.020833\nATOM Br1 Br1- 0.2508 0 0 1.0 0.125\nDMAX 4.3\n"
                        "BVPAR Ag+1 Br-1 2.22 0.37\nBVPAR Bi+3 Br-1 2.62 0.37\n");
    const auto r = Run_Valdris_In({"cabb"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = Read_File("cabb.bvs");
    EXPECT_EQ(lst.find("non-coordinated"), std::string::npos) << lst;
    const std::string sum = Read_File("cabb_sum.bvs");
    EXPECT_NE(sum.find("\n    Cs1      12.00  3.98"), std::string::npos) << sum;
}

TEST(ValdrisRun, SizesBeyondWhatARunHoldsAreRefusedAtTheirLine) {
    // mgo.lcf with damaged instructions: nothing is searched or allocated.
    Work_Dir w("sizes");
    const std::string mgo = Read_File(std::string(KORVEL_TEST_DATA) + "/mgo.lcf");
    struct Case {
        std::string line, message;
    };
    for (const Case& c : {Case{"DMAX 1e30, 2.9", "The distances of DMAX must lie above 0 and up to 30 angstroms"},
                          Case{"DMAX -1, 2.9", "The distances of DMAX"},
                          Case{"MAP 999999999 2 2 Li+1 4.0 0.1", "The map divisions must be 1 to 1000"},
                          Case{"BVEL 1000 1000 1000 Li+1 4.0 0.1", "1000000000 points, above the limit of 100000000"},
                          Case{"MAP 40 40 40 Li+1 1e9 0.1", "The distance cutoff of the map"},
                          // Beyond single precision: refused, never a default or an infinity.
                          Case{"DMAX 1e300, 2.9", "The value 1E300 lies beyond single precision"},
                          Case{"TOL 1e39", "The value 1E39 lies beyond single precision"},
                          Case{"MAP 40 40 40 Li+1 4.0 -1e300", "The value -1E300 lies beyond single precision"},
                          // Not the defaults with a blank species ("The Atom has not charge").
                          Case{"BVEL 103 60 47 Li+1 10x00 3.00", "The numbers of the BVEL line cannot be read"},
                          // A user's parameters: read at their line, whatever table they would complete.
                          Case{"BVPAR Mg+2 O-2 inf 0.37", "The numbers of the BVPAR line cannot be read"},
                          Case{"BVPAR Mg+2 O-2 1.693 0.3x7", "The numbers of the BVPAR line cannot be read"},
                          Case{"BVPAR Mg+2 O-2 2147483648 0.37", "The d0 of the BVPAR line must lie above 0"},
                          Case{"BVPAR Mg+2 O-2 1.693 1e-45", "The B0 of the BVPAR line must lie from 0.1 to 5"},
                          Case{"BVPAR Mg+2 O-2", "The BVPAR line needs its cation, anion, d0"},
                          Case{"BVPAR Mg+2 F-1 1.693 0.37", "The species F-1 of the BVPAR line is not one"},
                          Case{"BVPAR Mg2+ O2- 1.693 0.37",
                               "The species MG2+ of the BVPAR line is not one of the structure's (MG+2, O-2)"},
                          Case{"BVPAR Mg+2 Mg+2 1.693 0.37", "The BVPAR line must name a cation and an anion"},
                          Case{"BVELPAR Mg+2 O-2 6 1.693 5.0 0.5 2.0 nan", "numbers of the BVELPAR line cannot be"},
                          Case{"BVELPAR Mg+2 O-2 6 1.693 5.0 1e39 2.0 2.0", "The value 1E39 lies beyond single"},
                          Case{"BVELPAR Mg+2 O-2 6 1.693 5.0 0.5 2.0 9e18", "The alpha of the BVELPAR line"},
                          // Windows no landscape has: stars in the listing, a climb of 4e9 steps.
                          Case{"PERCOLATION 2147483648", "The energy of PERCOLATION must lie above 0"},
                          Case{"MAP 20 20 20 Li+1 4.0 2147483648", "The Delta of MAP must lie from 0 to 100"},
                          Case{"TOL 9e18", "The tolerance of TOL must lie from 0 to 100 percent"},
                          // The species was cut to four characters: LI+9 in silence.
                          Case{"MAP 20 20 20 LI+9e18 4.0", "The test ion LI+9E18 of the MAP line is no species"},
                          Case{"BVEL 20 20 20 LI 4.0", "The test ion LI of the BVEL line is no species"},
                          // A bond rule for the VESTA file that does not read.
                          Case{"KVW_CMD CONN MG O 0 nan", "The KVW_CMD line cannot be used: "},
                          Case{"KVW_CMD BOX -0.1 1.1 -0.1 inf -0.1 1.1", "The KVW_CMD line cannot be used: the box '-0.1 1.1"}}) {
        w.Write("mgo.lcf", mgo + c.line + "\n");
        const auto r = Run_Valdris_In({"mgo.lcf"});
        EXPECT_EQ(r.status, 1) << c.line;
        const std::size_t at = r.console.find(c.message);
        EXPECT_NE(at, std::string::npos) << c.line << "\n" << r.console;
        EXPECT_NE(r.console.find(" (file mgo.lcf, line 6)\n", at), std::string::npos) << c.line;
    }
}

TEST(ValdrisRun, DamagedAtomLinesAreRefusedAtTheirLine) {
    // A line of bytes that no text holds where O1 stood, and O1 written
    // twice (a thousand copies took 11 s and a listing of millions of
    // lines), or again on a lattice image of its place; a site shared by
    // two species, or split between two partial atoms, is a structure.
    Work_Dir w("atoms");
    const std::string mgo = Read_File(std::string(KORVEL_TEST_DATA) + "/mgo.lcf");
    const std::string o1 = "ATOM O1 O2- 0.5 0.5 0.5 0.40 0.020833";
    struct Case {
        std::string replacement, message;  // no message: the run ends well
    };
    std::string copies = o1;
    for (int k = 0; k < 1000; ++k) copies += "\n" + o1;
    const std::string again =
        "of the same species (line 5) and fills it beyond the whole site: an atom written twice is no structure "
        "(mgo.lcf, line 6)";
    for (const Case& c :
         {Case{std::string("\x07\x1b\xff\x01 O1 \x02", 10), "The file holds bytes that are no text (mgo.lcf, line 5)"},
          Case{copies, "The atom O1 stands on the place of atom O1 " + again},
          Case{o1 + "\nATOM O2 O2- -0.5 0.5 1.5 0.40 0.020833", "The atom O2 stands on the place of atom O1 " + again},
          Case{"ATOM O1 O2- 0.5 0.5 0.5 0.40 0.010417\nATOM O2 O2- 0.5 0.5 0.5 0.40 0.010417", ""},
          Case{o1 + "\nATOM F1 F1- 0.5 0.5 0.5 0.40 0.020833", ""}}) {
        std::string text = mgo;
        text.replace(text.find(o1), o1.size(), c.replacement);
        w.Write("mgo.lcf", text);
        const auto r = Run_Valdris_In({"mgo.lcf"});
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.console;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.message << "\n" << r.console;
    }
}

TEST(ValdrisRun, AMistypedValueOnAnAtomLineStopsTheRunAtItsLine) {
    // "0.3O" for 0.30: read as the end of the numbers, the occupancy after it
    // would be lost and Mg1 counted with Mult/Multip instead.
    Work_Dir w("mistyped");
    std::string mgo = Read_File(std::string(KORVEL_TEST_DATA) + "/mgo.lcf");
    mgo.replace(mgo.find("0.30 0.020833"), 13, "0.3O 0.010417");
    w.Write("mgo.lcf", mgo);
    const auto r = Run_Valdris_In({"mgo.lcf"});
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("Error reading parameters of atom:Mg1"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("(mgo.lcf, line 4)"), std::string::npos) << r.console;
    EXPECT_FALSE(fs::exists("mgo_sum.bvs"));
}

TEST(ValdrisRun, ElectroNeutralityLimit) {
    Work_Dir w("neutral");
    w.Copy("neutral_01.lcf");
    w.Copy("neutral_01001.lcf");
    Run_Valdris_In({"neutral_01"});
    Run_Valdris_In({"neutral_01001"});
    EXPECT_NE(Read_File("neutral_01.bvs").find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.1000"),
              std::string::npos);
    EXPECT_NE(Read_File("neutral_01001.bvs")
                  .find(" => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge:     0.1001"),
              std::string::npos);
}

TEST(ValdrisRun, LiFePO4DistancesDistortionsAndBondLengths) {
    Work_Dir w("lfp");
    w.Copy("lifepo4.lcf");
    const auto r = Run_Valdris_In({"lifepo4"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = Read_File("lifepo4.bvs");
    // LiFePO4 per formula: 1 + 2 + 5 = 8 = 4 x 2 (occupancies Mult/Multip).
    EXPECT_NE(lst.find(" => Weighted positive charge of the asymmetric unit:     4.0000"), std::string::npos);
    EXPECT_NE(lst.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos);
    EXPECT_NE(lst.find("  ---- Distortion for Coordination Polyhedra ----"), std::string::npos);
    EXPECT_NE(lst.find(" Central Atom (Fract. & Cartesian Coord.): P1"), std::string::npos);
    EXPECT_NE(lst.find(" Bond type: P  - O       Num:"), std::string::npos) << lst;
    EXPECT_NE(lst.find("  {--- BONDS DISTRIBUTIONS (UP TO  3.200 ) ---}"), std::string::npos);
    EXPECT_NE(lst.find(" =>  Normalized   GII(c)= "), std::string::npos);
}

TEST(ValdrisRun, Li2OEnergyLandscapePercolationAndVesta) {
    Work_Dir w("li2o");
    w.Copy("li2o.lcf");
    const auto r = Run_Valdris_In({"li2o"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = Read_File("li2o.bvs");
    EXPECT_NE(lst.find("       Calculation of Bond-Valence Energy Landscape Map"), std::string::npos);
    EXPECT_NE(lst.find(" => Migrating species: LI+1"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" => Computing a first rough estimation of percolation energies ...."), std::string::npos);
    // Li2O is cubic: the three axes percolate alike.
    const auto at = lst.find("    Percolation along a: Yes, Percolation energy: ");
    ASSERT_NE(at, std::string::npos) << lst;
    EXPECT_NE(lst.find("    Percolation along c: Yes, Percolation energy: " + lst.substr(at + 50, 6)), std::string::npos);
    // The files named are those written.
    EXPECT_NE(r.console.find(" => Bond Valence Energy Landscape in File: li2o_bvel.pgrid"), std::string::npos)
        << r.console;
    EXPECT_TRUE(fs::exists("li2o_bvel.pgrid"));
    EXPECT_FALSE(fs::exists("li2o.map"));  // PERCOLATION without OUTMAP: no map file
    const std::string vesta = Read_File("li2o_str.vesta");
    EXPECT_NE(vesta.find("TITLE\n  LI2O ANTIFLUORITE\n"), std::string::npos) << vesta;
    EXPECT_NE(vesta.find("+1.000000E+000 li2o_bvel.pgrid\n"), std::string::npos);
    EXPECT_NE(vesta.find("  1  Li  O   0.0 2.5  0  1  1  0  1\n"), std::string::npos) << vesta;
    EXPECT_NE(r.console.find(" => VESTA File: li2o_str.vesta"), std::string::npos);
}

TEST(ValdrisRun, ListWithAStructureWithoutCharges) {
    Work_Dir w("list");
    w.Copy("nocharge.lcf");
    w.Copy("mgo.lcf");
    w.Write("jobs.buf", "nocharge.lcf\nmgo.lcf\n");
    const auto r = Run_Valdris_In({"jobs.buf"});
    EXPECT_EQ(r.status, 1) << r.console;  // a structure was given up
    // The first stops at its species table, the second is treated in full:
    // VDIST of the first does not carry over.
    const std::string first = Read_File("nocharge.bvs");
    EXPECT_NE(first.find("    Species on list: "), std::string::npos) << first;
    EXPECT_NE(r.console.find(" => Continuing with the next file ..."), std::string::npos);
    const std::string second = Read_File("mgo.bvs");
    EXPECT_NE(second.find(" =>  Normalized   GII(c)= "), std::string::npos);
    EXPECT_EQ(second.find("BONDS DISTRIBUTIONS"), std::string::npos);
    const std::string glb = Read_File("jobs_glb.res");
    EXPECT_EQ(glb.substr(0, 62), " GLOBAL RESULTS OF THE BVEL ANALYSIS OF BUFFER FILE: jobs.buf\n");
    // The result text from column 31 (T31).
    EXPECT_NE(glb.find("\n   2 mgo.lcf" + std::string(18, ' ') + " Normalized   GII(c):    3.49\n"), std::string::npos)
        << glb;
}

TEST(ValdrisRun, ListWithoutPercolationWritesTheShortLine) {
    Work_Dir w("nperc");
    w.Copy("li2o.lcf");
    w.Write("jobs.buf", "li2o.lcf\n");
    const auto r = Run_Valdris_In({"jobs.buf", "NPERCOLATION"});
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string glb = Read_File("jobs_glb.res");
    EXPECT_NE(glb.find("\n   1 li2o.lcf" + std::string(17, ' ') + "LI+1 delta(eV):    3.000 Vol(A^3): "), std::string::npos)
        << glb;
    EXPECT_EQ(Read_File("li2o.bvs").find("rough estimation of percolation"), std::string::npos);
    EXPECT_TRUE(fs::exists("li2o.map"));  // no PERCOLATION: the map file is written
    EXPECT_NE(r.console.find(" => Bond Valence Energy Landscape in File: li2o.map, li2o_bvel.pgrid"), std::string::npos);
}

TEST(ValdrisRun, CifInputKeepsADifferingLcfFile) {
    Work_Dir w("cif");
    w.Copy("mgo.cif");
    w.Write("LCF_file.lcf", "TITLE my edited file\n");
    const auto r = Run_Valdris_In({"mgo.cif"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(Read_File("LCF_file.lcf.old"), "TITLE my edited file\n");
    const std::string lcf = Read_File("LCF_file.lcf");
    EXPECT_EQ(lcf.substr(0, 47), "Title  LCF-file generated from CIF file: mgo.ci");
    EXPECT_NE(r.console.find(" => A LCF-file has been generated from CIF -> LCF_file.lcf"), std::string::npos);
    EXPECT_NE(Read_File("mgo.bvs").find(" => Data obtained from CIF file: mgo.cif"), std::string::npos);
}

TEST(ValdrisRun, AJobInAnotherFolderWritesEveryFileBesideIt) {
    Work_Dir w("elsewhere");
    const std::string folder = "a beamtime.2026 folder of forty-five letters/runs";
    fs::create_directories(folder);
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "mgo.cif", folder + "/mgo.cif");
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "li2o.lcf", folder + "/li2o.lcf");
    std::ofstream(folder + "/jobs.buf") << "li2o.lcf\n";
    auto r = Run_Valdris_In({folder + "/mgo.cif"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(fs::exists(folder + "/LCF_file.lcf"));
    EXPECT_NE(r.console.find(" => A LCF-file has been generated from CIF -> " + folder + "/LCF_file.lcf\n"),
              std::string::npos);
    r = Run_Valdris_In({folder + "/jobs.buf", "NPERCOLATION"});
    EXPECT_EQ(r.status, 0) << r.console;
    // The global results name each structure whole, its results after it.
    const std::string glb = Read_File(folder + "/jobs_glb.res");
    EXPECT_NE(glb.find("\n   1 " + folder + "/li2o.lcf LI+1 delta(eV): "), std::string::npos) << glb;
    // The restraints file, by its default name and by the name the job gives.
    const std::string mgo = Read_File((fs::path(KORVEL_TEST_DATA) / "mgo.lcf").string());
    for (const std::string& line : {std::string("RESTR\n"), std::string("RESTR_FILE mine.tkvc\n")}) {
        std::ofstream(folder + "/restr.lcf") << mgo << line;
        r = Run_Valdris_In({folder + "/restr"});
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_TRUE(fs::exists(folder + (line[5] == '_' ? "/mine.tkvc" : "/LTCX_Restraints.tkvc"))) << line;
    }
    std::vector<std::string> here;
    for (const auto& e : fs::directory_iterator(".")) here.push_back(e.path().filename().string());
    EXPECT_EQ(here, std::vector<std::string>{"a beamtime.2026 folder of forty-five letters"});
}

TEST(ValdrisRun, ExitStatusAndWait) {
    Work_Dir w("exit");
    w.Copy("mgo.lcf");
    {
        const auto r = Run_Valdris_In({"missing"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(" File: " + (fs::current_path() / "missing").string() + ".lcf (or .cif) does'nt exist!"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("press <cr>"), std::string::npos);  // no DUMMY, no wait
    }
    {
        const auto r = Run_Valdris_In({"mgo", "dummy"}, "left\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.console.find(" => Please, press <cr> to finish the program"), std::string::npos);
        EXPECT_EQ(r.input_left, "");  // the line was read
    }
    EXPECT_EQ(Run_Valdris_In({"mgo", "dummy"}).status, 0);  // the end of the input ends the wait
    {
        const auto r = Run_Valdris_In({"mgo", "dummy", "--no-wait"}, "left\n");
        EXPECT_EQ(r.input_left, "left");
    }
    EXPECT_EQ(Run_Valdris_In({"mgo", "--frobnicate"}).status, 2);
    {
        // Answered before the run: no banner, no wait.
        const auto r = Run_Valdris_In({"mgo", "dummy", "--help"}, "left\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.console.find(" Usage: valdris [code"), 0u) << r.console;
        EXPECT_EQ(r.input_left, "left");
    }
    // No code, typed or not: nothing was calculated, and the run says so.
    for (const char* input : {"\n", ""}) {
        const auto r = Run_Valdris_In({}, input);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(": nothing was calculated\n"), std::string::npos) << r.console;
    }
    EXPECT_EQ(Run_Valdris_In({"nolist.buf"}).status, 1);
}

TEST(ValdrisRun, CodesAreNeverCommands) {
    Work_Dir w("codes");
    w.Copy("mgo.lcf", "a b;touch pwned1 $(touch pwned2) 'q\".lcf");
    w.Write("odd.buf", "x;touch pwned3.lcf\n$(touch pwned4).lcf\n");
    const auto r = Run_Valdris_In({"a b;touch pwned1 $(touch pwned2) 'q\""});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(fs::exists("a b;touch pwned1 $(touch pwned2) 'q\"_sum.bvs"));
    EXPECT_EQ(Run_Valdris_In({"odd.buf"}).status, 1);  // the first entry does not exist
    for (const char* f : {"pwned1", "pwned2", "pwned3", "pwned4"}) EXPECT_FALSE(fs::exists(f)) << f;
}

// Bond valences are made of cation-anion bonds. A structure without atoms,
// without anions (an LCF cut in its first atom line) or without cations
// has none: the sums, the GII and the maps are refused naming the file.
TEST(ValdrisRun, AStructureWithoutBondsIsRefused) {
    Work_Dir w("no_bonds");
    const std::string head = "TITLE MgO cut\nCELL 4.2112 4.2112 4.2112 90 90 90\nSPGR F m -3 m\n";
    const std::string mg = "ATOM Mg1 Mg2+ 0 0 0 0.30 0.020833\n", o = "ATOM O1 O2- 0.5 0.5 0.5 0.30 0.020833\n";
    struct Case {
        std::string text, message;
    };
    for (const Case& c :
         {Case{head, " => The structure holds no atom: nothing can be calculated (mgo.lcf)"},
          Case{head + mg, " => The structure of mgo.lcf holds no anion: there are no bonds for bond valences"},
          Case{head + o, " => The structure of mgo.lcf holds no cation: there are no bonds for bond valences"},
          Case{head + mg + "BVEL 40 40 40 Li+1 10.0 3.0\n",
               " => The structure of mgo.lcf holds no anion: there are no bonds for bond valences"},
          Case{head + mg + "MAP  20 20 20 Li+1 3.0\n",
               " => The structure of mgo.lcf holds no anion: there are no bonds for bond valences"}}) {
        w.Write("mgo.lcf", c.text);
        const auto r = Run_Valdris_In({"mgo.lcf"});
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.console.find(c.message + "\n"), std::string::npos) << r.console;
        EXPECT_FALSE(fs::exists("mgo_sum.bvs")) << c.text;
        EXPECT_FALSE(fs::exists("mgo.map") || fs::exists("mgo_bvel.pgrid")) << c.text;
    }
    // A CIF cut after its atom loop's names is refused by the reader, with its line.
    w.Write("cut.cif", "data_x\n_cell_length_a 4.2\n_cell_length_b 4.2\n_cell_length_c 4.2\n"
                       "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                       "_atom_site_fract_y\n_atom_site_fract_z\n");
    const auto r = Run_Valdris_In({"cut.cif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" Error reading atoms: the atom loop holds no atom (cut.cif, line 6)"), std::string::npos)
        << r.console;
    EXPECT_FALSE(fs::exists("LCF_file.lcf"));
}

// A name whose backslash separates folders where the file lies (as written
// on Windows): the structure is read there and every file of the run is
// written beside it, none under a name holding the backslash.
TEST(ValdrisRun, BackslashNamesWriteBesideTheirInput) {
    for (const std::string given : {"sub\\mgo.lcf", "sub\\mgo"}) {
        SCOPED_TRACE(given);
        Work_Dir w("backslash");
        fs::create_directories("sub");
        w.Copy("mgo.lcf", "sub/mgo.lcf");
        const auto r = Run_Valdris_In({given});
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(Read_File("sub/mgo.bvs").find("====== PROGRAM VALDRIS ======"), std::string::npos);
        EXPECT_TRUE(fs::exists("sub/mgo_sum.bvs"));
        for (const auto& f : fs::directory_iterator("."))
            EXPECT_EQ(f.path().filename().string().find('\\'), std::string::npos) << f.path();
    }
}

TEST(ValdrisRun, NoBondWithinTheCutoffIsSaidBesideTheIndices) {
    // CsCl, a = 4.123 A: Cs-Cl = a sqrt(3)/2 = 3.5706 A. Below that cutoff no
    // atom is bonded and the indices of 0.00 come with a warning; above it
    // each ion has eight bonds of exp((2.791 - 3.5706)/0.37) = 0.1216 v.u.
    // (Brese and O'Keeffe's Cs-Cl pair), a sum of 0.973.
    Work_Dir w("cscl");
    const std::string cscl = "TITLE CsCl\nCELL 4.123 4.123 4.123 90 90 90\nSPGR P m -3 m\n"
                             "ATOM Cs1 Cs1+ 0 0 0 1.0 0.020833\nATOM Cl1 Cl1- 0.5 0.5 0.5 1.0 0.020833\n";
    const std::string warning =
        " => Warning!! no atom has a bond within DMAX 3.500 angstroms and the radii tolerance 30.0 %: no "
        "bond-valence sum is calculated and the GII values of 0.00 mean nothing; increase DMAX or TOL\n";
    w.Write("cscl.lcf", cscl + "DMAX 3.5 0.0\n");
    auto r = Run_Valdris_In({"cscl"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(warning), std::string::npos) << r.console;
    EXPECT_NE(Read_File("cscl.bvs").find(warning), std::string::npos);

    w.Write("cscl.lcf", cscl + "DMAX 3.6 0.0\n");
    r = Run_Valdris_In({"cscl"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("Warning!!"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("\n    Cs1       8.00  3.5706(   0)"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("1.000       0.973("), std::string::npos) << r.console;
}
