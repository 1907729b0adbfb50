/*
 * Reads the [BAND] keys one at a time, then judges the two frequencies as a pair. ReadNumber and
 * FlagValue settle each value alone, so the width test works on numbers that are either in range
 * or defaults. Rejected values add a sentence to the shared problems list and reading goes on, so
 * one call reports all of them and still returns a complete profile.
 */
#include "band/BandProfile.h"

#include <optional>

#include "shell/INI.h"
#include "shell/ProfileKeys.h"

namespace {

// Returns nothing for text that is neither a true nor a false word, so a misspelling such as
// "flase" is reported instead of passing for FALSE.
std::optional<bool> FlagValue(const QString& text)
{
    if (IniIsTrue(text))
        return true;
    const QString upper = text.toUpper();
    if (upper == QLatin1String("FALSE") || upper == QLatin1String("NO") || upper == QLatin1String("0")
        || upper == QLatin1String("OFF"))
        return false;
    return std::nullopt;
}

// This arg() call fills all four places in one pass, so a "%3" inside the user's own value is
// shown as typed and not replaced.
QString Problem(QLatin1StringView key, const QString& text, const QString& allowed, const QString& used)
{
    return QStringLiteral("[BAND] %1 = %2 is not %3: %4 used").arg(key, text, allowed, used);
}

// The key's number when it lies in min..max; otherwise the default, and why.
int ReadNumber(const QString& ini, QLatin1StringView key, int defaultValue, int min, int max,
               QStringList& problems)
{
    const QString text = IniReadString(ini, profile::kBand, key, QString::number(defaultValue));
    const std::optional<int32_t> value = ProfileInt32(text);
    if (value && *value >= min && *value <= max)
        return *value;
    problems << Problem(key, text, QStringLiteral("%1 to %2").arg(min).arg(max),
                        QString::number(defaultValue));
    return defaultValue;
}

}  // namespace

BandProfileReading ReadBandProfile(const QString& ini)
{
    BandProfileReading reading;
    BandProfile& band = reading.profile;
    const BandProfile defaults;

    const QString flag
        = IniReadString(ini, profile::kBand, profile::kDecodeAll, IniBoolText(defaults.decodeAll));
    // When the text is neither, band.decodeAll is left alone: it already holds the default from
    // the struct.
    if (const std::optional<bool> value = FlagValue(flag))
        band.decodeAll = *value;
    else
        reading.problems << Problem(profile::kDecodeAll, flag, QStringLiteral("TRUE or FALSE"),
                                    IniBoolText(defaults.decodeAll));

    band.lowHz = ReadNumber(ini, profile::kLowHz, defaults.lowHz, BandProfile::kMinHz, BandProfile::kMaxHz,
                            reading.problems);
    band.highHz = ReadNumber(ini, profile::kHighHz, defaults.highHz, BandProfile::kMinHz, BandProfile::kMaxHz,
                             reading.problems);
    // Swapped limits are caught here too: 2000 and 1500 differ by -500, which is below 100. Both
    // limits are reset, because one default beside the other given value could still be too close,
    // as 2650 is to 2700.
    if (band.highHz - band.lowHz < BandProfile::kMinWidthHz) {
        reading.problems << QStringLiteral(
                                "[BAND] LOW_HZ = %1 and HIGH_HZ = %2 leave less than %3 Hz between "
                                "them: %4 to %5 used")
                                .arg(band.lowHz)
                                .arg(band.highHz)
                                .arg(BandProfile::kMinWidthHz)
                                .arg(defaults.lowHz)
                                .arg(defaults.highHz);
        // Reset only after the message is built, since it quotes the rejected pair.
        band.lowHz = defaults.lowHz;
        band.highHz = defaults.highHz;
    }
    band.maxSignals = ReadNumber(ini, profile::kMaxSignals, defaults.maxSignals, BandProfile::kMinSignals,
                                 BandProfile::kMaxSignals, reading.problems);
    return reading;
}
