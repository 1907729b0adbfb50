// Finding a sound card by the name the device list gives it.
#include <gtest/gtest.h>

#include "audio/SoundDevices.h"

namespace {

std::vector<SoundDevice> Devices(const std::vector<std::string>& names)
{
    std::vector<SoundDevice> devices;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SoundDevice d;
        d.number = static_cast<int>(i);
        d.name = names[i];
        devices.push_back(d);
    }
    return devices;
}

std::vector<int> Numbers(const std::vector<SoundDevice>& devices)
{
    std::vector<int> numbers;
    for (const SoundDevice& d : devices)
        numbers.push_back(d.number);
    return numbers;
}

}  // namespace

TEST(SoundDevices, ANamePicksTheDeviceItNamesEvenAfterItsAlsaNumbersMoved)
{
    const auto devices = Devices({"HDA Intel PCH: ALC892 Analog (hw:0,0)",  // 0
                                  "USB Audio CODEC: - (hw:2,0)",            // 1
                                  "pulse",                                  // 2
                                  "default",                                // 3
                                  "Pulse",                                  // 4: differs from 2 in case only
                                  "C-Media USB: Audio (hw:3,0)",            // 5
                                  "C-Media USB: Audio (hw:4,0)"});  // 6: a second card of the same model
    struct Case {
        const char* name;
        std::vector<int> picked;
    };
    const Case cases[] = {
        {"USB Audio CODEC: - (hw:2,0)", {1}},  // exactly as listed
        {"USB Audio CODEC: - (hw:1,0)", {1}},  // the card came back under another number
        {"usb audio codec: -", {1}},           // without the numbers, any case
        {"pulse", {2}},                        // an exact match wins over one that differs in case
        {"PULSE", {2, 4}},                     // only case-blind matches: two of them
        {"C-Media USB: Audio (hw:4,0)", {6}},  // exact: the second card
        {"C-Media USB: Audio", {5, 6}},        // ambiguous
        {"C-Media USB: Audio (hw:9,0)", {5, 6}},
        {"USB Audio", {}},  // a part of a name is not the name
        {"Scarlett 2i2 USB", {}},
        {"(hw:2,0)", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numbers(DevicesNamed(devices, c.name)), c.picked) << c.name;
}

TEST(SoundDevices, OnlyATrailingAlsaNumberPairIsLeftOut)
{
    EXPECT_EQ(WithoutAlsaNumbers("USB Audio CODEC: - (hw:1,0)"), "USB Audio CODEC: -");
    EXPECT_EQ(WithoutAlsaNumbers("USB Audio CODEC: - (hw:10,12)  "), "USB Audio CODEC: -");
    EXPECT_EQ(WithoutAlsaNumbers("Card (hw:1,0) Output"), "Card (hw:1,0) Output");
    EXPECT_EQ(WithoutAlsaNumbers("Card (hw:a,0)"), "Card (hw:a,0)");
    EXPECT_EQ(WithoutAlsaNumbers("pulse"), "pulse");
}

TEST(SoundDevices, TheTableShowsEveryColumnAndMarksTheDefaults)
{
    std::vector<SoundDevice> devices(3);
    devices[0] = {0, "HDA Intel PCH: ALC892 Analog (hw:0,0)", "ALSA", 2, 8, 44100, false, false};
    devices[1] = {1, "pulse", "ALSA", 32, 32, 44100, false, true};
    devices[2] = {2, "default", "ALSA", 32, 32, 48000, true, true};
    const std::string table = SoundDeviceTable(devices);
    EXPECT_EQ(table,
              "  No.   In  Out  Rate Hz  Host API  Name\n"
              "    0    2    8    44100  ALSA      HDA Intel PCH: ALC892 Analog (hw:0,0)\n"
              "    1   32   32    44100  ALSA      pulse   [default output]\n"
              "    2   32   32    48000  ALSA      default   [default]\n");
}
