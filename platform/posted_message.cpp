#include "platform/posted_message.h"

#include <QCoreApplication>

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

void PostMessage(QObject* receiver, std::uint32_t message, std::intptr_t wParam,
                 std::intptr_t lParam, MessagePayload payload) {
    QCoreApplication::postEvent(receiver,
                                new PostedMessage(message, wParam, lParam, std::move(payload)));
}

}  // namespace kamvio
