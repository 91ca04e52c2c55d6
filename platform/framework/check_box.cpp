#include "platform/framework/check_box.h"

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {
    tabStop_ = true;
}

void TCheckBox::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    Notify(TControlProperty::Checked);
    if (OnClick && !InState(csReading)) {
        TNotifyEvent handler = OnClick;
        handler(this);
    }
}

void TCheckBox::UserClick() {
    if (!Enabled())
        return;
    DispatchEvent([this] { SetChecked(!checked_); });
}
