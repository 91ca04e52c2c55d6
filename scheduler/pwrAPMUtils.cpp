#include "scheduler/pwrAPMUtils.h"

void InitOsFamily() {
    SetNtFamilyFlag(PowerBackend().IsNtFamily());
}

bool IsNtFamily() {
    return NtFamilyFlag();
}

bool EnableShutdownPrivilege(TPowerAction action) {
    return PowerBackend().EnableShutdownPrivilege(action);
}

TSleepChoice AvailableSleep() {
    TPwrCapabilities capabilities;
    if (!PowerBackend().GetPwrCapabilities(capabilities))
        return {};
    return {capabilities.Sleep(), capabilities.NoSleepReason()};
}

bool HibernationAvailable() {
    return AvailableSleep().Kind == TSleepKind::Hibernate;
}

bool SetSystemPowerStatePrivileged(bool suspend, bool force) {
    TPowerBackend& backend = PowerBackend();
    if (IsNtFamily() &&
        !backend.EnableShutdownPrivilege(suspend ? TPowerAction::Suspend : TPowerAction::Hibernate))
        return false;
    return backend.SetSystemPowerState(suspend, force);
}
