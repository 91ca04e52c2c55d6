#pragma once
// A fresh directory for a fuzz target's files, under $TMPDIR (else /tmp);
// the target removes it at exit. Aborts when none can be made.

#include <string>

std::string MakeFuzzDirectory();
