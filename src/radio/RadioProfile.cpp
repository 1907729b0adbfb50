/*
 * Moves the PTT settings between the profile and PttSettings by way of PttProfileText, which holds
 * each value as text. Reading leaves the judging of values to CheckPttSettings(), and writing
 * takes its text from PttSettingsText(). A key added to one of the two functions needs its
 * counterpart in the other, or it will not survive a round trip.
 */
#include "radio/RadioProfile.h"

#include "shell/INI.h"
#include "shell/ProfileKeys.h"

namespace {

std::string Read(const QString& ini, QLatin1StringView key, const std::string& defaultValue)
{
    // A value of blanks alone becomes empty text here and goes to the check as such.
    return IniReadString(ini, profile::kPtt, key, QString::fromStdString(defaultValue))
        .trimmed()
        .toStdString();
}

void Write(const QString& ini, QLatin1StringView key, const std::string& value)
{
    IniWriteString(ini, profile::kPtt, key, QString::fromStdString(value));
}

}  // namespace

PttSettings ReadPttSettings(const QString& ini, QStringList& problems)
{
    // The defaults come from a default-built PttSettings, so they are not repeated here.
    const PttProfileText defaults = PttSettingsText(PttSettings{});
    PttProfileText text;
    text.method = Read(ini, profile::kPttMethod, defaults.method);
    text.rigctld = Read(ini, profile::kPttRigctld, defaults.rigctld);
    text.hamlibModel = Read(ini, profile::kPttHamlibModel, defaults.hamlibModel);
    text.hamlibDevice = Read(ini, profile::kPttHamlibDevice, defaults.hamlibDevice);
    text.hamlibBaud = Read(ini, profile::kPttHamlibBaud, defaults.hamlibBaud);
    text.cm108Device = Read(ini, profile::kPttCm108Device, defaults.cm108Device);
    text.cm108Gpio = Read(ini, profile::kPttCm108Gpio, defaults.cm108Gpio);
    std::vector<std::string> found;
    const PttSettings settings = CheckPttSettings(text, found);
    for (const std::string& problem : found)
        problems << QString::fromStdString(problem);
    return settings;
}

void WritePttSettings(const QString& ini, const PttSettings& settings)
{
    // Nothing is checked on the way out, and each key is written whether it changed or not.
    const PttProfileText text = PttSettingsText(settings);
    Write(ini, profile::kPttMethod, text.method);
    Write(ini, profile::kPttRigctld, text.rigctld);
    Write(ini, profile::kPttHamlibModel, text.hamlibModel);
    Write(ini, profile::kPttHamlibDevice, text.hamlibDevice);
    Write(ini, profile::kPttHamlibBaud, text.hamlibBaud);
    Write(ini, profile::kPttCm108Device, text.cm108Device);
    Write(ini, profile::kPttCm108Gpio, text.cm108Gpio);
}
