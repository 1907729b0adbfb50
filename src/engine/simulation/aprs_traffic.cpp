/*
 * Makes up random APRS monitor lines for simulation, one report at a time. Every random choice
 * draws from the generator's single 64-bit state, so one draw more or less changes the packets
 * after it. Small helpers build the fields, and next(kind) joins them behind a source and
 * destination in the layout of that kind. Positions, times and addressees keep their fixed widths,
 * while the values in them have nothing to do with each other.
 */
#include "simulation/aprs_traffic.h"

#include <cstdio>

namespace sim {
namespace {

const char* const kPrefixes[] = {"N0",  "K1",  "W6",  "KD9", "AB3", "G4",  "M0",  "2E0", "DL1", "F5", "EA8",
                                 "VK2", "JA1", "PY2", "ZS6", "OH7", "SP9", "IZ0", "VE3", "9A3", "LU5"};
const char* const kDestinations[] = {"APRS",   "APX218", "APDR16", "APWW11", "APU25N", "APOT30",
                                     "APK102", "APN391", "BEACON", "CQ",     "ID"};
// Symbol table character first, symbol code second. next() places the two apart by index, so an
// entry needs both.
const char* const kSymbols[] = {"/-", "/>",  "/k", "/_", "/#", "\\#", "/[", "/y", "/r", "/v",
                                "/&", "\\n", "/'", "/O", "/b", "/j",  "/u", "/<", "S#", "/="};
const char* const kWords[] = {"Net",    "tonight",  "at",       "on",    "MHz",   "QRV",  "73",
                              "de",     "mobile",   "portable", "iGate", "digi",  "WX",   "station",
                              "Sunday", "fieldday", "test",     "PSK31", "hello", "meet", "repeater",
                              "home",   "QTH",      "QSL",      "ok",    "tnx",   "rig",  "ant"};
const char* const kObjects[] = {"LEADER", "HAMFEST",  "NET-14", "EOC",  "WX-SITE", "ICOM",
                                "SAR 2",  "FIELDDAY", "BEACON", "RACE", "CAMP#2",  "EVENT"};
const char* const kBulletins[] = {"BLN1", "BLN2", "BLN3", "BLNA", "BLN1WX", "BLN9NET", "NWS-WARN", "ALL"};

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
uint64_t splitmix(uint64_t& x) {
    // The state itself only steps by a constant; the mixing works on a copy, and its unsigned
    // products wrap modulo 2^64.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Fills up but never cuts, so a text for a nine-character field must not be longer than nine to
// begin with.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

const char* aprsKindName(AprsKind kind) {
    static const char* const names[] = {"position",  "timestamped", "compressed", "message", "ack",
                                        "reject",    "status",      "object",     "item",    "weather",
                                        "telemetry", "Mic-E",       "bulletin"};
    // The names stand in enum order. The bound is AprsKind::Count, not the length of the array, so
    // a new kind needs its name at the same place here.
    const int i = static_cast<int>(kind);
    return i >= 0 && i < static_cast<int>(AprsKind::Count) ? names[i] : "?";
}

// The multiplier is odd, so different seeds always give different starting states; seed 0 starts
// at 1.
AprsTraffic::AprsTraffic(uint64_t seed) : state_(seed * 0x2545F4914F6CDD1Dull + 1) {}

uint64_t AprsTraffic::random() { return splitmix(state_); }

int AprsTraffic::uniform(int lo, int hi) {
    // For 10..99 the remainder is 0..89, and adding 10 gives the range with both ends. hi must not
    // be below lo: a span of zero would divide by zero.
    return lo + static_cast<int>(random() % static_cast<uint64_t>(hi - lo + 1));
}

std::string AprsTraffic::callsign(bool withSsid) {
    // Nine characters at most, which just fills an addressee field: three of prefix, three letters
    // and an SSID such as "-15". One call in three goes without an SSID even when one is allowed.
    std::string call = pick(kPrefixes);
    const int suffix = uniform(1, 3);
    for (int i = 0; i < suffix; ++i) call.push_back(static_cast<char>('A' + uniform(0, 25)));
    if (withSsid && uniform(0, 2) > 0) call += "-" + std::to_string(uniform(1, 15));
    return call;
}

std::string AprsTraffic::latitude() {
    char text[16];
    // Degrees, minutes and hundredths of a minute, always eight characters, as in "4807.03N".
    // Stopping at 89 degrees keeps the added minutes short of the pole.
    std::snprintf(text, sizeof text, "%02d%02d.%02d%c", uniform(0, 89), uniform(0, 59), uniform(0, 99),
                  uniform(0, 1) ? 'N' : 'S');
    return text;
}

std::string AprsTraffic::longitude() {
    char text[16];
    // One digit of degrees more than the latitude, so nine characters, as in "01131.00E".
    std::snprintf(text, sizeof text, "%03d%02d.%02d%c", uniform(0, 179), uniform(0, 59), uniform(0, 99),
                  uniform(0, 1) ? 'E' : 'W');
    return text;
}

// Base-91 digits: every printable character from '!' to '{'.
std::string AprsTraffic::base91(int value, int count) {
    // Filled from the right, lowest digit first: 100 in two digits gives 9, a '*', then 1, a '"',
    // so the text is '"*'. A value of 91^count or more would lose its upper digits.
    std::string out(static_cast<std::size_t>(count), '!');
    for (int i = count - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>('!' + value % 91);
        value /= 91;
    }
    return out;
}

std::string AprsTraffic::digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + uniform(0, 9)));
    return out;
}

std::string AprsTraffic::dhmTime() {
    char text[16];
    // Days end at 28 so that the date exists in every month. Three times in four the time is
    // marked as UTC with 'z', otherwise as local with '/'.
    std::snprintf(text, sizeof text, "%02d%02d%02d%c", uniform(1, 28), uniform(0, 23), uniform(0, 59),
                  uniform(0, 3) ? 'z' : '/');
    return text;
}

std::string AprsTraffic::comment(int maxLength) {
    std::string out;
    const int words = uniform(0, 6);
    for (int i = 0; i < words; ++i) {
        std::string word = uniform(0, 4) ? pick(kWords) : digits(uniform(1, 5));
        if (uniform(0, 5) == 0) word = digits(2) + "." + digits(3);  // a frequency
        // The blank is counted even before the first word, so the result never exceeds maxLength.
        // With a limit of 20, 12 characters so far and "fieldday", 12 + 8 + 1 = 21 ends the
        // comment. It may also stay empty.
        if (static_cast<int>(out.size() + word.size() + 1) > maxLength) break;
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

std::string AprsTraffic::next() {
    // Count is only the end marker, so the draw stops one before it.
    return next(static_cast<AprsKind>(uniform(0, static_cast<int>(AprsKind::Count) - 1)));
}

std::string AprsTraffic::next(AprsKind kind) {
    const std::string head = callsign(true) + ">" + pick(kDestinations) + ":";
    const std::string symbol = pick(kSymbols);
    switch (kind) {
        case AprsKind::Position: {
            const char type = "!="[uniform(0, 1)];
            std::string extra;
            if (uniform(0, 2) == 0) extra = "PHG" + digits(4);
            return head + type + latitude() + symbol[0] + longitude() + symbol[1] + extra + comment(36);
        }
        case AprsKind::TimestampedPosition: {
            char courseSpeed[16];
            std::snprintf(courseSpeed, sizeof courseSpeed, "%03d/%03d", uniform(1, 360), uniform(0, 120));
            std::string altitude = uniform(0, 1) ? "/A=" + digits(6) : "";
            return head + "@" + dhmTime() + latitude() + symbol[0] + longitude() + symbol[1] + courseSpeed + altitude +
                   comment(28);
        }
        case AprsKind::CompressedPosition: {
            // Each branch makes exactly three characters: two for the value and a closing type
            // byte. A blank in the first place says that there is no value.
            std::string csT;
            switch (uniform(0, 2)) {
                case 0:
                    csT = base91(uniform(0, 89), 1) + base91(uniform(0, 90), 1) + "G";
                    break;  // course/speed
                case 1:
                    csT = "{" + base91(uniform(0, 90), 1) + "C";
                    break;  // range
                default:
                    csT = "  ";
                    csT += base91(uniform(0, 90), 1);  // none
            }
            // 91^4 - 1 = 68574960 is the largest number four digits hold, and it still fits an
            // int.
            return head + "!" + symbol[0] + base91(uniform(0, 91 * 91 * 91 * 91 - 1), 4) +
                   base91(uniform(0, 91 * 91 * 91 * 91 - 1), 4) + symbol[1] + csT + comment(30);
        }
        case AprsKind::Message: {
            std::string text = comment(50);
            if (text.empty()) text = "hi";
            return head + ":" + padded(callsign(true), 9) + ":" + text + "{" + std::to_string(uniform(1, 99999));
        }
        case AprsKind::Ack:
            return head + ":" + padded(callsign(true), 9) + ":ack" + std::to_string(uniform(1, 99999));
        case AprsKind::Reject:
            return head + ":" + padded(callsign(true), 9) + ":rej" + std::to_string(uniform(1, 999));
        case AprsKind::Status: {
            std::string text = comment(50);
            // The suffix is cut off and replaced because a status time is given in UTC only.
            if (uniform(0, 1)) text = dhmTime().substr(0, 6) + "z" + text;
            return head + ">" + text;
        }
        case AprsKind::Object: {
            const char live = uniform(0, 4) ? '*' : '_';
            char courseSpeed[16];
            std::snprintf(courseSpeed, sizeof courseSpeed, "%03d/%03d", uniform(1, 360), uniform(0, 99));
            // The object's name has a fixed field of nine, hence the padding. An item's name below
            // goes unpadded and ends at its '!' or '_' marker.
            return head + ";" + padded(pick(kObjects), 9) + live + dhmTime() + latitude() + symbol[0] + longitude() +
                   symbol[1] + courseSpeed + comment(20);
        }
        case AprsKind::Item: {
            const char live = uniform(0, 4) ? '!' : '_';
            return head + ")" + pick(kObjects) + live + latitude() + symbol[0] + longitude() + symbol[1] + comment(20);
        }
        case AprsKind::Weather: {
            char wx[96];
            // Humidity stays within 10..99 to fit its two digits. Pressure is in tenths of a
            // hectopascal, so 9900 is written as b09900.
            std::snprintf(wx, sizeof wx, "%03d/%03dg%03dt%03dr%03dp%03dP%03dh%02db%05d", uniform(0, 360),
                          uniform(0, 40), uniform(0, 60), uniform(0, 110), uniform(0, 50), uniform(0, 200),
                          uniform(0, 200), uniform(10, 99), uniform(9800, 10400));
            // The report without a position names its wind fields: "220/004g005" becomes
            // "c220s004g005", where substr(4) steps over the slash. The eight digits fill the time
            // field but need not form a real date.
            if (uniform(0, 1))
                return head + "_" + digits(8) + "c" + std::string(wx).substr(0, 3) + "s" + std::string(wx).substr(4) +
                       "wRSW";
            // The symbol is fixed to "/_", the weather station, since that is what marks the data
            // behind it as weather.
            return head + "@" + dhmTime() + latitude() + "/" + longitude() + "_" + wx;
        }
        case AprsKind::Telemetry: {
            char values[64];
            std::snprintf(values, sizeof values, "T#%03d,%03d,%03d,%03d,%03d,%03d,", uniform(0, 999), uniform(0, 255),
                          uniform(0, 255), uniform(0, 255), uniform(0, 255), uniform(0, 255));
            std::string bits;
            for (int i = 0; i < 8; ++i) bits.push_back(static_cast<char>('0' + uniform(0, 1)));
            return head + values + bits;
        }
        case AprsKind::MicE: {
            // The destination carries the latitude; the information field is
            // binary-looking bytes from 0x1C to 0x7F (below the blank left out:
            // no line would carry them unescaped).
            std::string destination;
            // Each place is a digit or a letter from P to Y, which stands for a digit too and
            // carries a flag besides.
            for (int i = 0; i < 6; ++i)
                destination.push_back(uniform(0, 1) ? static_cast<char>('0' + uniform(0, 9))
                                                    : static_cast<char>('P' + uniform(0, 9)));
            std::string info = std::string(1, "`'"[uniform(0, 1)]);
            for (int i = 0; i < 8; ++i) info.push_back(static_cast<char>(uniform(0x26, 0x7F - 1)));
            // Mic-E sends the symbol code before the table character, the reverse of the position
            // reports.
            info += symbol[1];
            info += symbol[0];
            const char* const radios[] = {"]", ">", "`_\"", "]=", "`_%", ""};
            info += pick(radios);
            // Starts from a fresh callsign instead of head, whose destination could not carry the
            // latitude.
            return callsign(true) + ">" + destination + ":" + info + comment(20);
        }
        case AprsKind::Bulletin:
            // A bulletin is laid out like a message, with its name as the addressee, but carries
            // no message number.
            return head + ":" + padded(pick(kBulletins), 9) + ":" + comment(60);
        case AprsKind::Count:
            break;
    }
    // Reached for Count or a value outside the enum: an empty status report.
    return head + ">";
}

std::vector<std::string> aprsPackets(uint64_t seed, int count) {
    AprsTraffic traffic(seed);
    std::vector<std::string> out;
    // One generator serves the whole list, so a larger count continues the list and leaves the
    // earlier packets alone. Zero or less gives an empty list.
    for (int i = 0; i < count; ++i) out.push_back(traffic.next());
    return out;
}

}  // namespace sim
