#pragma once
// Linux: the facts behind `zornik --check-wake`, read from sysfs, the sleep
// hook, /etc/adjtime, and what the wake service tells of the hook's last
// decision for this user. Nothing is armed, written or made.

#include "platform/kernel/wake_facts.h"

// The real places; a build for tests (ZORNIK_TEST_OVERRIDES) takes them from
// ZORNIK_SYSFS_ROOT, ZORNIK_SLEEP_HOOK_PATH, ZORNIK_ADJTIME and
// ZORNIK_WAKE_SOCKET where they are set.
TLinuxWakePlaces SystemWakePlaces();

// Everything but logind's answers, which stay unset.
TLinuxWakeFacts ReadLinuxWakeFacts(const TLinuxWakePlaces& places);

// What the sleep hook's last decision did for this user, as the wake service
// at `places` tells it; nothing where there is none or no service answers.
std::optional<std::map<std::string, std::string>>
ReadLastSleepRecord(const TLinuxWakePlaces& places);

// logind's CanSuspend and CanHibernate over the system bus, where it answers.
void AskLogindSleep(TLinuxWakeFacts& facts);
