#include "state/console_hooks.hpp"

#include <string>

#include "math/line_ends.hpp"
#include "state/messages.hpp"

namespace Korvel {

void Console_Hooks::Message(std::string_view, std::string_view line) { out_ << line << '\n' << std::flush; }

void Console_Hooks::Line(std::string_view line) { out_ << line << '\n' << std::flush; }

// The console has no boxes: a stop or an error is one more message line,
// on the message channel like every other.
void Console_Hooks::Stop_Warning(Job_State& job, std::string_view text) { WRITE_MESSAGE(job, text); }

void Console_Hooks::Error_Box(Job_State& job, std::string_view text, std::string_view) {
    WRITE_MESSAGE(job, text);
}

bool Console_Hooks::Read_Reply(std::string& reply) {
    reply.clear();
    if (!LTCX_Lines::Get_Line(in_, reply)) return false;
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return true;
}

}  // namespace Korvel
