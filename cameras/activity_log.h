// The activity log's text: lines ending in '\n', of which the latest `limit` are kept (0:
// every line), so that its memory stays flat however long the program runs.
#pragma once

#include <QString>

namespace kamvio {

class ActivityLog {
public:
    explicit ActivityLog(int limit) : m_limit(limit) {}

    void Append(const QString& text);
    // The latest lines, with what was appended just now.
    QString Text() const;

private:
    int m_limit;
    QString m_text;
    int m_lines = 0;
};

}  // namespace kamvio
