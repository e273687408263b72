// Writes the changes of kept cameras on a thread of its own, as the snapshot saver writes
// pictures: each is laid over what the kept file holds when it is written (under the kept
// folder's lock), so nothing another program kept meanwhile is lost, and no file is synced on
// the thread that shows the window. What waits is written before the thread ends.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/kept_settings.h"
#include "platform/worker_thread.h"

namespace kamvio {

class KeptWriter : public QObject, public StoppableWorker {
    Q_OBJECT
public:
    explicit KeptWriter(KeptSettings kept);
    ~KeptWriter() override;

    // Queues the changes; those of a camera that still wait are merged with them, the newer
    // value of a setting winning. Each camera's changes that did not merge get one report
    // (Written) of their own; returns the cameras whose changes merged.
    std::vector<std::string> Write(KeptSettings::Changes changes);
    // Drops what waits for the camera (its file is kept anew or forgotten).
    void Drop(const std::string& identity);
    // Whether something waits or is being written (for tests and for views that wait).
    bool Busy() const;

    // Ends the thread once what waits is written, or at the deadline.
    bool Stop(std::chrono::milliseconds bound);
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;

signals:
    // One camera's changes were written (`error` empty), could not be (`error`), or were not
    // laid over its kept file because that cannot be read (`unusable`, with why).
    void Written(const std::string& identity, const kamvio::FileError& error, bool unusable);

private:
    struct Report;
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    Q_INVOKABLE void DeliverReports();

    std::shared_ptr<Shared> m_shared;
    bool m_stopAsked = false;
};

}  // namespace kamvio
