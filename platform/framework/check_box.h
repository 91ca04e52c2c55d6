#pragma once
// TCheckBox: a two-state switch.

#include "platform/framework/control.h"

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    bool Checked() const { return checked_; }
    // A write that changes the state raises OnClick inside the write, before
    // it returns; writing the current state raises nothing. (Nothing is
    // raised while the stored settings are being read.)
    void SetChecked(bool v);

    // A click (or the Space key) in the control: flips the state, which
    // raises OnClick; ignored while disabled.
    void UserClick();

private:
    bool checked_ = false;
};
