#include "main_window/translation.h"

#include "platform/runtime/language.h"

#include <cstring>
#include <iterator>

namespace {

struct TTranslation {
    const char* Russian;
    const char* English;
};

// Generated at build time from po/en.po.
constexpr TTranslation kEnglish[] = {
#include "english_texts.inc"
};

} // namespace

const char* Tr(const char* russian) {
    if (UserLanguage() == TLanguage::Russian)
        return russian;
    for (const TTranslation& t : kEnglish)
        if (std::strcmp(t.Russian, russian) == 0)
            return t.English;
    // Only a text built at run time can be missing: the build checks the
    // marked ones.
    return russian;
}
