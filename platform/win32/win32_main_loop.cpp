#include "platform/win32/win32_main_loop.h"

#include "platform/framework/application.h"
#include "platform/win32/win32_window_class.h"

#include <deque>
#include <map>
#include <mutex>

namespace {

constexpr UINT WM_ZORNIK_CALL = WM_APP + 0x100;
constexpr UINT WM_ZORNIK_QUIT = WM_APP + 0x102;
const wchar_t* const kLoopClass = L"ZornikMainLoop";
const wchar_t* const kNavigationProperty = L"ZornikKeyboardNavigation";

LRESULT CALLBACK LoopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterLoopClass() {
    static const bool registered = RegisterWindowClass(kLoopClass, LoopProc);
    (void)registered;
}

} // namespace

struct TWin32MainLoop::TState {
    std::mutex mutex;
    HWND hwnd = nullptr;
    std::deque<std::function<void()>> calls;
    // Main thread only.
    std::map<UINT_PTR, std::shared_ptr<std::function<void()>>> timers;
    UINT_PTR nextTimerId = 1;

    // One message per queued call, each taking the oldest call: the calls run
    // in order, and a modal loop opened by one call runs the next ones.
    void RunOneCall() {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex);
            if (calls.empty())
                return;
            call = std::move(calls.front());
            calls.pop_front();
        }
        RunGuarded(call);
    }

    void Tick(UINT_PTR id) {
        auto it = timers.find(id);
        if (it == timers.end())
            return;
        // A copy: the tick may stop its own timer.
        std::shared_ptr<std::function<void()>> tick = it->second;
        RunGuarded(*tick);
    }
};

namespace {

LRESULT CALLBACK LoopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TWin32MainLoop::TState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_ZORNIK_CALL:
        if (state)
            state->RunOneCall();
        return 0;
    case WM_TIMER:
        if (state)
            state->Tick(wParam);
        return 0;
    case WM_ZORNIK_QUIT:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

class TWin32Timer : public TMainLoop::TTimerHandle {
public:
    TWin32Timer(std::shared_ptr<TWin32MainLoop::TState> state, UINT_PTR id)
        : state_(std::move(state)), id_(id) {}
    ~TWin32Timer() override {
        if (state_->hwnd)
            KillTimer(state_->hwnd, id_);
        state_->timers.erase(id_);
    }

private:
    std::shared_ptr<TWin32MainLoop::TState> state_;
    UINT_PTR id_;
};

class TNullTimer : public TMainLoop::TTimerHandle {};

} // namespace

TWin32MainLoop::TWin32MainLoop() : state_(std::make_shared<TState>()) {
    RegisterLoopClass();
    state_->hwnd = CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (state_->hwnd)
        SetWindowLongPtrW(state_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
}

TWin32MainLoop::~TWin32MainLoop() {
    HWND hwnd;
    {
        std::lock_guard lock(state_->mutex);
        hwnd = state_->hwnd;
        state_->hwnd = nullptr;
        state_->calls.clear();
    }
    if (hwnd) {
        for (const auto& [id, tick] : state_->timers)
            KillTimer(hwnd, id);
        DestroyWindow(hwnd);
    }
}

HWND TWin32MainLoop::Window() const {
    return state_->hwnd;
}

void TWin32MainLoop::Post(std::function<void()> call) {
    std::lock_guard lock(state_->mutex);
    if (!state_->hwnd)
        return;
    state_->calls.push_back(std::move(call));
    if (!PostMessageW(state_->hwnd, WM_ZORNIK_CALL, 0, 0))
        state_->calls.pop_back(); // the thread's queue is full: the call is lost, not kept
}

namespace {

void Dispatch(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && GetPropW(root, kNavigationProperty)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB &&
            !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000)) {
            SendMessageW(root, WM_ZORNIK_TABKEY, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return;
        }
        if (IsDialogMessageW(root, &msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace

void TWin32MainLoop::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
}

void TWin32MainLoop::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

void TWin32MainLoop::Quit() {
    std::lock_guard lock(state_->mutex);
    if (state_->hwnd)
        PostMessageW(state_->hwnd, WM_ZORNIK_QUIT, 0, 0);
}

std::unique_ptr<TMainLoop::TTimerHandle> TWin32MainLoop::StartTimer(unsigned intervalMs,
                                                                    std::function<void()> tick) {
    if (!state_->hwnd)
        return std::make_unique<TNullTimer>();
    const UINT_PTR id = state_->nextTimerId++;
    if (!SetTimer(state_->hwnd, id, intervalMs, nullptr))
        return std::make_unique<TNullTimer>();
    state_->timers[id] = std::make_shared<std::function<void()>>(std::move(tick));
    return std::make_unique<TWin32Timer>(state_, id);
}

void EnableKeyboardNavigation(HWND window) {
    SetPropW(window, kNavigationProperty, reinterpret_cast<HANDLE>(1));
}

void DisableKeyboardNavigation(HWND window) {
    RemovePropW(window, kNavigationProperty);
}
