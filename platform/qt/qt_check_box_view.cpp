#include "platform/qt/qt_check_box_view.h"

TQtCheckBoxView::TQtCheckBoxView(TCheckBox& model, QWidget* parent)
    : QCheckBox(parent), TQtControlView(model, *this) {
    setFocusPolicy(Qt::StrongFocus);
    SyncAll();
}

void TQtCheckBoxView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Checked: {
        const QSignalBlocker blocker(this);
        setChecked(Box()->Checked());
        break;
    }
    case TControlProperty::Caption:
        setText(QString::fromStdString(Box()->Caption()));
        break;
    default:
        break;
    }
}

void TQtCheckBoxView::nextCheckState() {
    // The model owns the state: it flips it and raises OnClick, and the
    // change comes back here through Mirror.
    if (Box())
        Box()->UserClick();
    if (Box()) {
        const QSignalBlocker blocker(this);
        setChecked(Box()->Checked());
    }
}
