#pragma once
// TControl: the model of a visible control. It holds the state; a view
// (control_view.h) draws it and reports user input through the User* entry
// points of the derived classes, which dispatch through the application so
// that an escaping exception becomes the error box.

#include "platform/framework/component.h"
#include "platform/framework/control_view.h"
#include "platform/framework/graphics.h"

#include <string>
#include <vector>

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The control that contains this one (the form); the parent lists its
    // children in creation order, later ones above earlier ones.
    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);
    const std::vector<TControl*>& Controls() const { return controls_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    TRect BoundsRect() const { return bounds_; }
    void SetLeft(int v) { SetBounds(v, bounds_.Top, bounds_.Width, bounds_.Height); }
    void SetTop(int v) { SetBounds(bounds_.Left, v, bounds_.Width, bounds_.Height); }
    void SetWidth(int v) { SetBounds(bounds_.Left, bounds_.Top, v, bounds_.Height); }
    void SetHeight(int v) { SetBounds(bounds_.Left, bounds_.Top, bounds_.Width, v); }
    // One change of the bounds, one notification.
    virtual void SetBounds(int left, int top, int width, int height);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& v);
    // What a screen reader calls the control (its hint is the description).
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);

    const TFont& Font() const { return font_; }
    // Gives the control its own font (ParentFont off).
    void SetFont(const TFont& v);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);

    // Children that the Tab key visits, by tab order.
    std::vector<TControl*> TabList() const;

    TNotifyEvent OnClick;

    void AddView(TControlView* view);
    void RemoveView(TControlView* view);

protected:
    void Notify(TControlProperty what);
    // Runs `handler` as the handling of an input event or message.
    template <class F> void DispatchEvent(F&& handler);
    void DispatchNotify(const TNotifyEvent& event);
    void ApplyFont(const TFont& v);

    bool tabStop_ = false;

private:
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    std::vector<TControlView*> views_;
    TRect bounds_;
    std::string caption_;
    std::string hint_;
    std::string accessibleName_;
    TColor color_ = clBtnFace;
    TFont font_;
    bool parentFont_ = true;
    bool enabled_ = true;
    bool visible_ = true;
    int tabOrder_ = -1;
};

// Declared here so the derived classes can use it; defined in control.cpp in
// terms of the global Application.
void DispatchThroughApplication(TObject* sender, const std::function<void()>& handler);

template <class F> void TControl::DispatchEvent(F&& handler) {
    DispatchThroughApplication(this, std::function<void()>(std::forward<F>(handler)));
}
