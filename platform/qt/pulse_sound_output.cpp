#include "platform/qt/pulse_sound_output.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using TClock = std::chrono::steady_clock;

// A level the monitor carries for sound anyone can hear (about -50 dBFS):
// a tone at 5 % of the volume stays well below it.
constexpr float kFloor = 0.003f;
// The monitor's peaks come 25 times a second, each for 40 ms.
constexpr unsigned kPeakRate = 25;
constexpr auto kConnectLimit = std::chrono::seconds(3);
constexpr auto kAnswerLimit = std::chrono::seconds(3);

struct TSinkFacts {
    bool Done = false;
    bool Found = false;
    TOutputState State;
    std::string Monitor;
    pa_cvolume Volume{};
    bool HardwareVolume = false;
};

unsigned PercentOf(pa_volume_t volume) {
    return static_cast<unsigned>(
        std::lround(static_cast<double>(volume) * 100.0 / static_cast<double>(PA_VOLUME_NORM)));
}

// One connection to the sound server with a loop of its own, run only
// while this thread waits for an answer.
class TConnection {
public:
    TConnection() {
        loop_ = pa_mainloop_new();
        if (!loop_)
            return;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Zornik");
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        const auto until = TClock::now() + kConnectLimit;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || TClock::now() >= until)
                return;
            Iterate(100);
        }
    }
    ~TConnection() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_mainloop_free(loop_);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    bool Ready() const { return ready_; }
    pa_context* Context() { return context_; }

    // Runs the loop for up to `ms`.
    void Iterate(unsigned ms) {
        if (pa_mainloop_prepare(loop_, static_cast<int>(ms) * 1000) < 0)
            return;
        pa_mainloop_poll(loop_);
        pa_mainloop_dispatch(loop_);
    }

    // Runs the loop until `operation` is done; false where the server went away or was too slow.
    bool Await(pa_operation* operation) {
        if (!operation)
            return false;
        const auto until = TClock::now() + kAnswerLimit;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && TClock::now() < until)
            Iterate(100);
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

    std::optional<std::string> DefaultSink() {
        std::string name;
        if (!Await(pa_context_get_server_info(
                context_,
                [](pa_context*, const pa_server_info* info, void* data) {
                    if (info && info->default_sink_name)
                        *static_cast<std::string*>(data) = info->default_sink_name;
                },
                &name)) ||
            name.empty())
            return std::nullopt;
        return name;
    }

    TSinkFacts Sink(const std::string& name) {
        TSinkFacts facts;
        Await(pa_context_get_sink_info_by_name(
            context_, name.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto& facts = *static_cast<TSinkFacts*>(data);
                if (eol || !info)
                    return;
                facts.Found = true;
                facts.State.Id = info->name ? info->name : "";
                facts.State.Name =
                    info->description && *info->description ? info->description : facts.State.Id;
                facts.State.Volume = PercentOf(pa_cvolume_max(&info->volume));
                facts.State.Muted = info->mute != 0;
                facts.Monitor = info->monitor_source_name ? info->monitor_source_name : "";
                facts.Volume = info->volume;
                facts.HardwareVolume = (info->flags & PA_SINK_HW_VOLUME_CTRL) != 0;
            },
            &facts));
        return facts;
    }

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

bool Succeeded(TConnection& connection, pa_operation* operation, bool& ok) {
    ok = false;
    if (!connection.Await(operation))
        return false;
    return ok;
}

void NoteSuccess(pa_context*, int success, void* data) {
    *static_cast<bool*>(data) = success != 0;
}

} // namespace

std::optional<TOutputState> TPulseSoundOutput::Query() {
    TConnection connection;
    if (!connection.Ready())
        return std::nullopt;
    const auto sink = connection.DefaultSink();
    if (!sink)
        return std::nullopt;
    TSinkFacts facts = connection.Sink(*sink);
    if (!facts.Found)
        return std::nullopt;
    return facts.State;
}

bool TPulseSoundOutput::Change(const std::string& id, std::optional<unsigned> volume, bool unmute) {
    TConnection connection;
    if (!connection.Ready())
        return false;
    bool all = true;
    bool ok = false;
    if (volume) {
        TSinkFacts facts = connection.Sink(id);
        if (!facts.Found)
            return false;
        // The balance between the channels stays as the user left it.
        const pa_volume_t target = static_cast<pa_volume_t>(
            std::lround(static_cast<double>(*volume) * PA_VOLUME_NORM / 100.0));
        pa_cvolume scaled = facts.Volume;
        pa_cvolume_scale(&scaled, target);
        all = Succeeded(connection,
                        pa_context_set_sink_volume_by_name(connection.Context(), id.c_str(),
                                                           &scaled, NoteSuccess, &ok),
                        ok) &&
              all;
    }
    if (unmute)
        all = Succeeded(connection,
                        pa_context_set_sink_mute_by_name(connection.Context(), id.c_str(), 0,
                                                         NoteSuccess, &ok),
                        ok) &&
              all;
    return all;
}

THeard TPulseSoundOutput::Listen(unsigned limitMs, unsigned soundMs,
                                 const std::atomic<bool>& cancel) {
    const auto until = TClock::now() + std::chrono::milliseconds(limitMs);
    TConnection connection;
    if (!connection.Ready())
        return THeard::CannotListen;
    const auto sink = connection.DefaultSink();
    if (!sink)
        return THeard::CannotListen;
    TSinkFacts facts = connection.Sink(*sink);
    if (!facts.Found || facts.Monitor.empty())
        return THeard::CannotListen;

    // The monitor's peaks, as a volume meter reads them.
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kPeakRate, 1};
    std::unique_ptr<pa_stream, void (*)(pa_stream*)> stream(
        pa_stream_new(connection.Context(), "Zornik: is the alarm heard", &format, nullptr),
        [](pa_stream* s) {
            pa_stream_disconnect(s);
            pa_stream_unref(s);
        });
    if (!stream)
        return THeard::CannotListen;
    struct TCount {
        const TSinkFacts* Facts;
        unsigned LoudPeaks = 0;
    } count{&facts};
    pa_stream_set_read_callback(
        stream.get(),
        [](pa_stream* s, size_t, void* data) {
            auto& count = *static_cast<TCount*>(data);
            const void* samples = nullptr;
            size_t bytes = 0;
            while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &samples, &bytes) == 0) {
                if (bytes == 0)
                    break;
                // A hole (no data) counts as silence.
                if (samples) {
                    // Where the sink's volume is set in the hardware, the monitor
                    // carries the sound before it: the volume is applied here.
                    const float scale = count.Facts->HardwareVolume
                                            ? static_cast<float>(pa_sw_volume_to_linear(
                                                  pa_cvolume_max(&count.Facts->Volume)))
                                            : 1.0f;
                    const float* peak = static_cast<const float*>(samples);
                    for (size_t i = 0; i < bytes / sizeof(float); ++i)
                        if (!count.Facts->State.Muted && std::fabs(peak[i]) * scale > kFloor)
                            ++count.LoudPeaks;
                }
                pa_stream_drop(s);
            }
        },
        &count);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = sizeof(float);
    if (pa_stream_connect_record(stream.get(), facts.Monitor.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE |
                                                                PA_STREAM_PEAK_DETECT |
                                                                PA_STREAM_ADJUST_LATENCY)) < 0)
        return THeard::CannotListen;

    const unsigned needed = (soundMs * kPeakRate + 999) / 1000;
    auto nextLook = TClock::now() + std::chrono::seconds(1);
    while (!cancel.load() && TClock::now() < until) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(connection.Context())))
            return THeard::Silent;
        if (count.LoudPeaks >= needed)
            return THeard::Heard;
        connection.Iterate(100);
        // Muting or turning down the output while it plays stops the count.
        if (TClock::now() >= nextLook) {
            nextLook = TClock::now() + std::chrono::seconds(1);
            const TSinkFacts now = connection.Sink(*sink);
            if (now.Found) {
                facts.State.Muted = now.State.Muted;
                facts.Volume = now.Volume;
            }
        }
    }
    return count.LoudPeaks >= needed ? THeard::Heard : THeard::Silent;
}
