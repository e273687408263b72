/*
 * Lays changed settings over the kept files on a worker thread. Write merges its input into one
 * map of waiting changes, keyed by identity; Run swaps that map out whole, writes it identity by
 * identity and posts a report for each, and DeliverReports turns one report a call into the
 * Written signal. The map, the writing flag and the report queue share one mutex, which is not
 * held while a file is written.
 */
#include "cameras/kept_writer.h"

#include <optional>
#include <utility>

namespace kamvio {

namespace {

constexpr std::chrono::milliseconds kDestroyBound{5000};

}  // namespace

struct KeptWriter::Report {
    std::string identity;
    KeptSettings::Written written;
};

struct KeptWriter::Shared : WorkerShare {
    explicit Shared(KeptSettings settings) : kept(std::move(settings)) {}
    const KeptSettings kept;  // only its folder is used, by the thread
    KeptSettings::Changes waiting;
    bool writing = false;
    ReportQueue<Report> reports;
};

KeptWriter::KeptWriter(KeptSettings kept) : m_shared(std::make_shared<Shared>(std::move(kept))) {
    m_shared->reports.Open(this);
    StartWorker(m_shared, &KeptWriter::Run);
}

KeptWriter::~KeptWriter() {
    Stop(kDestroyBound);
}

std::vector<std::string> KeptWriter::Write(KeptSettings::Changes changes) {
    std::vector<std::string> merged;
    if (changes.empty()) return merged;
    const std::lock_guard lock(m_shared->mutex);
    for (auto& [identity, values] : changes) {
        // try_emplace leaves an existing entry alone, so `added` is false while earlier changes of
        // this identity still wait. With gain 1 waiting, a Write of gain 2 and hue 3 leaves gain 2
        // and hue 3, and returns the identity because both calls share one report.
        const auto [waiting, added] = m_shared->waiting.try_emplace(identity);
        if (!added) merged.push_back(identity);
        for (auto& [name, value] : values) waiting->second[name] = std::move(value);
    }
    m_shared->changed.notify_all();
    return merged;
}

// Reaches only what the thread has not taken yet: a batch already swapped out is still written.
void KeptWriter::Drop(const std::string& identity) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->waiting.erase(identity);
}

bool KeptWriter::Busy() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->writing || !m_shared->waiting.empty() || !m_shared->reports.Empty();
}

bool KeptWriter::Stop(std::chrono::milliseconds bound) {
    AskStop();
    return WaitStopped(std::chrono::steady_clock::now() + bound);
}

void KeptWriter::AskStop() {
    if (std::exchange(m_stopAsked, true)) return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->reports.Close();
    }
    AskToStop(*m_shared);
}

bool KeptWriter::WaitStopped(Deadline deadline) {
    return kamvio::WaitStopped(*m_shared, deadline);
}

void KeptWriter::DeliverReports() {
    std::optional<Report> report;
    {
        const std::lock_guard lock(m_shared->mutex);
        report = m_shared->reports.Take();
        if (!report) return;
    }
    // Emitted with the mutex released, because a slot may call Write or Busy, which lock it.
    emit Written(report->identity, report->written.error, report->written.unusable);
}

void KeptWriter::Run(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.quit || !s.waiting.empty(); });
        // Asked to end, it still writes what waits: a change is not lost at exit.
        if (s.waiting.empty()) break;
        // The map is emptied and `writing` raised under one lock, so Busy sees no gap between
        // them.
        const KeptSettings::Changes changes = std::exchange(s.waiting, {});
        s.writing = true;
        lock.unlock();
        for (const auto& [identity, values] : changes) {
            Report report{identity, s.kept.WriteChanges(identity, values)};
            const std::lock_guard posted(s.mutex);
            s.reports.Post(std::move(report));
        }
        lock.lock();
        s.writing = false;
    }
    Finished(s, lock);
}

}  // namespace kamvio
