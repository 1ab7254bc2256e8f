#include "ui/model.hpp"

#include <cmath>
#include <iterator>
#include <numbers>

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

List_Id Model_Lists::Generate() { return next_++; }

bool Model_Lists::Begin(List_Id id) {
    if (id <= 0 || id >= next_ || compiling_ != 0) return false;
    compiling_ = id;
    pending_.clear();
    if (auto it = lists_.find(id); it != lists_.end()) pending_.reserve(it->second.size());
    return true;
}

void Model_Lists::End() {
    if (compiling_ == 0) return;
    // The list gets its commands in one allocation of its own size; the
    // compile buffer keeps its room for the next list, so compiling many
    // lists does not grow a vector from nothing each time.
    std::vector<Model_Command>& list = lists_[compiling_];
    list.clear();
    list.reserve(pending_.size());
    std::move(pending_.begin(), pending_.end(), std::back_inserter(list));
    pending_.clear();
    compiling_ = 0;
}

void Model_Lists::Erase(List_Id id) { lists_.erase(id); }

void Model_Lists::Add(Model_Command cmd) {
    if (compiling_ != 0) pending_.push_back(std::move(cmd));
}

const std::vector<Model_Command>* Model_Lists::Contents(List_Id id) const {
    auto it = lists_.find(id);
    return it == lists_.end() ? nullptr : &it->second;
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

void Flatten(const Model_Lists& lists, List_Id id, Flat_State& s, int depth, std::vector<Flat_Primitive>& out) {
    const auto* cmds = lists.Contents(id);
    if (cmds == nullptr || depth > 64) return;
    for (const Model_Command& c : *cmds) {
        Matrix4& top = s.stack.back();
        switch (c.op) {
            case Model_Op::Colour: s.colour = c.colour; break;
            case Model_Op::Material: s.material = c.material; break;
            case Model_Op::Line_Width: s.line_width = c.a; break;
            case Model_Op::Push: s.stack.push_back(top); break;
            case Model_Op::Pop:
                if (s.stack.size() > 1) s.stack.pop_back();
                break;
            case Model_Op::Translate: top = Matrix_Product(top, Translation(c.a, c.b, c.c)); break;
            case Model_Op::Rotate: top = Matrix_Product(top, Rotation(c.a, c.b, c.c, c.d)); break;
            case Model_Op::Scale: top = Matrix_Product(top, Scaling(c.a, c.b, c.c)); break;
            case Model_Op::Multiply: top = Matrix_Product(top, c.matrix); break;
            case Model_Op::Call: Flatten(lists, c.list, s, depth + 1, out); break;
            default: {
                // Filled in place: a frame of thousands of primitives copies no more than it must.
                Flat_Primitive& p = out.emplace_back();
                p.op = c.op;
                p.transform = top;
                p.origin = {top[12], top[13], top[14]};
                p.a = c.a, p.b = c.b, p.c = c.c;
                p.slices = c.slices, p.stacks = c.stacks;
                if (!c.points.empty()) {
                    p.points.reserve(c.points.size());
                    for (const Vec3d& q : c.points) p.points.push_back(Transform_Point(top, q));
                }
                if (!c.normals.empty()) {
                    p.normals.reserve(c.normals.size());
                    for (const Vec3d& n : c.normals) p.normals.push_back(Transform_Normal(top, n));
                }
                p.colour = s.colour;
                p.material = s.material;
                p.line_width = s.line_width;
                if (!c.text.empty()) p.text = c.text;
            }
        }
    }
}

}  // namespace

std::vector<Flat_Primitive> Flatten_Model(const Model_Lists& lists, List_Id list, const Matrix4& start) {
    std::vector<Flat_Primitive> out;
    Flatten_Model_Into(lists, list, start, out);
    return out;
}

void Flatten_Model_Into(const Model_Lists& lists, List_Id list, const Matrix4& start,
                        std::vector<Flat_Primitive>& out) {
    Flat_State s;
    s.stack.push_back(start);
    out.clear();
    Flatten(lists, list, s, 0, out);
}

}  // namespace LTCX_UI
