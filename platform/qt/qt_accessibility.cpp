#include "platform/qt/qt_accessibility.h"

#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_panel_view.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface* ViewAccessible(const QString&, QObject* object) {
    if (auto* panel = dynamic_cast<TQtPanelView*>(object))
        return new QAccessibleWidget(panel, QAccessible::Button);
    if (auto* form = dynamic_cast<TQtFormView*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    static const bool installed = (QAccessible::installFactory(ViewAccessible), true);
    (void)installed;
}
