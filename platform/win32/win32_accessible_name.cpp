#include "platform/win32/win32_accessible_name.h"

#include "platform/win32/win32_text.h"

#include <oleacc.h>

namespace {

// Defined here so that the program links no oleacc import library.
const CLSID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const IID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const MSAAPROPID kNameProperty = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

} // namespace

void SetAccessibleNameAnnotation(HWND hwnd, const std::string& name) {
    if (!hwnd)
        return;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    MSAAPROPID property = kNameProperty;
    if (name.empty())
        services->ClearHwndProps(hwnd, OBJID_CLIENT, CHILDID_SELF, &property, 1);
    else
        services->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, kNameProperty,
                                 Widen(name).c_str());
    services->Release();
}
