#!/usr/bin/env python3
"""A client written from the wire description alone: frames of a 10-byte header
(tag 3344 LE, byte sum LE, length BE) around zlib-compressed MessagePack maps whose
dotted keys are nested maps. Starts corvane-server, then creates an account, logs
in, changes the password, uploads and downloads the archive copy; last, hostile
frames from one peer while another keeps being served.

usage: wire_client.py CORVANE_SERVER_BINARY
Exit code 77 when the msgpack module is missing (the test is skipped)."""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

try:
    import msgpack
except ImportError:
    print("python3-msgpack is not installed: skipped")
    sys.exit(77)

TAG = 3344
LIMIT = 10485760


def nested(flat):
    out = {}
    for key, value in flat.items():
        node = out
        parts = key.split(".")
        for part in parts[:-1]:
            node = node.setdefault(part, {})
        node[parts[-1]] = value
    return out


def send(sock, flat):
    payload = zlib.compress(msgpack.packb(nested(flat), use_bin_type=True))
    assert len(payload) <= LIMIT
    header = struct.pack("<HI", TAG, sum(payload) & 0xFFFFFFFF) + struct.pack(">I", len(payload))
    frame = header + payload
    for i in range(0, len(frame), 8192):
        sock.sendall(frame[i:i + 8192])


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed by the service")
        data += chunk
    return data


def receive(sock, compressed=True):
    tag, checksum = struct.unpack("<HI", read_exact(sock, 6))
    assert tag == TAG, "bad tag"
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    assert length <= LIMIT, "bad length"
    payload = read_exact(sock, length)
    assert sum(payload) & 0xFFFFFFFF == checksum, "checksum"
    if compressed:
        payload = zlib.decompress(payload)
    return msgpack.unpackb(payload, raw=False)


def request(sock, flat):
    send(sock, flat)
    return receive(sock)


def raw_frame(payload, checksum_offset=0, length=None, tag=TAG):
    checksum = (sum(payload) + checksum_offset) & 0xFFFFFFFF
    length = len(payload) if length is None else length
    return struct.pack("<HI", tag, checksum) + struct.pack(">I", length) + payload


def packed(flat):
    return zlib.compress(msgpack.packb(nested(flat), use_bin_type=True))


def closed_by_service(sock):
    try:
        return sock.recv(1) == b""
    except ConnectionResetError:
        return True


def command(port, index, text):
    with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
        reply = request(s, {"cmd.index": index, "cmd.data": text})
    result = reply["__result"]
    return result["result"], result.get("msg", ""), result.get("data")


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)
    print("ok:", what)


def file_request(index, name, **extra):
    flat = {"cmd.namespace": "fileaccess", "cmd.index": index, "fileName": name, "catalog": ""}
    flat.update(extra)
    return flat


def scenario(port):
    user = "kvtpy%d" % os.getpid()
    ok, _, data = command(port, 9, user + ",first,[1],[2],[py@example.org],[mac],[CorvaneClient]")
    check(ok, "create account")
    ok, _, data = command(port, 3, user + ",first")
    check(ok and data[0]["sname"] == user, "login returns sname")
    ok, _, _ = command(port, 10, user + ",first,second")
    check(ok, "change password")
    ok, _, data = command(port, 3, user + ",first")
    check(not ok and data.split(",")[0] == "errPass", "old password refused with errPass")

    content = bytes((i * 31 + 7) % 256 for i in range(2500000))
    remote = "kvtlog\\%s\\Log.mt3" % user
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        reply = request(s, {"cmd.index": 3, "cmd.data": user + ",second"})
        check(reply["__result"]["result"], "login on the file channel with the new password")
        piece = 1048576
        for start in range(0, len(content), piece):
            chunk = content[start:start + piece]
            reply = request(s, file_request(202, remote, start=start, data=chunk, size=len(chunk),
                                            eof=start + len(chunk) >= len(content)))
            check(reply["__result"]["result"], "upload piece at %d" % start)
        info = request(s, file_request(203, remote, **{"cmd.checksum": True}))["info"]
        check(info["size"] == len(content) and info["checksum"] == sum(content), "file info size and checksum")
        got = b""
        while True:
            reply = request(s, file_request(201, remote, start=len(got)))
            got += reply["data"]
            if len(got) == reply["fileSize"]:
                break
        check(got == content, "download returns the uploaded bytes")
        reply = request(s, file_request(201, "kvtlog\\kvtsomeoneelse\\Log.mt3", start=0))
        check(not reply["__result"]["result"] and reply["__result"]["msg"], "another user's folder refused")

    with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
        send(s, {"cmd.Index": 311, "requestID": "login", "user.id": user[3:], "user.paw": "second"})
        reply = receive(s, compressed=False)
        check(reply["requestID"] == "login" and reply["result"]["code"] == 0, "event-driven login")
    return user, "second"


def hostile(port, user, password):
    """Broken frames from one peer while another, already logged in, keeps being served."""
    login = {"cmd.index": 3, "cmd.data": user + "," + password}
    bomb = zlib.compress(b"\0" * (64 << 20), 9)
    huge_echo = packed({"cmd.Index": 311, "requestID": "r" * (LIMIT + 1), "user.id": "x", "user.paw": "y"})
    # name, bytes sent, what comes back: None (closed at once), "refused" (a refusal, then closed),
    # "served" (a refusal, then the same link serves a login)
    cases = [
        ("bad tag", raw_frame(packed(login), tag=TAG + 1), None),
        ("length over the limit", raw_frame(b"", length=LIMIT + 1), None),
        ("garbage MessagePack", raw_frame(zlib.compress(b"\xc1\xc1 garbage")), "refused"),
        ("zlib bomb", raw_frame(bomb), "refused"),
        ("reply too big for a frame", raw_frame(huge_echo), "refused"),
        ("checksum off by one", raw_frame(packed(login), checksum_offset=1), "served"),
        ("empty frame", raw_frame(b""), "skipped"),
    ]
    with socket.create_connection(("127.0.0.1", port), timeout=30) as other:
        for name, data, outcome in cases:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
                s.sendall(data)
                if outcome in ("refused", "served"):
                    reply = receive(s, compressed=not name.startswith("reply too big"))
                    check(reply["__result"]["result"] is False and reply["__result"]["msg"], name + ": refused")
                if outcome in ("served", "skipped"):
                    check(request(s, login)["__result"]["result"], name + ": the link serves the next request")
                else:
                    check(closed_by_service(s), name + ": disconnected")
            check(request(other, login)["__result"]["result"], name + ": another client is still served")


def main():
    server = sys.argv[1]
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    with tempfile.TemporaryDirectory() as home:
        proc = subprocess.Popen([server, "--home", home, "--listen", "127.0.0.1", "--port", str(port)],
                                stdout=subprocess.DEVNULL)
        try:
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            user, password = scenario(port)
            hostile(port, user, password)
        finally:
            proc.terminate()
            proc.wait(timeout=10)


if __name__ == "__main__":
    main()
