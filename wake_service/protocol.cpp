/*
 * Turns a packet into a request and a moment into a packet; what matches no form exactly comes
 * back as the default request, Invalid.
 */
#include "wake_service/protocol.h"
#include "sleep_hook/wake_file.h"

TWakeRequest ParseWakeRequest(std::string_view packet, int64_t now) {
    if (packet.size() > WakeRequestMaxBytes)
        return {};
    if (packet == "clear\n")
        return {TWakeRequest::Clear, 0};
    if (packet == "last\n")
        return {TWakeRequest::Last, 0};
    // The newline stays on for the judge: "wake 1700000000\n" hands it "1700000000\n".
    constexpr std::string_view wake = "wake ";
    if (!packet.starts_with(wake) || !packet.ends_with('\n'))
        return {};
    // The same judge as the hook's: one decimal line, ahead, within a year.
    const TWakeFile moment = ParseWakeFile(packet.substr(wake.size()), now);
    if (moment.verdict != TWakeFileVerdict::Valid)
        return {};
    return {TWakeRequest::Wake, moment.moment};
}

std::string FormatWakeRequest(int64_t moment) {
    return "wake " + std::to_string(moment) + "\n";
}
