#pragma once
// TPanel: a raised panel with a centred caption that answers mouse gestures.

#include "platform/framework/control.h"

#include <functional>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);

    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TContextPopupEvent OnContextPopup;

    // Input entry points for views and tests; each is one handled event.
    // A disabled panel takes no input.
    void UserClick();
    void UserDblClick();
    void UserMouseMove(TShiftState shift = 0, int x = 0, int y = 0);
    // Returns the Handled flag: false lets the platform's default context
    // menu processing go on.
    bool UserContextPopup(TPoint mousePos = {});

private:
    TBevelCut bevelOuter_ = bvRaised;
};
