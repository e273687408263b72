/*
 * Wraps a message in a heap-allocated event and hands it to Qt's queue for the receiver's thread.
 * In ThreadSanitizer builds, the release before the post and the acquire in IsPostedMessage pair
 * up on the event's address.
 */
#include "platform/posted_message.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#define KAMVIO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KAMVIO_TSAN 1
#endif
#endif

#ifdef KAMVIO_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace kamvio {

QEvent::Type PostedMessage::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessage::PostedMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam,
                             MessagePayload payload)
    : QEvent(EventType()),
      message(message),
      wParam(wParam),
      lParam(lParam),
      payload(std::move(payload)) {}

bool IsPostedMessage(QEvent* e) {
#ifdef KAMVIO_TSAN
    __tsan_acquire(e);
#endif
    return e->type() == PostedMessage::EventType();
}

void PostMessage(QObject* receiver, std::uint32_t message, std::intptr_t wParam,
                 std::intptr_t lParam, MessagePayload payload) {
    auto* event = new PostedMessage(message, wParam, lParam, std::move(payload));
#ifdef KAMVIO_TSAN
    // Must come before postEvent: from then on Qt owns the event, and the receiving thread may
    // already have handled and deleted it.
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

}  // namespace kamvio
