#include "platform/qt/qt_form_view.h"

#include "platform/framework/check_box.h"
#include "platform/framework/date_time_picker.h"
#include "platform/framework/panel.h"
#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_check_box_view.h"
#include "platform/qt/qt_panel_view.h"
#include "platform/qt/qt_picker_view.h"
#include "platform/qt/qt_x11.h"

#include <QCloseEvent>

TQtFormView::TQtFormView(TForm& model) : QWidget(nullptr), TQtControlView(model, *this) {
    InstallAccessibleRoles();
    // Hints show as tooltips although a tool window is seldom the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    ApplyWindowFlags();
    for (TControl* control : model.Controls()) {
        QWidget* view = nullptr;
        if (auto* picker = dynamic_cast<TDateTimePicker*>(control))
            view = new TQtPickerView(*picker, this);
        else if (auto* box = dynamic_cast<TCheckBox*>(control))
            view = new TQtCheckBoxView(*box, this);
        else if (auto* panel = dynamic_cast<TPanel*>(control))
            view = new TQtPanelView(*panel, this);
        if (view)
            views_[control] = view;
    }
    ApplyTabOrder();
    SyncAll();
}

TQtFormView::~TQtFormView() {
    if (Form() && Form()->Handle() == static_cast<std::uintptr_t>(winId()))
        Form()->SetHandle(0);
}

QWidget* TQtFormView::ViewOf(const TControl* control) const {
    auto it = views_.find(control);
    return it == views_.end() ? nullptr : it->second;
}

void TQtFormView::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Tool;
    if (Form()->BorderStyle() == bsNone)
        flags |= Qt::FramelessWindowHint;
    else
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (Form()->BorderStyle() != bsNone && (Form()->BorderIcons() & biSystemMenu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Form()->FormStyle() == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Where the window manager would place it elsewhere, nothing manages it.
    if (Form()->BorderStyle() == bsNone && Form()->FormStyle() == fsStayOnTop &&
        WindowManagerPlacesNoWindowExactly())
        flags |= Qt::BypassWindowManagerHint;
    if (flags == windowFlags() && testAttribute(Qt::WA_WState_Created))
        return;
    const bool shown = isVisible();
    setWindowFlags(flags); // hides the window and recreates it
    // The native window exists from here on: the form's handle.
    Form()->SetHandle(static_cast<std::uintptr_t>(winId()));
    SetSkipTaskbarState(this);
    // A frameless top-most window is placed at exact screen positions.
    if (Form()->BorderStyle() == bsNone && Form()->FormStyle() == fsStayOnTop)
        KeepWindowWhereProgramPutsIt(this);
    if (shown)
        show();
}

void TQtFormView::ApplyTabOrder() {
    QWidget* previous = nullptr;
    for (TControl* control : Form()->TabList()) {
        QWidget* view = ViewOf(control);
        if (!view)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, view);
        previous = view;
    }
}

void TQtFormView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Caption:
        setWindowTitle(QString::fromStdString(Form()->Caption()));
        break;
    case TControlProperty::BorderStyle:
    case TControlProperty::BorderIcons:
    case TControlProperty::FormStyle:
        ApplyWindowFlags();
        break;
    case TControlProperty::AlphaBlend:
        // Without a compositing desktop the window is simply opaque.
        setWindowOpacity(Form()->AlphaBlend() ? Form()->AlphaBlendValue() / 255.0 : 1.0);
        break;
    case TControlProperty::ShowHint:
        for (const auto& [control, view] : views_)
            if (auto* v = dynamic_cast<TQtControlView*>(view))
                v->Changed(*const_cast<TControl*>(control), TControlProperty::Hint);
        break;
    case TControlProperty::TabOrder:
        ApplyTabOrder();
        break;
    default:
        break;
    }
}

void TQtFormView::closeEvent(QCloseEvent* event) {
    // The model decides: its close query may refuse, and an accepted close
    // hides the window through the model.
    event->ignore();
    if (Form())
        Form()->Close();
}
