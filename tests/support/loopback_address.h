#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

// The address of `port` on 127.0.0.1; port 0 lets the system choose one.
inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
