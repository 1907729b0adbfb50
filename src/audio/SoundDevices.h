// The sound devices PortAudio offers, and finding one by the name it gives.
//
// Device numbers change when USB cards come and go, so a card can also be
// named. A name matches a device whose name is exactly the same; failing
// that, one whose name is the same ignoring case and a trailing "(hw:N,M)"
// (ALSA's card and device numbers, which shift with the numbers).
#pragma once

#include <string>
#include <vector>

struct SoundDevice {
    int number = 0;       // PortAudio's device index, what SOUND_CARD holds
    std::string name;     // as PortAudio gives it (UTF-8)
    std::string hostApi;  // e.g. "ALSA", "JACK Audio Connection Kit"
    int inputChannels = 0;
    int outputChannels = 0;
    double defaultRate = 0;
    bool defaultInput = false;
    bool defaultOutput = false;
};

// Every device PortAudio lists. PortAudio must be initialised.
std::vector<SoundDevice> ListSoundDevices();

// The devices that name picks (see above): one on a match, none when no
// device has that name, several when the name does not tell them apart.
std::vector<SoundDevice> DevicesNamed(const std::vector<SoundDevice>& devices, const std::string& name);

// A name without a trailing "(hw:N,M)" and the blanks before it.
std::string WithoutAlsaNumbers(const std::string& name);

// The table --list-sound-cards prints: one line per device with its number,
// channels in and out, default rate, host API and name, defaults marked.
std::string SoundDeviceTable(const std::vector<SoundDevice>& devices);

// Prints the table of the devices on this machine to standard output, or why
// there is none to standard error. Returns the program's exit status.
int PrintSoundDevices();
