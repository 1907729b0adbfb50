#!/usr/bin/env python3
"""Soak run of the real program: noisy received traffic from --rx-file, one
client packet a minute through --tx-file, for a given time. Prints resident
memory, descriptors and CPU as it goes, then decodes the transmit recording and
says whether every packet went on the air exactly once.

  bench/gateway/soak.py --minutes 60 --build build --work /tmp/sonvale-soak
"""
import argparse
import os
import socket
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gateway_rig  # noqa: E402

TRAFFIC = [
    "G4ABC-7>APRS,WIDE1-1:!5130.00N/00005.00W>Mobile on the A1{%d",
    "M0XYZ>APX218::G4ABC-7  :Net tonight at 19:30{%d",
    "EI2DEF>APRS:@092345z4903.50N/07201.75W_220/004g005t077r000p000P000h50b09900",
    "PA3GHI>APRS:>Listening on 14.070 MHz PSK31 %d",
]


def make_rx_file(modem, work, minutes, mode):
    """Transmissions of three or four packets at 0 dB SNR, each followed by
    half a minute of noise, until the file is `minutes` long."""
    segments = []
    total = 0.0
    n = 0
    while total < minutes * 60:
        text = "\r".join(line % n if "%d" in line else line for line in TRAFFIC[: 3 + n % 2]) + "\r"
        txt = os.path.join(work, "seg.txt")
        with open(txt, "w", encoding="latin-1") as f:
            f.write(text)
        for snr, seed, name in ((0, n + 1, "seg.wav"), (-60, n + 1000, "quiet.wav")):
            src = txt if name == "seg.wav" else os.path.join(work, "quiet.txt")
            if name == "quiet.wav":
                with open(src, "w") as f:
                    f.write(" " * 300)  # about 30 s, buried 60 dB under the noise
            subprocess.run([modem, "encode", "--mode", mode, "--freq", "1200", "--snr", str(snr),
                            "--seed", str(seed), src, os.path.join(work, name)], check=True,
                           stdout=subprocess.DEVNULL)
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
    return out, total, n


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="/tmp/sonvale-soak")
    ap.add_argument("--mode", default="bpsk")
    ap.add_argument("--interval", type=float, default=60, help="seconds between client packets")
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    modem = os.path.join(args.build, "sonvale-modem")
    rx, rx_seconds, transmissions = make_rx_file(modem, args.work, args.minutes, args.mode)
    print("rx file: %.0f s, %d noisy transmissions" % (rx_seconds, transmissions), flush=True)

    port = gateway_rig.free_port()
    folder = os.path.join(args.work, "program")
    exe = gateway_rig.make_program_folder(folder, os.path.join(args.build, "sonvale"), port,
                                          "PSK_MODE=%d\r\n" % {"bpsk": 0, "qpsk-usb": 1, "qpsk-lsb": 2}[args.mode])
    tx = os.path.join(args.work, "tx.wav")
    prog = gateway_rig.Program(exe, ["--rx-file", rx, "--tx-file", tx], os.path.join(args.work, "program.log"))
    prog.wait_for_port(port)
    client = socket.create_connection(("127.0.0.1", port))
    client.setblocking(False)
    received = b""

    start = time.time()
    sent = []
    next_send = start
    next_sample = start
    samples = []
    print("  min   RSS kB  fds  CPU s  sent  lines in", flush=True)
    while time.time() - start < args.minutes * 60:
        now = time.time()
        if now >= next_send:
            line = "N0CALL-1>APRS:>soak packet %04d" % len(sent)
            client.sendall(line.encode("latin-1") + b"\r")
            sent.append(line)
            next_send += args.interval
        if now >= next_sample:
            s = ((now - start) / 60, prog.rss_kb(), prog.fd_count(), prog.cpu_seconds())
            samples.append(s)
            print("%5.1f %8d %4d %6.1f %5d %9d" % (*s, len(sent), received.count(b"\r")), flush=True)
            next_sample += 60
        try:
            chunk = client.recv(65536)
            if chunk:
                received += chunk
        except BlockingIOError:
            pass
        time.sleep(0.2)

    # Let the last packet go out (about 25 s on the air) before stopping.
    time.sleep(45)
    final = ((time.time() - start) / 60, prog.rss_kb(), prog.fd_count(), prog.cpu_seconds())
    samples.append(final)
    client.close()
    rc = prog.stop()

    decoded = subprocess.run([modem, "decode", "--mode", args.mode, "--freq", "1200", tx],
                             check=True, capture_output=True).stdout.decode("latin-1")
    counts = {line: decoded.count(line) for line in sent}
    missing = [l for l, c in counts.items() if c == 0]
    twice = [l for l, c in counts.items() if c > 1]
    first = samples[1] if len(samples) > 1 else samples[0]
    print()
    print("ran %.1f min, exit code %s" % (final[0], rc))
    print("resident memory: %d kB after a minute, %d kB at the end, %d kB at most" %
          (first[1], final[1], max(s[1] for s in samples)))
    print("descriptors: %d after a minute, %d at the end" % (first[2], final[2]))
    print("CPU: %.1f s over %.0f s (%.2f %% of one core)" %
          (final[3], final[0] * 60, 100 * final[3] / (final[0] * 60)))
    print("client lines received from the air: %d" % received.count(b"\r"))
    print("packets: %d sent, %d on the air exactly once, %d missing, %d more than once" %
          (len(sent), len(sent) - len(missing) - len(twice), len(missing), len(twice)))
    for l in missing[:10]:
        print("  missing:", l)
    for l in twice[:10]:
        print("  twice:", l)
    return 0 if not missing and not twice else 1


if __name__ == "__main__":
    sys.exit(main())
