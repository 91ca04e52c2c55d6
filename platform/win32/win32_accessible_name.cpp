#include "platform/win32/win32_accessible_name.h"

#include "platform/win32/win32_text.h"

#include <oleacc.h>

#include <map>
#include <utility>

namespace {

// Defined here so that the program links no oleacc import library.
const CLSID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const IID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const MSAAPROPID kNameProperty = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
const MSAAPROPID kDescriptionProperty = {
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// The texts given per window and property: a window's annotations are
// cleared when its view goes, and only a change asks the service again.
std::map<std::pair<HWND, TAccessibleProperty>, std::string>& Given() {
    static std::map<std::pair<HWND, TAccessibleProperty>, std::string> given;
    return given;
}

} // namespace

void SetAccessibleAnnotation(HWND hwnd, TAccessibleProperty property, const std::string& text) {
    if (!hwnd)
        return;
    const auto key = std::make_pair(hwnd, property);
    auto it = Given().find(key);
    if (it == Given().end() ? text.empty() : it->second == text)
        return;
    if (text.empty())
        Given().erase(it);
    else
        Given()[key] = text;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    MSAAPROPID id = property == TAccessibleProperty::Name ? kNameProperty : kDescriptionProperty;
    if (text.empty())
        services->ClearHwndProps(hwnd, OBJID_CLIENT, CHILDID_SELF, &id, 1);
    else
        services->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, id, Widen(text).c_str());
    services->Release();
}

std::string AccessibleAnnotation(HWND hwnd, TAccessibleProperty property) {
    auto it = Given().find(std::make_pair(hwnd, property));
    return it == Given().end() ? std::string() : it->second;
}
