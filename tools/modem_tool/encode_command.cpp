/*
 * Keys text as PSK31 audio and writes it to a WAV file, for one station or for a whole list of
 * them. runEncode parses the arguments and, with --stations, hands over to encodeStations, which
 * gets its stations from readStations and has sim::bandRecording mix them. Otherwise it keys a
 * single text and either sends it through the simulated channel or pads it with silence. Both ways
 * write the file as their last step, after options and input have been accepted, so a refused
 * command line or station list leaves no output behind.
 */
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "modem_tool/audio_file.h"
#include "modem_tool/commands.h"
#include "modem_tool/options.h"
#include "modem_tool/text_codec.h"
#include "simulation/band_recording.h"
#include "simulation/modem_run.h"

namespace modemtool {

const char* const kEncodeHelp
    = "Usage: sonvale-modem encode [OPTIONS] TEXT_FILE OUT.wav\n"
      "       sonvale-modem encode --stations LIST [--mode M] [--snr DB] [--seed N] OUT.wav\n"
      "\n"
      "Send TEXT_FILE (UTF-8 or Latin-1; '-' reads standard input) through the\n"
      "modem's transmitter and write the audio as an 8000 Hz, mono, 16-bit WAV:\n"
      "1 s of silence, preamble, text, postamble, 1 s of silence. Any of the\n"
      "channel options passes the signal through the simulated HF channel.\n"
      "\n"
      "Options:\n"
      "  --mode bpsk|qpsk-usb|qpsk-lsb   modulation (default bpsk)\n"
      "  --freq HZ                       audio carrier, 100..3900 (default 1000)\n"
      "Channel:\n"
      "  --snr DB                        white noise: signal over noise in 3000 Hz\n"
      "  --seed N                        seed for noise and fading (default 1)\n"
      "  --offset HZ                     carrier offset\n"
      "  --drift HZ_PER_MIN              linear carrier drift\n"
      "  --fading good|moderate|poor|SPREAD_HZ,DELAY_MS\n"
      "                                  two-path Watterson fading (CCIR good:\n"
      "                                  0.1 Hz, 0.5 ms; moderate: 0.5 Hz, 1 ms;\n"
      "                                  poor: 1 Hz, 2 ms)\n"
      "  --interferer DB,OFFSET_HZ       another PSK31 station, DB stronger,\n"
      "                                  OFFSET_HZ from the carrier\n"
      "  -h, --help                      this text\n"
      "Several stations on one recording:\n"
      "  --stations LIST                 LIST holds one station a line:\n"
      "                                    HZ START_S LEVEL_DB [imd=DB] TEXT\n"
      "                                  its carrier (100..3900), when it starts\n"
      "                                  keying (seconds from the start), its\n"
      "                                  level (dB over a 0 dB station), how bad\n"
      "                                  its transmitter's IMD is (products DB\n"
      "                                  under each tone, e.g. imd=-20; none by\n"
      "                                  default) and the rest of the line, sent\n"
      "                                  between line ends; TEXT '@FILE' sends\n"
      "                                  FILE. Empty lines and lines starting\n"
      "                                  with '#' are skipped. --snr is a 0 dB\n"
      "                                  station's (white noise in 3000 Hz); the\n"
      "                                  recording ends 1 s after the last\n"
      "                                  station, the whole at about -20 dBFS.\n"
      "\n"
      "Through the channel the audio is scaled to about -20 dBFS overall, so\n"
      "noise and fading peaks fit 16 bits. The same options and seed give the\n"
      "same file.\n";

namespace {

// Opened in binary so that line ends and 8-bit characters arrive as they are in the file. An empty
// file gives an empty string; only a failure to open throws here.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Only this function gives '-' its meaning of standard input. Station lists and '@' files go
// straight to readWhole, where '-' is an ordinary file name.
std::string readTextFile(const std::string& path)
{
    if (path == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    return readWhole(path);
}

// One station a line: HZ START_S LEVEL_DB [imd=DB] TEXT (see the help).
std::vector<sim::BandStation> readStations(const std::string& path)
{
    std::istringstream list(readWhole(path));
    std::vector<sim::BandStation> stations;
    std::string line;
    // The counter moves on for skipped lines too, so the number in a message matches the line an
    // editor shows.
    for (int number = 1; std::getline(list, line); ++number) {
        // The list is read in binary and getline removes only the LF. A CR left from a CR LF file
        // would end up in the transmitted text or in the name after '@', and would keep an empty
        // line from counting as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The npos test has to come first, as it guards the index. Blanks before '#' are allowed,
        // so an indented comment is skipped as well.
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        const std::string where = path + " line " + std::to_string(number);
        std::istringstream fields(line);
        std::string hz, start, level;
        // The three fields are read as words and not as numbers, so that the parse functions see
        // each one whole: "1000x" is refused instead of being split into 1000 and a text starting
        // with x.
        if (!(fields >> hz >> start >> level))
            throw UsageError(where + ": wants HZ START_S LEVEL_DB [imd=DB] TEXT");
        sim::BandStation s;
        // "stations" is the option name that a message about a bad field will show, since these
        // numbers come from its list.
        s.frequencyHz = int(parseInteger("stations", hz, 100, 3900));
        s.startSeconds = parseNumber("stations", start, 0.0, 3600.0);
        s.levelDb = parseNumber("stations", level, -60.0, 60.0);
        std::string rest;
        // std::ws drops the blanks before the text, while blanks inside and after it are kept.
        // When nothing follows the level, rest stays empty and is refused further down.
        std::getline(fields >> std::ws, rest);
        // For "imd=-20 CQ CQ" the space is at 7, so the value is the 3 characters from 4, "-20",
        // and rest becomes "CQ CQ". Without a space the value runs to the end of the line and no
        // text remains. A text that itself starts with "imd=" is read as this field.
        if (rest.rfind("imd=", 0) == 0) {
            const auto space = rest.find(' ');
            s.imdDb = parseNumber("stations", rest.substr(4, space == std::string::npos ? space : space - 4),
                                  -80.0, 0.0);
            rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
        }
        // Tested before the line ends are added below, because with them even an empty text would
        // no longer be empty. Text from an '@' file gets no added line ends, and a relative name
        // there is resolved from the working directory, not from the list's place.
        if (rest.empty())
            throw UsageError(where + ": no text to send");
        // A line of its own: a line end before it too, as stations start.
        s.text = textForTransmit(rest.rfind('@', 0) == 0 ? readWhole(rest.substr(1)) : "\n" + rest + "\n");
        stations.push_back(std::move(s));
    }
    // Reached when the list is empty or holds nothing but blank lines and comments.
    if (stations.empty())
        throw UsageError(path + ": no stations");
    return stations;
}

// Call only when --stations was given: its value is dereferenced below without a test.
int encodeStations(const ParsedArgs& parsed)
{
    // Frequencies come from the list here and the other options are not read on this path, so
    // giving one is an error and not a silent no-op.
    for (const char* alone : {"freq", "offset", "drift", "fading", "interferer"})
        if (parsed.has(alone))
            throw UsageError(std::string("--") + alone + " is for one station, not with --stations");
    if (parsed.positional.size() != 1)
        throw UsageError("encode --stations wants OUT.wav only");
    sim::BandConfig band;
    if (auto v = parsed.value("mode"))
        band.mode = parseMode(*v);
    if (auto v = parsed.value("snr"))
        band.snrDb = parseNumber("snr", *v, -60.0, 100.0);
    // The lower limit of 0 matters because of the cast: a negative number would wrap to a huge
    // unsigned seed.
    if (auto v = parsed.value("seed"))
        band.seed = uint64_t(parseInteger("seed", *v, 0, std::numeric_limits<long long>::max()));
    const sim::BandRecording recording = sim::bandRecording(readStations(*parsed.value("stations")), band);
    // Clipping is only a warning: the file is still written and the exit status stays 0. The
    // message goes to standard error.
    if (recording.audio.clipped)
        std::cerr << "sonvale-modem encode: warning: " << recording.audio.clipped << " samples clipped\n";
    writeWav8kMono(parsed.positional[0], recording.audio.samples);
    return 0;
}

}  // namespace

int runEncode(const std::vector<std::string>& args)
{
    const ParsedArgs parsed = parseArgs(args, {{"mode"},
                                               {"freq"},
                                               {"snr"},
                                               {"seed"},
                                               {"offset"},
                                               {"drift"},
                                               {"fading"},
                                               {"interferer"},
                                               {"stations"}});
    // Answered before the positional arguments are counted, so --help works without file names.
    if (parsed.help) {
        std::cout << kEncodeHelp;
        return 0;
    }
    // Has to come before the count below, since this form takes one positional argument and not
    // two.
    if (parsed.has("stations"))
        return encodeStations(parsed);
    if (parsed.positional.size() != 2)
        throw UsageError("encode wants TEXT_FILE and OUT.wav");

    sim::TxSettings tx;
    if (auto v = parsed.value("mode"))
        tx.mode = parseMode(*v);
    if (auto v = parsed.value("freq"))
        tx.frequencyHz = int(parseInteger("freq", *v, 100, 3900));

    sim::ChannelConfig channel;
    // The channel needs the carrier the transmitter really uses, so this must follow the parsing
    // of --freq. With --freq 1500 both hold 1500; set earlier, the channel would keep the default.
    channel.carrierHz = tx.frequencyHz;
    if (auto v = parsed.value("snr"))
        channel.snrDb = parseNumber("snr", *v, -60.0, 100.0);
    if (auto v = parsed.value("seed"))
        channel.seed = uint64_t(parseInteger("seed", *v, 0, std::numeric_limits<long long>::max()));
    if (auto v = parsed.value("offset"))
        channel.offsetHz = parseNumber("offset", *v, -3000.0, 3000.0);
    if (auto v = parsed.value("drift"))
        channel.driftHzPerMin = parseNumber("drift", *v, -6000.0, 6000.0);
    if (auto v = parsed.value("fading"))
        channel.fading = parseFading(*v);
    if (auto v = parsed.value("interferer"))
        channel.interferer = parseInterferer(*v);
    // --seed is left out of this test: given alone it has no noise or fading to act on, and the
    // signal is written without the channel. A new channel option must be added here, or it would
    // have no effect by itself.
    const bool useChannel = parsed.has("snr") || parsed.has("offset") || parsed.has("drift")
                            || parsed.has("fading") || parsed.has("interferer");

    const std::string text = textForTransmit(readTextFile(parsed.positional[0]));
    const std::vector<int16_t> keyed = sim::transmit(text, tx);
    sim::ChannelOutput out;
    if (useChannel) {
        out = sim::throughChannel(keyed, channel, 1.0, 1.0);
    } else {
        // One second of zeros, the keyed samples unchanged, and another second of zeros: 40000
        // keyed samples at 8000 Hz become 56000, or 7 s. No scaling happens on this path.
        out.samples.assign(psk31::kSampleRate, 0);
        out.samples.insert(out.samples.end(), keyed.begin(), keyed.end());
        out.samples.insert(out.samples.end(), psk31::kSampleRate, 0);
    }
    if (out.clipped)
        std::cerr << "sonvale-modem encode: warning: " << out.clipped << " samples clipped\n";
    writeWav8kMono(parsed.positional[1], out.samples);
    return 0;
}

}  // namespace modemtool
