/*
 * Turns PortAudio's device list into plain SoundDevice records, then matches names against them
 * and formats them as a text table. ListSoundDevices copies what PortAudio holds, so the matching
 * and the table work on the vector alone and need no PortAudio state. PrintSoundDevices runs the
 * whole path: initialise, list, terminate, then format and print.
 */
#include "audio/SoundDevices.h"

#include <portaudio.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

#include "audio/SoundCard.h"

std::vector<SoundDevice> ListSoundDevices()
{
    std::vector<SoundDevice> devices;
    const PaDeviceIndex defaultIn = Pa_GetDefaultInputDevice();
    const PaDeviceIndex defaultOut = Pa_GetDefaultOutputDevice();
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info)
            continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        SoundDevice device;
        // The PortAudio index, not the position in the vector: a null info skips an index, so the
        // two can differ.
        device.number = i;
        device.name = info->name ? info->name : "";
        device.hostApi = api && api->name ? api->name : "";
        device.inputChannels = info->maxInputChannels;
        device.outputChannels = info->maxOutputChannels;
        device.defaultRate = info->defaultSampleRate;
        // Without a default device PortAudio gives paNoDevice, which is negative, so no index
        // matches it.
        device.defaultInput = i == defaultIn;
        device.defaultOutput = i == defaultOut;
        devices.push_back(device);
    }
    return devices;
}

std::string WithoutAlsaNumbers(const std::string& name)
{
    // Static, so the pattern is compiled once. It is anchored at the end: "USB Audio (hw:1,0)"
    // becomes "USB Audio", while the same text in mid-name stays.
    static const std::regex kAlsaNumbers(R"(\s*\(hw:\d+,\d+\)\s*$)");
    return std::regex_replace(name, kAlsaNumbers, "");
}

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, and the bytes of a UTF-8 name above
    // 127 can be negative as plain char; hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

std::vector<SoundDevice> DevicesNamed(const std::vector<SoundDevice>& devices, const std::string& name)
{
    // An exact match wins, so two like cards that differ only in their ALSA numbers can still be
    // told apart by the full name.
    std::vector<SoundDevice> exact;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(exact),
                 [&](const SoundDevice& d) { return d.name == name; });
    if (!exact.empty())
        return exact;
    const std::string wanted = Lower(WithoutAlsaNumbers(name));
    std::vector<SoundDevice> loose;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(loose),
                 [&](const SoundDevice& d) { return Lower(WithoutAlsaNumbers(d.name)) == wanted; });
    return loose;
}

std::string SoundDeviceTable(const std::vector<SoundDevice>& devices)
{
    std::size_t apiWidth = 8;  // "Host API"
    for (const SoundDevice& d : devices)
        apiWidth = std::max(apiWidth, d.hostApi.size());
    std::string table = "  No.   In  Out  Rate Hz  " + Padded("Host API", apiWidth) + "  Name\n";
    for (const SoundDevice& d : devices) {
        // Widths 5, 5, 5 and 9 line up with the heading's columns. Adding 0.5 before the cast
        // rounds the rate: 44099.7 prints as 44100.
        std::string line = RightAligned(std::to_string(d.number), 5)
                           + RightAligned(std::to_string(d.inputChannels), 5)
                           + RightAligned(std::to_string(d.outputChannels), 5)
                           + RightAligned(std::to_string(static_cast<long>(d.defaultRate + 0.5)), 9) + "  "
                           + Padded(d.hostApi, apiWidth) + "  " + d.name;
        if (d.defaultInput && d.defaultOutput)
            line += "   [default]";
        else if (d.defaultInput)
            line += "   [default input]";
        else if (d.defaultOutput)
            line += "   [default output]";
        table += line + "\n";
    }
    return table;
}

int PrintSoundDevices()
{
    const PaError init = InitializePortAudioQuietly();
    if (init != paNoError) {
        std::fprintf(stderr, "sonvale: cannot list the sound cards: %s\n", Pa_GetErrorText(init));
        return 1;
    }
    const std::vector<SoundDevice> devices = ListSoundDevices();
    // The records own their strings, so they stay valid after PortAudio shuts down.
    Pa_Terminate();
    if (devices.empty()) {
        std::printf("No sound cards found.\n");
        return 0;
    }
    std::printf("%s", SoundDeviceTable(devices).c_str());
    std::printf(
        "\nTo use a card, put its name into the profile as [AUDIO] DEVICE=name (it wins over the\n"
        "number), or its number as [SETUP] SOUND_CARD=number (-1: the default card).\n");
    return 0;
}
