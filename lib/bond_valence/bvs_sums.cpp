// Bond-valence sums, coordination and the global instability index.
#include <cmath>
#include <string>

#include "bond_valence/bvs_checks.hpp"
#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/distances.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Text::Fixed_Text;

namespace {

// x rounded half away from zero, as the listing's integer sigmas are.
long long Nint(double x) { return std::llround(x); }
// The truncation of x + 0.5 that some sigmas use.
long long Half_Up(double x) { return (long long)(x + 0.5); }

}  // namespace

// Needs the pair matrices and the neighbour lists in Coord_Tables to be filled for the same atoms.
// One pass over the atoms writes the listing and the summary rows and adds up the four instability
// indices, which are scaled after the loop. Failures set ERR_BVS; those found before the atom loop
// are also written to Lun and end the routine there. Uncoordinated is zeroed first, so it is
// defined on every return.
void Calc_BVS(const Atoms_Conf_List& Atoms_Conf, std::ostream& Lun,
              std::optional<std::span<const std::string>> User_Lines,
              std::optional<std::string_view> File_Code, std::string* GII_Text, int* Uncoordinated) {
    const Atoms_Conf_List& conf = Atoms_Conf;
    if (Uncoordinated) *Uncoordinated = 0;
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    Init_Err_BVS();

    // Tolerance is a percentage: 15 gives 0.15 and f = 1.15. A tiny, zero or negative value counts
    // as not given and becomes 20 %, so f = 1.2.
    float tol = conf.Tolerance * 0.01f;
    if (tol <= 0.001f) tol = 0.2f;
    const double f = 1.0 + double(tol);

    Lun << "\n"
        << "  ------------------------------------------------\n"
        << "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}\n"
        << "  ------------------------------------------------\n"
        << "\n";
    Lun << " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}\n";
    Lun << (User_Lines ? "   (read from external conditions)\n" : "   (data read from internal table)\n")
        << "\n";

    // This must come before the first use of the matrices and neighbour lists, which are indexed
    // below without further checks.
    if (!Bond_Valence_Inputs_Ok(conf, true, Input_Check::Neighbours)) {
        Lun << " => " << LTCX_Text::Trimmed(ERR_BVS_Mess) << "\n";
        return;
    }
    // User lines replace only the pairs they name; the other pairs keep what the matrices already
    // hold.
    if (User_Lines) {
        Set_BV_User_Pairs(conf, *User_Lines);
        // The sums would use the rejected lines: stop with the message.
        if (ERR_BVS) {
            Lun << " => " << LTCX_Text::Trimmed(ERR_BVS_Mess) << "\n";
            return;
        }
    }

    // Prints the parameters after the user lines were applied, so the listing shows the values the
    // sums really use. Pairs set by a user line carry source 0 and print the first entry of
    // BV_References.
    for (int kc = 1; kc <= conf.N_Cations; ++kc) {
        for (int ka = conf.N_Cations + 1; ka <= conf.N_Cations + conf.N_Anions; ++ka) {
            const std::size_t c = std::size_t(kc - 1), a = std::size_t(ka - 1);
            Lun << "   Type" << Fmt_I(kc, 3) << ": " << Fixed_Text(conf.Species[c], 4) << " with type"
                << Fmt_I(ka, 3) << ": " << Fixed_Text(conf.Species[a], 4)
                << " d0=" << Fmt_F(BVS_d0(c, a), 6, 3) << "    B0=" << Fmt_F(BVS_B0(c, a), 6, 3)
                << "   => Reference: " << BV_References[std::size_t(Pair_Ref(c, a))] << "\n";
            Lun << "   Cation (Eff. radius): " << conf.Species[c] << "(" << Fmt_F(conf.Radius[c], 6, 3)
                << ")   "
                << "   Anion  (Eff. radius): " << conf.Species[a] << "(" << Fmt_F(conf.Radius[a], 6, 3)
                << ")\n\n";
        }
    }

    const std::string name =
        File_Code ? std::string(LTCX_Text::Trimmed(*File_Code)) + "_sum.bvs" : "summary.bvs";
    // Opened before the atom loop, so a file that cannot be created stops the routine before any
    // sums are listed.
    LTCX_Files::Output_File summary(LTCX_Files::To_Path(name));
    if (!summary) {
        Set_Error(ERR_BVS, ERR_BVS_Mess, " Cannot open the summary file " + name + ": " + summary.Error());
        Lun << " => " << LTCX_Text::Trimmed(ERR_BVS_Mess) << "\n";
        return;
    }
    std::ostream& sum = summary.Stream();
    sum << "  Bond-valence sums and coordination (Calc_BVS)\n";
    if (File_Code)
        sum << "  Title: Summary of Bond-Valence calculations for file: " << LTCX_Text::Trimmed(*File_Code)
            << ".lcf\n";
    else
        sum << "  Title: Summary of Bond-Valence calculations \n";
    sum << "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)\n";

    // gii_old gives each listed atom the same weight, while gii_a, gii_b and gii_c weight it by
    // its share of the cell's contents.
    float gii_old = 0.0f, gii_a = 0.0f, gii_b = 0.0f, gii_c = 0.0f;
    const std::string hyphens = "    " + std::string(67, '-');
    for (int i = 1; i <= conf.N_Atoms; ++i) {
        const auto& ai = conf.Atom[std::size_t(i - 1)];
        const float q = ai.Charge;
        // A charge of zero counts as positive here and for the neighbours below, so the two tests
        // must stay alike.
        const int sign_i = q < 0.0f ? -1 : 1;
        // Index[0] is the species number counted from 1; it selects the radius and the row of the
        // pair matrices.
        const int si = ai.Index[0];
        const float ri = conf.Radius[std::size_t(si - 1)];
        const std::string label4 = Fixed_Text(ai.Label, 4);

        Lun << "\n\n" << hyphens << "\n";
        Lun << " => Bond-valence and coordination of atom: " << label4
            << " occupancy: " << Fmt_F(ai.Free[0], 6, 3) << "("
            << Fmt_I(Half_Up(double(ai.Free[1]) * 1000.0), 3) << ")\n";
        Lun << hyphens << "\n\n";

        int n = 0, sl = 0;
        float n_eff = 0, sum_d = 0, sum_d2 = 0, sum_sd2 = 0, sum_x = 0, sum_x2 = 0, sum_sx2 = 0;
        // The neighbour lists are read with the neighbour first and the central atom second, both
        // counted from 1.
        for (int k = 1; k <= ct.Count(i); ++k) {
            const int j = ct.Atom(k, i);
            const auto& aj = conf.Atom[std::size_t(j - 1)];
            const int sign_j = aj.Charge < 0.0f ? -1 : 1;
            // Only ions of opposite sign form bonds; the pair matrices hold parameters for
            // cation-anion pairs.
            if (sign_j == sign_i) continue;
            const int sj = aj.Index[0];
            const float d = ct.Dist(k, i);
            const float rj = conf.Radius[std::size_t(sj - 1)];
            // A neighbour counts up to the sum of the radii widened by the tolerance: radii 0.74
            // and 1.40 with f = 1.2 give a limit of 2.568, so 2.50 is a bond and 2.60 is not.
            if (double(d) > (double(ri) + double(rj)) * f) continue;
            const std::size_t a = std::size_t(si - 1), b = std::size_t(sj - 1);
            const float b0 = BVS_B0(a, b);
            // A bond of length d0 has valence 1, and each further B0 of length divides it by e:
            // with B0 = 0.37, a bond 0.37 longer gives 0.368.
            const float s = std::exp((BVS_d0(a, b) - d) / b0);
            const float sd = ct.Sigma(k, i);
            // A partly occupied neighbour contributes its average valence, so half occupancy
            // halves both the valence and its sigma.
            const float x = aj.Free[0] * s;
            // The slope of s with distance is -s/B0, which turns the distance sigma into a valence
            // sigma: s = 0.5, sd = 0.002 and B0 = 0.37 give about 0.0027.
            const float sx = aj.Free[0] * s * sd / b0;
            ++n;
            // n counts neighbour positions and n_eff their occupancies: two half-occupied
            // positions give n = 2 and n_eff = 1.
            n_eff += aj.Free[0];
            sum_d += d;
            sum_d2 += d * d;
            sum_sd2 += sd * sd;
            sum_x += x;
            sum_x2 += x * x;
            sum_sx2 += sx * sx;
            // Keeps the species of the last bond counted, whose parameters serve the predicted
            // distance below. With mixed neighbours the result therefore depends on their order,
            // which is why the closing note limits it to one chemical species.
            sl = sj;
            Lun << " (" << label4 << ")-(" << Fixed_Text(aj.Label, 4) << ") :" << Fmt_F_Wide(d, 8, 4) << "("
                << Fmt_I(Nint(double(sd) * 10000.0), 4) << ")  " << Fmt_F_Wide(x, 6, 3) << "("
                << Fmt_I(Nint(double(sx) * 1000.0), 3) << ")\n";
        }
        // Leaving here avoids dividing by n = 0. The atom gets no summary row and adds nothing to
        // the index sums, though N_Atoms still includes it.
        if (n == 0) {
            Lun << "  => Warning!! atom: " << Fixed_Text(ai.Label, 20) << " is non-coordinated\n";
            Lun << "    Increase the tolerance factor for ionic radii\n";
            if (Uncoordinated) ++*Uncoordinated;
            continue;
        }
        const float nn = float(n);
        const float dav = sum_d / nn;
        // Sigma of a mean of independent distances: four bonds with sigma 0.002 give 0.004/4 =
        // 0.001.
        const float sdav = std::sqrt(sum_sd2) / nn;
        // Mean square over squared mean, less 1, is the relative variance of the distances: bonds
        // of 1.9 and 2.1 give 4.01/4 - 1 = 0.0025, listed as 25. Equal bonds give 0.
        const float distortion = (sum_d2 / nn / (dav * dav) - 1.0f) * 10000.0f;
        const float v = sum_x, sv = std::sqrt(sum_sx2);
        const float mean = v / nn;
        // For equal bonds the difference should be 0 but may round to slightly below it; the
        // absolute value keeps the square root defined.
        const float r2 = std::sqrt(std::fabs(sum_x2 / nn - mean * mean));
        // Sums are positive for anions too, so they are compared with the size of the charge: a
        // sum of 1.9 on an ion of charge -2 gives r1 = -0.1.
        const float r1 = v - std::fabs(q);
        const float dev = std::fabs(r1 / q) * 100.0f;
        // Neighbours all of occupancy 0 leave no single bond to predict.
        const float single = n_eff > 0.0f ? std::fabs(q) / n_eff : 0.0f;
        const std::size_t a = std::size_t(si - 1), b = std::size_t(sl - 1);
        // The valence formula solved for distance, d = d0 - B0 ln S: with S = 0.5 and B0 = 0.37
        // the bond is 0.256 longer than d0. S = 0 has no logarithm and gives 0.
        const float predicted = single > 0.0f ? BVS_d0(a, b) - BVS_B0(a, b) * std::log(single) : 0.0f;
        // Multiplicity times occupancy is the number of such atoms in the cell: 8 positions at
        // occupancy 0.5 weigh 4.
        const float w = float(ai.Mult) * ai.Free[0];
        gii_old += r1 * r1;
        gii_a += std::fabs(r1) * w;
        gii_b += dev * w;
        gii_c += r1 * r1 * w;

        Lun << "\n";
        Lun << " Coordination number: " << Fmt_I(n, 5) << "      Eff.Coor. number: " << Fmt_F_Wide(n_eff, 5, 2)
            << "  for atom: " << label4 << "\n";
        Lun << " Average distance  :" << Fmt_F_Wide(dav, 8, 4) << "(" << Fmt_I(Half_Up(double(sdav) * 10000.0), 4)
            << ")  Distortion:  " << Fmt_F_Wide(distortion, 8, 3) << " xE-04\n";
        Lun << " Predicted distance:" << Fmt_F_Wide(predicted, 8, 4)
            << "        Single bond-valence S=" << Fmt_F_Wide(single, 6, 3) << "\n";
        Lun << "                                      Valence: " << Fmt_F_Wide(q, 8, 3) << "\n";
        Lun << "                                         Sums: " << Fmt_F_Wide(v, 8, 3) << "("
            << Fmt_I(Half_Up(double(sv) * 1000.0), 3) << ")\n";
        Lun << " Deviation from the Valence Sum Rule (r1,%dev):" << Fmt_F_Wide(r1, 8, 3) << Fmt_F_Wide(dev, 8, 3)
            << "\n";
        Lun << " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} \n";
        Lun << " Deviation from the Equal Valence Rule    (r2):" << Fmt_F_Wide(r2, 8, 3) << "\n";
        Lun << " {r2=<sij-<sij>>rms}\n";

        sum << Fmt_X(4) << label4 << Fmt_X(4) << Fmt_F_Wide(n_eff, 6, 2) << Fmt_F_Wide(dav, 8, 4) << "("
            << Fmt_I(Half_Up(double(sdav) * 10000.0), 4) << ")" << Fmt_F_Wide(distortion, 14, 3) << Fmt_F_Wide(q, 12, 3)
            << Fmt_F_Wide(v, 12, 3) << "(" << Fmt_I(Half_Up(double(sv) * 1000.0), 3) << ")\n";
    }

    // An empty cell or list has no instability to report: 0, not a division by zero.
    gii_old = conf.N_Atoms > 0 ? 100.0f * std::sqrt(gii_old / float(conf.N_Atoms)) : 0.0f;
    // Total_Atoms is the divisor of the three normalized indices and is tested separately from
    // N_Atoms.
    const bool cell = conf.Total_Atoms > 0.0f;
    // gii_a and gii_c need the factor 100, but gii_b does not, because dev is already a
    // percentage. Deviations of 0.1 and 0.3 with equal weights that add up to Total_Atoms give 20
    // for (a) and 22.36 for (c), which stresses the larger one.
    gii_a = cell ? 100.0f * gii_a / conf.Total_Atoms : 0.0f;
    gii_b = cell ? gii_b / conf.Total_Atoms : 0.0f;
    gii_c = cell ? 100.0f * std::sqrt(gii_c / conf.Total_Atoms) : 0.0f;

    Lun << "\n"
        << " => Lines concerning predicted average distances and single\n"
        << "    bond-valence values, as well as the deviations from the\n"
        << "    Equal Valence Rule,  apply only to those central atoms\n"
        << "    having N coordination-atoms of the same chemical species. \n"
        << "    (The term 'single bond-valence' refers to the valence value\n"
        << "    of a single bond for a regular polyhedron, so S=Valence/N)\n"
        << "\n"
        << "\n"
        << " => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit "
           "(Num_Atoms).\n"
        << "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but "
           "multiplying \n"
        << "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in "
           "the \n"
        << "    conventional unit cell. In all cases the result of the different expressions is multiplied "
           "by 100.0\n"
        << "\n";
    const std::string index_lines =
        " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =" +
        Fmt_F_Wide(gii_old, 7, 2) + " /100\n" +
        " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =" +
        Fmt_F_Wide(gii_a, 7, 2) + " /100\n" +
        " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =" +
        Fmt_F_Wide(gii_b, 7, 2) + " %\n" +
        " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=" +
        Fmt_F_Wide(gii_c, 7, 2) + " /100\n";
    Lun << index_lines;
    sum << index_lines;

    // The caller's string sets a minimum width: shorter text is padded with blanks to its old
    // length, longer text is not cut.
    if (GII_Text) {
        std::string text = " Normalized   GII(c): " + Fmt_F_Wide(gii_c, 7, 2);
        if (text.size() < GII_Text->size()) text.resize(GII_Text->size(), ' ');
        *GII_Text = std::move(text);
    }
    // Commit comes after the last write; if it fails, the listing, GII_Text and Uncoordinated are
    // already complete and only the error is added.
    if (!summary.Commit())
        Set_Error(ERR_BVS, ERR_BVS_Mess, " Cannot write the summary file " + name + ": " + summary.Error());
}

}  // namespace LTCX_BVS_Energy_Calc
