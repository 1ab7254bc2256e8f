#include "crystal/reflection_generation.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "crystal/reciprocal_asu.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"

namespace LTCX_Reflections_Utilities {

using LTCX_Error::Set_Error;

namespace {

// sin(theta)/lambda from the six distinct elements of the reciprocal metric.
struct Metric {
    float g11, g22, g33, g12, g13, g23;
    explicit Metric(const Cell_Type& c)
        : g11(c.GR[0][0]), g22(c.GR[1][1]), g33(c.GR[2][2]), g12(2 * c.GR[0][1]), g13(2 * c.GR[0][2]),
          g23(2 * c.GR[1][2]) {}
    float s(int h, int k, int l) const {
        const float fh = float(h), fk = float(k), fl = float(l);
        return 0.5f * std::sqrt(fh * (fh * g11 + fk * g12 + fl * g13) + fk * (fk * g22 + fl * g23) + fl * fl * g33);
    }
};

// The operators that can make a reflection absent: those whose translation
// is not a whole-cell one, grouped by rotation (the identity, holding the
// centring vectors, first) so that each rotation is tried once. Chosen once
// per call; the test per reflection is the rule of Hkl_Absenti over them.
class Absence_Test {
  public:
    explicit Absence_Test(const Space_Group_Type& spg) {
        const int n = std::min<int>(spg.Multiplicity, int(spg.SymOp.size()));
        const Mat3<int> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        std::vector<std::pair<Mat3<int>, std::vector<Vec3<float>>>> groups;
        groups.push_back({identity, {}});
        for (int i = 0; i < n; ++i) {
            const auto& t = spg.SymOp[i].Translation;
            bool whole = true;
            for (float x : t) whole = whole && std::fabs(x - std::nearbyint(x)) <= 1.0e-6f;
            if (whole) continue;
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& e) { return e.first == spg.SymOp[i].Rotation; });
            if (g == groups.end()) g = groups.insert(groups.end(), {spg.SymOp[i].Rotation, {}});
            g->second.push_back(t);
        }
        for (const auto& [r, ts] : groups) {
            if (ts.empty()) continue;
            rotations_.push_back({r, int(translations_.size()), int(translations_.size() + ts.size())});
            translations_.insert(translations_.end(), ts.begin(), ts.end());
        }
    }
    bool Absent(const Vec3<int>& h) const {
        for (const auto& e : rotations_) {
            const auto& r = e.rotation;
            if (h[0] * r[0][0] + h[1] * r[1][0] + h[2] * r[2][0] != h[0]) continue;
            if (h[0] * r[0][1] + h[1] * r[1][1] + h[2] * r[2][1] != h[1]) continue;
            if (h[0] * r[0][2] + h[1] * r[1][2] + h[2] * r[2][2] != h[2]) continue;
            for (int j = e.first; j < e.last; ++j) {
                const auto& tr = translations_[std::size_t(j)];
                const float t = float(h[0]) * tr[0] + float(h[1]) * tr[1] + float(h[2]) * tr[2];
                if (std::fabs(t - std::nearbyint(t)) > Hkl_Eps) return true;
            }
        }
        return false;
    }

  private:
    struct Entry {
        Mat3<int> rotation;
        int first, last;  // its translations
    };
    std::vector<Entry> rotations_;
    std::vector<Vec3<float>> translations_;
};

// Hkl_Multi for many reflections of one group. When the rotations of the
// reduced set form a group (as every built group's do), the orbit size is
// the group order over the stabiliser, counted in one pass; otherwise the
// list of images of Hkl_Multi decides.
class Multiplicity {
  public:
    Multiplicity(const Space_Group_Type& spg, bool friedel)
        : spg_(spg), friedel_(friedel), merged_(friedel || spg.Centre_Code != 1) {
        const int n = std::clamp(spg.Num_Ops, 0, int(spg.SymOp.size()));
        for (int i = 0; i < n; ++i) rot_.push_back(spg.SymOp[i].Rotation);
        closed_ = !rot_.empty();
        for (std::size_t i = 0; i < rot_.size() && closed_; ++i)
            for (std::size_t j = 0; j < rot_.size() && closed_; ++j) {
                if (i != j && rot_[i] == rot_[j]) closed_ = false;
                Mat3<int> p{};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        for (int c = 0; c < 3; ++c) p[a][b] += rot_[i][a][c] * rot_[j][c][b];
                closed_ = closed_ && std::find(rot_.begin(), rot_.end(), p) != rot_.end();
            }
    }
    int operator()(const Vec3<int>& h) const {
        if (!closed_) return Hkl_Multi(h, spg_, friedel_);
        int fixed = 0;
        for (const auto& r : rot_) {
            const Vec3<int> k = Hr_I(h, r);
            if (k == h) ++fixed;
            else if (merged_ && k[0] == -h[0] && k[1] == -h[1] && k[2] == -h[2]) ++fixed;
        }
        return (merged_ ? 2 : 1) * int(rot_.size()) / fixed;
    }

  private:
    const Space_Group_Type& spg_;
    bool friedel_, merged_, closed_ = false;
    std::vector<Mat3<int>> rot_;
};

// The representative of an orbit where the unit rule of the group's class
// is made for other axes: the image of h under the group's rotations (and
// their negatives when Friedel mates merge) that comes last in index order.
class Largest_Image {
  public:
    Largest_Image(const Space_Group_Type& spg, bool merged) {
        const int n = std::min<int>(spg.Multiplicity, int(spg.SymOp.size()));
        const auto add = [&](const Mat3<int>& r) {
            if (std::find(rot_.begin(), rot_.end(), r) == rot_.end()) rot_.push_back(r);
        };
        for (int i = 0; i < n; ++i) {
            add(spg.SymOp[i].Rotation);
            if (!merged) continue;
            Mat3<int> minus{};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) minus[a][b] = -spg.SymOp[i].Rotation[a][b];
            add(minus);
        }
    }
    bool Is_Largest(const Vec3<int>& h) const {
        for (const auto& r : rot_) {
            const Vec3<int> k = Hr_I(h, r);
            if (std::lexicographical_compare(h.begin(), h.end(), k.begin(), k.end())) return false;
        }
        return true;
    }

  private:
    std::vector<Mat3<int>> rot_;
};

// Where the loops of the unique generators start. They cover a region that
// holds the asymmetric unit of the rule the selector applies; groups whose
// unit does not fit the table (no number, rhombohedral axes) and acentric
// groups without Friedel's law, whose lists hold both h and -h, run over
// the whole box.
Vec3<int> Loop_Start(const Space_Group_Type& spg, const Vec3<int>& lim, bool friedel) {
    const int n = spg.IT_Number;
    const Vec3<int> whole{-lim[0], -lim[1], -lim[2]};
    if (n < 1 || n > 230 || Rhombohedral_Axes(spg)) return whole;
    if (!friedel && spg.Centre_Code == 1) return whole;
    if (n <= 2) return {-lim[0], -lim[1], 0};
    if (n <= 15) {
        // A setting without an axis letter is served by the b-axis rule.
        if (Unique_Axis_Letter(spg.Setting_Code) == 'a') return {0, -lim[1], 0};
        return {-lim[0], 0, 0};
    }
    if (n >= 143 && n <= 148) return {0, -lim[1], 0};
    for (int m : {149, 151, 153, 157, 159, 162, 163})
        if (n == m) return {0, 0, -lim[2]};
    return {0, 0, 0};
}

// A limit that is not a number, or one whose index box would take hours to
// visit (beyond 10000 along an axis), lists nothing.
bool Usable_Limits(const Cell_Type& cell, float smax) {
    bool usable = std::isfinite(smax);
    for (int i = 0; i < 3 && usable; ++i) usable = std::fabs(2.0f * cell.lengths[i] * smax) <= 10000.0f;
    if (!usable) Set_Error(ERR_Refl, ERR_Refl_Mess, " Limits of the reflection list too wide or not finite");
    return usable;
}

struct Found {
    Vec3<int> h;
    int mult;
    float s;
};

// The unique reflections between smin and smax in loop order, handed to
// keep(found); stops when keep returns false. Returns the number handed.
template <class Keep>
int Unique_Loop(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, float smin, float smax, Keep keep) {
    if (!Usable_Limits(cell, smax)) return 0;
    const Metric metric(cell);
    const Absence_Test absence(spg);
    const Asu_Selector asu(spg);
    const Multiplicity multiplicity(spg, friedel);
    const Vec3<int> lim = Hkl_Limits(cell, smax);
    const bool friedel_pairs_merge = friedel || spg.Centre_Code != 1;
    // A class whose rule belongs to other axes would list some orbits twice
    // and miss others: the whole box, and the largest image of each orbit.
    std::optional<Largest_Image> largest;
    if (!Asu_Rule_Fits(spg)) largest.emplace(spg, friedel_pairs_merge);
    const Vec3<int> start = largest ? Vec3<int>{-lim[0], -lim[1], -lim[2]} : Loop_Start(spg, lim, friedel);
    constexpr Vec3<int> zero{0, 0, 0};
    int count = 0;
    for (int h = start[0]; h <= lim[0]; ++h)
        for (int k = start[1]; k <= lim[1]; ++k)
            for (int l = start[2]; l <= lim[2]; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const float s = metric.s(h, k, l);
                if (s < smin || s > smax) continue;
                // The unit rule is a few comparisons and rejects most
                // triples; the absence test scans the operators.
                const Vec3<int> hkl{h, k, l};
                if (largest) {
                    if (!largest->Is_Largest(hkl)) continue;
                } else {
                    const Vec3<int> hr = asu(hkl);
                    if (hr == zero) continue;
                    if (hr != hkl) {
                        // -h is in the unit. Without Friedel's law, h is kept
                        // as itself when no operator takes -h to it.
                        if (friedel_pairs_merge || Hkl_Equivi(hkl, hr, spg, false)) continue;
                    }
                }
                if (absence.Absent(hkl)) continue;
                ++count;
                if (!keep(Found{hkl, multiplicity(hkl), s})) return count;
            }
    return count;
}

void Limits_Of(const Hkl_Shell& shell, float& smin, float& smax) {
    smin = std::min(shell.value1, shell.value2);
    smax = std::max(shell.value1, shell.value2);
    if (shell.code == 'r' || shell.code == 'R') {
        const float dmin = smin, dmax = smax;
        smin = 0.5f / dmax;
        smax = 0.5f / dmin;
    }
}

// Unique reflections collected up to room, then ordered by s unless
// no_order; out(i, found) receives them. Returns the number stored.
template <class Out>
int Unique_Sorted(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell, int room,
                  std::optional<bool> no_order, bool* ok, Out out) {
    if (ok) *ok = true;
    float smin, smax;
    Limits_Of(shell, smin, smax);
    std::vector<Found> work;
    work.reserve(std::size_t(std::max(room, 0)));
    bool full = room <= 0;
    if (!full)
        Unique_Loop(cell, spg, friedel, smin, smax, [&](const Found& f) {
            if (int(work.size()) == room) {
                full = true;
                return false;
            }
            work.push_back(f);
            return true;
        });
    if (full && ok) *ok = false;
    const int n = int(work.size());
    if (no_order.value_or(false)) {
        for (int i = 0; i < n; ++i) out(i, work[i]);
        return n;
    }
    std::vector<float> s(static_cast<std::size_t>(n));
    std::vector<int> indx(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[i] = work[i].s;
    if (n > 0) LTCX_Math_General::Sort_R(s, n, indx);
    for (int i = 0; i < n; ++i) out(i, work[std::size_t(indx[i] - 1)]);
    return n;
}

bool Valid_Order(const Hkl_Order& ord) {
    std::array<bool, 3> seen{};
    for (int o : ord) {
        if (o < 1 || o > 3 || seen[o - 1]) return false;
        seen[o - 1] = true;
    }
    return true;
}

// Every non-absent reflection of the box between stlmin and stlmax in the
// loop order of ord, handed to keep(found) until it returns false.
template <class Keep>
bool Box_Loop(const Cell_Type& cell, const Space_Group_Type& spg, float stlmin, float stlmax,
              std::optional<Hkl_Order> ord_in, std::optional<Hkl_Box> hlim, Keep keep) {
    const Hkl_Order ord = ord_in.value_or(Hkl_Order{3, 2, 1});
    if (!Valid_Order(ord))
        return Set_Error(ERR_Refl, ERR_Refl_Mess, " The loop order must name each of the indices 1, 2, 3 once"),
               false;
    const Metric metric(cell);
    const Absence_Test absence(spg);
    const Multiplicity multiplicity(spg, false);
    Hkl_Box box;
    if (hlim) {
        box = *hlim;
    } else {
        if (!Usable_Limits(cell, stlmax)) return false;
        const Vec3<int> lim = Hkl_Limits(cell, stlmax);
        for (int i = 0; i < 3; ++i) box[i] = {-lim[i], lim[i]};
    }
    const int slow = ord[2] - 1, middle = ord[1] - 1, fast = ord[0] - 1;
    Vec3<int> h{};
    for (int a = box[slow][0]; a <= box[slow][1]; ++a) {
        h[slow] = a;
        for (int b = box[middle][0]; b <= box[middle][1]; ++b) {
            h[middle] = b;
            for (int c = box[fast][0]; c <= box[fast][1]; ++c) {
                h[fast] = c;
                if (h[0] == 0 && h[1] == 0 && h[2] == 0) continue;
                const float s = metric.s(h[0], h[1], h[2]);
                if (s < stlmin || s > stlmax) continue;
                if (absence.Absent(h)) continue;
                if (!keep(Found{h, multiplicity(h), s})) return true;
            }
        }
    }
    return true;
}

}  // namespace

Vec3<int> Hkl_Limits(const Cell_Type& cell, float smax) {
    Vec3<int> lim;
    for (int i = 0; i < 3; ++i) lim[i] = int(std::lround(2.0f * cell.lengths[i] * smax + 1.0f));
    return lim;
}

void Hkl_Gen(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, float value1, float value2,
             int& num_ref, std::span<Reflect_Type> reflex) {
    std::fill(reflex.begin(), reflex.end(), Reflect_Type{});
    num_ref = 0;
    const float smin = std::min(value1, value2), smax = std::max(value1, value2);
    const int room = int(reflex.size());
    if (room == 0) return;
    Unique_Loop(cell, spg, friedel, smin, smax, [&](const Found& f) {
        if (num_ref == room) return false;
        reflex[std::size_t(num_ref++)] = Reflect_Type{f.h, f.mult, f.s, 0};
        return true;
    });
}

void Hkl_Uni_Reflect(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                     int& num_ref, std::span<Reflect_Type> reflex, std::optional<bool> no_order, bool* ok) {
    std::fill(reflex.begin(), reflex.end(), Reflect_Type{});
    num_ref = Unique_Sorted(cell, spg, friedel, shell, int(reflex.size()), no_order, ok,
                            [&](int i, const Found& f) { reflex[std::size_t(i)] = Reflect_Type{f.h, f.mult, f.s, 0}; });
}

void Hkl_Uni_Reflection(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                        int& num_ref, std::span<Reflection_Type> reflex, std::optional<bool> no_order, bool* ok) {
    num_ref = Unique_Sorted(cell, spg, friedel, shell, int(reflex.size()), no_order, ok,
                            [&](int i, const Found& f) {
                                auto& r = reflex[std::size_t(i)];
                                r.H = f.h;
                                r.Mult = f.mult;
                                r.SinTh_Lda = f.s;
                            });
}

void Hkl_Uni_Refllist(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                      int maxref, Refl_List_Type& reflex, std::optional<bool> no_order, bool* ok) {
    Init_Reflist(reflex);
    std::vector<Reflection_Type> ref;
    ref.reserve(std::size_t(std::max(maxref, 0)));
    const int n = Unique_Sorted(cell, spg, friedel, shell, maxref, no_order, ok,
                                [&](int, const Found& f) {
                                    Reflection_Type r;
                                    r.H = f.h;
                                    r.Mult = f.mult;
                                    r.SinTh_Lda = f.s;
                                    ref.push_back(r);
                                });
    reflex.Ref = std::move(ref);
    reflex.NRef = n;
}

void Hkl_Gen_Sxtal_Reflection(const Cell_Type& cell, const Space_Group_Type& spg, float stlmin, float stlmax,
                              int& num_ref, std::span<Reflect_Type> reflex, std::optional<Hkl_Order> ord,
                              std::optional<Hkl_Box> hlim) {
    std::fill(reflex.begin(), reflex.end(), Reflect_Type{});
    num_ref = 0;
    const int room = int(reflex.size());
    Box_Loop(cell, spg, stlmin, stlmax, ord, hlim, [&](const Found& f) {
        if (num_ref == room) return false;
        reflex[std::size_t(num_ref++)] = Reflect_Type{f.h, f.mult, f.s, 0};
        return true;
    });
}

void Hkl_Gen_Sxtal_List(const Cell_Type& cell, const Space_Group_Type& spg, float stlmin, float stlmax,
                        int& num_ref, Refl_List_Type& reflex, std::optional<Hkl_Order> ord,
                        std::optional<Hkl_Box> hlim) {
    Init_Reflist(reflex);
    num_ref = 0;
    if (!Usable_Limits(cell, stlmax)) return;
    const Vec3<int> lim = Hkl_Limits(cell, stlmax);
    const long long room = (2LL * lim[0] + 1) * (2LL * lim[1] + 1) * (2LL * lim[2] + 1);
    std::vector<Reflection_Type> ref;
    Box_Loop(cell, spg, stlmin, stlmax, ord, hlim, [&](const Found& f) {
        if (num_ref == room) return false;
        Reflection_Type r;
        r.H = f.h;
        r.Mult = f.mult;
        r.SinTh_Lda = f.s;
        ref.push_back(r);
        ++num_ref;
        return true;
    });
    reflex.Ref = std::move(ref);
    reflex.NRef = num_ref;
}

void Write_Reflist_Info(const Refl_List_Type& rfl, std::ostream& out, std::optional<std::string_view> mode) {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    if (mode) {
        const std::string_view m = mode->substr(0, 3);
        out << "\n\n";
        if (m == "NUC" || m == "nuc")
            out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n"
                   "    ===================================================\n";
        else
            out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
                   "    =================================================\n";
    } else {
        out << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
               "    =================================================\n";
    }
    Vec3<int> hmax{INT_MIN, INT_MIN, INT_MIN}, hmin{INT_MAX, INT_MAX, INT_MAX};
    const int n = std::clamp(rfl.NRef, 0, int(rfl.Ref.size()));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) {
            hmax[j] = std::max(hmax[j], rfl.Ref[i].H[j]);
            hmin[j] = std::min(hmin[j], rfl.Ref[i].H[j]);
        }
    out << "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta\n\n";
    for (int i = 0; i < n; ++i) {
        const auto& r = rfl.Ref[i];
        out << Fmt_I(r.H[0], 4) << Fmt_I(r.H[1], 4) << Fmt_I(r.H[2], 4) << Fmt_I(r.Mult, 5)
            << Fmt_F(r.SinTh_Lda, 12, 5) << Fmt_F(r.Fobs, 12, 5) << Fmt_F(r.SFobs, 12, 5) << Fmt_F(r.Fc, 12, 5)
            << Fmt_F(r.Fobs - r.Fc, 12, 5) << '\n';
    }
    out << " \n \n => Number of Reflections: " << Fmt_I(rfl.NRef, 6) << '\n';
    out << " => H_max: " << Fmt_I(hmax[0], 4) << "   " << " K_max: " << Fmt_I(hmax[1], 4) << "   " << " L_max: "
        << Fmt_I(hmax[2], 4) << '\n';
    out << " => H_min: " << Fmt_I(hmin[0], 4) << "   " << " K_min: " << Fmt_I(hmin[1], 4) << "   " << " L_min: "
        << Fmt_I(hmin[2], 4) << '\n';
    out << " \n";
}

}  // namespace LTCX_Reflections_Utilities
