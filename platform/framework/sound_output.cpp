#include "platform/framework/sound_output.h"

namespace {

class TNoSoundOutput : public TSoundOutput {
public:
    std::optional<TOutputState> Query() override { return std::nullopt; }
    bool Change(const std::string&, std::optional<unsigned>, bool) override { return false; }
    THeard Listen(unsigned, unsigned, const std::atomic<bool>&) override {
        return THeard::CannotListen;
    }
};

TNoSoundOutput noSoundOutput;
std::atomic<TSoundOutput*> installed{nullptr};

} // namespace

TSoundOutput& SoundOutput() {
    TSoundOutput* output = installed.load();
    return output ? *output : noSoundOutput;
}

void SetSoundOutput(TSoundOutput* output) {
    installed.store(output);
}
