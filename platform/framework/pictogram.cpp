#include "platform/framework/pictogram.h"

TPictogram PictogramFor(const std::string& caption) {
    if (caption == "\xD0\xB4") // д
        return TPictogram::Expand;
    if (caption == "\xD0\xB5") // е
        return TPictogram::Collapse;
    if (caption == "Z")
        return TPictogram::Moon;
    if (caption == "\xD0\xA6") // Ц
        return TPictogram::LogOff;
    if (caption == "\xD1\x8D") // э
        return TPictogram::PowerOff;
    return TPictogram::Text;
}
