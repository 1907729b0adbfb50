/*
 * Keys a rig through one Hamlib handle, opened at the first key() and kept until a PTT call fails.
 * Opening ends with a PTT off, so a PTT on is sent only to a rig that has just accepted one or was
 * already open. m_owed outlives the handle: it records that a PTT on was attempted and no
 * release() has succeeded since, which is what makes release() reopen a closed rig.
 */
#include "ptt/HamlibLine.h"

#include <hamlib/rig.h>

#include <mutex>

namespace {

std::string Error(const char* what, int code) { return std::string(what) + ": " + rigerror(code); }

void QuietHamlibOnce()
{
    // Hamlib prints its own chatter on standard error by default.
    static std::once_flag once;
    std::call_once(once, [] { rig_set_debug(RIG_DEBUG_NONE); });
}

}  // namespace

HamlibLine::HamlibLine(int model, std::string device, int baud)
    : m_model(model), m_device(std::move(device)), m_baud(baud)
{
    QuietHamlibOnce();
}

HamlibLine::~HamlibLine() { close(); }

void HamlibLine::close()
{
    if (!m_rig)
        return;
    rig_close(m_rig);
    rig_cleanup(m_rig);
    m_rig = nullptr;
}

bool HamlibLine::open(std::string& why)
{
    if (m_model <= 0) {
        why = "[PTT] HAMLIB_MODEL is not set (0): choose the rig's model number (rigctl -l lists them)";
        return false;
    }
    m_rig = rig_init(static_cast<rig_model_t>(m_model));
    if (!m_rig) {
        why = "Hamlib knows no rig model " + std::to_string(m_model);
        return false;
    }
    if (!m_device.empty())
        rig_set_conf(m_rig, rig_token_lookup(m_rig, "rig_pathname"), m_device.c_str());
    if (m_baud > 0)
        rig_set_conf(m_rig, rig_token_lookup(m_rig, "serial_speed"), std::to_string(m_baud).c_str());
    // Bounded: a rig that does not answer fails the keying within seconds.
    rig_set_conf(m_rig, rig_token_lookup(m_rig, "timeout"), "1000");
    rig_set_conf(m_rig, rig_token_lookup(m_rig, "retry"), "1");
    const int opened = rig_open(m_rig);
    if (opened != RIG_OK) {
        why = Error(("opening rig model " + std::to_string(m_model)
                     + (m_device.empty() ? std::string() : " on " + m_device))
                        .c_str(),
                    opened);
        // The rig never opened, so the handle is only freed, without rig_close; the null m_rig
        // makes the next call start over.
        rig_cleanup(m_rig);
        m_rig = nullptr;
        return false;
    }
    // Opening never keys: whatever the rig was left at is released.
    return setPtt(false, why);
}

bool HamlibLine::setPtt(bool on, std::string& why)
{
    const int result = rig_set_ptt(m_rig, RIG_VFO_CURR, on ? RIG_PTT_ON : RIG_PTT_OFF);
    if (result == RIG_OK)
        return true;
    why = Error(on ? "rig_set_ptt on" : "rig_set_ptt off", result);
    close();
    return false;
}

bool HamlibLine::key(std::string& why)
{
    if (!m_rig && !open(why))
        return false;
    // Set before the command goes out, because a PTT on that reports failure may still have
    // reached the rig.
    m_owed = true;
    return setPtt(true, why);
}

bool HamlibLine::release(std::string& why)
{
    // Without a handle, nothing owed is already success; a release that is owed but cannot reopen
    // the rig returns false and stays owed.
    if (!m_rig && (!m_owed || !open(why)))
        return !m_owed;
    if (!setPtt(false, why))
        return false;
    m_owed = false;
    return true;
}

bool HamlibLine::stillThere(std::string& why)
{
    if (!m_rig) {
        why = "the rig is closed";
        return false;
    }
    ptt_t ptt = RIG_PTT_OFF;
    const int result = rig_get_ptt(m_rig, RIG_VFO_CURR, &ptt);
    // These two codes mean that the PTT state cannot be read on this rig, which says nothing
    // against the link.
    if (result == RIG_OK || result == -RIG_ENAVAIL || result == -RIG_ENIMPL)
        return true;
    why = Error("rig_get_ptt", result);
    close();
    return false;
}
