/*
 * Keys a transmitter by writing 5-byte reports to a hidraw node, which is either named outright or
 * found through sysfs as the one sharing a USB device with the sound card in use. key() opens the
 * node on demand and leaves it open; a failed write closes it, so the next key() or an owed
 * release() opens and looks it up again. The descriptor and the owed flag are the shared state:
 * the flag outlives a closed descriptor, so release() knows a pin may still be high.
 */
#include "ptt/Cm108Line.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace {

// Resolves symlinks, so that cutting components off the result climbs the real device tree. An
// empty string means the path could not be resolved.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The USB device directory a sysfs device directory belongs to: itself or
// the nearest parent holding idVendor.
std::string UsbDeviceOf(std::string dir, const std::string& root)
{
    // Stops once dir is no longer than root, so root itself is never tested. Both must come from
    // RealPath() for the lengths to compare.
    while (dir.size() > root.size()) {
        if (Exists(dir + "/idVendor"))
            return dir;
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            break;
        dir.erase(slash);
    }
    return {};
}

}  // namespace

// The mask names one pin and stays set when releasing, so the pin is still driven, but low. For
// gpio 3 the mask is 0x04: keyed gives 00 00 04 04 00, released 00 00 00 04 00.
std::array<uint8_t, 5> Cm108Report(int gpio, bool keyed)
{
    const auto mask = static_cast<uint8_t>(1u << (gpio - 1));
    return {0x00, 0x00, static_cast<uint8_t>(keyed ? mask : 0), mask, 0x00};
}

// "USB Audio (hw:2,0)" gives 2; a name without the parenthesised form gives -1.
int AlsaCardOf(const std::string& deviceName)
{
    static const std::regex kHw(R"(\(hw:(\d+),\d+\))");
    std::smatch match;
    if (!std::regex_search(deviceName, match, kHw))
        return -1;
    return std::atoi(match[1].str().c_str());
}

std::string Cm108NodeForCard(const std::string& sysfsRoot, int card, std::string& why)
{
    const std::string root = RealPath(sysfsRoot);
    const std::string cardDir = RealPath(sysfsRoot + "/class/sound/card" + std::to_string(card) + "/device");
    if (root.empty() || cardDir.empty()) {
        why = "sound card " + std::to_string(card) + " is not in " + sysfsRoot + "/class/sound";
        return {};
    }
    const std::string usb = UsbDeviceOf(cardDir, root);
    if (usb.empty()) {
        why = "sound card " + std::to_string(card) + " is not a USB device";
        return {};
    }
    const std::string hidraws = sysfsRoot + "/class/hidraw";
    DIR* dir = ::opendir(hidraws.c_str());
    std::string node;
    // A directory that cannot be opened skips the loop and ends in the "no hidraw node" message.
    // The first match wins.
    while (dir && node.empty()) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name.rfind("hidraw", 0) != 0)
            continue;
        const std::string device = RealPath(hidraws + "/" + name + "/device");
        // Comparing strings is enough because both sides are resolved paths.
        if (!device.empty() && UsbDeviceOf(device, root) == usb)
            node = "/dev/" + name;
    }
    if (dir)
        ::closedir(dir);
    if (node.empty())
        why = "the USB device of sound card " + std::to_string(card)
              + " has no hidraw node (not a CM108 chip?)";
    return node;
}

Cm108Line::Cm108Line(std::string node, int gpio, std::function<std::string()> soundCardName,
                     std::string sysfsRoot)
    : m_node(std::move(node)),
      m_gpio(gpio),
      m_soundCardName(std::move(soundCardName)),
      m_sysfsRoot(std::move(sysfsRoot))
{
}

Cm108Line::~Cm108Line()
{
    if (m_fd >= 0) {
        std::string why;
        write(false, why);
    }
    close();
}

void Cm108Line::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool Cm108Line::open(std::string& why)
{
    std::string path = m_node;
    if (path == "auto") {
        const std::string card = m_soundCardName ? m_soundCardName() : std::string();
        const int number = AlsaCardOf(card);
        if (number < 0) {
            why = "CM108_DEVICE auto: the sound card in use (\"" + card
                  + "\") has no ALSA card number (hw:N,M) in its name; choose the card by its hw name or "
                    "set CM108_DEVICE to the hidraw node";
            return false;
        }
        path = Cm108NodeForCard(m_sysfsRoot, number, why);
        if (path.empty()) {
            why = "CM108_DEVICE auto: " + why;
            return false;
        }
    }
    // Non-blocking: a node that cannot take the report now fails the keying
    // rather than holding up the worker.
    m_fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno)
              + (errno == EACCES ? " (a udev rule must give the user access to hidraw nodes)" : "");
        return false;
    }
    // Set before the first write, whose error message names this path.
    m_openPath = path;
    // The pin starts low: opening never keys.
    if (!write(false, why))
        return false;
    return true;
}

bool Cm108Line::write(bool keyed, std::string& why)
{
    const std::array<uint8_t, 5> report = Cm108Report(m_gpio, keyed);
    const ssize_t n = ::write(m_fd, report.data(), report.size());
    if (n == static_cast<ssize_t>(report.size()))
        return true;
    // The message is built before close(), which could change errno.
    why = "writing to " + m_openPath + " failed: "
          + (n < 0 ? std::string(std::strerror(errno)) : std::to_string(n) + " of 5 bytes written");
    close();  // opened anew next time: the chip may have come back
    return false;
}

bool Cm108Line::key(std::string& why)
{
    if (m_fd < 0 && !open(why))
        return false;
    // Set before writing, so that even a failed key-down leaves release() a pin to drive low.
    m_owed = true;
    return write(true, why);
}

bool Cm108Line::release(std::string& why)
{
    // Opening drives the pin low; a node never keyed needs nothing.
    if (m_fd < 0 && (!m_owed || !open(why)))
        return !m_owed;
    // On failure the flag stays set, and the next release() reopens the node and tries again.
    if (!write(false, why))
        return false;
    m_owed = false;
    return true;
}
