#include "ui/model.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "math/threads.hpp"

namespace LTCX_UI {

Matrix4 Identity_Matrix() {
    Matrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

Matrix4 Matrix_Product(const Matrix4& l, const Matrix4& r) {
    Matrix4 p{};
    if (l[3] == 0 && l[7] == 0 && l[11] == 0 && l[15] == 1 && r[3] == 0 && r[7] == 0 && r[11] == 0 && r[15] == 1) {
        // Both affine (every transform of a model but a projection): the
        // last row stays 0 0 0 1.
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 3; ++row)
                p[col * 4 + row] = l[row] * r[col * 4] + l[4 + row] * r[col * 4 + 1] + l[8 + row] * r[col * 4 + 2] +
                                   (col == 3 ? l[12 + row] : 0.0);
        p[15] = 1;
        return p;
    }
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += l[k * 4 + row] * r[col * 4 + k];
            p[col * 4 + row] = s;
        }
    return p;
}

Vec3d Transform_Point(const Matrix4& m, const Vec3d& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

List_Id Model_Lists::Generate() {
    lists_.emplace_back();
    exists_.push_back(0);
    stamps_.push_back(0);
    return next_++;
}

bool Model_Lists::Begin(List_Id id) {
    if (id <= 0 || id >= next_ || compiling_ != 0) return false;
    compiling_ = id;
    pending_.clear();
    if (Exists(id)) pending_.reserve(lists_[std::size_t(id)].size());
    return true;
}

void Model_Lists::End() {
    if (compiling_ == 0) return;
    // The list gets its commands in one allocation of its own size; the
    // compile buffer keeps its room for the next list, so compiling many
    // lists does not grow a vector from nothing each time.
    const std::size_t id = std::size_t(compiling_);
    std::vector<Model_Command>& list = lists_[id];
    list.clear();
    list.reserve(pending_.size());
    std::move(pending_.begin(), pending_.end(), std::back_inserter(list));
    pending_.clear();
    if (!exists_[id]) exists_[id] = 1, ++count_;
    stamps_[id] = ++clock_;
    compiling_ = 0;
}

void Model_Lists::Erase(List_Id id) {
    if (!Exists(id)) return;
    const std::size_t k = std::size_t(id);
    std::vector<Model_Command>().swap(lists_[k]);
    exists_[k] = 0, --count_;
    stamps_[k] = ++clock_;
}

namespace {
Matrix4 Rotation(double angle, double x, double y, double z);
}

void Model_Lists::Add(Model_Command cmd) {
    if (compiling_ == 0) return;
    // A rotation's matrix once, not in every frame that draws it.
    if (cmd.op == Model_Op::Rotate) cmd.matrix = Rotation(cmd.a, cmd.b, cmd.c, cmd.d);
    pending_.push_back(std::move(cmd));
}

const std::vector<Model_Command>* Model_Lists::Contents(List_Id id) const {
    return Exists(id) ? &lists_[std::size_t(id)] : nullptr;
}

namespace {

Matrix4 Translation(double x, double y, double z) {
    Matrix4 m = Identity_Matrix();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

Matrix4 Scaling(double x, double y, double z) {
    Matrix4 m = Identity_Matrix();
    m[0] = x, m[5] = y, m[10] = z;
    return m;
}

// The rotation by `angle` degrees about the axis (x, y, z), as glRotate
// builds it; a zero axis is no rotation.
Matrix4 Rotation(double angle, double x, double y, double z) {
    double n = std::sqrt(x * x + y * y + z * z);
    if (n == 0) return Identity_Matrix();
    x /= n, y /= n, z /= n;
    double t = angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t), k = 1 - c;
    Matrix4 m = Identity_Matrix();
    m[0] = x * x * k + c, m[4] = x * y * k - z * s, m[8] = x * z * k + y * s;
    m[1] = y * x * k + z * s, m[5] = y * y * k + c, m[9] = y * z * k - x * s;
    m[2] = x * z * k - y * s, m[6] = y * z * k + x * s, m[10] = z * z * k + c;
    return m;
}

Vec3d Transform_Normal(const Matrix4& m, const Vec3d& n) {
    // The normal matrix is the inverse transpose of the linear part.
    double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    Vec3d r{A * n[0] + B * n[1] + C * n[2], D * n[0] + E * n[1] + F * n[2], G * n[0] + H * n[1] + I * n[2]};
    double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (len > 0)
        for (double& x : r) x /= len;
    return r;
}

struct Flat_State {
    std::vector<Matrix4> stack;
    RGBA colour{1, 1, 1, 1};
    Material material;
    double line_width = 1;
};

// A primitive command under the state in force, into `p` (a slot that may
// hold an earlier frame's primitive: every field is set, vectors keep their room).
void Fill_Primitive(Flat_Primitive& p, const Model_Command& c, const Flat_State& s) {
    const Matrix4& top = s.stack.back();
    p.op = c.op;
    p.transform = top;
    p.origin = {top[12], top[13], top[14]};
    p.a = c.a, p.b = c.b, p.c = c.c;
    p.slices = c.slices, p.stacks = c.stacks;
    p.points.clear();
    p.normals.clear();
    for (const Vec3d& q : c.points) p.points.push_back(Transform_Point(top, q));
    for (const Vec3d& n : c.normals) p.normals.push_back(Transform_Normal(top, n));
    p.colour = s.colour;
    p.material = s.material;
    p.line_width = s.line_width;
    p.text = c.text;
}

bool Affine(const Matrix4& m) { return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; }

// m times a translation or a scaling, with the sums Matrix_Product forms
// for them (the terms of a zero left out).
void Translate_Right(Matrix4& m, double x, double y, double z) {
    if (!Affine(m)) {
        m = Matrix_Product(m, Translation(x, y, z));
        return;
    }
    for (int row = 0; row < 3; ++row) m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}
void Scale_Right(Matrix4& m, double x, double y, double z) {
    if (!Affine(m)) {
        m = Matrix_Product(m, Scaling(x, y, z));
        return;
    }
    const double s[3] = {x, y, z};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) m[col * 4 + row] *= s[col];
}

// A state command applied; false for a primitive or a call.
bool Apply_State(const Model_Command& c, Flat_State& s) {
    Matrix4& top = s.stack.back();
    switch (c.op) {
        case Model_Op::Colour: s.colour = c.colour; return true;
        case Model_Op::Material: s.material = c.material; return true;
        case Model_Op::Line_Width: s.line_width = c.a; return true;
        case Model_Op::Push: s.stack.push_back(top); return true;
        case Model_Op::Pop:
            if (s.stack.size() > 1) s.stack.pop_back();
            return true;
        case Model_Op::Translate: Translate_Right(top, c.a, c.b, c.c); return true;
        case Model_Op::Rotate: top = Matrix_Product(top, c.matrix); return true;
        case Model_Op::Scale: Scale_Right(top, c.a, c.b, c.c); return true;
        case Model_Op::Multiply: top = Matrix_Product(top, c.matrix); return true;
        default: return false;
    }
}

// The commands [b, e) of a list; each primitive goes to *out++ (in place)
// or is appended to `grow` when it is given.
void Flatten(const Model_Lists& lists, const std::vector<Model_Command>& cmds, std::size_t b, std::size_t e,
             Flat_State& s, int depth, Flat_Primitive*& out, std::vector<Flat_Primitive>* grow) {
    for (std::size_t i = b; i < e; ++i) {
        const Model_Command& c = cmds[i];
        if (Apply_State(c, s)) continue;
        if (c.op == Model_Op::Call) {
            const auto* callee = lists.Contents(c.list);
            if (callee != nullptr && depth + 1 <= 64) Flatten(lists, *callee, 0, callee->size(), s, depth + 1, out, grow);
            continue;
        }
        Fill_Primitive(grow ? grow->emplace_back() : *out++, c, s);
    }
}

}  // namespace

// What a list does to the state of its caller, found once per flattening,
// so that the parts of a big model can be flattened side by side.
struct Flatten_Scratch::Summary {
    // Kept from frame to frame: good while the list is not compiled again
    // and none of its callees' summaries is newer than it.
    std::uint64_t stamp = 0;  // the list's stamp it was made from (0: never made)
    std::uint64_t made = 0;   // when it was made, in the scratch's count
    std::vector<List_Id> callees;
    std::uint64_t checked = 0;  // the flattening that looked at it last
    int visit = 0;              // in that flattening: 1 in progress, 2 done
    bool ok = true;             // balanced and not too deep
    std::size_t primitives = 0;
    bool moves = false;  // transforms outside every push and pop
    Matrix4 net{};       // their product (when `moves`)
    bool sets_colour = false, sets_material = false, sets_width = false;
    RGBA colour;
    Material material;
    double width = 1;
    int depth = 0;  // of its deepest call
    // A flat list (no transform and no moving call outside its pushes, no
    // call of a piece's size) is cut where no push is open, about every
    // piece's worth of primitives, without a walk: where, with the
    // primitives before and the colour, material and width set before.
    struct Cut {
        std::size_t index = 0, before = 0;
        bool sets_colour = false, sets_material = false, sets_width = false;
        RGBA colour;
        Material material;
        double width = 1;
    };
    bool flat = true;
    std::vector<Cut> cuts;
};

// The primitives of a piece, about.
constexpr std::size_t Piece_Grain = 256;

// A piece of the model flattened by one thread: commands [b, e) of a list
// under the state they start with (the whole matrix stack, so that a pop
// inside the piece finds what it pops to), into the slots from `offset`.
struct Flatten_Scratch::Task {
    const std::vector<Model_Command>* cmds = nullptr;
    std::size_t b = 0, e = 0, offset = 0;
    int depth = 0;
    std::vector<Matrix4> stack;
    RGBA colour;
    Material material;
    double width = 1;
};

Flatten_Scratch::Flatten_Scratch() = default;
Flatten_Scratch::~Flatten_Scratch() = default;

namespace {

using Summary = Flatten_Scratch::Summary;

Matrix4 Local_Transform(const Model_Command& c) {
    switch (c.op) {
        case Model_Op::Translate: return Translation(c.a, c.b, c.c);
        case Model_Op::Rotate: return c.matrix;
        case Model_Op::Scale: return Scaling(c.a, c.b, c.c);
        default: return c.matrix;
    }
}

// False when the lists call one another in a cycle or too deep, or when a
// list pops below its entry: the model is flattened by one walk then. A
// summary of an earlier frame is taken again when it is still good.
bool Summarise(const Model_Lists& lists, List_Id id, Flatten_Scratch& scratch) {
    auto& sums = scratch.summaries;
    if (id <= 0 || std::size_t(id) >= sums.size()) return true;  // missing: draws nothing
    Summary& m = sums[std::size_t(id)];
    if (m.checked == scratch.frame) return m.visit == 2 && m.ok;  // in progress: a cycle
    m.checked = scratch.frame, m.visit = 1;
    bool fresh = m.stamp != 0 && m.stamp == lists.Stamp(id);
    if (fresh)
        for (List_Id c : m.callees) {
            if (!Summarise(lists, c, scratch)) return false;
            if (c > 0 && std::size_t(c) < sums.size() && sums[std::size_t(c)].made > m.made) fresh = false;
        }
    if (!fresh) {
        m.callees.clear();
        m.primitives = 0, m.moves = false, m.sets_colour = m.sets_material = m.sets_width = false, m.depth = 0;
        m.flat = true;
        m.cuts.clear();
        std::size_t cut_at = 0;
        const auto* cmds = lists.Contents(id);
        int level = 0;
        bool ok = true;
        if (cmds != nullptr)
            for (std::size_t i = 0; i < cmds->size(); ++i) {
                const Model_Command& c = (*cmds)[i];
                if (level == 0 && m.primitives >= cut_at + Piece_Grain) {
                    m.cuts.push_back({i, m.primitives, m.sets_colour, m.sets_material, m.sets_width, m.colour,
                                      m.material, m.width});
                    cut_at = m.primitives;
                }
                switch (c.op) {
                    case Model_Op::Colour: m.sets_colour = true, m.colour = c.colour; break;
                    case Model_Op::Material: m.sets_material = true, m.material = c.material; break;
                    case Model_Op::Line_Width: m.sets_width = true, m.width = c.a; break;
                    case Model_Op::Push: ++level; break;
                    case Model_Op::Pop:
                        if (level == 0) ok = false;
                        --level;
                        break;
                    case Model_Op::Call: {
                        if (!Summarise(lists, c.list, scratch)) return false;
                        if (m.callees.empty() || m.callees.back() != c.list) m.callees.push_back(c.list);
                        if (c.list <= 0 || std::size_t(c.list) >= sums.size()) break;
                        const Summary& k = sums[std::size_t(c.list)];
                        m.primitives += k.primitives;
                        m.depth = std::max(m.depth, k.depth + 1);
                        if (k.sets_colour) m.sets_colour = true, m.colour = k.colour;
                        if (k.sets_material) m.sets_material = true, m.material = k.material;
                        if (k.sets_width) m.sets_width = true, m.width = k.width;
                        if (k.moves && level == 0)
                            m.net = m.moves ? Matrix_Product(m.net, k.net) : k.net, m.moves = true;
                        if ((k.moves && level == 0) || k.primitives > Piece_Grain) m.flat = false;
                        break;
                    }
                    case Model_Op::Translate:
                    case Model_Op::Rotate:
                    case Model_Op::Scale:
                    case Model_Op::Multiply:
                        if (level == 0) {
                            const Matrix4 t = Local_Transform(c);
                            m.net = m.moves ? Matrix_Product(m.net, t) : t, m.moves = true;
                            m.flat = false;
                        }
                        break;
                    default: ++m.primitives; break;
                }
                if (!ok) break;
            }
        m.ok = ok && level == 0 && m.depth <= 64;
        m.stamp = lists.Stamp(id);
        m.made = ++scratch.made;
    }
    m.visit = 2;
    return m.ok;
}

using Flat_Task = Flatten_Scratch::Task;

struct Planner {
    const Model_Lists& lists;
    const std::vector<Summary>& sums;
    std::vector<Flat_Task>& tasks;
    std::size_t grain;

    void Task(const std::vector<Model_Command>& cmds, std::size_t b, std::size_t e, const Flat_State& s,
              std::size_t offset, int depth) {
        if (b >= e) return;
        tasks.push_back({&cmds, b, e, offset, depth, s.stack, s.colour, s.material, s.line_width});
    }
    // Splits the list into pieces of about `grain` primitives, cut only
    // where no push of the list is open; a call of more than that is split
    // in its turn. `s` leaves as the list leaves it. Inside a push the
    // matrices are not worked out (the pieces' threads do that) unless a
    // big call needs them: they are then replayed from the last point
    // where they were known.
    void Plan(const std::vector<Model_Command>& cmds, const Summary& sum, Flat_State& s, std::size_t& offset,
              int depth) {
        if (sum.flat) {
            // Pieces from the cuts the summary keeps; the matrices stand as they came.
            const std::size_t first = offset;
            std::size_t b = 0, before = 0;
            Flat_State at = s;
            for (const Summary::Cut& c : sum.cuts) {
                Task(cmds, b, c.index, at, first + before, depth);
                at.colour = c.sets_colour ? c.colour : s.colour;
                at.material = c.sets_material ? c.material : s.material;
                at.line_width = c.sets_width ? c.width : s.line_width;
                b = c.index, before = c.before;
            }
            Task(cmds, b, cmds.size(), at, first + before, depth);
            offset = first + sum.primitives;
            Leave(sum, s);
            return;
        }
        std::size_t start = 0, start_offset = offset;
        Flat_State at_start = s;
        auto close = [&](std::size_t end) { Task(cmds, start, end, at_start, start_offset, depth); };
        int level = 0;
        std::vector<Matrix4> base;     // the stack where the first push was opened
        bool exact = true;             // s.stack is the stack at this command
        std::vector<Matrix4> known;    // and where it was known last
        std::size_t known_at = 0;
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            const Model_Command& c = cmds[i];
            std::size_t n = 0;
            switch (c.op) {
                case Model_Op::Colour:
                case Model_Op::Material:
                case Model_Op::Line_Width: Apply_State(c, s); break;
                case Model_Op::Push:
                    if (level++ == 0) base = s.stack;
                    if (exact) Apply_State(c, s);
                    break;
                case Model_Op::Pop:
                    if (exact) Apply_State(c, s);
                    if (--level == 0 && !exact) s.stack = base, exact = true;
                    break;
                case Model_Op::Translate:
                case Model_Op::Rotate:
                case Model_Op::Scale:
                case Model_Op::Multiply:
                    if (level == 0) {
                        Apply_State(c, s);
                    } else if (exact) {
                        known = s.stack, known_at = i, exact = false;
                    }
                    break;
                case Model_Op::Call: {
                    const auto* callee = lists.Contents(c.list);
                    if (callee == nullptr) break;
                    const Summary& k = sums[std::size_t(c.list)];
                    n = k.primitives;
                    if (n > grain) {
                        if (!exact) Replay(cmds, known_at, i, known, s), exact = true;
                        close(i);
                        Plan(*callee, k, s, offset, depth + 1);
                        start = i + 1, start_offset = offset, at_start = s;
                        continue;
                    }
                    if (k.moves && level > 0 && exact) known = s.stack, known_at = i, exact = false;
                    Leave(k, s, exact);
                    break;
                }
                default: n = 1; break;
            }
            offset += n;
            if (level == 0 && offset - start_offset >= grain) {
                close(i + 1);
                start = i + 1, start_offset = offset, at_start = s;
            }
        }
        close(cmds.size());
    }
    // The matrix stack at command `end`, from `stack` as it was at `from`.
    void Replay(const std::vector<Model_Command>& cmds, std::size_t from, std::size_t end,
                const std::vector<Matrix4>& stack, Flat_State& s) const {
        s.stack = stack;
        for (std::size_t i = from; i < end; ++i) {
            const Model_Command& c = cmds[i];
            if (c.op == Model_Op::Call) {
                if (lists.Contents(c.list) != nullptr && sums[std::size_t(c.list)].moves)
                    s.stack.back() = Matrix_Product(s.stack.back(), sums[std::size_t(c.list)].net);
            } else if (c.op != Model_Op::Colour && c.op != Model_Op::Material && c.op != Model_Op::Line_Width) {
                Apply_State(c, s);
            }
        }
    }
    // The state after a call, from the callee's summary.
    static void Leave(const Summary& k, Flat_State& s, bool matrices = true) {
        if (k.sets_colour) s.colour = k.colour;
        if (k.sets_material) s.material = k.material;
        if (k.sets_width) s.line_width = k.width;
        if (k.moves && matrices) s.stack.back() = Matrix_Product(s.stack.back(), k.net);
    }
};

}  // namespace

std::vector<Flat_Primitive> Flatten_Model(const Model_Lists& lists, List_Id list, const Matrix4& start) {
    std::vector<Flat_Primitive> out;
    Flatten_Model_Into(lists, list, start, out);
    return out;
}

void Flatten_Model_Into(const Model_Lists& lists, List_Id list, const Matrix4& start,
                        std::vector<Flat_Primitive>& out) {
    Flatten_Scratch scratch;
    Flatten_Model_Into(lists, list, start, out, scratch);
}

void Flatten_Model_Into(const Model_Lists& lists, List_Id list, const Matrix4& start, std::vector<Flat_Primitive>& out,
                        Flatten_Scratch& scratch, const Piece_Work& work_on_piece, const Piece_Count& before) {
    Flat_State s;
    s.stack.push_back(start);
    auto& pieces = scratch.pieces;
    pieces.clear();
    const auto* cmds = lists.Contents(list);
    if (cmds == nullptr) {
        out.clear();
        return;
    }
    auto& sums = scratch.summaries;
    sums.resize(std::size_t(std::max(lists.Id_Limit(), 1)));
    ++scratch.frame;
    auto& tasks = scratch.tasks;
    tasks.clear();
    constexpr std::size_t grain = Piece_Grain;
    const bool parts = Summarise(lists, list, scratch);
    if (!parts) {
        // One walk, as the lists say (a cycle is cut at its depth), then
        // pieces of the result for the caller's work.
        out.clear();
        Flat_Primitive* none = nullptr;
        Flatten(lists, *cmds, 0, cmds->size(), s, 0, none, &out);
        for (std::size_t b = 0; b < out.size(); b += grain) pieces.push_back({b, std::min(out.size(), b + grain)});
    } else {
        out.resize(sums[std::size_t(list)].primitives);
        // Pieces of a fixed size, so the primitives and their order are the
        // same whatever the thread count.
        std::size_t offset = 0;
        Planner{lists, sums, tasks, grain}.Plan(*cmds, sums[std::size_t(list)], s, offset, 0);
        for (std::size_t k = 0; k < tasks.size(); ++k)
            pieces.push_back({tasks[k].offset, k + 1 < tasks.size() ? tasks[k + 1].offset : out.size()});
    }
    if (before) before(pieces.size());
    const long work = long(out.size()) * (work_on_piece ? 400 : 200);
#pragma omp parallel if (work >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(work))
    {
        Flat_State t;
        t.stack.reserve(16);
#pragma omp for schedule(dynamic)
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (parts) {
                const Flat_Task& f = tasks[k];
                t.stack.assign(f.stack.begin(), f.stack.end());
                t.colour = f.colour, t.material = f.material, t.line_width = f.width;
                Flat_Primitive* cursor = out.data() + f.offset;
                Flatten(lists, *f.cmds, f.b, f.e, t, f.depth, cursor, nullptr);
            }
            if (work_on_piece) work_on_piece(k, pieces[k].first, pieces[k].second);
        }
    }
}

}  // namespace LTCX_UI
