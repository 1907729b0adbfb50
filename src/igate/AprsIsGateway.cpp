/*
 * Carries packets both ways between the radio and APRS-IS, tying the gating rules, their counters,
 * two beacon schedules and one link together. Start loads the settings and hands them to Apply,
 * which arms the schedules and opens the link; Tick then opens or closes the link as the settings
 * and callsign allow, sends due beacons and says the counts. Heard packets enter through Deliver
 * and leave by the link; server lines enter through FromServer and may leave by the sendToAir
 * hook. Both directions share m_heard. A link that is merely down still exists and reconnects by
 * itself, so a null m_link means none was opened.
 */
#include "igate/AprsIsGateway.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "capture/Utils.h"
#include "gateway/FrameRules.h"
#include "igate/AprsIsLink.h"
#include "igate/AprsIsPasscode.h"
#include "igate/AprsPacket.h"
#include "shell/ProgramIdentity.h"

namespace {

// An empty callsign counts as unset just like the placeholder; trimming and upper-casing make "
// nocall" equal to "NOCALL".
bool IsNoCall(const QString& callsign)
{
    const QString base = BaseCallsign(callsign.trimmed()).toUpper();
    return base.isEmpty() || base == QLatin1String("NOCALL");
}

}  // namespace

AprsIsGateway::AprsIsGateway(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

AprsIsGateway::~AprsIsGateway() { Stop(); }

// Schedules, report times and rate decisions compare values of this one clock. steady_clock does
// not step when the wall clock is corrected, so a difference such as now - m_reportedAt cannot
// turn negative; its zero is arbitrary, so a value alone is no time of day.
int64_t AprsIsGateway::Now() const
{
    if (m_hooks.now)
        return m_hooks.now();
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

void AprsIsGateway::Say(const QString& text) const
{
    if (m_hooks.say) {
        m_hooks.say(text);
        return;
    }
    std::fprintf(stderr, "sonvale: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The station callsign is asked for on each call, not stored, so a change in it reaches the next
// use without a new Apply.
QString AprsIsGateway::LoginCall() const { return m_settings.LoginCall(m_hooks.stationCallsign()); }

void AprsIsGateway::Start()
{
    // Filled before Apply gets it, so Apply compares the settings with themselves: nothing is
    // written back to the profile, and on a first start the link is opened only because m_link is
    // still null.
    m_settings = LoadIgateSettings(m_hooks.iniName(), [this](const QString& text) { Say(text); });
    m_started = true;
    m_reportedAt = Now();
    Apply(m_settings);
    if (m_hooks.ownTimer)
        m_timer.start();
}

void AprsIsGateway::Stop()
{
    // Makes a second call harmless: the destructor after an explicit Stop neither reports nor
    // closes again.
    if (!m_started)
        return;
    m_started = false;
    m_timer.stop();
    // Must come before the link is dropped, since the report reads the link's count of received
    // lines.
    Report(true);
    m_link.reset();
}

void AprsIsGateway::Apply(const IgateSettings& settings)
{
    // Both comparisons need the old settings, so they stand before m_settings is overwritten. An
    // edit to the beacon alone leaves relink false and the connection untouched.
    const bool relink = !m_link || settings.server != m_settings.server || settings.login != m_settings.login
                        || settings.passcode != m_settings.passcode || settings.filter != m_settings.filter;
    // A schedule with nothing planned counts as changed, so the first start arms the beacon
    // although no setting differs.
    const bool beaconChanged = settings.beaconText != m_settings.beaconText
                               || settings.beaconTo != m_settings.beaconTo || !m_rfBeacon.next();
    if (!(settings == m_settings))
        SaveIgateSettings(m_hooks.iniName(), settings);
    m_settings = settings;
    if (!m_settings.passcode.isEmpty())
        if (const QString done = KeepProfilePrivate(m_hooks.iniName()); !done.isEmpty())
            Say(done);

    const int64_t interval = int64_t{m_settings.beaconMinutes} * 60;
    const bool toAir = m_settings.beaconTo != IgateSettings::BeaconTo::Is;
    // With beaconMinutes at 20 the interval is 1200 s. A new text or target starts the schedule
    // afresh, with the first beacon 10 s from now; a change of the minutes alone only hands the
    // running schedule its new interval.
    if (m_settings.beaconText.isEmpty() || !toAir)
        m_rfBeacon.Stop();
    else if (beaconChanged)
        m_rfBeacon.Start(Now() + kFirstRfBeaconSeconds, interval);
    else
        m_rfBeacon.SetInterval(interval);
    // The network beacon is normally armed by LoggedIn. When it is switched on while the link is
    // already logged in, no such call will come, so it is armed here; with relink set, the new
    // link's login does it instead.
    if (m_settings.beaconText.isEmpty() || m_settings.beaconTo == IgateSettings::BeaconTo::Rf)
        m_isBeacon.Stop();
    else if (!m_isBeacon.next() && m_link && m_link->state() == AprsIsLink::State::LoggedIn && !relink)
        IsBeaconAfterLogin();
    else
        m_isBeacon.SetInterval(interval);

    // The old link goes first, which closes its connection before another is opened. Clearing
    // m_waitingSaid lets a reason for not connecting be said again, because the user has just
    // changed something.
    if (relink) {
        m_link.reset();
        m_waitingSaid.clear();
        StartLink();
    }
}

// Writes the first obstacle found to why, which must not be null, and leaves it untouched when a
// link may be opened. StatusText relies on that to tell "not started" from a real obstacle.
bool AprsIsGateway::LinkWanted(QString* why) const
{
    if (m_settings.server.isEmpty()) {
        *why = QStringLiteral("no [IGATE] SERVER");
        return false;
    }
    if (IsNoCall(m_hooks.stationCallsign())) {
        *why = QStringLiteral("the station callsign is not set (NOCALL)");
        return false;
    }
    if (!IsValidCallsign(LoginCall())) {
        *why = QStringLiteral("the login %1 is no callsign of at most 9 characters; set [IGATE] LOGIN")
                   .arg(LoginCall());
        return false;
    }
    return true;
}

void AprsIsGateway::StartLink()
{
    QString why;
    if (!LinkWanted(&why)) {
        // Tick comes back here each second while there is no link, so a reason is said only when
        // it differs from the last one. A missing server is no fault, just a gateway not in use,
        // and stays unsaid.
        if (!m_settings.server.isEmpty() && why != m_waitingSaid)
            Say(QStringLiteral("APRS-IS: not connecting: %1").arg(why));
        m_waitingSaid = why;
        return;
    }
    m_waitingSaid.clear();
    const QString login = LoginCall();
    // Both cases only warn; the login goes ahead, since a receive-only link still brings lines in.
    // A passcode that is not a number, such as "12a", reads as 0 in the comparison.
    if (m_settings.passcode.isEmpty() || m_settings.passcode == QLatin1String("-1"))
        Say(QStringLiteral("APRS-IS: no [IGATE] PASSCODE: %1 logs in receive-only, and nothing can be gated")
                .arg(login));
    else if (m_settings.passcode.toInt() != AprsIsPasscode(login))
        Say(QStringLiteral("APRS-IS: [IGATE] PASSCODE is not the passcode of %1: the network will take "
                           "nothing from this gateway")
                .arg(login));
    // The hooks capture this without a guard, which holds because the gateway owns the link and
    // destroys it no later than itself.
    AprsIsLink::Hooks hooks;
    hooks.now = [this] { return Now(); };
    hooks.loginLine = [this] { return LoginLine(); };
    hooks.lineIn = [this](const QString& line) { FromServer(line); };
    hooks.loggedIn = [this] { LoggedIn(); };
    hooks.say = [this](const QString& text) { Say(text); };
    m_link = std::make_unique<AprsIsLink>(std::move(hooks));
    m_link->Start(m_settings.host(), m_settings.port());
}

QString AprsIsGateway::LoginLine() const
{
    // The values go into one arg call, which fills all places in a single pass; chained calls
    // would replace a "%2" that happened to stand inside an earlier value. The filter is appended
    // afterwards for the same reason: its text is never scanned for places.
    QString line = QStringLiteral("user %1 pass %2 vers %3 %4")
                       .arg(LoginCall(), m_settings.PasscodeSent(), QLatin1String(kProductName),
                            CaptionVersion().mid(1));
    if (!m_settings.filter.isEmpty())
        line += QStringLiteral(" filter ") + m_settings.filter;
    return line;
}

bool AprsIsGateway::CanGate() const
{
    // verified() has three states. Before the server has answered it is empty, and an empty
    // optional differs from false, so gating is allowed; only an explicit "unverified" stops it.
    return m_link && m_link->state() == AprsIsLink::State::LoggedIn && !m_settings.passcode.isEmpty()
           && m_settings.passcode != QLatin1String("-1") && m_link->verified() != false;
}

void AprsIsGateway::LoggedIn()
{
    if (!m_settings.beaconText.isEmpty() && m_settings.beaconTo != IgateSettings::BeaconTo::Rf)
        IsBeaconAfterLogin();
}

void AprsIsGateway::IsBeaconAfterLogin()
{
    // Soon after a login, but a link that drops and comes back does not
    // beacon more often than the interval.
    const int64_t interval = int64_t{m_settings.beaconMinutes} * 60;
    // Take an interval of 1200 s and a last beacon at 1000. A login at 1100 gives max(1102, 2200),
    // so the beacon waits until 2200; a login at 3000 gives 3002.
    int64_t first = Now() + kFirstIsBeaconSeconds;
    if (m_lastIsBeacon)
        first = std::max(first, *m_lastIsBeacon + interval);
    m_isBeacon.Start(first, interval);
}

void AprsIsGateway::Deliver(const HeardPacket& packet)
{
    if (packet.origin != HeardPacket::Origin::Air)
        return;
    const int64_t now = Now();
    // The verified flag wins should both be set; a packet with neither carried no check, which
    // DecideUplink weighs by the gateUnchecked setting.
    const FrameCheck check = packet.frameCheckVerified ? FrameCheck::Verified
                             : packet.frameCheckFailed ? FrameCheck::Failed
                                                       : FrameCheck::Absent;
    // A line the noise has hit may name a station that was never heard.
    if (check != FrameCheck::Failed)
        NoteHeardOnAir(m_heard, packet.line, now);
    if (m_settings.server.isEmpty())
        return;
    // A packet that failed its check is still passed on here, so that its refusal is counted under
    // a reason rather than vanishing.
    const UplinkDecision decision
        = DecideUplink(packet.line, check, m_settings.gateUnchecked, LoginCall(), m_settings.toRf);
    if (decision.reason != UplinkReason::Gated) {
        m_up.Add(decision.reason);
        return;
    }
    // Nothing waits for a link: a position sent late makes a station jump.
    if (!m_link || m_link->state() != AprsIsLink::State::LoggedIn) {
        ++m_notGatedLinkDown;
        return;
    }
    if (!CanGate()) {
        ++m_notGatedReceiveOnly;
        return;
    }
    // Counted as gated only once the link has taken it. A Send that fails has found the link down
    // or has just ended it, hence the link-down count.
    if (m_link->Send(WithQConstruct(decision.packet, LoginCall(), m_settings.toRf)))
        m_up.Add(UplinkReason::Gated);
    else
        ++m_notGatedLinkDown;
}

void AprsIsGateway::FromServer(const QString& line)
{
    // The Internet sighting is recorded before the toRf test and before Consider, so the decision
    // on this very line already knows of it, and the record is there if toRf is switched on later.
    const int64_t now = Now();
    // Only what the stations heard here do on the Internet matters; a full
    // feed's thousands of others are not remembered.
    if (const std::optional<AprsPacket> packet = SplitAprsPacket(line);
        packet && PathHolds(packet->path, {"TCPIP", "TCPXX"}) && m_heard.DirectlyHeard(packet->source, now))
        m_heard.HeardOnInternet(packet->source, now);
    if (!m_settings.toRf)
        return;
    const DownlinkGate::Decision decision = m_downlink.Consider(line, m_heard, LoginCall(), now);
    m_down.Add(decision.reason);
    // Said once per report period; Tick clears the flag after each report, and later cases show
    // only in the counts.
    if (decision.reason == DownlinkReason::RateLimited && m_rateSaid == 0) {
        m_rateSaid = 1;
        Say(QStringLiteral("APRS-IS: a message for the air held back: %1 a minute or %2 in five minutes "
                           "already went out; more are counted")
                .arg(DownlinkGate::kPerMinute)
                .arg(DownlinkGate::kPerFiveMinutes));
    }
    if (decision.reason != DownlinkReason::Sent)
        return;
    // The hook returns a reason on refusal and nothing on success, so a true value here means the
    // line did not go out.
    if (m_hooks.sendToAir(decision.airLine))
        ++m_airRefused;  // the transmit queue said why
    else
        ++m_sentToAir;
}

void AprsIsGateway::Tick()
{
    const int64_t now = Now();
    // Covers a callsign set after the start: StartLink is tried each second until LinkWanted
    // agrees.
    if (!m_link && !m_settings.server.isEmpty()) {
        StartLink();
    } else if (m_link) {
        QString why;
        // The callsign can also become unusable while connected. Storing why keeps the next tick's
        // StartLink from saying the same reason a second time.
        if (!LinkWanted(&why)) {
            Say(QStringLiteral("APRS-IS: closing the link: %1").arg(why));
            m_waitingSaid = why;
            m_link.reset();
        }
    }
    SendBeacons(now);
    if (now - m_reportedAt >= kReportSeconds) {
        Report(false);
        m_reportedAt = now;
        m_rateSaid = 0;
    }
}

void AprsIsGateway::SendBeacons(int64_t now)
{
    if (m_rfBeacon.TakeDue(now)) {
        const QString callsign = m_hooks.stationCallsign().trimmed();
        // Checked at each sending, because nothing on this path depends on the link's own callsign
        // check.
        if (IsNoCall(callsign) || !IsValidCallsign(callsign))
            Say(QStringLiteral("APRS-IS: beacon not sent on the air: the station callsign is not set"));
        else
            m_hooks.sendToAir(callsign + QLatin1Char('>') + QLatin1String(kCaptureDestination)
                              + QLatin1Char(':') + m_settings.beaconText);
    }
    // CanGate also guards the pointer: it is false when m_link is null. The time is noted for
    // IsBeaconAfterLogin, which spaces the first beacon of a later login from this one.
    if (m_isBeacon.TakeDue(now) && CanGate()) {
        m_lastIsBeacon = now;
        m_link->Send(LoginCall() + QLatin1Char('>') + QLatin1String(kCaptureDestination) + QLatin1Char(':')
                     + m_settings.beaconText);
    }
}

void AprsIsGateway::Report(bool closing)
{
    if (m_settings.server.isEmpty() && m_up.notGated() == 0)
        return;
    QStringList held;
    if (const QString rules = m_up.Summary(); !rules.isEmpty())
        held << rules;
    if (m_notGatedLinkDown > 0)
        held << QStringLiteral("%1 while the link was down").arg(m_notGatedLinkDown);
    if (m_notGatedReceiveOnly > 0)
        held << QStringLiteral("%1 on a receive-only login").arg(m_notGatedReceiveOnly);
    QString text = QStringLiteral("APRS-IS: %1 heard packet(s) gated").arg(gatedUp());
    if (!held.isEmpty())
        text += QStringLiteral(", not gated: ") + held.join(QStringLiteral(", "));
    if (m_link || m_sentToAir > 0) {
        // linesIn belongs to the link object and begins at 0 again with each new one, while
        // m_sentToAir runs on for the gateway's whole life.
        text += QStringLiteral("; %1 line(s) from APRS-IS, %2 put on the air")
                    .arg(m_link ? m_link->linesIn() : 0)
                    .arg(m_sentToAir);
        if (const QString downHeld = m_down.HeldSummary(); !downHeld.isEmpty())
            text += QStringLiteral(", held back: ") + downHeld;
        if (m_airRefused > 0)
            text += QStringLiteral(", %1 refused by the transmit queue").arg(m_airRefused);
    }
    // Compared before "(at close)" is added, so a closing report with unchanged counts is not
    // repeated.
    if (text == m_reported)
        return;
    m_reported = text;
    Say(closing ? text + QStringLiteral(" (at close)") : text);
}

QString AprsIsGateway::StatusText() const
{
    QString state;
    QString why;
    if (!m_link) {
        // Called only for its reason; the result is not needed, as a null link is off either way.
        LinkWanted(&why);
        state = QStringLiteral("Off: %1").arg(why.isEmpty() ? QStringLiteral("not started") : why);
    } else {
        switch (m_link->state()) {
            case AprsIsLink::State::Off:
                state = QStringLiteral("Off");
                break;
            case AprsIsLink::State::Connecting:
                state = QStringLiteral("Connecting to %1").arg(m_link->target());
                break;
            case AprsIsLink::State::LoggedIn: {
                const std::optional<bool> verified = m_link->verified();
                // Empty until the server's logresp line has come, and again after each loss of the
                // link.
                state = QStringLiteral("Connected to %1 as %2, %3")
                            .arg(m_link->target(), LoginCall(),
                                 !CanGate() && m_settings.passcode.isEmpty() ? QStringLiteral("receive-only")
                                 : !verified                                 ? QStringLiteral("no logresp")
                                 : *verified                                 ? QStringLiteral("verified")
                                                                             : QStringLiteral("unverified"));
                break;
            }
            case AprsIsLink::State::Waiting:
                state = QStringLiteral("Connecting again in %1 s").arg(m_link->nextWaitSeconds());
                break;
        }
        if (!m_link->lastError().isEmpty())
            state += QStringLiteral("; last error: %1").arg(m_link->lastError());
    }
    return QStringLiteral("%1\nGated to APRS-IS: %2, not gated: %3; from APRS-IS: %4 line(s), to the air: %5")
        .arg(state)
        .arg(gatedUp())
        .arg(m_up.notGated() + m_notGatedLinkDown + m_notGatedReceiveOnly)
        .arg(m_link ? m_link->linesIn() : 0)
        .arg(m_sentToAir);
}
