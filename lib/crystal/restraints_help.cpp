#include "crystal/restraints_help.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>

#include <sched.h>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Distances_Angles::Detail {

using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F_Float;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

std::string Trim(std::string_view s) { return std::string(Trimmed(s)); }

// The first n characters of s, blank-padded, appended to out.
void Append_Head(std::string& out, std::string_view s, std::size_t n) {
    const std::size_t k = std::min(n, s.size());
    out.append(s.substr(0, k)).append(n - k, ' ');
}

// The pieces one after another at the end of out, room made once.
void Append_All(std::string& out, std::initializer_list<std::string_view> parts) {
    std::size_t n = 0;
    for (const std::string_view p : parts) n += p.size();
    const std::size_t at = out.size();
    out.resize(at + n);
    char* q = out.data() + at;
    for (const std::string_view p : parts) std::memcpy(q, p.data(), p.size()), q += p.size();
}

float Abs_Sum(const Vec3<float>& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

bool Is_Identity(const LTCX_Math::Mat3<int>& r) {
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (r[a][b] != (a == b ? 1 : 0)) return false;
    return true;
}

// A hash of a short text, eight bytes at a time.
std::uint64_t Hash(std::string_view s) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * K;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    h *= K;
    return h ^ (h >> 32);
}

std::string_view Text(const std::string& store, std::size_t at, std::size_t size) { return {store.data() + at, size}; }

// The processors this thread may run on (a process held to one processor
// would only take turns between the two threads).
unsigned Usable_Processors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

void Restraint_Writer::Flat_Index::Reset(std::size_t capacity) {
    // Room for as many keys as the last search stored, at half load.
    capacity = std::max(capacity, 2 * std::max(used_, last_used_));
    std::size_t n = 16;
    while (n < capacity) n *= 2;
    last_used_ = std::max(used_, last_used_ / 2);
    slots_.assign(n, Entry{});
    used_ = 0;
}

// Items are numbered within an int: no listing comes near 2^31 lines.
void Restraint_Writer::Flat_Index::Insert(std::size_t at, std::uint64_t h, long item) {
    slots_[at] = {Tag(h), std::int32_t(item)};
    if (++used_ * 2 > slots_.size()) Grow();
}

void Restraint_Writer::Flat_Index::Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Entry& e : old) {
        if (e.item < 0) continue;
        std::size_t k = e.tag & mask;
        while (slots_[k].item >= 0) k = (k + 1) & mask;
        slots_[k] = e;
    }
}

// The search's side fills one batch while the writer's thread works
// through those handed over before it; a few batches go round between them.
// The thread first makes what the search does not need (the label texts,
// the file and its header), so that the search starts at once.
class Restraint_Writer::Pipeline {
public:
    Pipeline(Restraint_Writer& w, std::vector<Batch>& batches) : w_(w) {
        batches.resize(N_Batches);
        for (Batch& b : batches) {
            b.events.clear(), b.texts.clear();
            b.events.reserve(Batch_Events);
            free_.push_back(&b);
        }
        queue_.reserve(N_Batches);
        current_ = Take_Free();
        worker_ = std::thread([this] { Run(); });
    }
    ~Pipeline() { Stop(true); }

    Batch& Current() { return *current_; }
    bool Full() const { return current_->events.size() >= Batch_Events; }
    // Queues the batch filled so far and takes an empty one, waiting while
    // every batch is with the writer's thread.
    void Hand_Over() {
        std::unique_lock<std::mutex> l(m_);
        queue_.push_back(current_);
        // The thread looks for work by itself, unless it is far behind.
        if (free_.empty()) to_worker_.notify_one();
        to_search_.wait(l, [&] { return !free_.empty(); });
        current_ = Take_Free();
    }
    // Hands over the rest and waits until every batch is made; what the
    // writer's thread failed with is thrown here. The thread goes on to
    // write the end of the file and put it in place.
    void Finish_Angles() {
        {
            std::unique_lock<std::mutex> l(m_);
            if (!current_->events.empty()) queue_.push_back(current_);
            done_ = true;
            to_worker_.notify_one();
            to_search_.wait(l, [&] { return replayed_; });
        }
        if (failure_) {
            worker_.join();
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }
    // Waits for the file: false with its message when it was not written.
    bool Finish_File(std::string& error) {
        worker_.join();
        if (file_failure_) std::rethrow_exception(std::exchange(file_failure_, nullptr));
        error = file_error_;
        return file_ok_;
    }

private:
    // Small batches keep the work left at the end of the search short. The
    // thread wakes by itself to look for them: waking it at each batch would
    // cost the search more than handing the batch over.
    static constexpr std::size_t Batch_Events = 64, N_Batches = 32;
    static constexpr std::chrono::microseconds Look_Again{100};
    Batch* Take_Free() {
        Batch* b = free_.back();
        free_.pop_back();
        return b;
    }
    // Abandoning drops the batches not yet made (a search that failed).
    void Stop(bool abandon) {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_);
            if (!abandon && !current_->events.empty()) queue_.push_back(current_);
            done_ = true, abandoned_ = abandon;
            to_worker_.notify_one();
        }
        worker_.join();
    }
    Batch* Next() {
        std::unique_lock<std::mutex> l(m_);
        while (queue_.empty() && !done_) to_worker_.wait_for(l, Look_Again);
        if (queue_.empty() || abandoned_) return nullptr;
        Batch* b = queue_.front();
        queue_.erase(queue_.begin());
        return b;
    }
    void Run() {
        try {
            w_.Prepare();
        } catch (...) {
            failure_ = std::current_exception();
        }
        while (Batch* b = Next()) {
            // After a failure the rest is only taken back.
            if (!failure_) try {
                    w_.Replay(*b);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            b->events.clear(), b->texts.clear();
            std::lock_guard<std::mutex> l(m_);
            free_.push_back(b);
            to_search_.notify_one();
        }
        bool write_file = false;
        {
            std::lock_guard<std::mutex> l(m_);
            replayed_ = true;
            write_file = !abandoned_ && !failure_;
            to_search_.notify_one();
        }
        if (write_file) try {
                file_ok_ = w_.Write_File_End(file_error_);
            } catch (...) {
                file_failure_ = std::current_exception();
            }
    }

    Restraint_Writer& w_;
    std::vector<Batch*> free_, queue_;
    Batch* current_ = nullptr;
    std::mutex m_;
    std::condition_variable to_worker_, to_search_;
    bool done_ = false, abandoned_ = false, replayed_ = false;
    // The writer's thread's, until it says the batches are made (failure_)
    // or until it is joined (the rest).
    std::exception_ptr failure_, file_failure_;
    bool file_ok_ = false;
    std::string file_error_;
    std::thread worker_;
};

Restraint_Writer::Event& Restraint_Writer::Record(Event::Kind kind, std::string_view text) {
    if (pipeline_->Full()) pipeline_->Hand_Over();
    Batch& b = pipeline_->Current();
    Event& e = b.events.emplace_back();
    e.kind = kind;
    e.text_at = std::uint32_t(b.texts.size()), e.text_size = std::uint32_t(text.size());
    b.texts.append(text);
    return e;
}

void Restraint_Writer::Replay(const Batch& b) {
    for (const Event& e : b.events) {
        const std::string_view text(b.texts.data() + e.text_at, e.text_size);
        switch (e.kind) {
            case Event::Neighbour_Found:
                Make_Neighbour(e.i, e.s.atom, e.s.op, e.s.t, e.v[0], e.v[1], text);
                break;
            case Event::Centre:
                Make_Angle_Header(e.i, e.n);
                break;
            case Event::Angle:
                Make_Pair(e.s, e.u, {e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]}, text);
                break;
        }
    }
}

void Restraint_Writer::Neighbour(int i, int p, int j, const Vec3<float>& t, float d, float sd,
                                 std::string_view d_text) {
    if (!pipeline_) return Make_Neighbour(i, p, j, t, d, sd, d_text);
    Event& e = Record(Event::Neighbour_Found, d_text);
    e.i = i, e.s.atom = p, e.s.op = j, e.s.t = t, e.v[0] = d, e.v[1] = sd;
}

void Restraint_Writer::Angle_Header(int i, int n_neighbours) {
    if (!pipeline_) return Make_Angle_Header(i, n_neighbours);
    Event& e = Record(Event::Centre, {});
    e.i = i, e.n = n_neighbours;
}

void Restraint_Writer::Pair(int, const Slot& s, const Slot& u, const Angles& a, std::string_view a1_text) {
    if (!pipeline_) return Make_Pair(s, u, a, a1_text);
    Event& e = Record(Event::Angle, a1_text);
    e.s = s, e.u = u;
    const float v[6] = {a.a1, a.s1, a.a2, a.s2, a.a3, a.s3};
    std::memcpy(e.v, v, sizeof v);
}

struct Restraint_Writer::Spare {
    std::string kvc, dfix, kvc_keys, bonds, angles, buffer, afix, line, values;
    std::vector<Range> kvc_key_ranges, afix_heads;
    std::vector<Stem> afix_stems;
    std::vector<Last_Word> afix_lasts;
    std::vector<Atom_Texts> atom_texts;
    Flat_Index kvc_index, afix_head_index, afix_stem_index;
    std::vector<Batch> batches;
    std::string cif_end;
};

Restraint_Writer::Spare& Restraint_Writer::Spare_Of_Thread() {
    thread_local Spare s;
    return s;
}

void Restraint_Writer::Exchange(Spare& s) {
    using std::swap;
    swap(kvc_, s.kvc), swap(dfix_, s.dfix), swap(kvc_keys_, s.kvc_keys), swap(bonds_, s.bonds);
    swap(angles_, s.angles), swap(buffer_, s.buffer), swap(afix_, s.afix), swap(line_, s.line);
    swap(values_, s.values), swap(kvc_key_ranges_, s.kvc_key_ranges), swap(afix_heads_, s.afix_heads);
    swap(afix_stems_, s.afix_stems), swap(afix_lasts_, s.afix_lasts), swap(atom_texts_, s.atom_texts);
    swap(kvc_index_, s.kvc_index), swap(afix_head_index_, s.afix_head_index);
    swap(afix_stem_index_, s.afix_stem_index), swap(batches_, s.batches), swap(cif_end_, s.cif_end);
}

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
      angle_min_(o.Restraint_Angle_Min.value_or(45.0f)),
      background_(o.Background) {
    Exchange(Spare_Of_Thread());
}

Restraint_Writer::~Restraint_Writer() {
    pipeline_.reset();  // a search that failed: its thread stops first
    // Emptied, with their storage, unless one search made them larger than
    // is worth holding on to.
    constexpr std::size_t Keep_Max = std::size_t(1) << 26;
    auto empty = [&](auto& v, std::size_t bytes) {
        v.clear();
        if (bytes > Keep_Max) std::remove_reference_t<decltype(v)>().swap(v);
    };
    for (std::string* t : {&kvc_, &dfix_, &kvc_keys_, &bonds_, &angles_, &buffer_, &afix_, &line_, &values_, &cif_end_})
        empty(*t, t->capacity());
    empty(kvc_key_ranges_, kvc_key_ranges_.capacity() * sizeof(Range));
    empty(afix_heads_, afix_heads_.capacity() * sizeof(Range));
    empty(afix_stems_, afix_stems_.capacity() * sizeof(Stem));
    empty(afix_lasts_, afix_lasts_.capacity() * sizeof(Last_Word));
    for (Flat_Index* x : {&kvc_index_, &afix_head_index_, &afix_stem_index_})
        if (x->Capacity() * 8 > Keep_Max) *x = Flat_Index{};
    Exchange(Spare_Of_Thread());
}

Vec3<float> Restraint_Writer::Full_Translation(int j, const Vec3<float>& t) const {
    const auto& tr = g_.SymOp[std::size_t(j - 1)].Translation;
    return {t[0] + tr[0], t[1] + tr[1], t[2] + tr[2]};
}

// " NNN_abc", each digit the cell translation plus 5. A translation whose
// digit would not be 0..9 cannot be coded, so the code is CIF's unknown.
void Restraint_Writer::Put_Cif_Code(std::string& out, int j, const Vec3<float>& t) const {
    char digits[3];
    for (int m = 0; m < 3; ++m) {
        const long k = std::lround(t[m] + 5.0f);
        if (k < 0 || k > 9) {
            out += "       ?";
            return;
        }
        digits[m] = char('0' + k);
    }
    out += ' ';
    LTCX_Format::Put_I(out, j, 3);
    out += '_';
    out.append(digits, 3);
}

const Restraint_Writer::Component_Texts& Restraint_Writer::Component(float x) {
    for (const auto& c : components_)
        if (std::memcmp(&c.x, &x, sizeof x) == 0) return c;
    // Beyond a few dozen values the last place is made over for each new one.
    if (components_.size() >= 32) components_.pop_back();
    Component_Texts& c = components_.emplace_back();
    c.x = x;
    Put_F_Float(c.f8, x, 8, 4), Put_F_Float(c.f10, x, 10, 5);
    return c;
}

void Restraint_Writer::Put_Translation(std::string& out, const Vec3<float>& v, bool wide) {
    for (int m = 0; m < 3; ++m) {
        const Component_Texts& c = Component(v[m]);
        out += wide ? c.f10 : c.f8;
    }
}

// What the texts need before the first neighbour: the label texts and the
// file with its header.
void Restraint_Writer::Prepare() {
    const std::size_t n_labels = atoms_.Atom.size();
    atom_texts_.resize(n_labels);
    for (std::size_t k = 0; k < n_labels; ++k) {
        const std::string& l = atoms_.Atom[k].Label;
        Atom_Texts& t = atom_texts_[k];
        t.head4 = Fixed_Text(l, 4);
        t.head6 = Fixed_Text(l, 6);
        t.blank_head5 = " " + Fixed_Text(l, 5);
        t.padded = Padded_Label(l);
        t.stripped = std::string(Stripped(t.padded));
        t.stripped6 = Fixed_Text(t.stripped, 6);
        t.trimmed = Trim(l);
        t.afix_centre = "  " + t.trimmed;
        // A CIF takes the label whole, quoted where CIF's rule needs it.
        const std::string word = LTCX_String_Utilities::CIF_Value_Word(Stripped(l));
        auto whole_in = [&](const std::string& head) { return std::string(Stripped(head)) == word; };
        t.bond_head4 = whole_in(t.head4) ? t.head4 : word;
        t.angle_head4 = whole_in(Fixed_Text(t.padded, 4)) ? Fixed_Text(t.padded, 4) : word;
        t.angle_third = whole_in(t.padded) ? t.padded : " " + word;
    }
    operations_.clear();
    operation_index_.Reset(64);
    if (file_wanted_) {
        kvc_index_.Reset(1024), afix_head_index_.Reset(1024), afix_stem_index_.Reset(1024);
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
    }
}

// The numbers of the operators in the rotation table. The search sets the
// symmetry module's error state, so it runs on the caller's thread, before
// the writer's thread starts.
void Restraint_Writer::Number_Operators() {
    if (!file_wanted_) return;
    const int first = g_.Is_Hexagonal ? 25 : 1, last = g_.Is_Hexagonal ? 36 : 24;
    const int n = std::min<int>(g_.Multiplicity, int(g_.SymOp.size()));
    itnum_.assign(std::size_t(n), 0);
    identity_.assign(std::size_t(n), false);
    for (int k = 0; k < n; ++k) {
        itnum_[std::size_t(k)] =
            LTCX_Crystallographic_Symmetry::SearchOp(g_.SymOp[std::size_t(k)].Rotation, first, last);
        // The hexagonal rows number the identity otherwise; it is known by itself.
        identity_[std::size_t(k)] = Is_Identity(g_.SymOp[std::size_t(k)].Rotation);
    }
}

void Restraint_Writer::Start() {
    // The caller's stream is written here and at End only, so that it may
    // also be the stream of the listing.
    if (cif_) {
        const std::string rule = "#=============================================================================#";
        auto& c = *cif_;
        c << " \n"
          << rule << "\n"
          << "#                      UNIT CELL INFORMATION                                  #\n"
          << rule << "\n"
          << "_symmetry_cell_setting                " << Trim(g_.Crystal_System) << "\n"
          << "_symmetry_space_group_name_H-M       '" << Trim(g_.HM_Symbol) << "'\n";
        // The setting of a two-origin or hexagonal-axes group, for readers
        // whose default is the other one.
        if (const std::string hm = LTCX_Crystallographic_Symmetry::HM_With_Setting(g_); !hm.empty())
            c << "_space_group_name_H-M_alt            '" << hm << "'\n";
        c << "_symmetry_space_group_name_Hall      '" << Trim(g_.Hall_Symbol) << "'\n"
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
    Number_Operators();
    // With one processor, or no thread to be had, the texts are made as the search goes.
    threaded_ = background_ && Usable_Processors() > 1;
    if (threaded_) try {
            pipeline_ = std::make_unique<Pipeline>(*this, batches_);
            return;
        } catch (const std::system_error&) {
            pipeline_.reset();
            threaded_ = false;
        }
    Prepare();
}

void Restraint_Writer::Make_Neighbour(int i, int p, int j, const Vec3<float>& t, float d, float sd,
                                      std::string_view d_text) {
    const Atom_Texts& ai = Texts_Of_Atom(i);
    const Atom_Texts& ap = Texts_Of_Atom(p);
    if (file_ && d <= dist_max_) {
        const int it = std::size_t(j - 1) < itnum_.size() ? itnum_[std::size_t(j - 1)] : 0;
        char v[14];
        Put_F_Float(v, d, 7, 4), Put_F_Float(v + 7, sd, 7, 4);
        values_.assign(v, sizeof v);
        // The same two names, either way round, with the same printed values
        // is one restraint.
        const bool in_order = !(ap.head4 < ai.head4);
        const std::size_t key_at = kvc_keys_.size();
        kvc_keys_.append(in_order ? ai.head4 : ap.head4).append(1, '\n');
        kvc_keys_.append(in_order ? ap.head4 : ai.head4).append(1, '\n').append(values_);
        const std::string_view key = Text(kvc_keys_, key_at, kvc_keys_.size() - key_at);
        const std::uint64_t h = Hash(key);
        std::size_t at = 0;
        const long seen = kvc_index_.Find(
            h,
            [&](long item) {
                const Range& r = kvc_key_ranges_[std::size_t(item)];
                return Text(kvc_keys_, r.at, r.size) == key;
            },
            at);
        if (seen >= 0) {
            kvc_keys_.resize(key_at);
        } else {
            kvc_index_.Insert(at, h, long(kvc_key_ranges_.size()));
            kvc_key_ranges_.push_back({key_at, key.size()});
            ++n_kvc_;
            line_.clear();
            line_ += ai.head4, line_ += "  ", line_ += ap.head4;
            LTCX_Format::Put_I(line_, it, 5);
            Put_Translation(line_, Full_Translation(j, t), true);
            line_ += "     ", line_ += values_;
            kvc_ += "  ", kvc_ += Trimmed(line_), kvc_ += '\n';
            char dv[18];
            Put_F_Float(dv, d, 9, 5), Put_F_Float(dv + 9, sd, 9, 5);
            line_.assign("DFIX ").append(dv, sizeof dv);
            line_ += "  ", line_ += ai.trimmed, line_ += "  ", line_ += ap.trimmed;
            line_ += operations_[std::size_t(Operation_Of(j, t))].lcf_code;
            dfix_ += Trimmed(line_), dfix_ += '\n';
        }
    }
    if (cif_) {
        line_.clear();
        line_ += ai.bond_head4, line_ += "  ", line_ += ap.bond_head4, line_ += ' ';
        Append_Head(line_, d_text, 12);
        line_ += operations_[std::size_t(Operation_Of(j, t))].cif_code;
        line_ += " ?";
        bonds_.append(Trimmed(line_)).push_back('\n');
    }
}

void Restraint_Writer::Make_Angle_Header(int i, int n_neighbours) {
    if (file_) {
        buffer_ += "=> Help for possible angle restraints around atom ";
        Append_Head(buffer_, atoms_.Atom[std::size_t(i - 1)].Label, 20);
        buffer_ += '\n';
    }
    // Sized here, so that the texts of one slot stay in place while another's are made.
    if (slots_.size() < std::size_t(n_neighbours)) slots_.resize(std::size_t(n_neighbours));
    for (auto& t : slots_) t.ready = false;
    centre_ = &Texts_Of_Atom(i);
}

long Restraint_Writer::Operation_Of(int op, const Vec3<float>& t) {
    std::uint32_t bits[4] = {std::uint32_t(op)};
    std::memcpy(bits + 1, t.data(), sizeof bits - sizeof bits[0]);
    const std::uint64_t h = Hash({reinterpret_cast<const char*>(bits), sizeof bits});
    std::size_t at = 0;
    const long seen = operation_index_.Find(
        h,
        [&](long item) {
            const Operation_Texts& o = operations_[std::size_t(item)];
            return o.op == op && std::memcmp(o.t.data(), t.data(), sizeof bits - sizeof bits[0]) == 0;
        },
        at);
    if (seen >= 0) return seen;
    const long item = long(operations_.size());
    operation_index_.Insert(at, h, item);
    Operation_Texts& o = operations_.emplace_back();
    o.op = op, o.t = t;
    if (file_) {
        const bool known = std::size_t(op - 1) < itnum_.size();
        const int itnum = known ? itnum_[std::size_t(op - 1)] : 0;
        LTCX_Format::Put_I(o.itnum3, itnum, 3), LTCX_Format::Put_I(o.itnum4, itnum, 4);
        const Vec3<float> full = Full_Translation(op, t);
        Put_Translation(o.translation, full, false);
        o.untranslated_identity = known && identity_[std::size_t(op - 1)] && Abs_Sum(full) < 0.001f;
        o.lcf_code = LTCX_Crystallographic_Symmetry::Write_SymTrans_Code(op, t);
    }
    if (cif_) Put_Cif_Code(o.cif_code, op, t);
    return item;
}

const Restraint_Writer::Slot_Texts& Restraint_Writer::Texts_Of(const Slot& s) {
    Slot_Texts& t = slots_[std::size_t(s.number - 1)];
    if (t.ready) return t;
    t.ready = true;
    t.atom = &Texts_Of_Atom(s.atom);
    t.operation = Operation_Of(s.op, s.t);
    if (file_) {
        const Operation_Texts& o = operations_[std::size_t(t.operation)];
        t.afix_lead.assign(1, ' ').append(t.atom->stripped);
        t.afix_tail.assign(t.afix_lead).append(o.lcf_code);
    }
    return t;
}

// A new line repeats a stored one when the stored one starts with its text
// up to its first "_" (the whole text when it has none). With a "_" that
// means the stored line has the same text up to its own first "_"; without,
// that the stored text before its "_" has the same stem (everything up to
// its last blank) and a last word that begins with the new last word.
Restraint_Writer::Afix_Line Restraint_Writer::Afix_Line_Of(std::string_view line) {
    Afix_Line l;
    l.text = Trimmed(line);
    l.under = l.text.find('_');
    l.head_hash = l.under == std::string_view::npos ? 0 : Hash(l.text.substr(0, l.under + 1));
    l.stem = l.text.substr(0, l.under).rfind(' ') + 1;
    l.stem_hash = Hash(l.text.substr(0, l.stem));
    return l;
}

void Restraint_Writer::Add_Afix(const Afix_Line& l, bool unchecked) {
    const std::string_view line = l.text;
    const std::size_t under = l.under;
    std::size_t head_at = 0;
    long head_item = -1;
    if (under != std::string_view::npos) {
        const std::string_view with_under = line.substr(0, under + 1);
        head_item = afix_head_index_.Find(
            l.head_hash,
            [&](long item) {
                const Range& r = afix_heads_[std::size_t(item)];
                return Text(afix_, r.at, r.size) == with_under;
            },
            head_at);
        if (head_item >= 0 && !unchecked) return;
    }
    const std::string_view head = line.substr(0, under);
    const std::string_view stem = head.substr(0, l.stem), last = head.substr(l.stem);
    std::size_t stem_at = 0;
    const long stem_item = afix_stem_index_.Find(
        l.stem_hash,
        [&](long item) {
            const Range& r = afix_stems_[std::size_t(item)].text;
            return Text(afix_, r.at, r.size) == stem;
        },
        stem_at);
    if (under == std::string_view::npos && !unchecked && stem_item >= 0) {
        for (long k = afix_stems_[std::size_t(stem_item)].first_last; k >= 0; k = afix_lasts_[std::size_t(k)].next) {
            const Range& r = afix_lasts_[std::size_t(k)].text;
            if (Text(afix_, r.at, std::min(r.size, last.size())) == last) return;
        }
    }
    const std::size_t at = afix_.size();
    afix_.append(line).push_back('\n');
    ++n_afix_;
    // Unchecked lines may repeat a stored head: it is indexed once.
    if (under != std::string_view::npos && head_item < 0) {
        afix_head_index_.Insert(head_at, l.head_hash, long(afix_heads_.size()));
        afix_heads_.push_back({at, under + 1});
    }
    long stem_k = stem_item;
    if (stem_k < 0) {
        stem_k = long(afix_stems_.size());
        afix_stems_.push_back({{at, stem.size()}, -1});
        afix_stem_index_.Insert(stem_at, l.stem_hash, stem_k);
    }
    Stem& st = afix_stems_[std::size_t(stem_k)];
    afix_lasts_.push_back({{at + stem.size(), last.size()}, st.first_last});
    st.first_last = long(afix_lasts_.size() - 1);
}

void Restraint_Writer::Flush_Buffer(bool all) {
    if (!file_ || (!all && buffer_.size() < (1u << 16))) return;
    if (*file_) file_->Stream().write(buffer_.data(), std::streamsize(buffer_.size()));
    buffer_.clear();
    // Off the search's path, the disk may as well start on it.
    if (!all && threaded_) file_->Start_Write_Out();
}
void Restraint_Writer::Make_Pair(const Slot& s, const Slot& u, const Angles& angles,
                                 std::string_view a1_text) {
    const float a1 = angles.a1, s1 = angles.s1, a2 = angles.a2, s2 = angles.s2, a3 = angles.a3,
                s3 = angles.s3;
    const Slot_Texts& ts = Texts_Of(s);
    const Slot_Texts& tu = Texts_Of(u);
    const Operation_Texts& os = operations_[std::size_t(ts.operation)];
    const Operation_Texts& ou = operations_[std::size_t(tu.operation)];
    if (file_) {
        const bool kind_a = a3 >= angle_min_, kind_b = a2 >= angle_min_;
        const bool kind_c = a1 >= angle_min_ && os.untranslated_identity;
        const bool kind_d = a1 >= angle_min_ && ou.untranslated_identity;
        // Each angle is formatted once for the KVC columns (F7.2) and once for
        // AFIX (F9.3), value and sigma side by side.
        const float angle[3] = {a1, a2, a3}, sigma[3] = {s1, s2, s3};
        const bool used[3] = {kind_c || kind_d, kind_b, kind_a};
        // The AFIX texts come with the keyword in front.
        char a7[3][14], a9[3][23];
        for (int k = 0; k < 3; ++k) {
            if (!used[k]) continue;
            Put_F_Float(a7[k], angle[k], 7, 2), Put_F_Float(a7[k] + 7, sigma[k], 7, 2);
            std::memcpy(a9[k], "AFIX ", 5);
            Put_F_Float(a9[k] + 5, angle[k], 9, 3), Put_F_Float(a9[k] + 14, sigma[k], 9, 3);
        }
        const Atom_Texts& c = *centre_;
        const Atom_Texts &as = *ts.atom, &au = *tu.atom;

        // The AFIX lines are made and their index slots asked for first; the
        // KVC lines are written while those arrive.
        // Centre first (kinds a, b): "  C F_code L_code"; kinds c, d: " F  C L_code".
        afix_new_.clear();
        std::size_t ends[5] = {0};
        int n_new = 0;
        auto afix_centre_first = [&](const char* a, const Slot_Texts& first, const Slot_Texts& last) {
            Append_All(afix_new_, {{a, 23}, c.afix_centre, first.afix_tail, last.afix_tail});
            ends[++n_new] = afix_new_.size();
        };
        auto afix_centre_second = [&](const char* a, const Slot_Texts& first, const Slot_Texts& last) {
            Append_All(afix_new_, {{a, 23}, first.afix_lead, c.afix_centre, last.afix_tail});
            ends[++n_new] = afix_new_.size();
        };
        if (kind_a) afix_centre_first(a9[2], ts, tu);
        if (kind_b) afix_centre_first(a9[1], tu, ts);
        if (kind_c) afix_centre_second(a9[0], ts, tu);
        if (kind_d) afix_centre_second(a9[0], tu, ts);
        Afix_Line lines[4];
        for (int k = 0; k < n_new; ++k) {
            lines[k] = Afix_Line_Of(std::string_view(afix_new_).substr(ends[k], ends[k + 1] - ends[k]));
            afix_stem_index_.Prefetch(lines[k].stem_hash);
            if (lines[k].under != std::string_view::npos) afix_head_index_.Prefetch(lines[k].head_hash);
        }

        // Every field of these lines has its width: the line is put in place
        // piece by piece, with no check of room for each.
        auto kvc = [&](const std::string& f1, const std::string& f2, const std::string& f3, const Operation_Texts& x,
                       const Operation_Texts& y, const char* a) {
            constexpr std::size_t Label = 6, It3 = 3, It4 = 4, Tr = 24, Angle = 14;
            constexpr std::size_t Length = 3 * (Label + 1) + It3 + It4 + 1 + Tr + 1 + Tr + Angle + 1;
            const std::size_t at = buffer_.size();
            buffer_.resize(at + Length);
            char* p = buffer_.data() + at;
            auto put = [&p](const char* t, std::size_t n) {
                std::memcpy(p, t, n);
                p += n;
            };
            put(f1.data(), Label), *p++ = ' ', put(f2.data(), Label), *p++ = ' ', put(f3.data(), Label), *p++ = ' ';
            put(x.itnum3.data(), It3), put(y.itnum4.data(), It4), *p++ = ' ', put(x.translation.data(), Tr);
            *p++ = ' ', put(y.translation.data(), Tr), put(a, Angle), *p = '\n';
        };
        if (kind_a) kvc(c.head6, as.padded, au.padded, os, ou, a7[2]);
        if (kind_b) kvc(c.head6, au.padded, as.padded, ou, os, a7[1]);
        if (kind_c) kvc(as.stripped6, c.head6, au.padded, os, ou, a7[0]);
        if (kind_d) kvc(au.stripped6, c.blank_head5, as.padded, ou, os, a7[0]);
        Flush_Buffer(false);

        // A line may repeat one made just before it: each is tested after the last is stored.
        const bool unchecked = n_afix_ == 0;
        for (int k = 0; k < n_new; ++k) Add_Afix(lines[k], unchecked);
    }
    if (cif_ && a1 > 45.0f) {
        std::string& b = angles_;
        const std::size_t at = b.size();
        b += ts.atom->angle_head4, b += ' ', b += centre_->angle_head4, b += ' ';
        b += tu.atom->angle_third;
        Append_Head(b, a1_text, 12), b += ' ', b += Trimmed(os.cif_code), b += ' ', b += ou.cif_code, b += " ?";
        b.resize(at + Trimmed(std::string_view(b).substr(at)).size());
        b += '\n';
    }
}

// The geometry loops go to the caller's stream in one write: a stream held
// in memory then grows once.
void Restraint_Writer::Write_Cif_End() {
    if (!cif_ || (bonds_.empty() && angles_.empty())) return;
    std::string& t = cif_end_;
    t.clear();
    if (!bonds_.empty())
        t.append("loop_\n"
                 "   _geom_bond_atom_site_label_1\n"
                 "   _geom_bond_atom_site_label_2\n"
                 "   _geom_bond_distance\n"
                 "   _geom_bond_site_symmetry_2\n"
                 "   _geom_bond_publ_flag\n")
            .append(bonds_);
    if (!angles_.empty())
        t.append("\n"
                 "loop_\n"
                 "   _geom_angle_atom_site_label_1\n"
                 "   _geom_angle_atom_site_label_2\n"
                 "   _geom_angle_atom_site_label_3\n"
                 "   _geom_angle\n"
                 "   _geom_angle_site_symmetry_1\n"
                 "   _geom_angle_site_symmetry_3\n"
                 "   _geom_angle_publ_flag\n")
            .append(angles_);
    cif_->write(t.data(), std::streamsize(t.size()));
}

bool Restraint_Writer::Write_File_End(std::string& error) {
    if (!file_) return true;
    if (!*file_) {
        error = file_->Error();
        return false;
    }
    Flush_Buffer(true);
    auto& f = file_->Stream();
    f << "\n=> Total number of independent distances: " << Fmt_I(n_kvc_, 5) << "\n";
    f << "   List of possible restraints: \n\n";
    f << " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA\n";
    f.write(kvc_.data(), std::streamsize(kvc_.size()));
    f << "\n"
      << "   ========================================= \n"
      << "   List of possible restraints in LCF format \n"
      << "   ========================================= \n"
      << "\n";
    f << "\n=> Total number of independent distance restraints: " << Fmt_I(n_kvc_, 5) << "\n";
    f.write(dfix_.data(), std::streamsize(dfix_.size()));
    f << "\n=> Total number of possible angle restraints: " << Fmt_I(n_afix_, 5) << "\n";
    f.write(afix_.data(), std::streamsize(afix_.size()));
    if (!file_->Commit()) {
        error = file_->Error();
        return false;
    }
    return true;
}

bool Restraint_Writer::End(std::string& error) {
    error.clear();
    if (!pipeline_) {
        Write_Cif_End();
        return Write_File_End(error);
    }
    // The writer's thread puts the file in place while this one writes the
    // loops: each has its own texts by then.
    pipeline_->Finish_Angles();
    Write_Cif_End();
    const bool ok = pipeline_->Finish_File(error);
    pipeline_.reset();
    return ok;
}

}  // namespace LTCX_Distances_Angles::Detail
