#include "crystal/restraints_help.hpp"

#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Distances_Angles::Detail {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

std::string Head(std::string_view s, std::size_t n) { return Fixed_Text(s, n); }

std::string Trim(std::string_view s) { return std::string(Trimmed(s)); }

std::string F3(const Vec3<float>& v, int w, int d) {
    return Fmt_F(v[0], w, d) + Fmt_F(v[1], w, d) + Fmt_F(v[2], w, d);
}

float Abs_Sum(const Vec3<float>& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

bool Is_Identity(const LTCX_Math::Mat3<int>& r) {
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (r[a][b] != (a == b ? 1 : 0)) return false;
    return true;
}

}  // namespace

std::string Padded_Label(const std::string& label) {
    std::string t(Trimmed(std::string_view(label).substr(0, std::min<std::size_t>(label.size(), 6))));
    if (t.size() == 1)
        t = "  " + t;
    else if (t.size() < 6)
        t = " " + t;
    return Fixed_Text(t, 6);
}

Restraint_Writer::Restraint_Writer(const Restraint_Options& o, float dist_max,
                                   const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                   const LTCX_Atom_Lists::Atom_List_Type& atoms)
    : atoms_(atoms),
      g_(g),
      file_wanted_(o.Write_Restraints),
      path_(Trim(o.Restraints_File).empty() ? "LTCX_Restraints.tkvc" : Trim(o.Restraints_File)),
      cif_(o.Cif),
      dist_max_(o.Restraint_Dist_Max.value_or(dist_max)),
      angle_min_(o.Restraint_Angle_Min.value_or(45.0f)) {}

Restraint_Writer::~Restraint_Writer() = default;

Vec3<float> Restraint_Writer::Full_Translation(int j, const Vec3<float>& t) const {
    const auto& tr = g_.SymOp[std::size_t(j - 1)].Translation;
    return {t[0] + tr[0], t[1] + tr[1], t[2] + tr[2]};
}

// " NNN_abc", each digit the cell translation plus 5. A translation whose
// digit would not be 0..9 cannot be coded, so the code is CIF's unknown.
std::string Restraint_Writer::Cif_Code(int j, const Vec3<float>& t) const {
    std::string digits;
    for (int m = 0; m < 3; ++m) {
        const long k = std::lround(t[m] + 5.0f);
        if (k < 0 || k > 9) return "       ?";
        digits += char('0' + k);
    }
    return " " + Fmt_I(j, 3) + "_" + digits;
}

void Restraint_Writer::Start() {
    if (file_wanted_) {
        // The earlier file stays until End has written the whole new one.
        file_ = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(path_));
        if (*file_) {
            auto& f = file_->Stream();
            f << " FILE with lines for soft distance and angle constraints (restraints).\n"
              << " It is intended to help editing KVC files with restraints by pasting, \n"
              << " after correcting the values as wished, to the appropriate lines.  \n"
              << " Lines with repeated identical distances have been excluded because symmetry \n"
              << " already force a hard constraint.\n"
              << " Accidental coincidences have also been excluded, check that in list of distances! \n"
              << "\n"
              << " Warning! \n"
              << " Symmetry constrained angles have not been eliminated,\n"
              << " this has to be performed by hand!\n"
              << "\n";
        }
        const int first = g_.Is_Hexagonal ? 25 : 1, last = g_.Is_Hexagonal ? 36 : 24;
        const int n = std::min<int>(g_.Multiplicity, int(g_.SymOp.size()));
        itnum_.assign(std::size_t(n), 0);
        identity_.assign(std::size_t(n), false);
        for (int k = 0; k < n; ++k) {
            itnum_[std::size_t(k)] = LTCX_Crystallographic_Symmetry::SearchOp(g_.SymOp[std::size_t(k)].Rotation,
                                                                              first, last);
            // The hexagonal rows number the identity otherwise; it is known by itself.
            identity_[std::size_t(k)] = Is_Identity(g_.SymOp[std::size_t(k)].Rotation);
        }
    }
    if (cif_) {
        const std::string rule = "#=============================================================================#";
        auto& c = *cif_;
        c << " \n"
          << rule << "\n"
          << "#                      UNIT CELL INFORMATION                                  #\n"
          << rule << "\n"
          << "_symmetry_cell_setting                " << Trim(g_.Crystal_System) << "\n"
          << "_symmetry_space_group_name_H-M       '" << Trim(g_.HM_Symbol) << "'\n"
          << "_symmetry_space_group_name_Hall      '" << Trim(g_.Hall_Symbol) << "'\n"
          << " \n"
          << "loop_\n"
          << "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'\n";
        const int n = std::min<int>(g_.Multiplicity, int(g_.SymopSymb.size()));
        for (int k = 0; k < n; ++k) c << "'" << Trim(g_.SymopSymb[std::size_t(k)]) << "'\n";
        c << " \n"
          << rule << "\n"
          << "#                       MOLECULAR GEOMETRY                                    #\n"
          << rule << "\n";
    }
}

void Restraint_Writer::Neighbour(int i, int p, int j, const Vec3<float>& t, float d, float sd) {
    if (file_ && d <= dist_max_) {
        const int it = std::size_t(j - 1) < itnum_.size() ? itnum_[std::size_t(j - 1)] : 0;
        const std::string name_i = Head(Label(i), 4), name_p = Head(Label(p), 4);
        const std::string values = Fmt_F(d, 7, 4) + Fmt_F(sd, 7, 4);
        // The same two names, either way round, with the same printed values
        // is one restraint.
        std::string key = std::min(name_i, name_p) + '\n' + std::max(name_i, name_p) + '\n' + values;
        if (kvc_keys_.insert(std::move(key)).second) {
            kvc_.push_back(name_i + "  " + name_p + Fmt_I(it, 5) + F3(Full_Translation(j, t), 10, 5) + "     " +
                           values);
            std::string dfix = "DFIX " + Fmt_F(d, 9, 5) + Fmt_F(sd, 9, 5) + "  " + Trim(Label(i)) + "  " +
                               Trim(Label(p));
            dfix += LTCX_Crystallographic_Symmetry::Write_SymTrans_Code(j, t);
            dfix_.push_back(Trim(dfix));
        }
    }
    if (cif_)
        bonds_.push_back(Head(Label(i), 4) + "  " + Head(Label(p), 4) + " " +
                         Head(LTCX_String_Utilities::SetNum_Std(d, sd), 12) + Head(Cif_Code(j, t) + " ?", 12));
}

void Restraint_Writer::Angle_Header(int i) {
    if (file_ && *file_)
        file_->Stream() << "=> Help for possible angle restraints around atom " << Head(Label(i), 20) << "\n";
}

void Restraint_Writer::Add_Afix(std::string line, bool unchecked) {
    line = Trim(line);
    // A line repeats a stored one when the stored one starts with its text up
    // to its first "_" (the whole text when it has none).
    const std::size_t under = line.find('_');
    const std::string key = under == std::string::npos ? line : line.substr(0, under + 1);
    if (!unchecked) {
        auto it = afix_index_.lower_bound(key);
        if (it != afix_index_.end() && it->compare(0, key.size(), key) == 0) return;
    }
    afix_index_.insert(line);
    afix_.push_back(std::move(line));
}

void Restraint_Writer::Pair(int i, const Slot& s, const Slot& u, float a1, float s1, float a2, float s2, float a3,
                            float s3) {
    const std::string ls = Padded_Label(Label(s.atom)), lu = Padded_Label(Label(u.atom));
    if (file_) {
        const int its = std::size_t(s.op - 1) < itnum_.size() ? itnum_[std::size_t(s.op - 1)] : 0;
        const int itu = std::size_t(u.op - 1) < itnum_.size() ? itnum_[std::size_t(u.op - 1)] : 0;
        const bool ids = std::size_t(s.op - 1) < identity_.size() && identity_[std::size_t(s.op - 1)];
        const bool idu = std::size_t(u.op - 1) < identity_.size() && identity_[std::size_t(u.op - 1)];
        const Vec3<float> ts = Full_Translation(s.op, s.t), tu = Full_Translation(u.op, u.t);
        const std::string& li = Label(i);
        const std::string code_s = LTCX_Crystallographic_Symmetry::Write_SymTrans_Code(s.op, s.t);
        const std::string code_u = LTCX_Crystallographic_Symmetry::Write_SymTrans_Code(u.op, u.t);
        const std::string tli = Trim(li), tls = std::string(Stripped(ls)), tlu = std::string(Stripped(lu));
        auto kvc = [&](const std::string& f1, const std::string& f2, const std::string& f3, int n1, int n2,
                       const Vec3<float>& t1, const Vec3<float>& t2, float a, float sa) {
            file_->Stream() << Head(f1, 6) << ' ' << Head(f2, 6) << ' ' << Head(f3, 6) << ' ' << Fmt_I(n1, 3)
                            << Fmt_I(n2, 4) << ' ' << F3(t1, 8, 4) << ' ' << F3(t2, 8, 4) << Fmt_F(a, 7, 2)
                            << Fmt_F(sa, 7, 2) << "\n";
        };
        const bool kind_a = a3 >= angle_min_, kind_b = a2 >= angle_min_;
        const bool kind_c = a1 >= angle_min_ && ids && Abs_Sum(ts) < 0.001f;
        const bool kind_d = a1 >= angle_min_ && idu && Abs_Sum(tu) < 0.001f;
        if (kind_a) kvc(Head(li, 6), ls, lu, its, itu, ts, tu, a3, s3);
        if (kind_b) kvc(Head(li, 6), lu, ls, itu, its, tu, ts, a2, s2);
        if (kind_c) kvc(tls, Head(li, 6), lu, its, itu, ts, tu, a1, s1);
        if (kind_d) kvc(tlu, " " + Head(li, 5), ls, itu, its, tu, ts, a1, s1);

        auto afix = [&](float a, float sa, const std::string& atoms) {
            return "AFIX " + Fmt_F(a, 9, 3) + Fmt_F(sa, 9, 3) + atoms;
        };
        const bool unchecked = afix_.empty();
        if (kind_a) Add_Afix(afix(a3, s3, "  " + tli + " " + tls + code_s + " " + tlu + code_u), unchecked);
        if (kind_b) Add_Afix(afix(a2, s2, "  " + tli + " " + tlu + code_u + " " + tls + code_s), unchecked);
        if (kind_c) Add_Afix(afix(a1, s1, " " + tls + "  " + tli + " " + tlu + code_u), unchecked);
        if (kind_d) Add_Afix(afix(a1, s1, " " + tlu + "  " + tli + " " + tls + code_s), unchecked);
    }
    if (cif_ && a1 > 45.0f)
        angles_.push_back(Head(ls, 4) + " " + Head(Padded_Label(Label(i)), 4) + " " + lu +
                          Head(LTCX_String_Utilities::SetNum_Std(a1, s1), 12) + " " + Trim(Cif_Code(s.op, s.t)) +
                          " " + Cif_Code(u.op, u.t) + " ?");
}

bool Restraint_Writer::End(std::string& error) {
    error.clear();
    if (cif_) {
        auto& c = *cif_;
        if (!bonds_.empty()) {
            c << "loop_\n"
              << "   _geom_bond_atom_site_label_1\n"
              << "   _geom_bond_atom_site_label_2\n"
              << "   _geom_bond_distance\n"
              << "   _geom_bond_site_symmetry_2\n"
              << "   _geom_bond_publ_flag\n";
            for (const auto& l : bonds_) c << Trimmed(l) << "\n";
        }
        if (!angles_.empty()) {
            c << "\n"
              << "loop_\n"
              << "   _geom_angle_atom_site_label_1\n"
              << "   _geom_angle_atom_site_label_2\n"
              << "   _geom_angle_atom_site_label_3\n"
              << "   _geom_angle\n"
              << "   _geom_angle_site_symmetry_1\n"
              << "   _geom_angle_site_symmetry_3\n"
              << "   _geom_angle_publ_flag\n";
            for (const auto& l : angles_) c << Trimmed(l) << "\n";
        }
    }
    if (!file_) return true;
    if (!*file_) {
        error = file_->Error();
        return false;
    }
    auto& f = file_->Stream();
    const int n = int(kvc_.size());
    f << "\n=> Total number of independent distances: " << Fmt_I(n, 5) << "\n";
    f << "   List of possible restraints: \n\n";
    f << " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA\n";
    for (const auto& l : kvc_) f << "  " << Trimmed(l) << "\n";
    f << "\n"
      << "   ========================================= \n"
      << "   List of possible restraints in LCF format \n"
      << "   ========================================= \n"
      << "\n";
    f << "\n=> Total number of independent distance restraints: " << Fmt_I(n, 5) << "\n";
    for (const auto& l : dfix_) f << l << "\n";
    f << "\n=> Total number of possible angle restraints: " << Fmt_I(int(afix_.size()), 5) << "\n";
    for (const auto& l : afix_) f << l << "\n";
    if (!file_->Commit()) {
        error = file_->Error();
        return false;
    }
    return true;
}

}  // namespace LTCX_Distances_Angles::Detail
