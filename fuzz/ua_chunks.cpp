// What an OPC UA server sends on the wire: Acknowledge, the OpenSecureChannel
// answer and a Read answer, in chunks. A peer on the loopback interface plays
// the input as the server's byte stream and closes; the client opens the
// channel, reads and decodes what came back.
#include "platform/opcua/UaSecureChannel.h"
#include "platform/opcua/UaServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int kDeadlineMs = 2000;

// A listening socket on a free loopback port.
class LoopbackListener {
public:
    LoopbackListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, 4);
    }
    ~LoopbackListener() { ::close(m_fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Fd() const { return m_fd; }
    std::uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// Sends the whole stream, ends the sending side and reads until the client closes.
void PlayServer(int listenFd, const std::uint8_t* data, std::size_t size) {
    const int fd = ::accept(listenFd, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t rc = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (rc <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(rc);
    }
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (::recv(fd, sink, sizeof(sink), 0) > 0) {
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LoopbackListener listener;
    std::thread server(PlayServer, listener.Fd(), data, size);
    {
        TvykUaEndpoint endpoint;
        endpoint.Url = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(listener.Port());
        endpoint.Host = QStringLiteral("127.0.0.1");
        endpoint.Port = listener.Port();
        TvykUaSecureChannel channel;
        if (channel.Open(endpoint, 60000, QDeadlineTimer(kDeadlineMs)).IsGood()) {
            UaServices::RequestHeader header;
            const QByteArray request = UaServices::EncodeReadRequest(
                header, 0, TvykUaTimestampsToReturn::Neither, {TvykUaReadValueId{}});
            QByteArray response;
            if (channel.Call(request, QDeadlineTimer(kDeadlineMs), &response).IsGood()) {
                TvykUaBinaryReader reader(response);
                std::vector<TvykUaDataValue> values;
                UaServices::DecodeReadResponse(reader, &values);
            }
        }
        channel.Abort();
    }
    server.join();
    return 0;
}
