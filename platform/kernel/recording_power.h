#pragma once
// A power back end for tests: acts on nothing, records every request as a
// readable line and answers as told. Thread-safe: the scheduler's worker
// thread makes requests while the test thread reads the record.

#include "platform/kernel/power.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class TRecordingPower : public TPowerBackend {
public:
    // The answers, settable at any time.
    void SetNtFamily(bool nt);
    void SetPrivilegeResult(bool ok);
    void SetPowerStateResult(bool ok);
    void SetExitWindowsResult(bool ok);
    // What GetPwrCapabilities answers; `ok` false: the system cannot tell.
    void SetPwrCapabilities(const TPwrCapabilities& capabilities, bool ok = true);

    // The requests so far, oldest first:
    //   "EnableShutdownPrivilege"
    //   "SetSystemPowerState(suspend=1,force=0)"
    //   "ExitWindowsEx(5,0)"
    std::vector<std::string> Calls() const;
    // The action each privilege request was made for, oldest first.
    std::vector<TPowerAction> PrivilegeActions() const;
    // How often GetPwrCapabilities was asked (not a request: not in Calls()).
    int CapabilityQueries() const;
    void ClearCalls();
    // Waits until at least `count` requests are recorded; false on timeout.
    bool WaitForCalls(std::size_t count, int timeoutMs) const;

    bool IsNtFamily() override;
    bool EnableShutdownPrivilege(TPowerAction action) override;
    bool SetSystemPowerState(bool suspend, bool force) override;
    bool ExitWindowsEx(unsigned flags, unsigned reason) override;
    bool GetPwrCapabilities(TPwrCapabilities& capabilities) override;

private:
    void Record(std::string call);

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<std::string> calls_;
    std::vector<TPowerAction> privilegeActions_;
    bool ntFamily_ = true;
    bool privilegeResult_ = true;
    bool powerStateResult_ = true;
    bool exitWindowsResult_ = true;
    TPwrCapabilities capabilities_;
    bool capabilitiesKnown_ = true;
    int capabilityQueries_ = 0;
};

// Installs a back end and the platform family it reports for one scope, then
// puts back what was there before.
class TPowerBackendScope {
public:
    explicit TPowerBackendScope(TPowerBackend& backend);
    ~TPowerBackendScope();
    TPowerBackendScope(const TPowerBackendScope&) = delete;
    TPowerBackendScope& operator=(const TPowerBackendScope&) = delete;

private:
    TPowerBackend* previous_;
    bool previousNtFamily_;
};

// The usual test set-up: a recording back end installed for the fixture's life.
struct TScopedRecordingPower {
    TRecordingPower power;
    TPowerBackendScope scope{power};
};
