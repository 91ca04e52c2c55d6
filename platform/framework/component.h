#pragma once
// Component base classes: owner-managed lifetime and component state.

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler bound to an object, called with the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {};

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csDestroying = 1u << 2,
    csDesigning = 1u << 3,
};
using TComponentState = unsigned;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    // Frees the owned components, last created first.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponentState ComponentState() const { return state_; }
    bool InState(TComponentState flags) const { return (state_ & flags) != 0; }
    const std::vector<TComponent*>& Components() const { return components_; }

    // Streaming: set while the stored properties are applied; Loaded clears csLoading.
    void BeginLoading() { state_ |= csLoading | csReading; }
    void EndReading() { state_ &= ~csReading; }
    virtual void Loaded() { state_ &= ~csLoading; }
    void SetDesigning(bool on) { on ? state_ |= csDesigning : state_ &= ~csDesigning; }

protected:
    // Derived destructors call this first when they act on csDestroying.
    void Destroying() { state_ |= csDestroying; }

private:
    void Remove(TComponent* child);

    TComponent* owner_;
    std::string name_;
    TComponentState state_ = 0;
    std::vector<TComponent*> components_;
};
