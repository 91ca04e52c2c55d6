#pragma once
// The view of a TCheckBox: a bare box on the control's colour. A click or
// the Space key goes to the model, which flips the state and raises OnClick;
// the box then shows the model's state.

#include "platform/framework/check_box.h"
#include "platform/qt/qt_control_view.h"

#include <QCheckBox>

class TQtCheckBoxView : public QCheckBox, public TQtControlView {
    Q_OBJECT
public:
    TQtCheckBoxView(TCheckBox& model, QWidget* parent);

protected:
    void Mirror(TControlProperty what) override;
    void nextCheckState() override;

private:
    TCheckBox* Box() const { return static_cast<TCheckBox*>(Model()); }
};
