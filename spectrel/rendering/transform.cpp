// The change of X space of everything shown: a chain of the neighbouring
// conversions through Q or sin(theta)/lambda, then the axis title.
#include <cmath>
#include <string>

#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

namespace {

enum class Space { Measured, Q, D, Stl, S, Other };
enum class Measured { None, Two_Theta, Tof, Energy };

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return t;
}

Space Space_Of(std::string_view code) {
    code = Trimmed(code);
    if (code == "2theta" || code == "tof" || code == "energy") return Space::Measured;
    if (code == "q") return Space::Q;
    if (code == "d") return Space::D;
    if (code == "stl") return Space::Stl;
    if (code == "1sd") return Space::S;
    return Space::Other;
}

Measured Measured_Of(const Spectrel_Params& st) {
    if (st.cw_data) return Measured::Two_Theta;
    if (st.tof_data) return Measured::Tof;
    if (st.energy_data) return Measured::Energy;
    return Measured::None;
}

const char* Measured_Title(Measured m) {
    return m == Measured::Tof ? X_Legend_Tof : m == Measured::Energy ? X_Legend_Energy : X_Legend_2theta;
}

int Last(const Spectrel_Params& st) { return st.nb_patterns + (st.calc_curve ? 1 : 0); }
bool Shown(const Spectrel_Params& st, int p) {
    return p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}
float P1(const Spectrel_Params& st, int p) { return p <= int(st.p1.size()) ? st.p1[std::size_t(p - 1)] : 0.0f; }

// Whether every displayed pattern has its p1 after a conversion that asks
// for it: a question refused leaves one without. The flag of the question
// alone can be an answer of an earlier conversion.
bool P1_Present(const Spectrel_Params& st) {
    for (int p = 1; p <= Last(st); ++p)
        if (Shown(st, p) && std::fabs(P1(st, p)) < 1e-6f) return false;
    return true;
}

bool Cif_Profile(const Spectrel_Params& st) { return st.profile_kind[5]; }

// What a change of X space moves.
struct Axis_Values {
    std::vector<std::vector<float>> X;
    decltype(Spectrel_Params::excluded) excluded;
    double Xmin, Xmax, zoom_min, zoom_max, data_min, data_max;
};

// The steps of a chain, each a routine of the table, so that a stand-in
// can take the place of any of them. A step whose question was refused
// leaves the steps after it undone: the values stay in the space they were
// in, never half converted.
void Step(Session& s, const char* name) {
    if (!s.st.x_conversion_refused) Call(s, name);
}
void Times(Session& s, float factor) {
    if (!s.st.x_conversion_refused) Call(s, "multiplication_x", factor == 2.0f ? "2" : "0.5");
}

// From the measured space to Q.
void Measured_To_Q(Session& s, Measured m) {
    switch (m) {
        case Measured::Two_Theta: Step(s, "passage_2theta_q"); break;
        case Measured::Tof:
            Step(s, Cif_Profile(s.st) ? "passage_tof_d_cif" : "passage_tof_d");
            Step(s, "passage_d_q_q_d");
            break;
        case Measured::Energy: Step(s, "passage_energy_q"); break;
        case Measured::None: break;
    }
}

void From_Measured(Session& s, Space to, Measured m) {
    switch (to) {
        case Space::Q: Measured_To_Q(s, m); break;
        case Space::Stl:
        case Space::S:
            Measured_To_Q(s, m);
            Step(s, "passage_q_stl");
            if (to == Space::S) Times(s, 2.0f);
            break;
        case Space::D:
            if (m == Measured::Two_Theta) Step(s, "passage_2theta_d");
            if (m == Measured::Tof) Step(s, "passage_tof_d");
            if (m == Measured::Energy) Step(s, "passage_energy_d_d_energy");
            break;
        default: return;
    }
}

void From_Q(Session& s, Space to, Measured m) {
    switch (to) {
        case Space::Measured:
            if (m == Measured::Two_Theta) Step(s, "passage_q_2theta");
            if (m == Measured::Tof) {
                Step(s, "passage_d_q_q_d");
                Step(s, Cif_Profile(s.st) ? "passage_d_tof_cif" : "passage_d_tof");
            }
            if (m == Measured::Energy) Step(s, "passage_q_energy");
            break;
        case Space::D: Step(s, "passage_d_q_q_d"); break;
        case Space::Stl: Step(s, "passage_q_stl"); break;
        case Space::S:
            Step(s, "passage_q_stl");
            Times(s, 2.0f);
            break;
        default: return;
    }
}

void From_D(Session& s, Space to, Measured m) {
    switch (to) {
        case Space::Measured:
            if (m == Measured::Two_Theta) Step(s, "passage_d_2theta");
            if (m == Measured::Tof) Step(s, Cif_Profile(s.st) ? "passage_d_tof_cif" : "passage_d_tof");
            if (m == Measured::Energy) Step(s, "passage_energy_d_d_energy");
            break;
        case Space::Q: Step(s, "passage_d_q_q_d"); break;
        case Space::Stl: Step(s, "passage_stl_d_d_stl"); break;
        case Space::S:
            Step(s, "passage_stl_d_d_stl");
            Times(s, 2.0f);
            break;
        default: return;
    }
}

// sin(theta)/lambda to 2theta. A single-crystal profile asks the wavelength
// of pattern 1 once and gives it to the other two. False when the
// wavelength was refused.
bool Stl_To_Two_Theta(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.single_crystal_prf) {
        if (st.wavelength.size() < 3) st.wavelength.resize(3, 0.0);
        if (st.wavelength[0] < 0.1) {
            st.wavelength_ok = false;
            Call(s, "select_longueurdonde", "1");
            if (!st.wavelength_ok || st.wavelength[0] < 0.1) {
                st.x_conversion_refused = true;
                return false;
            }
            st.wavelength[1] = st.wavelength[2] = st.wavelength[0];
        } else {
            // A wavelength already known is an answer: an earlier refusal
            // must not keep the conversion from running.
            st.wavelength_ok = true;
        }
    }
    Step(s, "passage_stl_q");
    Step(s, "passage_q_2theta");
    return st.wavelength_ok;
}

// From sin(theta)/lambda; `from_s` for the chain that began at 1/d (its
// steps to the measured space have no powder-CIF variant and no tests).
// False when a refused question leaves the axis without its new title.
bool From_Stl(Session& s, Space to, Measured m, bool from_s) {
    Spectrel_Params& st = s.st;
    switch (to) {
        case Space::Measured:
            if (m == Measured::Two_Theta) {
                if (from_s) {
                    Step(s, "passage_stl_q");
                    Step(s, "passage_q_2theta");
                    return true;
                }
                return Stl_To_Two_Theta(s);
            }
            Step(s, "passage_stl_q");
            if (m == Measured::Tof) {
                Step(s, "passage_d_q_q_d");
                const bool cif = Cif_Profile(st) && !from_s;
                Step(s, cif ? "passage_d_tof_cif" : "passage_d_tof");
                // Every pattern has its p1 unless a question was refused.
                return from_s || cif || P1_Present(st);
            }
            Step(s, "passage_q_energy");
            return from_s || st.p1_confirmed;
        case Space::Q: Step(s, "passage_stl_q"); return true;
        case Space::D: Step(s, "passage_stl_d_d_stl"); return true;
        case Space::S:
            if (!from_s) Times(s, 2.0f);
            return true;
        default: return false;
    }
}

void Set_Title(Spectrel_Params& st, Space to, Measured m) {
    switch (to) {
        case Space::Measured:
            if (m != Measured::None) st.x_legend = Measured_Title(m);
            break;
        case Space::Q: st.x_legend = X_Legend_Q; break;
        case Space::D: st.x_legend = X_Legend_D; break;
        case Space::Stl: st.x_legend = X_Legend_Stl; break;
        case Space::S: st.x_legend = X_Legend_1sd; break;
        case Space::Other: break;
    }
}

}  // namespace

void transf_x_space(Session& s, std::string_view from_code, std::string_view to_code) {
    Spectrel_Params& st = s.st;
    st.x_space_converted = st.x_conversion_refused = false;
    const Space from = Space_Of(from_code), to = Space_Of(to_code);
    if (from == to || to == Space::Other) return;
    const Measured m = Measured_Of(st);
    // Without a measured space the steps from or to it do nothing, and the
    // derived spaces cannot be reached from it either.
    if (m == Measured::None && (from == Space::Measured || to == Space::Measured)) return;
    // A question refused after the first steps of a chain (1/d to 2theta
    // asks its wavelength at the last) puts everything back as it was. Only
    // a chain to the measured space asks after it has moved values (from
    // it, the first step asks before any moves).
    const bool asks_late = to == Space::Measured;
    Axis_Values before{{}, st.excluded, st.Xmin, st.Xmax, st.x_zoom_min, st.x_zoom_max, st.data_xmin, st.data_xmax};
    if (asks_late) before.X = st.X;
    struct Restore {
        Spectrel_Params& st;
        const Axis_Values& a;
        bool armed;
        ~Restore() {
            if (!armed || !st.x_conversion_refused) return;
            st.X = a.X, st.excluded = a.excluded;
            st.Xmin = a.Xmin, st.Xmax = a.Xmax, st.x_zoom_min = a.zoom_min, st.x_zoom_max = a.zoom_max;
            st.data_xmin = a.data_min, st.data_xmax = a.data_max;
        }
    } restore{st, before, asks_late};
    switch (from) {
        case Space::Measured: From_Measured(s, to, m); break;
        case Space::Q: From_Q(s, to, m); break;
        case Space::D: From_D(s, to, m); break;
        case Space::Stl:
            if (!From_Stl(s, to, m, false)) return;
            break;
        case Space::S:
            Times(s, 0.5f);
            From_Stl(s, to, m, true);
            break;
        case Space::Other: return;
    }
    if (st.x_conversion_refused) return;
    Set_Title(st, to, m);
    st.x_space_converted = true;
}

}  // namespace Spectrel
