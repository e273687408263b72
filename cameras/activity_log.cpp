#include "cameras/activity_log.h"

namespace kamvio {

namespace {

// Where the text after its first `lines` lines starts.
qsizetype OffsetAfterLines(const QString& text, int lines) {
    qsizetype offset = 0;
    for (int i = 0; i < lines; ++i) offset = text.indexOf('\n', offset) + 1;
    return offset;
}

}  // namespace

void ActivityLog::Append(const QString& text) {
    m_text += text;
    m_lines += static_cast<int>(text.count('\n'));
    // The oldest lines go in batches of a quarter of the limit, so trimming costs little
    // per line.
    if (m_limit > 0 && m_lines > m_limit + m_limit / 4) {
        m_text.remove(0, OffsetAfterLines(m_text, m_lines - m_limit));
        m_lines = m_limit;
    }
}

QString ActivityLog::Text() const {
    if (m_limit <= 0 || m_lines <= m_limit) return m_text;
    return m_text.mid(OffsetAfterLines(m_text, m_lines - m_limit));
}

}  // namespace kamvio
