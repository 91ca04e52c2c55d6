#include "platform/framework/form.h"

#include "platform/framework/application.h"

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
    SetVisible(false);
    if (Application)
        Application->SetMainForm(this);
}

TForm::~TForm() {
    if (Application && Application->MainForm() == this)
        Application->ClearMainForm(this);
}

void TForm::SetBorderStyle(TFormBorderStyle v) {
    if (v == borderStyle_)
        return;
    borderStyle_ = v;
    Notify(TControlProperty::BorderStyle);
}

void TForm::SetBorderIcons(TBorderIcons v) {
    if (v == borderIcons_)
        return;
    borderIcons_ = v;
    Notify(TControlProperty::BorderIcons);
}

void TForm::SetFormStyle(TFormStyle v) {
    if (v == formStyle_)
        return;
    formStyle_ = v;
    Notify(TControlProperty::FormStyle);
}

void TForm::SetAlphaBlend(bool v) {
    if (v == alphaBlend_)
        return;
    alphaBlend_ = v;
    Notify(TControlProperty::AlphaBlend);
}

void TForm::SetAlphaBlendValue(std::uint8_t v) {
    if (v == alphaBlendValue_)
        return;
    alphaBlendValue_ = v;
    Notify(TControlProperty::AlphaBlend);
}

void TForm::SetShowHint(bool v) {
    if (v == showHint_)
        return;
    showHint_ = v;
    Notify(TControlProperty::ShowHint);
}

void TForm::SetScrollBarsVisible(bool horz, bool vert) {
    if (horz == horzScrollBar_ && vert == vertScrollBar_)
        return;
    horzScrollBar_ = horz;
    vertScrollBar_ = vert;
    Notify(TControlProperty::ScrollBars);
}

void TForm::Loaded() {
    TControl::Loaded();
    if (position_ == poDefault || position_ == poDefaultPosOnly)
        SetBounds(0, 0, Width(), Height());
}

void TForm::DoCreate() {
    DispatchNotify(OnCreate);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) {
        TCloseQueryEvent handler = OnCloseQuery;
        handler(this, canClose);
    }
    return canClose;
}

bool TForm::Close() {
    bool canClose = false;
    DispatchEvent([&] { canClose = CloseQuery(); });
    if (!canClose)
        return false;
    Hide();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    return true;
}
