#include "platform/framework/control.h"

#include "platform/framework/application.h"

#include <algorithm>

void DispatchThroughApplication(TObject* sender, const std::function<void()>& handler) {
    if (Application)
        Application->Dispatch(sender, handler);
    else
        handler();
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    for (auto* view : std::vector<TControlView*>(views_))
        view->ControlDestroying(*this);
    // Children may outlive this part of the object while the component base
    // frees them; they must not reach back into it.
    for (auto* child : controls_)
        child->parent_ = nullptr;
    if (parent_)
        std::erase(parent_->controls_, this);
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_)
        return;
    if (parent_)
        std::erase(parent_->controls_, this);
    parent_ = parent;
    if (parent_) {
        parent_->controls_.push_back(this);
        if (parentFont_)
            ApplyFont(parent_->font_);
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    TRect r{left, top, width, height};
    if (r == bounds_)
        return;
    bounds_ = r;
    Notify(TControlProperty::Bounds);
}

void TControl::SetCaption(const std::string& v) {
    if (v == caption_)
        return;
    caption_ = v;
    Notify(TControlProperty::Caption);
}

void TControl::SetHint(const std::string& v) {
    if (v == hint_)
        return;
    hint_ = v;
    Notify(TControlProperty::Hint);
}

void TControl::SetAccessibleName(const std::string& v) {
    if (v == accessibleName_)
        return;
    accessibleName_ = v;
    Notify(TControlProperty::AccessibleName);
}

void TControl::SetColor(TColor v) {
    if (v == color_)
        return;
    color_ = v;
    Notify(TControlProperty::Color);
}

void TControl::SetFont(const TFont& v) {
    parentFont_ = false;
    ApplyFont(v);
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v && parent_)
        ApplyFont(parent_->font_);
}

void TControl::ApplyFont(const TFont& v) {
    if (v == font_)
        return;
    font_ = v;
    Notify(TControlProperty::Font);
    for (auto* child : controls_)
        if (child->parentFont_)
            child->ApplyFont(font_);
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    Notify(TControlProperty::Enabled);
}

void TControl::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    Notify(TControlProperty::Visible);
}

void TControl::SetTabOrder(int v) {
    if (v == tabOrder_)
        return;
    tabOrder_ = v;
    Notify(TControlProperty::TabOrder);
}

void TControl::SetTabStop(bool v) {
    if (v == tabStop_)
        return;
    tabStop_ = v;
    Notify(TControlProperty::TabOrder);
}

std::vector<TControl*> TControl::TabList() const {
    std::vector<TControl*> list;
    for (auto* c : controls_)
        if (c->tabStop_)
            list.push_back(c);
    std::stable_sort(list.begin(), list.end(),
                     [](TControl* a, TControl* b) { return a->tabOrder_ < b->tabOrder_; });
    return list;
}

void TControl::AddView(TControlView* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end())
        views_.push_back(view);
}

void TControl::RemoveView(TControlView* view) {
    std::erase(views_, view);
}

void TControl::Notify(TControlProperty what) {
    // A view may detach itself while being told.
    for (auto* view : std::vector<TControlView*>(views_))
        view->Changed(*this, what);
}

void TControl::DispatchNotify(const TNotifyEvent& event) {
    // A copy: the handler may rebind the event while it runs.
    if (event)
        DispatchEvent([this, event] { event(this); });
}
