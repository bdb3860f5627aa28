// The OpenSSL side of the encrypted links, for the transports (client stream,
// event connection, server sessions). Not for the callers of the net library.
#pragma once

#include <memory>
#include <string>

#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>

#include "net/neterror.h"
#include "net/tls.h"

namespace corvane::net::tls {

// Over a socket owned by the transport, which closes it.
using Stream = asio::ssl::stream<asio::ip::tcp::socket&>;

// Client: checks the chain against options.caFile when set (throws TlsError
// when the file cannot be read), else leaves the check to checkPeer().
std::shared_ptr<asio::ssl::context> clientContext(const TlsClientOptions& options);
// Server name indication, and with a CA the name (or IP address) to check.
void prepareClient(Stream& stream, const std::string& host, const TlsClientOptions& options);
// True when a failed handshake refused the server's certificate (as opposed to a
// server that does not speak TLS, or a broken link).
bool certificateRefused(const asio::error_code& ec, Stream& stream);
// The error a failed client handshake gives the user.
TlsError handshakeFailure(const asio::error_code& ec, Stream& stream, const std::string& host, int port);
// After the handshake, without a CA: the certificate must match the pinned one
// (recorded at the first link). Throws TlsError when it changed.
void checkPeer(Stream& stream, const std::string& host, int port, const TlsClientOptions& options);

// Server: a context over the certificate and key; throws NetError naming the
// problem (see checkTlsFiles) when they cannot be used.
std::shared_ptr<asio::ssl::context> serverContext(const TlsFiles& files);
// A server handshake that failed because the peer sent something that is not
// TLS (a plain client) or refused it, rather than hanging up.
bool peerSpokeSomethingElse(const asio::error_code& ec);

}  // namespace corvane::net::tls
