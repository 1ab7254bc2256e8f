#include "crystal/restraints_help.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The first n characters of s, blank-padded, appended to out.
void Append_Head(std::string& out, std::string_view s, std::size_t n) {
    const std::size_t k = std::min(n, s.size());
    out.append(s.substr(0, k)).append(n - k, ' ');
}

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

void Restraint_Writer::Neighbour(int i, int p, int j, const Vec3<float>& t, float d, float sd,
                                 std::string_view d_text) {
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
    if (cif_) {
        line_.clear();
        Append_Head(line_, Label(i), 4);
        line_ += "  ";
        Append_Head(line_, Label(p), 4);
        line_ += ' ';
        Append_Head(line_, d_text, 12);
        line_ += Cif_Code(j, t);
        line_ += " ?";
        bonds_.append(Trimmed(line_)).push_back('\n');
    }
}

void Restraint_Writer::Angle_Header(int i, int n_neighbours) {
    if (file_) {
        buffer_ += "=> Help for possible angle restraints around atom ";
        Append_Head(buffer_, Label(i), 20);
        buffer_ += '\n';
    }
    // Sized here, so that the texts of one slot stay in place while another's are made.
    if (slots_.size() < std::size_t(n_neighbours)) slots_.resize(std::size_t(n_neighbours));
    for (auto& t : slots_) t.ready = false;
    lead_ab_ = "  " + Trim(Label(i)) + " ";
    sep_cd_ = "  " + Trim(Label(i));
    centre_padded_ = Padded_Label(Label(i));
    centre6_ = Head(Label(i), 6);
    centre5_ = " " + Head(Label(i), 5);
}

const Restraint_Writer::Slot_Texts& Restraint_Writer::Texts_Of(const Slot& s) {
    Slot_Texts& t = slots_[std::size_t(s.number - 1)];
    if (t.ready) return t;
    t.ready = true;
    t.padded = Padded_Label(Label(s.atom));
    t.stripped = std::string(Stripped(t.padded));
    const bool known = std::size_t(s.op - 1) < itnum_.size();
    t.itnum = known ? itnum_[std::size_t(s.op - 1)] : 0;
    t.itnum3 = Fmt_I(t.itnum, 3), t.itnum4 = Fmt_I(t.itnum, 4);
    const Vec3<float> full = Full_Translation(s.op, s.t);
    t.translation = F3(full, 8, 4);
    t.untranslated_identity = known && identity_[std::size_t(s.op - 1)] && Abs_Sum(full) < 0.001f;
    t.lcf_code = LTCX_Crystallographic_Symmetry::Write_SymTrans_Code(s.op, s.t);
    t.cif_code = Cif_Code(s.op, s.t);
    return t;
}

// A new line repeats a stored one when the stored one starts with its text
// up to its first "_" (the whole text when it has none). With a "_" that
// means the stored line has the same text up to its own first "_"; without,
// that the stored text before its "_" has the same stem (everything up to
// its last blank) and a last word that begins with the new last word.
void Restraint_Writer::Add_Afix(std::string_view line, bool unchecked) {
    line = Trimmed(line);
    const std::size_t under = line.find('_');
    if (!unchecked) {
        if (under != std::string_view::npos) {
            if (afix_heads_.count(line.substr(0, under + 1))) return;
        } else {
            const std::size_t blank = line.rfind(' ');
            const std::string_view stem = line.substr(0, blank + 1), last = line.substr(blank + 1);
            for (auto [it, end] = afix_stems_.equal_range(stem); it != end; ++it)
                if (it->second.substr(0, last.size()) == last) return;
        }
    }
    const std::string_view kept = Keep(line);
    afix_.push_back(kept);
    if (under != std::string_view::npos) afix_heads_.insert(kept.substr(0, under + 1));
    const std::string_view head = kept.substr(0, under);
    const std::size_t blank = head.rfind(' ');
    afix_stems_.emplace(head.substr(0, blank + 1), head.substr(blank + 1));
}

std::string_view Restraint_Writer::Keep(std::string_view line) {
    constexpr std::size_t Block = 1 << 16;
    if (line.size() > arena_left_) {
        const std::size_t n = std::max(Block, line.size());
        arena_.push_back(std::make_unique<char[]>(n));
        arena_left_ = n;
    }
    // A block fills from its end: the free bytes are its first arena_left_.
    arena_left_ -= line.size();
    char* at = arena_.back().get() + arena_left_;
    std::memcpy(at, line.data(), line.size());
    return {at, line.size()};
}

void Restraint_Writer::Flush_Buffer(bool all) {
    if (!file_ || (!all && buffer_.size() < (1u << 16))) return;
    if (*file_) file_->Stream().write(buffer_.data(), std::streamsize(buffer_.size()));
    buffer_.clear();
}

void Restraint_Writer::Pair(int, const Slot& s, const Slot& u, float a1, float s1, float a2, float s2, float a3,
                            float s3, std::string_view a1_text) {
    const Slot_Texts& ts = Texts_Of(s);
    const Slot_Texts& tu = Texts_Of(u);
    if (file_) {
        const bool kind_a = a3 >= angle_min_, kind_b = a2 >= angle_min_;
        const bool kind_c = a1 >= angle_min_ && ts.untranslated_identity;
        const bool kind_d = a1 >= angle_min_ && tu.untranslated_identity;
        // Each angle is formatted once for the KVC columns (F7.2) and once for AFIX (F9.3).
        const float angle[3] = {a1, a2, a3}, sigma[3] = {s1, s2, s3};
        const bool used[3] = {kind_c || kind_d, kind_b, kind_a};
        for (int k = 0; k < 3; ++k) {
            if (!used[k]) continue;
            angle7_[k].clear(), angle9_[k].clear();
            LTCX_Format::Put_F(angle7_[k], angle[k], 7, 2), LTCX_Format::Put_F(angle7_[k], sigma[k], 7, 2);
            LTCX_Format::Put_F(angle9_[k], angle[k], 9, 3), LTCX_Format::Put_F(angle9_[k], sigma[k], 9, 3);
        }
        auto kvc = [&](std::string_view f1, std::string_view f2, std::string_view f3, const Slot_Texts& x,
                       const Slot_Texts& y, const std::string& a) {
            std::string& b = buffer_;
            Append_Head(b, f1, 6), b += ' ', Append_Head(b, f2, 6), b += ' ', Append_Head(b, f3, 6), b += ' ';
            b += x.itnum3, b += y.itnum4, b += ' ', b += x.translation, b += ' ', b += y.translation;
            b += a, b += '\n';
        };
        if (kind_a) kvc(centre6_, ts.padded, tu.padded, ts, tu, angle7_[2]);
        if (kind_b) kvc(centre6_, tu.padded, ts.padded, tu, ts, angle7_[1]);
        if (kind_c) kvc(ts.stripped, centre6_, tu.padded, ts, tu, angle7_[0]);
        if (kind_d) kvc(tu.stripped, centre5_, ts.padded, tu, ts, angle7_[0]);
        Flush_Buffer(false);

        const bool unchecked = afix_.empty();
        auto afix = [&](const std::string& a, const std::string& lead, const std::string& sep,
                        const Slot_Texts* first, const std::string& first_text, const Slot_Texts& last) {
            line_.assign("AFIX ");
            line_ += a;
            line_ += lead, line_ += first_text, line_ += sep;
            if (first) line_ += first->lcf_code;
            line_ += ' ', line_ += last.stripped, line_ += last.lcf_code;
            Add_Afix(line_, unchecked);
        };
        static const std::string none, one = " ";
        if (kind_a) afix(angle9_[2], lead_ab_, none, &ts, ts.stripped, tu);
        if (kind_b) afix(angle9_[1], lead_ab_, none, &tu, tu.stripped, ts);
        if (kind_c) afix(angle9_[0], one, sep_cd_, nullptr, ts.stripped, tu);
        if (kind_d) afix(angle9_[0], one, sep_cd_, nullptr, tu.stripped, ts);
    }
    if (cif_ && a1 > 45.0f) {
        std::string& b = angles_;
        const std::size_t at = b.size();
        Append_Head(b, ts.padded, 4), b += ' ', Append_Head(b, centre_padded_, 4), b += ' ', b += tu.padded;
        Append_Head(b, a1_text, 12), b += ' ', b += Trimmed(ts.cif_code), b += ' ', b += tu.cif_code, b += " ?";
        b.resize(at + Trimmed(std::string_view(b).substr(at)).size());
        b += '\n';
    }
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
            c << bonds_;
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
            c << angles_;
        }
    }
    if (!file_) return true;
    if (!*file_) {
        error = file_->Error();
        return false;
    }
    Flush_Buffer(true);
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
