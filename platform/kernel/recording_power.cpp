#include "platform/kernel/recording_power.h"

#include <chrono>

void TRecordingPower::SetNtFamily(bool nt) {
    std::lock_guard lock(mutex_);
    ntFamily_ = nt;
}

void TRecordingPower::SetPrivilegeResult(bool ok) {
    std::lock_guard lock(mutex_);
    privilegeResult_ = ok;
}

void TRecordingPower::SetPowerStateResult(bool ok) {
    std::lock_guard lock(mutex_);
    powerStateResult_ = ok;
}

void TRecordingPower::SetExitWindowsResult(bool ok) {
    std::lock_guard lock(mutex_);
    exitWindowsResult_ = ok;
}

void TRecordingPower::SetPwrCapabilities(const TPwrCapabilities& capabilities, bool ok) {
    std::lock_guard lock(mutex_);
    capabilities_ = capabilities;
    capabilitiesKnown_ = ok;
}

int TRecordingPower::CapabilityQueries() const {
    std::lock_guard lock(mutex_);
    return capabilityQueries_;
}

std::vector<std::string> TRecordingPower::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<TPowerAction> TRecordingPower::PrivilegeActions() const {
    std::lock_guard lock(mutex_);
    return privilegeActions_;
}

void TRecordingPower::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    privilegeActions_.clear();
    capabilityQueries_ = 0;
}

bool TRecordingPower::WaitForCalls(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return calls_.size() >= count; });
}

bool TRecordingPower::IsNtFamily() {
    std::lock_guard lock(mutex_);
    return ntFamily_;
}

bool TRecordingPower::EnableShutdownPrivilege(TPowerAction action) {
    std::lock_guard lock(mutex_);
    privilegeActions_.push_back(action);
    Record("EnableShutdownPrivilege");
    return privilegeResult_;
}

bool TRecordingPower::SetSystemPowerState(bool suspend, bool force) {
    std::lock_guard lock(mutex_);
    Record("SetSystemPowerState(suspend=" + std::to_string(suspend ? 1 : 0) +
           ",force=" + std::to_string(force ? 1 : 0) + ")");
    return powerStateResult_;
}

bool TRecordingPower::ExitWindowsEx(unsigned flags, unsigned reason) {
    std::lock_guard lock(mutex_);
    Record("ExitWindowsEx(" + std::to_string(flags) + "," + std::to_string(reason) + ")");
    return exitWindowsResult_;
}

bool TRecordingPower::GetPwrCapabilities(TPwrCapabilities& capabilities) {
    std::lock_guard lock(mutex_);
    ++capabilityQueries_;
    if (capabilitiesKnown_)
        capabilities = capabilities_;
    return capabilitiesKnown_;
}

// Called with mutex_ held.
void TRecordingPower::Record(std::string call) {
    calls_.push_back(std::move(call));
    recorded_.notify_all();
}

TPowerBackendScope::TPowerBackendScope(TPowerBackend& backend)
    : previous_(SetPowerBackend(&backend)), previousNtFamily_(NtFamilyFlag()) {
    SetNtFamilyFlag(backend.IsNtFamily());
}

TPowerBackendScope::~TPowerBackendScope() {
    SetPowerBackend(previous_);
    SetNtFamilyFlag(previousNtFamily_);
}
