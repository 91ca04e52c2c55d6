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

bool HibernationAvailable() {
    TPwrCapabilities capabilities;
    return !PowerBackend().GetPwrCapabilities(capabilities) || capabilities.CanHibernate();
}

bool SetSystemPowerStatePrivileged(bool suspend, bool force) {
    TPowerBackend& backend = PowerBackend();
    if (IsNtFamily() &&
        !backend.EnableShutdownPrivilege(suspend ? TPowerAction::Suspend : TPowerAction::Hibernate))
        return false;
    return backend.SetSystemPowerState(suspend, force);
}
