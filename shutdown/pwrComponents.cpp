#include "shutdown/pwrComponents.h"

#include "platform/kernel/power.h"
#include "scheduler/pwrAPMUtils.h"

namespace {

TPowerAction PowerActionOf(TpwrShutdownActionType type) {
    switch (type) {
    case aatPowerOff:
        return TPowerAction::PowerOff;
    case aatShutdown:
        return TPowerAction::Shutdown;
    case aatReboot:
        return TPowerAction::Reboot;
    case aatLogOff:
        return TPowerAction::LogOff;
    case aatSuspend:
        return TPowerAction::Suspend;
    case aatHibernate:
        return TPowerAction::Hibernate;
    }
    return TPowerAction::PowerOff;
}

} // namespace

TpwrShutdown::TpwrShutdown(TComponent* AOwner) : TpwrComponent(AOwner) {}

void TpwrShutdown::DoQueryShutdown(bool& CanShutdown) {
    if (OnQueryShutdown)
        OnQueryShutdown(this, CanShutdown);
}

bool TpwrShutdown::Execute() {
    // A failure's words are this request's, never an earlier one's.
    LastPowerError().clear();
    if (IsNtFamily() && !EnableShutdownPrivilege(PowerActionOf(ActionType)))
        return false;

    bool CanShutdown = true;
    DoQueryShutdown(CanShutdown);
    if (!CanShutdown)
        return false;

    const unsigned flags = Force ? ewxForce : 0;
    TPowerBackend& backend = PowerBackend();
    switch (ActionType) {
    case aatPowerOff:
        return backend.ExitWindowsEx(flags | ewxPowerOff, 0);
    case aatShutdown:
        return backend.ExitWindowsEx(flags | ewxShutdown, 0);
    case aatReboot:
        return backend.ExitWindowsEx(flags | ewxReboot, 0);
    case aatLogOff:
        return backend.ExitWindowsEx(flags | ewxLogOff, 0);
    case aatSuspend:
        return backend.SetSystemPowerState(true, Force);
    case aatHibernate:
        return backend.SetSystemPowerState(false, Force);
    }
    return false;
}
