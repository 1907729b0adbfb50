#include "ptt/PttSwitch.h"

#include <cstdio>

#include "ptt/Cm108Line.h"
#include "ptt/HamlibLine.h"
#include "ptt/RigctldLine.h"
#include "ptt/WorkerSwitch.h"

namespace {

// The serial port's lines, set at once (an ioctl does not block): keyed as
// soon as asked, as it always was. A port that cannot be opened was said
// when it was chosen; the transmission then goes out unkeyed.
class SerialSwitch final : public PttSwitch {
public:
    explicit SerialSwitch(const PttContext& context)
        : m_ptt(context.serialFolders, context.serialOpener, context.report)
    {
    }
    PttState key() override
    {
        m_ptt.key();
        m_keyed = true;
        return PttState::Keyed;
    }
    void release() override
    {
        m_ptt.unkey();
        m_keyed = false;
    }
    PttState state() const override { return m_keyed ? PttState::Keyed : PttState::Released; }
    void setSerialPort(int port, int mode) override { m_ptt.setPort(port, mode); }

private:
    SerialPtt m_ptt;
    bool m_keyed = false;
};

// NONE: the radio keys itself (VOX) or nothing is keyed at all.
class NoSwitch final : public PttSwitch {
public:
    PttState key() override
    {
        m_keyed = true;
        return PttState::Keyed;
    }
    void release() override { m_keyed = false; }
    PttState state() const override { return m_keyed ? PttState::Keyed : PttState::Released; }

private:
    bool m_keyed = false;
};

}  // namespace

void ReportOnStandardError(const std::string& line)
{
    std::fprintf(stderr, "sonvale: %s\n", line.c_str());
    std::fflush(stderr);
}

std::unique_ptr<PttSwitch> MakePttSwitch(const PttSettings& settings, const PttContext& context)
{
    const PttReport report = context.report ? context.report : PttReport(ReportOnStandardError);
    switch (settings.method) {
        case PttMethod::Serial:
            return std::make_unique<SerialSwitch>(context);
        case PttMethod::None:
            return std::make_unique<NoSwitch>();
        case PttMethod::Rigctld: {
            const std::optional<HostPort> where = ParseHostPort(settings.rigctld);
            return std::make_unique<WorkerSwitch>(
                std::make_unique<RigctldLine>(where.value_or(HostPort{"127.0.0.1", 4532})),
                DescribePtt(settings), report);
        }
        case PttMethod::Hamlib:
            return std::make_unique<WorkerSwitch>(
                std::make_unique<HamlibLine>(settings.hamlibModel, settings.hamlibDevice,
                                             settings.hamlibBaud),
                DescribePtt(settings), report);
        case PttMethod::Cm108:
            return std::make_unique<WorkerSwitch>(
                std::make_unique<Cm108Line>(settings.cm108Device, settings.cm108Gpio, context.soundCardName,
                                            context.sysfsRoot),
                DescribePtt(settings), report);
    }
    return std::make_unique<NoSwitch>();
}
