// The restraints help file (.tkvc) and the CIF geometry text that the
// distance search with standard deviations writes on request, fed at its
// five points: Start, each accepted Neighbour, the Angle header of a centre
// atom, each angle Pair, and End.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <string>
#include <string_view>
#include <unordered_set>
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
    // a1_text: the value(sigma) text of a1 and s1.
    void Pair(int i, const Slot& s, const Slot& u, float a1, float s1, float a2, float s2, float a3, float s3,
              std::string_view a1_text);
    // Writes the listings and the CIF loops and puts the file in place; a
    // failure to write the file comes back as its message.
    bool End(std::string& error);

private:
    const LTCX_Atom_Lists::Atom_List_Type& atoms_;
    const LTCX_Crystallographic_Symmetry::Space_Group_Type& g_;
    bool file_wanted_;
    std::string path_;
    std::ostream* cif_;
    float dist_max_, angle_min_;
    std::unique_ptr<LTCX_Files::Output_File> file_;
    std::vector<int> itnum_;
    std::vector<bool> identity_;
    std::vector<std::string> kvc_, dfix_;
    std::string bonds_, angles_;  // CIF loop rows, one per line
    std::string buffer_;          // angle lines on their way to the file
    // Stored AFIX lines and their index: the
    // texts up to and with the first "_", and the texts before it split at
    // their last blank (stem -> last words).
    std::vector<std::string_view> afix_;            // in the order stored
    std::vector<std::unique_ptr<char[]>> arena_;     // their bytes, in blocks that never move
    std::size_t arena_left_ = 0;
    std::unordered_set<std::string_view> afix_heads_;
    std::unordered_multimap<std::string_view, std::string_view> afix_stems_;
    std::string_view Keep(std::string_view line);
    std::unordered_set<std::string> kvc_keys_;

    // What a slot contributes to every angle line it takes part in, built
    // once per centre atom: an atom has many angles, a slot few texts.
    struct Slot_Texts {
        bool ready = false;
        std::string padded, stripped, translation, lcf_code, cif_code, itnum3, itnum4;
        int itnum = 0;
        bool untranslated_identity = false;
    };
    std::vector<Slot_Texts> slots_;
    std::string centre_padded_, centre6_, centre5_, lead_ab_, sep_cd_;
    std::string line_, angle7_[3], angle9_[3];
    const Slot_Texts& Texts_Of(const Slot& s);

    const std::string& Label(int k) const { return atoms_.Atom[std::size_t(k - 1)].Label; }
    LTCX_Math::Vec3<float> Full_Translation(int j, const LTCX_Math::Vec3<float>& t) const;
    std::string Cif_Code(int j, const LTCX_Math::Vec3<float>& t) const;
    void Add_Afix(std::string_view line, bool unchecked);
    void Flush_Buffer(bool all);
};

}  // namespace Detail
}  // namespace LTCX_Distances_Angles
