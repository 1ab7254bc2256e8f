// The restraints help file (.tkvc) and the CIF geometry text that the
// distance search with standard deviations writes on request, fed at its
// five points: Start, each accepted Neighbour, the Angle header of a centre
// atom, each angle Pair, and End.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "math/files.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Distances_Angles {

// What Calc_Distances_Angles_Sigma writes besides its tables and listing.
struct Restraint_Options {
    bool Write_Restraints = false;                         // the restraints help file
    std::string Restraints_File = "LTCX_Restraints.tkvc";  // its path
    std::ostream* Cif = nullptr;                           // the CIF geometry text (stays open)
    std::optional<float> Restraint_Dist_Max;               // default: the search cutoff
    std::optional<float> Restraint_Angle_Min;              // default: 45 degrees
    // The texts are made on a thread of their own while the search goes on,
    // when there is a processor to spare; the files are the same either way.
    bool Background = true;
};

namespace Detail {

// The 6-character label of the listings: the first 6 characters of the
// label, after two blanks when it has 1 character and one blank for 2 to 5.
std::string Padded_Label(const std::string& label);

class Restraint_Writer {
public:
    Restraint_Writer(const Restraint_Options& options, float dist_max,
                     const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                     const LTCX_Atom_Lists::Atom_List_Type& atoms);
    ~Restraint_Writer();

    bool Active() const { return file_wanted_ || cif_ != nullptr; }
    void Start();
    // d_text: the value(sigma) text of d and sd (the listing's own).
    void Neighbour(int i, int p, int j, const LTCX_Math::Vec3<float>& t, float d, float sd,
                   std::string_view d_text);
    void Angle_Header(int i, int n_neighbours);
    // Slot s and u of centre i: partner atoms, operators and cell translations;
    // a1 at the centre, a2 at u, a3 at s.
    struct Slot {
        int number;  // the slot of the centre atom, from 1
        int atom, op;
        LTCX_Math::Vec3<float> t;
    };
    // The three angles of the triangle and their sigmas.
    struct Angles {
        float a1, s1, a2, s2, a3, s3;
    };
    // a1_text: the value(sigma) text of a1 and s1.
    void Pair(int i, const Slot& s, const Slot& u, const Angles& a, std::string_view a1_text);
    // Writes the listings and the CIF loops and puts the file in place; a
    // failure to write the file comes back as its message.
    bool End(std::string& error);

private:
    // The texts are made by a thread of the writer's own while the search
    // goes on: the search hands its points over in batches, and the thread
    // takes them in the order given, so the files are those of one thread.
    struct Event {
        enum Kind : std::uint8_t { Neighbour_Found, Centre, Angle } kind;
        int i, n;
        Slot s, u;
        float v[6];
        std::uint32_t text_at, text_size;
    };
    struct Batch {
        std::vector<Event> events;
        std::string texts;
    };
    class Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
    std::vector<Batch> batches_;
    bool threaded_ = false;
    void Prepare();
    void Number_Operators();
    void Write_Cif_End();
    bool Write_File_End(std::string& error);
    std::string cif_end_;
    Event& Record(Event::Kind kind, std::string_view text);
    void Replay(const Batch& b);
    void Make_Neighbour(int i, int p, int j, const LTCX_Math::Vec3<float>& t, float d, float sd,
                        std::string_view d_text);
    void Make_Angle_Header(int i, int n_neighbours);
    void Make_Pair(const Slot& s, const Slot& u, const Angles& a, std::string_view a1_text);

    // Open addressing over texts kept elsewhere: a slot holds a hash and the
    // number of an item, and the caller says whether an item is the key.
    // No node per entry, so a long listing costs no allocation per line.
    class Flat_Index {
    public:
        void Reset(std::size_t capacity);
        // The item whose key has hash h and passes same(item), or -1 with
        // `at` the free slot where that key goes.
        template <class Same>
        long Find(std::uint64_t h, Same same, std::size_t& at) const {
            const std::size_t mask = slots_.size() - 1;
            const std::uint32_t tag = Tag(h);
            for (std::size_t k = tag & mask;; k = (k + 1) & mask) {
                const Entry& e = slots_[k];
                if (e.item < 0) {
                    at = k;
                    return -1;
                }
                if (e.tag == tag && same(long(e.item))) return e.item;
            }
        }
        void Insert(std::size_t at, std::uint64_t h, long item);
        std::size_t Capacity() const { return slots_.size(); }
        // Asks for the slot where the search for h begins: a table larger
        // than the caches costs a miss per lookup, which several lookups
        // announced together pay at once.
        void Prefetch(std::uint64_t h) const { __builtin_prefetch(&slots_[Tag(h) & (slots_.size() - 1)]); }

    private:
        // Eight bytes a slot: 32 bits of the hash, which also place it, and the item.
        static std::uint32_t Tag(std::uint64_t h) { return std::uint32_t(h ^ (h >> 32)); }
        struct Entry {
            std::uint32_t tag = 0;
            std::int32_t item = -1;
        };
        std::vector<Entry> slots_;
        std::size_t used_ = 0, last_used_ = 0;
        void Grow();
    };
    struct Range {
        std::size_t at, size;
    };

    const LTCX_Atom_Lists::Atom_List_Type& atoms_;
    const LTCX_Crystallographic_Symmetry::Space_Group_Type& g_;
    bool file_wanted_;
    std::string path_;
    std::ostream* cif_;
    float dist_max_, angle_min_;
    bool background_;
    std::unique_ptr<LTCX_Files::Output_File> file_;
    std::vector<int> itnum_;
    std::vector<bool> identity_;

    // The label texts of every atom, made once at Start.
    struct Atom_Texts {
        std::string head4, head6, blank_head5, padded, stripped, stripped6, trimmed, afix_centre;
        // The CIF loops' labels: the listing's 4 columns of the label
        // (bond_head4), of the padded label (angle_head4) and the padded
        // label where those hold the whole label and it needs no quotes;
        // else the whole label as one CIF value (a blank before the third).
        std::string bond_head4, angle_head4, angle_third;
    };
    std::vector<Atom_Texts> atom_texts_;
    const Atom_Texts& Texts_Of_Atom(int k) const { return atom_texts_[std::size_t(k - 1)]; }

    // The distance listings, line after line as they go to the file, and the
    // keys of the distance restraints met so far.
    std::string kvc_, dfix_;
    int n_kvc_ = 0;
    std::string kvc_keys_;
    std::vector<Range> kvc_key_ranges_;
    Flat_Index kvc_index_;

    std::string bonds_, angles_;  // CIF loop rows, one per line
    std::string buffer_;          // angle lines on their way to the file

    // Stored AFIX lines, one per line in the order stored, and their index:
    // the texts up to and with the first "_", and the texts before it split
    // at their last blank (stem -> last words, chained).
    std::string afix_;
    int n_afix_ = 0;
    std::vector<Range> afix_heads_;
    Flat_Index afix_head_index_;
    struct Stem {
        Range text;
        long first_last;  // the chain of last words, -1 at its end
    };
    struct Last_Word {
        Range text;
        long next;
    };
    std::vector<Stem> afix_stems_;
    std::vector<Last_Word> afix_lasts_;
    Flat_Index afix_stem_index_;

    // What a slot contributes to every angle line it takes part in, built
    // once per centre atom: an atom has many angles, a slot few texts.
    // What an operator with a cell translation contributes; a search meets
    // few of them, so each is made once.
    struct Operation_Texts {
        int op;
        LTCX_Math::Vec3<float> t;
        std::string translation, lcf_code, cif_code, itnum3, itnum4;
        bool untranslated_identity = false;
    };
    std::vector<Operation_Texts> operations_;
    Flat_Index operation_index_;
    long Operation_Of(int op, const LTCX_Math::Vec3<float>& t);
    struct Slot_Texts {
        bool ready = false;
        const Atom_Texts* atom = nullptr;
        long operation = -1;
        std::string afix_lead, afix_tail;  // " F" and " F_code" of the AFIX lines
    };
    std::vector<Slot_Texts> slots_;
    const Atom_Texts* centre_ = nullptr;
    std::string line_, values_;
    // Translations take few values in a search: their F8.4 and F10.5 texts are made once.
    struct Component_Texts {
        float x;
        std::string f8, f10;
    };
    std::vector<Component_Texts> components_;
    const Component_Texts& Component(float x);
    void Put_Translation(std::string& out, const LTCX_Math::Vec3<float>& v, bool wide);
    const Slot_Texts& Texts_Of(const Slot& s);

    // The storage of one search is kept by its thread for the next, so that
    // repeated searches neither grow their texts again nor fault in fresh pages.
    struct Spare;
    static Spare& Spare_Of_Thread();
    void Exchange(Spare& s);

    LTCX_Math::Vec3<float> Full_Translation(int j, const LTCX_Math::Vec3<float>& t) const;
    void Put_Cif_Code(std::string& out, int j, const LTCX_Math::Vec3<float>& t) const;
    // An AFIX line with what its duplicate test looks up: the place of its
    // first "_" (npos without), the end of its stem, and their hashes.
    struct Afix_Line {
        std::string_view text;
        std::size_t under, stem;
        std::uint64_t head_hash, stem_hash;
    };
    static Afix_Line Afix_Line_Of(std::string_view line);
    void Add_Afix(const Afix_Line& line, bool unchecked);
    std::string afix_new_;  // the AFIX lines of one angle before their test
    void Flush_Buffer(bool all);
};

}  // namespace Detail
}  // namespace LTCX_Distances_Angles
