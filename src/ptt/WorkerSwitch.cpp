/*
 * Keys and releases one PTT line from a worker thread, while callers only state a wish and read
 * back where things stand. key() and release() set m_want and wake run(), which compares it with
 * m_on and m_releaseOwed to pick the next call to the line. The mutex guards that state but is
 * dropped around the line's calls, so the wish can change meanwhile and is looked at again
 * afterwards. Outcomes come back through m_state and the news list.
 */
#include "ptt/WorkerSwitch.h"

#include <pthread.h>
#include <chrono>
#include <csignal>
#include <utility>

namespace {
// How often a failed release is tried again, and the link checked while keyed.
constexpr std::chrono::seconds kRetryInterval{1};
}  // namespace

WorkerSwitch::WorkerSwitch(std::unique_ptr<PttLine> line, std::string name, PttReport report)
    : m_line(std::move(line)), m_name(std::move(name)), m_report(std::move(report))
{
    m_thread = std::thread([this] { run(); });
}

WorkerSwitch::~WorkerSwitch()
{
    {
        // Both flags are set under the mutex so the worker cannot miss them between its test and
        // its sleep. The join then waits for a call to the line already under way and for the
        // closing release.
        std::lock_guard lock(m_mutex);
        m_want = false;
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

PttState WorkerSwitch::key()
{
    std::lock_guard lock(m_mutex);
    if (m_want)
        return m_state;  // Keying or Keyed
    m_want = true;
    m_state = PttState::Keying;
    m_wake.notify_all();
    return m_state;
}

void WorkerSwitch::release()
{
    std::lock_guard lock(m_mutex);
    // A failed keying has already cleared m_want, so Failed is tested too: releasing then turns it
    // into Released.
    if (!m_want && m_state != PttState::Failed)
        return;
    m_want = false;
    m_state = PttState::Released;
    m_wake.notify_all();
}

PttState WorkerSwitch::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::vector<PttNews> WorkerSwitch::collectNews()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_news, {});
}

// run() calls this with the mutex held, except at close, so the report callback must not call back
// into this switch: the mutex is not recursive.
void WorkerSwitch::say(const std::string& text) { m_report("PTT (" + m_name + "): " + text); }

void WorkerSwitch::run()
{
    // A write to a link that has gone (a socket inside Hamlib, a pipe) must
    // fail with EPIPE here, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock lock(m_mutex);
    std::string why;
    while (!m_stop) {
        if (m_want && !m_on) {
            lock.unlock();
            why.clear();
            const bool keyed = m_line->key(why);
            lock.lock();
            if (keyed) {
                m_on = true;
                m_releaseOwed = false;  // a fresh link released the radio before keying it
                if (m_keyFailures > 0)
                    say("keyed again after " + std::to_string(m_keyFailures) + " failed attempt(s)");
                if (m_releaseFailures > 0)
                    say("reached again after " + std::to_string(m_releaseFailures)
                        + " failed release attempt(s)");
                m_keyFailures = m_releaseFailures = 0;
                m_lastKeyWhy.clear();
                // release() may have come during the call: the state then stays Released, no news
                // is given, and m_on sends the next pass to the release.
                if (m_want) {
                    m_state = PttState::Keyed;
                    m_news.push_back(PttNews::Keyed);
                }
                continue;  // not wanted any more: the release below
            }
            // Three failures for the same reason give one message here, and the count 3 once
            // keying succeeds.
            if (++m_keyFailures == 1 || why != m_lastKeyWhy)
                say("keying failed: " + why
                    + "; nothing is transmitted, the waiting lines stay queued and keying is tried again");
            m_lastKeyWhy = why;
            m_releaseOwed = true;  // the line says whether anything reached the radio
            if (m_want) {
                // The worker does not key again by itself: the wish is dropped, and the next
                // attempt needs another key().
                m_want = false;
                m_state = PttState::Failed;
                m_news.push_back(PttNews::KeyFailed);
            }
            continue;
        }
        if (!m_want && (m_on || m_releaseOwed)) {
            lock.unlock();
            why.clear();
            const bool released = m_line->release(why);
            lock.lock();
            // Cleared even when the release failed, so a new key() keys the line afresh;
            // m_releaseOwed alone keeps the retries going.
            m_on = false;
            if (released) {
                m_releaseOwed = false;
                if (m_releaseFailures > 0)
                    say("released after " + std::to_string(m_releaseFailures) + " failed attempt(s)");
                m_releaseFailures = 0;
                m_lastReleaseWhy.clear();
                continue;
            }
            m_releaseOwed = true;
            if (++m_releaseFailures == 1 || why != m_lastReleaseWhy) {
                say("release failed: " + why + "; the radio may still be keyed; trying again every second");
                m_news.push_back(PttNews::ReleaseFailed);
            }
            m_lastReleaseWhy = why;
            m_wake.wait_for(lock, kRetryInterval, [this] { return m_stop || m_want; });
            continue;
        }
        if (m_want && m_on) {
            if (m_wake.wait_for(lock, kRetryInterval, [this] { return m_stop || !m_want; }))
                continue;
            lock.unlock();
            why.clear();
            const bool there = m_line->stillThere(why);
            lock.lock();
            // If the wish went during the check, m_on is left set and the release branch takes
            // over without reporting a loss.
            if (!there && m_want) {
                say("lost while keyed: " + why + "; the transmission is aborted");
                m_on = false;
                m_releaseOwed = true;
                m_want = false;
                m_state = PttState::Released;
                m_news.push_back(PttNews::Lost);
            }
            continue;
        }
        m_wake.wait(lock, [this] { return m_stop || m_want != m_on || (!m_want && m_releaseOwed); });
    }
    // Closing: one last release, whatever was asked.
    if (m_on || m_releaseOwed) {
        lock.unlock();
        why.clear();
        if (!m_line->release(why))
            say("release at close failed: " + why + "; the radio may still be keyed");
    }
}
