#include "main_window/main_form.h"
#include "main_window/translation.h"

#include "main_window/form_resource.h"
#include "main_window/times_file.h"
#include "platform/framework/application.h"
#include "platform/runtime/clock.h"
#include "scheduler/pwrAPMUtils.h"

TForm1* Form1 = nullptr;

namespace {

// Panel4's glyphs: the expanded-state and the collapsed-state one.
const char* const kExpandedGlyph = "е";  // U+0435, code 0xE5 in Windows-1251
const char* const kCollapsedGlyph = "д"; // U+0434, code 0xE4

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    if (!Form1)
        Form1 = this;
}

TForm1::~TForm1() {
    StopListening();
    // The components go first, while the form is still whole: a handler that
    // a component raises while it ends may still read the other controls.
    Destroying();
    while (!Components().empty())
        delete Components().back();
    if (Form1 == this)
        Form1 = nullptr;
}

int TForm1::ScreenHeight() {
    return Application->Desktop().PrimaryScreenHeight();
}

std::unique_ptr<TForm1> CreateForm1() {
    auto form = std::make_unique<TForm1>(nullptr);
    LoadForm1(*form);
    form->DoCreate();
    if (Form1Resource().Visible)
        form->Show();
    return form;
}

// ---- start-up and closing ----

void TForm1::FormCreate(TObject*) {
    // Started first, so that a times file that fails to read cannot leave
    // the hibernate button's hint and name promising a hibernation it will
    // not make;
    // asked once the window is up, as on Linux it is a round trip on the
    // system bus.
    hibernateHint_ = Panel1->Hint();
    hibernateName_ = Panel1->AccessibleName();
    sleepQuery_ = Application->Loop().StartTimer(0, [this] {
        // Dropping the handle ends this closure too: only locals after it.
        TForm1* const form = this;
        form->sleepQuery_.reset();
        form->ShowPanel1Sleep(AvailableSleep().Kind);
    });
    DateTimePicker2->SetDateTime(Now());
    DateTimePicker4->SetDateTime(Now());
    ReadTimesFile([this](TDateTime wake) { DateTimePicker1->SetDateTime(wake); },
                  [this](TDateTime sleep) { DateTimePicker3->SetDateTime(sleep); });
    SetTop(ScreenHeight() - 48);
    SetLeft(0);
    SetWidth(18);
    SetHeight(18);
    Panel4->SetCaption(kCollapsedGlyph);
    CheckBox1->SetHint(Tr("Задайте время/дату пробуждения и поставьте галочку"));
    CheckBox2->SetHint(Tr("Задайте время/дату засыпания и поставьте галочку"));
}

void TForm1::FormCloseQuery(TObject*, bool&) {
    WriteTimesFile(DateTimePicker1->DateTime(), DateTimePicker3->DateTime());
}

// ---- presentations ----

void TForm1::Panel4Click(TObject*) {
    if (Panel4->Caption() == kExpandedGlyph) {
        SetWidth(18);
        SetHeight(18);
        SetTop(ScreenHeight() - 48);
        Panel4->SetCaption(kCollapsedGlyph);
        SetAlphaBlend(true);
    } else {
        SetWidth(214);
        SetHeight(40);
        SetTop(ScreenHeight() - 70);
        Panel4->SetCaption(kExpandedGlyph);
        SetAlphaBlend(false);
    }
}

void TForm1::Panel4MouseMove(TObject* Sender, TShiftState, int, int) {
    if (Top() > ScreenHeight() - 48) {
        SetTop(ScreenHeight() - 48);
        Panel4Click(Sender);
    }
}

void TForm1::Panel4ContextPopup(TObject* Sender, TPoint, bool&) {
    Panel4->SetCaption(kExpandedGlyph);
    Panel4Click(Sender);
    SetTop(ScreenHeight() - 32);
}
