#pragma once
// The system's log, for what the program changed on the user's behalf
// (Linux: syslog with the tag "zornik", and standard error; Windows: the
// debugger's output).

#include <string>

void WriteSystemLog(const std::string& text);
