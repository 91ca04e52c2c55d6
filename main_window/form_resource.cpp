/*
 * Holds the form's stored property values and event handlers as constant tables, and builds the
 * live form from them. Each table is a function-local static, created on the first call and
 * returned by reference. LoadForm1 sets the form's own properties, then creates the controls, the
 * scheduler, the timer and the shutdown component, storing each in its TForm1 field. Loading is
 * bracketed: BeginLoading comes before the properties, EndReading after them, and Loaded runs only
 * once everything exists. That order matters because the handlers bound here reach for one
 * another's components through the form's fields.
 */
#include "main_window/form_resource.h"

#include "main_window/translation.h"

#include <cstdint>

namespace {

// The window font, and the variants of it that the controls store.
const TFont kWindowFont{"Comic Sans MS", -13, clWindowText, false, RUSSIAN_CHARSET};
const TFont kPickerFont{"Comic Sans MS", -13, clWindowText, true, RUSSIAN_CHARSET};
const TFont kSwitchFont{"Comic Sans MS", -13, clRed, false, RUSSIAN_CHARSET};

// 10 October 2008 07:45 and 08:55.
constexpr TDateTime k0745 = 39731.32291666666;
// The whole part counts days and the fraction is the share of a day gone by: 0.37152777778 * 24 is
// about 8.917 hours, which is 08:55.
constexpr TDateTime k0855 = 39731.37152777778;

} // namespace

// Texts are only marked with TrNoop here. Since the table is built once, the translation is left
// to LoadForm1, which passes the caption through Tr when it applies it.
const TForm1Resource& Form1Resource() {
    static const TForm1Resource resource{
        .BorderStyle = bsNone,
        .BorderIcons = 0,
        .FormStyle = fsStayOnTop,
        .AlphaBlend = true,
        .AlphaBlendValue = 150,
        .Caption = TrNoop("Зорник - 2008"),
        .ClientWidth = 215,
        .ClientHeight = 38,
        .Left = 193,
        .Top = 667,
        .Position = poDefault,
        .HorzScrollBarVisible = false,
        .VertScrollBarVisible = false,
        .Color = clBtnFace,
        .Font = kWindowFont,
        .ShowHint = true,
        .Visible = true,
        .PixelsPerInch = 96,
        .TextHeight = 18,
        .OnCreate = &TForm1::FormCreate,
        .OnCloseQuery = &TForm1::FormCloseQuery,
    };
    return resource;
}

// The list order is the order of creation; the tab order is given separately, so DateTimePicker2
// stands eighth here yet has TabOrder 1. Bounds are left, top, width, height. The two pickers of a
// pair share one change handler: 1 and 2 for waking, 3 and 4 for sleeping. The handler takes the
// time from the time picker and the date from the date picker, so the 07:45 stored in
// DateTimePicker4 gives way to the 08:55 of DateTimePicker3 at the first change.
const std::vector<TControlResource>& Form1Controls() {
    static const std::vector<TControlResource> controls{
        {.Name = "DateTimePicker1",
         .Field = &TForm1::DateTimePicker1,
         .AccessibleName = TrNoop("Время пробуждения"),
         .Bounds = {54, -2, 65, 27},
         .TabOrder = 0,
         .Hint = TrNoop("Время пробуждения"),
         .Font = kPickerFont,
         .Kind = dtkTime,
         .Format = "HH:mm",
         .DateTime = k0745,
         .OnChange = &TForm1::DateTimePicker1Change},
        {.Name = "CheckBox1",
         .Field = &TForm1::CheckBox1,
         .AccessibleName = TrNoop("Будильник пробуждения"),
         .Bounds = {40, -1, 14, 20},
         .TabOrder = 2,
         .Font = kSwitchFont,
         .Color = clYellow,
         .OnClick = &TForm1::CheckBox1Click},
        {.Name = "CheckBox2",
         .Field = &TForm1::CheckBox2,
         .AccessibleName = TrNoop("Будильник засыпания"),
         .Bounds = {40, 20, 14, 20},
         .TabOrder = 3,
         .Font = kSwitchFont,
         .Color = clYellow,
         .OnClick = &TForm1::CheckBox2Click},
        {.Name = "Panel1",
         .Field = &TForm1::Panel1,
         .AccessibleName = TrNoop("Гибернация (двойной щелчок)"),
         .Bounds = {20, -1, 20, 20},
         .TabOrder = 4,
         .Caption = "Z",
         .Hint = TrNoop("2-Cпящий режим; Пр-Запуск плейлиста"),
         .Font = {"Comic Sans MS", -16, clTeal, false, SYMBOL_CHARSET},
         .OnDblClick = &TForm1::Panel1DblClick,
         .OnContextPopup = &TForm1::Panel1ContextPopup},
        {.Name = "Panel2",
         .Field = &TForm1::Panel2,
         .AccessibleName =
             TrNoop("Завершить сеанс (двойной щелчок; все программы закроются без вопросов)"),
         .Bounds = {0, 20, 20, 20},
         .TabOrder = 5,
         .Caption = "Ц",
         .Hint = TrNoop("2-Завершить сеанс"),
         .Font = {"Comic Sans MS", -16, clFuchsia, true, SYMBOL_CHARSET},
         .OnDblClick = &TForm1::Panel2DblClick},
        {.Name = "Panel3",
         .Field = &TForm1::Panel3,
         .AccessibleName =
             TrNoop("Выключить компьютер (двойной щелчок; все программы закроются без вопросов)"),
         .Bounds = {20, 20, 20, 20},
         .TabOrder = 6,
         .Caption = "э",
         .Hint = TrNoop("2-Выключить ПК"),
         .Font = {"Comic Sans MS", -24, clRed, false, SYMBOL_CHARSET},
         .OnDblClick = &TForm1::Panel3DblClick},
        {.Name = "DateTimePicker3",
         .Field = &TForm1::DateTimePicker3,
         .AccessibleName = TrNoop("Время засыпания"),
         .Bounds = {54, 18, 65, 27},
         .TabOrder = 7,
         .Hint = TrNoop("Время засыпания"),
         .Font = kPickerFont,
         .Kind = dtkTime,
         .Format = "HH:mm",
         .DateTime = k0855,
         .OnChange = &TForm1::DateTimePicker3Change},
        {.Name = "DateTimePicker2",
         .Field = &TForm1::DateTimePicker2,
         .AccessibleName = TrNoop("Дата пробуждения"),
         .Bounds = {116, -2, 102, 27},
         .TabOrder = 1,
         .Hint = TrNoop("Дата пробуждения"),
         .Font = kPickerFont,
         .Kind = dtkDate,
         // The user's short date format, as the hints write the date.
         .Format = "",
         .DateTime = k0745,
         .OnChange = &TForm1::DateTimePicker1Change},
        {.Name = "DateTimePicker4",
         .Field = &TForm1::DateTimePicker4,
         .AccessibleName = TrNoop("Дата засыпания"),
         .Bounds = {116, 18, 102, 27},
         .TabOrder = 8,
         .Hint = TrNoop("Дата засыпания"),
         .Font = kPickerFont,
         .Kind = dtkDate,
         // The user's short date format, as the hints write the date.
         .Format = "",
         .DateTime = k0745,
         .OnChange = &TForm1::DateTimePicker3Change},
        {.Name = "Panel4",
         .Field = &TForm1::Panel4,
         .AccessibleName = TrNoop("Развернуть или свернуть окно"),
         .Bounds = {0, -1, 20, 20},
         .TabOrder = 9,
         .Caption = "е",
         .Hint = TrNoop("Свернуть; Пр-Спрятать"),
         .Font = {"Comic Sans MS", -13, clNavy, false, SYMBOL_CHARSET},
         .OnClick = &TForm1::Panel4Click,
         .OnMouseMove = &TForm1::Panel4MouseMove,
         .OnContextPopup = &TForm1::Panel4ContextPopup},
    };
    return controls;
}

// The date 39366 and the fraction 0.32291666 (07:45) name the same moment as WakeUpDateTime, 11
// October 2007. It is only a starting value: CheckBox1Click copies the pickers' date and time into
// WakeUpOptions before it enables the scheduler.
const TSchedulerResource& Form1Scheduler() {
    static const TSchedulerResource resource{
        .Name = "pwrAPMScheduler1",
        .SuspendOptionsEnabled = false,
        .WakeUpDateTime = 39366.32291666666,
        .WakeUpOptionsDate = 39366.0,
        .WakeUpOptionsTime = 0.3229166666642413,
        .OnWakeUp = &TForm1::pwrAPMScheduler1WakeUp,
    };
    return resource;
}

// No interval is given, so TTimer's own applies. Timer1Timer acts only on a tick that falls in
// second 00, so ticks more than a second apart could skip a minute of the countdown, or delay the
// sleep.
const TTimerResource& Form1Timer() {
    static const TTimerResource resource{.Name = "Timer1", .OnTimer = &TForm1::Timer1Timer};
    return resource;
}

// The button handlers set ActionType before each Execute but leave Force alone, so the value here
// holds for hibernation, standby, logging off and shutting down alike. The accessible names of
// Panel2 and Panel3 tell the user that programs close without asking; they must change along with
// it.
const TShutdownResource& Form1Shutdown() {
    static const TShutdownResource resource{
        .Name = "pwrShutdown1", .ActionType = aatShutdown, .Force = true};
    return resource;
}

// ---- the loader ----

namespace {

// A null handler gives an empty event rather than a closure that would call through a null member
// pointer. The closure keeps a reference to the form, so the form must outlive whatever holds the
// event.
TNotifyEvent Bind(TForm1& form, TNotifyHandler handler) {
    if (!handler)
        return {};
    return [&form, handler](TObject* sender) { (form.*handler)(sender); };
}

// Sets what all control classes have in common. The control is returned still loading: the caller
// adds the properties of its class and then calls EndReading.
template <class Control> Control* CreateControl(TForm1& form, const TControlResource& r) {
    auto* control = new Control(&form);
    control->BeginLoading();
    control->SetName(r.Name);
    control->SetParent(&form);
    control->SetBounds(r.Bounds.Left, r.Bounds.Top, r.Bounds.Width, r.Bounds.Height);
    control->SetTabOrder(r.TabOrder);
    // Set without Tr, unlike the hint: the captions in the table are single characters shown in a
    // symbol font, where another letter would be another picture.
    if (r.Caption)
        control->SetCaption(r.Caption);
    if (r.Hint)
        control->SetHint(Tr(r.Hint));
    // Not tested for null, unlike the caption and the hint: every entry in the table must have an
    // accessible name.
    control->SetAccessibleName(Tr(r.AccessibleName));
    control->SetFont(r.Font);
    // Without a stored colour the control keeps the one it was constructed with; in the table only
    // the two check boxes store one.
    if (r.Color)
        control->SetColor(*r.Color);
    if (r.OnClick)
        control->OnClick = Bind(form, r.OnClick);
    return control;
}

// The type of the TForm1 field picks the class to create: a field declared as TPanel* yields a
// TPanel. A new control therefore needs only a table entry, provided the Field variant can hold a
// pointer to its field.
void LoadControl(TForm1& form, const TControlResource& r) {
    std::visit(
        [&](auto field) {
            using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
            Control* control = CreateControl<Control>(form, r);
            if constexpr (std::is_same_v<Control, TDateTimePicker>) {
                control->SetKind(r.Kind);
                control->SetFormat(r.Format ? r.Format : "");
                // Set before OnChange is bound, so this first value cannot run the change handler.
                // That handler uses the other picker of the pair, a check box and, for waking, the
                // scheduler, some of which do not exist yet.
                control->SetDateTime(r.DateTime);
                control->OnChange = Bind(form, r.OnChange);
            }
            if constexpr (std::is_same_v<Control, TPanel>) {
                control->OnDblClick = Bind(form, r.OnDblClick);
                // Bind covers only handlers that take the sender alone; those with more arguments
                // get their own closure, and the event stays empty when the table names none.
                if (auto h = r.OnMouseMove)
                    control->OnMouseMove = [&form, h](TObject* s, TShiftState sh, int x, int y) {
                        (form.*h)(s, sh, x, y);
                    };
                if (auto h = r.OnContextPopup)
                    control->OnContextPopup = [&form, h](TObject* s, TPoint p, bool& handled) {
                        (form.*h)(s, p, handled);
                    };
            }
            control->EndReading();
            form.*field = control;
        },
        r.Field);
}

} // namespace

void LoadForm1(TForm1& form) {
    const TForm1Resource& f = Form1Resource();
    form.BeginLoading();
    form.SetBorderStyle(f.BorderStyle);
    form.SetBorderIcons(f.BorderIcons);
    form.SetFormStyle(f.FormStyle);
    form.SetAlphaBlend(f.AlphaBlend);
    form.SetAlphaBlendValue(f.AlphaBlendValue);
    form.SetCaption(Tr(f.Caption));
    form.SetClientWidth(f.ClientWidth);
    form.SetClientHeight(f.ClientHeight);
    form.SetLeft(f.Left);
    form.SetTop(f.Top);
    form.SetPosition(f.Position);
    form.SetScrollBarsVisible(f.HorzScrollBarVisible, f.VertScrollBarVisible);
    form.SetColor(f.Color);
    form.SetFont(f.Font);
    form.SetShowHint(f.ShowHint);
    // Visible is acted on once the form is created (CreateForm1 shows it).
    form.PixelsPerInch = f.PixelsPerInch;
    form.TextHeight = f.TextHeight;
    form.OnCreate = Bind(form, f.OnCreate);
    if (auto h = f.OnCloseQuery)
        form.OnCloseQuery = [&form, h](TObject* s, bool& canClose) { (form.*h)(s, canClose); };

    for (const TControlResource& r : Form1Controls())
        LoadControl(form, r);

    // Created after the controls, because its wake-up handler starts by reading the pickers.
    const TSchedulerResource& s = Form1Scheduler();
    auto* scheduler = new TpwrAPMScheduler(&form);
    scheduler->BeginLoading();
    scheduler->SetName(s.Name);
    scheduler->SuspendOptions()->SetEnabled(s.SuspendOptionsEnabled);
    scheduler->SetWakeUpDateTime(s.WakeUpDateTime);
    scheduler->WakeUpOptions()->SetDate(s.WakeUpOptionsDate);
    scheduler->WakeUpOptions()->SetTime(s.WakeUpOptionsTime);
    scheduler->OnWakeUp = Bind(form, s.OnWakeUp);
    scheduler->EndReading();
    form.pwrAPMScheduler1 = scheduler;

    // Also after the controls: Timer1Timer uses DateTimePicker3, CheckBox2 and Panel4 through the
    // form's fields, which must be filled before the first tick.
    const TTimerResource& t = Form1Timer();
    auto* timer = new TTimer(&form);
    timer->BeginLoading();
    timer->SetName(t.Name);
    // Binding the handler starts the timer.
    timer->SetOnTimer(Bind(form, t.OnTimer));
    timer->EndReading();
    form.Timer1 = timer;

    const TShutdownResource& d = Form1Shutdown();
    auto* shutdown = new TpwrShutdown(&form);
    shutdown->BeginLoading();
    shutdown->SetName(d.Name);
    shutdown->ActionType = d.ActionType;
    shutdown->Force = d.Force;
    shutdown->EndReading();
    form.pwrShutdown1 = shutdown;

    form.EndReading();
    // By now every field is set, so code run by Loaded can reach any component of the form.
    form.Loaded();
    // Walks a copy of the list, so a component added or removed during a Loaded call does not
    // upset the loop. One added then is not visited, and one deleted then would still be, through
    // a dangling pointer; Loaded must not delete components.
    for (TComponent* component : std::vector<TComponent*>(form.Components()))
        component->Loaded();
}
