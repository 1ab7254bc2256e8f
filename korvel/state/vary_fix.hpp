// The VARY and FIX lines of each pattern, kept as read.
#pragma once

#include <string>
#include <vector>

namespace Korvel {

struct Vary_Fix_Entry {
    bool Vary_Flag = false, Fix_Flag = false;
    std::string Vary_Text, Fix_Text;   // 512 characters at most, keyword included
    bool operator==(const Vary_Fix_Entry&) const = default;
};

struct Vary_Fix_Lines {
    explicit Vary_Fix_Lines(int npatt) : pattern(std::size_t(npatt)) {}
    std::vector<Vary_Fix_Entry> pattern;   // pattern[n - 1]
    bool operator==(const Vary_Fix_Lines&) const = default;
};

}  // namespace Korvel
