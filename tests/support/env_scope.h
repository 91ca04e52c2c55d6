#pragma once
// Keeps an environment variable set (or unset, for nullptr) for one scope.

#include <cstdlib>
#include <optional>
#include <string>

class TEnvScope {
public:
    TEnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TEnvScope() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
