#pragma once
// The power component pack: the common base and the shutdown component.

#include "platform/framework/component.h"

#include <cstdint>
#include <functional>
#include <string>

// Base of the pack's components: a TComponent with an About text that is
// never stored and does nothing.
class TpwrComponent : public TComponent {
public:
    using TComponent::TComponent;

    std::string About;
};

enum TpwrShutdownActionType : uint8_t {
    aatPowerOff,
    aatShutdown,
    aatReboot,
    aatLogOff,
    aatSuspend,
    aatHibernate,
};

// Raised before the action; the handler may set CanShutdown to false to veto.
using TpwrQueryShutdownEvent = std::function<void(TObject* Sender, bool& CanShutdown)>;

// Logs off, powers off, shuts down, restarts, suspends or hibernates the
// machine on request, politely or forced.
class TpwrShutdown : public TpwrComponent {
public:
    explicit TpwrShutdown(TComponent* AOwner);

    // Writing these starts nothing; Execute reads them when it runs.
    TpwrShutdownActionType ActionType = aatPowerOff;
    bool Force = false;
    TpwrQueryShutdownEvent OnQueryShutdown;

    // Calls OnQueryShutdown with this component as sender, if assigned.
    virtual void DoQueryShutdown(bool& CanShutdown);
    // Privilege step (NT family), query event, then exactly one power call.
    // True when that call reports success. Exceptions from the query handler
    // pass out unchanged.
    virtual bool Execute();
};
