#!/usr/bin/env python3
"""Soak run of the APRS-IS gateway: the real program plays a long noisy
recording of mixed traffic (packets that must go up, packets the gating rules
keep back, lines the noise has hit) with a stand-in APRS-IS server on loopback
that counts what the gateway sends up, sends messages down now and then (to a
station heard on the air, to one never heard, a flood of junk, over-long
lines), and drops the gateway and refuses it for a while to show the
reconnect. Prints resident memory as it goes, then what went up per reason
(the program's own count), what came down on the air, and the reconnects.

  bench/gateway/igate_soak.py --minutes 60 --build build --work /tmp/sonvale-igate-soak
"""
import argparse
import os
import socket
import subprocess
import sys
import threading
import time
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gateway_rig  # noqa: E402

SUFFIXED = [
    "G4ABC-7>APRS,WIDE1-1:!5130.00N/00005.00W>Mobile on the A1 %d",
    "M0XYZ>APX218::G4ABC-7  :Net tonight at 19:30{%d",
    "PA3GHI>APRS,NOGATE:>local only %d",
    "G4GW>APRS:}W1NET>APDR16,TCPIP,G4GW*::G4ABC-7  :from the net %d",
    "G4GW>APRS:}W2RF>APRS,G4GW*:>via a gateway %d",
    "G4ABC-7>APRS:?APRS?",
]
PLAIN = ["EI2DEF>APRS:>no frame check %d"]
LOGIN = "N0CALL-10"


def suffix(line):
    return "^%04X" % (zlib.crc32(line.encode("latin-1")) & 0xFFFF)


def make_rx_file(modem, work, minutes, snr):
    segments, total, n, sent_up = [], 0.0, 0, []
    while total < minutes * 60:
        lines = [(l % n if "%d" in l else l) for l in SUFFIXED[n % 3 * 2:n % 3 * 2 + 2] + PLAIN]
        text = "\r".join(l + (suffix(l) if l not in [p % n for p in PLAIN] else "") for l in lines) + "\r"
        txt = os.path.join(work, "seg.txt")
        with open(txt, "w", encoding="latin-1") as f:
            f.write("\r" + text)
        sent_up += lines
        for s, seed, name, src_text in ((snr, n + 1, "seg.wav", None), (-60, n + 1000, "quiet.wav", " " * 200)):
            src = txt
            if src_text:
                src = os.path.join(work, "quiet.txt")
                with open(src, "w") as f:
                    f.write(src_text)
            subprocess.run([modem, "encode", "--freq", "1200", "--snr", str(s), "--seed", str(seed), src,
                            os.path.join(work, name)], check=True, stdout=subprocess.DEVNULL)
            with wave.open(os.path.join(work, name)) as w:
                segments.append(w.readframes(w.getnframes()))
                total += w.getnframes() / 8000.0
        n += 1
    out = os.path.join(work, "rx.wav")
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        for s in segments:
            w.writeframes(s)
    return out, total, n, sent_up


class StandInServer:
    def __init__(self, port):
        self.port = port
        self.lines = []
        self.logins = 0
        self.conn = None
        self.lock = threading.Lock()
        self.listening = False
        self.listen()
        threading.Thread(target=self.accept_loop, daemon=True).start()

    def listen(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", self.port))
        self.sock.listen(4)
        self.listening = True

    def refuse(self):
        self.listening = False
        try:
            self.sock.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        except OSError:
            pass
        self.sock.close()
        self.drop()

    def drop(self):
        with self.lock:
            if self.conn:
                # close() alone waits for the reading thread to let go.
                try:
                    self.conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.conn.close()
                self.conn = None

    def accept_loop(self):
        while True:
            if not self.listening:
                time.sleep(0.2)
                continue
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            conn.sendall(b"# stand-in 1.0\r\n")
            with self.lock:
                self.conn = conn
            threading.Thread(target=self.read_loop, args=(conn,), daemon=True).start()

    def read_loop(self, conn):
        buf = b""
        while True:
            try:
                chunk = conn.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            buf += chunk
            while b"\r\n" in buf:
                line, buf = buf.split(b"\r\n", 1)
                if line.startswith(b"user "):
                    self.logins += 1
                    conn.sendall(b"# logresp " + LOGIN.encode() + b" verified, server T2SOAK\r\n")
                elif not line.startswith(b"#"):
                    self.lines.append(line.decode("latin-1"))

    def send(self, data):
        with self.lock:
            if self.conn:
                try:
                    self.conn.sendall(data)
                except OSError:
                    pass


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="/tmp/sonvale-igate-soak")
    ap.add_argument("--snr", type=float, default=2)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    modem = os.path.join(args.build, "sonvale-modem")
    rx, rx_seconds, transmissions, heard_lines = make_rx_file(modem, args.work, args.minutes, args.snr)
    print("rx file: %.0f s, %d transmissions at %g dB SNR, %d lines" %
          (rx_seconds, transmissions, args.snr, len(heard_lines)), flush=True)

    port = gateway_rig.free_port()
    is_port = gateway_rig.free_port()
    server = StandInServer(is_port)
    folder = os.path.join(args.work, "program")
    exe = gateway_rig.make_program_folder(folder, os.path.join(args.build, "sonvale"), port, "USE_DCD=TRUE\r\n")
    with open(os.path.join(folder, "sonvale.INI"), "a", newline="") as f:
        # The TNC ports off: the conventional ones belong to whatever else runs here.
        f.write("[KISS]\r\nPORT=0\r\n[AGW]\r\nPORT=0\r\n"
                "[IGATE]\r\nSERVER=127.0.0.1:%d\r\nLOGIN=%s\r\nPASSCODE=13023\r\nTO_RF=TRUE\r\n"
                "[BEACON]\r\nTEXT=!5130.00N/00010.00W-soak\r\nINTERVAL=10\r\n" % (is_port, LOGIN))
    tx = os.path.join(args.work, "tx.wav")
    log_path = os.path.join(args.work, "program.log")
    prog = gateway_rig.Program(exe, ["--rx-file", rx, "--tx-file", tx], log_path)
    prog.wait_for_port(port)

    start = time.time()
    next_sample, next_message, samples, events, log_seen = start, start + 90, [], [], 0
    n_msg = 0
    stage = 0  # the server's drop (5 min), refusal (10 min) and return (11:40)
    print("  min   RSS kB  fds  up  logins", flush=True)
    while time.time() - start < args.minutes * 60:
        now = time.time()
        t = now - start
        if now >= next_message:
            server.send(("W1XYZ>APRS,TCPIP*,qAC,T2SOAK::G4ABC-7  :soak %d{%d\r\n" % (n_msg, n_msg)).encode())
            server.send(("W1XYZ>APRS,TCPIP*,qAC,T2SOAK::G4NEVER  :nobody %d\r\n" % n_msg).encode())
            server.send(b"W1XYZ>APRS,TCPIP*,qAC,T2SOAK:!4903.50N/07201.75W-courtesy\r\n")
            if n_msg % 5 == 2:
                server.send(b"x" * 100000 + b"\r\n" + b"\x01junk\x02\r\n" * 20000)  # flood and garbage
            n_msg += 1
            next_message += 120
        if t >= 300 and stage == 0:
            events.append((t, "the server drops the link"))
            server.drop()
            stage = 1
        if t >= 600 and stage == 1:
            events.append((t, "the server drops the link and refuses connections for 100 s"))
            server.refuse()
            stage = 2
        if t >= 700 and stage == 2:
            events.append((t, "the server listens again"))
            server.listen()
            stage = 3
        with open(log_path, "rb") as f:
            text = f.read().decode("latin-1").splitlines()
        for line in text[log_seen:]:
            if "APRS-IS" in line:
                events.append((t, line))
        log_seen = len(text)
        if now >= next_sample:
            s = (t / 60, prog.rss_kb(), prog.fd_count())
            samples.append(s)
            print("%5.1f %8d %4d %4d %4d" % (*s, len(server.lines), server.logins), flush=True)
            next_sample += 60
        time.sleep(0.5)
    time.sleep(40)
    final = ((time.time() - start) / 60, prog.rss_kb(), prog.fd_count())
    samples.append(final)
    prog.stop()
    with open(log_path, "rb") as f:
        log = f.read().decode("latin-1")
    decoded = subprocess.run([modem, "decode", "--freq", "1200", tx], check=True,
                             capture_output=True).stdout.decode("latin-1")
    print()
    first = samples[1] if len(samples) > 1 else samples[0]
    print("resident memory: %d kB after a minute, %d kB at the end, %d kB at most" %
          (first[1], final[1], max(s[1] for s in samples)))
    up_ok = [l for l in server.lines if ",qAR," + LOGIN + ":" in l]
    good_heard = set()
    for l in heard_lines:
        head, info = l.split(":", 1)
        good_heard.add(head + ",qAR," + LOGIN + ":" + info)
        if info.startswith("}"):
            inner = info[1:]
            h, i = inner.split(":", 1)
            good_heard.add(h + ",qAR," + LOGIN + ":" + i)
    beacons = [l for l in server.lines if l.startswith(LOGIN + ">APZPSK:")]
    wrong = [l for l in up_ok if l not in good_heard]
    print("sent up: %d lines, %d gated packets (%d not as heard: %s), %d beacons, %d logins" %
          (len(server.lines), len(up_ok), len(wrong), wrong[:3], len(beacons), server.logins))
    print("on the air: %d third-party messages to G4ABC-7, %d to G4NEVER, %d courtesy positions, %d beacons" %
          (decoded.count("}W1XYZ>APRS,TCPIP," + LOGIN + "*::G4ABC-7"), decoded.count("G4NEVER"),
           decoded.count("courtesy"), decoded.count(":!5130.00N/00010.00W-soak")))
    print("program's counts:")
    for line in log.splitlines():
        if "heard packet(s) gated" in line or "longer than" in line or "held back" in line:
            print("  " + line)
    print("link events:")
    for t, e in events:
        if "gated" not in e:
            print("  %6.1f s  %s" % (t, e))
    return 0


if __name__ == "__main__":
    sys.exit(main())
