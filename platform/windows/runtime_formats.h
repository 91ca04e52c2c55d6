#pragma once
// The formats of one Windows locale (an LCID), as FormatSettingsFromLocale
// reads them for the user's: the texts come as UTF-8 whatever the ANSI code
// page.

#include "platform/runtime/formats.h"

TFormatSettings FormatSettingsOfLocale(unsigned long locale);
