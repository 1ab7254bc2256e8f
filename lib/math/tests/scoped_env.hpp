// A variable of the environment set for a scope and restored at its end
// (unset again when it was not set before), for a test that points a
// program's lookup (TMPDIR, TEMP) at a folder of its own.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace LTCX_Testing {

class Scoped_Env {
  public:
    Scoped_Env(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Scoped_Env() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    Scoped_Env(const Scoped_Env&) = delete;
    Scoped_Env& operator=(const Scoped_Env&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace LTCX_Testing
