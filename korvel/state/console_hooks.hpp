// The console hooks, which every run starts with: message lines on standard
// output (or the stream given), replies from standard input, no live plot,
// no stop file.
#pragma once

#include <iostream>

#include "state/message_hooks.hpp"

namespace Korvel {

class Console_Hooks : public Message_Hooks {
public:
    explicit Console_Hooks(std::ostream& out = std::cout, std::istream& in = std::cin) : out_(out), in_(in) {}
    void Message(std::string_view text, std::string_view line) override;
    void Line(std::string_view line) override;
    void Stop_Warning(Job_State& job, std::string_view text) override;
    void Error_Box(Job_State& job, std::string_view text, std::string_view title) override;
    bool Read_Reply(std::string& reply) override;

private:
    std::ostream& out_;
    std::istream& in_;
};

}  // namespace Korvel
