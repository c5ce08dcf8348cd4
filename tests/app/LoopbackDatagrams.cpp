/*
 * Replaces sendto and sendmsg for the whole test program, so a datagram is judged by its
 * destination before the C library sees it. Both functions ask KeepBack, which has Outside turn
 * the address into text: empty text lets the call through to the real function, other text goes on
 * a shared list and the caller is told the bytes were sent. The list has one mutex, since sends
 * may come from several threads. A global test environment reads the list after the last test and
 * fails the run unless it is empty.
 */
#include "LoopbackDatagrams.h"

#include <arpa/inet.h>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

std::mutex &Lock()
{
    // Built on first use, so a send during static initialisation already finds a working mutex.
    static std::mutex lock;
    return lock;
}

std::vector<std::string> &Kept()
{
    static std::vector<std::string> kept;
    return kept;
}

std::atomic_bool everything{false};

// The destination's text when the datagram must be kept back, else empty.
std::string Outside(const sockaddr *address, socklen_t length)
{
    if (!address)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        if ((ntohl(v4->sin_addr.s_addr) >> 24) == 127 && !everything)
            return {};
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ':' + std::to_string(ntohs(v4->sin_port));
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
        const bool loop = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)
            || (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127);
        if (loop && !everything)
            return {};
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return std::string(text) + ':' + std::to_string(ntohs(v6->sin6_port));
    }
    return {};
}

bool KeepBack(const sockaddr *address, socklen_t length)
{
    const std::string outside = Outside(address, length);
    if (outside.empty())
        return false;
    std::lock_guard<std::mutex> guard(Lock());
    Kept().push_back(outside);
    return true;
}

// Fails the run when a datagram was kept back and no test took note of it.
class TLoopbackCheck : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const QStringList kept = loopback::KeptBack();
        EXPECT_TRUE(kept.isEmpty()) << "datagrams meant to leave the loopback: " << kept.join(u' ').toStdString();
    }
};

// The test library takes ownership of the environment; the comma expression only gives the
// registration a value to initialise from.
const bool registered = (::testing::AddGlobalTestEnvironment(new TLoopbackCheck), true);

} // namespace

namespace loopback {

QStringList KeptBack()
{
    std::lock_guard<std::mutex> guard(Lock());
    QStringList result;
    for (const std::string &entry : Kept())
        result << QString::fromStdString(entry);
    return result;
}

void ClearKeptBack()
{
    std::lock_guard<std::mutex> guard(Lock());
    Kept().clear();
}

void KeepBackEverything(bool on)
{
    everything = on;
}

} // namespace loopback

extern "C" ssize_t sendto(int fd, const void *buffer, size_t size, int flags, const struct sockaddr *address,
                          socklen_t length)
{
    if (KeepBack(address, length))
        return static_cast<ssize_t>(size);
    using TSendTo = ssize_t (*)(int, const void *, size_t, int, const struct sockaddr *, socklen_t);
    // RTLD_NEXT looks past this definition; calling sendto by name would come straight back here.
    static const auto real = reinterpret_cast<TSendTo>(dlsym(RTLD_NEXT, "sendto"));
    return real(fd, buffer, size, flags, address, length);
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr *message, int flags)
{
    if (message && KeepBack(static_cast<const sockaddr *>(message->msg_name), message->msg_namelen)) {
        // Buffers of 12 and 30 bytes report 42, a complete send.
        size_t size = 0;
        for (size_t i = 0; i < message->msg_iovlen; ++i)
            size += message->msg_iov[i].iov_len;
        return static_cast<ssize_t>(size);
    }
    using TSendMsg = ssize_t (*)(int, const struct msghdr *, int);
    static const auto real = reinterpret_cast<TSendMsg>(dlsym(RTLD_NEXT, "sendmsg"));
    return real(fd, message, flags);
}
