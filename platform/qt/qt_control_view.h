#pragma once
// What every Qt view of a control shares: it registers with its model,
// mirrors the common properties (bounds, hint, colour, font, enabled,
// visible) and lets go of the model when either side goes away. Creating
// one routes the application's double clicks as Windows does
// (qt_double_clicks.h).

#include "platform/framework/control.h"

class QWidget;

class TQtControlView : public TControlView {
public:
    TQtControlView(TControl& model, QWidget& widget);
    ~TQtControlView() override;
    TQtControlView(const TQtControlView&) = delete;
    TQtControlView& operator=(const TQtControlView&) = delete;

    // Null once the model has been destroyed.
    TControl* Model() const { return model_; }
    QWidget& Widget() const { return widget_; }

    void Changed(TControl& control, TControlProperty what) override;
    void ControlDestroying(TControl& control) override;

    // Mirrors every property once (after creation).
    void SyncAll();

protected:
    // The derived view's own properties; the common ones are done already.
    virtual void Mirror(TControlProperty what) { (void)what; }
    // Whether the control paints its own background from Color.
    virtual bool FillsBackground() const { return true; }

private:
    void MirrorCommon(TControlProperty what);

    TControl* model_;
    QWidget& widget_;
};

// Whether the form holding `control` shows hints as tooltips.
bool ShowsHints(const TControl& control);
