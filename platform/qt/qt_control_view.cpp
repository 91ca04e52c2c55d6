#include "platform/qt/qt_control_view.h"

#include "platform/framework/form.h"
#include "platform/qt/qt_double_clicks.h"
#include "platform/qt/qt_graphics.h"

#include <QWidget>

bool ShowsHints(const TControl& control) {
    for (const TControl* c = &control; c; c = c->Parent())
        if (auto* form = dynamic_cast<const TForm*>(c))
            return form->ShowHint();
    return false;
}

TQtControlView::TQtControlView(TControl& model, QWidget& widget) : model_(&model), widget_(widget) {
    model_->AddView(this);
    // Wherever a control is shown, a double click goes only to the control
    // that got the first press, as the handlers of double clicks expect.
    RouteDoubleClicksAsWindows();
}

TQtControlView::~TQtControlView() {
    if (model_)
        model_->RemoveView(this);
}

void TQtControlView::ControlDestroying(TControl& control) {
    if (&control == model_)
        model_ = nullptr;
}

void TQtControlView::Changed(TControl& control, TControlProperty what) {
    if (&control != model_)
        return;
    MirrorCommon(what);
    Mirror(what);
}

void TQtControlView::SyncAll() {
    for (auto what : {TControlProperty::Bounds,      TControlProperty::Caption,
                      TControlProperty::Hint,        TControlProperty::AccessibleName,
                      TControlProperty::Color,       TControlProperty::Font,
                      TControlProperty::Enabled,     TControlProperty::TabOrder,
                      TControlProperty::Checked,     TControlProperty::Kind,
                      TControlProperty::Format,      TControlProperty::DateTime,
                      TControlProperty::Bevel,       TControlProperty::BorderStyle,
                      TControlProperty::BorderIcons, TControlProperty::FormStyle,
                      TControlProperty::AlphaBlend,  TControlProperty::ShowHint,
                      TControlProperty::ScrollBars,  TControlProperty::Visible})
        if (model_)
            Changed(*model_, what);
}

void TQtControlView::MirrorCommon(TControlProperty what) {
    const TControl& m = *model_;
    switch (what) {
    case TControlProperty::Bounds:
        widget_.setGeometry(m.Left(), m.Top(), m.Width(), m.Height());
        break;
    case TControlProperty::Hint:
    case TControlProperty::ShowHint:
        widget_.setToolTip(ShowsHints(m) ? QString::fromStdString(m.Hint()) : QString());
        // A screen reader reads the hint as the control's description,
        // whether or not tooltips show.
        widget_.setAccessibleDescription(QString::fromStdString(m.Hint()));
        break;
    case TControlProperty::AccessibleName:
        widget_.setAccessibleName(QString::fromStdString(m.AccessibleName()));
        break;
    case TControlProperty::Color:
        if (FillsBackground())
            ApplyBackground(widget_, m.Color());
        break;
    case TControlProperty::Font:
        ApplyFont(widget_, m.Font());
        break;
    case TControlProperty::Enabled:
        widget_.setEnabled(m.Enabled());
        break;
    case TControlProperty::Visible:
        widget_.setVisible(m.Visible());
        break;
    default:
        break;
    }
}
