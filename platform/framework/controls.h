#pragma once
// The window framework's control models in one include.

#include "platform/framework/check_box.h"
#include "platform/framework/control.h"
#include "platform/framework/date_time_picker.h"
#include "platform/framework/form.h"
#include "platform/framework/panel.h"
#include "platform/framework/timer.h"
