#include "platform/win32/win32_sound_output.h"

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <propsys.h>

#include <chrono>
#include <cmath>
#include <thread>

// The endpoint's peak meter, as Windows documents it; older mingw-w64
// headers declare its name only.
#ifndef __IAudioMeterInformation_INTERFACE_DEFINED__
#define __IAudioMeterInformation_INTERFACE_DEFINED__
MIDL_INTERFACE("c02216f6-8c67-4b5b-9d00-d008e73e0064")
IAudioMeterInformation : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT * count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32 count, float* peaks) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD * mask) = 0;
};
__CRT_UUID_DECL(IAudioMeterInformation, 0xc02216f6, 0x8c67, 0x4b5b, 0x9d, 0x00, 0xd0, 0x08, 0xe7,
                0x3e, 0x00, 0x64)
#endif

namespace {

using TClock = std::chrono::steady_clock;

// A level anyone can hear (about -50 dBFS); read every 40 ms.
constexpr float kFloor = 0.003f;
constexpr unsigned kLookMs = 40;

// PKEY_Device_FriendlyName, spelt out: its header defines it only with INITGUID.
const PROPERTYKEY kFriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

template <class T> class TCom {
public:
    TCom() = default;
    ~TCom() {
        if (p_)
            p_->Release();
    }
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for this thread while it lives; a thread that has it already keeps its own.
class TComScope {
public:
    TComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~TComScope() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    HRESULT hr_;
};

std::string Utf8(const wchar_t* text) {
    if (!text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

bool DefaultEndpoint(IMMDevice** device) {
    TCom<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&enumerator))))
        return false;
    return SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device));
}

bool EndpointById(const std::string& id, IMMDevice** device) {
    TCom<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&enumerator))))
        return false;
    return SUCCEEDED(enumerator->GetDevice(Wide(id).c_str(), device));
}

template <class T> bool Activate(IMMDevice* device, T** what) {
    return SUCCEEDED(
        device->Activate(__uuidof(T), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(what)));
}

unsigned Percent(IAudioEndpointVolume* volume) {
    float level = 0;
    if (FAILED(volume->GetMasterVolumeLevelScalar(&level)))
        return 0;
    return static_cast<unsigned>(std::lround(level * 100.0f));
}

bool Muted(IAudioEndpointVolume* volume) {
    BOOL muted = FALSE;
    return SUCCEEDED(volume->GetMute(&muted)) && muted;
}

} // namespace

std::optional<TOutputState> TWin32SoundOutput::Query() {
    TComScope com;
    TCom<IMMDevice> device;
    TCom<IAudioEndpointVolume> volume;
    if (!DefaultEndpoint(&device) || !Activate(device.get(), &volume))
        return std::nullopt;
    TOutputState state;
    LPWSTR id = nullptr;
    if (SUCCEEDED(device->GetId(&id))) {
        state.Id = Utf8(id);
        CoTaskMemFree(id);
    }
    TCom<IPropertyStore> properties;
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, &properties))) {
        PROPVARIANT name;
        PropVariantInit(&name);
        if (SUCCEEDED(properties->GetValue(kFriendlyName, &name)) && name.vt == VT_LPWSTR)
            state.Name = Utf8(name.pwszVal);
        PropVariantClear(&name);
    }
    if (state.Name.empty())
        state.Name = state.Id;
    state.Volume = Percent(volume.get());
    state.Muted = Muted(volume.get());
    return state;
}

bool TWin32SoundOutput::Change(const std::string& id, std::optional<unsigned> level, bool unmute) {
    TComScope com;
    TCom<IMMDevice> device;
    TCom<IAudioEndpointVolume> volume;
    if (!EndpointById(id, &device) || !Activate(device.get(), &volume))
        return false;
    bool done = true;
    if (level)
        done = SUCCEEDED(volume->SetMasterVolumeLevelScalar(
                   static_cast<float>(*level > 100 ? 100 : *level) / 100.0f, nullptr)) &&
               done;
    if (unmute)
        done = SUCCEEDED(volume->SetMute(FALSE, nullptr)) && done;
    return done;
}

THeard TWin32SoundOutput::Listen(unsigned limitMs, unsigned soundMs,
                                 const std::atomic<bool>& cancel) {
    TComScope com;
    TCom<IMMDevice> device;
    TCom<IAudioEndpointVolume> volume;
    TCom<IAudioMeterInformation> meter;
    if (!DefaultEndpoint(&device) || !Activate(device.get(), &volume) ||
        !Activate(device.get(), &meter))
        return THeard::CannotListen;
    // Where the endpoint sets its volume in the hardware, its meter reads the
    // sound before it: the volume is applied here.
    DWORD hardware = 0;
    const bool hardwareVolume = SUCCEEDED(volume->QueryHardwareSupport(&hardware)) &&
                                (hardware & ENDPOINT_HARDWARE_SUPPORT_VOLUME);
    const auto until = TClock::now() + std::chrono::milliseconds(limitMs);
    unsigned heardMs = 0;
    while (!cancel.load() && TClock::now() < until) {
        float peak = 0;
        if (SUCCEEDED(meter->GetPeakValue(&peak)) && !Muted(volume.get())) {
            float level = 0;
            if (hardwareVolume && SUCCEEDED(volume->GetMasterVolumeLevelScalar(&level)))
                peak *= level;
            if (peak > kFloor)
                heardMs += kLookMs;
        }
        if (heardMs >= soundMs)
            return THeard::Heard;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    }
    return heardMs >= soundMs ? THeard::Heard : THeard::Silent;
}
