#include "platform/framework/panel.h"

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {}

void TPanel::SetBevelOuter(TBevelCut v) {
    if (v == bevelOuter_)
        return;
    bevelOuter_ = v;
    Notify(TControlProperty::Bevel);
}

void TPanel::UserClick() {
    if (Enabled())
        DispatchNotify(OnClick);
}

void TPanel::UserDblClick() {
    if (Enabled())
        DispatchNotify(OnDblClick);
}

void TPanel::UserMouseMove(TShiftState shift, int x, int y) {
    if (!Enabled() || !OnMouseMove)
        return;
    TMouseMoveEvent handler = OnMouseMove;
    DispatchEvent([this, handler, shift, x, y] { handler(this, shift, x, y); });
}

bool TPanel::UserContextPopup(TPoint mousePos) {
    bool handled = false;
    if (!Enabled() || !OnContextPopup)
        return handled;
    TContextPopupEvent handler = OnContextPopup;
    DispatchEvent([this, handler, mousePos, &handled] { handler(this, mousePos, handled); });
    return handled;
}
