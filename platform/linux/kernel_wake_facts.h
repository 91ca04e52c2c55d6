#pragma once
// Linux: the facts behind `zornik --check-wake`, read from sysfs, the sleep
// hook, /etc/adjtime and the hook's record of its last decision. Nothing is
// armed, written or made.

#include "platform/kernel/wake_facts.h"

// The real places; a build for tests (ZORNIK_TEST_OVERRIDES) takes them from
// ZORNIK_SYSFS_ROOT, ZORNIK_SLEEP_HOOK_PATH, ZORNIK_ADJTIME, ZORNIK_STATE_DIR
// (for /run/zornik-sleep-hook) and ZORNIK_RUNTIME_ROOT where they are set.
TLinuxWakePlaces SystemWakePlaces();

// Everything but logind's answers, which stay unset.
TLinuxWakeFacts ReadLinuxWakeFacts(const TLinuxWakePlaces& places);

// The sleep hook's record of its last decision under `places`.
//
// The one place the record of the last sleep is read: where the wake moments
// go to a service, what the last sleep did comes from it instead.
std::optional<std::map<std::string, std::string>>
ReadLastSleepRecord(const TLinuxWakePlaces& places);

// logind's CanSuspend and CanHibernate over the system bus, where it answers.
void AskLogindSleep(TLinuxWakeFacts& facts);
