#pragma once
// Power-state requests with the rights the NT family demands.

#include "platform/kernel/power.h"

// Reads the platform family once at program start, from the installed power
// back end; the program's entry calls it after installing the back end.
void InitOsFamily();
// The platform family read at start: true on the NT family (on Linux: logind
// is present), where power actions first need the shutdown privilege.
bool IsNtFamily();

// Enables the shutdown privilege in the process token; false when any step
// failed. Windows has one privilege for every action; on Linux the answer
// depends on the action (the default asks about powering off).
bool EnableShutdownPrivilege(TPowerAction action = TPowerAction::PowerOff);

// The sleep a request made now can get (GetPwrCapabilities: hibernation
// where S4 and a full hibernation file are there, else standby where the
// machine has S3 and no Modern Standby, else none; on Linux logind's
// CanHibernate and CanSuspend, where only "yes" counts), and why none.
// Hibernation when the system cannot tell, so that the request is made and
// the system answers it.
struct TSleepChoice {
    TSleepKind Kind = TSleepKind::Hibernate;
    TNoSleepReason Reason = TNoSleepReason::NoSleepState;
};
TSleepChoice AvailableSleep();

// Whether the machine can hibernate now: AvailableSleep() gives hibernation.
bool HibernationAvailable();

// Asks for standby (suspend true) or hibernation (suspend false); force skips
// asking applications. On the NT family the privilege is enabled first, and a
// failure there ends the request with false. Safe from any thread.
bool SetSystemPowerStatePrivileged(bool suspend, bool force);
