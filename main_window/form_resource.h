#pragma once
// The stored settings of TForm1 (its form resource) as data, and the loader
// that applies them the way the framework streams a form: every property
// written while the components are in the loading and reading states, then
// Loaded for each, the form first.

#include "main_window/main_form.h"

#include <optional>
#include <variant>
#include <vector>

using TNotifyHandler = void (TForm1::*)(TObject*);
using TCloseQueryHandler = void (TForm1::*)(TObject*, bool&);
using TMouseMoveHandler = void (TForm1::*)(TObject*, TShiftState, int, int);
using TContextPopupHandler = void (TForm1::*)(TObject*, TPoint, bool&);

struct TForm1Resource {
    TFormBorderStyle BorderStyle;
    TBorderIcons BorderIcons;
    TFormStyle FormStyle;
    bool AlphaBlend;
    std::uint8_t AlphaBlendValue;
    const char* Caption;
    int ClientWidth, ClientHeight;
    int Left, Top;
    TPosition Position;
    bool HorzScrollBarVisible, VertScrollBarVisible;
    TColor Color;
    TFont Font;
    bool ShowHint;
    bool Visible;
    int PixelsPerInch, TextHeight;
    TNotifyHandler OnCreate;
    TCloseQueryHandler OnCloseQuery;
};

// The field a control is loaded into; its type gives the control's class.
using TControlField =
    std::variant<TDateTimePicker * TForm1::*, TCheckBox * TForm1::*, TPanel * TForm1::*>;

// One control as stored. Null texts and empty optionals are not stored.
struct TControlResource {
    const char* Name;
    TControlField Field;
    // Not a stored property: what a screen reader calls the control.
    const char* AccessibleName;
    TRect Bounds;
    int TabOrder;
    const char* Caption = nullptr;
    const char* Hint = nullptr;
    TFont Font;
    std::optional<TColor> Color = std::nullopt;
    // Date-time pickers
    TDateTimeKind Kind = dtkDate;
    const char* Format = nullptr;
    TDateTime DateTime = 0;
    // Events
    TNotifyHandler OnChange = nullptr;
    TNotifyHandler OnClick = nullptr;
    TNotifyHandler OnDblClick = nullptr;
    TMouseMoveHandler OnMouseMove = nullptr;
    TContextPopupHandler OnContextPopup = nullptr;
};

struct TSchedulerResource {
    const char* Name;
    bool SuspendOptionsEnabled;
    TDateTime WakeUpDateTime;
    TDateTime WakeUpOptionsDate;
    TDateTime WakeUpOptionsTime;
    TNotifyHandler OnWakeUp;
};

struct TTimerResource {
    const char* Name;
    TNotifyHandler OnTimer;
};

struct TShutdownResource {
    const char* Name;
    TpwrShutdownActionType ActionType;
    bool Force;
};

const TForm1Resource& Form1Resource();
// In creation order: later controls lie above earlier ones.
const std::vector<TControlResource>& Form1Controls();
const TSchedulerResource& Form1Scheduler();
const TTimerResource& Form1Timer();
const TShutdownResource& Form1Shutdown();

// Creates and loads every control and component into `form`, in the order
// above, and ends with Loaded.
void LoadForm1(TForm1& form);
