// Twin laws of a reduction: the TWIN block of the control file, its report
// with the final matrices of every domain, the indices of a reflection in
// each domain, and the twin layout of the integrated-intensity file.
#include <algorithm>
#include <cmath>

#include "crystal/reflections.hpp"
#include "formats/structure_records.hpp"
#include "instruments/geometry_support.hpp"
#include "math/data_lines.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"
#include "math/tolerance_predicates.hpp"
#include "messages_console/messages_console.hpp"
#include "quillane/keywords.hpp"
#include "quillane/quillane.hpp"

namespace Quillane {

namespace DG = LTCX_Diffractometer_Geometry;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math_3D::Invert_Sp;

namespace {

// In degrees. Get_Domain_Indices compares each of the four setting angles with it separately, and
// the bound is strict, so a difference of exactly 0.5 is no match.
constexpr float Angle_Tolerance = 0.5f;

using LTCX_Diffractometer_Geometry::Detail::Identity;
using LTCX_Diffractometer_Geometry::Detail::MM;
using LTCX_Diffractometer_Geometry::Detail::Tr;

// Prints one matrix row a line, indented by 19 blanks, with five decimals. Write_Twin_Law uses it
// for each of its UB and transformation matrices, so a change of width here shifts all of them.
void Rows(std::ostream& out, const Mat3<float>& m) {
    for (int r = 0; r < 3; ++r)
        out << std::string(19, ' ') << Fmt_F(m[r][0], 10, 5) << Fmt_F(m[r][1], 10, 5) << Fmt_F(m[r][2], 10, 5)
            << '\n';
}

// Reads nine numbers row by row, so the second number lands in m[0][1]. Infinite or NaN values
// count as unreadable. On false, m may already hold the numbers before the bad one, so callers
// must not use it then.
bool Nine(std::string_view rest, Mat3<float>& m) {
    LTCX_Lines::Text_List list(rest);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!list.Next(m[i][j]) || !std::isfinite(m[i][j])) return false;
    return true;
}

// Why the axis and angle of a TWIN_rot item give no rotation; empty when
// they do, or when they do not read (the library's reader names that).
std::string Rotation_Fault(std::string_view rest) {
    // The four numbers are the axis in v[0] to v[2], then the angle in v[3]. An angle of exactly
    // 360 passes, while an axis component of exactly 1000 is refused, as that bound is strict.
    LTCX_Lines::Text_List list(rest);
    std::array<float, 4> v{};
    for (float& x : v)
        if (!list.Next(x) || !std::isfinite(x)) return {};
    if (!(std::fabs(v[3]) <= Max_Angle)) return "its angle must lie within -360 and 360 degrees";
    for (std::size_t i = 0; i < 3; ++i)
        if (!(std::fabs(v[i]) < Max_Trans_Element)) return "its axis needs components below 1000 in magnitude";
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) return "its axis is no direction (0 0 0)";
    return {};
}

// The item a line of the block is in other letters ("twin_mat"), which
// the block's reader, comparing exactly, passes over; null when none.
const Keyword_Row* Item_In_Other_Letters(std::string_view line) {
    // The first word ends at a blank or tab. The min turns the npos of a line without either into
    // the line's length, so the whole line is then the word.
    const std::string_view word = line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
    for (const Keyword_Row& item : Twin_Items)
        if (LTCX_Keyword_Table::Word_Distance(word, item.keyword) == 0) return &item;
    return nullptr;
}

}  // namespace

// Filters the block line by line: items kept in Twin_Law are stored here and blanked, and the
// domain items go on to the library reader. Entered with line_no on the TWIN line, it consumes the
// stream up to TWIN_end, the end of input or the first ordinary keyword. The error returns stop in
// the middle of the block, with line_no at the offending line.
void Read_Twin_Law(Quillane_State& st, std::istream& in, const std::string& name, int& line_no,
                   std::optional<std::string>& pending) {
    Twin_Law& tw = st.Twin;
    // A block is the whole law: a second TWIN block replaces the first, its
    // UB matrix, transformation and domain group too.
    tw = Twin_Law{};
    const int first = line_no;  // the TWIN line
    LTCX_Structure_Files::File_Lines_Type block;
    block.name = name;
    // blank lines up to the TWIN line keep the library's line numbers those of the file
    block.line.assign(std::size_t(first), std::string());
    // Captures line_no by reference, so a message names the line being read when it is printed,
    // not the TWIN line.
    auto where = [&] { return " (" + name + ", line " + std::to_string(line_no) + ")"; };
    auto error = [&](const std::string& text) {
        LTCX_Messages_Console::Print_Error(text + where(), st.Console);
    };
    int count = 0;
    std::string raw;
    bool ended = false;
    while (LTCX_Lines::Get_Line(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Only the first 132 columns count. The cut comes before the line is stored in Last_Line,
        // parsed or handed back through pending, so all three see the same text.
        if (raw.size() > 132) raw.resize(132);
        st.Last_Line = raw;
        const std::size_t p = raw.find_first_not_of(" \t");
        const std::string line = p == std::string::npos ? std::string() : raw.substr(p);
        // The keyword is the first eight characters after the leading blanks, matched exactly. The
        // values start right behind it, so "TWIN_typ 4" gives the key "TWIN_typ" and the rest "
        // 4".
        const std::string key = line.substr(0, std::min<std::size_t>(8, line.size()));
        const std::string rest = line.size() > 8 ? line.substr(8) : std::string();
        // Blank and comment lines are excluded first, so a comment that begins like a keyword
        // cannot end the block.
        if (!line.empty() && line[0] != '!' && line[0] != '#' && Is_Keyword_Line(line)) {
            // a block left open must not swallow the settings after it
            *st.Console << " => Warning: TWIN_end missing; the twin law ends before line " << line_no
                        << " of " << name << '\n';
            // The line goes back to the caller to be handled as an ordinary setting. line_no steps
            // back with it so that the line is not counted twice; the warning above has to be
            // printed before that.
            pending = raw;
            --line_no;
            ended = true;
            break;
        }
        std::string passed = line;
        if (line.empty() || line[0] == '!' || line[0] == '#') {
            passed.clear();
        } else if (key == "TWIN_end") {
            block.line.push_back(passed);
            ended = true;
            break;
        } else if (key == "TWIN_trf") {
            tw.Has_T = true;
            if (!Nine(rest, tw.T)) return error(" => Error reading the TWIN law file, item: TWIN_trf");
            if (const std::string fault = Trans_Fault(tw.T); !fault.empty())
                return error(" => The matrix of TWIN_trf cannot be used, " + fault);
            // An item already stored here becomes an empty line rather than being dropped: the
            // library does not see it, yet the lines after it keep their numbers.
            passed.clear();
        } else if (key == "TWIN_ubm") {
            tw.Has_UB = true;
            if (!Nine(rest, tw.UB_Input)) return error(" => Error reading the TWIN law file, item: TWIN_ubm");
            if (const std::string fault = Trans_Fault(tw.UB_Input); !fault.empty())
                return error(" => The matrix of TWIN_ubm cannot be used, " + fault);
            // UB_Input keeps the matrix as given. UB starts as a copy, and Write_Twin_Law replaces
            // it by the product with TWIN_trf, which may stand before or after this item in the
            // block.
            tw.UB = tw.UB_Input;
            passed.clear();
        } else if (key == "TWIN_mac") {
            tw.Diffractometer = rest.substr(0, std::min<std::size_t>(6, rest.size()));
            passed.clear();
        } else if (key == "TWIN_spg") {
            tw.Has_Group = true;
            // With "  P 21/c ! note" behind the keyword, q is 2, the text is cut at the '!' and
            // the trailing blank is stripped, leaving "P 21/c". Without a '!' the count is huge
            // and substr stops at the end of the line.
            const std::size_t q = rest.find_first_not_of(' ');
            // Whole, a Hall symbol with its change of basis is long; a '!'
            // begins a comment.
            std::string s = q == std::string::npos ? std::string() : rest.substr(q, rest.find('!', q) - q);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            tw.Group_Symbol = s;
            passed.clear();
        } else if (key == "TWIN_typ") {
            LTCX_Lines::Text_List list(rest);
            int t = 0;
            // For type 4, domain 1 is the reference with an identity matrix and has no line of its
            // own, so it is counted here. That leaves Max_Domains - 1 lines for the others.
            if (list.Next(t) && t == 4) count = 1;
        } else if (key == "TWIN_mat" || key == "TWIN_rot") {
            // The limit is tested before the line is passed on, because the domain arrays, such as
            // hd and flags in Expand_Twin_Domains, have Max_Domains entries.
            if (++count > Max_Domains)
                return error(" => Too many domains in the TWIN law (at most " + std::to_string(Max_Domains) +
                             "), item: " + key);
            // A domain matrix is a change of indices like TRANS; a rotation
            // needs an axis. The library takes what reads.
            Mat3<float> m{};
            // Only a matrix that reads is judged here. If Nine fails, the line is passed on
            // unchanged and the library reader deals with it.
            if (key == "TWIN_mat" && Nine(rest, m))
                if (const std::string fault = Trans_Fault(m); !fault.empty())
                    return error(" => The matrix of TWIN_mat cannot be used, " + fault);
            if (key == "TWIN_rot")
                if (const std::string fault = Rotation_Fault(rest); !fault.empty())
                    return error(" => The rotation of TWIN_rot cannot be used, " + fault);

        } else if (key == "TWIN_nam") {
            // the name, columns 9 on: the library reader takes it
        } else {
            passed.clear();  // TWIN_uma and anything else is no item of this block
            // Tried from the surest match to the loosest: a block item in other letters, a near
            // miss of a block item, then a near miss of a general keyword. The first hit gives the
            // message. The line stays blanked either way, so this only warns.
            const Keyword_Row* like = Item_In_Other_Letters(line);
            if (!like) like = LTCX_Keyword_Table::Looks_Like(Twin_Items, line, Twin_Shared);
            if (!like) like = LTCX_Keyword_Table::Looks_Like(Keywords, line, Twin_Shared);
            if (like)
                *st.Console << LTCX_Keyword_Table::Look_Alike_Message("Quillane", *like, line, where())
                            << '\n';
        }
        block.line.push_back(passed);
    }
    (void)ended;
    block.nlines = int(block.line.size());
    bool ok = false;
    DG::Read_Twin_Law(tw.Law, ok, nullptr, &block, name);
    if (!ok) {
        std::string mess = DG::ERR_SXTGeom_Mess;
        while (!mess.empty() && mess.back() == ' ') mess.pop_back();
        LTCX_Messages_Console::Print_Error(mess, st.Console);
        return;
    }
    // Reached only when the library has accepted the block. The error returns skip it, and
    // Write_Twin_Law does nothing without it.
    tw.Complete = true;
}

// Besides the report, this computes UB, its inverse and the final domain matrices, which
// Get_Domain_Indices relies on. It must therefore run after Read_Twin_Law and before any
// reflection is indexed, even if the text is not wanted. The cell may be null, except for type 4.
void Write_Twin_Law(Quillane_State& st, std::ostream& out, const LTCX_Crystal_Metrics::Cell_Type* cell) {
    Twin_Law& tw = st.Twin;
    // Cleared first, so that each early return leaves it false; it becomes true only once the
    // matrices have been written.
    tw.Matrices_Ready = false;
    if (!tw.Complete) return;
    DG::Write_Twin_Law_Head(tw.Law, out);
    // The tolerance is not restored on return. The report line below prints its own literal, so a
    // change of the value must be made in both places.
    LTCX_Math_3D::Set_Eps(0.001f);
    out << " => Epsilon for real/integer comparisons set to: " << Fmt_F(0.001, 6, 3) << '\n';
    DG::Write_Twin_Law_Inputs(tw.Law, out);
    if (tw.Has_UB) {
        out << "\n\n => Input UB-Matrix:   \n";
        Rows(out, tw.UB_Input);
        tw.UB = tw.UB_Input;
        if (tw.Has_T) {
            out << " => Transformation Matrix:   \n";
            Rows(out, tw.T);
            // Always formed from UB_Input, not from UB, so a second call does not apply the
            // transformation twice.
            tw.UB = MM(tw.UB_Input, tw.T);
            out << " => Transformed UB-Matrix:   \n";
            Rows(out, tw.UB);
        }
        tw.UB_Inv = Invert_Sp(tw.UB);
        out << " => Inverse of UB-Matrix:   \n";
        Rows(out, tw.UB_Inv);
    }
    const int n = tw.Law.N_Twin;
    if (tw.Law.Twin_Type == 4) {
        // The rotations of type 4 are Cartesian, and turning them into changes of indices needs
        // the B matrix of the cell.
        if (!cell) {
            LTCX_Messages_Console::Print_Error(" => Error: for TWIN_typ=4, cell must be given!", st.Console);
            return;
        }
        // Worked out once and kept: a later call with another cell prints the stored matrices
        // again.
        if (!tw.Rot_Final) {
            // h(n) = B^-1 R(n)^T B h: the indices of domain n whose scattering vector meets that of h
            Mat3<float> b{};
            DG::BL_B_Matrix(*cell, b);
            const Mat3<float> bi = Invert_Sp(b);
            tw.Rot_Mat[0] = Identity();
            // In a cubic cell B is a multiple of the identity and cancels, leaving the transpose
            // of R. If R turns x into y by 90 degrees about z, the reflection 1 0 0 becomes 0 -1 0
            // in that domain.
            for (int d = 2; d <= n; ++d)
                tw.Rot_Mat[std::size_t(d - 1)] = MM(bi, MM(Tr(tw.Law.Twin_Mat[std::size_t(d - 1)]), b));
            for (int d = 1; d <= n; ++d)
                tw.Rot_Matinv[std::size_t(d - 1)] = Invert_Sp(tw.Rot_Mat[std::size_t(d - 1)]);
            tw.Rot_Final = true;
        }
        // Type 4 reports Rot_Mat, because Law.Twin_Mat still holds the plain rotations from which
        // it was derived.
        DG::Write_Domain_Matrices(out, n, std::span(tw.Rot_Mat).first(std::size_t(n)),
                                  std::span(tw.Rot_Matinv).first(std::size_t(n)));
        tw.Matrices_Ready = true;
        return;
    }
    // The error state is reset first, so that the ERR_SXTGeom test below reflects this call and
    // not an earlier one.
    DG::Init_Err_SXTGeom();
    if (!DG::Make_Final_Twin_Matrices(tw.Law, cell)) {
        if (DG::ERR_SXTGeom) {
            std::string mess = DG::ERR_SXTGeom_Mess;
            while (!mess.empty() && mess.back() == ' ') mess.pop_back();
            LTCX_Messages_Console::Print_Error(mess, st.Console);
        }
        return;
    }
    DG::Write_Domain_Matrices(out, n, std::span(tw.Law.Twin_Mat).first(std::size_t(n)),
                              std::span(tw.Law.Twin_Matinv).first(std::size_t(n)));
    tw.Matrices_Ready = true;
}

// Takes z = UB h, whose length s is 1/d, and gets theta from sin(theta) = lambda s / 2, then phi
// and chi from the direction of z. With lambda = 1 and z = (0.6, 0, 0.8), s is 1, theta 30, tth
// 60, phi 0 and chi about 53.13 degrees.
void Get_Setting_Angles(const Mat3<float>& ub, const Vec3<float>& h, float lambda, float& tth, float& theta,
                        float& chi, float& phi, std::ostream& console) {
    Vec3<float> z = Apply(ub, h);
    const float s = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    tth = theta = chi = phi = 0.0f;
    // A vector of almost no length has no direction, and the division below would blow up. All
    // four angles stay zero, as they do for a vector beyond the sphere.
    if (s < 1.0e-5f) return;
    for (float& c : z) c /= s;
    const float x = lambda * s / 2.0f;
    // A sine above 1 has no angle: this wavelength cannot reach the reflection.
    if (x > 1.0f) {
        LTCX_Messages_Console::Print_Error(" => Reciprocal vector outside resolution sphere!", &console);
        return;
    }
    theta = LTCX_Math_General::Asind_sp(x);
    tth = 2.0f * theta;
    LTCX_Math_General::Rtan_sp(z[1], z[0], phi, true);
    LTCX_Math_General::Rtan_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]), chi, true);
}

// Fills hd with the indices of h in each domain and flags with 1 where the domain contributes, 0
// where it does not and -1 where the group forbids the reflection. Both are indexed from 0 while
// domains count from 1. For a twin type outside 1 to 4, hd is left as it came.
void Get_Domain_Indices(const Quillane_State& st, const Vec3<float>& h, std::span<Vec3<float>> hd,
                        std::span<int> flags, const std::array<float, 4>* angles,
                        const LTCX_Crystallographic_Symmetry::Space_Group_Type* group) {
    const Twin_Law& tw = st.Twin;
    std::fill(flags.begin(), flags.end(), 0);
    const int n = std::min({tw.Law.N_Twin, int(hd.size()), int(flags.size())});
    const int kind = tw.Law.Twin_Type;
    // In type 1 domain 1 goes through its own matrix and may fail to contribute. In types 2 to 4
    // it is h itself and contributes unless the group forbids it.
    if (kind == 1) {
        for (int d = 1; d <= n; ++d) {
            hd[std::size_t(d - 1)] = Apply(tw.M(d), h);
            flags[std::size_t(d - 1)] = LTCX_Math_General::Zbelongv(hd[std::size_t(d - 1)]) ? 1 : 0;
        }
    } else if (kind >= 2 && kind <= 4 && n >= 1) {
        hd[0] = h;
        flags[0] = 1;
        for (int d = n; d >= 2; --d) {
            Vec3<float>& x = hd[std::size_t(d - 1)];
            x = Apply(tw.M(d), h);
            if (LTCX_Math_General::Zbelongv(x)) {
                // Indices that are not whole can still overlap in practice. For x = (1.02, 0, 2)
                // the nearest reflection 1 0 2 is carried back with the inverse matrix, its
                // setting angles are computed from UB, and the domain counts if all four lie
                // within the tolerance of the measured ones. This needs TWIN_ubm and the caller's
                // angles; hd keeps the unrounded values.
                flags[std::size_t(d - 1)] = 1;
            } else if (tw.Has_UB && angles) {
                const Vec3<int> r = Nearest(x);
                const Vec3<float> hb = Apply(tw.MI(d), {float(r[0]), float(r[1]), float(r[2])});
                float tth = 0, th = 0, chi = 0, phi = 0;
                Get_Setting_Angles(tw.UB, hb, tw.Wavelength, tth, th, chi, phi, *st.Console);
                const auto& a = *angles;
                if (std::abs(a[0] - tth) < Angle_Tolerance && std::abs(a[1] - th) < Angle_Tolerance &&
                    std::abs(a[2] - chi) < Angle_Tolerance && std::abs(a[3] - phi) < Angle_Tolerance)
                    flags[std::size_t(d - 1)] = 1;
            }
        }
    }
    // Done last, because an absence overrides whatever flag was set above, a 0 as well as a 1.
    if (group)
        for (int d = 1; d <= n; ++d)
            if (LTCX_Reflections_Utilities::Hkl_Absentr(hd[std::size_t(d - 1)], *group))
                flags[std::size_t(d - 1)] = -1;
}

// Writes one set of lines for each merged reflection: every contributing domain but the first with
// -1 in place of the intensity, then the first with the real mean, sigma and angles. A reflection
// in which no domain contributes goes to the rejection list instead.
void Expand_Twin_Domains(Quillane_State& st) {
    std::ostream& out = *st.Int;
    const Value_Field vf = Value_Field_Of(st.Groups);
    // The format line describes the records written below, so the widths there, three of 4, two
    // value fields, one of 5 and four of 8, must change together with it.
    if (st.Job.Hkl_Type != 7)
        out << st.Job.Title << "\n(3i4,2" << vf.Descriptor() << ",i5,4f8.2)\n" << Fmt_F(st.Job.Wavelength, 9, 5) << "   0   1\n";
    const std::string note = "\n => Indices have been transformed according to TWIN commands \n";
    *st.Console << note;
    *st.Out << note;
    const int n = st.Twin.Law.N_Twin;
    std::array<Vec3<float>, Max_Domains> hd{};
    std::array<int, Max_Domains> flags{};
    // Without TWIN_spg the null pointer switches the absence test off. Read_Twin_Law stores only
    // the symbol, so Domain_Spg must have been filled before this runs.
    const auto* group = st.Twin.Has_Group ? &st.Domain_Spg : nullptr;
    bool any_rejected = false;
    for (const Merged_Reflection& g : st.Groups) {
        // First counts from 1. The first observation of the group stands for all of it, giving
        // both the indices and the angles used for the overlap test.
        const Observation& e = st.Table.Obs[std::size_t(g.First - 1)];
        const std::array<float, 4> angles{e.Two_Theta, e.Angle2, e.Angle3, e.Angle4};
        Get_Domain_Indices(st, e.Hr, hd, flags, &angles, group);
        int f = 0;
        for (int j = 1; j <= n && f == 0; ++j)
            if (flags[std::size_t(j - 1)] == 1) f = j;
        // Runs downwards so that the domain with the mean comes last. With three domains and flags
        // 1 0 1, domain 3 is written with -1 and then domain 1 with the mean.
        for (int j = n; j > f && f > 0; --j)
            if (flags[std::size_t(j - 1)] == 1) {
                const Vec3<int> h = Nearest(hd[std::size_t(j - 1)]);
                out << Fmt_I(h[0], 4) << Fmt_I(h[1], 4) << Fmt_I(h[2], 4) << Fmt_F(-1.0, vf.w, vf.d)
                    << Fmt_F(0.0, vf.w, vf.d) << Fmt_I(j, 5) << '\n';
            }
        if (f == 0) {
            std::ostream& rej = *st.Rej;
            if (!any_rejected) rej << "\n => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:\n\n";
            any_rejected = true;
            ++st.Stats.N_Domain_Rejected;
            st.Stats.Domain_Rejected_Sum += g.Mean;
            rej << "\n => Reflection:" << Fmt_F(e.Hr[0], 6, 2) << Fmt_F(e.Hr[1], 6, 2) << Fmt_F(e.Hr[2], 6, 2)
                << LTCX_Format::Fmt_F_Wide(g.Mean, 10, 2) << LTCX_Format::Fmt_F_Wide(g.Sigma, 10, 2)
                << " has been rejected for the present TWIN LAW\n";
            for (int j = 1; j <= n; ++j) {
                const Vec3<float>& x = hd[std::size_t(j - 1)];
                rej << "                Domain:" << Fmt_I(j, 3) << "    -> " << Fmt_F(x[0], 6, 2)
                    << Fmt_F(x[1], 6, 2) << Fmt_F(x[2], 6, 2);
                // No flag is 1 in this branch, so a nonzero one is -1, an absence. That value is
                // set only when a group was given, so there is a symbol to print.
                if (flags[std::size_t(j - 1)] != 0) rej << " Forbidden in " << st.Twin.Group_Symbol;
                rej << '\n';
            }
            continue;
        }
        // The indices may be slightly off whole numbers, by the tolerance or the angle match, and
        // are rounded to the reflection they stand for.
        const Vec3<int> h = Nearest(hd[std::size_t(f - 1)]);
        out << Fmt_I(h[0], 4) << Fmt_I(h[1], 4) << Fmt_I(h[2], 4) << Fmt_F(g.Mean, vf.w, vf.d)
            << Fmt_F(g.Sigma, vf.w, vf.d) << Fmt_I(f, 5) << Fmt_F(e.Two_Theta, 8, 2) << Fmt_F(e.Angle2, 8, 2)
            << Fmt_F(e.Angle3, 8, 2) << Fmt_F(e.Angle4, 8, 2) << (g.Mark ? " <- Dubious reflection" : "")
            << '\n';
    }
}

}  // namespace Quillane
