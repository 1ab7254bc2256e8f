// The atom file of a phase (job<p>.atm): the atoms of the cell generated
// from the asymmetric unit, with their moments in a magnetic phase.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exports/outside_programs.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"
#include "output/moment_helpers.hpp"
#include "output/output.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// The output stream is fetched and closed under this number; the call that opens the file passes
// 18 instead.
constexpr int Channel_Atm = 22;

// Both accessors take an atom number from 1, counted over all phases, and a parameter slot from 1.
// As used below, slots 1 to 3 are the position, 4 is biso, 6 to 11 the moment parameters, and 12 a
// phase.
float Value(const Job_State& job, int a, int k) { return job.atoms.value[Atom_Tables::Index(a, k)]; }
float Code(const Job_State& job, int a, int k) { return job.atoms.code[Atom_Tables::Index(a, k)]; }

// One operator of the list: rotation, translation, and for a magnetic
// phase the index of its magnetic data (the operator it comes from).
struct Atm_Operator {
    Mat3f R{};
    Vec3f t{};
    // Index into the group's SymOp list, used later to find the magnetic matrix. Operators copied
    // from this one by inversion or centring keep it, so they share its magnetic data.
    int source = 0;
};

// x brought into [0, 1); L receives the lattice translation added.
Vec3f Into_Cell(Vec3f x, Vec3f& L) {
    // For x = -0.25 the floor is -1, so r becomes 0.75 and the shift +1. The caller needs the
    // shift because a moment's phase depends on which cell the atom came from.
    for (int i = 0; i < 3; ++i) {
        const float f = std::floor(x[i]);
        float r = x[i] - f;
        float shift = -f;
        // Subtracting the floor from a tiny negative value can round to exactly 1.0. It then
        // becomes 0 and the shift is taken back, keeping the result below 1.
        if (r >= 1.0f) {   // rounding of a value just below an integer
            r -= 1.0f;
            shift -= 1.0f;
        }
        x[i] = r;
        L[i] = shift;
    }
    return x;
}

// Moments are directions, so the matrix is applied with a zero translation.
Vec3f Rotated(const Mat3f& M, const Vec3f& v) {
    Vec3f out{};
    AFFINE_POINT(M, v, out, Vec3f{}, 0);
    return out;
}

// The stored label is blank-padded, so it is trimmed before the number is joined: "Fe1" with 12
// gives "Fe1_12". Padding or cutting to eight characters keeps the coordinates that follow in
// fixed columns.
std::string Position_Label(const std::string& label, int n) {
    std::string s = std::string(LTCX_Text::Trimmed(label)) + "_" + std::to_string(n);
    if (s.size() > 8) s.resize(8);
    return Fixed_Text(s, 8);
}

}  // namespace

// Writes the header (cell, group, propagation vectors), then builds one operator list for the
// phase and applies it to each atom. Images that fall on the same point of a site's orbit are
// written once. A phase number out of range returns before any file is opened. The layout of an
// atom's lines depends on whether the phase is magnetic and on Jdi.
void WRITE_ATM_FILE(Job_State& job, int phase) {
    if (phase < 1 || phase > std::min(job.kvc.Nph, NPHT)) return;
    const int p = phase;
    const Phase_Entry& pe = job.phase.phase[std::size_t(p - 1)];
    const auto& cr = job.crystal.phase[std::size_t(p - 1)];
    const auto& g = cr.SpG;
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt, ajbt = std::abs(jbt);
    const int jdi = pe.Jdi;
    const bool magnetic = ajbt == 1 || ajbt == 5 || ajbt == 10 || (ajbt == 15 && jdi != 2);
    // Only the negative codes count here, so the sign of Jbt decides whether moments are converted
    // from spherical components, while `magnetic` ignores the sign.
    const bool spherical = jbt == -1 || jbt == -10 || jbt == -15;
    const bool conical = ajbt == 5;
    // The atoms of all phases share one table. With 4 and 6 atoms in phases 1 and 2, phase 3 has
    // offset 10 and starts at atom 11.
    int off = 0;
    for (int q = 1; q < p; ++q) off += job.phase.phase[std::size_t(q - 1)].Nat;

    OPEN_RUN_FILE(job, 18, 1, p);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    std::ostream& out = job.run.files.Out(Channel_Atm);
    out << "TITLE  Atom coordinates of phase no:" << Fmt_I(p, 3) << '\n';
    out << "CELL ";
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(cr.Cell.lengths[i], 11, 6);
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(cr.Cell.angles[i], 11, 6);
    out << '\n' << "SPGR " << LTCX_Text::Padded_Text(Phase_Group_Label(job, p), 20) << '\n';

    const int irf1 = job.phase.In_Pattern(p, 1).Irf;
    const int nk_all = int(cr.Kvec.size());
    const bool paired = pe.Nvk_Sign == "Y";
    // With paired vectors only half of the count is listed: Nvk = -4 gives 2. The limit by the
    // stored list keeps the reads of Kvec below within bounds.
    const int nk = std::min(nk_all, paired ? std::abs(pe.Nvk) / 2 : std::abs(pe.Nvk));
    // Code 15 with Jdi 2 also gets the vector block, although its atoms are later written as plain
    // positions.
    if (magnetic || ajbt == 15) {
        out << "JBTV " << Fmt_I(1, 3) << '\n';
        auto vk = [&](int j, const Vec3f& k) {
            // Vector numbers in full: the field grows from vector 10 on.
            return "Vk_" + std::to_string(j) + " " + Fmt_F_Wide(k[0], 9, 5) + Fmt_F_Wide(k[1], 9, 5) + Fmt_F_Wide(k[2], 9, 5);
        };
        // The zero vector takes number 1 and the propagation vector number 2. The MK_P lines of
        // the conical atoms rely on this order: 1 carries the axial part, 2 the rotating part.
        if (conical && irf1 == 0) {
            out << "VECK " << Fmt_I(nk + 1, 3) << '\n';
            out << vk(1, Vec3f{}) << '\n';
            out << vk(2, nk_all > 0 ? cr.Kvec[0] : Vec3f{}) << '\n';
        } else {
            out << "VECK " << Fmt_I(nk, 3) << '\n';
            const Kvec_Codes& kc = job.codes.Kvec[std::size_t(p - 1)];
            for (int j = 1; j <= nk; ++j) {
                bool refined = false, coded = false;
                // Either code list may be shorter than the vector list; a vector without an entry
                // counts as not refined or not coded.
                if (std::size_t(j) <= kc.number.size())
                    for (int i = 0; i < 3; ++i) refined = refined || kc.number[std::size_t(j - 1)][std::size_t(i)] != 0;
                if (std::size_t(j) <= kc.code.size())
                    for (int i = 0; i < 3; ++i) coded = coded || kc.code[std::size_t(j - 1)][std::size_t(i)] != 0.0f;
                // A vector with neither a number nor a code still gets a MAG flag, with one
                // leading blank instead of two.
                const char* flag = refined && coded ? "DEP MAG" : coded ? "  MAG" : refined ? "  DEP" : " MAG";
                out << vk(j, cr.Kvec[std::size_t(j - 1)]) << "   " << Fixed_Text(flag, 16) << '\n';
            }
        }
    }

    // The operators: the reduced set; a magnetic centric group adds the
    // inverted operators, built here so the phase's group stays as it is.
    std::vector<Atm_Operator> ops;
    // A centre off the origin is not among the reduced operators: its
    // inverted operators are listed with them.
    std::vector<int> listed;
    // The first operator of the group always heads the list, so an image made by it is preferred
    // when several operators reach the same point. An empty group leaves the list empty, which is
    // handled further down.
    if (g.Multiplicity > 0 && !g.SymOp.empty()) {
        listed.push_back(0);
        for (int k : Listed_Operators(g)) listed.push_back(k);
    }
    const int nred = int(listed.size());
    for (int k : listed) {
        Atm_Operator o;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) o.R[i][j] = float(g.SymOp[std::size_t(k)].Rotation[i][j]);
            o.t[i] = g.SymOp[std::size_t(k)].Translation[i];
        }
        o.source = k;
        ops.push_back(o);
    }
    // The bound is the count before the loop, so the operators appended here are not inverted
    // again. Working on a copy matters too, since push_back may move the vector's storage.
    if (magnetic && g.Centre_Code == 2)
        for (int k = 0; k < nred; ++k) {
            Atm_Operator o = ops[std::size_t(k)];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) o.R[i][j] = -o.R[i][j];
                o.t[i] = -o.t[i];
            }
            ops.push_back(o);
        }
    // Jbt = 5 takes just the identity whatever the group holds, and so does a group without
    // operators. Its source stays 0. The negative code -5 keeps the group's operators.
    if (jbt == 5 || ops.empty()) {
        ops.assign(1, Atm_Operator{});
        for (int i = 0; i < 3; ++i) ops[0].R[i][i] = 1.0f;
    }
    // The whole cell of a crystal phase: the inverses, then the centring points.
    if (!magnetic && std::abs(jdi) == 2) {
        if (g.Centre_Code == 2)
            for (std::size_t k = 0, n0 = ops.size(); k < n0; ++k) {
                Atm_Operator o = ops[k];
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) o.R[i][j] = -o.R[i][j];
                    o.t[i] = -o.t[i];
                }
                ops.push_back(o);
            }
        // Entry 0 of the centring list is skipped because the operators already present stand for
        // it. n0 is fixed beforehand so that the added ones are not centred again.
        for (std::size_t k = 0, n0 = ops.size(); k < n0; ++k)
            for (int l = 1; l < g.Num_Lattice && std::size_t(l) < g.Latt_trans.size(); ++l) {
                Atm_Operator o = ops[k];
                for (int i = 0; i < 3; ++i) o.t[i] += g.Latt_trans[std::size_t(l)][i];
                ops.push_back(o);
            }
    }
    // Each operator as one of the group (from 0, -1 for one it does not
    // hold): the images written are one for each point of the site's orbit,
    // the site snapped to the special position it lies near (as its
    // multiplicity counts it), never a count that is no orbit's.
    const auto group = std::span(g.SymOp).first(std::size_t(std::clamp<int>(g.Multiplicity, 0, int(g.SymOp.size()))));
    // The match is made once per phase, since it depends on the operators and not on the atoms.
    // Rotations were stored as floats and are rounded back to integers for the comparison.
    std::vector<int> in_group(ops.size(), -1);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type s;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) s.Rotation[i][j] = int(std::lround(ops[k].R[i][j]));
            s.Translation[i] = ops[k].t[i];
        }
        in_group[k] = LTCX_Crystallographic_Symmetry::Find_Operator(group, s);
    }
    // Work arrays shared by all atoms. After Site_Orbit, point_of gives for each group operator
    // the orbit point it leads to.
    std::vector<Vec3f> orbit(std::max<std::size_t>(group.size(), 1));
    std::vector<int> point_of(group.size());
    std::vector<char> written;

    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    const Vec3f lengths{cr.Cell.lengths[0], cr.Cell.lengths[1], cr.Cell.lengths[2]};
    // Number of magnetic matrices held per operator, that is the row length used to index
    // Mag_Index and Mag_Phase.
    const int sets = std::max(pe.MagMat, cr.MagMat);
    // The cone frame of a conical phase, from the first atom's axis angles.
    Vec3f c1{}, c2{}, c3{};
    // Slots 9 and 10 hold two angles in degrees, and every atom of the phase uses those of the
    // first atom. At zero angles the axes are (a,0,0), (0,b,0) and (0,0,c); c3 is the cone axis,
    // c1 and c2 span the plane of rotation.
    if (conical && pe.Nat > 0) {
        const float a = lengths[0], b = lengths[1], c = lengths[2];
        const float phi = Value(job, off + 1, 9) * float(M_PI / 180.0), th = Value(job, off + 1, 10) * float(M_PI / 180.0);
        c1 = {a * std::cos(phi) * std::cos(th), b * std::sin(phi) * std::cos(th), -c * std::sin(th)};
        c2 = {-a * std::sin(phi), b * std::cos(phi), 0.0f};
        c3 = {a * std::cos(phi) * std::sin(th), b * std::sin(phi) * std::sin(th), c * std::cos(th)};
    }
    Mat3f cone_to_cell{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cone_to_cell[i][j] = cr.Cell.Orth_Cr_cel[i][j];

    // The conical phase's positions move into the frame of its cell
    // transformation (inverted; transposed first for Jdi -2).
    Mat3f cone_frame{}, tm{};
    const Vec3f origin{pe.Cell_Origin[0], pe.Cell_Origin[1], pe.Cell_Origin[2]};
    if (conical) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                tm[i][j] = jdi == -2 ? pe.Cell_Transform[std::size_t(j)][std::size_t(i)]
                                     : pe.Cell_Transform[std::size_t(i)][std::size_t(j)];
        int ierr = 0;
        LTCX_Math_3D::Matrix_Inverse(tm, cone_frame, ierr);
        // The identity replaces the failed inverse, so that the atom loop can use cone_frame
        // without a further test.
        if (ierr != 0) {
            WRITE_MESSAGE(job, " => Warning: the cell transformation of phase " + std::to_string(p) +
                                   " is singular; the atom file keeps the positions as given");
            cone_frame = Mat3f{};
            for (int i = 0; i < 3; ++i) cone_frame[i][i] = 1.0f;
        }
    }

    for (int a = off + 1; a <= off + pe.Nat; ++a) {
        const std::string label = Fixed_Text(job.atoms.Label[std::size_t(a - 1)], 6);
        const std::string species = Fixed_Text(job.atoms.Species[std::size_t(a - 1)], 4);
        const Vec3f x{Value(job, a, 1), Value(job, a, 2), Value(job, a, 3)};
        const float biso = Value(job, a, 4);
        // For a conical phase slots 6 to 8 are the moment, the cone angle and a phase instead, and
        // both vectors are overwritten below.
        Vec3f re{Value(job, a, 6), Value(job, a, 7), Value(job, a, 8)};
        Vec3f im{Value(job, a, 9), Value(job, a, 10), Value(job, a, 11)};
        if (magnetic && spherical) {
            SPHER_TO_CRYST(re[0], re[1], re[2], cr.Cell.Orth_Cr_cel, lengths, re);
            SPHER_TO_CRYST(im[0], im[1], im[2], cr.Cell.Orth_Cr_cel, lengths, im);
        }
        Vec3f axial{};
        // The moment is split by the cone angle: at 90 degrees all of it lies in the plane of c1
        // and c2 and the axial part vanishes, at 0 it is all axial.
        if (conical) {
            const float mom = Value(job, a, 6), phic = Value(job, a, 7) * float(M_PI / 180.0);
            Vec3f v1{}, v2{}, v3{};
            for (int i = 0; i < 3; ++i) {
                v1[i] = mom * std::sin(phic) * c1[i];
                v2[i] = mom * std::sin(phic) * c2[i];
                v3[i] = mom * std::cos(phic) * c3[i];
            }
            re = Rotated(cone_to_cell, v1);
            im = Rotated(cone_to_cell, v2);
            axial = Rotated(cone_to_cell, v3);
        }
        int vek = job.atoms.Vek[std::size_t(a - 1)];
        if (vek < 0) vek = paired ? nk / 2 - vek : -vek + 1;
        vek = std::max(vek, 1);
        // A number beyond the stored vectors gives the zero vector, so lattice shifts then add
        // nothing to the phase.
        const Vec3f kv = vek <= nk_all ? cr.Kvec[std::size_t(vek - 1)] : Vec3f{};
        const Vec3f k1 = nk_all > 0 ? cr.Kvec[0] : Vec3f{};
        const int set = job.atoms.Mag[std::size_t(a - 1)];
        // The file gets the magnitude of the stored number, at least 1, while the phase is
        // computed with the vector resolved above.
        const int vek_written = std::max(std::abs(job.atoms.Vek[std::size_t(a - 1)]), 1);

        // Restarts for each atom and counts the images written, not the operators tried.
        int number = 0;
        auto write_image = [&](const Vec3f& r, const Atm_Operator& op, const Vec3f& L) {
            ++number;
            if (!magnetic) {
                out << Position_Label(label, number) << ' ' << Fmt_F_Wide(r[0], 8, 5) << Fmt_F_Wide(r[1], 8, 5)
                    << Fmt_F_Wide(r[2], 8, 5) << '\n';
                return;
            }
            Vec3f mr = re, mi = im;
            float ph = Value(job, a, 12);
            if (conical) {
                // The conical phase is slot 8 plus slot 12 plus k.(L - r), always with the first
                // vector, and no magnetic matrix is applied.
                ph = Value(job, a, 8) + Value(job, a, 12);
                for (int i = 0; i < 3; ++i) ph += k1[i] * L[i] - k1[i] * r[i];
            } else {
                // Moving the image by L changes its phase by k.L: for k = (0, 0, 0.5) and a shift
                // of 1 along c this adds 0.5.
                for (int i = 0; i < 3; ++i) ph += kv[i] * L[i];
                // The moment turns with the operator's magnetic matrix (sign: time reversal).
                Mat3f M{};
                float mphase = 0.0f;
                // Without a magnetic matrix set the moment is written unturned.
                if (set < 1 || sets < 1) {
                    for (int i = 0; i < 3; ++i) M[i][i] = 1.0f;
                } else {
                    // One row per group operator, one column per set: operator 3 with 2 sets and
                    // set 2 gives index 3 * 2 + 1 = 7.
                    const std::size_t at = std::size_t(op.source) * std::size_t(sets) + std::size_t(set - 1);
                    const int code = at < cr.Mag_Index.size() ? cr.Mag_Index[at] : 0;
                    // The magnitude of the code counts tabulated rotations from 1. Code 0, also
                    // used when the index lies past the list, leaves M zero, so the image gets a
                    // zero moment.
                    if (code != 0 && std::abs(code) <= 36) {
                        const auto& rot = table[std::size_t(std::abs(code) - 1)];
                        const float s = code < 0 ? -1.0f : 1.0f;
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j) M[i][j] = s * float(rot[i][j]);
                    }
                    if (at < cr.Mag_Phase.size()) mphase = cr.Mag_Phase[at];
                }
                mr = Rotated(M, re);
                mi = Rotated(M, im);
                ph += mphase;
            }
            const std::string atom_line = "ATOM " + label + ' ' + Fmt_F_Wide(r[0], 9, 5) + Fmt_F_Wide(r[1], 9, 5) +
                                          Fmt_F_Wide(r[2], 9, 5) + Fmt_F_Wide(biso, 9, 5) + Fmt_F_Wide(1.0, 9, 5) + "     " + species;
            auto mk = [&](int v, const Vec3f& u, const Vec3f& w, float phase_angle) {
                std::string s = "MK_P " + Fmt_I(v, 3) + ' ';
                // Rounding residues of the cone frame are written as zeros, not -0.000.
                auto clean = [](float v) { return std::fabs(v) < 1.0e-6f ? 0.0f : v; };
                for (int i = 0; i < 3; ++i) s += Fmt_F_Wide(clean(u[i]), 9, 3);
                for (int i = 0; i < 3; ++i) s += Fmt_F_Wide(clean(w[i]), 9, 3);
                return s + Fmt_F_Wide(phase_angle, 9, 5);
            };
            // Jdi = -1 selects the ATOM and MK_P lines; any other value gives the four-line form
            // below.
            if (jdi == -1) {
                if (conical) {
                    out << atom_line << '\n';
                    if (irf1 != 0) {
                        out << mk(vek_written, mr, mi, ph) << '\n';
                    } else {
                        out << mk(1, axial, Vec3f{}, 0.0f) << '\n';
                        out << mk(2, mr, mi, ph) << '\n';
                    }
                } else if (std::abs(job.atoms.Vek[std::size_t(a - 1)]) <= 1) {
                    out << atom_line << '\n' << mk(vek_written, mr, mi, ph) << '\n';
                } else {
                    out << mk(vek_written, mr, mi, ph) << '\n';
                }
                return;
            }
            std::string l1 = label + ' ' + species + Fmt_I(set, 3) + ' ' + Fmt_I(job.atoms.Vek[std::size_t(a - 1)], 2) + ' ';
            for (float v : {r[0], r[1], r[2], biso, 1.0f}) l1 += Fmt_F_Wide(v, 8, 5);
            for (int i = 0; i < 3; ++i) l1 += Fmt_F_Wide(mr[i], 8, 3);
            std::string l2(16, ' ');
            // Codes 1 to 8 follow the order of the eight numbers that end the first line:
            // position, biso, the constant 1.0 and three moment components.
            for (int k = 1; k <= 8; ++k) l2 += Fmt_F_Wide(Code(job, a, k), 8, 2);
            std::string l3;
            for (int i = 0; i < 3; ++i) l3 += Fmt_F_Wide(mi[i], 8, 3);
            for (int k = 13; k <= 15; ++k) l3 += Fmt_F_Wide(Value(job, a, k), 8, 3);
            l3 += Fmt_F_Wide(ph, 8, 5);
            std::string l4;
            // Slot 12 comes last because the third line ends with the phase; each code thus
            // matches the value in the same place there.
            for (int k : {9, 10, 11, 13, 14, 15, 12}) l4 += Fmt_F(Code(job, a, k), 8, 2);
            out << l1 << '\n' << l2 << '\n' << l3 << '\n' << l4 << '\n';
        };

        Vec3f start = x;
        if (conical) REL_COORD_ROTATE(cone_frame, origin, start);
        // Stays 0 for an empty group; no operator has a match then, and the images are written
        // without the duplicate test.
        int points = 0;
        if (!group.empty())
            LTCX_Crystallographic_Symmetry::Site_Orbit(start, group, {}, points, orbit, {}, point_of);
        // Cleared for each atom, as the number of orbit points changes with the site.
        written.assign(std::size_t(points), 0);
        for (std::size_t k = 0; k < ops.size(); ++k) {
            // This p is an orbit point and hides the phase number. An atom on a centre of symmetry
            // has x and -x on one point, so only the first operator reaching it writes a line, and
            // that operator also sets the moment. Operators not found in the group get -1 and are
            // always written.
            const int p = in_group[k] >= 0 ? point_of[std::size_t(in_group[k])] : -1;
            if (p >= 0 && p < points) {
                if (written[std::size_t(p)]) continue;
                written[std::size_t(p)] = 1;
            }
            Vec3f img{}, L{};
            // The snapped position is used, not the raw one, so that the written coordinates agree
            // with the orbit. Reduction to the cell comes after the translation, so that L covers
            // the whole shift.
            AFFINE_POINT(ops[k].R, start, img, ops[k].t, 1);
            img = Into_Cell(img, L);
            write_image(img, ops[k], L);
        }
    }
    CLOSE_RUN_FILE(job, Channel_Atm);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel
