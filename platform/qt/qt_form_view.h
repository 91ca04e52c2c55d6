#pragma once
// The view of a TForm: a top-level window with a view for each control of
// the form, in creation order (later ones above earlier ones). A close
// request (Alt+F4, the window manager) goes to the model's Close, which
// decides. Every window of this program is a tool window: it gets no taskbar
// button and no Alt+Tab entry.

#include "platform/framework/form.h"
#include "platform/qt/qt_control_view.h"

#include <QWidget>

#include <map>
#include <memory>

class TQtFormView : public QWidget, public TQtControlView {
    Q_OBJECT
public:
    // Builds the views of the form and its controls and mirrors the models'
    // state, showing the window if the form is visible.
    explicit TQtFormView(TForm& model);
    ~TQtFormView() override;

    // The view of one of the form's controls (null if it has none).
    QWidget* ViewOf(const TControl* control) const;

protected:
    void Mirror(TControlProperty what) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TForm* Form() const { return static_cast<TForm*>(Model()); }
    void ApplyWindowFlags();
    void ApplyTabOrder();

    std::map<const TControl*, QWidget*> views_;
};
