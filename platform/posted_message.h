// Window messages between the program's windows and its worker thread: one posted
// event type that carries a message number, two parameters and an optional payload.
// Posting is thread-safe and never waits for the receiver.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <vector>

namespace kamvio {

// What a request or result carries beyond its two parameters.
struct MessagePayload {
    std::uint16_t regAddr = 0;
    std::vector<std::uint8_t> bytes;
    // The control number of the slider that made a write, 0 for any other: a newer position
    // of the same slider may take the place of its write still waiting in the queue.
    int slider = 0;
};

class PostedMessage : public QEvent {
public:
    static QEvent::Type EventType();

    PostedMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam,
                  MessagePayload payload = {});

    std::uint32_t message;
    std::intptr_t wParam;
    std::intptr_t lParam;
    MessagePayload payload;
};

// True when `e` is a posted message. Receivers ask this before they read the event: it
// also tells ThreadSanitizer that the event was handed over by the posting thread, a
// hand-over that Qt's own queue does not show it.
bool IsPostedMessage(QEvent* e);

void PostMessage(QObject* receiver, std::uint32_t message, std::intptr_t wParam,
                 std::intptr_t lParam, MessagePayload payload = {});

// Sends a posted message to the handler that a window's table names for its number.
// Returns false when the table has no row for it.
template <typename Window, std::size_t N>
bool DispatchMessage(
    Window* window, const PostedMessage& msg,
    const std::pair<std::uint32_t, void (Window::*)(const PostedMessage&)> (&table)[N]) {
    for (const auto& [number, handler] : table) {
        if (number == msg.message) {
            (window->*handler)(msg);
            return true;
        }
    }
    return false;
}

}  // namespace kamvio
