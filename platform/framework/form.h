#pragma once
// TForm: the model of a top-level window.

#include "platform/framework/control.h"

#include <cstdint>
#include <functional>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned {
    biSystemMenu = 1u << 0,
    biMinimize = 1u << 1,
    biMaximize = 1u << 2,
    biHelp = 1u << 3,
};
using TBorderIcons = unsigned;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TControl {
public:
    // Registers with the application; the first form becomes the main form.
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle v);
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool v);
    std::uint8_t AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(std::uint8_t v);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition v) { position_ = v; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    bool HorzScrollBarVisible() const { return horzScrollBar_; }
    bool VertScrollBarVisible() const { return vertScrollBar_; }
    void SetScrollBarsVisible(bool horz, bool vert);
    // Stored design metrics; the layout is in pixels at 96 per inch.
    int PixelsPerInch = 96;
    int TextHeight = 0;

    // The window has no frame of its own in this model: the client area is
    // the whole window.
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int v) { SetWidth(v); }
    void SetClientHeight(int v) { SetHeight(v); }

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;

    // Runs OnCreate as a handled event: an exception ends it and is shown.
    void DoCreate();
    // Asks OnCloseQuery; exceptions pass to the caller.
    virtual bool CloseQuery();
    // A close request: CloseQuery through the application's handler (an
    // exception refuses the close and is shown), then hides the window; the
    // main form's close ends the application. True when the form closed.
    bool Close();
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // The native window, set by the window back end (0 while there is none).
    std::uintptr_t Handle() const { return handle_; }
    void SetHandle(std::uintptr_t h) { handle_ = h; }

    // A default position is chosen by the system when the window is created
    // at the end of loading: the top-left corner for a pop-up window.
    void Loaded() override;

private:
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    bool alphaBlend_ = false;
    std::uint8_t alphaBlendValue_ = 255;
    TPosition position_ = poDesigned;
    bool showHint_ = false;
    bool horzScrollBar_ = true;
    bool vertScrollBar_ = true;
    std::uintptr_t handle_ = 0;
};
