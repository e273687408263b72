/*
 * Polls a condition on the calling thread, running Qt events and a short sleep between checks,
 * until it holds or the progress count stalls.
 */
#include "tests/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kamvio::test {

bool WaitUntil(const std::function<bool()>& done, const std::function<std::uint64_t()>& progress,
               std::chrono::milliseconds quiet) {
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    std::uint64_t seen = progress ? progress() : 0;
    while (!done()) {
        // Any change counts, even a fall; without `progress` both values stay 0, so the timer
        // never restarts.
        if (const std::uint64_t now = progress ? progress() : 0; now != seen) {
            seen = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > quiet.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        // processEvents returns at once when nothing is pending, so this keeps the loop from
        // spinning.
        QThread::usleep(200);
    }
    return true;
}

}  // namespace kamvio::test
