// The one way this program calls a V4L2 ioctl: again when a signal interrupted it.
#pragma once

#include <sys/ioctl.h>

#include <cerrno>

namespace kamvio {

inline int Xioctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace kamvio
