#include "platform/kernel/power.h"

#include <atomic>

namespace {

// Refuses everything: the back end of every process that did not install the
// system's own.
class TRefusingPower final : public TPowerBackend {
public:
    bool IsNtFamily() override { return true; }
    bool EnableShutdownPrivilege(TPowerAction) override { return false; }
    bool SetSystemPowerState(bool, bool) override { return false; }
    bool ExitWindowsEx(unsigned, unsigned) override { return false; }
    bool GetPwrCapabilities(TPwrCapabilities&) override { return false; }
};

TRefusingPower refusing;
std::atomic<TPowerBackend*> current{&refusing};
std::atomic<bool> ntFamily{true};

} // namespace

TPowerAction ExitWindowsAction(unsigned flags) {
    if (flags & ewxPowerOff)
        return TPowerAction::PowerOff;
    if (flags & ewxReboot)
        return TPowerAction::Reboot;
    if (flags & ewxShutdown)
        return TPowerAction::Shutdown;
    return TPowerAction::LogOff;
}

TPowerBackend& PowerBackend() {
    return *current.load();
}

TPowerBackend* SetPowerBackend(TPowerBackend* backend) {
    return current.exchange(backend ? backend : &refusing);
}

bool NtFamilyFlag() {
    return ntFamily.load(std::memory_order_relaxed);
}

void SetNtFamilyFlag(bool nt) {
    ntFamily.store(nt, std::memory_order_relaxed);
}

std::string& LastPowerError() {
    thread_local std::string error;
    return error;
}
