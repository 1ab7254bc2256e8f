// The restraints help file (.tkvc) and the CIF geometry text that the
// distance search with standard deviations writes on request, fed at its
// five points: Start, each accepted Neighbour, the Angle header of a centre
// atom, each angle Pair, and End.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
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
    void Neighbour(int i, int p, int j, const LTCX_Math::Vec3<float>& t, float d, float sd);
    void Angle_Header(int i);
    // Slot s and u of centre i: partner atoms, operators and cell translations;
    // a1 at the centre, a2 at u, a3 at s.
    struct Slot {
        int number;  // the slot of the centre atom, from 1
        int atom, op;
        LTCX_Math::Vec3<float> t;
    };
    void Pair(int i, const Slot& s, const Slot& u, float a1, float s1, float a2, float s2, float a3, float s3);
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
    std::vector<std::string> kvc_, dfix_, afix_, bonds_, angles_;
    std::unordered_set<std::string> kvc_keys_;
    std::set<std::string> afix_index_;

    // What a slot contributes to every angle line it takes part in, built
    // once per centre atom: an atom has many angles, a slot few texts.
    struct Slot_Texts {
        bool ready = false;
        std::string padded, stripped, translation, lcf_code, cif_code;
        int itnum = 0;
        bool untranslated_identity = false;
    };
    std::vector<Slot_Texts> slots_;
    std::string centre_padded_, centre_trimmed_, centre6_, centre5_;
    std::string line_;
    const Slot_Texts& Texts_Of(const Slot& s);

    const std::string& Label(int k) const { return atoms_.Atom[std::size_t(k - 1)].Label; }
    LTCX_Math::Vec3<float> Full_Translation(int j, const LTCX_Math::Vec3<float>& t) const;
    std::string Cif_Code(int j, const LTCX_Math::Vec3<float>& t) const;
    void Add_Afix(std::string line, bool unchecked);
};

}  // namespace Detail
}  // namespace LTCX_Distances_Angles
